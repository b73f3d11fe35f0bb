#pragma once
// The analytics service client: progression events (a level started or
// completed) written to the outbox for sending. Nothing comes back.

#include <optional>
#include <string>

#include "analytics/AnalyticsOutbox.h"

class AnalyticsClient {
 public:
  enum class Progression { Start, Complete, Fail };

  // Picks the outbox in `dataDir` (the platform's data folder) and makes
  // its folder. Safe to call again; a later call picks the outbox afresh.
  void Initialize(const std::string& dataDir);
  // The same on an outbox shared with others (AnalyticsService).
  void Initialize(const AnalyticsOutbox& outbox);
  bool IsInitialized() const { return initialized_; }

  // One progression event with its two fields and an optional score. Before
  // Initialize there is no outbox: the event is dropped with a warning.
  void NewProgressionEvent(Progression status, const std::string& field1, const std::string& field2,
                           std::optional<int> score = std::nullopt);

  static const char* StatusName(Progression p);
  const AnalyticsOutbox& Outbox() const { return outbox_; }

 private:
  AnalyticsOutbox outbox_;
  bool initialized_ = false;
};
