#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/input/Input.h"
#include "core/platform/Files.h"
#include "core/platform/Log.h"
#include "core/platform/Preferences.h"
#include "core/platform/Random.h"
#include "support/TestEngine.h"

namespace {

TEST(Preferences, KeepValuesAcrossInstances) {
  std::string dir = MakeTempDir("prefs");
  {
    Preferences p(dir + "/prefs.txt");
    EXPECT_FALSE(p.HasKey("level"));
    EXPECT_EQ(p.GetInt("level"), 0);
    p.SetInt("level", 3);
  }
  Preferences again(dir + "/prefs.txt");
  EXPECT_EQ(again.GetInt("level"), 3);
  std::filesystem::remove_all(dir);
}

TEST(Preferences, DamagedFilesReadAsEmptyWithOneWarningAndAreReplaced) {
  const std::vector<std::string> damaged = {
      "garbage\n",
      "inkfist-prefs 1\nlevel=3\n",          // truncated: no end line
      "inkfist-prefs 1\nlevel=abc\nend\n",   // not a number
      "inkfist-prefs 1\nlevel=99999999999\nend\n",
      std::string("inkfist-prefs 1\nlev\0el=1\nend\n", 29),
  };
  for (const auto& content : damaged) {
    std::string dir = MakeTempDir("prefs");
    std::string path = dir + "/prefs.txt";
    std::ofstream(path, std::ios::binary) << content;
    Log::Capture cap;
    Preferences p(path);
    EXPECT_FALSE(p.HasKey("level")) << content;
    EXPECT_EQ(p.GetInt("level", 0), 0);
    EXPECT_EQ(cap.Warnings(), 1) << content;
    p.SetInt("level", 1);
    Preferences again(path);
    EXPECT_EQ(again.GetInt("level"), 1);
    std::filesystem::remove_all(dir);
  }
}

TEST(Files, AtomicWriteLeavesNoTemporaryAndRefusesBadNames) {
  std::string dir = MakeTempDir("files");
  ASSERT_TRUE(Files::WriteAtomic(dir + "/a/b.txt", std::string("hello")));
  auto back = Files::ReadAll(dir + "/a/b.txt");
  ASSERT_TRUE(back);
  EXPECT_EQ(std::string(back->begin(), back->end()), "hello");
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir + "/a")) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
  for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "x..y"}) EXPECT_FALSE(Files::IsPlainName(bad)) << bad;
  EXPECT_TRUE(Files::IsPlainName("lastDrawn"));
  std::filesystem::remove_all(dir);
}

TEST(RandomSource, DrawsStayInTheirBoundsAndRepeatWithTheSeed) {
  Random a(42), b(42);
  bool sawLow = false;
  for (int i = 0; i < 20000; ++i) {
    float f = a.Range(-0.5f, 0.5f);
    ASSERT_GE(f, -0.5f);
    ASSERT_LE(f, 0.5f);
    int k = a.Range(0, 3);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 3);
    sawLow |= k == 0;
    b.Range(-0.5f, 0.5f);
    b.Range(0, 3);
  }
  EXPECT_TRUE(sawLow);
  EXPECT_EQ(a.NextU64(), b.NextU64());
  EXPECT_EQ(a.Range(5, 5), 5);
}

TEST(InputSampling, TouchesHavePhasesAndDriveThePointer) {
  Input in;
  in.FeedTouch(3, TouchPhase::Began, {10, 20});
  in.Sample();
  ASSERT_EQ(in.TouchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
  EXPECT_TRUE(in.GetMouseButtonDown(0));
  EXPECT_EQ(in.PointerPosition(), Vec2(10, 20));
  in.Sample();
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_TRUE(in.GetMouseButton(0));
  in.FeedTouch(3, TouchPhase::Moved, {15, 20});
  in.Sample();
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(in.GetTouch(0).deltaPosition, Vec2(5, 0));
  EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 0.5f);
  in.FeedTouch(3, TouchPhase::Ended, {15, 20});
  in.Sample();
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(in.GetMouseButtonUp(0));
  in.Sample();
  EXPECT_EQ(in.TouchCount(), 0);

  // A finger that was never seen to begin presses nothing.
  in.FeedTouch(8, TouchPhase::Moved, {70, 70});
  in.Sample();
  EXPECT_FALSE(in.GetMouseButton(0));
  EXPECT_EQ(in.TouchCount(), 0);

  in.touchDrivesPointer = false;
  in.FeedTouch(1, TouchPhase::Began, {50, 50});
  in.Sample();
  EXPECT_FALSE(in.GetMouseButton(0));
  EXPECT_EQ(in.PointerPosition(), Vec2(15, 20));
}

}  // namespace
