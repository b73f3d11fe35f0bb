#pragma once
// One event as the collector keeps it: the checked values of one wire line
// and the line itself, byte for byte as the game sent it.

#include <cstdint>
#include <optional>
#include <string>

struct EventRow {
  std::string install;  // 32 lowercase hex characters
  int64_t seq = 0;      // from 1, per install
  std::string session;  // 16 lowercase hex characters
  std::string service;
  std::string event;
  std::string version;
  std::optional<int> level;  // progression events: their second field
  std::optional<int64_t> score;
  std::optional<double> value;
  int64_t eventTime = 0;  // the line's `time`, in seconds since 1970 (UTC)
  std::string line;       // without its newline
};
