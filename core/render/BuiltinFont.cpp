/*
 * Turns glyphs drawn as text into bit rows on first use and answers lookups from the finished
 * table. Draw sets the bits for one drawing; Table first draws the plain glyphs, then makes the
 * accented letters by copying a base and adding a mark, so the bases have to be in place before
 * that second pass. Codepoints and Find both read this one table and so agree on which characters
 * exist.
 */
#include "core/render/BuiltinFont.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace {

// Rows from the cap height down, '#' filled; rows past the seventh hang
// below the baseline, missing rows are blank.
struct Drawn {
  uint32_t codepoint;
  // Rows are separated by single spaces, so two spaces together would leave a blank row. At most
  // nine rows fit, as in 'g': they fill grid rows 3 to 11.
  std::string_view rows;
};

constexpr Drawn kGlyphs[] = {
    {' ', ""},
    {'!', "..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#.."},
    {'"', ".#.#. .#.#."},
    {'#', ".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#."},
    {'$', "..#.. .#### #.#.. .###. ..#.# ####. ..#.."},
    {'%', "##... ##..# ...#. ..#.. .#... #..## ...##"},
    {'&', ".##.. #..#. #.#.. .#... #.#.# #..#. .##.#"},
    {'\'', "..#.. ..#.."},
    {'(', "...#. ..#.. .#... .#... .#... ..#.. ...#."},
    {')', ".#... ..#.. ...#. ...#. ...#. ..#.. .#..."},
    {'*', "..... ..#.. #.#.# .###. #.#.# ..#.."},
    {'+', "..... ..#.. ..#.. ##### ..#.. ..#.."},
    {',', "..... ..... ..... ..... ..... .##.. .##.. ..#.. .#..."},
    {'-', "..... ..... ..... .###."},
    {'.', "..... ..... ..... ..... ..... .##.. .##.."},
    {'/', "..... ....# ...#. ..#.. .#... #...."},
    {'0', ".###. #...# #...# #.#.# #...# #...# .###."},
    {'1', "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###."},
    {'2', ".###. #...# ....# ...#. ..#.. .#... #####"},
    {'3', "##### ...#. ..#.. ...#. ....# #...# .###."},
    {'4', "...#. ..##. .#.#. #..#. ##### ...#. ...#."},
    {'5', "##### #.... ####. ....# ....# #...# .###."},
    {'6', "..##. .#... #.... ####. #...# #...# .###."},
    {'7', "##### ....# ...#. ..#.. .#... .#... .#..."},
    {'8', ".###. #...# #...# .###. #...# #...# .###."},
    {'9', ".###. #...# #...# .#### ....# ...#. .##.."},
    {':', "..... .##.. .##.. ..... .##.. .##.."},
    {';', "..... .##.. .##.. ..... .##.. .##.. ..#.. .#..."},
    {'<', "...#. ..#.. .#... #.... .#... ..#.. ...#."},
    {'=', "..... ..... ##### ..... #####"},
    {'>', ".#... ..#.. ...#. ....# ...#. ..#.. .#..."},
    {'?', ".###. #...# ....# ...#. ..#.. ..... ..#.."},
    {'@', ".###. #...# ....# .##.# #.#.# #.#.# .###."},
    {'A', ".###. #...# #...# ##### #...# #...# #...#"},
    {'B', "####. #...# #...# ####. #...# #...# ####."},
    {'C', ".###. #...# #.... #.... #.... #...# .###."},
    {'D', "###.. #..#. #...# #...# #...# #..#. ###.."},
    {'E', "##### #.... #.... ####. #.... #.... #####"},
    {'F', "##### #.... #.... ####. #.... #.... #...."},
    {'G', ".###. #...# #.... #.### #...# #...# .####"},
    {'H', "#...# #...# #...# ##### #...# #...# #...#"},
    {'I', ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###."},
    {'J', "..### ...#. ...#. ...#. ...#. #..#. .##.."},
    {'K', "#...# #..#. #.#.. ##... #.#.. #..#. #...#"},
    {'L', "#.... #.... #.... #.... #.... #.... #####"},
    {'M', "#...# ##.## #.#.# #.#.# #...# #...# #...#"},
    {'N', "#...# #...# ##..# #.#.# #..## #...# #...#"},
    {'O', ".###. #...# #...# #...# #...# #...# .###."},
    {'P', "####. #...# #...# ####. #.... #.... #...."},
    {'Q', ".###. #...# #...# #...# #.#.# #..#. .##.#"},
    {'R', "####. #...# #...# ####. #.#.. #..#. #...#"},
    {'S', ".#### #.... #.... .###. ....# ....# ####."},
    {'T', "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#.."},
    {'U', "#...# #...# #...# #...# #...# #...# .###."},
    {'V', "#...# #...# #...# #...# #...# .#.#. ..#.."},
    {'W', "#...# #...# #...# #.#.# #.#.# #.#.# .#.#."},
    {'X', "#...# #...# .#.#. ..#.. .#.#. #...# #...#"},
    {'Y', "#...# #...# #...# .#.#. ..#.. ..#.. ..#.."},
    {'Z', "##### ....# ...#. ..#.. .#... #.... #####"},
    {'[', ".###. .#... .#... .#... .#... .#... .###."},
    {'\\', "..... #.... .#... ..#.. ...#. ....#"},
    {']', ".###. ...#. ...#. ...#. ...#. ...#. .###."},
    {'^', "..#.. .#.#. #...#"},
    {'_', "..... ..... ..... ..... ..... ..... #####"},
    {'`', ".#... ..#.."},
    {'a', "..... ..... .###. ....# .#### #...# .####"},
    {'b', "#.... #.... #.##. ##..# #...# #...# ####."},
    {'c', "..... ..... .###. #.... #.... #...# .###."},
    {'d', "....# ....# .##.# #..## #...# #...# .####"},
    {'e', "..... ..... .###. #...# ##### #.... .###."},
    {'f', "..##. .#..# .#... ###.. .#... .#... .#..."},
    {'g', "..... ..... .#### #...# #...# #...# .#### ....# .###."},
    {'h', "#.... #.... #.##. ##..# #...# #...# #...#"},
    {'i', "..#.. ..... .##.. ..#.. ..#.. ..#.. .###."},
    {'j', "...#. ..... ..##. ...#. ...#. ...#. ...#. #..#. .##.."},
    {'k', "#.... #.... #..#. #.#.. ##... #.#.. #..#."},
    {'l', ".##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###."},
    {'m', "..... ..... ##.#. #.#.# #.#.# #.#.# #.#.#"},
    {'n', "..... ..... #.##. ##..# #...# #...# #...#"},
    {'o', "..... ..... .###. #...# #...# #...# .###."},
    {'p', "..... ..... ####. #...# #...# #...# ####. #.... #...."},
    {'q', "..... ..... .#### #...# #...# #...# .#### ....# ....#"},
    {'r', "..... ..... #.##. ##..# #.... #.... #...."},
    {'s', "..... ..... .#### #.... .###. ....# ####."},
    {'t', ".#... .#... ###.. .#... .#... .#..# ..##."},
    {'u', "..... ..... #...# #...# #...# #..## .##.#"},
    {'v', "..... ..... #...# #...# #...# .#.#. ..#.."},
    {'w', "..... ..... #...# #...# #.#.# #.#.# .#.#."},
    {'x', "..... ..... #...# .#.#. ..#.. .#.#. #...#"},
    {'y', "..... ..... #...# #...# #...# #...# .#### ....# .###."},
    {'z', "..... ..... ##### ...#. ..#.. .#... #####"},
    {'{', "...#. ..#.. ..#.. .#... ..#.. ..#.. ...#."},
    {'|', "..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#.."},
    {'}', ".#... ..#.. ..#.. ...#. ..#.. ..#.. .#..."},
    {'~', "..... ..... .#... #.#.# ...#."},
    {0xD8, ".###. #..## #.#.# #.#.# #.#.# ##..# .###."},  // Ø
    {0xF8, "..... ..... .###. #..## #.#.# ##..# .###."},  // ø
    {0x131, "..... ..... .##.. ..#.. ..#.. ..#.. .###."},  // ı, the base of ì í î ï
};

// The values index kMarks, so both lists must keep the same order.
enum class Mark { Grave, Acute, Circumflex, Tilde, Diaeresis, Ring, Cedilla };

// Two rows, drawn above the letter with one blank row between; the cedilla
// hangs below the baseline instead.
constexpr std::string_view kMarks[] = {
    ".#... ..#..",  // grave
    "...#. ..#..",  // acute
    "..#.. .#.#.",  // circumflex
    ".##.# #..#.",  // tilde
    "..... .#.#.",  // diaeresis
    ".###. .#.#.",  // ring
    "..#.. .##..",  // cedilla
};

struct Accented {
  // The base needs a glyph already in the table, or building it throws. Small i with an accent
  // uses 0x131, which has no dot; a dot would count as the letter's top and stay under the mark.
  uint32_t codepoint, base;
  Mark mark;
};

constexpr Accented kAccented[] = {
    {0xC0, 'A', Mark::Grave},     {0xC1, 'A', Mark::Acute},      {0xC2, 'A', Mark::Circumflex},
    {0xC3, 'A', Mark::Tilde},     {0xC4, 'A', Mark::Diaeresis},  {0xC5, 'A', Mark::Ring},
    {0xC7, 'C', Mark::Cedilla},   {0xC8, 'E', Mark::Grave},      {0xC9, 'E', Mark::Acute},
    {0xCA, 'E', Mark::Circumflex}, {0xCB, 'E', Mark::Diaeresis}, {0xCC, 'I', Mark::Grave},
    {0xCD, 'I', Mark::Acute},     {0xCE, 'I', Mark::Circumflex}, {0xCF, 'I', Mark::Diaeresis},
    {0xD1, 'N', Mark::Tilde},     {0xD2, 'O', Mark::Grave},      {0xD3, 'O', Mark::Acute},
    {0xD4, 'O', Mark::Circumflex}, {0xD5, 'O', Mark::Tilde},     {0xD6, 'O', Mark::Diaeresis},
    {0xD9, 'U', Mark::Grave},     {0xDA, 'U', Mark::Acute},      {0xDB, 'U', Mark::Circumflex},
    {0xDC, 'U', Mark::Diaeresis}, {0xDD, 'Y', Mark::Acute},      {0xE0, 'a', Mark::Grave},
    {0xE1, 'a', Mark::Acute},     {0xE2, 'a', Mark::Circumflex}, {0xE3, 'a', Mark::Tilde},
    {0xE4, 'a', Mark::Diaeresis}, {0xE5, 'a', Mark::Ring},       {0xE7, 'c', Mark::Cedilla},
    {0xE8, 'e', Mark::Grave},     {0xE9, 'e', Mark::Acute},      {0xEA, 'e', Mark::Circumflex},
    {0xEB, 'e', Mark::Diaeresis}, {0xEC, 0x131, Mark::Grave},    {0xED, 0x131, Mark::Acute},
    {0xEE, 0x131, Mark::Circumflex}, {0xEF, 0x131, Mark::Diaeresis}, {0xF1, 'n', Mark::Tilde},
    {0xF2, 'o', Mark::Grave},     {0xF3, 'o', Mark::Acute},      {0xF4, 'o', Mark::Circumflex},
    {0xF5, 'o', Mark::Tilde},     {0xF6, 'o', Mark::Diaeresis},  {0xF9, 'u', Mark::Grave},
    {0xFA, 'u', Mark::Acute},     {0xFB, 'u', Mark::Circumflex}, {0xFC, 'u', Mark::Diaeresis},
    {0xFD, 'y', Mark::Acute},     {0xFF, 'y', Mark::Diaeresis},
};

// With an ascent of 10 this is 3: the seven rows of a capital fill grid rows 3 to 9, rows 0 to 2
// are left for a mark and its gap, and rows 10 and 11 lie below the baseline.
constexpr int kCapRow = BuiltinFont::kAscent - 7;  // grid row of the cap height

// Sets the rows of `text` into `cells` from grid row `first` on.
void Draw(std::string_view text, int first, BuiltinFont::Cells& cells) {
  int row = first, col = 0;
  for (char ch : text) {
    if (ch == ' ') {
      ++row;
      col = 0;
      continue;
    }
    // Cells outside the grid are dropped, which keeps the write within the array and the shift
    // from going negative. Bits are added to what is there, so a mark can go over a copied letter.
    // The leftmost column is the highest bit: "#...#" sets bits 4 and 0, which is 17.
    if (ch == '#' && row >= 0 && row < BuiltinFont::kRows && col < BuiltinFont::kColumns)
      cells[size_t(row)] |= uint8_t(1u << (BuiltinFont::kColumns - 1 - col));
    ++col;
  }
}

// The one table behind both lookups, built at the first call and kept until the program ends. The
// language makes sure a static local is set up once, even when threads meet here.
const std::map<uint32_t, BuiltinFont::Cells>& Table() {
  static const std::map<uint32_t, BuiltinFont::Cells> table = [] {
    std::map<uint32_t, BuiltinFont::Cells> t;
    for (const Drawn& g : kGlyphs) {
      BuiltinFont::Cells cells{};
      Draw(g.rows, kCapRow, cells);
      t[g.codepoint] = cells;
    }
    for (const Accented& a : kAccented) {
      // A copy, so the mark does not show up in the plain letter.
      BuiltinFont::Cells cells = t.at(a.base);
      if (a.mark == Mark::Cedilla) {
        // Grid rows 10 and 11, the two below the baseline; a capital C or small c ends on row 9.
        Draw(kMarks[size_t(a.mark)], kCapRow + 7, cells);
      } else {
        // Looks for the first row with a filled cell, since letters differ in height: 3 for 'A', 5
        // for 'a'. The bound ends the search on an empty glyph.
        int top = 0;
        while (top < BuiltinFont::kRows && cells[size_t(top)] == 0) ++top;
        // The mark takes rows top - 3 and top - 2, and top - 1 stays blank. For 'E' that is rows 0
        // and 1, for 'e' rows 2 and 3. A base reaching above row 3 would lose part of its mark to
        // the clipping in Draw.
        Draw(kMarks[size_t(a.mark)], top - 3, cells);
      }
      t[a.codepoint] = cells;
    }
    return t;
  }();
  return table;
}

}  // namespace

// Copied once from the table's keys; a std::map walks them in ascending order, which gives the
// order promised to callers.
const std::vector<uint32_t>& BuiltinFont::Codepoints() {
  static const std::vector<uint32_t> cps = [] {
    std::vector<uint32_t> v;
    for (auto& [cp, cells] : Table()) v.push_back(cp);
    return v;
  }();
  return cps;
}

// The pointer leads into the table, which is not changed once built, so it stays good between
// calls and the caller must not free it.
const BuiltinFont::Cells* BuiltinFont::Find(uint32_t codepoint) {
  auto it = Table().find(codepoint);
  return it == Table().end() ? nullptr : &it->second;
}
