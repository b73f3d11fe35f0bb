#include "analytics/AnalyticsOutbox.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "analytics/EventWire.h"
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

// Moves a last line without its newline aside (see Prepare).
void SetAsideTornLine(const std::string& path_) {
  const std::string tornPath = path_ + ".torn";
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
    std::ofstream torn(tornPath, std::ios::binary | std::ios::app);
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
                   tornPath);
      return;
    }
  }
  // The tail stays where it is, but the next event starts a line of its own.
  Files::AppendLine(path_, "");
  Log::Warning("Analytics outbox " + path_ + " ended in a torn line of " + bytes +
               " bytes that could not be moved aside; it is ended where it is");
}

// The start of the line the outbox writes for its own "lines dropped" event.
std::string DroppedPrefix() {
  return "{\"service\":\"" + std::string(wire::kDroppedService) + "\",\"event\":\"" + std::string(wire::kDroppedEvent) +
         "\"";
}

// Game events a dropped line stands for: one, or the count an earlier
// "lines dropped" event carried, so that dropping that event loses nothing.
uint64_t EventsIn(std::string_view line) {
  static const std::string prefix = DroppedPrefix();
  if (line.substr(0, prefix.size()) != prefix) return 1;
  size_t at = line.find(",\"value\":");
  if (at == std::string_view::npos) return 1;
  double v = std::strtod(std::string(line.substr(at + 9, 32)).c_str(), nullptr);
  return std::isfinite(v) && v >= 1 ? uint64_t(v) : 1;
}

std::string ReadText(const std::string& path) {
  std::string why;
  auto bytes = Files::ReadAll(path, SIZE_MAX, &why);
  if (!bytes) return {};
  return std::string(bytes->begin(), bytes->end());
}
}  // namespace

struct AnalyticsOutbox::State {
  std::string path;
  std::shared_ptr<EventStamp> stamp;
  Limits limits;

  // Held by whoever reads or writes the file.
  std::mutex file;
  bool counted = false;
  size_t lines = 0;
  uint64_t bytes = 0;
  uint64_t cut = 0;  // bytes cut from the front so far (sent or dropped)

  // Lines stamped while the file was held go to a side file (HeldPath), so
  // they are on disk at once; whoever holds the file next moves them over.
  std::mutex held;

  std::atomic<uint64_t> appended{0};
  std::function<void(const Event&, const std::string&)> observer;  // main thread

  // Times held lines could not be moved over, for the main thread to
  // report.
  std::atomic<uint64_t> unwritten{0};

  ~State() {
    std::lock_guard<std::mutex> lock(file);
    WritePending();
  }

  // Main thread: reports held lines that could not be written.
  void ReportUnwritten() {
    if (const uint64_t n = unwritten.exchange(0))
      Log::Warning("Analytics outbox " + path + ": lines written while the uploader sent could not be moved into it (" +
                   std::to_string(n) + " tries); they wait in " + HeldPath());
  }

  void Count() {
    if (counted) return;
    counted = true;
    std::string text = ReadText(path);
    bytes = text.size();
    lines = size_t(std::count(text.begin(), text.end(), '\n'));
  }

  bool WriteLine(const std::string& line) {
    if (!Files::AppendLine(path, line)) return false;
    ++lines;
    bytes += line.size() + 1;
    return true;
  }

  std::string HeldPath() const { return path + ".held"; }

  // With the file held: moves the held lines over, oldest first. A crash
  // in between leaves them in both files; the collector keeps one of each
  // (they carry their stamps). A torn last held line was never written
  // whole and is left out.
  void WritePending() {
    if (path.empty()) return;
    std::lock_guard<std::mutex> lock(held);
    std::error_code ec;
    if (!std::filesystem::exists(HeldPath(), ec)) return;
    std::string text = ReadText(HeldPath());
    const size_t whole = text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1;
    if (whole > 0) {
      Count();
      text.resize(whole - 1);  // AppendLine ends it again
      if (!Files::AppendLine(path, text)) {
        unwritten.fetch_add(1);
        return;  // they stay held, for the next try
      }
      lines += size_t(std::count(text.begin(), text.end(), '\n')) + 1;
      bytes += whole;
    }
    std::filesystem::remove(HeldPath(), ec);
  }

