#pragma once
// Events in a ClickHouse database, through its HTTP interface: one
// ReplacingMergeTree table ordered by (install, seq), so a row sent twice
// (by a retrying game, or through two collectors) collapses into one, and
// reads that take each (install, seq) once (FINAL). The collector keeps
// nothing of its own: any number of them can write to the same table.
//
// Event content travels only as data: rows as JSONEachRow bodies, the
// batch's keys as an attached table; no SQL is ever made from an event.
// The duplicates an answer counts are those already stored when the batch
// came (and repeats within it); two collectors taking the same new batch
// at the same moment may both count it as stored, while the table keeps
// one row.
//
// The user and password come from INKFIST_CLICKHOUSE_USER and
// INKFIST_CLICKHOUSE_PASSWORD when set, never from the address.

#include <memory>
#include <string>

#include "studio/EventStore.h"

class ClickHouseStore : public EventStore {
 public:
  struct Address {
    std::string host;
    int port = 8123;
    std::string database;
  };
  // "clickhouse://HOST:PORT/DB": a host name or IPv4 address, a port and
  // a database name of letters, digits and underscores.
  static std::optional<Address> ParseAddress(const std::string& text, std::string& why);

  static std::unique_ptr<ClickHouseStore> Open(const Address& address, Mode mode, std::string& why);

  bool Insert(const std::vector<EventRow>& rows, int64_t receivedTime, Counts& counts, std::string& why) override;
  std::optional<ReportFigures> Figures(std::string& why) override;
  std::string Describe() const override;

  // Runs one statement (`body` is SQL made by this class, never from an
  // event); the answer's text, or none with `why`.
  std::optional<std::string> Query(const std::string& sql, std::string& why) const;

 private:
  explicit ClickHouseStore(Address a);
  std::string Table() const;

  Address address_;
  std::string user_, password_;
};
