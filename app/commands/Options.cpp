#include "app/commands/Options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {
template <class T>
bool ParseNumber(const std::string& s, T& out) {
  if (s.empty()) return false;
  if constexpr (std::is_floating_point_v<T>) {
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
    out = T(v);
    return true;
  } else {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
  }
}
}  // namespace

const char* Usage() {
  return "usage: inkfist [options]\n"
         "       inkfist sketches dump FILE\n"
         "       inkfist sketches pack JSON_FILE OUT_FILE\n"
         "       inkfist sketches show FILE --out PNG\n"
         "       inkfist slice MESH.obj --plane PX,PY,PZ,NX,NY,NZ --out DIR\n"
         "\n"
         "Draw a stroke on the panel: it becomes both arms of your fighter.\n"
         "Shove the other fighters off the arena.\n"
         "\n"
         "options:\n"
         "  --help                 show this text\n"
         "  --version              show the version\n"
         "  --scene NAME           play another scene (arena, sketch, duel, tools)\n"
         "  --headless             run without a window or graphics\n"
         "  --frames N             run N frames, then exit\n"
         "  --dt SECONDS           frame time of headless runs, 0.0001 to 1 (default 1/60)\n"
         "  --seed S               seed of the random source (fighters' names and colours, the bot); without\n"
         "                         it a windowed game seeds from the clock, so every launch differs, while\n"
         "                         headless, bot and screenshot runs use 1, so they repeat\n"
         "  --bot                  let a bot play the player's side (headless; its progress goes to a fresh\n"
         "                         temporary folder, removed afterwards, unless --data-dir is given)\n"
         "  --levels N             levels the bot plays (default 1)\n"
         "  --level-seconds T      game time before a bot's level is a timeout (default 300)\n"
         "  --screenshot FILE      render, write the last frame to a PNG, exit (needs the window: not with\n"
         "                         --headless)\n"
         "  --size WxH             window size (default: a phone-shaped window that fits the screen)\n"
         "  --fps N                windowed runs: at most N frames a second (default 60; 0: as many as the\n"
         "                         display takes). Headless and screenshot runs always run flat out\n"
         "  --debug-colliders      windowed runs: draw every collider box as lines (solid yellow,\n"
         "                         triggers pink)\n"
         "  --data-dir DIR         where progress and saved sketches are kept\n"
         "  --assets DIR           where the packaged resources are\n"
         "  --editor               designer mode (save drawn sketches)\n";
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
  Options o;
  size_t i = 0;
  if (!args.empty() && (args[0] == "sketches" || args[0] == "slice")) {
    o.command = args;
    return {o, {}};
  }
  auto value = [&](const std::string& name, std::string& out) -> bool {
    if (i + 1 >= args.size()) return false;
    out = args[++i];
    (void)name;
    return true;
  };
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string v;
    auto need = [&](const char* what) { return ParseResult{std::nullopt, "option " + a + " needs " + what}; };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--editor") {
      o.editor = true;
    } else if (a == "--bot") {
      o.bot = true;
    } else if (a == "--debug-colliders") {
      o.debugColliders = true;
    } else if (a == "--frames") {
      if (!value(a, v) || !ParseNumber(v, o.frames) || o.frames < 0) return need("a count of frames");
    } else if (a == "--fps") {
      if (!value(a, v) || !ParseNumber(v, o.fps) || o.fps < 0 || o.fps > Options::kMaxFps)
        return need("a number of frames a second (0 to 1000)");
    } else if (a == "--levels") {
      if (!value(a, v) || !ParseNumber(v, o.levels) || o.levels < 1) return need("a number of levels (1 or more)");
    } else if (a == "--level-seconds") {
      if (!value(a, v) || !ParseNumber(v, o.levelSeconds) || o.levelSeconds <= 0) return need("a positive number of seconds");
    } else if (a == "--seed") {
      if (!value(a, v) || !ParseNumber(v, o.seed)) return need("a whole number");
      o.seedGiven = true;
    } else if (a == "--dt") {
      if (!value(a, v) || !ParseNumber(v, o.dt) || !(o.dt >= Options::kMinDt && o.dt <= Options::kMaxDt))
        return need("a frame time in seconds (0.0001 to 1)");
    } else if (a == "--data-dir") {
      if (!value(a, v) || v.empty()) return need("a folder");
      o.dataDir = v;
    } else if (a == "--assets") {
      if (!value(a, v) || v.empty()) return need("a folder");
      o.assetsDir = v;
    } else if (a == "--scene") {
      if (!value(a, v) || v.empty()) return need("a scene name");
      o.scene = v;
    } else if (a == "--screenshot") {
      if (!value(a, v) || v.empty()) return need("a file name");
      o.screenshot = v;
    } else if (a == "--size") {
      if (!value(a, v)) return need("a size like 720x1280");
      auto x = v.find('x');
      if (x == std::string::npos || !ParseNumber(v.substr(0, x), o.width) || !ParseNumber(v.substr(x + 1), o.height) ||
          o.width < 64 || o.height < 64 || o.width > 8192 || o.height > 8192)
        return need("a size like 720x1280");
    } else {
      return {std::nullopt, "unknown option: " + a};
    }
  }
  // A headless run draws nothing, so it has no frame to write.
  if (o.headless && !o.screenshot.empty())
    return {std::nullopt, "--screenshot needs the window; it cannot be combined with --headless"};
  return {o, {}};
}
