#pragma once
// The persistent integer preference store: one small file in the data
// folder, read at first use and rewritten atomically at every change.
//
// File format: a first line "inkfist-prefs 1", then "key=value" lines and
// a last line "end". Reading keeps whatever it can:
// - a byte-order mark, CRLF line ends, blank lines and spaces or tabs
//   around a key or a value read as what they mean, with no warning;
// - a line that still makes no sense (no "=", an empty key, a control
//   character, a value that is not an int) is skipped, and so are the
//   header and end lines when they are missing; the later of two lines
//   with the same key wins. Such a file is not clean: it costs one warning
//   naming its first flaw, and the good lines are kept.
// The first write after reading a file that was not clean first keeps the
// old file beside it as "<file>.bak" (replaced atomically), so nothing of
// it is lost. When that backup cannot be made, the old file is left alone
// and the change stays in memory, with a warning.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class Preferences {
 public:
  // `path` empty: kept in memory only.
  explicit Preferences(std::string path = {});

  bool HasKey(const std::string& key);
  int GetInt(const std::string& key, int fallback = 0);
  // Stores and writes the file. A failed write costs a warning; the value
  // stays in memory.
  void SetInt(const std::string& key, int value);
  void DeleteKey(const std::string& key);

  const std::string& Path() const { return path_; }
  // Where a file that was not clean is kept before it is replaced.
  std::string BackupPath() const { return path_ + ".bak"; }

  // Files larger than this are no preference file of ours: they are not
  // read, only set aside at the next write.
  static constexpr uintmax_t kMaxFileBytes = 64 * 1024;

 private:
  void Load();
  void Save();
  bool KeepBackup();
  std::string path_;
  bool loaded_ = false;
  std::map<std::string, int> values_;
  // The file as read, while it still has to be backed up. Without bytes
  // (unreadable, too large) the file itself is moved aside.
  bool backupPending_ = false;
  std::optional<std::vector<uint8_t>> unclean_;
};
