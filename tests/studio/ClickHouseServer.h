#pragma once
// A private ClickHouse server for the tests: Debian's clickhouse-server
// started as a plain process on the loopback address, with its own
// configuration and data under the build folder and free ports, stopped
// and removed at the end. One per test program, started on first use.

#include <string>

class ClickHouseServer {
 public:
  // The running server, or null with the reason it could not start.
  static ClickHouseServer* Get(std::string& why);
  // Stops the server, if one was started.
  static void StopAll();

  int HttpPort() const { return httpPort_; }
  // "clickhouse://127.0.0.1:PORT/DB"
  std::string Address(const std::string& database) const;

 private:
  bool Start(std::string& why);
  void Stop();

  std::string dir_;
  int httpPort_ = 0;
  int pid_ = -1;
};
