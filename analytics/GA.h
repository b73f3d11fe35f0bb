#pragma once
// Reports level progress to the analytics service. One instance lives for
// the whole run: the first one made survives scene loads, later copies
// (from a reload of the scene) remove themselves in their creation hook.

#include <string>

#include "analytics/AnalyticsClient.h"
#include "core/scene/Component.h"
#include "core/scene/SceneInstance.h"

class GA final : public Component {
  INKFIST_COMPONENT(GA)
 public:
  // The live instance of a scene (`Instance.In(scene)`); never cleared,
  // reads as none once destroyed.
  static const SceneInstance<GA> Instance;

  void OnCreate() override;
  // Lets the engine's analytics write held-back lines and upload (it never
  // waits).
  void OnFrame() override;
  // Initialises the analytics client, as the creation hook does.
  void Init();
  // Progression events; the first field is the application's version, the
  // second the stage zero-padded to five digits.
  void OnStageStart(int stageId);
  void OnStageComple(int stageId);

  // "00000" pattern: at least five digits, a minus sign in front if needed.
  static std::string FormatStage(int stageId);
  const AnalyticsClient& Client() const { return client_; }

 private:
  AnalyticsClient client_;
};
