/*
 * Turns the program's arguments into an Options value or one error message, and holds the help
 * text. ParseOptions walks the list once from left to right: switches set a flag, options with a
 * value take the next argument, and numbers go through ParseNumber before their range is checked.
 * The first bad argument ends the walk with no options at all, so a caller does not see half-read
 * settings. A leading sub-command word skips the walk, and its arguments are passed on as they
 * stand for that command to read.
 */
#include "app/commands/Options.h"

#include "app/commands/BotShapes.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "analytics/CollectorAddress.h"

namespace {
// The whole of `s` must be the number: "12" is read, "12abc" and "" are refused. On failure `out`
// may already have been written (from_chars stores 12 for "12abc"), so callers must drop it, as
// ParseOptions does by returning no options.
template <class T>
bool ParseNumber(const std::string& s, T& out) {
  if (s.empty()) return false;
  if constexpr (std::is_floating_point_v<T>) {
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // A stop before the end means trailing text. The finite test refuses "nan", "inf" and
    // overflows such as "1e999", which strtod returns as infinity.
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
    out = T(v);
    return true;
  } else {
    // from_chars takes no leading blank or "+", and takes "-" only for signed types, so a negative
    // seed fails here instead of wrapping round to a huge one. A value too big for T comes back as
    // an error code.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
  }
}
}  // namespace

// The text is a string literal, so the pointer stays valid and nobody frees it. Its defaults and
// limits (60 frames a second, 300 seconds, 0.0001 to 1) are typed by hand and must be changed
// along with Options.h.
const char* Usage() {
  return "usage: inkfist [options]\n"
         "       inkfist sketches dump FILE\n"
         "       inkfist sketches pack JSON_FILE OUT_FILE\n"
         "       inkfist sketches show FILE --out PNG\n"
         "       inkfist slice MESH.obj --plane PX,PY,PZ,NX,NY,NZ --out DIR\n"
         "       inkfist collect --db DB [--listen HOST:PORT] [--token-file FILE] [--public]\n"
         "       inkfist report --db DB --out report.html\n"
         "       inkfist loadgen --url URL [--installs N] [--levels L] [--seconds T] (see loadgen --help)\n"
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
         "  --bot-shape NAME       the bot draws only this shape: zigzag, bar, hook, library (its usual\n"
         "                         sketches), arc, none (never draws), down, stub or flick\n"
         "  --start-level N        start at level N (1 or more); replaces the level stored in the data\n"
         "                         folder, so give --data-dir to keep a player's progress apart\n"
         "  --screenshot FILE      render, write the last frame to a PNG, exit (needs the window: not with\n"
         "                         --headless)\n"
         "  --size WxH             window size (default: a phone-shaped window that fits the screen)\n"
         "  --fps N                windowed runs: at most N frames a second (default 60; 0: as many as the\n"
         "                         display takes). Headless and screenshot runs always run flat out\n"
         "  --debug-colliders      windowed runs: draw every collider box as lines (solid yellow,\n"
         "                         triggers pink)\n"
         "  --mute                 start without sound (the speaker button turns it on; the stored choice\n"
         "                         is kept). Headless runs never make a sound\n"
         "  --data-dir DIR         where progress and saved sketches are kept\n"
         "  --assets DIR           where the packaged resources are\n"
         "  --editor               designer mode (save drawn sketches)\n"
         "  --analytics-url URL    send the analytics outbox to the studio's collector at URL (http or https;\n"
         "                         the write token comes from INKFIST_ANALYTICS_TOKEN). Without it\n"
         "                         INKFIST_ANALYTICS_URL or the data folder's analytics-settings.txt\n"
         "                         (analytics_url=, analytics_token=) may name one; else nothing is sent\n"
         "\n"
         "collect: takes the games' analytics batches (POST /v1/events) and stores them in DB, a SQLite\n"
         "file or clickhouse://HOST:PORT/DATABASE. It listens on 127.0.0.1:8750 unless --listen says\n"
         "otherwise (port 0: any free port); an address other machines can reach needs --public and a\n"
         "write token. The token (sent as \"Authorization: Bearer TOKEN\") is read from --token-file or\n"
         "INKFIST_COLLECT_TOKEN, never from the command line. Stop it with Ctrl-C or SIGTERM.\n"
         "ClickHouse's user and password, when needed: INKFIST_CLICKHOUSE_USER, INKFIST_CLICKHOUSE_PASSWORD.\n"
         "report: writes the dashboard of DB (level funnel, win rate, level length, players per day,\n"
         "events per version) as one self-contained HTML page.\n";
}

