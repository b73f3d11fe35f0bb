#include "app/commands/Bot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "app/commands/BotShapes.h"
#include "core/engine/Engine.h"
#include "core/input/Input.h"
#include "core/ui/UIButton.h"
#include "core/ui/UIRect.h"
#include "core/ui/UIText.h"
#include "fighters/PlayerCharacter.h"
#include "match/UiManager.h"
#include "sketching/SketchLibrary.h"
#include "sketching/UIDrawer.h"

namespace {

constexpr int kFinger = 0;
constexpr double kNever = std::numeric_limits<double>::infinity();
// Share of the panel's width and height kept free along each edge, so a
// stroke never brushes the border (leaving the panel ends a stroke).
constexpr float kPanelMargin = 0.08f;
// Seconds before a tap that changed nothing is tried again.
constexpr double kRetryTap = 1.0;

template <class T>
T* Live(const Ref<T>& r) {
  T* p = r.Get();
  return (p && !p->IsDestroying()) ? p : nullptr;
}

Vec2 PathAt(const std::vector<Vec2>& path, float t) {
  if (path.size() == 1) return path.front();
  float clamped = std::clamp(t, 0.0f, float(path.size() - 1));
  size_t i = std::min(size_t(clamped), path.size() - 2);
  float f = clamped - float(i);
  return path[i] + (path[i + 1] - path[i]) * f;
}

// A gentle arc of 20 points one sketch unit apart: what the bot draws when
// the library has nothing usable.
std::vector<Vec2> FallbackSketch() {
  std::vector<Vec2> s;
  for (int i = 0; i < 20; ++i) s.emplace_back(float(i), 3.0f * std::sin(float(i) * 0.16f));
  return s;
}

}  // namespace

const char* Bot::Name(Outcome o) {
  switch (o) {
    case Outcome::Win:
      return "win";
    case Outcome::Lose:
      return "lose";
    case Outcome::Timeout:
      break;
  }
  return "timeout";
}

std::string Bot::Line(const LevelReport& r) {
  char line[160];
  std::snprintf(line, sizeof line, "level %lld: %s kills %d rank %d money %d seconds %.2f\n", r.level, Name(r.outcome),
                r.kills, r.rank, r.money, r.seconds);
  return line;
}

void Bot::Tally::Add(const LevelReport& r) {
  ++levels;
  kills += r.kills;
  money += r.money;
  switch (r.outcome) {
    case Outcome::Win:
      ++wins;
      break;
    case Outcome::Lose:
      ++losses;
      break;
    case Outcome::Timeout:
      ++timeouts;
      break;
  }
}

std::string Bot::Tally::Line() const {
  char line[200];
  std::snprintf(line, sizeof line, "summary: levels %d wins %d losses %d timeouts %d kills %lld money %lld\n", levels,
                wins, losses, timeouts, kills, money);
  return line;
}

Bot::Bot(Engine& engine, uint64_t seed, Settings settings)
    : engine_(engine), rng_(seed ^ 0x9e3779b97f4a7c15ull), settings_(settings) {
  waitSince_ = Now();
}

double Bot::Now() const { return engine_.clock.time; }

double Bot::SecondsWithoutLevel() const { return phase_ == Phase::WaitLevel ? Now() - waitSince_ : 0; }

// --- The finger -----------------------------------------------------------------

void Bot::Tap(Vec2 p) {
  Gesture g;
  g.path = {p};
  g.holdFrames = 1;
  gesture_ = std::move(g);
}

void Bot::BeforeFrame() {
  if (gesture_) StepGesture();
}

void Bot::StepGesture() {
  Gesture& g = *gesture_;
  Input& in = engine_.input;
  if (!g.down) {
    in.FeedTouch(kFinger, TouchPhase::Began, g.path.front());
    g.down = true;
    g.at = 0;
    return;
  }
  const float last = float(g.path.size() - 1);
  if (g.at < last) {
    g.at = std::min(g.at + g.speed, last);
    in.FeedTouch(kFinger, TouchPhase::Moved, PathAt(g.path, g.at));
    return;
  }
  if (g.holdFrames > 0) {
    --g.holdFrames;
    return;
  }
  in.FeedTouch(kFinger, TouchPhase::Ended, g.path.back());
  gesture_.reset();
}

