#include "analytics/AnalyticsOutbox.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "core/platform/Files.h"
#include "core/platform/Log.h"
#include "core/platform/Platform.h"

namespace {
// Length of the valid UTF-8 sequence starting at s[i], or 0 when invalid.
size_t Utf8Length(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  size_t n;
  uint32_t cp;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are invalid.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}
}  // namespace

AnalyticsOutbox::AnalyticsOutbox(std::string path) : path_(path.empty() ? DefaultPath() : std::move(path)) {}

std::string AnalyticsOutbox::DefaultPath() {
  Platform* p = Platform::Current();
  if (!p) return {};
  return p->DataDir() + "/analytics-outbox.jsonl";
}

bool AnalyticsOutbox::Prepare() const {
  if (path_.empty()) return false;
  std::string dir = std::filesystem::path(path_).parent_path().string();
  return dir.empty() || Files::MakeDirs(dir);
}

bool AnalyticsOutbox::Append(const Event& e) const {
  if (path_.empty()) {
    Log::Warning("Analytics event dropped, no data folder: " + e.name);
    return false;
  }
  if (!Files::AppendLine(path_, ToJson(e, NowUtc()))) {
    Log::Warning("Analytics event not written to " + path_ + ": " + e.name);
    return false;
  }
  return true;
}

std::string AnalyticsOutbox::ToJson(const Event& e, const std::string& time) {
  std::string out = "{\"service\":" + Quote(e.service) + ",\"event\":" + Quote(e.name) + ",\"fields\":[";
  for (size_t i = 0; i < e.fields.size(); ++i) {
    if (i) out += ',';
    out += Quote(e.fields[i]);
  }
  out += "],\"parameters\":{";
  for (size_t i = 0; i < e.parameters.size(); ++i) {
    if (i) out += ',';
    out += Quote(e.parameters[i].first) + ":" + Quote(e.parameters[i].second);
  }
  out += "}";
  if (e.score) out += ",\"score\":" + std::to_string(*e.score);
  if (e.value && std::isfinite(*e.value)) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", *e.value);
    out += std::string(",\"value\":") + buf;
  }
  out += ",\"time\":" + Quote(time) + "}";
  return out;
}

std::string AnalyticsOutbox::Quote(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': out += "\\\""; ++i; continue;
      case '\\': out += "\\\\"; ++i; continue;
      case '\b': out += "\\b"; ++i; continue;
      case '\f': out += "\\f"; ++i; continue;
      case '\n': out += "\\n"; ++i; continue;
      case '\r': out += "\\r"; ++i; continue;
      case '\t': out += "\\t"; ++i; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
      ++i;
      continue;
    }
    size_t n = Utf8Length(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is not UTF-8
      ++i;
      continue;
    }
    out.append(s.substr(i, n));
    i += n;
  }
  out += '"';
  return out;
}

std::string AnalyticsOutbox::NowUtc() {
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}
