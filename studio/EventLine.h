#pragma once
// Checks one line of a batch against the analytics wire (analytics/EventWire.h):
// a JSON object of a known service and event, with every value of the
// right type and size, stamped with install, seq, session and version.
// Keys the wire does not name are let through: the line is kept whole, so
// nothing a newer game adds is lost. Never throws.

#include <optional>
#include <string>
#include <string_view>

#include "studio/EventRow.h"

class EventLine {
 public:
  struct Result {
    std::optional<EventRow> row;
    std::string error;  // why the line is refused, when row is empty
  };

  // Limits on the values inside a line (the line itself is at most
  // wire::kMaxLineBytes).
  static constexpr size_t kMaxVersionBytes = 64;
  static constexpr size_t kMaxFields = 8;
  static constexpr size_t kMaxFieldBytes = 256;
  static constexpr size_t kMaxParameters = 16;
  static constexpr size_t kMaxParameterKeyBytes = 64;
  static constexpr size_t kMaxParameterBytes = 256;

  // `line` without its newline.
  static Result Parse(std::string_view line);

  // "YYYY-MM-DDTHH:MM:SSZ" as seconds since 1970, or none when it is not a
  // real UTC time of that form.
  static std::optional<int64_t> ParseTime(std::string_view text);
  // Seconds since 1970 as "YYYY-MM-DD HH:MM:SS" (UTC), the day alone when
  // `dayOnly`.
  static std::string FormatTime(int64_t seconds, bool dayOnly = false);
};
