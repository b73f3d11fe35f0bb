#include "core/platform/Preferences.h"

#include <charconv>
#include <sstream>

#include "core/platform/Files.h"
#include "core/platform/Log.h"

namespace {
constexpr const char* kHeader = "inkfist-prefs 1";

bool Printable(const std::string& s) {
  for (unsigned char ch : s)
    if (ch < 0x20 || ch == 0x7f) return false;
  return true;
}
}  // namespace

Preferences::Preferences(std::string path) : path_(std::move(path)) {}

void Preferences::Load() {
  if (loaded_) return;
  loaded_ = true;
  if (path_.empty() || !Files::Exists(path_)) return;
  auto bytes = Files::ReadAll(path_);
  if (!bytes) {
    Log::Warning("Preferences file " + path_ + " cannot be read; starting with no saved values");
    return;
  }
  std::string text(bytes->begin(), bytes->end());
  std::istringstream in(text);
  std::string line;
  std::map<std::string, int> values;
  bool header = false, end = false, bad = false;
  while (std::getline(in, line)) {
    if (end) {
      bad = true;
      break;
    }
    if (!header) {
      header = line == kHeader;
      if (!header) {
        bad = true;
        break;
      }
      continue;
    }
    if (line == "end") {
      end = true;
      continue;
    }
    auto eq = line.find('=');
    if (eq == std::string::npos || eq == 0 || !Printable(line)) {
      bad = true;
      break;
    }
    int v = 0;
    const char* b = line.data() + eq + 1;
    const char* e = line.data() + line.size();
    auto [ptr, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || ptr != e || b == e) {
      bad = true;
      break;
    }
    values[line.substr(0, eq)] = v;
  }
  if (bad || !header || !end) {
    Log::Warning("Preferences file " + path_ + " is damaged; starting with no saved values");
    return;
  }
  values_ = std::move(values);
}

void Preferences::Save() {
  if (path_.empty()) return;
  std::string out = std::string(kHeader) + "\n";
  for (auto& [k, v] : values_) out += k + "=" + std::to_string(v) + "\n";
  out += "end\n";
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
  Load();
  // Keys are single-line names; a key that could break the file is refused.
  if (key.empty() || !Printable(key) || key.find('=') != std::string::npos) {
    Log::Warning("Preference key refused: " + key);
    return;
  }
  values_[key] = value;
  Save();
}

void Preferences::DeleteKey(const std::string& key) {
  Load();
  if (values_.erase(key)) Save();
}
