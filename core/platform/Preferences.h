#pragma once
// The persistent integer preference store: one small file in the data
// folder, rewritten atomically at every change.
//
// File format: a first line "inkfist-prefs 1", then "key=value" lines and
// a last line "end". Anything else (damage, truncation) makes every key read
// as absent, with one warning; the next write replaces the file.

#include <map>
#include <optional>
#include <string>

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

 private:
  void Load();
  void Save();
  std::string path_;
  bool loaded_ = false;
  std::map<std::string, int> values_;
};
