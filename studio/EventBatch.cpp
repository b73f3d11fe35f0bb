/*
 * Cuts a body into lines and sorts them into parsed rows and a count of bad ones; CheckLimits has
 * to come first, since Read sets no limit itself.
 */
#include "studio/EventBatch.h"

#include <algorithm>

#include "analytics/EventWire.h"
#include "studio/EventLine.h"

namespace {
// Calls `f(line, number)` for each line of the body, without its ending.
template <class F>
void ForEachLine(std::string_view body, F&& f) {
  size_t number = 0;
  while (!body.empty()) {
    size_t end = body.find('\n');
    std::string_view line = body.substr(0, end);
    // Without a newline the body must be emptied here: npos + 1 wraps to 0, so substr would return
    // the same text for ever.
    body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    f(line, ++number);
  }
}
}  // namespace

std::string EventBatch::CheckLimits(std::string_view body) {
  if (body.size() > wire::kMaxBodyBytes)
    return "the body is over " + std::to_string(wire::kMaxBodyBytes) + " bytes";
  size_t lines = size_t(std::count(body.begin(), body.end(), '\n'));
  // Counts an unterminated last line: "a\nb" has one newline but two lines, as "a\nb\n" has.
  if (!body.empty() && body.back() != '\n') ++lines;
  if (lines > wire::kMaxBatchLines) return "more than " + std::to_string(wire::kMaxBatchLines) + " lines";
  return {};
}

EventBatch EventBatch::Read(std::string_view body) {
  EventBatch batch;
  ForEachLine(body, [&](std::string_view line, size_t number) {
    EventLine::Result r = EventLine::Parse(line);
    if (r.row) {
      batch.rows.push_back(std::move(*r.row));
      return;
    }
    if (batch.rejected++ == 0) batch.firstError = "line " + std::to_string(number) + ": " + r.error;
  });
  return batch;
}
