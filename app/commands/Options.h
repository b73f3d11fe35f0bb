#pragma once
// The program's command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Options {
  static constexpr double kMinDt = 1e-4, kMaxDt = 1;

  bool help = false;
  bool version = false;
  bool headless = false;
  bool editor = false;
  bool bot = false;
  int frames = -1;             // -1: run until the window closes (headless: 600)
  int levels = 1;              // bot runs
  double levelSeconds = 300;   // bot runs: game time before a level counts as a timeout
  std::string botShape;        // bot runs: the one shape it draws (BotShapes); empty: library sketches
  int startLevel = 0;          // 1 or more: the stored level is set so the game starts there
  // Without --seed a windowed game seeds from the clock (GameSeed); headless,
  // bot and screenshot runs use this fixed default so that they repeat.
  uint64_t seed = 1;
  bool seedGiven = false;
  // Within [kMinDt, kMaxDt]: game time must move on at every frame.
  double dt = 1.0 / 60.0;
  std::string dataDir;
  std::string assetsDir;
  std::string scene;           // by name; empty: build index 0
  std::string screenshot;      // write the last frame to this PNG and exit
  int width = 0, height = 0;   // window size; 0: default
  static constexpr int kMaxFps = 1000;
  int fps = 60;                // windowed runs: frames a second at most; 0: no cap
  bool debugColliders = false; // windowed runs: draw every collider box as lines
  bool mute = false;           // start this run without sound (the stored choice stays)
  std::string analyticsUrl;    // the collector the outbox goes to; empty: the settings' one, if any
  // Sub-commands ("sketches", "slice", "loadgen", "collect", "report") and their arguments.
  std::vector<std::string> command;
};

struct ParseResult {
  std::optional<Options> options;
  std::string error;  // set when options is empty
};

ParseResult ParseOptions(const std::vector<std::string>& args);
const char* Usage();
