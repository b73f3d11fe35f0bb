#pragma once
// The animation controller of a fighter's body model: float parameters
// and an enabled flag. While enabled and while the parameter named by
// `walkParameter` is above 0.5 it plays a walk cycle on the body model
// below it (easing in and out): the nodes named in `limbs` swing about
// their x axis, and the `body` node bobs. With no walk parameter named the
// model stands still whatever the parameters say.

#include <map>
#include <string>
#include <vector>

#include "core/scene/Component.h"

class Animator final : public Component {
  INKFIST_COMPONENT(Animator)
 public:
  void SetFloat(const std::string& name, float v) { params_[name] = v; }
  float GetFloat(const std::string& name) const {
    auto it = params_.find(name);
    return it == params_.end() ? 0.0f : it->second;
  }

  // Scene-set: limb nodes that swing (in pairs of opposite phase) and the
  // node that bobs. Refs to nodes inside the fighter, remapped on copy.
  std::vector<Ref<SceneNode>> limbs;
  Ref<SceneNode> body;
  // Scene-set: the float parameter that starts and stops the walk.
  std::string walkParameter;
  float swingDegrees = 35;
  float stepsPerSecond = 2.2f;

  void OnFrame() override;
  void OnCloned(const CloneMap& map) override;

 private:
  std::map<std::string, float> params_;
  float phase_ = 0;
  float weight_ = 0;  // eases in and out of the walk
  std::vector<Quat> rest_;
  Vec3 bodyRest_{0};
  bool haveRest_ = false;
};
