#pragma once
// Where the analytics and app-event clients keep their events: one JSON
// object per line, appended to a file in the user's data folder, so that
// nothing is lost while the device is offline and a sender can pick the
// lines up later. Writing never throws and never stops the game: a line
// that cannot be written costs one warning.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class AnalyticsOutbox {
 public:
  struct Event {
    std::string service;  // "analytics" or "app_events"
    std::string name;
    std::vector<std::string> fields;                            // in order
    std::vector<std::pair<std::string, std::string>> parameters;  // in order
    std::optional<int> score;
    std::optional<double> value;  // an app event's value to sum
  };

  // `path` empty: no outbox; every event is dropped with a warning.
  explicit AnalyticsOutbox(std::string path = {});

  // The outbox file in a data folder (Platform::DataDir()); "" for none.
  static std::string PathIn(const std::string& dataDir);
  const std::string& Path() const { return path_; }

  // Makes sure the folder of the outbox exists, and that the outbox ends
  // with a whole line: a last line without its newline (an append cut
  // short by a crash) is moved to TornPath(), one line there per torn
  // tail, and cut off, with a warning; the lines before it stay. When the
  // tail cannot be moved it is ended with a newline where it is instead.
  // False when the folder cannot be made.
  bool Prepare() const;
  std::string TornPath() const { return path_ + ".torn"; }

  // Appends the event as one line, stamped with the current UTC time: the
  // whole line or nothing. False, with a warning, when it could not be
  // written.
  bool Append(const Event& e) const;

  // The event as one JSON object on one line, with `time` as given.
  static std::string ToJson(const Event& e, const std::string& time);
  // `s` as a JSON string literal, quotes included. Control characters are
  // escaped and invalid UTF-8 bytes become U+FFFD, so every line parses.
  static std::string Quote(std::string_view s);
  // The current UTC time as "YYYY-MM-DDTHH:MM:SSZ".
  static std::string NowUtc();

 private:
  void SetAsideTornLine() const;
  std::string path_;
};
