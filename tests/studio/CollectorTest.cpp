/*
 * Tests the collector at two levels: by calling Collector::Events directly, and through
 * CollectorServer over HTTP on the loopback address. CollectorTest opens a SqliteStore on a new
 * file, and the tests compare the answers with the rows read back over a separate SQLite
 * connection. CollectorServerTest builds on it and adds a server thread and a client; its tests
 * call Start first, and its TearDown ends the thread before the store closes. The parsing of write
 * tokens and listen addresses is tested without a store.
 */
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <filesystem>
#include <thread>

#include "core/platform/Log.h"
#include "studio/Collector.h"
#include "studio/CollectorServer.h"
#include "studio/SqliteStore.h"
#include "support/TestEngine.h"
#include "tests/studio/EventFixture.h"

namespace {
using Json = nlohmann::json;
using fixture::Line;

class CollectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir("collector");
    path = dir + "/events.sqlite";
    std::string why;
    store = SqliteStore::Open(path, EventStore::Mode::Write, why);
    ASSERT_TRUE(store) << why;
  }
  void TearDown() override {
    // The store closes its database before the directory is deleted.
    store.reset();
    std::filesystem::remove_all(dir);
  }

  // The stored lines, read back with a connection of the test's own.
  std::vector<std::string> StoredLines() {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    // Sorted by key, so the result does not depend on arrival order. Install ids are zero-padded
    // hex, so their text order is also their number order.
    sqlite3_prepare_v2(db, "SELECT line FROM events ORDER BY install, seq", -1, &s, nullptr);
    std::vector<std::string> lines;
    while (sqlite3_step(s) == SQLITE_ROW) lines.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return lines;
  }

  std::string dir, path;
  std::unique_ptr<SqliteStore> store;
  // Holds the log lines written during the test, so that tests can count warnings and search the
  // text.
  Log::Capture log;
};

Json Parse(const std::string& body) { return Json::parse(body); }

TEST_F(CollectorTest, StoresTheGoodLinesOfABatchAndNamesTheFirstBadOne) {
  Collector c(*store, std::nullopt);
  const std::string body = Line{1, 1}.Text() + "\n" + "{\"seq\":2}\n" + Line{1, 3}.Text() + "\n" + "nonsense\n";
  Collector::Answer a = c.Events(body, "");
  EXPECT_EQ(a.status, 400);
  EXPECT_EQ(a.body,
            "{\"error\":\"line 2: install is not 32 lowercase hex characters\",\"stored\":2,\"duplicates\":0,"
            "\"rejected\":2}");
  EXPECT_EQ(StoredLines(), (std::vector<std::string>{Line{1, 1}.Text(), Line{1, 3}.Text()}));
  EXPECT_EQ(log.Warnings(), 1) << "one warning per refused batch";

  // A batch of good lines only.
  a = c.Events(fixture::Body({Line{2, 1}, Line{2, 2}}), "");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, "{\"stored\":2,\"duplicates\":0}");
  // An empty body holds no lines, so it is not a bad line either.
  EXPECT_EQ(c.Events("", "").body, "{\"stored\":0,\"duplicates\":0}");
}

TEST_F(CollectorTest, KeepsOneRowPerInstallAndSeq) {
  Collector c(*store, std::nullopt);
  // Within one batch: the second (1, 1) is a duplicate even with other content.
  Line again{1, 1};
  // Same install and seq as the first line but another event, which shows that only the key
  // decides what a duplicate is.
  again.event = "activate_app";
  Collector::Answer a = c.Events(fixture::Body({Line{1, 1}, Line{1, 2}, again, Line{2, 1}}), "");
  EXPECT_EQ(a.body, "{\"stored\":3,\"duplicates\":1}");
  // Across batches: a retried batch stores nothing new.
  a = c.Events(fixture::Body({Line{1, 1}, Line{1, 2}, Line{1, 3}}), "");
  EXPECT_EQ(a.body, "{\"stored\":1,\"duplicates\":2}");
  // The four rows are (1,1), (1,2), (1,3) and (2,1).
  EXPECT_EQ(StoredLines().size(), 4u);
  EXPECT_EQ(StoredLines()[0], (Line{1, 1}.Text())) << "the first arrival stays";
}

