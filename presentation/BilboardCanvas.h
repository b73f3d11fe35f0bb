#pragma once
// Keeps a label (a fighter's name tag, say) turned toward the camera rig
// every frame. The rig is looked up once, in the start hook; a label that
// starts while there is no rig stays as it is.

#include "core/scene/Component.h"

class BilboardCanvas final : public Component {
  INKFIST_COMPONENT(BilboardCanvas)
 public:
  void OnStart() override;
  void OnFrame() override;

 private:
  Ref<SceneNode> camera;
};
