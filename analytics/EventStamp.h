#pragma once
// What the game stamps on every outbox line so that a collector can tell
// one install's events apart and drop a line it already has: the install
// id (made once, kept in the preferences), a sequence number, the id of
// this launch and the game's version.
//
// Sequence numbers are never handed out twice for one install, whatever
// happens to the outbox: before a number is used, the end of a block of
// numbers is written to the preferences, and a later launch starts past
// it. A restart therefore skips the unused rest of the block (numbers
// increase, with gaps). Main thread only: it reads and writes the
// preferences it is given, which must outlive it.

#include <cstdint>
#include <optional>
#include <string>

#include "core/platform/Random.h"

class Preferences;

class EventStamp {
 public:
  struct Stamp {
    std::string install;  // 32 lowercase hex digits
    int64_t seq = 0;      // 1 and up
    std::string session;  // 16 lowercase hex digits
    std::string version;
  };

  // `seed` 0: ids from the system's entropy and the clock.
  explicit EventStamp(Preferences& prefs, uint64_t seed = 0);

  // The next line's stamp. None, with a warning, once the sequence has run
  // out (after about two thousand million events).
  std::optional<Stamp> Next();

  const std::string& Install() const { return install_; }
  const std::string& Session() const { return session_; }

  // Numbers taken from the preferences at a time.
  static constexpr int kBlock = 64;
  static constexpr const char* kSeqKey = "analytics_seq_block_end";
  // The install id lives in four keys of 32 bits each (the store holds ints).
  static std::string InstallKey(int part) { return "analytics_install_" + std::to_string(part); }

 private:
  void LoadOrMakeInstall();
  Preferences& prefs_;
  Random random_;
  std::string install_, session_;
  int64_t next_ = 0, blockEnd_ = 0;  // blockEnd_: first number not ours yet
  bool exhausted_ = false;
};