TEST_F(CollectorTest, RefusesBatchesOverTheLimitsWithoutStoringAny) {
  Collector c(*store, std::nullopt);
  std::string lines;
  // Each line is good and has its own seq, so a collector that stored before counting would leave
  // rows behind.
  for (int i = 1; i <= 1001; ++i) lines += Line{1, i}.Text() + "\n";
  Collector::Answer a = c.Events(lines, "");
  EXPECT_EQ(a.status, 413);
  EXPECT_EQ(Parse(a.body)["error"], "more than 1000 lines");
  // Few lines, but over a mebibyte.
  std::string big = Line{1, 1}.Text() + "\n" + std::string(size_t(1) << 20, ' ');
  EXPECT_EQ(c.Events(big, "").status, 413);
  EXPECT_TRUE(StoredLines().empty());
}

TEST_F(CollectorTest, NeedsTheWriteTokenWhenItHasOne) {
  Collector c(*store, WriteToken("s3cret-token"));
  // Covers a missing token, one cut short, one with a byte too many, a scheme in lower case, no
  // scheme and another scheme.
  for (const char* auth : {"", "Bearer", "Bearer ", "Bearer s3cret", "Bearer s3cret-token2", "bearer s3cret-token",
                           "s3cret-token", "Basic s3cret-token"}) {
    Collector::Answer a = c.Events(fixture::Body({Line{}}), auth);
    EXPECT_EQ(a.status, 401) << auth;
    // Looks for the shared beginning, so that an echo of a wrong guess such as `s3cret` is caught
    // as well as the full token.
    EXPECT_EQ(a.body.find("s3cret"), std::string::npos);
  }
  EXPECT_TRUE(StoredLines().empty());
  EXPECT_EQ(c.Events(fixture::Body({Line{}}), "Bearer s3cret-token").status, 200);
  EXPECT_EQ(StoredLines().size(), 1u);
  for (const auto& l : log.Lines()) EXPECT_EQ(l.text.find("s3cret"), std::string::npos) << l.text;
}

TEST(WriteToken, ComparesEveryByteWhateverTheGuess) {
  struct Case {
    const char* secret;
    const char* given;
    bool same;
  } cases[] = {
      {"abc", "abc", true},  {"abc", "abd", false}, {"abc", "ab", false}, {"abc", "abcd", false},
      {"abc", "", false},    {"", "a", false},     {"xbc", "abc", false},
  };
  // The wrong guesses differ in the first byte (xbc), in the last (abd) or in length, so a
  // comparison that stops at the shorter text would fail on \"ab\" and \"abcd\".
  for (const Case& c : cases) EXPECT_EQ(WriteToken::SameSecret(c.secret, c.given), c.same) << c.secret << "/" << c.given;
  // A guess that is the secret plus a NUL is not the secret.
  EXPECT_FALSE(WriteToken::SameSecret(std::string_view("abc", 3), std::string_view("abc\0", 4)));
}

TEST(WriteToken, ReadsTheFirstLineOfItsFile) {
  const std::string dir = MakeTempDir("token");
  // Writes in binary mode, so the \\r\\n reaches the file unchanged, and returns the path for
  // direct use in a call.
  auto write = [&](const std::string& name, const std::string& text) {
    FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return dir + "/" + name;
  };
  std::string why;
  auto t = WriteToken::FromFile(write("ok", "  tok-1 \r\nsecond line\n"), why);
  ASSERT_TRUE(t) << why;
  // Leading blanks, the trailing blank and the carriage return are all gone, and the second line
  // is ignored.
  EXPECT_TRUE(t->Admits("Bearer tok-1"));
  EXPECT_FALSE(WriteToken::FromFile(write("blank", " \n"), why));
  EXPECT_NE(why.find("holds no token"), std::string::npos);
  EXPECT_FALSE(WriteToken::FromFile(dir + "/missing", why));
  EXPECT_FALSE(WriteToken::FromFile(write("huge", std::string(5000, 'a')), why)) << "a token file is small";
  std::filesystem::remove_all(dir);
}

