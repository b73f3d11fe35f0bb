// `inkfist loadgen`: many simulated installs sending to a collector at once,
// through the game's own outbox and uploader. The events come from one run
// of the headless bot (recorded from its outbox as it plays); every install
// then replays them, a level at a time, stamped with its own install id,
// sequence and session, while its uploader sends. The run is bounded in
// installs, levels and seconds; a progress line goes to standard error
// every second, and the summary to standard output. It exits 0 when every
// event written was taken by the collector, 1 when some were left over at
// the time limit, 2 for a bad command line.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <stdlib.h>

#include "analytics/AnalyticsOutbox.h"
#include "analytics/AnalyticsService.h"
#include "analytics/AnalyticsUploader.h"
#include "analytics/CollectorAddress.h"
#include "analytics/EventStamp.h"
#include "app/commands/Bot.h"
#include "app/commands/Commands.h"
#include "app/commands/GameSetup.h"
#include "app/commands/StdoutLines.h"
#include "core/platform/Files.h"
#include "core/platform/Log.h"
#include "core/platform/Preferences.h"

namespace {

constexpr int kMaxInstalls = 500;  // one uploader thread each
constexpr int kMaxLevels = 10000;
constexpr double kMaxSeconds = 3600;
// Limit on the bot's SecondsWithoutLevel; past it Record gives up with an empty recording instead
// of looping for good.
constexpr double kNoLevelSeconds = 10;

// The limits and defaults are written out by hand here, so a change to the constants above or to
// LoadgenOptions needs the same change in this text.
const char* kLoadgenUsage =
    "usage: inkfist loadgen --url URL [--installs N] [--levels L] [--seconds T] [--seed S] [--data-dir DIR]\n"
    "\n"
    "Plays L levels with the headless bot, then replays the analytics events of that run as N installs\n"
    "at once, each through its own outbox and uploader, into the collector at URL (the write token\n"
    "comes from INKFIST_ANALYTICS_TOKEN). Stops when every event is taken or after T seconds.\n"
    "\n"
    "  --url URL        the collector (http:// or https://), required\n"
    "  --installs N     simulated installs, 1 to 500 (default 10)\n"
    "  --levels L       levels the bot plays for the recording, 1 to 10000 (default 5)\n"
    "  --seconds T      time limit of the replay, 1 to 3600 (default 60)\n"
    "  --seed S         the bot's seed (default 1)\n"
    "  --data-dir DIR   keep the installs' folders in DIR: a later run with the same DIR goes on where\n"
    "                   this one stopped (same installs, their outboxes and sequences); each install\n"
    "                   logs the lines it wrote to DIR/install-K/written.jsonl\n";

struct LoadgenOptions {
  std::string url;
  int installs = 10, levels = 5;
  double seconds = 60;
  uint64_t seed = 1;
  std::string dataDir;
};

// Succeeds only when the whole string is one number: "12" passes, "12x" and "" do not. `out` may
// have been overwritten even when the result is false, so callers go by the result alone.
template <class T>
bool Number(const std::string& s, T& out) {
  char* end = nullptr;
  // The strto functions set errno on overflow but never clear it, so an old error would otherwise
  // fail a good number.
  errno = 0;
  if constexpr (std::is_floating_point_v<T>) {
    out = T(std::strtod(s.c_str(), &end));
  } else {
    // strtoull accepts a minus sign and wraps the value round to a huge one, so "-1" is turned
    // away before it.
    if (s.empty() || s[0] == '-') return false;
    out = T(std::strtoull(s.c_str(), &end, 10));
  }
  return !s.empty() && end == s.c_str() + s.size() && errno == 0;
}

// Gives nullopt with `error` set for a bad command line. Help returns at once, before the check
// that --url is there, so the caller has to look at `help` before it uses the options.
std::optional<LoadgenOptions> Parse(const std::vector<std::string>& args, std::string& error, bool& help) {
  LoadgenOptions o;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the option and moves `i` onto it, so that the loop does not read it
    // again as an option.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      help = true;
      return o;
    } else if (a == "--url") {
      std::string why;
      // With no value after --url the address is never parsed, `why` stays empty and the message
      // ends without a reason.
      if (!value(v) || !CollectorAddress::Parse(v, why)) {
        error = "--url needs a collector address (http:// or https://)" + (why.empty() ? "" : ": " + why);
        return std::nullopt;
      }
      o.url = v;
    } else if (a == "--installs") {
      if (!value(v) || !Number(v, o.installs) || o.installs < 1 || o.installs > kMaxInstalls) {
        error = "--installs needs a number from 1 to " + std::to_string(kMaxInstalls);
        return std::nullopt;
      }
    } else if (a == "--levels") {
      if (!value(v) || !Number(v, o.levels) || o.levels < 1 || o.levels > kMaxLevels) {
        error = "--levels needs a number from 1 to " + std::to_string(kMaxLevels);
        return std::nullopt;
      }
    } else if (a == "--seconds") {
      // Written as a negated range because strtod also reads "nan": every comparison with it is
      // false, so it is refused here, where `< 1 || > max` would let it through.
      if (!value(v) || !Number(v, o.seconds) || !(o.seconds >= 1 && o.seconds <= kMaxSeconds)) {
        error = "--seconds needs a number from 1 to " + std::to_string(int(kMaxSeconds));
        return std::nullopt;
      }
    } else if (a == "--seed") {
      if (!value(v) || !Number(v, o.seed)) {
        error = "--seed needs a whole number";
        return std::nullopt;
      }
    } else if (a == "--data-dir") {
      if (!value(v) || v.empty()) {
        error = "--data-dir needs a folder";
        return std::nullopt;
      }
      o.dataDir = v;
    } else {
      error = "unknown argument " + a;
      return std::nullopt;
    }
  }
  if (o.url.empty()) {
    error = "--url is required";
    return std::nullopt;
  }
  return o;
}

