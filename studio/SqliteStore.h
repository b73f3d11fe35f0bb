#pragma once
// Events in one SQLite file, in write-ahead-log mode so the dashboard can
// read while the collector writes. Every statement is prepared with bound
// values: nothing of an event ever becomes SQL. A batch is one
// transaction, synced to disk before Insert returns.

#include <sqlite3.h>

#include <mutex>
#include <string>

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
  SqliteStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  bool Exec(const char* sql, std::string& why);
  std::string Error() const;

  std::mutex mutex_;  // one writer at a time on the one connection
  sqlite3* db_;
  sqlite3_stmt* insert_ = nullptr;
  std::string path_;
};