TEST_F(CollectorTest, KeepsSqlLookingContentAsData) {
  Collector c(*store, std::nullopt);
  Json j = Json::parse(Line{}.Text());
  j["version"] = "1'); DROP TABLE events; --";
  j["fields"][0] = "\" OR 1=1 --";
  j["parameters"]["x'y"] = "'; DELETE FROM events WHERE '1'='1";
  // dump() writes the keys in sorted order, unlike Line::Text(). The stored row must equal these
  // exact bytes, not a line written anew from its values.
  const std::string hostile = j.dump();
  EXPECT_EQ(c.Events(hostile + "\n" + Line{1, 2}.Text() + "\n", "").status, 200);
  // Were a value pasted into a statement's text, the table or its rows could be gone by now. Both
  // rows are still there, and Figures below can still read them.
  EXPECT_EQ(StoredLines(), (std::vector<std::string>{hostile, Line{1, 2}.Text()}));
  std::string why;
  auto f = store->Figures(why);
  ASSERT_TRUE(f) << why;
  ASSERT_EQ(f->versions.size(), 2u);
  EXPECT_EQ(f->versions[0].version, "0.1.0");
  EXPECT_EQ(f->versions[1].version, "1'); DROP TABLE events; --");
}

TEST_F(CollectorTest, TheDatabaseIsInWriteAheadLogMode) {
  // Write-ahead logging is recorded in the database file itself, which is why the new connection
  // below reports it without setting it.
  EXPECT_EQ(store->JournalMode(), "wal");
  // Also as another connection sees the file.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST_F(CollectorTest, AnswersUnavailableWhenTheDatabaseFails) {
  Collector c(*store, std::nullopt);
  // Someone moves the table away under the running collector.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE events RENAME TO kept", nullptr, nullptr, nullptr), SQLITE_OK);
  Collector::Answer a = c.Events(fixture::Body({Line{1, 1}, Line{1, 2}}), "");
  // 503 tells the sender that the failure is not in its lines. The body gives no stored count,
  // which could be taken as a receipt.
  EXPECT_EQ(a.status, 503);
  EXPECT_EQ(a.body.find("stored"), std::string::npos);
  EXPECT_TRUE(log.Contains("was not stored")) << "the cause goes to the log";
  ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE kept RENAME TO events", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  // Neither of the two lines was left behind, so sending the batch again stores both.
  EXPECT_EQ(StoredLines().size(), 0u);
  EXPECT_EQ(c.Events(fixture::Body({Line{1, 1}, Line{1, 2}}), "").status, 200) << "and the batch can come again";
  EXPECT_EQ(StoredLines().size(), 2u);
}

// The same collector behind its HTTP server on the loopback address.
class CollectorServerTest : public CollectorTest {
 protected:
  // The order matters: the server refers to the collector, Bind has to succeed before Run starts
  // on the thread, and the client needs the port that Bind obtained. Port 0 lets the system pick a
  // free one, so parallel test runs do not collide.
  void Start(std::optional<WriteToken> token = std::nullopt) {
    collector = std::make_unique<Collector>(*store, std::move(token));
    server = std::make_unique<CollectorServer>(*collector);
    std::string why;
    ListenAddress any;
    any.port = 0;
    ASSERT_TRUE(server->Bind(any, why)) << why;
    thread = std::thread([this] { server->Run(); });
    client = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
  }
  void TearDown() override {
    // Stop makes Run return, join waits for that, and only then does the base class close the
    // store that requests use. The two checks cover a test that failed before the server or its
    // thread existed; destroying a joinable std::thread would end the whole test program.
    if (server) server->Stop();
    if (thread.joinable()) thread.join();
    CollectorTest::TearDown();
  }
  httplib::Result Post(const std::string& body, httplib::Headers headers = {}) {
    return client->Post("/v1/events", headers, body, "application/x-ndjson");
  }

  std::unique_ptr<Collector> collector;
  std::unique_ptr<CollectorServer> server;
  std::thread thread;
  std::unique_ptr<httplib::Client> client;
};

