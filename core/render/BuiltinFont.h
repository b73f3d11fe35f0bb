#pragma once
// The lettering the game draws with when no font file can be used: blocky
// glyphs on a grid of square cells, 5 columns wide. Capitals and digits
// stand 7 cells tall on the baseline, small letters 5 (descenders go 2
// below), and accents sit above with a cell of space, which covers every
// letter of the fighters' names. The glyphs are data compiled into the
// game, so they are always there.

#include <array>
#include <cstdint>
#include <vector>

class BuiltinFont {
 public:
  static constexpr int kColumns = 5;
  static constexpr int kRows = 12;    // row 0 is the top; see RowBottom
  static constexpr int kAscent = 10;  // cells above the baseline
  static constexpr int kDescent = 2;  // cells below it
  static constexpr float kAdvance = 6.5f;  // cells from one glyph to the next

  // Height of row `row`'s bottom edge above the baseline, in cells.
  static constexpr int RowBottom(int row) { return kAscent - 1 - row; }

  // One bit per cell, bit (kColumns - 1 - column) of each row.
  using Cells = std::array<uint8_t, kRows>;

  // Every character it draws, ' ' and '?' among them, in ascending order.
  static const std::vector<uint32_t>& Codepoints();
  // The glyph's cells; nullptr for a character it does not draw.
  static const Cells* Find(uint32_t codepoint);
};
