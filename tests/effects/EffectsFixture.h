#pragma once
// The effects tests: the fighters' small arenas in an engine that draws
// (not headless, so the effects run), with the push and fall events fired
// as the arena fires them.

#include "arena/Destroyer.h"
#include "fighters/FighterFixture.h"

class EffectsTest : public FighterTest {
 protected:
  void SetUp() override {
    config.headless = false;
    FighterTest::SetUp();
  }

  void Push(Character& pusher, Character& pushed, float force = 300, Vec3 at = Vec3(0)) {
    Character::onPushed.In(scene()).Fire(Character::PushHit{Ref<Character>(&pusher), Ref<Character>(&pushed), at, force});
  }
  void Fall(Character& fighter, Character* hitter) {
    Destroyer::onFall.In(scene()).Fire(
        Destroyer::Fall{Ref<Character>(&fighter), Ref<Character>(hitter), fighter.Node().Position()});
  }
  // A component of its own on a node of its own.
  template <class T>
  T& Add(const char* name) {
    return scene().CreateNode(name).AddComponent<T>();
  }
};
