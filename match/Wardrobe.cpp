/*
 * Prices the looks and settles purchases against integer preferences, read again on each call so
 * that no cached copy can go stale. Bank and Owns turn damaged values into usable ones, and the
 * other methods build on them. Choose tests ownership before price, so an owned look is never paid
 * for twice.
 */
#include "match/Wardrobe.h"

#include <climits>

#include "core/platform/Preferences.h"

namespace {
using Hat = BodyModel::Hat;
// A look's position is also its saved identity (ownership bit and worn index), so reordering
// entries would change what players own.
constexpr Wardrobe::Look kLooks[] = {
    {"BLUE", 0, {0.22f, 0.55f, 0.98f, 1}, Hat::None},
    {"CAP", 20, {0.22f, 0.55f, 0.98f, 1}, Hat::Cap},
    {"MINT", 40, {0.20f, 0.85f, 0.62f, 1}, Hat::None},
    {"PARTY", 60, {0.98f, 0.45f, 0.70f, 1}, Hat::Party},
    {"TOP HAT", 100, {0.16f, 0.18f, 0.26f, 1}, Hat::TopHat},
    {"GOLD", 200, {1.00f, 0.80f, 0.22f, 1}, Hat::Crown},
};
constexpr int kCount = int(std::size(kLooks));
static_assert(kCount <= 31, "one bit per look in an int preference");
}  // namespace

std::span<const Wardrobe::Look> Wardrobe::Catalogue() { return kLooks; }

int Wardrobe::Bank() const {
  const int coins = prefs_.GetInt("coins", 0);
  return coins > 0 ? coins : 0;
}

void Wardrobe::Deposit(int coins) {
  if (coins <= 0) return;
  const int bank = Bank();
  // The room left is compared before adding, because bank + coins could overflow; Bank is never
  // negative, so the subtraction cannot.
  prefs_.SetInt("coins", coins > INT_MAX - bank ? INT_MAX : bank + coins);
}

bool Wardrobe::Owns(int look) const {
  if (look < 0 || look >= kCount) return false;
  return look == 0 || (prefs_.GetInt("looks", 0) >> look & 1) != 0;
}

int Wardrobe::Worn() const {
  const int look = prefs_.GetInt("look", 0);
  return Owns(look) ? look : 0;
}

Wardrobe::Choice Wardrobe::Choose(int look) {
  if (look < 0 || look >= kCount) return Choice::Unknown;
  if (Owns(look)) {
    prefs_.SetInt("look", look);
    return Choice::Worn;
  }
  const int bank = Bank();
  if (bank < kLooks[look].price) return Choice::TooDear;
  // Paid first: an interruption between the writes can lose the look but
  // never makes one free.
  prefs_.SetInt("coins", bank - kLooks[look].price);
  // The shift binds tighter than the |: with 4 stored, buying look 1 sets bit 1 and stores 6.
  prefs_.SetInt("looks", prefs_.GetInt("looks", 0) | 1 << look);
  prefs_.SetInt("look", look);
  return Choice::Bought;
}
