/*
 * Builds the dashboard as one string of HTML from figures that are already computed. Html first
 * fills five charts from the levels, days and versions, then writes the levels table, and last
 * joins head, totals, charts and table in page order. Each chart keeps its categories and the
 * values of its series in parallel, matched by index, so every loop adds one value per series for
 * each category. Html touches no database, and its result depends only on its arguments.
 */
#include "studio/ReportPage.h"

#include <cstdio>

#include "studio/SvgChart.h"

namespace {
constexpr const char* kStartColor = "#3b6fd8";
constexpr const char* kDoneColor = "#e0792b";
constexpr const char* kOneColor = "#2f9e6e";
// Versions beyond these are summed into one bar.
constexpr size_t kMaxVersions = 12;

// Levels are stored zero-based and shown one-based: level 0 reads "1". Charts and table both go
// through here, so their names agree.
std::string LevelName(int level) { return std::to_string(level + 1); }

// The class names here must match those that SvgChart::Svg and the helpers below write. The charts
// carry no styling of their own for text, grid and axes, so a renamed class loses its look without
// any error.
const char* kStyle =
    "*{box-sizing:border-box}"
    "body{margin:0;font:16px/1.4 system-ui,-apple-system,'Segoe UI',Roboto,sans-serif;background:#f5f6f8;color:#1d2330}"
    "header{padding:16px 16px 4px}h1{font-size:1.4rem;margin:0 0 4px}"
    ".meta{color:#5a6275;font-size:.9rem;margin:0}"
    ".totals{display:flex;flex-wrap:wrap;gap:8px;padding:8px 16px}"
    ".total{background:#fff;border-radius:8px;padding:8px 12px;min-width:6.5rem;box-shadow:0 1px 2px #0002}"
    ".total b{display:block;font-size:1.3rem}"
    "main{display:grid;grid-template-columns:repeat(auto-fit,minmax(min(100%,440px),1fr));gap:12px;padding:8px 16px 24px}"
    "figure{margin:0;background:#fff;border-radius:8px;padding:8px;box-shadow:0 1px 2px #0002;min-width:0}"
    "svg.chart{width:100%;height:auto;display:block}"
    ".chart-title{font-size:18px;font-weight:600;fill:#1d2330}"
    ".legend,.tick{font-size:14px;fill:#3c4456}.y-tick{text-anchor:end}.x-tick{text-anchor:middle}"
    ".x-tick.aslant{text-anchor:end}"
    ".axis-label{font-size:15px;fill:#1d2330;text-anchor:middle}"
    ".axis{stroke:#1d2330;stroke-width:1}.grid{stroke:#e3e6ec;stroke-width:1}"
    ".empty{font-size:16px;fill:#5a6275;text-anchor:middle}"
    "figcaption{font-size:.85rem;color:#5a6275;padding:4px 4px 0}"
    ".table{overflow-x:auto}table{border-collapse:collapse;width:100%;font-size:.9rem}"
    "th,td{padding:4px 8px;text-align:right;border-bottom:1px solid #e3e6ec;white-space:nowrap}"
    "th:first-child,td:first-child{text-align:left}";

SvgChart Chart(const char* title, const char* x, const char* y, SvgChart::Kind kind) {
  SvgChart c;
  c.title = title;
  c.xLabel = x;
  c.yLabel = y;
  c.kind = kind;
  return c;
}

// The SVG goes in as it is, since Svg has already escaped its texts and escaping it again would
// show the markup. The caption is plain text and is escaped here.
std::string Figure(const SvgChart& chart, const std::string& caption) {
  return "<figure>" + chart.Svg() + "<figcaption>" + SvgChart::Escape(caption) + "</figcaption></figure>";
}

std::string Total(const std::string& label, int64_t n) {
  return "<div class=\"total\"><b>" + std::to_string(n) + "</b>" + SvgChart::Escape(label) + "</div>";
}
}  // namespace

