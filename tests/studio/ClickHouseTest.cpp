/*
 * Runs the event collector against a real ClickHouse server and checks what gets stored, what
 * counts as a duplicate and which figures come out. Events enter through a Collector, over HTTP or
 * by direct call, and are read back with raw queries or through the store's figures, which must
 * equal those of a SQLite store fed the same lines. The server is shared, so each test works in
 * its own database and drops it afterwards. Without a server the tests are skipped.
 */
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "studio/ClickHouseStore.h"
#include "studio/Collector.h"
#include "studio/CollectorServer.h"
#include "studio/SqliteStore.h"
#include "support/TestEngine.h"
#include "tests/studio/ClickHouseServer.h"
#include "tests/studio/EventFixture.h"

namespace {
using Json = nlohmann::json;
using fixture::Line;

class ClickHouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    server = ClickHouseServer::Get(why);
    if (!server) GTEST_SKIP() << "no ClickHouse server for this test: " << why;
    // A database of its own for each test.
    database = std::string("inkfist_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
               std::to_string(getpid());
    // Nothing in this fixture creates the database or its table; opening in the default Write mode
    // has to do it.
    store = Open(why);
    ASSERT_TRUE(store) << why;
  }
  void TearDown() override {
    std::string why;
    if (store) static_cast<ClickHouseStore*>(store.get())->Query("DROP DATABASE IF EXISTS `" + database + "`", why);
  }
  std::unique_ptr<EventStore> Open(std::string& why, EventStore::Mode mode = EventStore::Mode::Write) {
    return EventStore::Open(server->Address(database), mode, why);
  }
  // Rows as the table holds them once each (install, seq) is taken once.
  std::vector<std::string> Lines() {
    std::string why;
    auto* ch = static_cast<ClickHouseStore*>(store.get());
    // FINAL merges rows with the same key while reading, without waiting for ClickHouse to merge
    // them in the background. The ORDER BY makes the result comparable with a fixed list.
    auto text = ch->Query("SELECT line FROM `" + database + "`.events FINAL ORDER BY install, seq FORMAT JSONEachRow", why);
    EXPECT_TRUE(text) << why;
    std::vector<std::string> lines;
    if (!text) return lines;
    for (size_t at = 0; at < text->size();) {
      // Each row is one JSON object ending in a newline. Newlines inside a value are escaped, so
      // this split cannot cut a row in two.
      size_t end = text->find('\n', at);
      lines.push_back(Json::parse(text->substr(at, end - at))["line"]);
      at = end + 1;
    }
    return lines;
  }

  ClickHouseServer* server = nullptr;
  std::string database;
  std::unique_ptr<EventStore> store;
};

TEST_F(ClickHouseTest, BatchesThroughTheCollectorComeBackOnceEach) {
  Collector collector(*store, std::nullopt);
  CollectorServer http(collector);
  std::string why;
  ListenAddress any;
  // Port 0 lets the system choose. Bind comes before the thread starts, so http.Port() is known
  // when the client is made.
  any.port = 0;
  ASSERT_TRUE(http.Bind(any, why)) << why;
  std::thread serving([&] { http.Run(); });
  httplib::Client client("127.0.0.1", http.Port());
  auto post = [&](const std::string& body) { return client.Post("/v1/events", body, "application/x-ndjson"); };

  // Content that would be SQL if it were pasted into a statement.
  Json j = Json::parse(Line{1, 3}.Text());
  j["version"] = "0.1.0'); DROP TABLE events; --";
  j["parameters"]["k\"`\\"] = "\t\n\u0001 FORMAT TSV";
  // dump escapes the tab, newline and control character, so the event remains a single line of the
  // batch. The same string is expected back from the table, byte for byte.
  const std::string hostile = j.dump();
  // Four lines with (1, 1) twice: three are stored and one is a duplicate. Posted again, all four
  // are duplicates.
  const std::string first = fixture::Body({Line{1, 1}, Line{1, 2}, Line{1, 1}}) + hostile + "\n";
  auto r = post(first);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(r->body, "{\"stored\":3,\"duplicates\":1}");
  // The same batch again, then one that overlaps it, with a bad line.
  r = post(first);
  EXPECT_EQ(r->body, "{\"stored\":0,\"duplicates\":4}");
  // The line {} makes the reply a 400, yet the good lines still count: (1, 2) is already there and
  // (2, 1) is new.
  r = post(fixture::Body({Line{1, 2}, Line{2, 1}}) + "{}\n");
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(Json::parse(r->body)["stored"], 1);
  EXPECT_EQ(Json::parse(r->body)["duplicates"], 1);

  // A second collector on the same table keeps nothing of its own.
  auto other = Open(why);
  ASSERT_TRUE(other) << why;
  Collector second(*other, std::nullopt);
  // This collector never saw (2, 1), so it can only know it as a duplicate from the table.
  EXPECT_EQ(second.Events(fixture::Body({Line{2, 1}, Line{2, 2}}), "").body, "{\"stored\":1,\"duplicates\":1}");

  // In the order Lines() sorts by, install and then seq, which puts the hostile event, (1, 3),
  // third.
  const std::vector<std::string> expected = {Line{1, 1}.Text(), Line{1, 2}.Text(), hostile, Line{2, 1}.Text(),
                                             Line{2, 2}.Text()};
  EXPECT_EQ(Lines(), expected);
  // Run has to return before the join can finish, so Stop comes first.
  http.Stop();
  serving.join();

  // A row that comes past the collector's duplicate check (another
  // collector at the same moment) still collapses into one.
  auto* ch = static_cast<ClickHouseStore*>(store.get());
  // Written straight to the table with the key of the first event, (1, 1). Only the number of rows
  // is checked afterwards, not which of the two lines survives.
  ASSERT_TRUE(ch->Query("INSERT INTO `" + database + "`.events (install, seq, event_time, line) VALUES ('" +
                            fixture::Install(1) + "', 1, now(), 'again')",
                        why))
      << why;
  EXPECT_EQ(Lines().size(), expected.size());
}

