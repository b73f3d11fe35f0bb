#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>


#include "core/nrbf/NrbfReader.h"
#include "core/nrbf/NrbfWriter.h"
#include "core/platform/Files.h"
#include "core/platform/Log.h"
#include "core/platform/Platform.h"
#include "sketching/DataManager.h"
#include "support/TestEngine.h"

namespace fs = std::filesystem;

namespace {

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
    platform.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::string File(const std::string& name) { return root + "/data/Resources/" + name + ".bytes"; }
  // Every file under the temporary folder.
  std::vector<std::string> AllFiles() {
    std::vector<std::string> out;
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
    ASSERT_TRUE(DataManager::Save(Library(n), "lastDrawn"));
    EXPECT_EQ(log.Count("Stream end"), 1);
    EXPECT_EQ(*Files::ReadAll(File("lastDrawn")), NrbfWriter::Write(Library(n)));

    log.Clear();
    std::optional<FloatJagged3> back = DataManager::load("lastDrawn");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, Library(n));
    EXPECT_EQ(log.Count("Stream end"), 1);
    EXPECT_EQ(log.Warnings(), 0);
  }
  // Saving a smaller library replaces the file; no temporary file is left.
  ASSERT_TRUE(DataManager::Save(Library(1), "lastDrawn"));
  EXPECT_EQ(*DataManager::load("lastDrawn"), Library(1));
  EXPECT_EQ(AllFiles(), std::vector<std::string>{"data/Resources/lastDrawn.bytes"});
}

TEST_F(DataManagerTest, LoadedLibraryPlusOneSavesAndReadsBack) {
  ASSERT_TRUE(DataManager::Save(Library(3), "lastDrawn"));
  std::optional<FloatJagged3> lib = DataManager::load("lastDrawn");
  ASSERT_TRUE(lib);
  // Rebuild it with one more sketch, as the panel does when saving.
  FloatJagged3 more;
  for (size_t i = 0; i < lib->Count(); ++i) {
    more.AddOuter();
    for (size_t j = 0; j < lib->Count(i); ++j) more.AddInner(lib->At(i, j));
  }
  more.AddOuter();
  more.AddInner(std::vector<float>{7, 8});
  ASSERT_TRUE(DataManager::Save(more, "lastDrawn"));
  std::optional<FloatJagged3> back = DataManager::load("lastDrawn");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Count(), 4u);
  EXPECT_EQ(*back, more);
}

TEST_F(DataManagerTest, NamesThatChooseTheFolderAreRefused) {
  for (const char* name : {"../lastDrawn", "a/b", "..", "", "x\\y", "..hidden"}) {
    SCOPED_TRACE(name);
    Log::Capture log;
    EXPECT_FALSE(DataManager::Save(Library(1), name));
    EXPECT_EQ(log.Warnings(), 1);
    EXPECT_EQ(log.Count("Stream end"), 0);
  }
  EXPECT_TRUE(AllFiles().empty());
}

TEST_F(DataManagerTest, FailedWriteSaysSoAndLeavesNoTemporaryFile) {
  // A folder where the file should go: the rename over it fails.
  fs::create_directories(File("lastDrawn"));
  Log::Capture log;
  EXPECT_FALSE(DataManager::Save(Library(4), "lastDrawn"));
  EXPECT_EQ(log.Warnings(), 1);
  EXPECT_EQ(log.Count("Stream end"), 0);
  EXPECT_TRUE(AllFiles().empty());
}

TEST_F(DataManagerTest, MissingOrBadResourceGivesNone) {
  {
    Log::Capture log;
    EXPECT_FALSE(DataManager::load("lastDrawn"));
    EXPECT_TRUE(log.Lines().empty()) << "a missing resource is not logged";
  }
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
    Log::Capture log;
    EXPECT_FALSE(DataManager::load("bad"));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Warnings(), 1);
    EXPECT_NE(log.Lines()[0].text.find("at byte"), std::string::npos) << log.Lines()[0].text;
    if (c.bytes == hello) EXPECT_NE(log.Lines()[0].text.find("not a float[][][]"), std::string::npos);
  }
}

// The library packaged with the game: enough arm shapes, each laid out the
// way the panel records a stroke (evenly spaced x, y points).
TEST(PackagedLibrary, HoldsEvenlySpacedArmSketches) {
  PlatformConfig c;
  c.assetsDir = std::string(INKFIST_SOURCE_DIR) + "/assets";
  c.dataDir = MakeTempDir("packaged");
  c.volatilePreferences = true;
  Platform platform(c);
  std::optional<FloatJagged3> lib = DataManager::load("lastDrawn");
  ASSERT_TRUE(lib);
  EXPECT_GE(lib->Count(), 16u);
  for (size_t i = 0; i < lib->Count(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_FALSE(lib->IsNull(i));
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
      if (step < 0) step = d;
      EXPECT_NEAR(d, step, step * 0.01f);
    }
  }
  std::error_code ec;
  fs::remove_all(c.dataDir, ec);
}

}  // namespace
