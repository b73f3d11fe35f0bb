#pragma once
// The coins a player keeps between levels and the looks they buy with
// them, kept in the preferences beside the level:
//   "coins"  the saved total, never below 0
//   "looks"  the looks owned, one bit each (the first is always owned)
//   "look"   the look worn
// A level's own money counter still starts at 0; what it shows at the
// level's end is paid in here once. Values that make no sense (a negative
// total, a look out of the catalogue or not owned) read as the nearest
// sensible one (0, the first look), so a damaged file never costs coins
// already saved beyond the damaged value itself.
//
// Lifetime: a view over the preferences it is given, which must outlive it.

#include <span>

#include "core/math/Math.h"
#include "fighters/BodyModel.h"

class Preferences;

class Wardrobe {
 public:
  struct Look {
    const char* name;  // shown on its button
    int price;         // coins; the first look costs nothing
    Rgba color;        // the body's colour
    BodyModel::Hat hat;
  };
  // Every look, in the order the picker shows them; index 0 is the look a
  // new player wears.
  static std::span<const Look> Catalogue();

  explicit Wardrobe(Preferences& prefs) : prefs_(prefs) {}

  int Bank() const;
  // Adds `coins` (nothing when not positive), stopping at the largest int.
  void Deposit(int coins);
  bool Owns(int look) const;
  // The look worn: an owned look of the catalogue, else 0.
  int Worn() const;
  const Look& Current() const { return Catalogue()[size_t(Worn())]; }

  enum class Choice { Worn, Bought, TooDear, Unknown };
  // Wears `look` when owned; buys and wears it when the bank holds its
  // price; otherwise changes nothing.
  Choice Choose(int look);

 private:
  Preferences& prefs_;
};
