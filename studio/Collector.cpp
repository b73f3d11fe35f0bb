/*
 * Turns one request body into stored rows and a status with a JSON answer. Events runs the token
 * check and the limits before any line is parsed, hands the good rows to the store in a single
 * Insert, and raises the stored, duplicate and rejected totals once that has succeeded. The totals
 * are atomics and logging has its own mutex, so concurrent calls share no other lock here.
 */
#include "studio/Collector.h"

#include <nlohmann/json.hpp>

#include <chrono>

#include "core/platform/Log.h"
#include "studio/EventBatch.h"

namespace {
// Answers keep the wire's key order.
using Json = nlohmann::ordered_json;

// With its default handler dump throws on invalid UTF-8; replace writes U+FFFD instead, so the
// bytes of a reason cannot make the answer fail.
Collector::Answer Error(int status, const std::string& why) { return {status, Json{{"error", why}}.dump(-1, ' ', false, Json::error_handler_t::replace)}; }
}  // namespace

Collector::Collector(EventStore& store, std::optional<WriteToken> token, std::function<int64_t()> now)
    : store_(store), token_(std::move(token)), now_(std::move(now)) {
  if (!now_)
    now_ = [] {
      return int64_t(std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count());
    };
}

void Collector::Warn(const std::string& line) {
  // A database's message may quote what it was sent: no control
  // characters reach the log.
  std::string clean = line;
  for (char& c : clean)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  std::lock_guard lock(logMutex_);
  Log::Warning(clean);
}

// The four counters are loaded one after another, so a total taken during a batch may show its
// stored rows but not yet its rejected lines.
Collector::Totals Collector::Total() const { return {stored_, duplicates_, rejected_, refused_}; }

Collector::Answer Collector::Events(std::string_view body, std::string_view authorization) {
  if (token_ && !token_->Admits(authorization)) {
    ++refused_;
    return Error(401, "a write token is required");
  }
  if (std::string over = EventBatch::CheckLimits(body); !over.empty()) {
    ++refused_;
    return Error(413, over);
  }
  EventBatch batch = EventBatch::Read(body);
  EventStore::Counts counts;
  // With no good line the store is not called and the counts stay 0; an empty body is thus
  // answered 200 with zeros.
  if (!batch.rows.empty()) {
    std::string why;
    if (!store_.Insert(batch.rows, now_(), counts, why)) {
      ++refused_;
      Warn("Collector: a batch of " + std::to_string(batch.rows.size()) + " events was not stored: " + why);
      return Error(503, "the database failed; send the batch again later");
    }
  }
  stored_ += counts.stored;
  duplicates_ += counts.duplicates;
  rejected_ += batch.rejected;
  Json answer = {{"stored", counts.stored}, {"duplicates", counts.duplicates}};
  if (batch.rejected == 0) return {200, answer.dump()};
  Warn("Collector: refused " + std::to_string(batch.rejected) + " of " +
       std::to_string(batch.rejected + batch.rows.size()) + " lines, first " + batch.firstError);
  Json refused = {{"error", batch.firstError}, {"stored", counts.stored}, {"duplicates", counts.duplicates},
                  {"rejected", batch.rejected}};
  return {400, refused.dump(-1, ' ', false, Json::error_handler_t::replace)};
}
