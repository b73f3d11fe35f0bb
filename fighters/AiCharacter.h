#pragma once
// A fighter run by the computer. It takes a random colour and name at
// start (a name another computer fighter of the scene already has moves on
// to the next free one in the list, so the draws stay the same), waits for StartPlaying (the match's "GO!"), then walks with the
// shared movement routine and renews both arms from the sketch library:
// first 1 to 2 seconds after the release, then every 2.5 to 3.5 seconds,
// and 1 to 2 seconds after the last hit on its arms. The scene hands it
// the sketch library; without one it keeps the arms it has (a warning at
// start says so).

#include <string_view>
#include <vector>

#include "fighters/Character.h"

class SketchLibrary;

class AiCharacter : public Character {
  INKFIST_COMPONENT(AiCharacter)
 public:
  // The display names; a fighter's node is named after one of them.
  enum class Names {
    Bolt, Pixel, Zoë, Moxie, Björn, Rumble, Gizmo, Noodle, Sprocket, Jürgen, Biscuit,
    Turbo, Chloé, Waffle, Kiki, Søren, Dynamo, Pepper, René, Quark, Rocco, Nyx2
  };
  static constexpr int kNameCount = 22;
  static std::string_view NameOf(Names n);
  // The name at `drawn` (taken modulo the list), or the first after it,
  // going round the list, that is not in `taken`; `drawn` itself when
  // every name is taken.
  static Names FreeName(int drawn, const std::vector<std::string_view>& taken);

  // Multiplier of every point of a generated zig-zag.
  float scale = 1;
  // Where its arms come from (scene-set).
  Ref<SketchLibrary> library;

  AiCharacter() = default;
  AiCharacter(const AiCharacter& o) : Character(o), scale(o.scale), library(o.library) {}

  void OnStart() override;
  // The base break, then the arm cycle starts over.
  void BreakArmOn(Vec2 breakPoint, SceneNode* brokenArm) override;

  // A zig-zag of 2 to 3 segments of 5 to 9 points each, 0.25 apart in x
  // before `scale`. Nothing in the game calls it.
  std::vector<Vec2> ArmAlgorithm();

  bool ArmCycleRunning() const { return armCo.Running(); }

 protected:
  void GetArms() override;

 private:
  Routine ArmChangingCycle();
  void RandomArm();

  RoutineHandle armCo;
};
