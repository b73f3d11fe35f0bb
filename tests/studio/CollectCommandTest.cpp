/*
 * Runs the real `inkfist` program as a separate process and checks its exit status, its printed
 * lines and its HTTP answers. Runs that end by themselves go through RunProgram; a collector that
 * keeps serving is held by RunningCollector, which forks it and sends its output to a file. A test
 * reads the port from that output, posts events, then stops the program with a signal. Port has to
 * come before the first request, because these collectors listen on port 0 and only their output
 * tells which port they got.
 */
#include <gtest/gtest.h>

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "support/RunProgram.h"
#include "support/TestEngine.h"
#include "tests/studio/EventFixture.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// `inkfist collect ...` running in the background, its output in a file.
class RunningCollector {
 public:
  RunningCollector(const std::string& dir, std::vector<std::string> args, const std::string& token = {})
      : out_(dir + "/collect-" + std::to_string(++runs_) + ".out") {
    // Made before the program starts, so that no earlier run's lines are read.
    std::ofstream(out_).flush();
    pid_ = fork();
    if (pid_ == 0) {
      // Both streams end in the one file: stdout is reopened on it and descriptor 2 becomes a
      // copy, so error messages show in Output() too.
      FILE* f = std::freopen(out_.c_str(), "w", stdout);
      dup2(fileno(f), 2);
      // Set after the fork, so the test process and later runs keep their own environment.
      if (!token.empty()) setenv("INKFIST_COLLECT_TOKEN", token.c_str(), 1);
      std::vector<char*> argv;
      std::string program = ProgramPath(), collect = "collect";
      argv.push_back(program.data());
      argv.push_back(collect.data());
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      // Reached only when execv fails. _exit skips the exit handlers and buffered output inherited
      // from the test process.
      _exit(127);
    }
  }
  ~RunningCollector() {
    // status_ stays negative until the child is reaped. After that the pid may belong to another
    // process, so it must not be signalled.
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The port from its first line, or 0 when it did not start.
  int Port() {
    // The space after the digits matters: a half-written line ending in `:87` does not match, so a
    // cut-off port is not returned.
    const std::regex line("Collecting on http://[^ ]*:([0-9]+) ");
    for (int i = 0; i < 200; ++i) {
      std::smatch m;
      const std::string text = Output();
      if (std::regex_search(text, m, line)) return std::stoi(m[1]);
      if (waitpid(pid_, &status_, WNOHANG) == pid_) return 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }
  // Sends the signal and waits (up to 10 s) for the exit status.
  int Stop(int signal) {
    kill(pid_, signal);
    for (int i = 0; i < 200; ++i) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = st;
        // Death by a signal becomes 128 plus its number: an unhandled SIGTERM (15) gives 143 and
        // cannot pass for an orderly exit with 0.
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // status_ is still -1 here, so the destructor kills the program that did not stop.
    return -1;
  }
  std::string Output() const { return ReadFile(out_); }

 private:
  static inline int runs_ = 0;
  std::string out_;
  pid_t pid_ = -1;
  int status_ = -1;
};

// Gives each test its own directory. A RunningCollector is a local of the test body, so it is
// destroyed, and its program ended, before TearDown removes the files.
class CollectCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = MakeTempDir("collect-command"); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir;
};

TEST_F(CollectCommandTest, RefusesUnsafeOrWrongSetUps) {
  std::ofstream(dir + "/token") << "tok\n";
  const std::string db = ShellQuote(dir + "/e.sqlite");
  struct Case {
    std::string args;
    // `env -u` takes the variable away, so that a token in the tester's own environment cannot
    // satisfy the case that must lack one.
    std::string env;
    int status;
    const char* says;
  } cases[] = {
      {"collect --db " + db + " --listen 0.0.0.0:0", "", 2, "add --public to mean it"},
      {"collect --db " + db + " --listen 192.0.2.1:0 --public", "env -u INKFIST_COLLECT_TOKEN", 2,
       "needs a write token"},
      {"collect --db " + db + " --token tok", "", 2, "not taken on the command line"},
      {"collect --listen 127.0.0.1:0", "", 2, "--db is required"},
      {"collect --db " + db + " --listen 127.0.0.1", "", 2, "HOST:PORT"},
      {"collect --db " + db + " --token-file " + ShellQuote(dir + "/none"), "", 1, "cannot read the token file"},
      {"collect --db clickhouse://127.0.0.1:1/a-b", "", 1, "letters, digits and underscores"},
      {"collect --db " + ShellQuote(dir + "/no/such/dir/e.sqlite"), "", 1, "cannot open"},
      {"report --db " + ShellQuote(dir + "/absent.sqlite") + " --out " + ShellQuote(dir + "/r.html"), "", 1,
       "cannot open"},
      {"report --db " + db, "", 2, "--db and --out are required"},
  };
  for (const Case& c : cases) {
    ProgramResult r = RunProgram(c.args, StdErr::Fold, c.env);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/r.html"));
}

TEST_F(CollectCommandTest, ServesUntilAskedToStopAndSaysWhatItKept) {
  for (int signal : {SIGTERM, SIGINT}) {
    // The signal number gives each round a new database; with a shared one the second round's two
    // events would count as duplicates.
    const std::string db = dir + "/events-" + std::to_string(signal) + ".sqlite";
    std::ofstream(dir + "/token") << "  the-write-token\n";
    RunningCollector c(dir, {"--db", db, "--listen", "127.0.0.1:0", "--token-file", dir + "/token"});
    const int port = c.Port();
    ASSERT_GT(port, 0) << c.Output();
    EXPECT_NE(c.Output().find("write token required"), std::string::npos);
    httplib::Client client("127.0.0.1", port);
    const std::string body = fixture::Body({fixture::Line{1, 1}, fixture::Line{1, 2}});
    auto refused = client.Post("/v1/events", body, "application/x-ndjson");
    ASSERT_TRUE(refused) << httplib::to_string(refused.error());
    EXPECT_EQ(refused->status, 401);
    auto r = client.Post("/v1/events", {{"Authorization", "Bearer the-write-token"}}, body, "application/x-ndjson");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(c.Stop(signal), 0) << c.Output();
    // The batch answered with 401 adds nothing here: its two lines are not counted as refused.
    EXPECT_NE(c.Output().find("Stopped: 2 events stored, 0 duplicates, 0 lines refused"), std::string::npos)
        << c.Output();
    EXPECT_EQ(c.Output().find("the-write-token"), std::string::npos) << "the token is never printed";

    ProgramResult rep = RunProgram("report --db " + ShellQuote(db) + " --out " + ShellQuote(dir + "/r.html"));
    EXPECT_EQ(rep.status, 0) << rep.out;
    EXPECT_NE(rep.out.find("2 events, 1 players, 1 levels"), std::string::npos) << rep.out;
  }
}

TEST_F(CollectCommandTest, ListensBeyondThisMachineOnlyWhenToldAndWithAToken) {
  // This token comes from the environment, where the test above uses a file.
  RunningCollector c(dir, {"--db", dir + "/e.sqlite", "--listen", "0.0.0.0:0", "--public"}, "env-token");
  const int port = c.Port();
  ASSERT_GT(port, 0) << c.Output();
  httplib::Client client("127.0.0.1", port);
  auto refused = client.Post("/v1/events", fixture::Body({fixture::Line{}}), "application/x-ndjson");
  ASSERT_TRUE(refused) << httplib::to_string(refused.error());
  EXPECT_EQ(refused->status, 401);
  auto r = client.Post("/v1/events", {{"Authorization", "Bearer env-token"}}, fixture::Body({fixture::Line{}}),
                       "application/x-ndjson");
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(c.Stop(SIGTERM), 0);
}

}  // namespace
