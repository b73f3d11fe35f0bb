#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "analytics/AnalyticsOutbox.h"
#include "analytics/FBAnalytics.h"
#include "analytics/GA.h"
#include "core/platform/Log.h"
#include "support/TestEngine.h"

namespace {

const char* kDuplicate = "There is already an instance of GameManager.";

// A scene holding the two analytics components on nodes of their own.
void BuildAnalyticsScene(Scene& s) {
  s.CreateNode("GA").AddComponent<GA>();
  s.CreateNode("FB").AddComponent<FBAnalytics>();
  s.CreateNode("Level");
}
SceneRegistration reg(91, "analytics-test", BuildAnalyticsScene);

class AnalyticsTest : public EngineTest {
 protected:
  std::string OutboxPath() const { return dataDir + "/analytics-outbox.jsonl"; }
  std::vector<std::string> OutboxLines() const {
    std::ifstream in(OutboxPath());
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  int CountNodes(const std::string& name) const {
    int n = 0;
    for (auto& r : engine->scene.Roots())
      if (r->Name() == name && !r->IsDestroying()) ++n;
    return n;
  }
};

TEST_F(AnalyticsTest, ReloadsKeepOneInstanceOfEachAndWarnPerDuplicate) {
  Log::Capture log;
  scene().LoadNow(91);
  GA* ga = GA::Instance.In(scene()).Get();
  FBAnalytics* fb = FBAnalytics::Instance.In(scene()).Get();
  ASSERT_NE(ga, nullptr);
  ASSERT_NE(fb, nullptr);
  EXPECT_EQ(log.Count(kDuplicate), 0);

  for (int reload = 1; reload <= 2; ++reload) {
    scene().Load(91);
    Frames(2);
    EXPECT_EQ(log.Count(kDuplicate), 2 * reload) << "one warning per component and reload";
    EXPECT_EQ(CountNodes("GA"), 1);
    EXPECT_EQ(CountNodes("FB"), 1);
    EXPECT_EQ(CountNodes("Level"), 1);
    EXPECT_EQ(GA::Instance.In(scene()).Get(), ga) << "the first instance stays";
    EXPECT_EQ(FBAnalytics::Instance.In(scene()).Get(), fb);
  }
  EXPECT_EQ(scene().FindAll<GA>().size(), 1u);
  EXPECT_EQ(scene().FindAll<FBAnalytics>().size(), 1u);

  // The app-event client was set up once: one activation line in the outbox.
  int activations = 0;
  for (auto& l : OutboxLines()) activations += l.find("\"activate_app\"") != std::string::npos;
  EXPECT_EQ(activations, 1);
}

TEST_F(AnalyticsTest, StageNumbersArePaddedToFiveDigits) {
  struct Case {
    int id;
    const char* text;
  } cases[] = {{0, "00000"}, {7, "00007"}, {12, "00012"}, {123456, "123456"}, {-7, "-00007"},
               {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}};
  for (auto& c : cases) EXPECT_EQ(GA::FormatStage(c.id), c.text) << c.id;
}

TEST_F(AnalyticsTest, WinSendsCompletionThenLevelAchievedInOrder) {
  scene().LoadNow(91);
  std::filesystem::remove(OutboxPath());
  GA::Instance.In(scene())->OnStageStart(3);
  GA::Instance.In(scene())->OnStageComple(3);
  FBAnalytics::Instance.In(scene())->LogAchievedLevelEvent("level_ 3");
  auto lines = OutboxLines();
  ASSERT_EQ(lines.size(), 3u);
  std::string v = Platform::Version();
  EXPECT_NE(lines[0].find("\"event\":\"progression:start\",\"fields\":[\"" + v + "\",\"00003\"],\"parameters\":{},\"time\":"),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(lines[0].find("score"), std::string::npos) << "a start has no score";
  EXPECT_NE(lines[1].find("\"event\":\"progression:complete\",\"fields\":[\"" + v + "\",\"00003\"]"), std::string::npos);
  EXPECT_NE(lines[1].find("\"score\":100"), std::string::npos);
  EXPECT_NE(lines[2].find("\"service\":\"app_events\",\"event\":\"fb_mobile_level_achieved\",\"fields\":[],"
                          "\"parameters\":{\"fb_level\":\"level_ 3\"}"),
            std::string::npos)
      << lines[2];
}

TEST_F(AnalyticsTest, UnusedAppEventsCarryTheirOneParameter) {
  scene().LoadNow(91);
  std::filesystem::remove(OutboxPath());
  FBAnalytics::Instance.In(scene())->Log("coins");
  FBAnalytics::Instance.In(scene())->LogParameter("letter", "010224");
  auto lines = OutboxLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\"event\":\"REWARD_VIDEO\",\"fields\":[],\"parameters\":{\"REWARD\":\"coins\"}"),
            std::string::npos);
  EXPECT_NE(lines[1].find("\"event\":\"letter\",\"fields\":[],\"parameters\":{\"letter_mmddyy\":\"010224\"}"),
            std::string::npos);
}

TEST(AnalyticsOutboxTest, QuoteEscapesEverythingJsonNeeds) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
      {"a\nb\tc\r", "\"a\\nb\\tc\\r\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\""},
      {"caf\xC3\xA9 \xE2\x82\xAC", "\"caf\xC3\xA9 \xE2\x82\xAC\""},  // valid UTF-8 passes through
      {"bad\xFF\xC3", "\"bad\xEF\xBF\xBD\xEF\xBF\xBD\""},             // stray bytes become U+FFFD
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},   // an encoded surrogate is not UTF-8
  };
  for (auto& c : cases) EXPECT_EQ(AnalyticsOutbox::Quote(c.in), c.out);
}

