#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "analytics/AnalyticsOutbox.h"
#include "analytics/AnalyticsService.h"
#include "analytics/AnalyticsUploader.h"
#include "analytics/CollectorAddress.h"
#include "analytics/EventStamp.h"
#include "analytics/GA.h"
#include "analytics/UploadBackoff.h"
#include "app/commands/Commands.h"
#include "app/commands/Options.h"
#include "core/engine/Engine.h"
#include "core/platform/Log.h"
#include "core/platform/Preferences.h"
#include "support/TestEngine.h"
#include "tests/analytics/WireServer.h"

namespace {

using Answer = WireServer::Answer;

void BuildUploaderScene(Scene& s) { s.CreateNode("GA").AddComponent<GA>(); }
SceneRegistration reg(92, "uploader-test", BuildUploaderScene);

// Quick retries, so that a test's failures are over in a moment.
UploaderConfig Quick(const std::string& url, const std::string& token = {}) {
  UploaderConfig c;
  c.url = url;
  c.token = token;
  c.backoffFirst = 0.01;
  c.backoffMost = 0.05;
  c.idleCheckSeconds = 0.01;
  c.requestTimeoutSeconds = 5;
  c.seed = 7;
  return c;
}

// Waits for the uploader's thread to get somewhere, running `step` (a
// frame, a flush) in between; false if it never does.
bool Eventually(const std::function<bool()>& done, const std::function<void()>& step = {}) {
  for (int i = 0; i < 5000; ++i) {
    if (step) step();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

AnalyticsOutbox::Event Level(int n) {
  AnalyticsOutbox::Event e;
  e.service = "analytics";
  e.name = "progression:start";
  e.fields = {"0.1.0", GA::FormatStage(n)};
  return e;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

long long SeqOf(const std::string& line) {
  size_t at = line.find("\"seq\":");
  return at == std::string::npos ? -1 : std::stoll(line.substr(at + 6));
}

// A stamped outbox of its own in a fresh folder, preferences in memory.
struct OutboxFixture {
  std::string dir = MakeTempDir("uploader");
  Preferences prefs;
  std::shared_ptr<EventStamp> stamp = std::make_shared<EventStamp>(prefs, 11);
  AnalyticsOutbox outbox;
  explicit OutboxFixture(OutboxLimits limits = {})
      : outbox(AnalyticsOutbox::PathIn(dir), stamp, limits) {
    outbox.Prepare();
  }
  ~OutboxFixture() { std::filesystem::remove_all(dir); }
  void Append(int n) {
    for (int i = 0; i < n; ++i) outbox.Append(Level(i));
  }
};

TEST(UploaderTest, LinesLeaveOnlyAfterSuccessAndEveryLineArrivesThroughFailures) {
  struct Case {
    const char* what;
    std::vector<Answer> script;
    int sendsOfFirstBatch;  // how often the collector got the first batch's lines
  } cases[] = {
      {"server error, then stored", {Answer::ServerError, Answer::ServerError}, 1},
      {"stored but the answer lost", {Answer::Drop}, 2},
      {"token refused, then stored", {Answer::Unauthorized}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WireServer server;
    server.Script(c.script);
    OutboxFixture f;
    f.Append(30);
    std::vector<size_t> linesAtEachBatch;
    server.onBatch = [&] { linesAtEachBatch.push_back(f.outbox.Lines()); };

    Log::Capture log;
    std::string why;
    auto up = AnalyticsUploader::Start(f.outbox, Quick(server.Url(), "tok"), why);
    ASSERT_TRUE(up) << why;
    ASSERT_TRUE(Eventually([&] { return f.outbox.Lines() == 0 && up->GetStats().batches == 1; }));
    up->Poll();
    EXPECT_EQ(log.Warnings(), 1) << "one warning for the run of failures";
    EXPECT_FALSE(log.Contains("tok\"")) << "the token is never logged";

    // Until a batch was answered with success, all its lines stayed.
    ASSERT_EQ(linesAtEachBatch.size(), c.script.size() + 1);
    for (size_t i = 0; i < linesAtEachBatch.size(); ++i) EXPECT_EQ(linesAtEachBatch[i], 30u) << "batch " << i;
    auto got = server.Received();
    ASSERT_EQ(got.size(), 30u) << "every line, none missing";
    for (auto& [key, n] : got) {
      EXPECT_EQ(key.first, f.stamp->Install());
      EXPECT_EQ(n, c.sendsOfFirstBatch) << "seq " << key.second;
    }
    EXPECT_EQ(got.begin()->first.second, 1);
    EXPECT_EQ(got.rbegin()->first.second, 30);
    auto stats = up->GetStats();
    EXPECT_EQ(stats.retries, c.script.size());
    EXPECT_EQ(stats.stored, 30u);
    for (auto& a : server.Authorizations()) EXPECT_EQ(a, "Bearer tok");
  }
}

TEST(UploaderTest, RefusedBatchLeavesWithOneWarningAndTooLargeBatchesAreHalved) {
  WireServer server;
  OutboxFixture f;
  Log::Capture log;

  // 400: the good lines were kept, the batch leaves, the reason is named.
  server.Script({Answer::Reject});
  f.Append(5);
  std::string why;
  auto up = AnalyticsUploader::Start(f.outbox, Quick(server.Url()), why);
  ASSERT_TRUE(up) << why;
  ASSERT_TRUE(Eventually([&] { return f.outbox.Lines() == 0 && up->GetStats().batches == 1; }));
  up->Poll();
  EXPECT_EQ(server.Received().size(), 4u);
  EXPECT_EQ(log.Warnings(), 1);
  EXPECT_TRUE(log.Contains("line 2: unknown event"));
  EXPECT_EQ(up->GetStats().retries, 0u) << "a refused batch is not sent again";

  // 413 for more than 4 lines: 10, 5, 2 and then batches that fit.
  server.LimitLines(4);
  f.Append(10);
  up->Nudge();
  ASSERT_TRUE(Eventually([&] { return f.outbox.Lines() == 0; }));
  auto batches = server.Batches();
  ASSERT_GE(batches.size(), 4u);
  EXPECT_EQ(std::vector<size_t>(batches.begin() + 1, batches.begin() + 4), (std::vector<size_t>{10, 5, 2}));
  EXPECT_EQ(server.Received().size(), 14u) << "all ten arrived in smaller batches";
}

TEST(UploaderTest, AppendsWhileSentLinesAreRemovedLoseNothingAndKeepTheirOrder) {
  // One thread sends and removes small batches as fast as it can while the
  // game appends: every line ends up sent or still waiting, exactly once,
  // in the order it was stamped, whether it went straight into the outbox
  // or was held aside while the sender had it.
  OutboxFixture f;
  std::atomic<bool> done{false};
  std::vector<std::string> sent;
  std::thread sender([&] {
    while (!done || f.outbox.Lines() > 0) {
      auto b = f.outbox.ReadBatch(7, 1 << 20, 8192);
      std::string why;
      if (b.lines && f.outbox.Remove(b, why)) {
        for (size_t at = 0; at < b.body.size();) {
          size_t nl = b.body.find('\n', at);
          sent.push_back(b.body.substr(at, nl - at));
          at = nl + 1;
        }
      }
      if (done) f.outbox.Flush();
    }
  });
  for (int i = 0; i < 600; ++i) f.outbox.Append(Level(i));
  done = true;
  sender.join();
  f.outbox.Flush();
  for (auto& l : ReadLines(f.outbox.Path())) sent.push_back(l);
  ASSERT_EQ(sent.size(), 600u);
  for (size_t i = 0; i < sent.size(); ++i) ASSERT_EQ(SeqOf(sent[i]), (long long)(i + 1)) << "line " << i;
}

TEST(UploaderTest, HttpsRefusesACollectorWhoseCertificateIsNotTrusted) {
  // A collector speaking https with a certificate of its own making: the
  // uploader must not send to it, and the lines must stay.
  OutboxFixture f;
  const std::string cert = f.dir + "/cert.pem", key = f.dir + "/key.pem";
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                           "-addext subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + cert + " 2>/dev/null";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "openssl could not make a certificate";
  httplib::SSLServer server(cert.c_str(), key.c_str());
  std::atomic<int> batches{0};
  server.Post("/v1/events", [&](const httplib::Request&, httplib::Response& res) {
    ++batches;
    res.set_content("{\"stored\":0,\"duplicates\":0}", "application/json");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread listening([&] { server.listen_after_bind(); });

  f.Append(3);
  Log::Capture log;
  {
    std::string why;
    auto up = AnalyticsUploader::Start(f.outbox, Quick("https://127.0.0.1:" + std::to_string(port)), why);
    ASSERT_TRUE(up) << why;
    EXPECT_TRUE(Eventually([&] { return up->GetStats().retries >= 2; }));
    EXPECT_EQ(up->GetStats().lastStatus, 0);
    up->Poll();
  }
  server.stop();
  listening.join();
  EXPECT_EQ(batches, 0);
  EXPECT_EQ(f.outbox.Lines(), 3u);
  EXPECT_TRUE(log.Contains("certificate")) << (log.Lines().empty() ? "" : log.Lines()[0].text);
}

TEST(UploaderTest, BackoffDoublesFromTheFirstWaitAndStaysUnderTheCeiling) {
  UploadBackoff a(2, 300, 5), b(2, 300, 5);
  double nominal = 2, last = 0;
  for (int i = 0; i < 14; ++i) {
    const double w = a.Next();
    EXPECT_EQ(w, b.Next()) << "the same seed waits the same";
    EXPECT_GE(w, 0.75 * nominal);
    EXPECT_LE(w, nominal);
    if (nominal < 300) {
      EXPECT_GT(w, last) << "each wait longer until the ceiling";
    }
    last = w;
    nominal = std::min(300.0, nominal * 2);
  }
  EXPECT_GE(last, 225);
  a.Reset();
  EXPECT_LE(a.Next(), 2);
}

TEST(UploaderTest, FullOutboxDropsTheOldestAndSaysHowManyInTheNextBatch) {
  OutboxFixture f(OutboxLimits{10, 1 << 20});
  Log::Capture log;
  f.Append(11);  // one over: down to 9, then the dropped event
  auto lines = ReadLines(f.outbox.Path());
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(SeqOf(lines[0]), 3) << "the two oldest went";
  EXPECT_NE(lines[9].find("\"service\":\"uploader\",\"event\":\"outbox_dropped\""), std::string::npos) << lines[9];
  EXPECT_NE(lines[9].find("\"value\":2,"), std::string::npos) << lines[9];
  EXPECT_EQ(SeqOf(lines[9]), 12) << "stamped like every line";
  EXPECT_EQ(log.Warnings(), 1);

  // Filling it on and on drops earlier "dropped" events too: their counts
  // are carried into the newest one, so every event appended is either in
  // the outbox or counted in one of its "dropped" events, exactly once.
  f.Append(200);
  lines = ReadLines(f.outbox.Path());
  ASSERT_EQ(lines.size(), 10u);
  long long accounted = 0;
  for (auto& l : lines) {
    if (l.find("\"event\":\"outbox_dropped\"") == std::string::npos) {
      ++accounted;
    } else {
      accounted += std::stoll(l.substr(l.find("\"value\":") + 8));
    }
  }
  EXPECT_EQ(accounted, 211);

  // The cap also holds by size.
  OutboxFixture small(OutboxLimits{100000, 64 * 1024});
  small.Append(2000);
  EXPECT_LE(std::filesystem::file_size(small.outbox.Path()), 64u * 1024);
}

TEST(UploaderTest, InstallAndSequenceCarryOnAcrossLaunchesOnOneDataFolder) {
  const std::string dir = MakeTempDir("launches");
  std::vector<std::string> lines;
  std::set<std::string> sessions;
  for (int launch = 0; launch < 3; ++launch) {
    EngineConfig c;
    c.platform.dataDir = dir;
    Engine engine(c);
    AnalyticsOutbox outbox = AnalyticsService::Of(engine).Outbox();
    for (int i = 0; i < 5; ++i) outbox.Append(Level(i));
    if (launch == 1) {
      // The game dies in the middle of a line, after everything so far was
      // sent: neither the torn line nor the empty outbox brings a number back.
      std::filesystem::rename(outbox.Path(), dir + "/sent.jsonl");
      std::ofstream(outbox.Path()) << "{\"service\":\"analytics\",\"seq\":9";
    }
  }
  lines = ReadLines(dir + "/sent.jsonl");
  for (auto& l : ReadLines(AnalyticsOutbox::PathIn(dir))) lines.push_back(l);
  ASSERT_EQ(lines.size(), 15u);
  const std::string install = lines[0].substr(lines[0].find("\"install\":\"") + 11, 32);
  EXPECT_EQ(install.find_first_not_of("0123456789abcdef"), std::string::npos);
  long long last = 0;
  for (auto& l : lines) {
    EXPECT_NE(l.find("\"install\":\"" + install + "\""), std::string::npos) << l;
    EXPECT_NE(l.find("\"version\":\"" + std::string(Platform::Version()) + "\""), std::string::npos);
    sessions.insert(l.substr(l.find("\"session\":\"") + 11, 16));
    EXPECT_GT(SeqOf(l), last) << "never reused, always increasing";
    last = SeqOf(l);
  }
  EXPECT_EQ(sessions.size(), 3u) << "a session per launch";
  EXPECT_GT(SeqOf(lines[10]), SeqOf(lines[9]) + 1) << "a later launch starts past the numbers handed out before";
  std::filesystem::remove_all(dir);
}

class UploaderEngineTest : public EngineTest {};

TEST_F(UploaderEngineTest, NothingLeavesWithoutACollectorAndTheSettingsCanNameOne) {
  WireServer server;
  scene().LoadNow(92);
  AnalyticsService& service = AnalyticsService::Of(*engine);
  EXPECT_FALSE(service.StartUploads(""));
  EXPECT_EQ(service.Uploader(), nullptr);
  GA::Instance.In(scene())->OnStageStart(1);
  Frames(30);
  EXPECT_TRUE(server.Batches().empty());

  std::ofstream(AnalyticsService::SettingsPath(dataDir)) << "# the studio's collector\nanalytics_url = "
                                                         << server.Url() << "\n";
  ASSERT_TRUE(service.StartUploads("", Quick("")));
  ASSERT_TRUE(Eventually([&] { return server.Received().size() == 1; }, [&] { Frames(1); }));
}

TEST_F(UploaderEngineTest, BadAddressesAreAClearErrorAndNothingIsSent) {
  struct Case {
    const char* url;
    const char* reason;
  } bad[] = {
      {"ftp://collector.example/", "not http or https"},
      {"collector.example:8080", "does not start with http"},
      {"http://", "no host"},
      {"http://:8080/x", "no host"},
      {"https://host:99999", "not a number from 1 to 65535"},
      {"https://host:80a", "not a number"},
      {"http://user:secret@host/", "name or password"},
      {"http://host/x?key=1", "query"},
      {"http://ho st/", "space"},
      {"http://host\n/", "control character"},
      {"http://h\xC3\xA9/", "outside ASCII"},
      {"http://[::1/", "unfinished IPv6"},
      {"http://host/../etc", ". or .."},
      {"", "empty"},
  };
  for (auto& c : bad) {
    std::string why;
    EXPECT_FALSE(CollectorAddress::Parse(c.url, why)) << c.url;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.url << ": " << why;
    auto parsed = ParseOptions({"--analytics-url", c.url});
    EXPECT_FALSE(parsed.options) << c.url;
  }
  std::string why;
  auto a = CollectorAddress::Parse("HTTPS://Collect.Example:8443/game/", why);
  ASSERT_TRUE(a) << why;
  EXPECT_EQ(a->EventsUrl(), "https://collect.example:8443/game/v1/events");
  a = CollectorAddress::Parse("http://[::1]:9000", why);
  ASSERT_TRUE(a) << why;
  EXPECT_TRUE(a->Loopback());
  EXPECT_EQ(a->EventsUrl(), "http://[::1]:9000/v1/events");

  // From the settings: one warning naming where the address came from.
  Log::Capture log;
  std::ofstream(AnalyticsService::SettingsPath(dataDir)) << "analytics_url=gopher://x\n";
  EXPECT_FALSE(AnalyticsService::Of(*engine).StartUploads(""));
  EXPECT_EQ(log.Warnings(), 1);
  EXPECT_TRUE(log.Contains("analytics_url in")) << "says where the address came from";
  EXPECT_TRUE(log.Contains("gopher is not http or https"));

  // A write token never goes over plain http to another machine.
  auto up = AnalyticsUploader::Start(AnalyticsOutbox(dataDir + "/o.jsonl"), Quick("http://10.1.2.3:80", "s3cr3t-value"), why);
  EXPECT_FALSE(up);
  EXPECT_NE(why.find("unencrypted"), std::string::npos) << why;
  EXPECT_EQ(why.find("s3cr3t"), std::string::npos) << "the token is never shown";
}

TEST_F(UploaderEngineTest, FramesRunOnWhileARequestIsPendingAndTheirLinesAreKept) {
  WireServer server;
  server.Script({Answer::Hold});
  scene().LoadNow(92);
  AnalyticsService& service = AnalyticsService::Of(*engine);
  ASSERT_TRUE(service.StartUploads(server.Url(), Quick("")));
  GA* ga = GA::Instance.In(scene()).Get();
  ga->OnStageStart(0);
  Frames(1);
  server.AwaitHeld();

  // The collector sits on the first batch: the game plays on regardless.
  int frames = 0;
  for (int i = 1; i <= 120; ++i) {
    ga->OnStageStart(i);
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(frames, 120);
  EXPECT_TRUE(service.Uploader()->GetStats().inFlight) << "the request was still pending all along";
  EXPECT_TRUE(server.Received().empty());

  server.Release();
  ASSERT_TRUE(Eventually([&] { return server.Received().size() == 121; }, [&] { Frames(1); }));
  EXPECT_TRUE(Eventually([&] { return service.Outbox().Lines() == 0; }, [&] { Frames(1); }));
  for (auto& [key, n] : server.Received()) EXPECT_EQ(n, 1) << key.second;
}

TEST(LoadgenTest, InstallsReplayTheBotsEventsIntoTheCollectorThroughFailures) {
  WireServer server;
  server.Script({Answer::ServerError, Answer::Drop, Answer::ServerError});
  const int status = RunLoadgenCommand(
      {"loadgen", "--url", server.Url(), "--installs", "3", "--levels", "2", "--seconds", "120", "--seed", "2"});
  EXPECT_EQ(status, 0);
  auto got = server.Received();
  std::map<std::string, int> perInstall;
  for (auto& [key, n] : got) perInstall[key.first]++;
  ASSERT_EQ(perInstall.size(), 3u) << "each install with an id of its own";
  const int each = perInstall.begin()->second;
  EXPECT_GE(each, 3) << "app activation and two level starts at least";
  for (auto& [install, n] : perInstall) EXPECT_EQ(n, each) << install;

  struct Case {
    std::vector<std::string> args;
  } bad[] = {
      {{"loadgen"}},
      {{"loadgen", "--url", "ftp://x"}},
      {{"loadgen", "--url", server.Url(), "--installs", "0"}},
      {{"loadgen", "--url", server.Url(), "--installs", "501"}},
      {{"loadgen", "--url", server.Url(), "--levels", "-1"}},
      {{"loadgen", "--url", server.Url(), "--seconds", "1e9"}},
      {{"loadgen", "--url", server.Url(), "--what"}},
  };
  for (auto& c : bad) EXPECT_EQ(RunLoadgenCommand(c.args), 2) << c.args.back();
}

}  // namespace
