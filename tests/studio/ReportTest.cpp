/*
 * Checks the report from stored events to finished page, without a browser. The fixture opens a
 * new database for each of its tests; Send feeds it through the collector and Figures reads the
 * totals back, which are then compared with hand-worked numbers or turned into HTML. The median
 * and chart tests need no database and call their code directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "studio/Collector.h"
#include "studio/ReportPage.h"
#include "studio/SqliteStore.h"
#include "studio/SvgChart.h"
#include "support/RunProgram.h"
#include "support/TestEngine.h"
#include "tests/studio/EventFixture.h"

namespace {

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir("report");
    std::string why;
    store = SqliteStore::Open(dir + "/events.sqlite", EventStore::Mode::Write, why);
    ASSERT_TRUE(store) << why;
  }
  void TearDown() override {
    // The store lets go of its database before the folder under it is deleted.
    store.reset();
    std::filesystem::remove_all(dir);
  }
  void Send(const std::vector<fixture::Line>& lines) {
    Collector c(*store, std::nullopt);
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(c.Events(fixture::Body(lines), "").status, 200);
  }
  // ASSERT macros cannot be used in a function that returns a value, so a failed read is recorded
  // with EXPECT and empty figures are handed back, which keeps the caller from dereferencing
  // nothing.
  ReportFigures Figures() {
    std::string why;
    auto f = store->Figures(why);
    EXPECT_TRUE(f) << why;
    return f ? *f : ReportFigures{};
  }

  std::string dir;
  std::unique_ptr<SqliteStore> store;
};

TEST_F(ReportTest, FiguresOfASmallHistory) {
  auto lines = fixture::ReportLines();
  Send(lines);
  // Without the duplicate check the total below would be 19 instead of 16.
  Send({lines[1], lines[2], lines[10]});  // resent: counted once
  const ReportFigures f = Figures();
  EXPECT_EQ(f.events, 16);
  EXPECT_EQ(f.installs, 3);
  EXPECT_EQ(f.sessions, 5);
  ASSERT_EQ(f.levels.size(), 2u);
  const ReportFigures::Level& a = f.levels[0];
  EXPECT_EQ(a.level, 0);
  EXPECT_EQ(a.installsStarted, 3);
  EXPECT_EQ(a.installsCompleted, 3);
  EXPECT_EQ(a.starts, 3);
  EXPECT_EQ(a.completions, 3);
  EXPECT_EQ(a.WinRate(), 1.0);
  EXPECT_EQ(a.medianSeconds, 30.0);
  EXPECT_EQ(a.timedCompletions, 3);
  const ReportFigures::Level& b = f.levels[1];
  EXPECT_EQ(b.level, 1);
  EXPECT_EQ(b.installsStarted, 3);
  EXPECT_EQ(b.installsCompleted, 2);
  EXPECT_EQ(b.starts, 5);
  EXPECT_EQ(b.completions, 3);
  // Three completions out of five starts. The rate is per attempt, not per install, which would
  // give 2 / 3.
  EXPECT_DOUBLE_EQ(*b.WinRate(), 0.6);
  EXPECT_EQ(b.medianSeconds, 105.0) << "the mean of the two middle lengths, 90 and 120";
  // One of the three completions carries no usable length, so it counts as a win but stays out of
  // the median.
  EXPECT_EQ(b.timedCompletions, 2);
  ASSERT_EQ(f.days.size(), 2u);
  EXPECT_EQ(f.days[0].day, "2026-03-01");
  EXPECT_EQ(f.days[0].installs, 2);
  EXPECT_EQ(f.days[0].sessions, 2);
  EXPECT_EQ(f.days[1].day, "2026-03-02");
  // An install is counted on each day it plays, so the days add up to 4 although there are only 3
  // installs. The sessions, 2 and 3, do add up to the total of 5.
  EXPECT_EQ(f.days[1].installs, 2);
  EXPECT_EQ(f.days[1].sessions, 3);
  ASSERT_EQ(f.versions.size(), 2u);
  EXPECT_EQ(f.versions[0].version, "0.1.0");
  EXPECT_EQ(f.versions[0].events, 12);
  EXPECT_EQ(f.versions[1].version, "0.2.0");
  EXPECT_EQ(f.versions[1].events, 4);
}

TEST_F(ReportTest, AnEmptyDatabaseHasNoFigures) {
  const ReportFigures f = Figures();
  EXPECT_EQ(f.events, 0);
  EXPECT_TRUE(f.levels.empty() && f.days.empty() && f.versions.empty());
  const std::string page = ReportPage::Html(f, "empty", "now");
  EXPECT_NE(page.find("no events yet"), std::string::npos);
}

// No values give no median rather than zero. The input need not be sorted: 4, 1, 3, 2 has the
// middle values 2 and 3, hence 2.5.
TEST(ReportFigures, MedianOfOddAndEvenCounts) {
  EXPECT_FALSE(ReportFigures::Median({}));
  EXPECT_EQ(ReportFigures::Median({7}), 7.0);
  EXPECT_EQ(ReportFigures::Median({9, 1, 5}), 5.0);
  EXPECT_EQ(ReportFigures::Median({4, 1, 3, 2}), 2.5);
}

TEST_F(ReportTest, ThePageStandsAloneAndEscapesWhatEventsSay) {
  auto lines = fixture::ReportLines();
  fixture::Line hostile{9, 1, 9, "activate_app"};
  // The version is text that a client sends and the page prints, so it carries a tag, an
  // ampersand, a backslash and a quote.
  hostile.version = "<script>alert(1)</script>&\\\"x";
  lines.push_back(hostile);
  Send(lines);
  const std::string page = ReportPage::Html(Figures(), "<db>", "today");
  // This holds for the whole page, so the report cannot use a script of its own either.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;&amp;"), std::string::npos);
  EXPECT_NE(page.find("&lt;db&gt;"), std::string::npos);
  // Nothing is fetched from anywhere: no links, sources or imports.
  for (const char* outside : {"src=", "href=", "@import", "url(", "<link", "<img", "<iframe"})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  // Five charts, each with a title and both axis labels.
  EXPECT_EQ(Count(page, "<svg "), 5u);
  // The surrounding > and < demand that a label be the entire text of its element, so a word
  // inside a longer sentence does not count.
  for (const char* label : {"Level funnel", "Win rate by level", "Median level length",
                            "Players and sessions per day", "Events per version", "installs", "wins per attempt",
                            "seconds to win", "day (UTC)", "game version"})
    EXPECT_NE(page.find(std::string(">") + label + "<"), std::string::npos) << label;
}

TEST(SvgChart, ManyCategoriesKeepTheirLabelsApart) {
  SvgChart c;
  c.title = "t";
  for (int i = 0; i < 100; ++i) c.categories.push_back(std::to_string(i));
  c.series = {{"s", "#000", std::vector<std::optional<double>>(100, 3.0)}};
  const std::string svg = c.Svg();
  // Labels are thinned out to at most 13 of the 100, but the data is not: each category still gets
  // its bar.
  EXPECT_LE(Count(svg, "class=\"tick x-tick\""), 13u);
  EXPECT_EQ(Count(svg, "class=\"bar\""), 100u);
}

}  // namespace