TEST(AnalyticsOutboxTest, TornLastLineIsSetAsideAtStartAndTheNextEventStandsAlone) {
  const std::string longTail = "{\"service\":\"analytics\",\"event\":\"" + std::string(150 * 1024, 'x');
  struct Case {
    const char* what;
    std::string before, after, torn;  // torn "": no torn file
  } cases[] = {
      {"whole lines", "{\"a\":1}\n{\"b\":2}\n", "{\"a\":1}\n{\"b\":2}\n", ""},
      {"empty", "", "", ""},
      {"torn last line", "{\"a\":1}\n{\"b\":2}\n{\"service\":\"ana", "{\"a\":1}\n{\"b\":2}\n", "{\"service\":\"ana\n"},
      {"only a torn line", "{\"ser", "", "{\"ser\n"},
      {"a torn line longer than a read", "{\"a\":1}\n" + longTail, "{\"a\":1}\n", longTail + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = MakeTempDir("outbox");
    AnalyticsOutbox outbox(dir + "/analytics-outbox.jsonl");
    std::ofstream(outbox.Path(), std::ios::binary) << c.before;
    Log::Capture log;
    ASSERT_TRUE(outbox.Prepare());
    EXPECT_EQ(log.Warnings(), c.torn.empty() ? 0 : 1);
    auto read = [](const std::string& p) {
      std::ifstream in(p, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read(outbox.Path()), c.after);
    EXPECT_EQ(std::filesystem::exists(outbox.TornPath()), !c.torn.empty());
    if (!c.torn.empty()) {
      EXPECT_EQ(read(outbox.TornPath()), c.torn);
    }

    AnalyticsOutbox::Event e;
    e.service = "analytics";
    e.name = "next";
    ASSERT_TRUE(outbox.Append(e));
    const std::string now = read(outbox.Path());
    EXPECT_EQ(now.substr(0, c.after.size()), c.after);
    EXPECT_EQ(now.substr(c.after.size(), 21), "{\"service\":\"analytics") << "the event starts a line of its own";
    std::filesystem::remove_all(dir);
  }
}

TEST_F(AnalyticsTest, HostileParameterStaysOnOneLine) {
  scene().LoadNow(91);
  std::filesystem::remove(OutboxPath());
  FBAnalytics::Instance.In(scene())->LogParameter("x\"}\n{\"event\":\"forged", "v\n");
  auto lines = OutboxLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"event\":\"x\\\"}\\n{\\\"event\\\":\\\"forged\""), std::string::npos) << lines[0];
}

TEST_F(AnalyticsTest, UnwritableOutboxCostsAWarningNotTheGame) {
  // A folder where the outbox file should be: every append fails.
  std::filesystem::create_directories(OutboxPath());
  Log::Capture log;
  scene().LoadNow(91);
  GA::Instance.In(scene())->OnStageStart(0);
  FBAnalytics::Instance.In(scene())->LogAchievedLevelEvent("level_ 0");
  EXPECT_GE(log.Warnings(), 2);
  EXPECT_TRUE(log.Contains("Analytics event not written"));
  Frames(3);
  EXPECT_TRUE(GA::Instance.In(scene()));
}

}  // namespace
