/*
 * Exercises the arena's kill zone by handing contacts straight to OnTrigger and OnCollision, so
 * outcomes are checked without waiting for physics; one test lets a fighter really drop in. Build
 * loads a scene, a test sets lastHitter on the victim, sends the contact, then reads the coins,
 * kill counts, fall event, callback and log. Destruction is deferred to the end of the frame, so
 * those results are read before the next Frames call and the victim's removal after it.
 */
#include <gtest/gtest.h>

#include "arena/Destroyer.h"
#include "core/physics/BoxCollider.h"
#include "core/physics/Collision.h"
#include "core/physics/RigidBody.h"
#include "core/platform/Log.h"
#include "fighters/AiCharacter.h"
#include "fighters/PlayerCharacter.h"
#include "support/TestEngine.h"

namespace {

enum class Who { Player, Ai, Other };
// DestroyedPlayer is removed for good a frame before the contact, while DyingPlayer is only marked
// for destruction when the contact comes, so its node still exists.
enum class Hitter { None, Player, Ai, DestroyedPlayer, DyingPlayer };

class DestroyerTest : public EngineTest {
 protected:
  // A kill zone whose falls are recorded, a coin template, the player and
  // two computer fighters, far apart so nothing touches.
  void Build(bool trigger) {
    // Loading again gives each table case a scene with no coins from the case before; pointers
    // taken from the earlier scene must not be used after this.
    scene().LoadNow([&](Scene& s) {
      coin = &s.CreateTemplate("Coin");
      auto& body = coin->AddComponent<RigidBody>();
      body.SetUseGravity(false);

      zone = &s.CreateNode("KillZone");
      zone->SetPosition({0, -50, 0});
      auto& box = zone->AddComponent<BoxCollider>();
      box.SetSize({400, 2, 400});
      box.SetTrigger(trigger);
      destroyer = &zone->AddComponent<Destroyer>();
      destroyer->moneyPrefab = coin;
      fell.clear();
      destroyer->onFighterFell = [this](Character& f) {
        // Told before anything of the fall is settled.
        fell.push_back(&f);
        EXPECT_FALSE(f.Node().IsDestroying());
        EXPECT_EQ(Coins(), 0);
      };

      player = &MakeFighter<PlayerCharacter>(s, "Player", {0, 0, 0});
      ai = &MakeFighter<AiCharacter>(s, "Ai", {20, 0, 0});
      ai2 = &MakeFighter<AiCharacter>(s, "Ai2", {-20, 0, 0});
      loose = &s.CreateNode("Loose");
      loose->SetPosition({0, 20, 20});
      loose->AddComponent<RigidBody>();
      loose->AddComponent<BoxCollider>();
    });
  }
  template <class T>
  T& MakeFighter(Scene& s, const char* name, Vec3 at) {
    SceneNode& n = s.CreateNode(name);
    n.SetPosition(at);
    auto& body = n.AddComponent<RigidBody>();
    body.SetUseGravity(false);
    n.AddComponent<BoxCollider>();
    return n.AddComponent<T>();
  }
  // Burst coins are roots of the scene, so counting roots by name finds them; the template shares
  // the name but is not counted, which is why 0 is expected before a burst.
  int Coins() const {
    int n = 0;
    for (auto& r : engine->scene.Roots()) n += r->Name() == "Coin";
    return n;
  }
  Character* Fighter(Who w) { return w == Who::Player ? static_cast<Character*>(player) : ai; }

