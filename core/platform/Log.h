#pragma once
// The engine log: plain lines, info or warning. Lines go to standard error
// (the browser console on the web) and to any capture a test has set up.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Log {
enum class Level { Info, Warning };

void Info(std::string_view line);
void Warning(std::string_view line);
void Write(Level level, std::string_view line);

// The standard-error echo: off, or on for lines of `lowest` and above (bot
// runs keep warnings and drop the info chatter). Captures see every line.
void SetEcho(bool on, Level lowest = Level::Info);

// Collects every line written while it lives. Captures nest.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  struct Line {
    Level level;
    std::string text;
  };
  const std::vector<Line>& Lines() const { return lines_; }
  // How many lines equal `text` exactly.
  int Count(std::string_view text) const;
  int Warnings() const;
  bool Contains(std::string_view fragment) const;
  void Clear() { lines_.clear(); }

 private:
  friend void Write(Level, std::string_view);
  std::vector<Line> lines_;
  Capture* outer_;
};
}  // namespace Log
