#pragma once
// Where the analytics and app-event clients keep their events: one JSON
// object per line, appended to a file in the user's data folder, so that
// nothing is lost while the device is offline and the uploader can send
// the lines later. Writing never throws and never stops the game: a line
// that cannot be written costs one warning.
//
// Copies of an outbox share one file and one lock: the game appends from
// the main thread while the uploader reads and removes sent lines from its
// own thread. An append never waits for the uploader: while it holds the
// file, new lines go to a side file beside it ("<outbox>.held") and move
// over, in order, as soon as the outbox is free again (at the next append,
// Flush(), the uploader letting go, the last copy going away, or the next
// launch's Prepare), so a line is on disk from the moment it is appended.
//
// The outbox is capped: past Limits' lines or bytes the oldest lines are
// dropped (down to nine tenths of the limits, so this is rare) and one
// "outbox_dropped" event saying how many game events were lost is appended
// in their place, to go out with the next batch.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analytics/EventStamp.h"

// Past either limit the outbox drops its oldest lines.
struct OutboxLimits {
  size_t maxLines = 10000;
  uint64_t maxBytes = 4 << 20;
};

class AnalyticsOutbox {
 public:
  struct Event {
    std::string service;  // "analytics", "app_events" or "uploader"
    std::string name;
    std::vector<std::string> fields;                            // in order
    std::vector<std::pair<std::string, std::string>> parameters;  // in order
    std::optional<int> score;
    std::optional<double> value;  // an app event's value to sum
  };
  using Limits = struct OutboxLimits;

  // `path` empty: no outbox; every event is dropped with a warning.
  // `stamp`: the install, sequence and session every line gets (main
  // thread only, like Append); none writes unstamped lines.
  explicit AnalyticsOutbox(std::string path = {}, std::shared_ptr<EventStamp> stamp = {}, Limits limits = {});

  // The outbox file in a data folder (Platform::DataDir()); "" for none.
  static std::string PathIn(const std::string& dataDir);
  const std::string& Path() const;

  // Makes sure the folder of the outbox exists, and that the outbox ends
  // with a whole line: a last line without its newline (an append cut
  // short by a crash) is moved to TornPath(), one line there per torn
  // tail, and cut off, with a warning; the lines before it stay. When the
  // tail cannot be moved it is ended with a newline where it is instead.
  // False when the folder cannot be made.
  bool Prepare() const;
  std::string TornPath() const { return Path() + ".torn"; }

  // Appends the event as one line, stamped with the current UTC time (and
  // the stamp, when there is one): the whole line or nothing. False, with a
  // warning, when it could not be written. Main thread.
  bool Append(const Event& e) const;
  // Moves the lines held aside while the uploader had the file over, unless
  // it still has it. Never waits. Main thread.
  void Flush() const;
  // Called with every event appended and its line, once the line is
  // written or held back (a recorder). Main thread.
  void Observe(std::function<void(const Event&, const std::string& line)> observer) const;

  // --- For the uploader (any thread) --------------------------------------
  // These never log (the log belongs to the main thread): what went wrong
  // comes back as text for the caller to report.
  // The oldest lines, as many as fit in `maxLines` and `maxBytes`: `body`
  // holds them with their newlines, `bytes` is how much of the file they
  // cover. Empty lines and lines longer than `maxLineBytes` (no collector
  // takes them) are covered but left out of the body, and `warning` says so.
  struct Batch {
    std::string body;
    size_t lines = 0;
    uint64_t bytes = 0;
    uint64_t cutBefore = 0;  // bytes cut from the front before this was read
    std::string warning;
  };
  Batch ReadBatch(size_t maxLines, uint64_t maxBytes, size_t maxLineBytes) const;
  // Removes what is left of `batch` at the front of the file (the cap may
  // have dropped some of it meanwhile): the rest goes to a new file that
  // replaces the outbox at once, so a crash leaves either the old or the
  // new one; lines appended meanwhile are kept. False, with `why` set, when
  // the file could not be replaced (the lines stay, to be sent again).
  bool Remove(const Batch& batch, std::string& why) const;
  // Whole lines in the file now, and lines appended since the start.
  size_t Lines() const;
  uint64_t Appended() const;

  // The event as one JSON object on one line, with `time` as given.
  static std::string ToJson(const Event& e, const std::string& time, const EventStamp::Stamp* stamp = nullptr);
  // `s` as a JSON string literal, quotes included. Control characters are
  // escaped and invalid UTF-8 bytes become U+FFFD, so every line parses.
  static std::string Quote(std::string_view s);
  // The current UTC time as "YYYY-MM-DDTHH:MM:SSZ".
  static std::string NowUtc();

 private:
  struct State;
  std::shared_ptr<State> state_;
};
