/*
 * Checks the platform layer against the real file system and process limits: stored preferences,
 * whole-file and line writes, seeded random numbers, touch sampling, resource loading and
 * vibration. The preference tests put exact bytes on disk, open a Preferences on them, change a
 * value, then open a second instance to see what really reached the file. Log::Capture counts the
 * warnings along the way, so it has to exist before the object under test. Tests that touch the
 * disk work in a temporary folder of their own and remove it at the end.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <vector>

#include <sys/resource.h>

#include "core/input/Input.h"
#include "core/platform/Files.h"
#include "core/platform/Log.h"
#include "core/platform/Platform.h"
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

std::string ReadText(const std::string& path) {
  auto bytes = Files::ReadAll(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
}

// Members initialise in declaration order, so dir has to stay above path. Declared first in a
// test, it is destroyed last, after the Preferences using the folder, and it cleans up even when
// an ASSERT returns early.
struct PrefsDir {
  std::string dir = MakeTempDir("prefs");
  std::string path = dir + "/prefs.txt";
  ~PrefsDir() { std::filesystem::remove_all(dir); }
  // Binary mode keeps CR, NUL and the byte-order mark exactly as given. The temporary stream
  // closes at the end of the statement, so the content is on disk before anyone reads it.
  void Write(const std::string& content) { std::ofstream(path, std::ios::binary) << content; }
};

TEST(Preferences, FlawedFilesKeepWhatIsReadableAndAreBackedUpBeforeTheyAreReplaced) {
  struct Case {
    const char* what;
    std::string content;
    // The checks pass -1 as GetInt's default, so an absent key yields this same number.
    int level;   // -1: absent
    bool clean;  // read whole: no warning, no backup
  } cases[] = {
      {"as written", "inkfist-prefs 1\nlevel=5\nend\n", 5, true},
      {"CRLF line ends", "inkfist-prefs 1\r\nlevel=5\r\nend\r\n", 5, true},
      {"byte-order mark", "\xEF\xBB\xBFinkfist-prefs 1\nlevel=5\nend\n", 5, true},
      {"spaces around =", "inkfist-prefs 1\n  level = 5 \t\nend\n\n", 5, true},
      {"no end line", "inkfist-prefs 1\nlevel=5\n", 5, false},
      {"last line cut short", "inkfist-prefs 1\nlevel=5\nen", 5, false},
      {"last line without its newline", "inkfist-prefs 1\nlevel=5", 5, false},
      {"one bad key", std::string("inkfist-prefs 1\nlev\0el=1\nlevel=5\nend\n", 36), 5, false},
      {"one bad value", "inkfist-prefs 1\nsound=loud\nlevel=5\nbig=99999999999\nend\n", 5, false},
      {"no header", "level=5\nend\n", 5, false},
      {"repeated key, the later wins", "inkfist-prefs 1\nlevel=3\nlevel=5\nend\n", 5, false},
      {"garbage", "garbage\n", -1, false},
      {"empty", "", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrefsDir d;
    d.Write(c.content);
    // Fresh for each case, so the counts below start from zero.
    Log::Capture log;
    Preferences p(d.path);
    EXPECT_EQ(p.GetInt("level", -1), c.level);
    EXPECT_EQ(log.Warnings(), c.clean ? 0 : 1);
    EXPECT_EQ(p.GetInt("level", -1), c.level) << "the file is read once";
    EXPECT_EQ(log.Warnings(), c.clean ? 0 : 1);
    EXPECT_FALSE(Files::Exists(p.BackupPath())) << "nothing is written before a change";

    p.SetInt("wins", 7);
    EXPECT_EQ(ReadText(p.BackupPath()), c.clean ? "<none>" : c.content);
    // Drops the warning from the first read, so the count below belongs to the second instance
    // alone.
    log.Clear();
    Preferences again(d.path);
    EXPECT_EQ(again.GetInt("level", -1), c.level);
    EXPECT_EQ(again.GetInt("wins"), 7);
    EXPECT_EQ(log.Warnings(), 0) << "the replaced file reads clean: " << ReadText(d.path);
  }
}

TEST(Preferences, NoBackupNoReplacement) {
  // A folder where the backup should go: the damaged file must stay.
  PrefsDir d;
  const std::string damaged = "inkfist-prefs 1\nlevel=5\nsound=?\nend\n";
  d.Write(damaged);
  std::filesystem::create_directories(d.path + ".bak");
  Log::Capture log;
  Preferences p(d.path);
  p.SetInt("level", 6);
  EXPECT_EQ(p.GetInt("level"), 6) << "the change lives on in memory";
  EXPECT_EQ(ReadText(d.path), damaged);
  EXPECT_TRUE(log.Contains("could not be backed up"));

  // Once the backup can be made, the next change goes through.
  std::filesystem::remove(d.path + ".bak");
  // The failed attempt left the file untouched, so this retry still backs up the original bytes,
  // not a version holding level 6.
  p.SetInt("level", 7);
  EXPECT_EQ(ReadText(d.path + ".bak"), damaged);
  // p is still alive here, so the value must have been written by SetInt itself, not on
  // destruction.
  EXPECT_EQ(Preferences(d.path).GetInt("level"), 7);
}

TEST(Preferences, OversizedFileIsNotReadButMovedAside) {
  PrefsDir d;
  // One byte over the limit.
  const std::string huge(Preferences::kMaxFileBytes + 1, 'x');
  d.Write(huge);
  Log::Capture log;
  Preferences p(d.path);
  EXPECT_FALSE(p.HasKey("level"));
  EXPECT_TRUE(log.Contains("too large"));
  p.SetInt("level", 2);
  EXPECT_EQ(ReadText(d.path + ".bak"), huge);
  EXPECT_EQ(Preferences(d.path).GetInt("level"), 2);
}

TEST(Preferences, KeysThatWouldNotReadBackAreRefused) {
  PrefsDir d;
  Log::Capture log;
  Preferences p(d.path);
  // Each key would clash with the line format: '=' ends a key, outer blanks are trimmed on
  // reading, and a newline splits the entry. An inner space, as in "two words" below, survives.
  for (const char* bad : {"", "a=b", " level", "level ", "tab\tkey", "line\nbreak"}) {
    p.SetInt(bad, 1);
    EXPECT_FALSE(p.HasKey(bad)) << bad;
  }
  EXPECT_EQ(log.Warnings(), 6);
  p.SetInt("two words", 4);
  EXPECT_EQ(Preferences(d.path).GetInt("two words"), 4);
}

TEST(Files, AtomicWriteLeavesNoTemporaryAndRefusesBadNames) {
  std::string dir = MakeTempDir("files");
  // The folder "a" does not exist yet, so the write has to create it.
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

TEST(Files, AppendWritesTheWholeLineOrNothing) {
  PrefsDir d;
  const std::string path = d.dir + "/outbox.jsonl";
  ASSERT_TRUE(Files::AppendLine(path, "first"));

  // A file size limit a few bytes past the end stands in for a disk that
  // fills in the middle of a line: the write comes back short.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit tight = old;
  // "first\n" is 6 bytes, so the limit is 16: only 10 bytes of the 100-character line fit.
  // Lowering just the soft limit lets the process raise it again afterwards.
  tight.rlim_cur = std::filesystem::file_size(path) + 10;
  // By default SIGXFSZ ends the process; ignored, the write fails with an error instead.
  auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  // Starts as true so that a refused setrlimit fails the test rather than passing it without a
  // torn write.
  bool written = true;
  if (setrlimit(RLIMIT_FSIZE, &tight) == 0) {
    written = Files::AppendLine(path, std::string(100, 'x'));
    // The limit covers the whole process, so it is lifted before any check can write output.
    setrlimit(RLIMIT_FSIZE, &old);
  }
  std::signal(SIGXFSZ, oldSignal);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadText(path), "first\n") << "the torn part was cut back off";

  EXPECT_TRUE(Files::AppendLine(path, "second"));
  EXPECT_EQ(ReadText(path), "first\nsecond\n");
  EXPECT_FALSE(Files::AppendLine(d.dir, "into a folder"));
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
    // b makes the same draws in the same order, so the raw values compared after the loop must
    // match.
    b.Range(-0.5f, 0.5f);
    b.Range(0, 3);
  }
  EXPECT_TRUE(sawLow);
  EXPECT_EQ(a.NextU64(), b.NextU64());
  // An empty integer range returns its lower bound, although the upper bound is otherwise
  // excluded.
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
  // With nothing fed since the last sample, a held finger turns Stationary.
  in.Sample();
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_TRUE(in.GetMouseButton(0));
  in.FeedTouch(3, TouchPhase::Moved, {15, 20});
  in.Sample();
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(in.GetTouch(0).deltaPosition, Vec2(5, 0));
  // 5 units of movement read as 0.5 on the axis, a tenth per unit.
  EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 0.5f);
  in.FeedTouch(3, TouchPhase::Ended, {15, 20});
  in.Sample();
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(in.GetMouseButtonUp(0));
  // An ended touch stays visible for one sample, then goes.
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
  // Still where finger 3 lifted: neither finger 8 at (70, 70) nor finger 1 at (50, 50) moved the
  // pointer.
  EXPECT_EQ(in.PointerPosition(), Vec2(15, 20));
}

TEST(Platform, ResourcesAreReadWithinTheirLimitOrRefusedWithOneWarning) {
  std::string dir = MakeTempDir("assets");
  std::ofstream(dir + "/small.bytes", std::ios::binary) << "abc";
  // The comma expression first creates the empty file, which resize_file needs, then yields its
  // path.
  std::filesystem::resize_file((std::ofstream(dir + "/huge.bytes"), dir + "/huge.bytes"),
                               Platform::kMaxResourceBytes + 1);  // sparse: refused from its size alone
  std::filesystem::create_directory(dir + "/folder.bytes");
  // A readable file without the extension, next to a folder with it: loading "folder" must not
  // fall back to this one.
  std::ofstream(dir + "/folder", std::ios::binary) << "not this one";
  PlatformConfig c;
  c.dataDir = dir + "/data";
  c.assetsDir = dir;
  c.volatilePreferences = true;
  Platform platform(c);
  struct Case {
    const char* name;
    const char* bytes;  // nullptr: none
    // A missing resource is an ordinary result and stays silent; only one that exists but is
    // refused warns.
    const char* warning;
  } cases[] = {
      {"small", "abc", nullptr},
      {"huge", nullptr, "too large: 1073741825 bytes"},
      {"folder", nullptr, "not a regular file"},
      {"missing", nullptr, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Log::Capture log;
    auto b = platform.LoadResource(k.name);
    EXPECT_EQ(b.has_value(), k.bytes != nullptr);
    if (b && k.bytes) {
      EXPECT_EQ(std::string(b->begin(), b->end()), k.bytes);
    }
    EXPECT_EQ(log.Warnings(), k.warning ? 1 : 0);
    if (k.warning) {
      EXPECT_TRUE(log.Contains(k.warning));
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(PlatformVibrate, KeepsPulsesShort) {
  PlatformConfig c;
  c.volatilePreferences = true;
  Platform p(c);
  std::vector<int> pulses;
  p.vibrator = [&](int ms) { pulses.push_back(ms); };
  // -5 and 0 are raised to 1 ms, 40 passes unchanged and 100000 is cut to 1000; no call is
  // dropped.
  for (int ms : {-5, 0, 40, 100000}) p.Vibrate(ms);
  EXPECT_EQ(pulses, (std::vector<int>{1, 1, 40, 1000}));
}

}  // namespace
