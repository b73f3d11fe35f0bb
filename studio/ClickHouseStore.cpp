/*
 * Stores event rows in a ClickHouse table over its HTTP interface and computes the report figures
 * from them. ParseAddress checks the address text, Open uses it to prepare or probe the table, and
 * then Insert and Figures do the work. Rows are identified by the pair (install, seq): Insert
 * skips pairs already present, and the report queries read with FINAL so that a pair counts once.
 * Failures come back as a false or empty result with the reason in `why`.
 */
#include "studio/ClickHouseStore.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdlib>
#include <set>
#include <utility>

#include "studio/EventLine.h"

namespace {
using Json = nlohmann::json;

// Database names are pasted into SQL between backticks, so only characters that need no escaping
// there are let through. The empty check must come before s[0] is read.
bool IsName(const std::string& s) {
  if (s.empty() || s.size() > 64 || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// Colons and brackets are refused, which rules out IPv6 literals as hosts.
bool IsHost(const std::string& s) {
  if (s.empty() || s.size() > 253) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
      return false;
  return true;
}

// Keeps error messages to one line of at most 300 characters plus dots. Without a newline, find
// returns npos and substr takes the whole text.
std::string FirstLine(const std::string& s) {
  std::string line = s.substr(0, s.find('\n'));
  return line.size() > 300 ? line.substr(0, 300) + "..." : line;
}

// Accepts a JSON number or a number written as a string. Null, other types and text that does not
// begin with a number give 0.
int64_t Int(const Json& v) {
  if (v.is_number()) return v.get<int64_t>();
  if (v.is_string()) {
    int64_t n = 0;
    const std::string& s = v.get_ref<const std::string&>();
    std::from_chars(s.data(), s.data() + s.size(), n);
    return n;
  }
  return 0;
}

// Each line of a JSONEachRow answer; false when one does not parse.
template <class F>
bool ForEachRow(const std::string& text, F&& f) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) {
      // With exceptions turned off, a malformed line yields a discarded value, which is not an
      // object and so ends the loop. Rows before it have already been handed to f, so a caller
      // must drop what it gathered when this returns false.
      Json row = Json::parse(text.begin() + long(at), text.begin() + long(end), nullptr, false);
      if (!row.is_object()) return false;
      f(row);
    }
    at = end + 1;
  }
  return true;
}

// The statements, with the table's name put in where "{t}" stands.
std::string WithTable(std::string sql, const std::string& table) {
  // The search restarts from the beginning after each replacement, so the loop ends only if the
  // table name does not itself contain the marker. Names that pass IsName cannot.
  for (size_t at; (at = sql.find("{t}")) != std::string::npos;) sql.replace(at, 3, table);
  return sql;
}

// The sorting key (install, seq) is also what ReplacingMergeTree collapses on. It does so during
// background merges at no fixed time, which is why the report queries add FINAL.
const char* kSchema =
    "CREATE TABLE IF NOT EXISTS {t} ("
    " install String, seq UInt64, session String, service String, event String, version String,"
    " level Nullable(Int32), score Nullable(Int64), value Nullable(Float64),"
    " event_time DateTime('UTC'), received_time DateTime('UTC'), line String"
    // One partition: rows collapse only within a partition, and a resent
    // line must meet its first copy whenever it comes.
    ") ENGINE = ReplacingMergeTree() ORDER BY (install, seq)";

// A completion's length: its time minus that of the last start before it
// (by seq) that no completion in between took; then the middle value (the
// mean of the two middle ones) per level.
const char* kLengths =
    "SELECT level, length(l) AS n, (l[intDiv(n + 1, 2)] + l[intDiv(n + 2, 2)]) / 2 AS median FROM ("
    " SELECT level, arraySort(groupArray(len)) AS l FROM ("
    "  SELECT level, tupleElement(c, 3) - tupleElement(starts[-1], 3) AS len FROM ("
    "   SELECT level, c, arrayFilter(s -> tupleElement(s, 2) = 0 AND tupleElement(s, 1) < tupleElement(c, 1)"
    "     AND tupleElement(s, 1) > arrayReduce('max', arrayMap(x -> tupleElement(x, 1),"
    "       arrayFilter(x -> tupleElement(x, 2) = 1 AND tupleElement(x, 1) < tupleElement(c, 1), ev))), ev) AS starts"
    "   FROM ("
    "    SELECT assumeNotNull(level) AS level,"
    "     arraySort(x -> tupleElement(x, 1), groupArray((seq, toUInt8(event = 'progression:complete'),"
    "       toInt64(event_time)))) AS ev"
    "    FROM {t} FINAL WHERE service = 'analytics' AND level IS NOT NULL"
    "     AND event IN ('progression:start', 'progression:complete')"
    "    GROUP BY install, session, level)"
    "   ARRAY JOIN arrayFilter(x -> tupleElement(x, 2) = 1, ev) AS c)"
    "  WHERE notEmpty(starts))"
    " GROUP BY level) ORDER BY level FORMAT JSONEachRow";
}  // namespace

