/*
 * Checks fonts from loading to laid-out text, on the packaged file, the built-in lettering and
 * damaged data. The layout tests run once per font through a parameter. The damage tests change a
 * fresh in-memory copy of the packaged file and pass it to the TrueType loader, which must refuse
 * it or return a usable font. The last tests go through real files, where a refusal must end in
 * the built-in lettering, first in the loader and then in the whole game.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>

#include "core/platform/Files.h"
#include "core/platform/Log.h"
#include "core/render/BuiltinFont.h"
#include "core/render/Font.h"
#include "support/RunProgram.h"
#include "support/TestEngine.h"

namespace {

namespace fs = std::filesystem;

const std::string kPackaged = std::string(INKFIST_SOURCE_DIR) + "/assets/fonts/DejaVuSans-Bold.ttf";

// The layout tests run on the packaged font and on the built-in lettering.
class FontTest : public ::testing::TestWithParam<bool> {
 protected:
  // FromFile still returns a font when the file is unusable, so a non-null result proves little.
  // Comparing IsBuiltin with the parameter keeps the packaged run from quietly testing the
  // built-in lettering twice.
  void SetUp() override {
    font = GetParam() ? Font::Builtin() : Font::FromFile(kPackaged);
    ASSERT_TRUE(font);
    ASSERT_EQ(font->IsBuiltin(), GetParam()) << "the game's font is missing from assets/fonts";
  }
  std::shared_ptr<Font> font;
};

INSTANTIATE_TEST_SUITE_P(Fonts, FontTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Builtin" : "Packaged"; });

TEST_P(FontTest, BakesADistanceAtlas) {
  ASSERT_GT(font->AtlasWidth() * font->AtlasHeight(), 0);
  int inside = 0;
  // Texels above 128 lie inside a letter's outline, so this counts the filled area and would catch
  // an atlas that is allocated but blank.
  for (uint8_t t : font->Atlas()) inside += t > 128;
  EXPECT_GT(inside, 1000);
  for (uint32_t c : {uint32_t('A'), uint32_t('g'), 0xE9u, uint32_t('?')}) EXPECT_TRUE(font->Find(c)) << c;
  EXPECT_GT(font->Find(' ')->advance, 0);
  // A space moves the pen but has nothing to draw, hence a positive advance with a zero size.
  EXPECT_EQ(font->Find(' ')->size, Vec2(0));
}

TEST_P(FontTest, MeasuresAndScalesWithTheFontSize) {
  Vec2 a = font->Measure("A", 40), ab = font->Measure("AB", 40), big = font->Measure("AB", 80);
  EXPECT_GT(ab.x, a.x);
  EXPECT_NEAR(ab.y, 40, 1e-3f);  // one line is one font size tall
  EXPECT_NEAR(big.x, 2 * ab.x, 1e-3f);
  Vec2 two = font->Measure("AB\nA", 40);
  // The width of a text is that of its widest line, here the first one.
  EXPECT_NEAR(two.x, ab.x, 1e-3f);
  EXPECT_GE(two.y, 80 - 1e-3f);  // two lines and the font's line gap
  EXPECT_EQ(font->Measure("", 40).x, 0);
}

// An align of 0, 0.5 or 1 puts the line at the left, middle or right of the box. The tolerances
// are loose because a quad's edge need not fall exactly on the edge of the line.
TEST_P(FontTest, AlignsLinesInTheBox) {
  Vec2 mn(-100, -20), mx(100, 20);
  auto span = [&](float align) {
    auto q = font->Layout("HI", 30, align, mn, mx);
    EXPECT_EQ(q.size(), 2u);
    return std::make_pair(q.front().min.x, q.back().max.x);
  };
  auto [l0, l1] = span(0);
  auto [c0, c1] = span(0.5f);
  auto [r0, r1] = span(1);
  EXPECT_NEAR(l0, mn.x, 6);
  EXPECT_NEAR(r1, mx.x, 6);
  EXPECT_NEAR((c0 + c1) * 0.5f, 0, 3);
  // Alignment may only shift a line, never stretch it.
  EXPECT_NEAR(l1 - l0, r1 - r0, 1e-3f);
  // Vertically centred: the capital letters straddle the box's middle.
  auto q = font->Layout("H", 30, 0.5f, mn, mx);
  EXPECT_LT(q[0].min.y, 0);
  EXPECT_GT(q[0].max.y, 0);
  // A second line sits lower.
  auto lines = font->Layout("H\nH", 30, 0.5f, mn, mx);
  ASSERT_EQ(lines.size(), 2u);
  // With y up, this difference is the step from one baseline to the next. Two lines measure one
  // font size plus that step, so taking away 30 leaves the step alone.
  EXPECT_NEAR(lines[0].min.y - lines[1].min.y, font->Measure("H\nH", 30).y - 30, 1e-3f);
}

TEST_P(FontTest, StrangeTextNeverFails) {
  auto question = font->Layout("?", 30, 0, Vec2(0), Vec2(0));
  auto missing = font->Layout("\xE4\xB8\xAD", 30, 0, Vec2(0), Vec2(0));  // a character the font lacks
  ASSERT_EQ(missing.size(), 1u);
  // The same atlas corner means that the missing character is drawn with the question mark's
  // glyph.
  EXPECT_EQ(missing[0].uvMin, question[0].uvMin);
  // Broken UTF-8: each bad byte becomes one '?'.
  EXPECT_EQ(font->Layout("a\xFF\xC3", 30, 0, Vec2(0), Vec2(0)).size(), 3u);
  // The two bytes join as 3 * 64 + 41 = 233, which is 0xE9, and the plain letter after them is
  // kept.
  EXPECT_EQ(Font::DecodeUtf8("\xC3\xA9x"), (std::vector<uint32_t>{0xE9, 'x'}));
  // A size of zero or NaN gives no quads at all, so no broken coordinates come out.
  EXPECT_TRUE(font->Layout("abc", 0, 0, Vec2(0), Vec2(0)).empty());
  EXPECT_TRUE(font->Layout("abc", std::nanf(""), 0, Vec2(0), Vec2(0)).empty());
}

TEST(BuiltinFont, DrawsEveryCharacterOfTheGamesLabelsAndNames) {
  auto font = Font::Builtin();
  const std::string labels =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 .,:;!?'\"-+/%#()[]<>=_*&@"
      "\xC3\x8B\xC3\x96\xC3\x9C\xC3\x89\xC3\x98\xC3\x85\xC3\x87\xC3\x91";  // ËÖÜÉØÅÇÑ
  for (uint32_t cp : Font::DecodeUtf8(labels)) {
    const Font::Glyph* g = font->Find(cp);
    ASSERT_TRUE(g) << "U+" << std::hex << cp;
    EXPECT_EQ(g->size.x > 0, cp != ' ') << "U+" << std::hex << cp;
  }
  // No two characters look alike.
  std::set<BuiltinFont::Cells> seen;
  // The insertion fails when an earlier character has the same cells. The space is exempt from
  // this check.
  for (uint32_t cp : BuiltinFont::Codepoints())
    EXPECT_TRUE(seen.insert(*BuiltinFont::Find(cp)).second || cp == ' ') << "U+" << std::hex << cp;
}

// The packaged font file, with helpers to damage its tables.
struct Ttf {
  std::vector<uint8_t> bytes;
  // TrueType numbers are big-endian, so they are put together byte by byte. Nothing here checks
  // the range: the four bytes must exist.
  uint32_t Get32(size_t at) const {
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
  }
  void Put16(size_t at, uint16_t v) {
    bytes[at] = uint8_t(v >> 8);
    bytes[at + 1] = uint8_t(v);
  }
  void Put32(size_t at, uint32_t v) {
    Put16(at, uint16_t(v >> 16));
    Put16(at + 2, uint16_t(v));
  }
  int Tables() const { return bytes[4] << 8 | bytes[5]; }
  // Where the directory entry of `tag` starts.
  size_t Entry(const char* tag) const {
    // The directory follows a 12-byte header and holds 16 bytes per table: tag, checksum, offset
    // and length. The third entry, for example, starts at 12 + 16 * 2 = 44.
    for (int i = 0; i < Tables(); ++i)
      if (std::equal(tag, tag + 4, bytes.begin() + 12 + 16 * i)) return size_t(12 + 16 * i);
    ADD_FAILURE() << "no " << tag << " table";
    // The failure is already recorded; the first entry's position merely lets the caller carry on.
    return 12;
  }
  size_t Offset(const char* tag) const { return Get32(Entry(tag) + 8); }
  size_t Length(const char* tag) const { return Get32(Entry(tag) + 12); }
  // Offset and length are read from the directory, so this must run while the entry is intact and
  // its table lies wholly inside the data.
  void Fill(const char* tag, uint8_t v) { std::fill_n(bytes.begin() + ptrdiff_t(Offset(tag)), Length(tag), v); }
};

Ttf Packaged() {
  auto data = Files::ReadAll(kPackaged);
  EXPECT_TRUE(data) << kPackaged;
  // An unreadable file gives empty bytes, which the damage tests catch with their size check
  // before applying any damage.
  return Ttf{data.value_or(std::vector<uint8_t>{})};
}

// A font from damaged data is either refused with one warning or, when
// FreeType finds it readable, a font whose every glyph lies in the atlas
// and lays text out in finite numbers.
void ExpectRefusedOrSound(const std::vector<uint8_t>& data, bool mustRefuse, const std::string& name) {
  // Adds the name of the damage to each failure below, since many cases share these checks.
  SCOPED_TRACE(name);
  Log::Capture log;
  auto font = Font::FromTrueType(data);
  if (!font) {
    EXPECT_EQ(log.Warnings(), 1);
    EXPECT_TRUE(log.Contains("Font data is unusable: "));
    return;
  }
  // Reached only when a font came back, which is an error for data marked as impossible to use.
  EXPECT_FALSE(mustRefuse);
  EXPECT_EQ(log.Warnings(), 0);
  // The question mark stands in for characters a font lacks, so a font without it could not lay
  // out arbitrary text.
  ASSERT_TRUE(font->Find('?'));
  EXPECT_LE(font->AtlasHeight(), 2048);
  EXPECT_EQ(font->Atlas().size(), size_t(font->AtlasWidth()) * size_t(font->AtlasHeight()));
  // The text mixes a line break, a two-byte letter, digits and punctuation to reach varied glyphs
  // and metrics.
  for (const auto& q : font->Layout("LEVEL 1\nJ\xC3\x9CRGEN 0,5%", 40, 0.5f, Vec2(-200), Vec2(200))) {
    for (float v : {q.min.x, q.min.y, q.max.x, q.max.y}) EXPECT_TRUE(std::isfinite(v));
    for (float v : {q.uvMin.x, q.uvMin.y, q.uvMax.x, q.uvMax.y}) EXPECT_TRUE(v >= 0 && v <= 1) << v;
  }
  EXPECT_TRUE(std::isfinite(font->Measure("LEVEL 1", 40).x));
}

TEST(FontData, DamagedCopiesOfThePackagedFontAreRefusedOrSound) {
  struct Damage {
    const char* name;
    // False does not mean that the font must load: either outcome passes, as long as it is a sound
    // one.
    bool mustRefuse;
    std::function<void(Ttf&)> apply;
  };
  const Damage damages[] = {
      {"empty", true, [](Ttf& t) { t.bytes.clear(); }},
      {"the header alone", true, [](Ttf& t) { t.bytes.resize(12); }},
      {"cut inside the table directory", true, [](Ttf& t) { t.bytes.resize(12 + 16 * 4); }},
      {"cut inside glyf", true, [](Ttf& t) { t.bytes.resize(t.Offset("glyf") + t.Length("glyf") / 3); }},
      {"cut inside hmtx", false, [](Ttf& t) { t.bytes.resize(t.Offset("hmtx") + 100); }},
      {"one byte short", false, [](Ttf& t) { t.bytes.pop_back(); }},
      {"directory: glyf beyond the end", false, [](Ttf& t) { t.Put32(t.Entry("glyf") + 8, 0xFFFFFF00u); }},
      {"directory: every length huge", false,
       [](Ttf& t) {
         // The length is the last field of an entry, 12 bytes in. The table count in the header
         // stays untouched, so the loop's bound holds.
         for (int i = 0; i < t.Tables(); ++i) t.Put32(size_t(12 + 16 * i + 12), 0xFFFFFFFFu);
       }},
      {"directory: every table at the head table", false,
       [](Ttf& t) {
         uint32_t head = uint32_t(t.Offset("head"));
         for (int i = 0; i < t.Tables(); ++i) t.Put32(size_t(12 + 16 * i + 8), head);
       }},
      {"directory: table count huge", false, [](Ttf& t) { t.Put16(4, 0xFFFF); }},
      {"glyf: every 61st byte flipped", false,
       [](Ttf& t) {
         for (size_t i = t.Offset("glyf"); i < t.Offset("glyf") + t.Length("glyf"); i += 61) t.bytes[i] ^= 0xFF;
       }},
      {"glyf: all 0xFF", false, [](Ttf& t) { t.Fill("glyf", 0xFF); }},
      {"glyf: zeroed", false, [](Ttf& t) { t.Fill("glyf", 0); }},
      {"loca: offsets past glyf", false, [](Ttf& t) { t.Fill("loca", 0xFF); }},
      {"loca: reversed", false,
       [](Ttf& t) {
         auto at = t.bytes.begin() + ptrdiff_t(t.Offset("loca"));
         // Reversing the bytes turns around both the order of the offsets and the bytes within
         // each one.
         std::reverse(at, at + ptrdiff_t(t.Length("loca")));
       }},
      {"cmap: garbage", false, [](Ttf& t) { t.Fill("cmap", 0xA5); }},
      {"cmap: subtables past the end", false,
       [](Ttf& t) {
         size_t cmap = t.Offset("cmap");
         int n = t.bytes[cmap + 2] << 8 | t.bytes[cmap + 3];
         // A 4-byte header comes before 8-byte records, each with its subtable offset in the last
         // four bytes. Record 1 therefore has it at 4 + 8 + 4 = 16 from the table's start.
         for (int i = 0; i < n; ++i) t.Put32(cmap + 4 + size_t(8 * i) + 4, 0x7FFFFFF0u);
       }},
      {"hmtx: all 0xFF", false, [](Ttf& t) { t.Fill("hmtx", 0xFF); }},
      {"hhea: metrics count huge", false, [](Ttf& t) { t.Put16(t.Offset("hhea") + 34, 0xFFFF); }},
      {"hhea: descent above ascent", true,
       [](Ttf& t) {
         // The ascent is at byte 4 and the descent at byte 6. Values of 1 and 2 make the line
         // height 1 - 2 = -1.
         t.Put16(t.Offset("hhea") + 4, 1);
         t.Put16(t.Offset("hhea") + 6, 2);
       }},
      // Glyphs scaled up to thousands of pixels: refused, not baked.
      {"hhea: line height of one unit", true,
       [](Ttf& t) {
         t.Put16(t.Offset("hhea") + 4, 1);
         t.Put16(t.Offset("hhea") + 6, 0);
       }},
      {"head: no units per em", true, [](Ttf& t) { t.Put16(t.Offset("head") + 18, 0); }},
      {"maxp: glyph count huge", false, [](Ttf& t) { t.Put16(t.Offset("maxp") + 4, 0xFFFF); }},
  };
  for (const Damage& d : damages) {
    // Each case starts from an undamaged copy, so damage does not add up.
    Ttf t = Packaged();
    ASSERT_GT(t.bytes.size(), 100000u);
    d.apply(t);
    ExpectRefusedOrSound(t.bytes, d.mustRefuse, d.name);
  }
  // Bytes flipped anywhere, and noise.
  std::mt19937 rng(14);
  // The generator's seed is fixed, so the copy number in a failure's name leads back to the same
  // bytes.
  for (int seed = 0; seed < 24; ++seed) {
    Ttf t = Packaged();
    // The mask runs from 1 to 255 and is never 0, so each step really changes the byte it picks.
    for (int k = 0; k < 16; ++k) t.bytes[rng() % t.bytes.size()] ^= uint8_t(1 + rng() % 255);
    ExpectRefusedOrSound(t.bytes, false, "16 bytes flipped, copy " + std::to_string(seed));
  }
  for (size_t size : {64u, 4096u, 300000u}) {
    std::vector<uint8_t> noise(size);
    // This continues the sequence used by the flips above, so changing their number changes the
    // noise too.
    for (auto& b : noise) b = uint8_t(rng());
    ExpectRefusedOrSound(noise, true, "noise of " + std::to_string(size) + " bytes");
    noise[0] = 0, noise[1] = 1, noise[2] = 0, noise[3] = 0;  // a TrueType tag in front
    ExpectRefusedOrSound(noise, true, "noise behind a TrueType tag, " + std::to_string(size) + " bytes");
  }
}

class FontFile : public ::testing::Test {
 protected:
  void SetUp() override { dir = MakeTempDir("font"); }
  void TearDown() override {
    std::error_code ec;
    // With an error code, a failed cleanup does not throw out of the teardown.
    fs::remove_all(dir, ec);
  }
  void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before a test reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::string dir;
};

TEST_F(FontFile, AnUnusableFileGivesOneWarningNamingItAndTheBuiltinLettering) {
  Ttf cut = Packaged();
  cut.bytes.resize(cut.bytes.size() / 2);
  Write(dir + "/cut.ttf", cut.bytes);
  Write(dir + "/huge.ttf", {});
  // 65 << 20 is 68157440 bytes, extended without writing them.
  fs::resize_file(dir + "/huge.ttf", uintmax_t(65) << 20);  // sparse: refused by its size alone
  fs::create_directory(dir + "/folder.ttf");
  for (std::string name : {"cut.ttf", "huge.ttf", "folder.ttf", "missing.ttf"}) {
    Log::Capture log;
    auto font = Font::FromFile(dir + "/" + name);
    ASSERT_TRUE(font) << name;
    EXPECT_TRUE(font->IsBuiltin()) << name;
    EXPECT_TRUE(font->Find('A')) << name;
    ASSERT_EQ(log.Warnings(), 1) << name;
    // The full path must appear in the warning, so that a player or developer can tell which file
    // to replace.
    EXPECT_NE(log.Lines()[0].text.find(dir + "/" + name), std::string::npos) << log.Lines()[0].text;
    EXPECT_NE(log.Lines()[0].text.find("built-in"), std::string::npos) << log.Lines()[0].text;
  }
  Log::Capture log;
  // The counterpart: an intact file loads as itself and logs nothing.
  EXPECT_FALSE(Font::FromFile(kPackaged)->IsBuiltin());
  EXPECT_EQ(log.Warnings(), 0);
}

TEST_F(FontFile, TheWindowedGameDrawsWithTheBuiltinLetteringWhenItsFontIsDamaged) {
  if (!fs::exists(ProgramPath())) GTEST_SKIP() << "the game is not built at " << ProgramPath();
  if (RunShell("command -v xvfb-run").status != 0) GTEST_SKIP() << "xvfb-run is not installed (scripts/deps.sh)";
  // The packaged resources with the font's glyph table scrambled.
  const std::string assets = dir + "/assets";
  fs::copy(std::string(INKFIST_SOURCE_DIR) + "/assets", assets, fs::copy_options::recursive);
  Ttf t = Packaged();
  for (size_t i = t.Offset("glyf"); i < t.Offset("glyf") + t.Length("glyf"); i += 7) t.bytes[i] ^= 0x5A;
  // Only the copy in the temporary directory is overwritten; the source tree's font stays intact
  // for the other tests.
  Write(assets + "/fonts/DejaVuSans-Bold.ttf", t.bytes);
  const std::string png = dir + "/shot.png";
  ProgramResult r;
  // Just a failed start of the virtual display is tried again, up to three times in all. An error
  // from the game itself leaves the loop at once and fails below.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // A sanitized game would report the system GL driver's leaks at exit.
    r = RunShell("ASAN_OPTIONS=detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS} env -u WAYLAND_DISPLAY "
                 "xvfb-run -a -s '-screen 0 1280x1024x24' " + ShellQuote(ProgramPath()) +
                 " --scene arena --size 405x720 --frames 3 --screenshot " + png + " --assets " + assets +
                 " --data-dir " + dir + "/data");
    if (r.status == 0 || r.out.find("Xvfb failed") == std::string::npos) break;
  }
  if (r.status != 0 && r.out.find("Xvfb failed") != std::string::npos) GTEST_SKIP() << "Xvfb did not start: " << r.out;
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_GT(fs::file_size(png), 1000u);
  size_t first = r.out.find("Font " + assets + "/fonts/DejaVuSans-Bold.ttf is unusable");
  EXPECT_NE(first, std::string::npos) << r.out;
  // Searching from just past the first warning finds a second one, if there is any. Should the
  // first be missing, npos + 1 wraps to 0 and the whole output is searched.
  EXPECT_EQ(r.out.find("Font ", first + 1), std::string::npos) << "more than one font warning:\n" << r.out;
}

}  // namespace
