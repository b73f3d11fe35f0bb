#pragma once
// Reports app events to the social network's app-event service. One
// instance lives for the whole run, like GA.

#include <string>

#include "analytics/AppEventsClient.h"
#include "core/scene/Component.h"
#include "core/scene/SceneInstance.h"

class FBAnalytics final : public Component {
  INKFIST_COMPONENT(FBAnalytics)
 public:
  // The live instance of a scene (`Instance.In(scene)`); never cleared,
  // reads as none once destroyed.
  static const SceneInstance<FBAnalytics> Instance;

  void OnCreate() override;
  // Initialises the client, or reports an app activation when it already is.
  void Init();
  void LogAchievedLevelEvent(const std::string& level);
  // A reward event. Unused by the game.
  void Log(const std::string& message);
  // An event named `param` with the one parameter "letter_mmddyy". Unused
  // by the game.
  void LogParameter(const std::string& param, const std::string& value);

  const AppEventsClient& Client() const { return client_; }

 private:
  // Runs once the client's initialisation has ended.
  void InitCallback();
  // Told whether the game is shown; nothing to do.
  static void OnVisibilityChange(bool shown) {}

  AppEventsClient client_;
};
