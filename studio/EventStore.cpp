/*
 * Chooses the store by the address prefix alone: whatever is not empty and does not start with
 * "clickhouse:" is handed to SqliteStore as a path.
 */
#include "studio/EventStore.h"

#include "studio/ClickHouseStore.h"
#include "studio/SqliteStore.h"

std::unique_ptr<EventStore> EventStore::Open(const std::string& address, Mode mode, std::string& why) {
  if (address.rfind("clickhouse:", 0) == 0) {
    auto a = ClickHouseStore::ParseAddress(address, why);
    if (!a) return nullptr;
    return ClickHouseStore::Open(*a, mode, why);
  }
  if (address.empty()) {
    why = "no database given";
    return nullptr;
  }
  return SqliteStore::Open(address, mode, why);
}
