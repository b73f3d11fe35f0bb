/*
 * Hands each line to every live capture, from the newest outwards along outer_, then to standard
 * error if the echo settings let it through.
 */
#include "core/platform/Log.h"

#include <cstdio>

namespace Log {
namespace {
Capture* gCapture = nullptr;
bool gEcho = true;
Level gEchoLowest = Level::Info;
}  // namespace

void Write(Level level, std::string_view line) {
  for (Capture* c = gCapture; c; c = c->outer_) c->lines_.push_back({level, std::string(line)});
  // Warnings pass whatever gEchoLowest is; with it at Warning, only info lines are dropped.
  if (gEcho && (level == Level::Warning || gEchoLowest == Level::Info)) {
    // A string_view need not end in a zero byte, so its length bounds the print.
    std::fprintf(stderr, "%s%.*s\n", level == Level::Warning ? "warning: " : "", int(line.size()), line.data());
  }
}

void Info(std::string_view line) { Write(Level::Info, line); }
void Warning(std::string_view line) { Write(Level::Warning, line); }
void SetEcho(bool on, Level lowest) {
  gEcho = on;
  gEchoLowest = lowest;
}

Capture::Capture() : outer_(gCapture) { gCapture = this; }
// Captures must end in reverse order of creation, or gCapture would point to a dead one.
Capture::~Capture() { gCapture = outer_; }

int Capture::Count(std::string_view text) const {
  int n = 0;
  for (auto& l : lines_) n += l.text == text;
  return n;
}

int Capture::Warnings() const {
  int n = 0;
  for (auto& l : lines_) n += l.level == Level::Warning;
  return n;
}

// An empty fragment matches as soon as one line is held.
bool Capture::Contains(std::string_view fragment) const {
  for (auto& l : lines_)
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}
}  // namespace Log
