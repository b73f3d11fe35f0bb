/*
 * Gives a computer fighter its colour and name, then renews its arms from a repeating routine.
 * GetArms starts the cycle, each turn passes one library sketch to Make2Arms, and BreakArmOn
 * restarts the cycle so its first wait begins afresh. armCo must hold the one running cycle, since
 * it is the handle used to stop it. Random values come from the platform's generator, so an added
 * or dropped draw shifts those after it.
 */
#include "fighters/AiCharacter.h"

#include <algorithm>
#include <array>

#include "core/engine/Engine.h"
#include "core/platform/Log.h"
#include "sketching/SketchLibrary.h"

namespace {
// In the order of the enumeration.
constexpr std::array<std::string_view, AiCharacter::kNameCount> kNames = {
    "Bolt",  "Pixel", "Zoë",    "Moxie",  "Björn", "Rumble", "Gizmo", "Noodle", "Sprocket", "Jürgen", "Biscuit",
    "Turbo", "Chloé", "Waffle", "Kiki",   "Søren", "Dynamo", "Pepper", "René",  "Quark",    "Rocco",  "Nyx2"};
}  // namespace

std::string_view AiCharacter::NameOf(Names n) {
  int i = static_cast<int>(n);
  return (i >= 0 && i < kNameCount) ? kNames[size_t(i)] : std::string_view();
}

AiCharacter::Names AiCharacter::FreeName(int drawn, const std::vector<std::string_view>& taken) {
  // Brings negative values into range as well: -1 gives -1, then 21, the last name.
  const int first = ((drawn % kNameCount) + kNameCount) % kNameCount;
  for (int step = 0; step < kNameCount; ++step) {
    const int i = (first + step) % kNameCount;
    if (std::find(taken.begin(), taken.end(), kNames[size_t(i)]) == taken.end()) return static_cast<Names>(i);
  }
  return static_cast<Names>(first);
}

void AiCharacter::OnStart() {
  Random& rng = GetEngine().platform.random;
  float r = rng.Range(0.0f, 1.0f);
  float g = rng.Range(0.0f, 1.0f);
  float b = rng.Range(0.0f, 1.0f);
  color = Rgba(r, g, b, 1);
  // Drawn before the taken names are looked at, so a clash costs no further draw.
  const int drawn = rng.Range(0, kNameCount);
  std::vector<std::string_view> taken;
  for (AiCharacter* other : GetScene().FindAll<AiCharacter>())
    if (other != this) taken.push_back(other->Node().Name());
  Node().SetName(std::string(NameOf(FreeName(drawn, taken))));
  Character::OnStart();
}

void AiCharacter::GetArms() {
  if (!library) Log::Warning("AiCharacter " + Node().Name() + ": no sketch library; its arms are never renewed");
  armCo = StartRoutine(ArmChangingCycle());
}

Routine AiCharacter::ArmChangingCycle() {
  co_await Wait::Seconds(GetEngine().platform.random.Range(1.0f, 2.0f));
  for (;;) {
    RandomArm();
    // Tested between the renewal and the next wait, so a disabled or dying fighter does not go
    // round again.
    if (!Enabled() || IsDestroying()) co_return;
    co_await Wait::Seconds(GetEngine().platform.random.Range(2.5f, 3.5f));
  }
}

void AiCharacter::RandomArm() {
  SketchLibrary* lib = Alive(library);
  if (!lib) return;
  auto sketch = lib->RandomSketch();
  // Without a sketch the present arms stay, and the cycle tries again on its next turn.
  if (!sketch) return;
  Make2Arms(std::make_shared<std::vector<Vec2>>(std::move(*sketch)));
}

void AiCharacter::BreakArmOn(Vec2 breakPoint, SceneNode* brokenArm) {
  // A bad point is dropped before the base call, so it does not restart the cycle either.
  if (!math::IsFinite(breakPoint)) return;
  Character::BreakArmOn(breakPoint, brokenArm);
  // Stopped first, so that two cycles never renew the arms side by side.
  armCo.Stop();
  armCo = StartRoutine(ArmChangingCycle());
}

std::vector<Vec2> AiCharacter::ArmAlgorithm() {
  std::vector<Vec2> points;
  // Both carry over between segments, which joins them: five steps at slope 0.5 end at (1.25,
  // 2.5), and the next segment goes on from there.
  float x = 0, y = 0;
  Random& rng = GetEngine().platform.random;
  int segments = rng.Range(2, 4);
  for (int s = 0; s < segments; ++s) {
    int n = rng.Range(5, 10);
    float slope = rng.Range(-0.5f, 0.5f);
    for (int i = 0; i < n; ++i) {
      x += 0.25f;
      y += slope;
      points.emplace_back(x * scale, y * scale);
    }
  }
  return points;
}
