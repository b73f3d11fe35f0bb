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

}  // namespace fixture
