#pragma once
// A stand-in player for unattended runs of the level. It plays only through
// the input layer, with one finger, as a person would: it taps the play
// button, draws library sketches (or the one shape it was pinned to) on the
// sketch panel one point every frame or two, draws again every few seconds or soon after its fighter's arms
// break, and taps the restart button once the end panel has shown for a
// moment. Everything it decides comes from its own seeded random source and
// from game time, so the same seed and frame time play the same game.
//
// Whoever runs the frames drives it: BeforeFrame() before each
// Engine::RunFrame, AfterFrame() after it. It holds no engine state of its
// own beyond the input it feeds, so a headless loop and a browser's
// animation-frame callback can both drive it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/math/Math.h"
#include "core/platform/Random.h"
#include "core/scene/Object.h"

struct BotShape;
class Engine;
class UiManager;
class PlayerCharacter;
class UIDrawer;

class Bot {
 public:
  enum class Outcome { Win, Lose, Timeout };
  static const char* Name(Outcome o);

  struct LevelReport {
    long long level = 0;  // as shown: "LEVEL L" (one past the counter, which may be the largest int)
    Outcome outcome = Outcome::Timeout;
    int kills = 0;
    int rank = 0;
    int money = 0;
    double seconds = 0;  // game time from the level's load to its end panel
  };

  // "level L: win kills K rank R money M seconds S", with a newline.
  static std::string Line(const LevelReport& r);

  // The totals of a run, for its last line.
  struct Tally {
    int levels = 0, wins = 0, losses = 0, timeouts = 0;
    long long kills = 0, money = 0;
    void Add(const LevelReport& r);
    // "summary: levels N wins W losses L timeouts T kills K money M", with a newline.
    std::string Line() const;
  };

  struct Settings {
    // Game time after which a level without an end panel is a timeout.
    double levelSeconds = 300;
    // Seconds between the end of one stroke and the next one.
    float strokeGapMin = 2.5f, strokeGapMax = 5.0f;
    // Seconds from seeing an arm break to starting a new stroke.
    float reactionMin = 0.25f, reactionMax = 0.7f;
    // Library points the finger passes per frame (one every frame or two).
    float pointsPerFrameMin = 0.5f, pointsPerFrameMax = 1.0f;
    // Size of a drawn sketch against the library's own: one library step is
    // this many of the panel's steps.
    float scaleMin = 0.8f, scaleMax = 1.25f;
    // Seconds the end panel is looked at before the restart tap.
    float endPauseMin = 1.5f, endPauseMax = 2.5f;
    // The one stroke the bot draws every time (see BotShapes); none draws
    // library sketches. Not owned: the shape table outlives every bot.
    const BotShape* shape = nullptr;
  };

  Bot(Engine& engine, uint64_t seed, Settings settings);
  Bot(Engine& engine, uint64_t seed) : Bot(engine, seed, Settings()) {}

  // Feeds the finger's events for the coming frame.
  void BeforeFrame();
  // Looks at the frame that has just run. Returns the report of a level
  // that is over: at the restart tap after an end panel, or when the level
  // has run past levelSeconds (then whoever drives the bot reloads it; the
  // bot has no button to press).
  std::optional<LevelReport> AfterFrame();

  // Game seconds since the bot last saw a level begin (or since it was
  // made, while it has seen none): lets a driver give up on a scene without
  // a match controller.
  double SecondsWithoutLevel() const;
  bool InLevel() const { return phase_ != Phase::WaitLevel; }
  // Strokes begun so far, over all levels.
  int Strokes() const { return strokes_; }

 private:
  enum class Phase { WaitLevel, PressPlay, Fight, End };

  // One scripted finger action: a tap, or a stroke along a path.
  struct Gesture {
    std::vector<Vec2> path;  // screen pixels; a tap has one point
    float speed = 1;         // path points per frame
    float at = 0;            // how far along the path the finger is
    int holdFrames = 0;      // frames to rest at the end before lifting
    bool down = false;
  };

  void BeginLevel(UiManager& ui);
  // AfterFrame's stages within a level: the end panel and the time limit
  // first, then the step of the current phase.
  // Reads the end panel the moment it shows; the restart tap comes later.
  void SeeEndPanel(UiManager& ui, double now);
  // Gives the level up at levelSeconds and reports it.
  LevelReport TimeOut(UiManager& ui, double now);
  void PressPlay(UiManager& ui, double now);
  // Plans the next stroke (soon after a break) and starts it when due.
  void Fight(double now);
  // Taps restart after the pause; returns the level's report then.
  std::optional<LevelReport> Restart(UiManager& ui, double now);
  void Tap(Vec2 screenPoint);
  // The sketch panel of the level being played, through its match
  // controller; none between levels.
  UIDrawer* Panel() const;
  bool BeginStroke();
  void StepGesture();
  void LiftFinger();
  bool EndPanelShown() const;
  int EndPanelNumber(const char* label, int fallback) const;
  double Now() const;

  Engine& engine_;
  Random rng_;
  Settings settings_;
  Phase phase_ = Phase::WaitLevel;
  Ref<UiManager> match_;
  Ref<PlayerCharacter> player_;
  std::optional<Gesture> gesture_;
  LevelReport report_;
  int levelCounterAtStart_ = 0;
  double levelStart_ = 0;
  double waitSince_ = 0;
  double nextActionAt_ = 0;
  double nextStrokeAt_ = -1;
  bool sawBreak_ = false;
  int lastKills_ = 0;
  int strokes_ = 0;
};
