/*
 * Tests how one line of JSON becomes a row or a reason for refusal, and how a body is cut into
 * lines and held to its limits. Most cases start from the good line that fixture::Line writes and
 * change one thing, so that a failure points at one rule. EventLine::Parse gives back either a row
 * or an error text, and EventBatch::Read gathers the rows of a whole body, counts the refused
 * lines and keeps the first error.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

#include "studio/EventBatch.h"
#include "studio/EventLine.h"
#include "tests/studio/EventFixture.h"

namespace {
using Json = nlohmann::json;

TEST(EventLine, ReadsEveryKnownEvent) {
  struct Case {
    std::string event;
    std::string service;
    // Set only for progression events, which carry the level as their second field; for the others
    // the row has none.
    std::optional<int> level;
  } cases[] = {
      {"progression:start", "analytics", 7},
      {"progression:complete", "analytics", 7},
      {"progression:fail", "analytics", 7},
      {"activate_app", "app_events", std::nullopt},
      {"fb_mobile_level_achieved", "app_events", std::nullopt},
      {"REWARD_VIDEO", "app_events", std::nullopt},
      {"outbox_dropped", "uploader", std::nullopt},
  };
  for (const Case& c : cases) {
    fixture::Line l;
    l.event = c.event;
    // Given to every event on purpose: fb_mobile_level_achieved then carries `level_ 7` in its
    // parameters, and the row's level must still be empty.
    l.level = 7;
    l.seq = 42;
    const std::string text = l.Text();
    EventLine::Result r = EventLine::Parse(text);
    ASSERT_TRUE(r.row) << c.event << ": " << r.error;
    EXPECT_EQ(r.row->service, c.service);
    EXPECT_EQ(r.row->level, c.level) << c.event;
    EXPECT_EQ(r.row->seq, 42);
    EXPECT_EQ(r.row->install, fixture::Install(1));
    EXPECT_EQ(r.row->eventTime, 1772359200);  // 2026-03-01T10:00:00Z
    EXPECT_EQ(r.row->line, text) << "the line is kept byte for byte";
  }
  // A level past five digits, and keys a newer game may add.
  Json j = Json::parse(fixture::Line{}.Text());
  // Five digits is the least, not the exact width, so six are read as they stand.
  j["fields"][1] = "123456";
  j["battery"] = 0.5;
  auto r = EventLine::Parse(j.dump());
  ASSERT_TRUE(r.row) << r.error;
  EXPECT_EQ(r.row->level, 123456);
}

TEST(EventLine, RefusesEachKindOfBadLineWithItsReason) {
  // Valid as it is, so each refusal below comes from the change made to it. Reasons are matched as
  // parts of the error text, which lets a row name only its telling words. The too-long case drops
  // the closing brace, adds a pad of 8200 characters and closes the object again, so that it is
  // still proper JSON and only its length is wrong. The seq case with bit 63 set is
  // 9223372036854775808, one more than a signed 64-bit number can hold.
  const std::string good = fixture::Line{}.Text();
  // Each case edits the good line (or replaces it) and names the reason.
  struct Case {
    const char* what;
    std::function<void(Json&)> edit;
    std::string raw;  // used when edit is empty
    const char* reason;
  } cases[] = {
      {"empty", {}, "", "empty line"},
      {"too long", {}, good.substr(0, good.size() - 1) + ",\"pad\":\"" + std::string(8200, 'x') + "\"}",
       "longer than 8192 bytes"},
      {"not JSON", {}, "{\"service\":", "not JSON: parse error"},
      {"trailing bytes", {}, good + "x", "not JSON"},
      {"invalid UTF-8", {}, "{\"version\":\"\xff\"}", "not JSON"},
      {"an array", {}, "[1,2]", "not a JSON object"},
      {"no install", [](Json& j) { j.erase("install"); }, "", "install is not 32 lowercase hex"},
      {"upper-case install", [](Json& j) { j["install"] = std::string(32, 'A'); }, "", "install is not 32"},
      {"short install", [](Json& j) { j["install"] = "abc"; }, "", "install is not 32"},
      {"seq 0", [](Json& j) { j["seq"] = 0; }, "", "seq is not a whole number from 1"},
      {"seq negative", [](Json& j) { j["seq"] = -4; }, "", "seq is not"},
      {"seq a string", [](Json& j) { j["seq"] = "5"; }, "", "seq is not"},
      {"seq a fraction", [](Json& j) { j["seq"] = 1.5; }, "", "seq is not"},
      {"seq past 63 bits", [](Json& j) { j["seq"] = uint64_t(1) << 63; }, "", "seq is not"},
      {"session of 15", [](Json& j) { j["session"] = std::string(15, 'a'); }, "", "session is not 16"},
      {"no version", [](Json& j) { j.erase("version"); }, "", "version is not a string"},
      {"empty version", [](Json& j) { j["version"] = ""; }, "", "version is not a string"},
      {"long version", [](Json& j) { j["version"] = std::string(65, '1'); }, "", "version is not a string of 1 to 64"},
      {"control in version", [](Json& j) { j["version"] = "1\n2"; }, "", "control character"},
      {"service a number", [](Json& j) { j["service"] = 3; }, "", "service is not a string"},
      {"unknown event", [](Json& j) { j["event"] = "progression:cheat"; }, "", "unknown event"},
      {"event of another service", [](Json& j) { j["service"] = "app_events"; }, "", "unknown event"},
      {"no time", [](Json& j) { j.erase("time"); }, "", "time is not a string"},
      {"local time", [](Json& j) { j["time"] = "2026-03-01T10:00:00+01:00"; }, "", "time is not a UTC time"},
      {"30 February", [](Json& j) { j["time"] = "2026-02-30T10:00:00Z"; }, "", "time is not a UTC time"},
      {"hour 24", [](Json& j) { j["time"] = "2026-02-03T24:00:00Z"; }, "", "time is not a UTC time"},
      {"fields an object", [](Json& j) { j["fields"] = Json::object(); }, "", "fields is not an array"},
      {"a field a number", [](Json& j) { j["fields"][0] = 1; }, "", "a field is not a string"},
      {"many fields", [](Json& j) { j["fields"] = Json(std::vector<std::string>(9, "a")); }, "", "more than 8 fields"},
      {"long field", [](Json& j) { j["fields"][0] = std::string(257, 'a'); }, "", "a field is longer than 256"},
      {"no parameters", [](Json& j) { j.erase("parameters"); }, "", "parameters is not an object"},
      {"parameter a number", [](Json& j) { j["parameters"]["a"] = 1; }, "", "a parameter value is not a string"},
      {"long parameter", [](Json& j) { j["parameters"]["a"] = std::string(257, 'a'); }, "", "longer than 256"},
      {"score a fraction", [](Json& j) { j["score"] = 99.5; }, "", "score is not a whole number"},
      {"value a string", [](Json& j) { j["value"] = "1"; }, "", "value is not a number"},
      {"one field", [](Json& j) { j["fields"] = {"0.1.0"}; }, "", "a progression event has 2 fields"},
      {"level of 4 digits", [](Json& j) { j["fields"][1] = "0001"; }, "", "level field is not a number of 5"},
      {"level with a sign", [](Json& j) { j["fields"][1] = "-00001"; }, "", "level field"},
      {"level past int", [](Json& j) { j["fields"][1] = "99999999999"; }, "", "level field"},
      {"level achieved without level",
       [](Json& j) {
         // Service and event are changed together. With only one changed, the pair would not match
         // and the line would be refused as an unknown event before the missing parameter
         // mattered.
         j["service"] = "app_events";
         j["event"] = "fb_mobile_level_achieved";
       },
       "", "no fb_level parameter"},
      {"dropped without count",
       [](Json& j) {
         // Changed as a pair for the same reason, which leaves the absent `value` as the only
         // fault.
         j["service"] = "uploader";
         j["event"] = "outbox_dropped";
       },
       "", "no count of lines"},
  };
  for (const Case& c : cases) {
    std::string line = c.raw;
    // An empty std::function is false, so the raw text is used as it is, even when it is the empty
    // string of the first case. Otherwise a fresh copy of the good line is edited, and no change
    // carries over to the next case.
    if (c.edit) {
      Json j = Json::parse(good);
      c.edit(j);
      line = j.dump();
    }
    EventLine::Result r = EventLine::Parse(line);
    EXPECT_FALSE(r.row) << c.what;
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.what << ": \"" << r.error << "\"";
  }
}

TEST(EventLine, ReasonsDoNotRepeatTheSendersBytes) {
  // The parser's message would quote what it read; answers and logs
  // carry only where and why.
  auto r = EventLine::Parse("{\"install\":\"\x1b[31mred\x1b[0m\" oops}");
  ASSERT_FALSE(r.row);
  EXPECT_EQ(r.error.find("red"), std::string::npos) << r.error;
  EXPECT_EQ(r.error.find('\x1b'), std::string::npos);
}

TEST(EventLine, TimesAreRealUtcTimes) {
  // Zero is a real result here and differs from the empty one that refused times give.
  EXPECT_EQ(EventLine::ParseTime("1970-01-01T00:00:00Z"), 0);
  EXPECT_EQ(EventLine::ParseTime("2024-02-29T23:59:59Z"), 1709251199);
  // 2023 is not a leap year, so this day does not exist, while the same day in 2024 above is read.
  EXPECT_FALSE(EventLine::ParseTime("2023-02-29T00:00:00Z"));
  // One second before the epoch would be -1, and times before 1970 are refused.
  EXPECT_FALSE(EventLine::ParseTime("1969-12-31T23:59:59Z"));
  EXPECT_FALSE(EventLine::ParseTime("2024-13-01T00:00:00Z"));
  EXPECT_EQ(EventLine::FormatTime(1709251199), "2024-02-29 23:59:59");
  // The second argument leaves off the clock and keeps the day.
  EXPECT_EQ(EventLine::FormatTime(1709251199, true), "2024-02-29");
}

TEST(EventBatch, LimitsAndLines) {
  const std::string line = fixture::Line{}.Text() + "\n";
  std::string atLimit;
  for (int i = 0; i < 1000; ++i) atLimit += line;
  // Exactly 1000 lines pass, as the newline that ends the last one does not open another.
  EXPECT_EQ(EventBatch::CheckLimits(atLimit), "");
  EXPECT_EQ(EventBatch::CheckLimits(atLimit + "x"), "more than 1000 lines") << "a last line without newline counts";
  // 999 newlines and one last line without its newline make 1000 lines, which is still allowed.
  // The size is 1048577 bytes, one over the limit, so only the byte check can refuse it.
  EXPECT_EQ(EventBatch::CheckLimits(std::string(size_t(1) << 20, '\n').substr(0, 999) + std::string((1 << 20) + 1 - 999, 'x')),
            "the body is over 1048576 bytes");

  // CRLF endings and a last line without its newline are read; an empty
  // line in between is a bad line.
  fixture::Line second;
  second.seq = 2;
  // The body reads as three lines: a good one ending in CRLF, an empty one, and a good one cut off
  // by the end of the body.
  EventBatch b = EventBatch::Read(fixture::Line{}.Text() + "\r\n\n" + second.Text());
  ASSERT_EQ(b.rows.size(), 2u);
  // The carriage return belongs to the line ending and is not kept in the stored text.
  EXPECT_EQ(b.rows[0].line, fixture::Line{}.Text());
  EXPECT_EQ(b.rejected, 1u);
  // Line numbers start at 1 and count every line of the body, not just the good ones.
  EXPECT_EQ(b.firstError, "line 2: empty line");
}

}  // namespace
