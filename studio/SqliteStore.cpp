/*
 * Keeps events in a SQLite table keyed by install and seq, and computes the report figures from
 * it. Insert queues a batch, and one of the waiting callers writes the whole queue through Commit
 * and InsertRows. Figures runs its queries inside one read transaction. Two locks divide the work:
 * queueMutex_ guards the queue and the state of its batches, mutex_ the connection. Insert lets go
 * of the first before Commit takes the second, so batches can queue up during a write.
 */
#include "studio/SqliteStore.h"

#include <map>
#include <tuple>

namespace {
// Finalizes a statement when it goes.
struct Statement {
  sqlite3_stmt* s = nullptr;
  // Finalizing a null statement does nothing, so this also holds when the prepare failed.
  ~Statement() { sqlite3_finalize(s); }
};

// The primary key is what makes a resent event a duplicate: the insert ignores a row whose install
// and seq are already there.
const char* kSchema =
    "CREATE TABLE IF NOT EXISTS events ("
    " install TEXT NOT NULL, seq INTEGER NOT NULL, session TEXT NOT NULL,"
    " service TEXT NOT NULL, event TEXT NOT NULL, version TEXT NOT NULL,"
    " level INTEGER, score INTEGER, value REAL,"
    " event_time INTEGER NOT NULL, received_time INTEGER NOT NULL, line TEXT NOT NULL,"
    " PRIMARY KEY (install, seq))";

void BindText(sqlite3_stmt* s, int i, const std::string& v) {
  // SQLITE_TRANSIENT makes SQLite take its own copy, so the string need not outlive the call.
  sqlite3_bind_text(s, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
}

std::string Column(sqlite3_stmt* s, int i) {
  // A NULL column gives a null pointer, which becomes an empty string. The byte count is asked for
  // after the text, since fetching the text may convert the value.
  const unsigned char* t = sqlite3_column_text(s, i);
  return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(s, i))) : std::string();
}
}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, Mode mode, std::string& why) {
  sqlite3* db = nullptr;
  const int flags = mode == Mode::Write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
  // NOMUTEX turns off SQLite's own locking of the connection, so mutex_ has to keep threads apart.
  if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    why = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    // A failed open can still leave a handle, which holds the error text and must be closed after
    // that is read.
    sqlite3_close(db);
    return nullptr;
  }
  // From here the store owns the handle, and each early return below closes it through the
  // destructor.
  std::unique_ptr<SqliteStore> store(new SqliteStore(db, path));
  sqlite3_busy_timeout(db, 5000);
  sqlite3_extended_result_codes(db, 1);
  if (mode == Mode::Write) {
    // FULL: a batch the collector has answered for is on the disk, not
    // only in the operating system's cache.
    if (!store->Exec("PRAGMA journal_mode=WAL", why) || !store->Exec("PRAGMA synchronous=FULL", why) ||
        !store->Exec(kSchema, why))
      return nullptr;
    // SQLite reports no error when it cannot switch to WAL, it just stays in the old mode, so the
    // mode is read back.
    if (store->JournalMode() != "wal") {
      why = path + " cannot be put in write-ahead-log mode";
      return nullptr;
    }
    const char* insert =
        "INSERT OR IGNORE INTO events (install, seq, session, service, event, version, level, score, value,"
        " event_time, received_time, line) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)";
    if (sqlite3_prepare_v3(db, insert, -1, SQLITE_PREPARE_PERSISTENT, &store->insert_, nullptr) != SQLITE_OK) {
      why = path + ": " + store->Error();
      return nullptr;
    }
  } else {
    // Preparing is enough to check that the table and these columns exist; the statement is never
    // stepped.
    Statement s;
    if (sqlite3_prepare_v2(db, "SELECT install, seq, event_time, line FROM events LIMIT 0", -1, &s.s, nullptr) !=
        SQLITE_OK) {
      why = path + " is not an event database: " + store->Error();
      return nullptr;
    }
  }
  return store;
}

SqliteStore::~SqliteStore() {
  // The statement has to go first: sqlite3_close refuses a connection that still has one.
  sqlite3_finalize(insert_);
  sqlite3_close(db_);
}

std::string SqliteStore::Error() const { return sqlite3_errmsg(db_); }

// Takes no lock itself. Commit and Figures call it with mutex_ held, which is not recursive, and
// Open calls it before anyone else has the store.
bool SqliteStore::Exec(const char* sql, std::string& why) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  why = path_ + ": " + (message ? message : Error());
  sqlite3_free(message);
  return false;
}

