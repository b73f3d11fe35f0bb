#pragma once
// How events travel from a game to a collector. Both ends read these
// values, so a batch the game sends is one the collector accepts.
//
// A batch is one POST to `kEventsPath` on the collector's address: the
// body is outbox lines (one JSON object per line, each ending in '\n'),
// exactly as the outbox keeps them, so a retried batch is byte for byte the
// one sent before. Every line carries the install id and the sequence
// number the game stamped on it when it was written; the collector keeps
// one row per (install, seq) and counts a repeat as a duplicate, which makes
// delivery at least once on the wire and exactly once in the database.
//
// Answers: 2xx, every line stored or already there; 400, the good lines
// stored and the body names the first bad line and why (resending the same
// lines cannot help); 401, a write token is required and was missing or
// wrong; 413, the body or the line count is over the limits below and
// nothing was stored; 5xx, nothing is known to be stored (send again).

#include <cstddef>
#include <string_view>

namespace wire {

inline constexpr std::string_view kEventsPath = "/v1/events";
inline constexpr std::string_view kHealthPath = "/v1/health";
inline constexpr std::string_view kContentType = "application/x-ndjson";
// Sent as "Authorization: Bearer <token>" when the collector wants one.
inline constexpr std::string_view kAuthScheme = "Bearer ";

inline constexpr size_t kMaxBatchLines = 1000;
inline constexpr size_t kMaxBodyBytes = 1 << 20;
inline constexpr size_t kMaxLineBytes = 8 << 10;

// The event a game sends in place of the lines its capped outbox had to
// drop; its `value` is how many were dropped since the last one.
inline constexpr std::string_view kDroppedService = "uploader";
inline constexpr std::string_view kDroppedEvent = "outbox_dropped";

}  // namespace wire