TEST_F(ClickHouseTest, FiguresMatchTheSqliteOnes) {
  const std::string dir = MakeTempDir("clickhouse-figures");
  std::string why;
  auto sqlite = SqliteStore::Open(dir + "/e.sqlite", EventStore::Mode::Write, why);
  ASSERT_TRUE(sqlite) << why;
  const auto lines = fixture::ReportLines();
  for (EventStore* s : {store.get(), static_cast<EventStore*>(sqlite.get())}) {
    Collector c(*s, std::nullopt);
    ASSERT_EQ(c.Events(fixture::Body(lines), "").status, 200);
    // Sends two of the lines again, so both stores must leave duplicates out of their figures.
    ASSERT_EQ(c.Events(fixture::Body({lines[3], lines[4]}), "").status, 200);
  }
  // A separate store in Read mode, so the figures come from the database and not from anything the
  // writing store holds.
  auto reader = Open(why, EventStore::Mode::Read);
  ASSERT_TRUE(reader) << why;
  auto a = reader->Figures(why);
  ASSERT_TRUE(a) << why;
  auto b = sqlite->Figures(why);
  ASSERT_TRUE(b) << why;
  EXPECT_EQ(a->events, b->events);
  EXPECT_EQ(a->installs, b->installs);
  EXPECT_EQ(a->sessions, b->sessions);
  // Sizes are asserted, not just expected, because the loop indexes both lists by the length of
  // the first.
  ASSERT_EQ(a->levels.size(), b->levels.size());
  for (size_t i = 0; i < a->levels.size(); ++i) {
    const auto &x = a->levels[i], &y = b->levels[i];
    EXPECT_EQ(x.level, y.level);
    EXPECT_EQ(x.installsStarted, y.installsStarted) << x.level;
    EXPECT_EQ(x.installsCompleted, y.installsCompleted) << x.level;
    EXPECT_EQ(x.starts, y.starts) << x.level;
    EXPECT_EQ(x.completions, y.completions) << x.level;
    EXPECT_EQ(x.medianSeconds, y.medianSeconds) << x.level;
    EXPECT_EQ(x.timedCompletions, y.timedCompletions) << x.level;
  }
  ASSERT_EQ(a->days.size(), b->days.size());
  for (size_t i = 0; i < a->days.size(); ++i) {
    EXPECT_EQ(a->days[i].day, b->days[i].day);
    EXPECT_EQ(a->days[i].installs, b->days[i].installs);
    EXPECT_EQ(a->days[i].sessions, b->days[i].sessions);
  }
  ASSERT_EQ(a->versions.size(), b->versions.size());
  for (size_t i = 0; i < a->versions.size(); ++i) {
    EXPECT_EQ(a->versions[i].version, b->versions[i].version);
    EXPECT_EQ(a->versions[i].events, b->versions[i].events);
  }
  // Pins one value outright, since two stores that agree could still both be wrong.
  EXPECT_EQ(b->levels.at(1).medianSeconds, 105.0);
  std::filesystem::remove_all(dir);
}

TEST_F(ClickHouseTest, AFailingDatabaseStoresNothingAndSaysSo) {
  std::string why;
  auto* ch = static_cast<ClickHouseStore*>(store.get());
  // Dropped behind the open store's back, so the next write reaches a working server but finds no
  // table.
  ASSERT_TRUE(ch->Query("DROP TABLE `" + database + "`.events", why)) << why;
  Collector c(*store, std::nullopt);
  // 503 and not 400: the batch is well formed and the storage is what failed.
  EXPECT_EQ(c.Events(fixture::Body({Line{}}), "").status, 503);
  // Reading needs the table; an address with nothing behind it fails too.
  EXPECT_FALSE(Open(why, EventStore::Mode::Read));
  EXPECT_FALSE(EventStore::Open("clickhouse://127.0.0.1:1/x", EventStore::Mode::Write, why));
  // The reason must name the address, so that a wrong setting can be recognised from the message.
  EXPECT_NE(why.find("clickhouse://127.0.0.1:1/x"), std::string::npos) << why;
}

}  // namespace