// A folder of our own, removed at the end unless the user named one.
class WorkDir {
 public:
  // An empty Path() afterwards means that no folder could be made; the caller has to check it.
  explicit WorkDir(const std::string& given) : keep_(!given.empty()) {
    if (keep_) {
      path_ = Files::MakeDirs(given) ? given : "";
      return;
    }
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::string pattern = ((ec ? std::filesystem::path("/tmp") : base) / "inkfist-loadgen-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` holds the real folder name once it succeeds.
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~WorkDir() {
    std::error_code ec;
    if (!keep_ && !path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  bool keep_;
  std::string path_;
};

// The analytics events of `levels` levels played by the bot, split into
// levels: each part begins where a level starts.
std::vector<std::vector<AnalyticsOutbox::Event>> Record(const LoadgenOptions& lo, const std::string& dir) {
  Options o;
  o.headless = true;
  o.bot = true;
  o.seed = lo.seed;
  o.dataDir = dir;
  // Starts with one empty part so that back() is valid from the first event on.
  std::vector<std::vector<AnalyticsOutbox::Event>> parts(1);
  auto engine = MakeEngine(o, /*headless=*/true);
  AnalyticsService::Of(*engine).Outbox().Observe([&](const AnalyticsOutbox::Event& e, const std::string&) {
    // A level's start opens a new part unless the current one is still empty. The events start, a,
    // b, start, c become {start, a, b} and {start, c}; whatever comes before the first start forms
    // a part of its own.
    if (e.name == "progression:start" && !parts.back().empty()) parts.emplace_back();
    parts.back().push_back(e);
  });
  if (!LoadFirstScene(*engine, o)) return {};
  const int sceneIndex = engine->scene.ActiveBuildIndex();
  Bot bot(*engine, o.seed);
  int played = 0;
  while (played < lo.levels) {
    bot.BeforeFrame();
    engine->RunFrame(float(o.dt));
    if (auto r = bot.AfterFrame()) {
      ++played;
      // A level that timed out is still running, so the scene is loaded again to get a new one.
      // After the last level wanted this is skipped: with 5 levels only the first four can cause a
      // reload.
      if (r->outcome == Bot::Outcome::Timeout && played < lo.levels) engine->scene.Load(sceneIndex);
    } else if (bot.SecondsWithoutLevel() > kNoLevelSeconds) {
      std::fprintf(stderr, "inkfist loadgen: the bot found no level to play\n");
      return {};
    }
  }
  return parts;
}

// One simulated install: its own folder, preferences, stamp, outbox and
// uploader. Where it is in the replay is kept in its preferences, so that
// a run stopped at any moment goes on at the next event.
struct Install {
  std::string dir;
  // The stamp is built on these preferences, which is why they are declared first and destroyed
  // after it.
  std::unique_ptr<Preferences> prefs;
  std::shared_ptr<EventStamp> stamp;
  AnalyticsOutbox outbox;
  // Declared after the outbox it is started on, so it is destroyed before it. Null once the run
  // has stopped it, which tally() allows for.
  std::unique_ptr<AnalyticsUploader> uploader;
  int next = 0;  // the next event of the replay
  // Counts this run's lines only, while the journal file keeps growing over runs that share a
  // folder.
  uint64_t written = 0;
  AnalyticsUploader::Stats stats;  // the uploader's, as last seen
  static constexpr const char* kReplayedKey = "loadgen_replayed";
};

}  // namespace

int RunLoadgenCommand(const std::vector<std::string>& args) {
  std::string error;
  bool help = false;
  auto lo = Parse(args, error, help);
  // Tested before `lo` is used: on help the options come back unchecked, possibly without a URL.
  if (help) return StdoutLines::Write(kLoadgenUsage) ? 0 : 1;
  if (!lo) {
    std::fprintf(stderr, "inkfist loadgen: %s\n%s", error.c_str(), kLoadgenUsage);
    return 2;
  }
  // Declared before the installs, so the folder is removed only after they and their uploaders are
  // gone.
  WorkDir work(lo->dataDir);
  if (work.Path().empty()) {
    std::fprintf(stderr, "inkfist loadgen: cannot make a folder for the installs\n");
    return 1;
  }
  // Warnings still go to standard error, the info chatter does not.
  Log::SetEcho(true, Log::Level::Warning);
  // Puts the full echo back on every way out of the function, early returns included.
  struct EchoAll {
    ~EchoAll() { Log::SetEcho(true); }
  } echoAll;

  std::fprintf(stderr, "loadgen: the bot plays %d levels for the recording\n", lo->levels);
  auto levels = Record(*lo, work.Path() + "/recording");
  std::vector<AnalyticsOutbox::Event> events;
  // Parts of 3, 4 and 2 events give 3, 7 and 9.
  std::vector<int> levelEnds;  // index past each level's last event
  for (auto& part : levels) {
    for (auto& e : part) events.push_back(e);
    levelEnds.push_back(int(events.size()));
  }
  // Also catches a failed recording, since Record returns an empty list when the scene does not
  // load or no level appears.
  if (events.empty()) {
    std::fprintf(stderr, "inkfist loadgen: the bot's run wrote no events\n");
    return 1;
  }

  const char* token = std::getenv("INKFIST_ANALYTICS_TOKEN");
  std::vector<std::unique_ptr<Install>> installs;
  for (int i = 0; i < lo->installs; ++i) {
    // Held by pointer so that its address stays the same while the vector grows: the observer
    // below keeps that address.
    auto in = std::make_unique<Install>();
    in->dir = work.Path() + "/install-" + std::to_string(i);
    Files::MakeDirs(in->dir);
    in->prefs = std::make_unique<Preferences>(in->dir + "/prefs.txt");
    in->stamp = std::make_shared<EventStamp>(*in->prefs);
    in->outbox = AnalyticsOutbox(AnalyticsOutbox::PathIn(in->dir), in->stamp);
    in->outbox.Prepare();
    // The saved position is an index into this run's recording. If that is shorter than the last
    // one, the position is cut to its end: 120 saved with 80 events gives 80, and nothing is
    // replayed.
    in->next = std::min(in->prefs->GetInt(Install::kReplayedKey, 0), int(events.size()));
    const std::string journal = in->dir + "/written.jsonl";
    Install* self = in.get();
    // Set before the first replayed event is appended, so the journal and the count cover the
    // replay from its start.
    in->outbox.Observe([self, journal](const AnalyticsOutbox::Event&, const std::string& line) {
      Files::AppendLine(journal, line);
      ++self->written;
    });
    UploaderConfig c;
    c.url = lo->url;
    c.token = token ? token : "";
    c.backoffFirst = 0.25;
    c.backoffMost = 5;
    c.idleCheckSeconds = 0.1;
    c.requestTimeoutSeconds = 10;
    // Gives every install a seed of its own: with --seed 1 install 0 gets 1000004 and install 1
    // gets 1000005. The factor is far larger than kMaxInstalls, so the ranges of neighbouring
    // seeds do not overlap.
    c.seed = lo->seed * 1000003u + uint64_t(i) + 1;
    std::string why;
    in->uploader = AnalyticsUploader::Start(in->outbox, c, why);
    if (!in->uploader) {
      std::fprintf(stderr, "inkfist loadgen: %s\n", why.c_str());
      return 2;
    }
    installs.push_back(std::move(in));
  }
  // installs[0] exists because Parse refuses fewer than one install.
  std::fprintf(stderr, "loadgen: %d installs replay %zu events each (%zu levels) into %s\n", lo->installs,
               events.size(), levels.size(), installs[0]->uploader->Address().Base().c_str());

  using Clock = std::chrono::steady_clock;
  // The clock starts after the recording and the setup, so --seconds limits the replay alone.
  const auto start = Clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  double nextReport = 1;
  AnalyticsUploader::Stats total;
  uint64_t written = 0, left = 0;
  // Sums the installs from zero on each call, because the uploaders' figures are running totals
  // and adding them to the last sums would count them again. An install whose uploader is gone
  // contributes the stats last read from it.
  auto tally = [&] {
    total = {};
    written = left = 0;
    for (auto& in : installs) {
      if (in->uploader) in->stats = in->uploader->GetStats();
      const AnalyticsUploader::Stats& s = in->stats;
      total.linesSent += s.linesSent;
      total.stored += s.stored;
      total.duplicates += s.duplicates;
      total.rejected += s.rejected;
      total.retries += s.retries;
      total.dropped += s.dropped;
      written += in->written;
      left += in->outbox.Lines();
    }
  };
  for (;;) {
    bool replaying = false;
    for (auto& in : installs) {
      // Flush and Poll come before the check for a finished replay, so an install with nothing
      // more to append still gets its outbox emptied.
      in->outbox.Flush();
      in->uploader->Poll();
      if (in->next >= int(events.size())) continue;
      replaying = true;
      // One level's events per install and tick.
      int end = int(events.size());
      // Finds the first level end beyond `next`. With ends 3, 7 and 9, an install at 3 goes on to
      // 7, and one resumed at 5 first finishes that same level, also to 7.
      for (int e : levelEnds)
        if (e > in->next) {
          end = e;
          break;
        }
      for (; in->next < end; ++in->next) {
        in->outbox.Append(events[size_t(in->next)]);
        // Saved after each event and only once it is appended: a stop between the two repeats one
        // event on the next run instead of skipping it.
        in->prefs->SetInt(Install::kReplayedKey, in->next + 1);
      }
      in->uploader->Nudge();
    }
    tally();
    const double t = elapsed();
    // `replaying` was settled before the appends, so the pass that writes the last events never
    // ends the loop; a later one does, when the outboxes are empty and no uploader has a request
    // in flight.
    if (!replaying && left == 0) {
      bool flying = false;
      for (auto& in : installs) flying = flying || in->uploader->GetStats().inFlight;
      if (!flying) break;
    }
    if (t >= lo->seconds) break;
    if (t >= nextReport) {
      // Advances by a fixed second instead of from `t`, which keeps the reports on whole seconds.
      // After a stall the missed ones follow on the next passes: at t = 3.4 with 2 due, the lines
      // for 2 and 3 come one pass apart.
      nextReport += 1;
      std::fprintf(stderr,
                   "loadgen: %.0f s: written %llu, sent %llu, accepted %llu, duplicates %llu, retries %llu, "
                   "waiting in outboxes %llu\n",
                   t, (unsigned long long)written, (unsigned long long)total.linesSent,
                   (unsigned long long)total.stored, (unsigned long long)total.duplicates,
                   (unsigned long long)total.retries, (unsigned long long)left);
    }
    // Also paces the replay: at one level per pass, five levels take an install five passes, with
    // at least 80 ms between the first and the last.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const double seconds = elapsed();
  // Stopped first, so that the figures hold still: a batch in flight at the
  // time limit stays in its outbox.
  for (auto& in : installs) {
    in->uploader.reset();
    in->outbox.Flush();
  }
  // With the uploaders gone, the sending figures are those of the loop's last tally, while
  // `written` and `left` are read afresh.
  tally();
  char line[512];
  std::snprintf(line, sizeof line,
                "summary: installs %d events %llu sent %llu accepted %llu duplicates %llu rejected %llu retries %llu "
                "left %llu seconds %.1f\n",
                lo->installs, (unsigned long long)written, (unsigned long long)total.linesSent,
                (unsigned long long)total.stored, (unsigned long long)total.duplicates,
                (unsigned long long)total.rejected, (unsigned long long)total.retries, (unsigned long long)left,
                seconds);
  if (!StdoutLines::Write(line)) {
    StdoutLines::ReportFailure("the loadgen summary");
    return 1;
  }
  // Decides the exit status from the outboxes as they stand after the stop, so a batch cut short
  // by the time limit counts as waiting.
  if (left) {
    std::fprintf(stderr, "inkfist loadgen: %llu events were still waiting after %.0f seconds\n",
                 (unsigned long long)left, lo->seconds);
    return 1;
  }
  return 0;
}