  bool OverLimits() const { return lines > limits.maxLines || bytes > limits.maxBytes; }

  // With the file held: drops the oldest lines down to nine tenths of the
  // limits. Returns the game events they stood for; `dropped` gets the
  // lines.
  uint64_t Trim(size_t& dropped) {
    std::string text = ReadText(path);
    const size_t keepLines = limits.maxLines - limits.maxLines / 10;
    const uint64_t keepBytes = limits.maxBytes - limits.maxBytes / 10;
    size_t total = size_t(std::count(text.begin(), text.end(), '\n'));
    size_t from = 0;
    uint64_t lost = 0;
    while (from < text.size() && (total > keepLines || text.size() - from > keepBytes)) {
      size_t nl = text.find('\n', from);
      if (nl == std::string::npos) break;
      std::string_view line(text.data() + from, nl - from);
      if (!line.empty()) lost += EventsIn(line);
      from = nl + 1;
      --total;
      ++dropped;
    }
    if (from == 0) return 0;
    if (!Files::WriteAtomic(path, text.data() + from, text.size() - from)) {
      Log::Warning("Analytics outbox " + path + " is over its limit and could not be cut down");
      return 0;
    }
    cut += from;
    lines = total;
    bytes = text.size() - from;
    return lost;
  }
};

AnalyticsOutbox::AnalyticsOutbox(std::string path, std::shared_ptr<EventStamp> stamp, Limits limits)
    : state_(std::make_shared<State>()) {
  state_->path = std::move(path);
  state_->stamp = std::move(stamp);
  state_->limits = limits;
  state_->limits.maxLines = std::max<size_t>(state_->limits.maxLines, 10);
  state_->limits.maxBytes = std::max<uint64_t>(state_->limits.maxBytes, 64 * 1024);
}

std::string AnalyticsOutbox::PathIn(const std::string& dataDir) {
  if (dataDir.empty()) return {};
  return dataDir + "/analytics-outbox.jsonl";
}

const std::string& AnalyticsOutbox::Path() const { return state_->path; }

bool AnalyticsOutbox::Prepare() const {
  const std::string& path = state_->path;
  if (path.empty()) return false;
  std::string dir = std::filesystem::path(path).parent_path().string();
  if (!dir.empty() && !Files::MakeDirs(dir)) return false;
  std::lock_guard<std::mutex> lock(state_->file);
  SetAsideTornLine(path);
  state_->counted = false;
  state_->Count();
  state_->WritePending();
  return true;
}

bool AnalyticsOutbox::Append(const Event& e) const {
  State& s = *state_;
  if (s.path.empty()) {
    Log::Warning("Analytics event dropped, no data folder: " + e.name);
    return false;
  }
  std::optional<EventStamp::Stamp> stamp;
  if (s.stamp && !(stamp = s.stamp->Next())) return false;
  const std::string line = ToJson(e, NowUtc(), stamp ? &*stamp : nullptr);
  s.appended.fetch_add(1);

  std::unique_lock<std::mutex> lock(s.file, std::try_to_lock);
  if (!lock) {
    bool ok;
    {
      std::lock_guard<std::mutex> hold(s.held);
      ok = Files::AppendLine(s.HeldPath(), line);
    }
    if (!ok) Log::Warning("Analytics event not written to " + s.HeldPath() + ": " + e.name);
    if (ok && s.observer) s.observer(e, line);
    return ok;
  }
  s.Count();
  s.WritePending();
  s.ReportUnwritten();
  const bool ok = s.WriteLine(line);
  if (!ok) Log::Warning("Analytics event not written to " + s.path + ": " + e.name);
  if (ok && s.observer) s.observer(e, line);

  uint64_t lost = 0;
  size_t droppedLines = 0;
  if (s.OverLimits()) lost += s.Trim(droppedLines);
  if (lost) {
    Event dropped;
    dropped.service = std::string(wire::kDroppedService);
    dropped.name = std::string(wire::kDroppedEvent);
    dropped.value = double(lost);
    std::optional<EventStamp::Stamp> ds;
    if (!s.stamp || (ds = s.stamp->Next())) {
      s.WriteLine(ToJson(dropped, NowUtc(), ds ? &*ds : nullptr));
      s.appended.fetch_add(1);
    }
    Log::Warning("Analytics outbox " + s.path + " is full: its " + std::to_string(droppedLines) +
                 " oldest lines were dropped (" + std::to_string(lost) + " events lost since the last report)");
  }
  return ok;
}

