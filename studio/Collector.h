#pragma once
// What the collector answers to a batch of events (analytics/EventWire.h),
// apart from the HTTP server around it: the token, then the limits, then
// every line; the good lines go to the store in one go, the first bad one
// is named in the answer.
//
// Answers: 200 {"stored":S,"duplicates":D}; 400 {"error":"line N: reason",
// "stored":S,"duplicates":D,"rejected":R} once the good lines are stored;
// 401 without the right token and 413 over the limits (nothing looked at,
// nothing stored); 503 when the store failed (nothing stored).
//
// Safe to call from several threads at once. Lines are logged only as
// their reasons, and the token never.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "studio/EventStore.h"
#include "studio/WriteToken.h"

class Collector {
 public:
  struct Answer {
    int status = 200;
    std::string body;  // JSON
  };
  struct Totals {
    uint64_t stored = 0, duplicates = 0, rejected = 0, refusedBatches = 0;
  };

  // `token` empty: every sender may write. `now` gives the received time
  // in seconds since 1970 (the wall clock by default).
  Collector(EventStore& store, std::optional<WriteToken> token, std::function<int64_t()> now = {});

  Answer Events(std::string_view body, std::string_view authorization);
  bool NeedsToken() const { return token_.has_value(); }
  Totals Total() const;

 private:
  void Warn(const std::string& line);

  EventStore& store_;
  std::optional<WriteToken> token_;
  std::function<int64_t()> now_;
  std::atomic<uint64_t> stored_{0}, duplicates_{0}, rejected_{0}, refused_{0};
  std::mutex logMutex_;
};
