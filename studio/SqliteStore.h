#pragma once
// Events in one SQLite file, in write-ahead-log mode so the dashboard can
// read while the collector writes. Every statement is prepared with bound
// values: nothing of an event ever becomes SQL. A batch is on the disk
// (synced) before Insert returns, all of it or none.
//
// Batches that arrive while one is being written go to the disk together,
// in one transaction and one sync, each inside a savepoint of its own so
// that one failing batch takes none of the others with it.

#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "studio/EventStore.h"

class SqliteStore : public EventStore {
 public:
  // None, with `why`, when the file cannot be opened (reading: when it is
  // not there) or is not an event database.
  static std::unique_ptr<SqliteStore> Open(const std::string& path, Mode mode, std::string& why);
  ~SqliteStore() override;

  bool Insert(const std::vector<EventRow>& rows, int64_t receivedTime, Counts& counts, std::string& why) override;
  std::optional<ReportFigures> Figures(std::string& why) override;
  std::string Describe() const override { return path_; }

  // The journal mode the file is in ("wal").
  std::string JournalMode();

 private:
  struct Pending {
    const std::vector<EventRow>* rows = nullptr;
    int64_t receivedTime = 0;
    Counts counts;
    bool ok = false, done = false;
    std::string why;
  };

  SqliteStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  bool Exec(const char* sql, std::string& why);
  std::string Error() const;
  bool InsertRows(const Pending& p, Counts& counts, std::string& why);
  void Commit(std::vector<Pending*>& group);

  std::mutex mutex_;  // the connection: one user at a time
  // Batches waiting for the next commit, and whether one is under way.
  std::mutex queueMutex_;
  std::condition_variable committed_;
  std::vector<Pending*> queue_;
  bool committing_ = false;
  sqlite3* db_;
  sqlite3_stmt* insert_ = nullptr;
  std::string path_;
};
