// The windowed game: the engine in an SDL window, one frame per call of
// WindowedFrame so that a browser can drive it once per animation frame.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/commands/Bot.h"
#include "app/commands/BotShapes.h"
#include "app/commands/ColliderDebugView.h"
#include "app/commands/Commands.h"
#include "app/commands/GameSetup.h"
#include "app/commands/StdoutLines.h"
#include "core/engine/Engine.h"
#include "core/engine/FramePacer.h"
#include "core/platform/Files.h"
#include "core/platform/Log.h"
#include "core/render/GLRenderer.h"
#include "core/render/PngWriter.h"
#include "core/ui/UIRect.h"
#include "core/ui/UIText.h"
#include "core/window/Window.h"
#include "sketching/UIDrawer.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {

constexpr float kMaxFrameTime = 0.1f;     // a stall never becomes one huge step
constexpr double kTimingPeriod = 5;       // seconds between frame-time lines
constexpr int kMaxBotFrames = 240;        // fixed frames per drawn frame in bot runs
constexpr double kNoLevelSeconds = 10;    // bot runs: game time to wait for a level

// The game's own frame timer, on when INKFIST_FRAME_TIMES is set (the page
// sets it for "?timing"): every few seconds one line with the mean time of
// the engine's frame (update, physics, drawing calls) and the mean time
// from one frame to the next.
struct FrameTimer {
  bool on = false;
  double since = 0, spent = 0;
  int drawn = 0, engineFrames = 0;
  // One drawn frame from `start` to `end` that ran `frames` engine frames.
  void Add(double start, double end, int frames) {
    if (!on) return;
    if (drawn == 0) since = start;
    spent += end - start;
    ++drawn;
    engineFrames += frames;
    if (end - since < kTimingPeriod) return;
    char line[192];
    std::snprintf(line, sizeof line,
                  "Frame time: %.2f ms per engine frame (update, physics, drawing calls), %.2f ms between drawn "
                  "frames (%d drawn, %d engine frames)",
                  1000 * spent / std::max(1, engineFrames), 1000 * (end - since) / drawn, drawn, engineFrames);
    Log::Info(line);
    spent = 0;
    drawn = 0;
    engineFrames = 0;
  }
};

// Says in the log when a stroke on any sketch panel has become a sketch,
// for as long as the window runs (scene loads included).
struct SketchReporter {
  Subscription subscription;
  void Watch(Scene& scene) {
    if (subscription) return;
    subscription = UIDrawer::onDrawFinish.In(scene).Subscribe([](std::vector<Vec2> points) {
      Log::Info("Sketch drawn: " + std::to_string(points.size()) + " points");
    });
  }
};

struct WindowedRun {
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Window> window;
  std::unique_ptr<GLRenderer> renderer;
  double lastTime = 0;
  // Screenshot runs: frames still to draw (fixed frame time), and where.
  int framesLeft = -1;
  float fixedDt = 0;
  std::string screenshot;
  int status = 0;
  bool wasPaused = false;
  FramePacer pacer;
  FrameTimer timer;
  SketchReporter sketches;
  // Bot runs (--bot): the bot plays `botLevels` levels at a fixed frame
  // time, as in a headless run, so the same seed plays the same game; as
  // many fixed frames run per drawn frame as keep game time in step with
  // the clock (times botSpeed), at most kMaxBotFrames.
  std::unique_ptr<Bot> bot;
  int botLevels = 0;
  Bot::Tally botTally;
  int botScene = 0;
  double botSpeed = 1, botBehind = 0;
  bool drawnOnce = false;
};

// The bot's frames for one drawn frame (returns how many ran); prints one line per level and a
// summary, the same lines as a headless bot run, then leaves the game to
// the player.
int RunBotFrames(WindowedRun& run, float clockDt) {
  Engine& engine = *run.engine;
  const float step = run.fixedDt > 0 ? run.fixedDt : float(1.0 / 60);
  run.botBehind = std::min(run.botBehind + clockDt * run.botSpeed, double(step) * kMaxBotFrames);
  int frames = 0;
  // Only the last frame of a catch-up is drawn: the others would be drawn
  // over before anyone saw them.
  const int planned = std::clamp(int(run.botBehind / step), 1, kMaxBotFrames);
  while (run.bot && (frames == 0 || run.botBehind >= step) && frames < kMaxBotFrames) {
    ++frames;
    run.botBehind = std::max(0.0, run.botBehind - step);
    run.bot->BeforeFrame();
    engine.SetRenderer(frames >= planned ? run.renderer.get() : nullptr);
    engine.RunFrame(step);
    engine.SetRenderer(run.renderer.get());
    auto r = run.bot->AfterFrame();
    if (!r) {
      if (run.bot->SecondsWithoutLevel() > kNoLevelSeconds) {
        Log::Warning("The bot found no level to play in this scene (it needs a match controller)");
        run.bot.reset();
      }
      continue;
    }
    run.botTally.Add(*r);
    if (!StdoutLines::Write(Bot::Line(*r)) ||
        (run.botTally.levels >= run.botLevels && !StdoutLines::Write(run.botTally.Line()))) {
      // Nobody can read the report: the bot stops, the player may go on,
      // and the run ends with a failure.
      StdoutLines::ReportFailure("the bot's level lines");
      run.status = 1;
      run.bot.reset();
      break;
    }
    if (r->outcome == Bot::Outcome::Timeout && run.botTally.levels < run.botLevels) engine.scene.Load(run.botScene);
    if (run.botTally.levels >= run.botLevels) run.bot.reset();
  }
  return frames;
}

