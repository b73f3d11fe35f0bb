/*
 * Reads the preference text into a map and writes the whole map back as text. Lookups and changes
 * first go through Load, which does its work once; a change then ends in Save. The two are tied by
 * backupPending_: Load sets it when the file could not be read or had a flaw, and Save clears it
 * only after KeepBackup has put the old content aside. Parse does not stop at a flaw, it notes the
 * first and reads on.
 */
#include "core/platform/Preferences.h"

#include <charconv>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "core/platform/Files.h"
#include "core/platform/Log.h"

namespace {
constexpr std::string_view kHeader = "inkfist-prefs 1";
constexpr std::string_view kEnd = "end";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool Printable(std::string_view s) {
  // The bytes are taken as unsigned so that UTF-8 bytes from 0x80 up pass; as negative signed
  // values they would fall below 0x20 and be refused.
  for (unsigned char ch : s)
    if (ch < 0x20 || ch == 0x7f) return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

struct Parsed {
  std::map<std::string, int> values;
  std::string firstFlaw;  // empty: the file is clean
  int skipped = 0;        // lines that could not be read
  void Flaw(const std::string& what) {
    if (firstFlaw.empty()) firstFlaw = what;
  }
};

Parsed Parse(std::string_view text) {
  Parsed p;
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  bool header = false, end = false;
  int number = 0;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string_view line = Trim(raw);
    const std::string where = "line " + std::to_string(number);
    if (number == 1) {
      header = line == kHeader;
      if (header) continue;
      // A first line that is not the header goes on to be read as data, so a file that starts with
      // "volume=3" gets the flaw and keeps the value.
      p.Flaw("no header line");
    }
    if (line.empty()) continue;
    if (line == kEnd && !end) {
      end = true;
      continue;
    }
    if (end) p.Flaw("text after the end line");
    size_t eq = line.find('=');
    std::string_view key = Trim(line.substr(0, eq == std::string_view::npos ? 0 : eq));
    std::string_view value = eq == std::string_view::npos ? std::string_view() : Trim(line.substr(eq + 1));
    int v = 0;
    auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    // from_chars must have used up the whole value: "12x" stops at the x, "a=b=3" leaves "b=3" as
    // the value, and 3000000000 is out of range for a 32-bit int.
    if (key.empty() || !Printable(key) || value.empty() || ec != std::errc() || ptr != value.data() + value.size()) {
      ++p.skipped;
      p.Flaw(where + " is not a key=number line");
      continue;
    }
    auto [it, fresh] = p.values.insert_or_assign(std::string(key), v);
    if (!fresh) p.Flaw(where + " repeats the key " + it->first);
  }
  if (number == 0) p.Flaw("the file is empty");
  if (!end) p.Flaw("no end line: it was cut short");
  return p;
}
}  // namespace

Preferences::Preferences(std::string path) : path_(std::move(path)) {}

void Preferences::Load() {
  if (loaded_) return;
  // Set before reading, so a failed read is not tried again and later calls do not replace values
  // changed in memory.
  loaded_ = true;
  if (path_.empty() || !Files::Exists(path_)) return;
  std::string why;
  std::optional<std::vector<uint8_t>> bytes = Files::ReadAll(path_, kMaxFileBytes, &why);
  if (!bytes) {
    backupPending_ = true;
    Log::Warning("Preferences file " + path_ + (why.starts_with("too large") ? " is too large" : " cannot be read") +
                 "; starting with no saved values (the file will be moved to " + BackupPath() + " at the next save)");
    return;
  }
  Parsed p = Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  values_ = std::move(p.values);
  if (p.firstFlaw.empty()) return;
  backupPending_ = true;
  unclean_ = std::move(bytes);
  Log::Warning("Preferences file " + path_ + " is damaged (" + p.firstFlaw + "): values read " +
               std::to_string(values_.size()) + ", lines skipped " + std::to_string(p.skipped) +
               "; the old file will be kept as " + BackupPath() + " at the next save");
}

bool Preferences::KeepBackup() {
  const std::string backup = BackupPath();
  if (unclean_) return Files::WriteAtomic(backup, unclean_->data(), unclean_->size());
  // Nothing could be read: the file itself moves aside. Gone already is
  // fine, there is nothing left to keep.
  return std::rename(path_.c_str(), backup.c_str()) == 0 || !Files::Exists(path_);
}

void Preferences::Save() {
  if (path_.empty()) return;
  if (backupPending_) {
    if (!KeepBackup()) {
      Log::Warning("Preferences file " + path_ + " could not be backed up to " + BackupPath() +
                   "; it is left as it is and the change is kept only until the game closes");
      return;
    }
    // Cleared only after the backup is made, so a failed one is tried again at the next save. Left
    // set after an unreadable file, it would make a later save move our own new file over the kept
    // one.
    backupPending_ = false;
    unclean_.reset();
  }
  std::string out = std::string(kHeader) + "\n";
  // The map is sorted by key, so the same values give the same text.
  for (auto& [k, v] : values_) out += k + "=" + std::to_string(v) + "\n";
  out += std::string(kEnd) + "\n";
  if (!Files::WriteAtomic(path_, out)) Log::Warning("Preferences could not be written to " + path_);
}

bool Preferences::HasKey(const std::string& key) {
  Load();
  return values_.count(key) != 0;
}

int Preferences::GetInt(const std::string& key, int fallback) {
  Load();
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

void Preferences::SetInt(const std::string& key, int value) {
  // Loading has to come first: it replaces values_ as a whole and would drop a value stored before
  // it.
  Load();
  // Keys are single-line names that read back as written; a key that could
  // break the file, or that reading would trim, is refused.
  if (key.empty() || !Printable(key) || key.find('=') != std::string::npos || Trim(key) != key) {
    Log::Warning("Preference key refused: " + key);
    return;
  }
  values_[key] = value;
  Save();
}

void Preferences::DeleteKey(const std::string& key) {
  Load();
  // A key that was not there leaves the file untouched.
  if (values_.erase(key)) Save();
}
