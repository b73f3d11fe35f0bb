#pragma once
// The numbers of the dashboard, as either database computes them. Every
// (install, seq) counts once.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ReportFigures {
  struct Level {
    int level = 0;  // as the events carry it: zero-based
    int64_t installsStarted = 0;    // distinct installs with a start
    int64_t installsCompleted = 0;  // distinct installs with a completion
    int64_t starts = 0;             // attempts
    int64_t completions = 0;        // wins
    // Completion time minus the time of the last start before it (by seq)
    // in the same install, session and level, a start that no completion
    // in between took; the middle value, or the mean of the two middle
    // ones. None without a timed completion.
    std::optional<double> medianSeconds;
    int64_t timedCompletions = 0;
    // Wins per attempt; none without a start.
    std::optional<double> WinRate() const;
  };
  struct Day {
    std::string day;  // "YYYY-MM-DD", of the events' own (UTC) time
    int64_t installs = 0;
    int64_t sessions = 0;
  };
  struct Version {
    std::string version;
    int64_t events = 0;
  };

  int64_t events = 0;
  int64_t installs = 0;
  int64_t sessions = 0;
  std::vector<Level> levels;      // by level
  std::vector<Day> days;          // by day
  std::vector<Version> versions;  // most events first, then by name

  // The middle of `values` (sorted here): the mean of the two middle ones
  // for an even count. None when empty.
  static std::optional<double> Median(std::vector<double> values);
};
