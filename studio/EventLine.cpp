/*
 * Turns one line of JSON into a checked EventRow, or into the reason for its refusal. Parse tests
 * the values in a fixed order and returns at the first failure, so a line with several faults
 * reports one. The service and event pair is settled midway as a Kind, which decides at the end
 * what the fields, parameters or value must hold. ParseTime and FormatTime convert between UTC
 * text and seconds with integer calendar arithmetic, independent of the machine's time zone.
 */
#include "studio/EventLine.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "analytics/EventWire.h"

namespace {
using Json = nlohmann::json;

bool IsLowerHex(const std::string& s, size_t n) {
  if (s.size() != n) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// The events a game sends, by service; anything else is refused.
enum class Kind { Unknown, Progression, Plain, LevelAchieved, RewardVideo, Dropped };

// The pair has to match exactly, case included: "activate_app" under "analytics" is Unknown
// although the event exists under "app_events".
Kind KindOf(const std::string& service, const std::string& event) {
  if (service == "analytics") {
    if (event == "progression:start" || event == "progression:complete" || event == "progression:fail")
      return Kind::Progression;
  } else if (service == "app_events") {
    if (event == "activate_app") return Kind::Plain;
    if (event == "fb_mobile_level_achieved") return Kind::LevelAchieved;
    if (event == "REWARD_VIDEO") return Kind::RewardVideo;
  } else if (service == wire::kDroppedService) {
    if (event == wire::kDroppedEvent) return Kind::Dropped;
  }
  return Kind::Unknown;
}

// A level as the progression events write it: at least five decimal
// digits, zero-padded.
std::optional<int> ParseLevel(const std::string& s) {
  if (s.size() < 5) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  int v = 0;
  // "00012" gives 12. The digit check alone sets no upper bound: "99999999999" passes it, but
  // from_chars reports it out of range for an int, and the level is refused.
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the very end, where it shifts no other month.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  // The day within the March-based year: 1 March gives 0 and 1 January 306. For 1970-01-01 the
  // year is 1969, so era is 4, yoe 369 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

EventLine::Result Refuse(std::string why) { return {std::nullopt, std::move(why)}; }
}  // namespace

std::optional<int64_t> EventLine::ParseTime(std::string_view t) {
  // 0123456789012345678 9
  // YYYY-MM-DDTHH:MM:SSZ
  if (t.size() != 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != 'Z')
    return std::nullopt;
  // Takes digits alone, so a sign or a space inside a number is refused. The caller's values are
  // set in full only when all six calls succeed.
  auto num = [&](size_t at, size_t n, int& out) {
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      out = out * 10 + (t[i] - '0');
    }
    return true;
  };
  int y, mo, d, h, mi, s;
  if (!num(0, 4, y) || !num(5, 2, mo) || !num(8, 2, d) || !num(11, 2, h) || !num(14, 2, mi) || !num(17, 2, s))
    return std::nullopt;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // The month has to be checked before it indexes kDays below. A leap second such as 23:59:60 is
  // refused.
  if (y < 1970 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59) return std::nullopt;
  // The bool adds one day to February in leap years: 2024-02-29 passes against 29, 2023-02-29
  // fails against 28.
  if (d > kDays[mo - 1] + (mo == 2 && leap)) return std::nullopt;
  return DaysFromCivil(y, unsigned(mo), unsigned(d)) * 86400 + h * 3600 + mi * 60 + s;
}

std::string EventLine::FormatTime(int64_t seconds, bool dayOnly) {
  // Rounds down rather than towards zero, so that rest stays within 0 to 86399. For -1 this gives
  // day -1 and rest 86399, which is 1969-12-31 23:59:59.
  int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  int64_t rest = seconds - days * 86400;
  // The inverse of DaysFromCivil.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = unsigned(days - era * 146097);
  // The leap days are taken out before dividing by 365. On the last day of an era, 146096, the sum
  // is 146096 - 100 + 4 - 1 = 145999, which gives year 399; dividing directly would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, so 10 and 11 are January and February and the year goes up by
  // one for them. Day 306 gives month 10 and d = 306 - 306 + 1, that is 1 January.
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = int64_t(yoe) + era * 400 + (m <= 2);
  char buf[48];
  if (dayOnly)
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", (long long)y, m, d);
  else
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02d:%02d:%02d", (long long)y, m, d, int(rest / 3600),
                  int(rest / 60 % 60), int(rest % 60));
  return buf;
}

