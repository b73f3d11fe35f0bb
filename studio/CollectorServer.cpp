#include "studio/CollectorServer.h"

#include <httplib.h>

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "analytics/EventWire.h"

CollectorServer::CollectorServer(Collector& collector)
    : collector_(collector), server_(std::make_unique<httplib::Server>()) {
  httplib::Server& s = *server_;
  const std::string events(wire::kEventsPath), health(wire::kHealthPath);
  s.set_payload_max_length(wire::kMaxBodyBytes);
  // An answer is one small write: send it at once rather than wait for the
  // sender's acknowledgement of the last one (tens of milliseconds a batch).
  s.set_tcp_nodelay(true);
  // Many games send at once: workers enough that a few slow senders do not
  // hold up the rest.
  s.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  // The library's default would let a second server take the same port;
  // this one refuses a port in use. The socket is kept for its backlog.
  s.set_socket_options([this](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listenSocket_ = sock;
  });
  s.Post(events, [this](const httplib::Request& req, httplib::Response& res) {
    Collector::Answer a = collector_.Events(req.body, req.get_header_value("Authorization"));
    res.status = a.status;
    if (a.status == 401) res.set_header("WWW-Authenticate", "Bearer");
    res.set_content(a.body, "application/json");
  });
  s.Get(health, [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  // The browser build posts from the page's own origin, wherever it is
  // served: the page asks first (a preflight) whether it may send its
  // content type and token, and reads an answer only when it names the
  // page's origin. Any origin may send: the write token, not the origin,
  // is what the collector trusts, and no cookie is ever involved.
  s.Options(events, [](const httplib::Request&, httplib::Response& res) {
    res.status = 204;
    res.set_header("Access-Control-Allow-Methods", "POST");
    res.set_header("Access-Control-Allow-Headers", "Content-Type, Authorization");
    res.set_header("Access-Control-Max-Age", "86400");
  });
  s.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    res.set_header("Access-Control-Allow-Origin", "*");
  });
  auto notAllowed = [](const char* allow) {
    return [allow](const httplib::Request&, httplib::Response& res) {
      res.status = 405;
      res.set_header("Allow", allow);
      res.set_content("{\"error\":\"method not allowed\"}", "application/json");
    };
  };
  s.Get(events, notAllowed("POST"));
  s.Put(events, notAllowed("POST"));
  s.Delete(events, notAllowed("POST"));
  s.Patch(events, notAllowed("POST"));
  s.Post(health, notAllowed("GET"));
  s.Put(health, notAllowed("GET"));
  s.Delete(health, notAllowed("GET"));
  s.Patch(health, notAllowed("GET"));
  // The library's own answers (404, and 413 for an oversized body) get a
  // JSON reason as well.
  s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    const char* why = res.status == 404   ? "no such path"
                      : res.status == 413 ? "the body is over the limit"
                                          : "the request was refused";
    res.set_content(std::string("{\"error\":\"") + why + "\"}", "application/json");
  });
}

CollectorServer::~CollectorServer() = default;

bool CollectorServer::Bind(const ListenAddress& address, std::string& why) {
  errno = 0;
  bool bound = false;
  if (address.port == 0) {
    port_ = server_->bind_to_any_port(address.host);
    bound = port_ > 0;
  } else if (server_->bind_to_port(address.host, address.port)) {
    port_ = address.port;
    bound = true;
  }
  if (bound) {
    // The library listens with a queue of 5 connections: a burst of games
    // connecting at once would wait a second for their retries. Listening
    // again only makes the queue longer.
    if (listenSocket_ >= 0) ::listen(listenSocket_, SOMAXCONN);
    return true;
  }
  why = "cannot listen on " + address.Text() + (errno ? std::string(": ") + std::strerror(errno) : "");
  return false;
}

bool CollectorServer::Run() {
  running_ = true;
  bool ok = true;
  if (!stopping_) ok = server_->listen_after_bind();
  running_ = false;
  return ok;
}

void CollectorServer::Stop() {
  // A Stop that comes before Run has begun to listen waits for it, so that
  // it is never lost.
  stopping_ = true;
  while (running_ && !server_->is_running()) std::this_thread::yield();
  server_->stop();
}
