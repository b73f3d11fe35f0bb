// Fuzz target for the collector's reading of a batch: the limits, every
// line's checks and the dashboard's escaping of what a line carries.
// Whatever the bytes: no crash, no hang; a kept row is a line of the body
// with well-formed keys, and its text is escaped into the page.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "studio/EventBatch.h"
#include "studio/EventLine.h"
#include "studio/SvgChart.h"

namespace {
bool IsLowerHex(const std::string& s, size_t n) {
  if (s.size() != n) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  if (!EventBatch::CheckLimits(body).empty()) return 0;
  EventBatch batch = EventBatch::Read(body);
  if (batch.rejected > 0 && batch.firstError.rfind("line ", 0) != 0) std::abort();
  for (const EventRow& r : batch.rows) {
    if (body.find(r.line) == std::string_view::npos || r.line.find('\n') != std::string::npos) std::abort();
    if (!IsLowerHex(r.install, 32) || !IsLowerHex(r.session, 16) || r.seq < 1) std::abort();
    if (r.version.empty() || r.version.size() > EventLine::kMaxVersionBytes) std::abort();
    if (EventLine::ParseTime(EventLine::FormatTime(r.eventTime).replace(10, 1, "T") + "Z") != r.eventTime)
      std::abort();
    const std::string shown = SvgChart::Escape(r.version);
    if (shown.find_first_of("<>\"'") != std::string::npos) std::abort();
  }
  return 0;
}