// One frame: events, the engine's frame, the swap. False when the run is
// over (the window closed, Escape, or the last frame of a screenshot).
bool WindowedFrame(WindowedRun& run) {
  Engine& engine = *run.engine;
  run.window->PollEvents(engine.input);
  if (run.window->QuitRequested()) return false;
  if (run.window->Paused() && run.framesLeft < 0) {
    // Minimised: nothing is drawn and the game stands still until the
    // window comes back.
    run.wasPaused = true;
#ifndef __EMSCRIPTEN__
    run.window->WaitEvents(engine.input, 100);
#endif
    return !run.window->QuitRequested();
  }
  double now = Window::Now();
  float dt = run.fixedDt > 0 ? run.fixedDt : float(std::clamp(now - run.lastTime, 0.0, double(kMaxFrameTime)));
  if (run.wasPaused) {
    dt = 0;  // the paused time does not count
    run.pacer.Restart();
  }
  run.wasPaused = false;
  run.lastTime = now;
  int engineFrames = 1;
  if (run.bot) {
    engineFrames = RunBotFrames(run, dt);
  } else if (run.fixedDt > 0) {
    engine.RunFrame(dt);
  } else {
    engine.RunPacedFrame(dt);  // the player's game follows the wall clock, slow motion included
  }
  run.timer.Add(now, Window::Now(), engineFrames);
  run.sketches.Watch(engine.scene);

  if (run.framesLeft > 0 && --run.framesLeft == 0) {
    int w = 0, h = 0;
    auto pixels = run.renderer->ReadPixels(w, h);
    std::string why;
    if (PngWriter::Write(run.screenshot, w, h, pixels, &why)) {
      const std::string line =
          "inkfist: wrote " + run.screenshot + " (" + std::to_string(w) + "x" + std::to_string(h) + ")\n";
      if (!StdoutLines::Write(line)) {
        StdoutLines::ReportFailure("the screenshot's line");
        run.status = 1;
      }
    } else {
      std::fprintf(stderr, "inkfist: could not write the screenshot %s: %s\n", run.screenshot.c_str(), why.c_str());
      run.status = 1;
    }
    return false;
  }
  run.window->Swap();
  if (!run.drawnOnce) {
    run.drawnOnce = true;
#ifdef __EMSCRIPTEN__
    char line[96];
    std::snprintf(line, sizeof line, "First frame drawn %.0f ms after the page began loading", emscripten_get_now());
    Log::Info(line);
#endif
  }
#ifndef __EMSCRIPTEN__
  // The browser paces by its animation frames; screenshot runs draw their
  // fixed frames as fast as they can.
  if (run.fixedDt <= 0) {
    const bool wasSelfPaced = run.pacer.SelfPaced();
    Window::Sleep(run.pacer.SleepBeforeNext(Window::Now(), run.window->VSync()));
    if (run.pacer.SelfPaced() && !wasSelfPaced)
      Log::Info("The display's sync does not hold frames back: the game paces itself");
  }
#endif
  return true;
}

#ifdef __EMSCRIPTEN__
WindowedRun* gBrowserRun = nullptr;

void BrowserFrame(void* arg) {
  auto* run = static_cast<WindowedRun*>(arg);
  if (!WindowedFrame(*run)) emscripten_cancel_main_loop();
}
#endif

}  // namespace

#ifdef __EMSCRIPTEN__
// For the page and its tests: the text of the first label on the node of
// that name in the running scene ("" when there is none). The pointer
// stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* inkfist_text_of(const char* nodeName) {
  static std::string text;
  text.clear();
  if (gBrowserRun && gBrowserRun->engine && nodeName) {
    if (SceneNode* n = gBrowserRun->engine->scene.Find(nodeName))
      if (UIText* t = n->GetComponent<UIText>()) text = t->text;
  }
  return text.c_str();
}

