// `inkfist report`: the dashboard of a collector's database as one HTML
// page (studio/ReportPage.h).
#ifndef __EMSCRIPTEN__

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "app/commands/Commands.h"
#include "app/commands/Options.h"
#include "app/commands/StdoutLines.h"
#include "core/platform/Files.h"
#include "studio/EventStore.h"
#include "studio/ReportPage.h"

namespace {
// Exit status 2 is for a wrong command line and comes with the usage; Fail's 1 is for a right one
// that could not be carried out.
int UsageError(const std::string& what) {
  std::fprintf(stderr, "inkfist: report: %s\n%s", what.c_str(), Usage());
  return 2;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "inkfist: report: %s\n", what.c_str());
  return 1;
}

// UTC, so the page does not depend on the machine's time zone. The text is 20 characters for a
// four-digit year, well within the buffer.
std::string NowText() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M UTC", &tm);
  return buf;
}
}  // namespace

int RunReportCommand(const std::vector<std::string>& args) {
  std::string db, out;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(Usage(), stdout);
      return 0;
    }
    // Steps `i` onto the value, so the loop's own step passes it. An empty value counts as
    // missing.
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size() || args[i + 1].empty()) return false;
      v = args[++i];
      return true;
    };
    if (a == "--db") {
      if (!value(db)) return UsageError("--db needs a SQLite file or clickhouse://HOST:PORT/DB");
    } else if (a == "--out") {
      if (!value(out)) return UsageError("--out needs a file");
    } else {
      return UsageError("unknown option: " + a);
    }
  }
  if (db.empty() || out.empty()) return UsageError("--db and --out are required");
  std::string why;
  // The output path is checked before the database is opened, so a bad path is reported before any
  // figures are worked out.
  if (!Files::CheckOutput(out, why)) return Fail(out + ": " + why);
  std::unique_ptr<EventStore> store = EventStore::Open(db, EventStore::Mode::Read, why);
  if (!store) return Fail(why);
  std::optional<ReportFigures> figures = store->Figures(why);
  if (!figures) return Fail(why);
  const std::string page = ReportPage::Html(*figures, store->Describe(), NowText());
  if (!Files::WriteOutput(out, page, why)) return Fail(out + ": " + why);
  // The page is already written at this point: if only this summary fails, the exit status is 1
  // but the report stays in place.
  if (!StdoutLines::Write("Wrote " + out + ": " + std::to_string(figures->events) + " events, " +
                          std::to_string(figures->installs) + " players, " + std::to_string(figures->levels.size()) +
                          " levels\n")) {
    StdoutLines::ReportFailure("the summary");
    return 1;
  }
  return 0;
}

#endif
