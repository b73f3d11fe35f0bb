#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/platform/Random.h"
#include "tests/fighters/FighterFixture.h"

namespace {

using Names = AiCharacter::Names;

TEST(AiCharacterNames, FreeNameStepsToTheNextUnusedOne) {
  auto name = [](Names n) { return AiCharacter::NameOf(n); };
  std::vector<std::string_view> all;
  for (int i = 0; i < AiCharacter::kNameCount; ++i) all.push_back(name(static_cast<Names>(i)));
  struct Case {
    int drawn;
    std::vector<std::string_view> taken;
    Names expected;
  };
  const Case cases[] = {
      {3, {}, Names::Moxie},
      {3, {name(Names::Moxie)}, Names::Björn},
      {3, {name(Names::Moxie), name(Names::Björn), name(Names::Bolt)}, Names::Rumble},
      {21, {name(Names::Nyx2), name(Names::Bolt)}, Names::Pixel},  // round the end of the list
      {-1, {}, Names::Nyx2},
      {25, {}, Names::Moxie},
      {9, all, Names::Jürgen},  // every name taken: the drawn one
      {9, {"Fighter", "You"}, Names::Jürgen},
  };
  for (const Case& c : cases) EXPECT_EQ(AiCharacter::FreeName(c.drawn, c.taken), c.expected) << c.drawn;
}

class FighterNamesTest : public FighterTest {
 protected:
  // Loads a level of `n` computer fighters in a row, starts them and
  // returns how many numbers they drew from the game's random source.
  int StartFighters(int n) {
    const Random before = engine->platform.random;
    scene().LoadNow([n](Scene& s) {
      for (int i = 0; i < n; ++i) {
        FighterDef def;
        def.position = Vec3(10.0f * float(i), 0, 0);
        FighterBuilder::Build(s, def);
      }
    });
    Frames(1);
    Random walker = before;
    for (int k = 0; k < 10000; ++k) {
      Random a = walker, b = engine->platform.random;
      bool same = true;
      for (int i = 0; i < 4; ++i) same &= a.NextU64() == b.NextU64();
      if (same) return k;
      walker.NextU64();
    }
    ADD_FAILURE() << "the random source could not be followed";
    return -1;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (AiCharacter* ai : scene().FindAll<AiCharacter>()) out.push_back(ai->Node().Name());
    return out;
  }
};

// Every computer fighter of a level has a name of its own, and repeats are
// resolved without drawing: a level of as many fighters as names makes
// exactly the draws of that many lone fighters.
TEST_F(FighterNamesTest, NamesAreUniqueWithTheSameDraws) {
  const int lone = StartFighters(1);
  ASSERT_GT(lone, 0);
  for (uint64_t seed : {1, 2, 3, 7, 42}) {
    SCOPED_TRACE(seed);
    engine->platform.random.Seed(seed);
    EXPECT_EQ(StartFighters(AiCharacter::kNameCount), AiCharacter::kNameCount * lone);
    const std::vector<std::string> names = Names();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), size_t(AiCharacter::kNameCount));
  }
  // More fighters than names: the last ones share, nothing stalls.
  EXPECT_EQ(StartFighters(AiCharacter::kNameCount + 3), (AiCharacter::kNameCount + 3) * lone);
  const std::vector<std::string> names = Names();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), size_t(AiCharacter::kNameCount));
}

}  // namespace