// For the page's tests: where the node of that name sits on the screen, as
// "left bottom right top" in drawing pixels (y up), followed by the screen's
// width and height; "" when there is no such node with a rectangle.
extern "C" EMSCRIPTEN_KEEPALIVE const char* inkfist_rect_of(const char* nodeName) {
  static std::string text;
  text.clear();
  if (gBrowserRun && gBrowserRun->engine && nodeName) {
    if (SceneNode* n = gBrowserRun->engine->scene.Find(nodeName))
      if (UIRect* r = n->GetComponent<UIRect>()) {
        const ScreenRect s = r->Screen();
        const Vec2 screen = gBrowserRun->engine->input.ScreenSize();
        char line[160];
        std::snprintf(line, sizeof line, "%.1f %.1f %.1f %.1f %.0f %.0f", s.min.x, s.min.y, s.max.x, s.max.y, screen.x,
                      screen.y);
        text = line;
      }
  }
  return text.c_str();
}
#endif

int RunWindowed(const Options& o) {
  // A screenshot that could never be written is refused before any frame
  // is played for it.
  std::string refused;
  if (!o.screenshot.empty() && !Files::CheckOutput(o.screenshot, refused)) {
    std::fprintf(stderr, "inkfist: could not write the screenshot %s: %s\n", o.screenshot.c_str(), refused.c_str());
    return 1;
  }
  auto run = std::make_unique<WindowedRun>();
  run->engine = MakeEngine(o, /*headless=*/false);
  if (!run->engine) return 1;
  WindowConfig wc;
  wc.width = o.width;
  wc.height = o.height;
  wc.hidden = !o.screenshot.empty();
  std::string error;
  run->window = Window::Open(wc, error);
  if (!run->window) {
    std::fprintf(stderr, "inkfist: cannot open the game's window: %s\n", error.c_str());
    return 1;
  }
  run->renderer = std::make_unique<GLRenderer>(*run->engine);
  if (!run->renderer->Init(error)) {
    std::fprintf(stderr, "inkfist: cannot draw with this OpenGL ES driver: %s; run with --headless to play without "
                         "graphics\n", error.c_str());
    return 1;
  }
  Engine& engine = *run->engine;
  engine.SetRenderer(run->renderer.get());
  engine.platform.urlOpener = [](const std::string& url) { return Window::OpenURL(url); };
  run->window->PollEvents(engine.input);  // the screen size before the scene is built
  if (!LoadFirstScene(engine, o)) return 1;
  if (o.debugColliders) ColliderDebugView::Install(engine);

  if (!o.screenshot.empty()) {
    run->screenshot = o.screenshot;
    run->framesLeft = o.frames > 0 ? o.frames : 5;
    run->fixedDt = float(o.dt);
  }
  if (o.bot) {
    Bot::Settings settings;
    settings.levelSeconds = o.levelSeconds;
    settings.shape = o.botShape.empty() ? nullptr : BotShapes::Find(o.botShape);
    run->bot = std::make_unique<Bot>(engine, o.seed, settings);
    run->botLevels = o.levels;
    run->botScene = engine.scene.ActiveBuildIndex();
    if (const char* sp = std::getenv("INKFIST_BOT_SPEED")) {
      double v = std::atof(sp);
      if (std::isfinite(v) && v > 0) run->botSpeed = std::clamp(v, 0.1, 64.0);
    }
  }
  int frameLimit = o.screenshot.empty() ? o.frames : -1;
  run->pacer = FramePacer(o.fps);
  run->lastTime = Window::Now();
  const char* timing = std::getenv("INKFIST_FRAME_TIMES");
  run->timer.on = timing && *timing && std::string(timing) != "0";

#ifdef __EMSCRIPTEN__
  (void)frameLimit;
  // The run lives as long as the page: the browser calls BrowserFrame once
  // per animation frame from here on.
  gBrowserRun = run.release();
  emscripten_set_main_loop_arg(BrowserFrame, gBrowserRun, 0, 0);
  return 0;
#else
  for (int frame = 0; frameLimit < 0 || frame < frameLimit; ++frame)
    if (!WindowedFrame(*run)) break;
  int status = run->status;
  // GL objects go while the context is still current; the engine's scene
  // goes before the renderer it may still point at.
  engine.SetRenderer(nullptr);
  engine.platform.urlOpener = nullptr;
  run->renderer.reset();
  run->engine.reset();
  run->window.reset();
  return status;
#endif
}
