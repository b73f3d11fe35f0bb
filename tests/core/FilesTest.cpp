#include "core/platform/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "support/TestEngine.h"

namespace {

namespace fs = std::filesystem;

std::string Text(const std::string& path) {
  auto b = Files::ReadAll(path);
  return b ? std::string(b->begin(), b->end()) : std::string("(unreadable)");
}

void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Every name in `dir`, so a test sees temporaries left behind.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Holds the file size limit at `bytes` for a scope: writes past it fail as
// on a full disk.
class SizeLimit {
 public:
  explicit SizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &before_);
    rlimit lower = before_;
    lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~SizeLimit() { setrlimit(RLIMIT_FSIZE, &before_); }

 private:
  rlimit before_;
};

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = MakeTempDir("files"); }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  std::string dir;
};

TEST_F(FilesTest, OutputsReplaceOnlyRegularFilesInFoldersThatExist) {
  Put(Path("kept"), "kept");
  fs::create_symlink(Path("kept"), Path("link"));
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  fs::create_directory(Path("folder"));
  // A node of the same device as /dev/full; made only where that is allowed.
  const bool device = mknod(Path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  struct Case {
    std::string target, says;
  } cases[] = {
      {"link", "a symbolic link, not a regular file"},
      {"fifo", "a pipe, not a regular file"},
      {"folder", "a folder, not a regular file"},
      {"full", "a device, not a regular file"},
      {"missing/out.png", "the folder " + Path("missing") + " does not exist"},
      {"missing/deeper/out.png", "does not exist"},
      {"kept/out.png", Path("kept") + " is not a folder"},
      {"folder/", "names a folder"},
  };
  const std::vector<std::string> before = Names(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    if (c.target == "full" && !device) continue;
    std::string why;
    EXPECT_FALSE(Files::CheckOutput(Path(c.target), why));
    why.clear();
    EXPECT_FALSE(Files::WriteOutput(Path(c.target), "new", why));
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
  }
  EXPECT_EQ(Names(dir), before);  // nothing made, nothing left behind
  EXPECT_TRUE(fs::is_symlink(Path("link")));
  EXPECT_EQ(Text(Path("kept")), "kept");
  EXPECT_TRUE(fs::is_fifo(Path("fifo")));
  if (device) {
    EXPECT_TRUE(fs::is_character_file(Path("full")));
  }
  EXPECT_TRUE(fs::is_empty(Path("folder")));

  // A regular file is replaced, and a new one made in a folder that exists.
  std::string why;
  EXPECT_TRUE(Files::WriteOutput(Path("kept"), "new", why)) << why;
  EXPECT_TRUE(Files::WriteOutput(Path("folder/new"), "made", why)) << why;
  EXPECT_EQ(Text(Path("kept")), "new");
  EXPECT_EQ(Names(Path("folder")), std::vector<std::string>{"new"});
}

TEST_F(FilesTest, SeveralOutputsGoInPlaceTogetherOrNotAtAll) {
  Put(Path("a"), "old a");
  Put(Path("b"), "old b");
  const std::string small(100, 's'), large(20000, 'l');
  std::string why;
  {  // The disk fills up on the second file: the first is not put in place either.
    SizeLimit full(8192);
    const Files::Output outputs[] = {{Path("a"), small}, {Path("b"), large}};
    EXPECT_FALSE(Files::WriteOutputs(outputs, why));
  }
  EXPECT_NE(why.find("cannot write"), std::string::npos) << why;
  EXPECT_EQ(Text(Path("a")), "old a");
  EXPECT_EQ(Text(Path("b")), "old b");
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"a", "b"}));

  // A refused second target stops the first before anything is written.
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
  const Files::Output refused[] = {{Path("a"), small}, {Path("pipe"), small}};
  EXPECT_FALSE(Files::WriteOutputs(refused, why));
  EXPECT_EQ(Text(Path("a")), "old a");
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"a", "b", "pipe"}));

  const Files::Output both[] = {{Path("a"), small}, {Path("b"), large}};
  ASSERT_TRUE(Files::WriteOutputs(both, why)) << why;
  EXPECT_EQ(Text(Path("a")), small);
  EXPECT_EQ(Text(Path("b")), large);
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"a", "b", "pipe"}));
}

}  // namespace
