/*
 * Renders the report page from stored events and has a real browser, driven by a Node script,
 * judge the result. Events pass through the collector into a fresh SQLite store, the store's
 * figures become HTML on disk, and the script gets that file's path. A missing browser or driver
 * skips the test, while a failure in any later step fails it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "core/platform/Files.h"
#include "studio/Collector.h"
#include "studio/ReportPage.h"
#include "studio/SqliteStore.h"
#include "support/RunProgram.h"
#include "support/TestEngine.h"
#include "tests/studio/EventFixture.h"

namespace {
namespace fs = std::filesystem;

// The browser driver, installed the way tests/web/run installs it (the
// locked npm package, no browser download) when it is not there yet.
// Empty, with `why`, when it cannot be had.
std::string DriverModules(std::string& why) {
  const std::string src = INKFIST_SOURCE_DIR;
  const std::string modules = src + "/build/web-test";
  // An earlier install is reused as it stands, so only the first run needs npm.
  if (fs::exists(modules + "/node_modules/playwright-core")) return modules + "/node_modules";
  for (const char* tool : {"node", "npm"}) {
    if (RunShell(std::string("command -v ") + tool + " >/dev/null").status != 0) {
      why = std::string(tool) + " is not installed (Debian packages nodejs, npm)";
      return {};
    }
  }
  // The steps are chained with && so that npm runs only inside the new folder, with the lock file
  // beside it, as npm ci requires.
  ProgramResult r = RunShell("mkdir -p " + ShellQuote(modules) + " && cp " + ShellQuote(src + "/tests/web/package.json") +
                             " " + ShellQuote(src + "/tests/web/package-lock.json") + " " + ShellQuote(modules) +
                             " && cd " + ShellQuote(modules) +
                             " && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error");
  if (r.status != 0) {
    why = "cannot install playwright-core: " + r.out.substr(0, 400);
    return {};
  }
  return modules + "/node_modules";
}

TEST(ReportPageInBrowser, ChartsAreDrawnOnAPhoneAndADesktop) {
  if (access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "no Chromium (Debian package chromium)";
  std::string why;
  const std::string nodePath = DriverModules(why);
  if (nodePath.empty()) GTEST_SKIP() << why;

  const std::string dir = MakeTempDir("report-page");
  auto store = SqliteStore::Open(dir + "/e.sqlite", EventStore::Mode::Write, why);
  ASSERT_TRUE(store) << why;
  // The small history, and a spread of days, levels and versions that
  // crowds the axes.
  auto lines = fixture::ReportLines();
  // Forty events wrap round at different lengths: 7 values in the first field, 30 days, 30 levels
  // and 15 versions. At d = 37 the day is 2026-04-08 and the version starts with 0.9.7.
  for (int d = 0; d < 40; ++d) {
    fixture::Line l{100 + d % 7, 1 + d, 100 + d, "progression:start", d % 30};
    char t[32];
    std::snprintf(t, sizeof t, "2026-04-%02dT08:00:00Z", 1 + d % 30);
    l.time = t;
    // The markup characters make every one of these version labels depend on escaping.
    l.version = "0.9." + std::to_string(d % 15) + "-beta<&>";
    lines.push_back(l);
  }
  Collector c(*store, std::nullopt);
  ASSERT_EQ(c.Events(fixture::Body(lines), "").status, 200);
  auto figures = store->Figures(why);
  ASSERT_TRUE(figures) << why;
  const std::string page = dir + "/report.html";
  ASSERT_TRUE(Files::WriteOutput(page, ReportPage::Html(*figures, "events.sqlite", "today"), why)) << why;

  // The pictures go under the working directory, not the temporary folder, so they outlive the
  // cleanup below.
  const std::string shots = (fs::current_path() / "report-page").string();
  ProgramResult r = RunShell("NODE_PATH=" + ShellQuote(nodePath) + " node " +
                             ShellQuote(std::string(INKFIST_SOURCE_DIR) + "/tests/studio/report-page.cjs") + " " +
                             ShellQuote(page) + " " + ShellQuote(shots));
  EXPECT_EQ(r.status, 0) << r.out;
  // Standard error is folded into the output, so even a stray warning from node fails this.
  EXPECT_EQ(r.out, "ok\n");
  EXPECT_TRUE(fs::exists(shots + "-phone.png"));
  fs::remove_all(dir);
}

}  // namespace
