#pragma once
// Wire lines for the collector's tests, as a game writes them.

#include <cstdio>
#include <string>
#include <vector>

namespace fixture {

// A 32-hex install id and a 16-hex session id from small numbers.
inline std::string Install(int n) {
  char b[40];
  std::snprintf(b, sizeof b, "%032x", n);
  return b;
}
inline std::string Session(int n) {
  char b[24];
  std::snprintf(b, sizeof b, "%016x", n);
  return b;
}

struct Line {
  int install = 1;
  long long seq = 1;
  int session = 1;
  std::string event = "progression:start";  // a progression event, or any app event below
  int level = 0;
  std::string time = "2026-03-01T10:00:00Z";
  std::string version = "0.1.0";

  std::string Text() const {
    std::string service = "analytics", fields = "[]", params = "{}", extra;
    if (event.rfind("progression:", 0) == 0) {
      char lv[16];
      std::snprintf(lv, sizeof lv, "%05d", level);
      fields = "[\"" + version + "\",\"" + lv + "\"]";
      if (event == "progression:complete") extra = ",\"score\":100";
    } else if (event == "outbox_dropped") {
      service = "uploader";
      extra = ",\"value\":3";
    } else {
      service = "app_events";
      if (event == "fb_mobile_level_achieved") params = "{\"fb_level\":\"level_ " + std::to_string(level) + "\"}";
      if (event == "REWARD_VIDEO") params = "{\"REWARD\":\"coins\"}";
    }
    return "{\"service\":\"" + service + "\",\"event\":\"" + event + "\",\"fields\":" + fields +
           ",\"parameters\":" + params + extra + ",\"time\":\"" + time + "\",\"install\":\"" + Install(install) +
           "\",\"seq\":" + std::to_string(seq) + ",\"session\":\"" + Session(session) + "\",\"version\":\"" +
           version + "\"}";
  }
};

inline std::string Body(const std::vector<Line>& lines) {
  std::string b;
  for (const Line& l : lines) b += l.Text() + "\n";
  return b;
}

// A small history with known figures (see ReportTest):
//   level 0 (shown as 1): 3 starts, 3 wins by 3 installs, lengths 50, 30, 20 s
//   level 1: 5 starts by 3 installs, 3 wins by 2 installs; timed 90 and
//     120 s (a restart times from the last start; a second win with no
//     start in between and a start in another session are not timed)
//   2026-03-01: 2 players, 2 sessions; 2026-03-02: 2 players, 3 sessions
//   16 events: 12 from 0.1.0, 4 from 0.2.0; 3 installs, 5 sessions
inline std::vector<Line> ReportLines() {
  auto at = [](const char* day, const char* clock) { return std::string("2026-03-0") + day + "T" + clock + "Z"; };
  const char* start = "progression:start";
  const char* done = "progression:complete";
  std::vector<Line> l = {
      {1, 1, 1, "activate_app", 0, at("1", "10:00:00")},
      {1, 2, 1, start, 0, at("1", "10:00:10")},
      {1, 3, 1, done, 0, at("1", "10:01:00")},
      {1, 4, 1, start, 1, at("1", "10:01:10")},
      {1, 5, 1, start, 1, at("1", "10:02:00")},
      {1, 6, 1, done, 1, at("1", "10:03:30")},
      {2, 1, 2, start, 0, at("1", "11:00:00")},
      {2, 2, 2, done, 0, at("1", "11:00:30")},
      {2, 3, 2, start, 1, at("1", "11:01:00")},
      {2, 4, 3, start, 1, at("2", "09:00:00")},
      {2, 5, 3, done, 1, at("2", "09:02:00")},
      {2, 6, 3, done, 1, at("2", "09:03:00")},
      {3, 1, 4, start, 0, at("2", "12:00:00"), "0.2.0"},
      {3, 2, 4, done, 0, at("2", "12:00:20"), "0.2.0"},
      {3, 4, 4, "fb_mobile_level_achieved", 0, at("2", "12:00:21"), "0.2.0"},
      {3, 5, 5, start, 1, at("2", "13:00:00"), "0.2.0"},
  };
  return l;
}

}  // namespace fixture