std::optional<ClickHouseStore::Address> ClickHouseStore::ParseAddress(const std::string& text, std::string& why) {
  const std::string scheme = "clickhouse://";
  // Set up front so that the early returns below share this message; a bad database name replaces
  // it and success clears it.
  why = "a ClickHouse address is clickhouse://HOST:PORT/DATABASE";
  if (text.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
  std::string rest = text.substr(scheme.size());
  const size_t slash = rest.find('/');
  if (slash == std::string::npos) return std::nullopt;
  Address a;
  a.database = rest.substr(slash + 1);
  std::string hostPort = rest.substr(0, slash);
  // For "h:8123/game" the slash has already split off "game", and the last colon separates "h"
  // from "8123".
  const size_t colon = hostPort.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  a.host = hostPort.substr(0, colon);
  const std::string port = hostPort.substr(colon + 1);
  auto [p, ec] = std::from_chars(port.data(), port.data() + port.size(), a.port);
  // The pointer check demands that the whole text was a number: "80a" stops early and is refused,
  // an empty port fails in from_chars, and 0 or 70000 falls outside the range.
  if (ec != std::errc() || p != port.data() + port.size() || a.port < 1 || a.port > 65535) return std::nullopt;
  if (!IsHost(a.host)) return std::nullopt;
  if (!IsName(a.database)) {
    why = "a ClickHouse database name is letters, digits and underscores";
    return std::nullopt;
  }
  why.clear();
  return a;
}

// The credentials come from the environment, once per store; an unset variable leaves its string
// as it was initialised.
ClickHouseStore::ClickHouseStore(Address a) : address_(std::move(a)) {
  if (const char* u = std::getenv("INKFIST_CLICKHOUSE_USER")) user_ = u;
  if (const char* p = std::getenv("INKFIST_CLICKHOUSE_PASSWORD")) password_ = p;
}

// This text goes into error messages, so it leaves out the user and password.
std::string ClickHouseStore::Describe() const {
  return "clickhouse://" + address_.host + ":" + std::to_string(address_.port) + "/" + address_.database;
}

std::string ClickHouseStore::Table() const { return "`" + address_.database + "`.events"; }

std::unique_ptr<ClickHouseStore> ClickHouseStore::Open(const Address& address, Mode mode, std::string& why) {
  std::unique_ptr<ClickHouseStore> store(new ClickHouseStore(address));
  // Write mode creates the database first, because the table lives in it; both statements do
  // nothing when their object exists. The other mode creates nothing: its query selects no rows
  // but still fails when the table cannot be read, so a bad address shows up here and not in the
  // first report.
  if (mode == Mode::Write) {
    if (!store->Query("CREATE DATABASE IF NOT EXISTS `" + address.database + "`", why) ||
        !store->Query(WithTable(kSchema, store->Table()), why))
      return nullptr;
  } else if (!store->Query(WithTable("SELECT count() FROM {t} WHERE 0", store->Table()), why)) {
    return nullptr;
  }
  return store;
}

namespace {
httplib::Client MakeClient(const ClickHouseStore::Address& a, const std::string& user, const std::string& password) {
  httplib::Client c(a.host, a.port);
  c.set_connection_timeout(5);
  c.set_read_timeout(60);
  c.set_write_timeout(60);
  // A password without a user name signs in as "default", ClickHouse's built-in user. With neither
  // set, no authentication header is sent.
  if (!user.empty() || !password.empty()) c.set_basic_auth(user.empty() ? "default" : user, password);
  return c;
}

// Separates a request that got no response at all, such as a refused connection or a timeout, from
// one the server rejected. In the second case ClickHouse explains the error in the body, whose
// first line is kept.
bool Answered(const httplib::Result& res, const std::string& where, std::string& why) {
  if (!res) {
    why = where + ": " + httplib::to_string(res.error());
    return false;
  }
  if (res->status != 200) {
    why = where + ": HTTP " + std::to_string(res->status) + ": " + FirstLine(res->body);
    return false;
  }
  return true;
}
}  // namespace

std::optional<std::string> ClickHouseStore::Query(const std::string& sql, std::string& why) const {
  httplib::Client c = MakeClient(address_, user_, password_);
  // The setting asks for 64-bit integers as plain JSON numbers instead of quoted strings; Int
  // reads either form.
  auto res = c.Post("/?output_format_json_quote_64bit_integers=0", sql, "text/plain");
  if (!Answered(res, Describe(), why)) return std::nullopt;
  return res->body;
}

bool ClickHouseStore::Insert(const std::vector<EventRow>& rows, int64_t receivedTime, Counts& counts,
                             std::string& why) {
  // Counted locally and copied out only on success, so a failed call leaves the caller's counts
  // untouched. For keys a1, a1, a2, a3 with a2 already stored, the result is 2 duplicates and 2
  // stored, which add up to the batch size.
  Counts c;
  // Repeats within the batch first, then the keys already stored.
  std::set<std::pair<std::string, int64_t>> seen;
  // These point into `rows`, which stays unchanged for the whole call, so no row is copied.
  std::vector<const EventRow*> unique;
  std::string keys;
  for (const EventRow& r : rows) {
    // The first row with a given key wins; a later one is dropped even if its other fields differ.
    if (!seen.emplace(r.install, r.seq).second) {
      ++c.duplicates;
      continue;
    }
    unique.push_back(&r);
    // Checked hex and a number: nothing in them needs escaping.
    keys += r.install + "\t" + std::to_string(r.seq) + "\n";
  }
  if (unique.empty()) {
    counts = c;
    return true;
  }
  httplib::Client client = MakeClient(address_, user_, password_);
  std::set<std::pair<std::string, int64_t>> stored;
  {
    // The keys travel as an external table named batch, uploaded as a form file and described by
    // the batch_ parameters, so the URL does not grow with the batch. Another writer may still
    // insert the same key between this request and the insert; the table's engine then collapses
    // the two rows.
    const std::string sql = "SELECT install, seq FROM " + Table() +
                            " WHERE (install, seq) IN (SELECT install, seq FROM batch) FORMAT TabSeparated";
    const std::string path = httplib::append_query_params(
        "/", {{"query", sql}, {"batch_structure", "install String, seq UInt64"}, {"batch_format", "TabSeparated"}});
    httplib::MultipartFormDataItems items{{"batch", keys, "batch.tsv", "text/tab-separated-values"}};
    auto res = client.Post(path, items);
    if (!Answered(res, Describe(), why)) return false;
    const std::string& body = res->body;
    for (size_t at = 0; at < body.size();) {
      size_t end = body.find('\n', at);
      if (end == std::string::npos) end = body.size();
      const size_t tab = body.find('\t', at);
      // The search for a tab may run on into the next line, so a tab at or past `end` does not
      // belong to this one.
      if (tab != std::string::npos && tab < end) {
        int64_t seq = 0;
        std::from_chars(body.data() + tab + 1, body.data() + end, seq);
        stored.emplace(body.substr(at, tab - at), seq);
      }
      at = end + 1;
    }
  }
  std::string data;
  const std::string received = EventLine::FormatTime(receivedTime);
  for (const EventRow* r : unique) {
    if (stored.count({r->install, r->seq})) {
      ++c.duplicates;
      continue;
    }
    // An absent level, score or value becomes JSON null, which its Nullable column keeps distinct
    // from 0. All rows of the batch share one received time.
    Json row = {{"install", r->install},
                {"seq", r->seq},
                {"session", r->session},
                {"service", r->service},
                {"event", r->event},
                {"version", r->version},
                {"level", r->level ? Json(*r->level) : Json()},
                {"score", r->score ? Json(*r->score) : Json()},
                {"value", r->value ? Json(*r->value) : Json()},
                {"event_time", EventLine::FormatTime(r->eventTime)},
                {"received_time", received},
                {"line", r->line}};
    // The replace handler substitutes invalid UTF-8, where the default would throw. dump escapes
    // line breaks inside strings, so each row stays on a single line as JSONEachRow expects.
    data += row.dump(-1, ' ', false, Json::error_handler_t::replace);
    data += '\n';
    ++c.stored;
  }
  // When every key was already stored there is nothing to send, and the call still succeeds with
  // its counts.
  if (c.stored) {
    const std::string path =
        httplib::append_query_params("/", {{"query", "INSERT INTO " + Table() + " FORMAT JSONEachRow"}});
    auto res = client.Post(path, data, "application/x-ndjson");
    if (!Answered(res, Describe(), why)) return false;
  }
  counts = c;
  return true;
}

std::optional<ReportFigures> ClickHouseStore::Figures(std::string& why) {
  ReportFigures f;
  // Runs one statement and feeds its rows to the callback. The calls below are chained with `ok
  // &&`, so the first failure stops the rest and its reason stays in `why`.
  auto query = [&](const char* sql, auto&& row) {
    auto text = Query(WithTable(sql, Table()), why);
    if (!text) return false;
    if (!ForEachRow(*text, row)) {
      why = Describe() + ": an answer that is not JSON rows";
      return false;
    }
    return true;
  };
  bool ok = query(
      "SELECT count() AS e, uniqExact(install) AS i, uniqExact(install, session) AS s FROM {t} FINAL"
      " FORMAT JSONEachRow",
      [&](const Json& r) {
        f.events = Int(r["e"]);
        f.installs = Int(r["i"]);
        f.sessions = Int(r["s"]);
      });
  ok = ok && query(
                 "SELECT assumeNotNull(level) AS level,"
                 " uniqExactIf(install, event = 'progression:start') AS a,"
                 " uniqExactIf(install, event = 'progression:complete') AS b,"
                 " countIf(event = 'progression:start') AS s, countIf(event = 'progression:complete') AS c"
                 " FROM {t} FINAL WHERE service = 'analytics' AND level IS NOT NULL"
                 " GROUP BY level ORDER BY level FORMAT JSONEachRow",
                 [&](const Json& r) {
                   // Installs are counted once per level and events each time: one install that
                   // starts a level twice and completes it once gives 1 and 1 for installs, 2
                   // starts and 1 completion.
                   ReportFigures::Level l;
                   l.level = int(Int(r["level"]));
                   l.installsStarted = Int(r["a"]);
                   l.installsCompleted = Int(r["b"]);
                   l.starts = Int(r["s"]);
                   l.completions = Int(r["c"]);
                   f.levels.push_back(l);
                 });
  // Must follow the level query, since it only fills in entries already in f.levels. A level with
  // no timed completion has no row here and keeps its defaults. Sorted lengths 10, 20, 40, 50 pick
  // elements 2 and 3 for a median of 30; with three lengths both indexes are 2.
  ok = ok && query(kLengths, [&](const Json& r) {
    const int level = int(Int(r["level"]));
    for (ReportFigures::Level& l : f.levels)
      if (l.level == level) {
        l.timedCompletions = Int(r["n"]);
        if (r["median"].is_number()) l.medianSeconds = r["median"].get<double>();
      }
  });
  ok = ok && query(
                 "SELECT toString(toDate(event_time)) AS day, uniqExact(install) AS i, uniqExact(install, session) AS s"
                 " FROM {t} FINAL GROUP BY day ORDER BY day FORMAT JSONEachRow",
                 [&](const Json& r) {
                   // event_time is a UTC column, so days break at midnight UTC. An install active
                   // on two days counts on both, so the daily numbers can add up to more than
                   // f.installs.
                   f.days.push_back({r.value("day", std::string()), Int(r["i"]), Int(r["s"])});
                 });
  ok = ok && query(
                 "SELECT version, count() AS n FROM {t} FINAL GROUP BY version ORDER BY n DESC, version"
                 " FORMAT JSONEachRow",
                 [&](const Json& r) { f.versions.push_back({r.value("version", std::string()), Int(r["n"])}); });
  // One failed query discards the figures already gathered, so a caller does not get a partly
  // filled report.
  if (!ok) return std::nullopt;
  return f;
}
