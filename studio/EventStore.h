#pragma once
// Where the collector keeps events and the dashboard reads them: a SQLite
// file or a ClickHouse database, both with one row per (install, seq).
//
// Insert may be called from several threads at once; each call stores its
// rows as one (all or, on failure, none). Figures reads what is stored.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "studio/EventRow.h"
#include "studio/ReportFigures.h"

class EventStore {
 public:
  struct Counts {
    size_t stored = 0;
    size_t duplicates = 0;  // rows whose (install, seq) was already there or came twice
  };
  enum class Mode { Write, Read };

  virtual ~EventStore() = default;

  // `receivedTime` in seconds since 1970. False, with `why`, when the
  // database failed; then nothing of the rows is known to be stored.
  virtual bool Insert(const std::vector<EventRow>& rows, int64_t receivedTime, Counts& counts,
                      std::string& why) = 0;
  virtual std::optional<ReportFigures> Figures(std::string& why) = 0;
  // How the store names itself in messages (no secrets).
  virtual std::string Describe() const = 0;

  // "clickhouse://HOST:PORT/DB" or the path of a SQLite file. Writing
  // makes the file, the database and the table when missing; reading
  // needs them. None, with `why`, when the store cannot be opened.
  static std::unique_ptr<EventStore> Open(const std::string& address, Mode mode, std::string& why);
};
