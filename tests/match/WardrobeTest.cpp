/*
 * Checks how Wardrobe buys, wears and refuses looks and how it keeps coins, by filling a
 * Preferences object by hand and reading the results back. Three integers carry the state: "coins"
 * is the balance, "looks" a bit mask of owned looks and "look" the one worn. The last test goes
 * through a real file to show that all of it outlives the objects.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "core/platform/Preferences.h"
#include "match/Wardrobe.h"

namespace {

// Taking prices from the catalogue keeps the expectations right when a price changes. The index is
// not checked, so it must lie inside the catalogue.
int PriceOf(int look) { return Wardrobe::Catalogue()[size_t(look)].price; }

TEST(Wardrobe, ChoosingWearsBuysOrRefuses) {
  struct Case {
    const char* name;
    // In owned, bit n stands for look n: 1 << 2 owns look 2 alone. Look 0 counts as owned even
    // with an empty mask.
    int bank, owned, look;
    Wardrobe::Choice result;
    int bankAfter, worn;
  };
  // The last valid index, so dear + 1 is the first one past the end.
  const int dear = int(Wardrobe::Catalogue().size()) - 1;
  const Case cases[] = {
      {"the first look is always owned", 0, 0, 0, Wardrobe::Choice::Worn, 0, 0},
      {"an owned look is worn for nothing", 5, 1 << 2, 2, Wardrobe::Choice::Worn, 5, 2},
      {"exactly the price buys", PriceOf(1), 0, 1, Wardrobe::Choice::Bought, 0, 1},
      {"more than the price buys", PriceOf(1) + 7, 0, 1, Wardrobe::Choice::Bought, 7, 1},
      {"one coin short", PriceOf(dear) - 1, 0, dear, Wardrobe::Choice::TooDear, PriceOf(dear) - 1, 0},
      {"past the catalogue", 999, 0, dear + 1, Wardrobe::Choice::Unknown, 999, 0},
      {"negative", 999, 0, -1, Wardrobe::Choice::Unknown, 999, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Preferences prefs;
    prefs.SetInt("coins", c.bank);
    prefs.SetInt("looks", c.owned);
    Wardrobe w(prefs);
    EXPECT_EQ(w.Choose(c.look), c.result);
    EXPECT_EQ(w.Bank(), c.bankAfter);
    EXPECT_EQ(w.Worn(), c.worn);
    if (c.result == Wardrobe::Choice::Bought) {
      EXPECT_TRUE(w.Owns(c.look));
      // Bought once: wearing it again costs nothing.
      EXPECT_EQ(w.Choose(0), Wardrobe::Choice::Worn);
      EXPECT_EQ(w.Choose(c.look), Wardrobe::Choice::Worn);
      EXPECT_EQ(w.Bank(), c.bankAfter);
    }
  }
}

TEST(Wardrobe, NonsenseInTheFileReadsAsTheNearestSenseAndDepositsClamp) {
  Preferences prefs;
  prefs.SetInt("coins", -40);
  prefs.SetInt("looks", 0);
  prefs.SetInt("look", 3);  // not owned
  Wardrobe w(prefs);
  EXPECT_EQ(w.Bank(), 0);
  EXPECT_EQ(w.Worn(), 0);
  prefs.SetInt("look", 99);
  EXPECT_EQ(w.Worn(), 0);
  EXPECT_EQ(&w.Current(), &Wardrobe::Catalogue()[0]);

  // Zero and negative deposits change nothing; they are no way to withdraw.
  w.Deposit(-5);
  w.Deposit(0);
  EXPECT_EQ(w.Bank(), 0);
  w.Deposit(12);
  EXPECT_EQ(w.Bank(), 12);
  // 12 + INT_MAX would overflow an int, so the balance has to stop at INT_MAX.
  w.Deposit(INT_MAX);
  EXPECT_EQ(w.Bank(), INT_MAX);
}

TEST(Wardrobe, CoinsAndLooksSurviveARestart) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("wardrobe-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "prefs.txt").string();
  {
    // The block ends this Preferences object before a second one reads the same path.
    Preferences prefs(path);
    Wardrobe w(prefs);
    w.Deposit(PriceOf(1) + 3);
    ASSERT_EQ(w.Choose(1), Wardrobe::Choice::Bought);
  }
  Preferences again(path);
  Wardrobe w(again);
  EXPECT_EQ(w.Bank(), 3);
  EXPECT_TRUE(w.Owns(1));
  EXPECT_EQ(w.Worn(), 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