void AnalyticsOutbox::Flush() const {
  std::unique_lock<std::mutex> lock(state_->file, std::try_to_lock);
  if (lock) state_->WritePending();
  state_->ReportUnwritten();
}

void AnalyticsOutbox::Observe(std::function<void(const Event&, const std::string&)> observer) const {
  state_->observer = std::move(observer);
}

AnalyticsOutbox::Batch AnalyticsOutbox::ReadBatch(size_t maxLines, uint64_t maxBytes, size_t maxLineBytes) const {
  State& s = *state_;
  Batch b;
  if (s.path.empty()) return b;
  std::lock_guard<std::mutex> lock(s.file);
  s.WritePending();
  b.cutBefore = s.cut;
  std::ifstream in(s.path, std::ios::binary);
  std::string line;
  size_t overlong = 0, empty = 0;
  while (b.lines < maxLines && std::getline(in, line)) {
    if (in.eof()) break;  // no newline: not a whole line yet
    if (line.empty() || line.size() > maxLineBytes) {
      ++(line.empty() ? empty : overlong);
      b.bytes += line.size() + 1;
      continue;
    }
    if (b.body.size() + line.size() + 1 > maxBytes) break;
    b.body += line;
    b.body += '\n';
    b.bytes += line.size() + 1;
    ++b.lines;
  }
  if (overlong)
    b.warning = "Analytics outbox: " + std::to_string(overlong) + " lines longer than " +
                std::to_string(maxLineBytes) + " bytes will never be accepted and are left out";
  (void)empty;
  return b;
}

bool AnalyticsOutbox::Remove(const Batch& batch, std::string& why) const {
  State& s = *state_;
  if (s.path.empty()) return true;
  std::lock_guard<std::mutex> lock(s.file);
  const uint64_t already = s.cut - batch.cutBefore;
  if (already < batch.bytes) {
    const uint64_t drop = batch.bytes - already;
    std::string text = ReadText(s.path);
    if (drop > text.size()) {
      why = "Analytics outbox " + s.path + " is shorter than what was sent; left as it is";
      s.WritePending();
      return false;
    }
    if (!Files::WriteAtomic(s.path, text.data() + drop, text.size() - size_t(drop))) {
      why = "Analytics outbox " + s.path + " could not be rewritten; its sent lines stay and go again";
      s.WritePending();
      return false;
    }
    s.cut += drop;
    s.counted = true;
    s.bytes = text.size() - drop;
    s.lines = size_t(std::count(text.begin() + std::ptrdiff_t(drop), text.end(), '\n'));
  }
  s.WritePending();
  return true;
}

size_t AnalyticsOutbox::Lines() const {
  std::lock_guard<std::mutex> lock(state_->file);
  state_->Count();
  return state_->lines;
}

uint64_t AnalyticsOutbox::Appended() const { return state_->appended.load(); }

std::string AnalyticsOutbox::ToJson(const Event& e, const std::string& time, const EventStamp::Stamp* stamp) {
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
  out += ",\"time\":" + Quote(time);
  if (stamp) {
    out += ",\"install\":" + Quote(stamp->install) + ",\"seq\":" + std::to_string(stamp->seq) +
           ",\"session\":" + Quote(stamp->session) + ",\"version\":" + Quote(stamp->version);
  }
  out += "}";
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