void Bot::LiftFinger() {
  if (gesture_ && gesture_->down) engine_.input.FeedTouch(kFinger, TouchPhase::Ended, PathAt(gesture_->path, gesture_->at));
  gesture_.reset();
}

UIDrawer* Bot::Panel() const {
  UiManager* ui = Live(match_);
  return ui ? Live(ui->drawPanel) : nullptr;
}

bool Bot::BeginStroke() {
  UIDrawer* panel = Panel();
  UIRect* rect = panel ? panel->GetComponent<UIRect>() : nullptr;
  if (!panel || !rect || !panel->IsActiveAndEnabled()) return false;

  // The sketches of the library the panel was handed: what the computer
  // fighters draw from too; or the pinned shape.
  std::vector<Vec2> sketch;
  const BotShape* shape = settings_.shape;
  const SketchLibrary* lib = Live(panel->library);
  const auto* library = lib && lib->Sketches() ? &*lib->Sketches() : nullptr;
  if (shape && shape->kind == BotShape::Kind::Stroke) {
    sketch = shape->points;
  } else if (library && !library->empty()) {
    const auto& pick = (*library)[size_t(rng_.Range(0, int(library->size())))];
    for (const Vec2& p : pick)
      if (math::IsFinite(p)) sketch.push_back(p);
  }
  if (sketch.size() < 2) sketch = FallbackSketch();

  Vec2 lo = sketch.front(), hi = sketch.front();
  for (const Vec2& p : sketch) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  if (!math::IsFinite(hi - lo)) {
    // Points near the float limit on both sides: their spread does not fit
    // in a float. Only the shape matters here (it is scaled to the panel
    // below), so bring it down to a quarter of its size, in double.
    for (Vec2& p : sketch) p = Vec2((glm::dvec2(p) - glm::dvec2(lo)) * 0.25);
    hi = Vec2((glm::dvec2(hi) - glm::dvec2(lo)) * 0.25);
    lo = Vec2(0, 0);
  }
  // A library sketch unit is 1 / scaleFactor pixels on this panel.
  const float unit = panel->scaleFactor > 0 && std::isfinite(1 / panel->scaleFactor) ? 1 / panel->scaleFactor
                                                                                     : std::max(1.0f, panel->drawDistanceTreshold);
  float px = unit * rng_.Range(settings_.scaleMin, settings_.scaleMax);
  ScreenRect r = rect->Screen();
  const Vec2 margin = r.Size() * kPanelMargin;
  const Vec2 innerMin = r.min + margin, innerSize = r.Size() - 2.0f * margin;
  if (!(innerSize.x > 0 && innerSize.y > 0)) return false;
  const Vec2 extent = hi - lo;
  if (extent.x * px > innerSize.x) px = innerSize.x / extent.x;
  if (extent.y * px > innerSize.y) px = innerSize.y / extent.y;
  const Vec2 room = innerSize - extent * px;
  const Vec2 origin = innerMin + Vec2(rng_.Range(0.0f, room.x), rng_.Range(0.0f, room.y));

  Gesture g;
  float length = 0;
  for (const Vec2& p : sketch) {
    Vec2 q = origin + (p - lo) * px;
    if (!g.path.empty()) length += glm::length(q - g.path.back());
    g.path.push_back(q);
  }
  g.speed = rng_.Range(settings_.pointsPerFrameMin, settings_.pointsPerFrameMax);
  if (shape && shape->pointsPerFrame > 0) g.speed = shape->pointsPerFrame;
  // The panel commits at most one point per frame; the finger rests at the
  // end until the panel has caught up, then a little longer, and lifts.
  const float step = std::max(1.0f, panel->drawDistanceTreshold);
  const float fingerFrames = float(g.path.size() - 1) / g.speed;
  // Clamped before the conversion: a long stroke's frame count can pass
  // what an int holds.
  const float hold = std::ceil(length / step - fingerFrames) + 4;
  g.holdFrames = std::isnan(hold) ? 240 : int(std::clamp(hold, 4.0f, 240.0f));
  // A flick lifts the frame it arrives: what the panel has not caught up
  // with by then is lost, as from a real quick finger.
  if (shape && shape->pointsPerFrame > 0) g.holdFrames = 0;
  gesture_ = std::move(g);
  ++strokes_;
  return true;
}