std::string SqliteStore::JournalMode() {
  std::lock_guard lock(mutex_);
  Statement s;
  if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode", -1, &s.s, nullptr) != SQLITE_OK) return {};
  return sqlite3_step(s.s) == SQLITE_ROW ? Column(s.s, 0) : std::string();
}

bool SqliteStore::Insert(const std::vector<EventRow>& rows, int64_t receivedTime, Counts& counts, std::string& why) {
  // Lives on this caller's stack while the queue points to it. That works because the loop below
  // does not end before done is set, after the commit has finished with it.
  Pending p;
  p.rows = &rows;
  p.receivedTime = receivedTime;
  std::unique_lock lock(queueMutex_);
  queue_.push_back(&p);
  // The first caller to find no commit under way writes every batch queued
  // by then; the others wait for theirs to be done.
  while (!p.done) {
    if (committing_) {
      committed_.wait(lock);
      continue;
    }
    // This caller's own batch is in the queue it now takes, since a batch leaves the queue only
    // through a commit that sets done. If B and C queue while A writes, B may wake first and write
    // both; C then finds its batch done.
    committing_ = true;
    std::vector<Pending*> group;
    group.swap(queue_);
    lock.unlock();
    Commit(group);
    lock.lock();
    committing_ = false;
    for (Pending* g : group) g->done = true;
    committed_.notify_all();
  }
  if (!p.ok) {
    why = p.why;
    return false;
  }
  counts = p.counts;
  return true;
}

void SqliteStore::Commit(std::vector<Pending*>& group) {
  std::lock_guard lock(mutex_);
  std::string why;
  auto failAll = [&](const std::string& reason) {
    for (Pending* p : group) {
      p->ok = false;
      p->why = reason;
    }
  };
  if (!insert_) return failAll(path_ + " is open for reading only");
  // IMMEDIATE takes the write lock now, so a busy database fails here, before any row has gone in.
  if (!Exec("BEGIN IMMEDIATE", why)) return failAll(why);
  for (Pending* p : group) {
    std::string ignored;
    if (!Exec("SAVEPOINT batch", p->why)) {
      p->ok = false;
      continue;
    }
    p->ok = InsertRows(*p, p->counts, p->why);
    // ROLLBACK TO undoes the batch but leaves the savepoint open, so the RELEASE below is needed
    // either way.
    if (!p->ok) Exec("ROLLBACK TO batch", ignored);
    Exec("RELEASE batch", ignored);
  }
  // A failed commit loses the whole group, so batches already marked ok are turned into failures
  // too.
  if (!Exec("COMMIT", why)) {
    std::string ignored;
    Exec("ROLLBACK", ignored);
    failAll(why);
  }
}

bool SqliteStore::InsertRows(const Pending& p, Counts& counts, std::string& why) {
  Counts c;
  for (const EventRow& r : *p.rows) {
    sqlite3_stmt* s = insert_;
    // A reset keeps the old bindings, so each column is bound again for each row, with NULL where
    // there is no value; otherwise a row would inherit the score of the one before.
    sqlite3_reset(s);
    BindText(s, 1, r.install);
    sqlite3_bind_int64(s, 2, r.seq);
    BindText(s, 3, r.session);
    BindText(s, 4, r.service);
    BindText(s, 5, r.event);
    BindText(s, 6, r.version);
    r.level ? sqlite3_bind_int(s, 7, *r.level) : sqlite3_bind_null(s, 7);
    r.score ? sqlite3_bind_int64(s, 8, *r.score) : sqlite3_bind_null(s, 8);
    r.value ? sqlite3_bind_double(s, 9, *r.value) : sqlite3_bind_null(s, 9);
    sqlite3_bind_int64(s, 10, r.eventTime);
    sqlite3_bind_int64(s, 11, p.receivedTime);
    BindText(s, 12, r.line);
    if (sqlite3_step(s) != SQLITE_DONE) {
      why = path_ + ": " + Error();
      sqlite3_reset(s);
      return false;
    }
    // An ignored row also ends in SQLITE_DONE but changes nothing, which tells it from a stored
    // one. A key that comes twice in one batch counts once as stored and once as duplicate.
    ++(sqlite3_changes(db_) ? c.stored : c.duplicates);
  }
  sqlite3_reset(insert_);
  counts = c;
  return true;
}

