/*
 * Runs the sketches command inside the test process and checks its exit status, what it prints and
 * the files it leaves. Sketches() captures both output streams, while SketchesToFullDisk() points
 * standard output at a device that refuses writes. Inputs are reference files from the source tree
 * or libraries built in memory and written to a temporary folder made for each test. The expected
 * statuses follow one scheme: 0 for success, 1 with a single error line for files that cannot be
 * used, 2 with the usage text for wrong arguments.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "app/commands/Commands.h"
#include "core/nrbf/FloatJagged3Json.h"
#include "core/nrbf/NrbfReader.h"
#include "core/nrbf/NrbfWriter.h"
#include "core/platform/Files.h"
#include "support/TestEngine.h"

namespace fs = std::filesystem;

namespace {

const std::string kData = std::string(INKFIST_SOURCE_DIR) + "/tests/nrbf/data/";
const std::string kAssets = std::string(INKFIST_SOURCE_DIR) + "/assets/";

struct ToolRun {
  int status;
  std::string out, err;
};

// Takes the arguments by value because the command expects its own name in front. GoogleTest
// allows one capture per stream at a time, so both are closed again before returning.
ToolRun Sketches(std::vector<std::string> args) {
  args.insert(args.begin(), "sketches");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int status = RunSketchesCommand(args);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  return {status, out, err};
}

// An ASSERT in a helper returns from the helper only: a failed write marks the test as failed, but
// the caller carries on.
void Put(const std::string& path, const std::string& text) { ASSERT_TRUE(Files::WriteAtomic(path, text)); }

// An unreadable file gives the same empty string as an empty one, so tests that care whether a
// file is there ask fs::exists.
std::string Text(const std::string& path) {
  auto b = Files::ReadAll(path);
  return b ? std::string(b->begin(), b->end()) : std::string();
}

class SketchesCommand : public ::testing::Test {
 protected:
  void SetUp() override { dir = MakeTempDir("sketches"); }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string dir;
};

TEST_F(SketchesCommand, DumpAndPackMatchTheReferenceStreams) {
  for (const char* name : {"empty_library", "two_sketches", "three_sketches"}) {
    SCOPED_TRACE(name);
    ToolRun dump = Sketches({"dump", kData + name + ".bytes"});
    EXPECT_EQ(dump.status, 0) << dump.err;
    // Compared byte for byte, so the layout of the text and its final newline are part of what is
    // fixed here.
    EXPECT_EQ(dump.out, Text(kData + name + ".json"));
    ToolRun pack = Sketches({"pack", kData + name + ".json", dir + "/out.bytes"});
    EXPECT_EQ(pack.status, 0) << pack.err;
    EXPECT_EQ(Text(dir + "/out.bytes"), Text(kData + name + ".bytes"));
  }
}

// The tool with its standard output on a full disk.
ToolRun SketchesToFullDisk(std::vector<std::string> args) {
  args.insert(args.begin(), "sketches");
  // Text still buffered from earlier must go out now, or it would be written to the full device.
  std::fflush(stdout);
  int saved = ::dup(1);
  // On Linux every write to this device fails with ENOSPC, as on a disk without space.
  int full = ::open("/dev/full", O_WRONLY);
  EXPECT_GE(full, 0);
  ::dup2(full, 1);
  ::close(full);
  testing::internal::CaptureStderr();
  int status = RunSketchesCommand(args);
  std::string err = testing::internal::GetCapturedStderr();
  // Whatever is left in the buffer has to be flushed while descriptor 1 is still the full device;
  // after the restore it would turn up in the real output.
  std::fflush(stdout);
  // The failed writes set the stream's error flag, which stays set until cleared and would spoil
  // later tests that use stdout.
  std::clearerr(stdout);
  ::dup2(saved, 1);
  ::close(saved);
  return {status, "", err};
}

// A library of `sketches` references to one sketch of `points` points.
std::vector<uint8_t> SharedLibrary(int sketches, int points) {
  FloatJagged3 lib;
  lib.AddOuter();
  for (int j = 0; j < points; ++j) lib.AddInner(std::vector<float>{float(j) * 0.25f, -float(j)});
  // Starts at 1 because sketch 0 holds the real points. The others only refer to it, so the stream
  // hardly grows with the number of sketches while the printed text repeats every point.
  for (int i = 1; i < sketches; ++i) lib.AddSharedOuter(0);
  return NrbfWriter::Write(lib);
}

TEST_F(SketchesCommand, DumpToAFullDiskSaysSoWithStatusOne) {
  // Small enough to sit in the output buffer, and big enough to overflow it.
  std::vector<uint8_t> big = SharedLibrary(40, 2000);
  ASSERT_TRUE(Files::WriteAtomic(dir + "/big.bytes", big.data(), big.size()));
  for (const std::string& file : {kData + "two_sketches.bytes", dir + "/big.bytes"}) {
    SCOPED_TRACE(file);
    ToolRun r = SketchesToFullDisk({"dump", file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "inkfist: sketches: standard output: cannot write the text: No space left on device\n");
  }
}

TEST_F(SketchesCommand, DumpWritesSharedLibrariesWithinTheBudgetAndRefusesBlowUps) {
  // 40 sketches sharing 2,000 points: 48 KB of stream, about 1 MB of text.
  std::vector<uint8_t> shared = SharedLibrary(40, 2000);
  ASSERT_TRUE(Files::WriteAtomic(dir + "/shared.bytes", shared.data(), shared.size()));
  ToolRun r = Sketches({"dump", dir + "/shared.bytes"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, FloatJagged3Json::Print(*NrbfReader::Read(shared).value) + "\n");
  // Shows that the text limit is not a small multiple of the input: 16 times 48 KB is already
  // about 770 KB.
  EXPECT_GT(r.out.size(), 16 * shared.size());

  // 2,000 sketches of the same: would print about 50 MB.
  std::vector<uint8_t> blowUp = SharedLibrary(2000, 2000);
  ASSERT_TRUE(Files::WriteAtomic(dir + "/blowup.bytes", blowUp.data(), blowUp.size()));
  // Past the 1 GiB limit, refused from its size alone.
  std::filesystem::resize_file((std::ofstream(dir + "/huge.bytes"), dir + "/huge.bytes"), (size_t(1) << 30) + 1);
  struct Case {
    const char* file;
    const char* says;
  } cases[] = {
      {"blowup.bytes", "past its value budget"},
      {"huge.bytes", "huge.bytes: file too large: 1073741825 bytes, more than the 1 GiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    r = Sketches({"dump", dir + "/" + c.file});
    EXPECT_EQ(r.status, 1);
    // The refusal has to come before the first character is printed, so no partial text reaches
    // the output.
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

TEST_F(SketchesCommand, PackagedLibraryIsPackedFromItsSource) {
  ToolRun pack = Sketches({"pack", kAssets + "sketches/lastDrawn.json", dir + "/lib.bytes"});
  ASSERT_EQ(pack.status, 0) << pack.err;
  // Ties the packaged library to its JSON source: changing either one without repacking fails
  // here.
  EXPECT_EQ(Text(dir + "/lib.bytes"), Text(kAssets + "lastDrawn.bytes"));
  // And a dump packs back to the same bytes.
  ToolRun dump = Sketches({"dump", kAssets + "lastDrawn.bytes"});
  ASSERT_EQ(dump.status, 0);
  ASSERT_TRUE(Files::WriteAtomic(dir + "/lib.json", dump.out));
  ASSERT_EQ(Sketches({"pack", dir + "/lib.json", dir + "/again.bytes"}).status, 0);
  EXPECT_EQ(Text(dir + "/again.bytes"), Text(kAssets + "lastDrawn.bytes"));
}

TEST_F(SketchesCommand, FilesThatAreNotLibrariesGiveOneLineAndStatusOne) {
  std::string good = Text(kData + "three_sketches.bytes");
  // Cutting after 100 bytes makes the reader run out at offset 100, the position the messages must
  // name.
  ASSERT_TRUE(Files::WriteAtomic(dir + "/cut.bytes", good.substr(0, 100)));
  // Offsets count from 0, which puts the x at byte 11.
  ASSERT_TRUE(Files::WriteAtomic(dir + "/bad.json", std::string("[[[1,2],[3,x]]]")));
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"dump", kData + "string_root.bytes"}, "not a float[][][] at byte 17"},
      {{"dump", dir + "/cut.bytes"}, "at byte 100"},
      {{"show", dir + "/cut.bytes", "--out", dir + "/x.png"}, "at byte 100"},
      {{"dump", dir + "/missing.bytes"}, "cannot read"},
      {{"pack", dir + "/bad.json", dir + "/x.bytes"}, "byte 11: expected a number"},
      {{"pack", dir + "/missing.json", dir + "/x.bytes"}, "cannot read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    ToolRun r = Sketches(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  // A run that fails must not leave a target file behind, not even an empty one.
  EXPECT_FALSE(fs::exists(dir + "/x.bytes"));
  EXPECT_FALSE(fs::exists(dir + "/x.png"));
}

TEST_F(SketchesCommand, WrongUsageGivesUsageAndStatusTwo) {
  for (auto args : std::vector<std::vector<std::string>>{
           {}, {"draw"}, {"dump"}, {"dump", "a", "b"}, {"pack", "a"}, {"show", "a"}, {"show", "--out", "p.png"},
           {"show", "a", "--out"}, {"show", "a", "--out", "p", "--out", "q"}, {"show", "a", "b", "--out", "p"}}) {
    ToolRun r = Sketches(args);
    EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args[0]);
    EXPECT_NE(r.err.find("usage: inkfist"), std::string::npos);
  }
}

TEST_F(SketchesCommand, PackAndShowWriteOnlyRegularFilesInFoldersThatExist) {
  Put(dir + "/kept", "kept");
  fs::create_symlink(dir + "/kept", dir + "/link");
  // Opening a pipe for writing normally waits for a reader, and there is none here, so the command
  // must look at the kind of file before it opens it.
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
  fs::create_directory(dir + "/folder");
  struct Case {
    const char* target;
    const char* says;
  } cases[] = {
      {"link", "a symbolic link, not a regular file"},
      {"fifo", "a pipe, not a regular file"},
      {"folder", "a folder, not a regular file"},
      {"missing/deeper/out", "does not exist"},
  };
  for (const Case& c : cases) {
    const std::string out = dir + "/" + c.target;
    // Both subcommands that write a file must refuse each target in the same way.
    for (std::vector<std::string> args : {std::vector<std::string>{"pack", kData + "two_sketches.json", out},
                                          std::vector<std::string>{"show", kData + "two_sketches.bytes", "--out", out}}) {
      SCOPED_TRACE(args[0] + " " + c.target);
      ToolRun r = Sketches(args);
      EXPECT_EQ(r.status, 1);
      // rfind with position 0 matches only at the start, so this checks that the line begins with
      // the target's path.
      EXPECT_EQ(r.err.rfind("inkfist: sketches: " + out + ": ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
  // The refused targets are as they were: the link is not replaced or written through, and missing
  // parent folders are not created.
  EXPECT_TRUE(fs::is_symlink(dir + "/link"));
  EXPECT_EQ(Text(dir + "/kept"), "kept");
  EXPECT_TRUE(fs::is_fifo(dir + "/fifo"));
  EXPECT_TRUE(fs::is_empty(dir + "/folder"));
  EXPECT_FALSE(fs::exists(dir + "/missing"));
}

TEST_F(SketchesCommand, ShowDrawsEverySketchInItsOwnNumberedCell) {
  // Five sketches, one of them null: a 3 x 2 grid with the last cell empty.
  FloatJagged3 lib;
  for (int i = 0; i < 5; ++i) {
    if (i == 3) {
      lib.AddNullOuter();
      continue;
    }
    lib.AddOuter();
    // Even sketches are flat lines with y = 0 throughout, so their height is zero and the scaling
    // must cope with that; odd ones zigzag between 0 and 2.
    for (int j = 0; j < 10 + i; ++j) lib.AddInner(std::vector<float>{float(j), float(i % 2 ? j % 3 : 0)});
  }
  std::vector<uint8_t> bytes = NrbfWriter::Write(lib);
  ASSERT_TRUE(Files::WriteAtomic(dir + "/lib.bytes", bytes.data(), bytes.size()));
  ToolRun r = Sketches({"show", dir + "/lib.bytes", "--out", dir + "/lib.png"});
  ASSERT_EQ(r.status, 0) << r.err;

  int w = 0, h = 0, n = 0;
  // The last argument asks for three channels whatever the file holds, which is why pixels are
  // addressed in steps of 3 and n is not used.
  stbi_uc* px = stbi_load((dir + "/lib.png").c_str(), &w, &h, &n, 3);
  ASSERT_TRUE(px);
  EXPECT_EQ(w, 600);
  EXPECT_EQ(h, 400);
  // Count stroke ink (dark blue) in each cell.
  auto ink = [&](int cell) {
    // Cells run row by row, 200 pixels square: cell 4 is column 1, row 1, so it starts at (200,
    // 200).
    int cx = (cell % 3) * 200, cy = (cell / 3) * 200, count = 0;
    // The top 30 rows and the left 2 columns are left out, so nothing drawn there counts as
    // stroke.
    for (int y = cy + 30; y < cy + 200; ++y)
      for (int x = cx + 2; x < cx + 200; ++x) {
        const stbi_uc* p = px + (size_t(y) * size_t(w) + size_t(x)) * 3;
        if (p[2] > 90 && p[0] < 80 && p[1] < 90) ++count;
      }
    return count;
  };
  for (int cell : {0, 1, 2, 4}) EXPECT_GT(ink(cell), 200) << cell;
  EXPECT_EQ(ink(3), 0) << "a null sketch is crossed out, not drawn";
  EXPECT_EQ(ink(5), 0);
  stbi_image_free(px);
}

}  // namespace