  SceneNode *coin, *zone, *loose;
  Destroyer* destroyer;
  std::vector<Character*> fell;
  PlayerCharacter* player;
  AiCharacter *ai, *ai2;
};

struct Case {
  const char* name;
  bool trigger;
  Who victim;
  Hitter hitter;
  bool coins;
  bool reported;  // "fighter fell"
  const char* log;  // "" for no class-name line
};

TEST_F(DestroyerTest, EachKindOfDeathHasItsOutcome) {
  const Case cases[] = {
      {"player falls on solid", false, Who::Player, Hitter::Ai, false, true, "PlayerCharacter"},
      {"player's victim on solid", false, Who::Ai, Hitter::Player, true, true, "AiCharacter"},
      {"computer's victim on solid", false, Who::Ai, Hitter::Ai, false, true, "AiCharacter"},
      {"walked off on solid", false, Who::Ai, Hitter::None, false, true, "AiCharacter"},
      {"hitter destroyed, solid", false, Who::Ai, Hitter::DestroyedPlayer, false, true, "AiCharacter"},
      // The hitter fell earlier in the same step: it is gone, though its
      // node is only removed at the end of the frame.
      {"hitter dying, solid", false, Who::Ai, Hitter::DyingPlayer, false, true, "AiCharacter"},
      {"hitter dying, trigger", true, Who::Ai, Hitter::DyingPlayer, true, false, ""},
      {"player on trigger", true, Who::Player, Hitter::Ai, true, false, ""},
      {"walked off on trigger", true, Who::Ai, Hitter::None, true, false, ""},
      {"computer's victim on trigger", true, Who::Ai, Hitter::Ai, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(c.trigger);
    Frames(1);
    Character* victim = Fighter(c.victim);
    Character* credited = nullptr;
    switch (c.hitter) {
      case Hitter::None: break;
      case Hitter::Player: credited = player; break;
      // A computer victim is credited to the second computer fighter, since ai is the victim
      // itself.
      case Hitter::Ai: credited = c.victim == Who::Ai ? static_cast<Character*>(ai2) : ai; break;
      case Hitter::DestroyedPlayer:
        victim->lastHitter = player;
        scene().Destroy(player->Node());
        // This frame completes the destruction, so the fighter set as lastHitter no longer exists
        // when the contact comes.
        Frames(1);
        break;
      case Hitter::DyingPlayer:
        victim->lastHitter = player;
        // No frame follows, so the player is only marked as dying and its kill count can still be
        // read below.
        scene().Destroy(player->Node());
        break;
    }
    if (credited) victim->lastHitter = credited;
    Ref<SceneNode> victimNode(&victim->Node());
    Ref<Character> creditedRef(credited);
    int killsBefore = credited ? credited->killCount() : 0;

    std::vector<Destroyer::Fall> falls;
    Subscription heard = Destroyer::onFall.In(scene()).Subscribe([&](const Destroyer::Fall& f) {
      EXPECT_FALSE(f.fighter->Node().IsDestroying());
      falls.push_back(f);
    });
    Log::Capture log;
    if (c.trigger) {
      destroyer->OnTrigger(*victim->Node().GetComponent<BoxCollider>());
    } else {
      Collision hit;
      hit.node = &victim->Node();
      hit.collider = victim->Node().GetComponent<BoxCollider>();
      destroyer->OnCollision(hit);
    }
    EXPECT_EQ(Coins(), c.coins ? 10 : 0);
    // Every death is heard, solid or trigger, with the fighter credited.
    ASSERT_EQ(falls.size(), 1u);
    EXPECT_EQ(falls[0].fighter.Get(), victim);
    EXPECT_EQ(falls[0].hitter.Get(), c.hitter == Hitter::DyingPlayer ? nullptr : creditedRef.Get());
    EXPECT_EQ(fell, c.reported ? std::vector<Character*>{victim} : std::vector<Character*>{});
    // The two counts are added so that an extra line with the other class name fails as surely as
    // a missing one: a solid death logs exactly one name, a trigger death none.
    EXPECT_EQ(log.Count("PlayerCharacter") + log.Count("AiCharacter"), *c.log ? 1 : 0);
    if (*c.log) {
      EXPECT_EQ(log.Count(c.log), 1);
    }
    if (creditedRef) {
      // Credit does not depend on coins: a player knocked onto the solid zone pays none, yet the
      // computer hitter still gains one kill.
      EXPECT_EQ(creditedRef->killCount(), killsBefore + 1);
    }
    if (c.hitter == Hitter::DyingPlayer) {
      EXPECT_EQ(player->killCount(), 0) << "a dying hitter is not credited";
    }
    Frames(1);
    EXPECT_FALSE(victimNode) << "the victim is destroyed";
  }
}

TEST_F(DestroyerTest, BurstCoinsStartOneUnitOutAndFlyAtFifty) {
  Build(true);
  Frames(1);
  Vec3 at = ai->Node().Position();
  // No frame runs between the contact and the loop below, so the coins are still at their spawn
  // points, one unit from where the fighter stood.
  destroyer->OnTrigger(*ai->Node().GetComponent<BoxCollider>());
  int n = 0;
  for (auto& r : scene().Roots()) {
    if (r->Name() != "Coin") continue;
    ++n;
    EXPECT_NEAR(glm::distance(r->Position(), at), 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(r->Position().z, at.z) << "the burst lies in the vertical x-y plane";
    Vec3 v = r->GetComponent<RigidBody>()->Velocity();
    EXPECT_NEAR(glm::length(v), 50.0f, 1e-3f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(r->Parent(), nullptr);
  }
  EXPECT_EQ(n, 10);
}

TEST_F(DestroyerTest, OnlyFightersAreTakenAndEachDiesOnce) {
  Build(false);
  Frames(1);
  Collision hit;
  hit.node = loose;
  destroyer->OnCollision(hit);
  destroyer->OnTrigger(*loose->GetComponent<BoxCollider>());
  Frames(1);
  EXPECT_TRUE(loose->ActiveSelf());
  EXPECT_EQ(Coins(), 0);

  // Two contacts of the same fall in one step credit the hitter once.
  ai->lastHitter = player;
  hit.node = &ai->Node();
  destroyer->OnCollision(hit);
  destroyer->OnCollision(hit);
  // The second contact adds nothing: two credits and twenty coins would mean the fall was settled
  // twice.
  EXPECT_EQ(player->killCount(), 1);
  EXPECT_EQ(Coins(), 10);
}

TEST_F(DestroyerTest, FallingFighterIsCaughtByTheRealKillZone) {
  for (bool trigger : {false, true}) {
    SCOPED_TRACE(trigger ? "trigger" : "solid");
    Build(trigger);
    Frames(1);
    ai->lastHitter = player;
    Ref<SceneNode> victim(&ai->Node());
    ai->Node().GetComponent<RigidBody>()->SetUseGravity(true);
    // The zone's box is 2 high around y = -50, so its top is at -49, 9 units below this spot;
    // three seconds are enough for the drop and the removal.
    ai->Node().SetPosition({20, -40, 0});
    SimulateFor(3.0);
    EXPECT_FALSE(victim);
    EXPECT_EQ(player->killCount(), 1);
  }
}

TEST_F(DestroyerTest, AFallWithoutAListenerOrWhoseFighterTheListenerRemovedEndsQuietly) {
  Build(false);
  Frames(1);
  destroyer->onFighterFell = nullptr;
  ai->lastHitter = player;
  Collision hit;
  hit.node = &ai->Node();
  destroyer->OnCollision(hit);
  EXPECT_EQ(player->killCount(), 1);
  EXPECT_EQ(Coins(), 10);

  // A listener that removes the fighter at once leaves nothing to credit.
  destroyer->onFighterFell = [this](Character& f) { scene().DestroyImmediate(&f.Node()); };
  ai2->lastHitter = player;
  hit.node = &ai2->Node();
  destroyer->OnCollision(hit);
  // Both figures are still those of the first fall, one kill and ten coins; settling the second
  // fall as well would make them two and twenty.
  EXPECT_EQ(player->killCount(), 1);
  EXPECT_EQ(Coins(), 10);
}

TEST(RandomUpVectorTest, UnitLengthInTheVerticalPlane) {
  Random rng(7);
  bool left = false, right = false, down = false, up = false;
  for (int i = 0; i < 2000; ++i) {
    // The second argument alternates between 1 and 5 to show that it does not change the length of
    // the result. Despite the name the vector may point down, as the check on all four sides
    // requires.
    Vec3 v = Destroyer::RandomUpVector(rng, i % 2 ? 5.0f : 1.0f);
    ASSERT_EQ(v.z, 0.0f);
    ASSERT_NEAR(glm::length(v), 1.0f, 1e-5f);
    left |= v.x < 0, right |= v.x > 0, down |= v.y < 0, up |= v.y > 0;
  }
  EXPECT_TRUE(left && right && down && up) << "every side of the plane is reached";
  EXPECT_EQ(Destroyer::RandomUpVector(rng, 0), Vec3(0)) << "both draws zero: the zero vector";
}

}  // namespace