// --- Reading the screen ---------------------------------------------------------

bool Bot::EndPanelShown() const {
  UiManager* ui = Live(match_);
  SceneNode* panel = ui ? Live(ui->GameOverPanel) : nullptr;
  return panel && panel->ActiveInHierarchy();
}

// A line of the end panel: `label`, a line break and a number ("KILL\n2",
// "RANK\n1"), as the player reads it; `fallback` when the panel has none.
int Bot::EndPanelNumber(const char* label, int fallback) const {
  UiManager* ui = Live(match_);
  SceneNode* panel = ui ? Live(ui->GameOverPanel) : nullptr;
  if (!panel) return fallback;
  const std::string prefix = std::string(label) + "\n";
  for (UIText* t : panel->GetComponentsInChildren<UIText>()) {
    const std::string& s = t->text;
    if (s.size() <= prefix.size() || s.compare(0, prefix.size(), prefix) != 0) continue;
    int n = 0;
    auto [end, ec] = std::from_chars(s.data() + prefix.size(), s.data() + s.size(), n);
    if (ec == std::errc() && end == s.data() + s.size()) return n;
  }
  return fallback;
}

// --- One level ------------------------------------------------------------------

void Bot::BeginLevel(UiManager& ui) {
  LiftFinger();
  match_ = Ref<UiManager>(&ui);
  player_ = ui.player;
  levelCounterAtStart_ = UiManager::Level(engine_.platform);
  report_ = LevelReport();
  report_.level = static_cast<long long>(levelCounterAtStart_) + 1;
  // The scene was built at the end of the frame before this one.
  levelStart_ = Now() - engine_.clock.frameDeltaTime;
  phase_ = Phase::PressPlay;
  nextActionAt_ = Now() + rng_.Range(0.4f, 1.2f);
  nextStrokeAt_ = -1;
  sawBreak_ = false;
  lastKills_ = 0;
}

std::optional<Bot::LevelReport> Bot::AfterFrame() {
  const double now = Now();
  UiManager* ui = Live(match_);

  if (phase_ == Phase::WaitLevel) {
    if (ui) {
      // The old level is still here: the restart tap missed, try again.
      if (EndPanelShown() && !gesture_ && now >= nextActionAt_) {
        if (UIButton* restart = Live(ui->GameOverPanel)->GetComponentInChildren<UIButton>())
          if (UIRect* r = restart->GetComponent<UIRect>()) Tap(r->Screen().Center());
        nextActionAt_ = now + kRetryTap;
      }
      return std::nullopt;
    }
    UiManager* fresh = Live(UiManager::singleton.In(engine_.scene));
    if (fresh && fresh->IsActiveAndEnabled()) BeginLevel(*fresh);
    return std::nullopt;
  }

  if (!ui) {
    // The level went away under the bot (something else reloaded it).
    LiftFinger();
    phase_ = Phase::WaitLevel;
    waitSince_ = now;
    return std::nullopt;
  }
  if (PlayerCharacter* p = Live(player_)) lastKills_ = p->killCount();

  if (phase_ != Phase::End && EndPanelShown()) {
    SeeEndPanel(*ui, now);
    return std::nullopt;
  }
  if (phase_ != Phase::End && now - levelStart_ >= settings_.levelSeconds) return TimeOut(*ui, now);

  switch (phase_) {
    case Phase::PressPlay:
      PressPlay(*ui, now);
      break;
    case Phase::Fight:
      Fight(now);
      break;
    case Phase::End:
      return Restart(*ui, now);
    case Phase::WaitLevel:
      break;
  }
  return std::nullopt;
}