EventLine::Result EventLine::Parse(std::string_view line) {
  if (line.empty()) return Refuse("empty line");
  // Tested before parsing, so the parser's work and memory are bounded by the line limit.
  if (line.size() > wire::kMaxLineBytes) return Refuse("longer than " + std::to_string(wire::kMaxLineBytes) + " bytes");
  Json j;
  try {
    j = Json::parse(line.begin(), line.end());
  } catch (const Json::exception& e) {
    // "[json.exception.parse_error.101] parse error at ...; last read:
    // '...'": the part after the tag says where and why; what was read is
    // the sender's bytes, not repeated in answers or logs.
    std::string why = e.what();
    if (auto at = why.find("] "); at != std::string::npos) why = why.substr(at + 2);
    if (auto at = why.find("; last read"); at != std::string::npos) why.resize(at);
    return Refuse("not JSON: " + why);
  }
  if (!j.is_object()) return Refuse("not a JSON object");

  // A missing key and a value of the wrong type both give false, so the callers report them with
  // the same reason.
  const auto str = [&](const char* key, std::string& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  };
  EventRow row;
  if (!str("install", row.install) || !IsLowerHex(row.install, 32))
    return Refuse("install is not 32 lowercase hex characters");
  {
    auto it = j.find("seq");
    // A number written as 1.0 is parsed as floating point and refused here, even though its value
    // is whole.
    if (it == j.end() || !it->is_number_integer()) return Refuse("seq is not a whole number from 1");
    if (it->is_number_unsigned()) {
      const uint64_t v = it->get<uint64_t>();
      // The parser holds non-negative integers as unsigned. One above 9223372036854775807 would
      // not fit the signed seq, so it is refused before the cast.
      if (v > uint64_t(std::numeric_limits<int64_t>::max())) return Refuse("seq is not a whole number from 1");
      row.seq = int64_t(v);
    } else {
      row.seq = it->get<int64_t>();
    }
    if (row.seq < 1) return Refuse("seq is not a whole number from 1");
  }
  if (!str("session", row.session) || !IsLowerHex(row.session, 16))
    return Refuse("session is not 16 lowercase hex characters");
  if (!str("version", row.version) || row.version.empty() || row.version.size() > kMaxVersionBytes)
    return Refuse("version is not a string of 1 to " + std::to_string(kMaxVersionBytes) + " bytes");
  // Read as unsigned char so that UTF-8 bytes from 0x80 up pass; as signed chars they would be
  // negative and count as below 0x20.
  for (unsigned char c : row.version)
    if (c < 0x20 || c == 0x7F) return Refuse("version holds a control character");
  if (!str("service", row.service)) return Refuse("service is not a string");
  if (!str("event", row.event)) return Refuse("event is not a string");
  const Kind kind = KindOf(row.service, row.event);
  if (kind == Kind::Unknown) return Refuse("unknown event for its service");

  std::string time;
  if (!str("time", time)) return Refuse("time is not a string");
  auto when = ParseTime(time);
  if (!when) return Refuse("time is not a UTC time like 2026-01-31T23:59:59Z");
  row.eventTime = *when;

  std::vector<std::string> fields;
  {
    auto it = j.find("fields");
    if (it == j.end() || !it->is_array()) return Refuse("fields is not an array");
    if (it->size() > kMaxFields) return Refuse("more than " + std::to_string(kMaxFields) + " fields");
    for (const Json& f : *it) {
      if (!f.is_string()) return Refuse("a field is not a string");
      // get_ref looks at the string in place, so an overlong field is refused without being
      // copied.
      if (f.get_ref<const std::string&>().size() > kMaxFieldBytes)
        return Refuse("a field is longer than " + std::to_string(kMaxFieldBytes) + " bytes");
      fields.push_back(f.get<std::string>());
    }
  }
  const Json* parameters = nullptr;
  {
    auto it = j.find("parameters");
    if (it == j.end() || !it->is_object()) return Refuse("parameters is not an object");
    if (it->size() > kMaxParameters) return Refuse("more than " + std::to_string(kMaxParameters) + " parameters");
    for (auto p = it->begin(); p != it->end(); ++p) {
      if (p.key().empty() || p.key().size() > kMaxParameterKeyBytes)
        return Refuse("a parameter name is not 1 to " + std::to_string(kMaxParameterKeyBytes) + " bytes");
      if (!p.value().is_string()) return Refuse("a parameter value is not a string");
      if (p.value().get_ref<const std::string&>().size() > kMaxParameterBytes)
        return Refuse("a parameter value is longer than " + std::to_string(kMaxParameterBytes) + " bytes");
    }
    // Points into j, so j must stay alive and unchanged until the switch below has used it.
    parameters = &*it;
  }
  // The key may be absent, which leaves row.score empty, but a null is present and not an integer,
  // so it is refused. The same holds for value below.
  if (auto it = j.find("score"); it != j.end()) {
    if (!it->is_number_integer()) return Refuse("score is not a whole number");
    // Only the unsigned form can exceed the signed range; a negative score is already held as
    // int64_t and goes straight through.
    if (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
      return Refuse("score is out of range");
    row.score = it->get<int64_t>();
  }
  if (auto it = j.find("value"); it != j.end()) {
    if (!it->is_number()) return Refuse("value is not a number");
    const double v = it->get<double>();
    if (!std::isfinite(v)) return Refuse("value is out of range");
    row.value = v;
  }

  switch (kind) {
    case Kind::Progression:
      if (fields.size() != 2) return Refuse("a progression event has 2 fields: version and level");
      // The size test above makes fields[1] exist. The first field is not compared with
      // row.version.
      row.level = ParseLevel(fields[1]);
      if (!row.level) return Refuse("the level field is not a number of 5 or more digits");
      break;
    case Kind::LevelAchieved:
      // Only the presence of the key is tested here; its text is not copied to a column of the row
      // and stays in row.line.
      if (!parameters->contains("fb_level")) return Refuse("a level achieved event has no fb_level parameter");
      break;
    case Kind::RewardVideo:
      if (!parameters->contains("REWARD")) return Refuse("a reward event has no REWARD parameter");
      break;
    case Kind::Dropped:
      // The empty case is tested first, so the dereferences after it are valid. 0 and 3.0 pass; -1
      // and 2.5 are refused.
      if (!row.value || *row.value < 0 || *row.value != std::floor(*row.value))
        return Refuse("a dropped-lines event has no count of lines as its value");
      break;
    case Kind::Plain:
    case Kind::Unknown:
      break;
  }
  // The view belongs to the caller's body, so the row takes its own copy. Fields, parameters and
  // unknown keys have no member in EventRow and survive through this text.
  row.line = std::string(line);
  return {std::move(row), {}};
}
