/*
 * Checks that sketch libraries survive being saved and loaded, that long or crowded sketches are
 * cut to a budget, and that the packaged library needs no cutting. The DataManagerTest cases share
 * a platform whose resource folder lies inside its data folder, so what Save writes is what load
 * reads. The budget cases need no platform: they pass plain point lists to DataManager::Budget,
 * which changes them in place. The last two tests read the real assets, once directly and once
 * through the arena scene. Captured log lines count as results throughout, so where each capture
 * starts matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "core/nrbf/NrbfReader.h"
#include "core/nrbf/NrbfWriter.h"
#include "core/platform/Files.h"
#include "core/platform/Log.h"
#include "core/platform/Platform.h"
#include "scenes/SceneKit.h"
#include "core/scene/Scene.h"
#include "sketching/DataManager.h"
#include "sketching/UIDrawer.h"
#include "support/TestEngine.h"

namespace fs = std::filesystem;

namespace {

// Sketch i holds i + 1 points of the form {i, j * 0.5}, so Library(2) is {{0, 0}} and {{1, 0}, {1,
// 0.5}}. The uneven lengths and differing values make a lost or swapped entry show up in a
// comparison; Library(0) is empty.
FloatJagged3 Library(int sketches) {
  FloatJagged3 g;
  for (int i = 0; i < sketches; ++i) {
    g.AddOuter();
    for (int j = 0; j <= i; ++j) g.AddInner(std::vector<float>{float(i), float(j) * 0.5f});
  }
  return g;
}

// A platform whose resources are the files the game saves, as in the
// authoring project.
class DataManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempDir("datamanager");
    PlatformConfig c;
    c.dataDir = root + "/data";
    c.assetsDir = root + "/data/Resources";
    c.volatilePreferences = true;
    platform = std::make_unique<Platform>(c);
  }
  void TearDown() override {
    // The platform goes before its folder does, so nothing it still holds or does on destruction
    // meets a deleted directory. The error_code form of remove_all keeps a failed clean-up from
    // throwing.
    platform.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::string File(const std::string& name) { return root + "/data/Resources/" + name + ".bytes"; }
  // Every file under the temporary folder.
  std::vector<std::string> AllFiles() {
    std::vector<std::string> out;
    // Only regular files are listed, not folders. The failed-write test relies on this, since the
    // folder it puts in the way stays there. The iteration order is unspecified, so callers
    // compare with an empty list or a single file.
    for (auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).string());
    return out;
  }

  std::string root;
  std::unique_ptr<Platform> platform;
};

TEST_F(DataManagerTest, SaveThenLoadGivesTheLibraryBack) {
  for (int n : {0, 1, 5}) {
    SCOPED_TRACE(n);
    Log::Capture log;
    ASSERT_TRUE(DataManager::Save(*platform, Library(n), "lastDrawn"));
    EXPECT_EQ(log.Count("Stream end"), 1);
    // The file must hold the writer's bytes exactly; a round trip alone would miss an error that
    // saving and loading share.
    EXPECT_EQ(*Files::ReadAll(File("lastDrawn")), NrbfWriter::Write(Library(n)));

    // Clearing here makes the counts below belong to the load alone; without it, the line from
    // Save would make "Stream end" count 2.
    log.Clear();
    std::optional<FloatJagged3> back = DataManager::load(*platform, "lastDrawn");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, Library(n));
    EXPECT_EQ(log.Count("Stream end"), 1);
    EXPECT_EQ(log.Warnings(), 0);
  }
  // Saving a smaller library replaces the file; no temporary file is left.
  ASSERT_TRUE(DataManager::Save(*platform, Library(1), "lastDrawn"));
  EXPECT_EQ(*DataManager::load(*platform, "lastDrawn"), Library(1));
  EXPECT_EQ(AllFiles(), std::vector<std::string>{"data/Resources/lastDrawn.bytes"});
}

TEST_F(DataManagerTest, LoadedLibraryPlusOneSavesAndReadsBack) {
  ASSERT_TRUE(DataManager::Save(*platform, Library(3), "lastDrawn"));
  std::optional<FloatJagged3> lib = DataManager::load(*platform, "lastDrawn");
  ASSERT_TRUE(lib);
  // Rebuild it with one more sketch, as the panel does when saving.
  FloatJagged3 more;
  // The library is copied point by point through its accessors, so this also exercises Count and
  // At on loaded data. Three sketches plus the new one give the 4 expected below.
  for (size_t i = 0; i < lib->Count(); ++i) {
    more.AddOuter();
    for (size_t j = 0; j < lib->Count(i); ++j) more.AddInner(lib->At(i, j));
  }
  more.AddOuter();
  more.AddInner(std::vector<float>{7, 8});
  ASSERT_TRUE(DataManager::Save(*platform, more, "lastDrawn"));
  std::optional<FloatJagged3> back = DataManager::load(*platform, "lastDrawn");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Count(), 4u);
  EXPECT_EQ(*back, more);
}

TEST_F(DataManagerTest, NamesThatChooseTheFolderAreRefused) {
  // Both kinds of slash are refused, and so is a leading ".." with no slash after it. Each refusal
  // gives one warning and never reaches the end of a stream.
  for (const char* name : {"../lastDrawn", "a/b", "..", "", "x\\y", "..hidden"}) {
    SCOPED_TRACE(name);
    Log::Capture log;
    EXPECT_FALSE(DataManager::Save(*platform, Library(1), name));
    EXPECT_EQ(log.Warnings(), 1);
    EXPECT_EQ(log.Count("Stream end"), 0);
  }
  // "../lastDrawn" would have landed in data/, which is still under the temporary root, so a file
  // that slipped out of Resources would be found here.
  EXPECT_TRUE(AllFiles().empty());
}

TEST_F(DataManagerTest, FailedWriteSaysSoAndLeavesNoTemporaryFile) {
  // A folder where the file should go: the rename over it fails.
  fs::create_directories(File("lastDrawn"));
  Log::Capture log;
  EXPECT_FALSE(DataManager::Save(*platform, Library(4), "lastDrawn"));
  EXPECT_EQ(log.Warnings(), 1);
  EXPECT_EQ(log.Count("Stream end"), 0);
  EXPECT_TRUE(AllFiles().empty());
}

TEST_F(DataManagerTest, MissingOrBadResourceGivesNone) {
  {
    Log::Capture log;
    EXPECT_FALSE(DataManager::load(*platform, "lastDrawn"));
    EXPECT_TRUE(log.Lines().empty()) << "a missing resource is not logged";
  }
  // Nothing has been saved in this test, so the folder for the bad files has to be made by hand.
  fs::create_directories(root + "/data/Resources");
  std::vector<uint8_t> good = NrbfWriter::Write(Library(2));
  const std::vector<uint8_t> hello = {0, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0, 0, 0, 0, 0,
                                      6, 1, 0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o', 11};
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 3)},
      {"not a stream", {'h', 'i'}},
      {"string root", hello},
      {"empty file", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Files::WriteAtomic(File("bad"), c.bytes.data(), c.bytes.size()));
    // The capture starts after the file is written, so the single line expected below can only
    // come from load.
    Log::Capture log;
    EXPECT_FALSE(DataManager::load(*platform, "bad"));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Warnings(), 1);
    EXPECT_NE(log.Lines()[0].text.find("at byte"), std::string::npos) << log.Lines()[0].text;
    // This case is picked out by its content: its message must name the wrong type as well as a
    // byte position.
    if (c.bytes == hello) {
      EXPECT_NE(log.Lines()[0].text.find("not a float[][][]"), std::string::npos);
    }
  }
}

// --- Fitting library sketches to a stroke's budget ---------------------------

using Sketch = std::vector<Vec2>;

// Each point is computed from its index, not by adding up steps, so rounding does not pile up.
// This matters for the case whose steps must equal the spacing exactly.
Sketch Line(size_t n, Vec2 from, Vec2 step) {
  Sketch s;
  for (size_t i = 0; i < n; ++i) s.push_back(from + step * float(i));
  return s;
}

// Where `p` lies along the polyline `s`, measured from its start, when it
// lies on it (within `tolerance`); negative otherwise.
double DistanceAlong(const Sketch& s, Vec2 p, double tolerance) {
  // Each segment is tried in turn, with p projected onto it and clamped to its ends. For (0,0),
  // (4,0), (4,3) and p = (4,1), the first segment misses by 1 and adds 4 to walked; the second
  // matches at t = 1/3 of length 3, giving 5. The earliest match wins where a stroke meets itself,
  // and a segment of no length uses t = 0 to avoid dividing by zero.
  double walked = 0;
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    glm::dvec2 a(s[i]), b(s[i + 1]), q(p);
    double len = glm::length(b - a);
    double t = len > 0 ? glm::clamp(glm::dot(q - a, b - a) / (len * len), 0.0, 1.0) : 0.0;
    if (glm::length(a + (b - a) * t - q) <= tolerance) return walked + t * len;
    walked += len;
  }
  return -1;
}

TEST(SketchBudget, RepeatsGoAndLongSketchesAreResampledToTheLimit) {
  const Sketch wave = [] {
    Sketch s;
    for (int i = 0; i < 1000; ++i) s.emplace_back(float(i) * 0.5f, 8 * std::sin(float(i) * 0.05f));
    return s;
  }();
  Sketch doubled;
  for (const Vec2& p : wave) doubled.insert(doubled.end(), {p, p});
  // A stroke of the most points a panel keeps, crowded into a speck but
  // for its last point, one step away.
  Sketch speck;
  // The moduli 7 and 5 make neighbouring points always differ, so none counts as a repeat. With a
  // spacing of 0.5 only the first and last points survive; with none, the 120 points are at the
  // limit and stay as they are.
  for (int i = 0; i < 119; ++i) speck.emplace_back(0.001f * float(i % 7), 0.001f * float(i % 5));
  speck.emplace_back(1.0f, 0.0f);
  // Only neighbours count as repeats: in "runs of repeats" the closing {1, 1} stays, so 7 points
  // become 4. A limit of 0 means no limit. Spacing drops only points strictly closer than it:
  // steps of 0.5 all stay, while 41 points 0.4 apart keep every second one, 21 in all. The closing
  // bracket in the "no limit" text shows that no resampling is reported after the repeats.
  struct Case {
    const char* name;
    Sketch in;
    size_t limit;
    float spacing;
    size_t kept;
    const char* says;  // in the warning; none: no warning, sketch unchanged
  } cases[] = {
      {"one point repeated 1000 times", Sketch(1000, Vec2(-300, -400)), 120, 0, 1, "999 repeated points dropped"},
      {"runs of repeats", {{1, 1}, {1, 1}, {2, 1}, {2, 1}, {2, 1}, {3, 0}, {1, 1}}, 120, 0, 4, "3 repeated points"},
      {"a 1000-point wave", wave, 120, 0, 120, "resampled evenly along the stroke to at most 120"},
      {"every point twice", doubled, 120, 0, 120, "1000 repeated points dropped, then resampled"},
      {"no limit", doubled, 0, 0, 1000, "1000 repeated points dropped)"},
      {"exactly at the limit", Line(120, {0, 0}, {1, 0.5f}), 120, 0.5f, 120, nullptr},
      {"a single point", {{4, 5}}, 120, 0.5f, 1, nullptr},
      {"a limit of two", Line(50, {0, 0}, {1, 1}), 2, 0, 2, "to at most 2"},
      {"a limit of one", Line(50, {0, 0}, {1, 1}), 1, 0, 1, "to at most 1"},
      {"a speck", speck, 120, 0.5f, 2, "points closer than 0.5 to the one before dropped"},
      {"a speck without a spacing", speck, 120, 0, 120, nullptr},
      {"steps of exactly the spacing", Line(40, {0, 0}, {0.5f, 0}), 120, 0.5f, 40, nullptr},
      {"steps just under the spacing", Line(41, {0, 0}, {0.4f, 0}), 120, 0.5f, 21, "20 points closer than 0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sketch s = c.in;
    Log::Capture log;
    // Budget returns true exactly when it changed the sketch, which here goes with a warning being
    // logged.
    EXPECT_EQ(DataManager::Budget(s, 7, c.limit, c.spacing), c.says != nullptr);
    EXPECT_EQ(s.size(), c.kept);
    for (size_t i = 1; i < s.size(); ++i) EXPECT_NE(s[i], s[i - 1]) << i;
    EXPECT_EQ(s.front(), c.in.front());
    // A limit of one keeps only the first point, so the last can be asked for only when two or
    // more remain.
    if (c.kept > 1) {
      EXPECT_EQ(s.back(), c.in.back());
    }
    if (!c.says) {
      EXPECT_EQ(s, c.in);
      EXPECT_TRUE(log.Lines().empty());
      continue;
    }
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Warnings(), 1);
    const std::string& text = log.Lines()[0].text;
    // The message gives the index passed in and both sizes; for "every point twice" it reads
    // "sketch 7 of 2000 points kept as 120".
    EXPECT_NE(text.find("sketch 7 of " + std::to_string(c.in.size()) + " points kept as " + std::to_string(c.kept)),
              std::string::npos) << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
  }
}

TEST(SketchBudget, ResampledPointsLieEvenlyOnTheStroke) {
  // Crowded at its start, sparse at its end, with a corner: the kept points
  // follow the stroke, one even step apart along it.
  Sketch s;
  // The gaps grow from 1/300 to about 2 units, ending at x = 298.003; the next loop then climbs
  // 150 in steps of 0.5. Choosing every n-th point would therefore give uneven steps.
  for (int i = 0; i < 300; ++i) s.emplace_back(float(i * i) / 300.0f, 0);
  for (int i = 1; i <= 300; ++i) s.emplace_back(299.0f * 299.0f / 300.0f, float(i) * 0.5f);
  const Sketch stroke = s;
  ASSERT_TRUE(DataManager::Budget(s, 0, 31, 0));
  ASSERT_EQ(s.size(), 31u);
  // The length is about 448, and 31 points leave 30 gaps, so the kept points should lie about
  // 14.93 apart. They are measured against the untouched copy: one that cut the corner would be
  // off the line, return -1 and fail.
  const double length = DistanceAlong(stroke, stroke.back(), 1e-3);
  for (size_t k = 0; k < s.size(); ++k)
    EXPECT_NEAR(DistanceAlong(stroke, s[k], 1e-3), length * double(k) / 30.0, 1e-2) << k;
}

TEST(SketchBudget, TheLargestCoordinatesStayFinite) {
  const float big = std::numeric_limits<float>::max();
  Sketch s;
  // x runs from the lowest float to the highest while y flips between the two extremes, so the
  // length of a single segment is already beyond what a float can hold. The sum is done in double,
  // and the check below makes sure the input itself is finite.
  for (int i = 0; i <= 400; ++i) s.emplace_back(float(-double(big) + double(big) / 200 * i), (i % 2) ? big : -big);
  const Sketch in = s;
  ASSERT_TRUE(math::IsFinite(in.back()));
  ASSERT_TRUE(DataManager::Budget(s, 0, 120, 0));
  ASSERT_LE(s.size(), 120u);
  ASSERT_GE(s.size(), 2u);
  for (const Vec2& p : s) EXPECT_TRUE(math::IsFinite(p)) << p.x << ", " << p.y;
  EXPECT_EQ(s.front(), in.front());
  EXPECT_EQ(s.back(), in.back());
}

// The library packaged with the game: enough arm shapes, each laid out the
// way the panel records a stroke (evenly spaced x, y points).
TEST(PackagedLibrary, HoldsEvenlySpacedArmSketches) {
  PlatformConfig c;
  c.assetsDir = std::string(INKFIST_SOURCE_DIR) + "/assets";
  c.dataDir = MakeTempDir("packaged");
  c.volatilePreferences = true;
  Platform platform(c);
  std::optional<FloatJagged3> lib = DataManager::load(platform, "lastDrawn");
  ASSERT_TRUE(lib);
  EXPECT_GE(lib->Count(), 16u);
  for (size_t i = 0; i < lib->Count(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_FALSE(lib->IsNull(i));
    // Three points are the fewest that give a second gap to compare with the first.
    ASSERT_GE(lib->Count(i), 3u);
    float step = -1;
    for (size_t j = 0; j < lib->Count(i); ++j) {
      ASSERT_FALSE(lib->IsNull(i, j));
      auto p = lib->At(i, j);
      ASSERT_EQ(p.size(), 2u);
      ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]));
      if (j == 0) continue;
      auto q = lib->At(i, j - 1);
      float d = std::hypot(p[0] - q[0], p[1] - q[1]);
      // The negative step means none is measured yet. The first gap of each sketch sets it, and
      // every later gap must match it within 1%.
      if (step < 0) step = d;
      EXPECT_NEAR(d, step, step * 0.01f);
    }
  }
  std::error_code ec;
  fs::remove_all(c.dataDir, ec);
}

// Every packaged sketch is already within what a stroke on the arena's
// panel can be: the level loads the game's own library exactly as stored.
class ArenaLibraryTest : public EngineTest {};

TEST_F(ArenaLibraryTest, PackagedSketchesLoadUnchanged) {
  std::optional<FloatJagged3> stored = DataManager::load(engine->platform, "lastDrawn");
  ASSERT_TRUE(stored);
  // Capturing starts before the scene loads, because the check at the end looks for messages
  // logged during that load.
  Log::Capture log;
  scene().LoadNow(Scene::IndexOf("arena"));
  Frames(1);
  UIDrawer* panel = UIDrawer::uiDrawer.In(scene()).Get();
  ASSERT_TRUE(panel && panel->library && panel->shapeList());
  EXPECT_EQ(panel->library->pointLimit, SceneKit::kArenaStrokePoints);
  EXPECT_EQ(panel->particleLimit, SceneKit::kArenaStrokePoints);
  // The library's spacing is half the step between drawn points, so a sketch recorded at the full
  // step stays clear of it even with some rounding.
  EXPECT_EQ(panel->library->minSpacing, SceneKit::kArenaStrokeStep / 2);
  EXPECT_FLOAT_EQ(panel->drawDistanceTreshold * panel->scaleFactor, SceneKit::kArenaStrokeStep);
  const auto& shapes = *panel->shapeList();
  ASSERT_EQ(shapes.size(), stored->Count());
  for (size_t i = 0; i < shapes.size(); ++i) {
    Sketch raw;
    for (size_t j = 0; j < stored->Count(i); ++j) raw.emplace_back(stored->At(i, j)[0], stored->At(i, j)[1]);
    // Compared exactly and not within a tolerance: any dropped or resampled point would show here.
    EXPECT_EQ(shapes[i], raw) << "sketch " << i;
  }
  EXPECT_FALSE(log.Contains("sketch library:"));
}

}  // namespace
