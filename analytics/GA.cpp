/*
 * Writes stage starts and completions to the engine's shared analytics outbox and, once per frame,
 * polls the analytics service. OnCreate lets only the first instance get as far as Init, which
 * must precede the stage events because it hands the client its outbox.
 */
#include "analytics/GA.h"

#include <cstdio>

#include "analytics/AnalyticsService.h"
#include "core/engine/Engine.h"
#include "core/platform/Log.h"
#include "core/platform/Platform.h"
#include "core/scene/Scene.h"

const SceneInstance<GA> GA::Instance;

void GA::OnCreate() {
  if (Ref<GA> first = Instance.In(GetScene()); first && first.Get() != this) {
    Log::Warning("There is already an instance of GameManager.");
    GetScene().Destroy(Node());
    return;
  }
  GetScene().DontDestroyOnLoad(Node());
  Instance.Publish(*this);
  Init();
}

void GA::Init() { client_.Initialize(AnalyticsService::Of(GetEngine()).Outbox()); }

void GA::OnFrame() { AnalyticsService::Of(GetEngine()).Poll(); }

std::string GA::FormatStage(int stageId) {
  // Widened so that negating the lowest int cannot overflow. The sign is written apart because
  // %05lld counts it in the width: -7 gives "-00007", not "-0007".
  long long v = stageId;
  char buf[24];
  std::snprintf(buf, sizeof buf, v < 0 ? "-%05lld" : "%05lld", v < 0 ? -v : v);
  return buf;
}

void GA::OnStageStart(int stageId) {
  client_.NewProgressionEvent(AnalyticsClient::Progression::Start, Platform::Version(), FormatStage(stageId));
}

void GA::OnStageComple(int stageId) {
  client_.NewProgressionEvent(AnalyticsClient::Progression::Complete, Platform::Version(), FormatStage(stageId), 100);
}