void Bot::SeeEndPanel(UiManager& ui, double now) {
  LiftFinger();  // the panel has gone; so does the finger
  // A win moves the level counter on. At its largest value the counter
  // stays put, so there the player's fighter still standing is the win
  // (a fall has taken it out of the scene by now).
  const int counter = UiManager::Level(engine_.platform);
  const bool won = counter != levelCounterAtStart_ ||
                   (counter == std::numeric_limits<int>::max() && Live(player_) != nullptr);
  report_.outcome = won ? Outcome::Win : Outcome::Lose;
  report_.kills = EndPanelNumber("KILL", lastKills_);
  // The rank check may already have run again without the fallen player.
  report_.rank = EndPanelNumber("RANK", ui.FinalRank());
  report_.seconds = now - levelStart_;
  phase_ = Phase::End;
  nextActionAt_ = now + rng_.Range(settings_.endPauseMin, settings_.endPauseMax);
}

Bot::LevelReport Bot::TimeOut(UiManager& ui, double now) {
  LiftFinger();
  report_.outcome = Outcome::Timeout;
  report_.kills = lastKills_;
  report_.rank = ui.FinalRank();
  report_.money = ui.Money();
  report_.seconds = now - levelStart_;
  phase_ = Phase::WaitLevel;
  waitSince_ = now;
  return report_;
}

void Bot::PressPlay(UiManager& ui, double now) {
  SceneNode* play = Live(ui.playButton);
  if (!play || !play->ActiveInHierarchy()) {
    phase_ = Phase::Fight;
    return;
  }
  if (gesture_ || now < nextActionAt_) return;
  if (UIRect* r = play->GetComponent<UIRect>()) {
    ScreenRect s = r->Screen();
    Vec2 jitter(rng_.Range(-0.25f, 0.25f), rng_.Range(-0.25f, 0.25f));
    Tap(s.Center() + jitter * s.Size());
  }
  nextActionAt_ = now + kRetryTap;
}

void Bot::Fight(double now) {
  UIDrawer* panel = Panel();
  const bool canDraw = panel && panel->IsActiveAndEnabled();
  if (gesture_) return;  // mid-stroke
  if (nextStrokeAt_ == kNever) {  // a stroke has just ended
    nextStrokeAt_ = now + rng_.Range(settings_.strokeGapMin, settings_.strokeGapMax);
    sawBreak_ = false;
  }
  // A break locks the fighter's arms for a moment: the sign that an
  // arm has just been cut short. React to each lock once.
  PlayerCharacter* me = Live(player_);
  const bool locked = me && me->BreakLocked();
  if (locked && !sawBreak_ && nextStrokeAt_ >= 0)
    nextStrokeAt_ = std::min(nextStrokeAt_, now + rng_.Range(settings_.reactionMin, settings_.reactionMax));
  sawBreak_ = locked;
  if (!canDraw || (settings_.shape && settings_.shape->kind == BotShape::Kind::None)) return;
  if (nextStrokeAt_ < 0) nextStrokeAt_ = now + rng_.Range(0.2f, 0.6f);
  if (now >= nextStrokeAt_ && BeginStroke()) nextStrokeAt_ = kNever;
}

std::optional<Bot::LevelReport> Bot::Restart(UiManager& ui, double now) {
  if (gesture_ || now < nextActionAt_) return std::nullopt;
  report_.money = ui.Money();
  if (SceneNode* panel = Live(ui.GameOverPanel))
    if (UIButton* restart = panel->GetComponentInChildren<UIButton>())
      if (UIRect* r = restart->GetComponent<UIRect>()) Tap(r->Screen().Center());
  phase_ = Phase::WaitLevel;
  waitSince_ = now;
  nextActionAt_ = now + kRetryTap;
  return report_;
}
