#pragma once
// The collector's HTTP server: POST /v1/events to the Collector, GET
// /v1/health answers "ok", other methods on those paths 405, other paths
// 404. Bodies over the wire's limit are refused (413) before they are
// read whole.
//
// Bind, then Run on one thread; requests are handled on a pool of worker
// threads. Stop may be called from any thread (a signal waiter): the
// listening socket closes, requests under way finish, and Run returns.

#include <atomic>
#include <memory>
#include <string>

#include "studio/Collector.h"
#include "studio/ListenAddress.h"

namespace httplib {
class Server;
}

class CollectorServer {
 public:
  explicit CollectorServer(Collector& collector);
  ~CollectorServer();

  // False, with `why`, when the address cannot be bound. Port 0 picks a
  // free port: Port() tells which.
  bool Bind(const ListenAddress& address, std::string& why);
  int Port() const { return port_; }
  // Serves until Stop. False when the server could not run.
  bool Run();
  void Stop();

 private:
  Collector& collector_;
  std::unique_ptr<httplib::Server> server_;
  static constexpr int kWorkers = 32;
  int port_ = 0;
  int listenSocket_ = -1;
  std::atomic<bool> running_{false}, stopping_{false};
};