std::optional<ReportFigures> SqliteStore::Figures(std::string& why) {
  std::lock_guard lock(mutex_);
  ReportFigures f;
  // Runs `sql`, calling `row(statement)` for each row; false on an error.
  auto query = [&](const char* sql, auto&& row) {
    Statement s;
    if (sqlite3_prepare_v2(db_, sql, -1, &s.s, nullptr) != SQLITE_OK) {
      why = path_ + ": " + Error();
      return false;
    }
    int rc;
    while ((rc = sqlite3_step(s.s)) == SQLITE_ROW) row(s.s);
    if (rc != SQLITE_DONE) {
      why = path_ + ": " + Error();
      return false;
    }
    return true;
  };
  // One read transaction, so every figure sees the same rows.
  if (!Exec("BEGIN", why)) return std::nullopt;
  // Ends the transaction on every way out. It is declared after the lock, so it is destroyed first
  // and the COMMIT still runs under mutex_.
  struct EndRead {
    SqliteStore* store;
    ~EndRead() {
      std::string ignored;
      store->Exec("COMMIT", ignored);
    }
  } end{this};

  bool ok = query("SELECT COUNT(*), COUNT(DISTINCT install), COUNT(DISTINCT install || session) FROM events",
                  [&](sqlite3_stmt* s) {
                    f.events = sqlite3_column_int64(s, 0);
                    f.installs = sqlite3_column_int64(s, 1);
                    f.sessions = sqlite3_column_int64(s, 2);
                  });
  // CASE without ELSE gives NULL, which COUNT DISTINCT skips; the comparisons in SUM are 0 or 1,
  // so it counts matches.
  ok = ok && query(
                 "SELECT level,"
                 " COUNT(DISTINCT CASE WHEN event = 'progression:start' THEN install END),"
                 " COUNT(DISTINCT CASE WHEN event = 'progression:complete' THEN install END),"
                 " SUM(event = 'progression:start'), SUM(event = 'progression:complete')"
                 " FROM events WHERE service = 'analytics' AND level IS NOT NULL GROUP BY level ORDER BY level",
                 [&](sqlite3_stmt* s) {
                   ReportFigures::Level l;
                   l.level = sqlite3_column_int(s, 0);
                   l.installsStarted = sqlite3_column_int64(s, 1);
                   l.installsCompleted = sqlite3_column_int64(s, 2);
                   l.starts = sqlite3_column_int64(s, 3);
                   l.completions = sqlite3_column_int64(s, 4);
                   f.levels.push_back(l);
                 });
  // Level lengths: walk each install's session and level in seq order,
  // pairing a completion with the last start before it (one that no
  // earlier completion took).
  std::map<int, std::vector<double>> lengths;
  std::tuple<std::string, std::string, int> group;
  int64_t lastStart = 0;
  bool started = false;  // lastStart is a start no completion took yet
  // Starts at 100 and 130 and completions at 160 and 170 give one length, 30: the later start
  // replaces the earlier, and the second completion finds none left.
  ok = ok && query(
                 "SELECT install, session, level, event = 'progression:complete', event_time FROM events"
                 " WHERE service = 'analytics' AND level IS NOT NULL"
                 " AND event IN ('progression:start', 'progression:complete')"
                 " ORDER BY install, session, level, seq",
                 [&](sqlite3_stmt* s) {
                   std::tuple<std::string, std::string, int> g{Column(s, 0), Column(s, 1), sqlite3_column_int(s, 2)};
                   // A new install, session or level drops an open start, so it cannot pair with a
                   // completion from another group.
                   if (g != group) {
                     group = std::move(g);
                     started = false;
                   }
                   const int64_t t = sqlite3_column_int64(s, 4);
                   if (!sqlite3_column_int(s, 3)) {
                     lastStart = t;
                     started = true;
                   } else if (started) {
                     // A start times one completion only.
                     lengths[std::get<2>(group)].push_back(double(t - lastStart));
                     started = false;
                   }
                 });
  // Levels without a timed completion keep a count of 0 and no median. The count is read before
  // the list is moved away.
  for (ReportFigures::Level& l : f.levels) {
    auto it = lengths.find(l.level);
    if (it == lengths.end()) continue;
    l.timedCompletions = int64_t(it->second.size());
    l.medianSeconds = ReportFigures::Median(std::move(it->second));
  }
  ok = ok && query(
                 "SELECT date(event_time, 'unixepoch'), COUNT(DISTINCT install), COUNT(DISTINCT install || session)"
                 " FROM events GROUP BY 1 ORDER BY 1",
                 [&](sqlite3_stmt* s) {
                   f.days.push_back({Column(s, 0), sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2)});
                 });
  // Most events first, then by name; the page relies on this order when it sums up the tail.
  ok = ok && query("SELECT version, COUNT(*) FROM events GROUP BY version ORDER BY 2 DESC, 1",
                   [&](sqlite3_stmt* s) { f.versions.push_back({Column(s, 0), sqlite3_column_int64(s, 1)}); });
  if (!ok) return std::nullopt;
  return f;
}
