/*
 * Keeps one component alive across scene loads and passes its events to a client that writes to
 * the engine's shared analytics outbox. OnCreate destroys the node of a later copy before that
 * copy can publish itself or log; the first one publishes itself and runs Init. The client's
 * callback then logs the first activation.
 */
#include "analytics/FBAnalytics.h"

#include "analytics/AnalyticsService.h"
#include "core/engine/Engine.h"
#include "core/platform/Log.h"
#include "core/scene/Scene.h"

const SceneInstance<FBAnalytics> FBAnalytics::Instance;

void FBAnalytics::OnCreate() {
  if (Ref<FBAnalytics> first = Instance.In(GetScene()); first && first.Get() != this) {
    ::Log::Warning("There is already an instance of GameManager.");
    GetScene().Destroy(Node());
    return;
  }
  GetScene().DontDestroyOnLoad(Node());
  Instance.Publish(*this);
  Init();
}

void FBAnalytics::Init() {
  // Still false after a failed set-up, so calling Init() again then retries the set-up instead of
  // logging an activation.
  if (client_.IsInitialized()) {
    client_.ActivateApp();
    return;
  }
  // The callback may only run while this component lives; the client is
  // part of it, so it cannot outlive it.
  client_.Init(AnalyticsService::Of(GetEngine()).Outbox(), [this] { InitCallback(); }, &FBAnalytics::OnVisibilityChange);
}

void FBAnalytics::InitCallback() {
  if (client_.IsInitialized()) {
    client_.ActivateApp();
  } else {
    ::Log::Info("Failed to initialise the app events client");
  }
}

void FBAnalytics::LogAchievedLevelEvent(const std::string& level) {
  client_.LogAppEvent("fb_mobile_level_achieved", std::nullopt, {{"fb_level", level}});
}

void FBAnalytics::Log(const std::string& message) {
  client_.LogAppEvent("REWARD_VIDEO", std::nullopt, {{"REWARD", message}});
}

void FBAnalytics::LogParameter(const std::string& param, const std::string& value) {
  client_.LogAppEvent(param, std::nullopt, {{"letter_mmddyy", value}});
}
