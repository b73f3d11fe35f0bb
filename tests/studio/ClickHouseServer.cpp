/*
 * Runs one clickhouse-server process for the whole test program. The first Get calls Start, which
 * writes a configuration into a directory of its own, forks the server and polls it over HTTP
 * until a query succeeds. Later calls hand out the same server, or the same reason for its
 * absence. At exit a static object calls StopAll, which ends the process and then removes the
 * directory.
 */
#include "tests/studio/ClickHouseServer.h"

#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace {
// A port nobody listens on right now.
int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  // The port stays zero, which lets the system pick a free one; getsockname then reads it back. If
  // either call fails, the result is 0.
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

// At most the last 600 bytes, to keep failure messages short. A file that cannot be opened gives
// an empty string.
std::string Tail(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  std::string t = s.str();
  return t.size() > 600 ? t.substr(t.size() - 600) : t;
}

std::unique_ptr<ClickHouseServer> gServer;
std::string gWhy;
// Set before the attempt and never cleared, so a failed start is not repeated, with its possible
// 30 s wait, for each test.
bool gTried = false;

// The server goes when the test program ends.
struct StopAtExit {
  // Declared after gServer and so destroyed before it, while the pointer is still valid.
  // Destroying gServer alone would leave the process running, as only Stop ends it.
  ~StopAtExit() { ClickHouseServer::StopAll(); }
} gStopAtExit;
}  // namespace

ClickHouseServer* ClickHouseServer::Get(std::string& why) {
  if (!gTried) {
    gTried = true;
    auto s = std::unique_ptr<ClickHouseServer>(new ClickHouseServer);
    if (s->Start(gWhy))
      gServer = std::move(s);
    else
      s->Stop();
  }
  why = gWhy;
  return gServer.get();
}

// After this Get returns null, because gTried stays set.
void ClickHouseServer::StopAll() {
  if (gServer) gServer->Stop();
  gServer.reset();
}

std::string ClickHouseServer::Address(const std::string& database) const {
  return "clickhouse://127.0.0.1:" + std::to_string(httpPort_) + "/" + database;
}

bool ClickHouseServer::Start(std::string& why) {
  // Debian puts it under /usr/sbin.
  const char* binary = nullptr;
  for (const char* b : {"/usr/sbin/clickhouse-server", "/usr/bin/clickhouse-server"})
    if (!binary && access(b, X_OK) == 0) binary = b;
  if (!binary) {
    why = "clickhouse-server is not installed (Debian package clickhouse-server)";
    return false;
  }
  namespace fs = std::filesystem;
  // The process id keeps test programs running side by side apart. A directory left by an earlier
  // process with the same id is cleared first.
  dir_ = (fs::current_path() / ("clickhouse-test-" + std::to_string(getpid()))).string();
  std::error_code ec;
  fs::remove_all(dir_, ec);
  fs::create_directories(dir_ + "/data", ec);
  if (ec) {
    why = "cannot make " + dir_ + ": " + ec.message();
    return false;
  }
  httpPort_ = FreePort();
  const int tcp = FreePort(), interserver = FreePort();
  {
    // Both streams close at the end of this block, so the files are complete before the server
    // reads them.
    std::ofstream c(dir_ + "/config.xml");
    c << "<?xml version=\"1.0\"?>\n<yandex>\n"
      << "  <logger><level>warning</level><log>" << dir_ << "/server.log</log><errorlog>" << dir_
      << "/server.err.log</errorlog><console>0</console></logger>\n"
      << "  <http_port>" << httpPort_ << "</http_port>\n  <tcp_port>" << tcp << "</tcp_port>\n"
      << "  <interserver_http_port>" << interserver << "</interserver_http_port>\n"
      << "  <listen_host>127.0.0.1</listen_host>\n"
      << "  <path>" << dir_ << "/data/</path>\n  <tmp_path>" << dir_ << "/tmp/</tmp_path>\n"
      << "  <user_files_path>" << dir_ << "/user_files/</user_files_path>\n"
      << "  <format_schema_path>" << dir_ << "/format_schemas/</format_schema_path>\n"
      << "  <users_config>" << dir_ << "/users.xml</users_config>\n"
      << "  <default_profile>default</default_profile>\n  <default_database>default</default_database>\n"
      << "  <mark_cache_size>268435456</mark_cache_size>\n  <max_concurrent_queries>50</max_concurrent_queries>\n"
      << "</yandex>\n";
    // One user without a password, reachable from this machine only.
    std::ofstream u(dir_ + "/users.xml");
    u << "<?xml version=\"1.0\"?>\n<yandex>\n"
      << "  <profiles><default><max_memory_usage>2000000000</max_memory_usage></default></profiles>\n"
      << "  <users><default><password></password><networks><ip>127.0.0.1</ip></networks>"
      << "<profile>default</profile><quota>default</quota></default></users>\n"
      << "  <quotas><default><interval><duration>3600</duration><queries>0</queries><errors>0</errors>"
      << "<result_rows>0</result_rows><read_rows>0</read_rows><execution_time>0</execution_time></interval>"
      << "</default></quotas>\n</yandex>\n";
    if (!c || !u) {
      why = "cannot write the server's configuration in " + dir_;
      return false;
    }
  }
  // Both strings are built before the fork, leaving the child only to redirect its output and
  // exec.
  const std::string config = "--config-file=" + dir_ + "/config.xml";
  const std::string out = dir_ + "/stdout.log";
  pid_ = fork();
  if (pid_ == 0) {
    FILE* f = std::freopen(out.c_str(), "w", stdout);
    if (f) dup2(fileno(f), 2);
    execl(binary, binary, config.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit skips the static destructors and stdio buffers the child
    // inherited from the test program.
    _exit(127);
  }
  if (pid_ < 0) {
    why = "cannot start clickhouse-server";
    return false;
  }
  httplib::Client c("127.0.0.1", httpPort_);
  c.set_connection_timeout(1);
  // 120 tries, 250 ms apart, make the 30 s named in the message below.
  for (int i = 0; i < 120; ++i) {
    auto r = c.Post("/", "SELECT 1", "text/plain");
    if (r && r->status == 200) return true;
    int st;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      // waitpid has reaped the child, so its id may be reused; clearing it keeps Stop from
      // signalling a stranger.
      pid_ = -1;
      why = "clickhouse-server exited at start: " + Tail(out) + Tail(dir_ + "/server.err.log");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  why = "clickhouse-server did not answer within 30 s: " + Tail(dir_ + "/server.err.log");
  return false;
}

void ClickHouseServer::Stop() {
  // The guard matters: kill with -1 would signal every process this user may signal.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    bool gone = false;
    // Up to 150 * 100 ms = 15 s to shut down in order before SIGKILL. The directory goes last,
    // when nothing writes to it any more.
    for (int i = 0; i < 150 && !gone; ++i) {
      gone = waitpid(pid_, nullptr, WNOHANG) == pid_;
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!gone) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}