TEST_F(CollectorServerTest, SpeaksTheWire) {
  Start(WriteToken("tok"));
  const httplib::Headers auth{{"Authorization", "Bearer tok"}};
  auto r = Post(fixture::Body({Line{1, 1}, Line{1, 2}}), auth);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "{\"stored\":2,\"duplicates\":0}");
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");

  // One line already stored and one without any keys: the bad line makes it 400, yet the duplicate
  // is still counted.
  r = Post(fixture::Body({Line{1, 2}}) + "{}\n", auth);
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(Parse(r->body)["duplicates"], 1);

  r = Post(fixture::Body({Line{1, 3}}));
  EXPECT_EQ(r->status, 401);
  EXPECT_EQ(r->get_header_value("WWW-Authenticate"), "Bearer");

  // Over a mebibyte: refused by the server before the collector sees it.
  r = Post(std::string((size_t(1) << 20) + 1, '\n'), auth);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 413);

  auto h = client->Get("/v1/health");
  EXPECT_EQ(h->status, 200);
  EXPECT_EQ(h->body, "ok");
  // A known path with the wrong method gives 405, an unknown path 404.
  EXPECT_EQ(client->Get("/v1/events")->status, 405);
  EXPECT_EQ(client->Delete("/v1/events")->status, 405);
  EXPECT_EQ(client->Post("/v1/health", "", "text/plain")->status, 405);
  EXPECT_EQ(client->Get("/v2/events")->status, 404);
  EXPECT_EQ(client->Post("/v1/events/x", "", "text/plain")->status, 404);
  // Only the first batch left rows; the duplicate, the bad line and the refused batches added
  // none.
  EXPECT_EQ(StoredLines().size(), 2u);

  // A page served from anywhere may ask and send; what it sends still
  // needs the token.
  auto pre = client->Options("/v1/events", {{"Origin", "https://game.example"},
                                            {"Access-Control-Request-Method", "POST"},
                                            {"Access-Control-Request-Headers", "content-type,authorization"}});
  ASSERT_TRUE(pre);
  EXPECT_EQ(pre->status, 204);
  EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Origin"), "*");
  EXPECT_NE(pre->get_header_value("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
  r = Post(fixture::Body({Line{1, 4}}), {{"Origin", "https://game.example"}});
  EXPECT_EQ(r->status, 401);
  // The refusal carries the header too, since a browser would otherwise hide the 401 from the page
  // that sent the request.
  EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*");
}

TEST_F(CollectorServerTest, APortInUseIsRefused) {
  Start();
  Collector other(*store, std::nullopt);
  CollectorServer second(other);
  ListenAddress same;
  // The port the first server really got, since it had asked for port 0.
  same.port = server->Port();
  std::string why;
  EXPECT_FALSE(second.Bind(same, why)) << "two collectors would share the port's connections";
  EXPECT_NE(why.find("cannot listen on 127.0.0.1:" + std::to_string(same.port)), std::string::npos) << why;
}

TEST_F(CollectorServerTest, ManySendersAtOnceLoseNothing) {
  Start();
  std::vector<std::thread> senders;
  // More senders than the library's default queue of waiting connections.
  for (int t = 0; t < 12; ++t) {
    senders.emplace_back([this, t] {
      httplib::Client c("127.0.0.1", server->Port());
      for (int b = 0; b < 10; ++b) {
        std::vector<Line> lines;
        // Each thread has its own install, and seq runs from 1 to 200 over its ten batches (b = 9,
        // i = 20 gives 200). No key repeats, so a missing row cannot be explained as a duplicate.
        for (int i = 1; i <= 20; ++i) lines.push_back(Line{t + 1, b * 20 + i});
        auto r = c.Post("/v1/events", fixture::Body(lines), "application/x-ndjson");
        EXPECT_TRUE(r && r->status == 200);
      }
    });
  }
  for (auto& s : senders) s.join();
  // 12 senders with 10 batches of 20 lines make 2400. The rows and the collector's own count are
  // checked apart, because a count updated by several threads could go wrong while the rows are
  // right.
  EXPECT_EQ(StoredLines().size(), 12u * 10 * 20);
  EXPECT_EQ(collector->Total().stored, 12u * 10 * 20);
}

TEST(ListenAddress, LoopbackOrNot) {
  struct Case {
    const char* text;
    bool valid;
    bool loopback;
  } cases[] = {
      {"127.0.0.1:8750", true, true}, {"127.5.6.7:1", true, true},      {"localhost:0", true, true},
      {"[::1]:9000", true, true},     {"0.0.0.0:8750", true, false},    {"192.168.1.4:80", true, false},
      {"[::]:80", true, false},       {"example.org:80", true, false},  {"127.0.0.1", false, false},
      {"127.0.0.1:", false, false},   {"127.0.0.1:70000", false, false}, {"::1:80", false, false},
      {":80", false, false},          {"[::1]80", false, false},
  };
  for (const Case& c : cases) {
    std::string why;
    auto a = ListenAddress::Parse(c.text, why);
    EXPECT_EQ(bool(a), c.valid) << c.text;
    if (a) {
      EXPECT_EQ(a->IsLoopback(), c.loopback) << c.text;
    }
  }
}

}  // namespace
