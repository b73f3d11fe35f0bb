#include "analytics/AnalyticsOutbox.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/platform/Files.h"
#include "core/platform/Log.h"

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

AnalyticsOutbox::AnalyticsOutbox(std::string path) : path_(std::move(path)) {}

std::string AnalyticsOutbox::PathIn(const std::string& dataDir) {
  if (dataDir.empty()) return {};
  return dataDir + "/analytics-outbox.jsonl";
}

bool AnalyticsOutbox::Prepare() const {
  if (path_.empty()) return false;
  std::string dir = std::filesystem::path(path_).parent_path().string();
  if (!dir.empty() && !Files::MakeDirs(dir)) return false;
  SetAsideTornLine();
  return true;
}

void AnalyticsOutbox::SetAsideTornLine() const {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_regular_file(path_, ec)) return;
  std::ifstream in(path_, std::ios::binary);
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (!in || size <= 0) return;
  // Back from the end, a chunk at a time, to the last newline: the outbox
  // may hold months of offline events.
  constexpr std::streamoff kChunk = 64 * 1024;
  std::vector<char> buf(size_t(std::min(size, kChunk)));
  std::streamoff sound = -1;  // bytes up to and with the last newline
  for (std::streamoff endAt = size; endAt > 0 && sound < 0;) {
    const std::streamoff from = std::max<std::streamoff>(0, endAt - kChunk);
    in.seekg(from);
    if (!in.read(buf.data(), endAt - from)) return;
    for (std::streamoff i = endAt - from; i-- > 0;) {
      if (buf[size_t(i)] == '\n') {
        sound = from + i + 1;
        break;
      }
    }
    if (endAt == size && sound == size) return;  // ends with a whole line
    endAt = from;
  }
  if (sound < 0) sound = 0;

  // Copy the torn tail out, then cut it off.
  bool copied = false;
  {
    std::ofstream torn(TornPath(), std::ios::binary | std::ios::app);
    in.clear();
    in.seekg(sound);
    for (std::streamoff at = sound; torn && in && at < size;) {
      const std::streamoff n = std::min(kChunk, size - at);
      if (!in.read(buf.data(), n)) break;
      torn.write(buf.data(), n);
      at += n;
      copied = at == size;
    }
    torn << '\n';
    torn.flush();
    copied = copied && torn.good();
  }
  const std::string bytes = std::to_string(size - sound);
  if (copied) {
    fs::resize_file(path_, uintmax_t(sound), ec);
    if (!ec) {
      Log::Warning("Analytics outbox " + path_ + " ended in a torn line; its " + bytes + " bytes were moved to " +
                   TornPath());
      return;
    }
  }
  // The tail stays where it is, but the next event starts a line of its own.
  Files::AppendLine(path_, "");
  Log::Warning("Analytics outbox " + path_ + " ended in a torn line of " + bytes +
               " bytes that could not be moved aside; it is ended where it is");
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