// `args` starts after the program's name. An option given twice keeps its last value, and --help
// does not stop the walk, so a bad option after it is still an error.
ParseResult ParseOptions(const std::vector<std::string>& args) {
  Options o;
  size_t i = 0;
  // Only the first argument can be a sub-command; the same word further on is reported as an
  // unknown option. The word itself stays at index 0 of `command`, which is why the sub-commands
  // read from index 1.
  if (!args.empty() && (args[0] == "sketches" || args[0] == "slice" || args[0] == "loadgen" ||
                        args[0] == "collect" || args[0] == "report")) {
    o.command = args;
    return {o, {}};
  }
  // Moves the walk's own `i` onto the value, so the loop's step then passes it. The value is taken
  // even when it begins with "-", which lets "--frames -5" reach the range check and its message.
  auto value = [&](const std::string& name, std::string& out) -> bool {
    if (i + 1 >= args.size()) return false;
    out = args[++i];
    (void)name;
    return true;
  };
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string v;
    auto need = [&](const std::string& what) { return ParseResult{std::nullopt, "option " + a + " needs " + what}; };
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
    } else if (a == "--mute") {
      o.mute = true;
    } else if (a == "--frames") {
      // The order of the tests matters: `v` is filled first, then parsed, then checked. Zero
      // frames is allowed, while the default -1, which means no limit was given, cannot be typed.
      if (!value(a, v) || !ParseNumber(v, o.frames) || o.frames < 0) return need("a count of frames");
    } else if (a == "--fps") {
      if (!value(a, v) || !ParseNumber(v, o.fps) || o.fps < 0 || o.fps > Options::kMaxFps)
        return need("a number of frames a second (0 to 1000)");
    } else if (a == "--levels") {
      if (!value(a, v) || !ParseNumber(v, o.levels) || o.levels < 1) return need("a number of levels (1 or more)");
    } else if (a == "--level-seconds") {
      if (!value(a, v) || !ParseNumber(v, o.levelSeconds) || o.levelSeconds <= 0) return need("a positive number of seconds");
    } else if (a == "--bot-shape") {
      if (!value(a, v) || v.empty()) return need(("a shape name (" + BotShapes::Names() + ")").c_str());
      // A missing name and an unknown one get different messages, but both list the shapes from
      // BotShapes, so a new shape shows up in them by itself.
      if (!BotShapes::Find(v)) return {std::nullopt, "unknown bot shape: " + v + " (shapes: " + BotShapes::Names() + ")"};
      o.botShape = v;
    } else if (a == "--start-level") {
      // Level 0 is refused because 0 is the field's default and stands for "not given".
      if (!value(a, v) || !ParseNumber(v, o.startLevel) || o.startLevel < 1) return need("a level number (1 or more)");
    } else if (a == "--seed") {
      if (!value(a, v) || !ParseNumber(v, o.seed)) return need("a whole number");
      // The seed alone cannot tell "--seed 1" from no --seed, as 1 is also the default; this flag
      // keeps the two apart.
      o.seedGiven = true;
    } else if (a == "--dt") {
      // Both limits are included. The test asks for "not inside the range", so a value that
      // compares false with everything would be refused too.
      if (!value(a, v) || !ParseNumber(v, o.dt) || !(o.dt >= Options::kMinDt && o.dt <= Options::kMaxDt))
        return need("a frame time in seconds (0.0001 to 1)");
    } else if (a == "--data-dir") {
      if (!value(a, v) || v.empty()) return need("a folder");
      o.dataDir = v;
    } else if (a == "--assets") {
      if (!value(a, v) || v.empty()) return need("a folder");
      o.assetsDir = v;
    } else if (a == "--analytics-url") {
      std::string why;
      if (!value(a, v)) return need("a collector address (http:// or https://)");
      // The address is parsed only to check it and to get the reason for a refusal; what is kept
      // is the text as typed.
      if (!CollectorAddress::Parse(v, why)) return need("a collector address (http:// or https://): " + why);
      o.analyticsUrl = v;
    } else if (a == "--scene") {
      if (!value(a, v) || v.empty()) return need("a scene name");
      o.scene = v;
    } else if (a == "--screenshot") {
      if (!value(a, v) || v.empty()) return need("a file name");
      o.screenshot = v;
    } else if (a == "--size") {
      if (!value(a, v)) return need("a size like 720x1280");
      // Splits at the first small "x": "720x1280" gives "720" and "1280". In "720x1280x2" the
      // second part is "1280x2", which ParseNumber refuses. Each side must be 64 to 8192, so 0,
      // the mark for the default size, cannot be typed.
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
  // Conflicts between options are checked after the walk, so the order in which they were given
  // makes no difference.
  return {o, {}};
}
