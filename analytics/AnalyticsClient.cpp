/*
 * Fills an outbox event from a progression status, two fields and an optional score, and appends
 * it to the outbox the last Initialize picked.
 */
#include "analytics/AnalyticsClient.h"

#include "core/platform/Log.h"

void AnalyticsClient::Initialize(const std::string& dataDir) {
  // No stamp is passed, so lines written through this outbox carry no install, sequence or
  // session.
  outbox_ = AnalyticsOutbox(AnalyticsOutbox::PathIn(dataDir));
  initialized_ = true;
  if (!outbox_.Prepare()) Log::Warning("Analytics outbox folder cannot be made: " + outbox_.Path());
}

// Copies share one file and lock; Prepare is left to the caller.
void AnalyticsClient::Initialize(const AnalyticsOutbox& outbox) {
  outbox_ = outbox;
  initialized_ = true;
}

const char* AnalyticsClient::StatusName(Progression p) {
  switch (p) {
    case Progression::Start: return "start";
    case Progression::Complete: return "complete";
    case Progression::Fail: return "fail";
  }
  return "start";
}

void AnalyticsClient::NewProgressionEvent(Progression status, const std::string& field1, const std::string& field2,
                                          std::optional<int> score) {
  AnalyticsOutbox::Event e;
  e.service = "analytics";
  e.name = std::string("progression:") + StatusName(status);
  e.fields = {field1, field2};
  e.score = score;
  outbox_.Append(e);
}