std::string ReportPage::Html(const ReportFigures& f, const std::string& source, const std::string& generated) {
  using Unit = SvgChart::Unit;
  std::vector<std::string> levels;
  SvgChart funnel = Chart("Level funnel", "level", "installs", SvgChart::Kind::Bars);
  // The order matters: the loop below fills series 0 with starts and series 1 with completions.
  funnel.series = {{"started", kStartColor, {}}, {"completed", kDoneColor, {}}};
  SvgChart winRate = Chart("Win rate by level", "level", "wins per attempt", SvgChart::Kind::Bars);
  winRate.series = {{"win rate", kOneColor, {}}};
  winRate.unit = Unit::Percent;
  // Win rates are fractions, so a top of 1 fixes the axis at 0 to 100% whatever the data.
  winRate.yMax = 1;
  SvgChart length = Chart("Median level length", "level", "seconds to win", SvgChart::Kind::Bars);
  length.series = {{"median", kStartColor, {}}};
  length.unit = Unit::Seconds;
  for (const ReportFigures::Level& l : f.levels) {
    levels.push_back(LevelName(l.level));
    funnel.series[0].values.push_back(double(l.installsStarted));
    funnel.series[1].values.push_back(double(l.installsCompleted));
    // A level without a start gives an empty value, not a zero. It still takes its place in the
    // list, so later bars stay under their own level; the median below works the same way.
    winRate.series[0].values.push_back(l.WinRate());
    length.series[0].values.push_back(l.medianSeconds);
  }
  funnel.categories = winRate.categories = length.categories = levels;

  SvgChart daily = Chart("Players and sessions per day", "day (UTC)", "count", SvgChart::Kind::Lines);
  daily.series = {{"players", kStartColor, {}}, {"sessions", kDoneColor, {}}};
  for (const ReportFigures::Day& d : f.days) {
    daily.categories.push_back(d.day);
    daily.series[0].values.push_back(double(d.installs));
    daily.series[1].values.push_back(double(d.sessions));
  }

  SvgChart versions = Chart("Events per version", "game version", "events", SvgChart::Kind::Bars);
  versions.series = {{"events", kOneColor, {}}};
  int64_t others = 0;
  // The versions arrive with the most events first, so the bars kept are the largest ones. With 15
  // versions, 12 get a bar of their own and the other three are added up.
  for (size_t i = 0; i < f.versions.size(); ++i) {
    if (i < kMaxVersions) {
      versions.categories.push_back(f.versions[i].version);
      versions.series[0].values.push_back(double(f.versions[i].events));
    } else {
      others += f.versions[i].events;
    }
  }
  // A sum above zero means there were more than kMaxVersions entries, so the subtraction in the
  // label cannot wrap below zero. For 15 versions it reads "others (3)".
  if (others) {
    versions.categories.push_back("others (" + std::to_string(f.versions.size() - kMaxVersions) + ")");
    versions.series[0].values.push_back(double(others));
  }

  std::string table =
      "<figure class=\"table\"><table><caption>Levels: installs that started and completed each, attempts, wins"
      "</caption><thead><tr><th>level</th><th>started</th><th>completed</th><th>attempts</th><th>wins</th>"
      "<th>win rate</th><th>median</th></tr>"
      "</thead><tbody>";
  for (const ReportFigures::Level& l : f.levels) {
    // None for a level without a start; the cell then shows "-", as it does for a missing median.
    const auto rate = l.WinRate();
    table += "<tr><td>" + LevelName(l.level) + "</td><td>" + std::to_string(l.installsStarted) + "</td><td>" +
             std::to_string(l.installsCompleted) + "</td><td>" + std::to_string(l.starts) + "</td><td>" +
             std::to_string(l.completions) + "</td><td>" + (rate ? SvgChart::Format(*rate, Unit::Percent) : "-") +
             "</td><td>" + (l.medianSeconds ? SvgChart::Format(*l.medianSeconds, Unit::Seconds) : "-") +
             "</td></tr>";
  }
  table += "</tbody></table></figure>";

  std::string o =
      "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
      "<title>Inkfist players</title><style>";
  o += kStyle;
  // Both arguments are free text, so they are escaped; the fixed markup around them is not.
  o += "</style></head><body><header><h1>Inkfist players</h1><p class=\"meta\">" + SvgChart::Escape(source) +
       " &middot; made " + SvgChart::Escape(generated) + "</p></header>";
  // What the page calls players are distinct installs.
  o += "<section class=\"totals\">" + Total("events", f.events) + Total("players", f.installs) +
       Total("sessions", f.sessions) + Total("levels", int64_t(f.levels.size())) + "</section><main>";
  o += Figure(funnel, "Distinct installs that started and that completed each level (levels as the player sees them).");
  o += Figure(winRate, "Wins per level start: every start is an attempt, every completion a win.");
  o += Figure(length, "From the start to the completion of a won level, in the same install and session.");
  o += Figure(daily, "Distinct installs and sessions with events on each day, by the events' own time.");
  o += Figure(versions, "All events by the game version that sent them.");
  o += table;
  o += "</main></body></html>\n";
  return o;
}
