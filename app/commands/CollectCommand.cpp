// `inkfist collect`: the server that takes the games' analytics batches
// and keeps them in a database (studio/). It listens on this machine only
// unless told otherwise; the write token comes from a file or the
// environment. SIGINT or SIGTERM stops it cleanly: requests under way
// finish and the database is closed.
#ifndef __EMSCRIPTEN__

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/commands/Commands.h"
#include "app/commands/Options.h"
#include "app/commands/StdoutLines.h"
#include "studio/Collector.h"
#include "studio/CollectorServer.h"
#include "studio/EventStore.h"
#include "studio/ListenAddress.h"
#include "studio/WriteToken.h"

namespace {
int UsageError(const std::string& what) {
  std::fprintf(stderr, "inkfist: collect: %s\n%s", what.c_str(), Usage());
  return 2;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "inkfist: collect: %s\n", what.c_str());
  return 1;
}
}  // namespace

int RunCollectCommand(const std::vector<std::string>& args) {
  std::string listen = "127.0.0.1:8750", db, tokenFile;
  bool allowPublic = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(Usage(), stdout);
      return 0;
    }
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size() || args[i + 1].empty()) return false;
      out = args[++i];
      return true;
    };
    if (a == "--listen") {
      if (!value(listen)) return UsageError("--listen needs HOST:PORT");
    } else if (a == "--db") {
      if (!value(db)) return UsageError("--db needs a SQLite file or clickhouse://HOST:PORT/DB");
    } else if (a == "--token-file") {
      if (!value(tokenFile)) return UsageError("--token-file needs a file");
    } else if (a == "--public") {
      allowPublic = true;
    } else if (a == "--token") {
      return UsageError("the token is not taken on the command line (other users' ps shows it): use --token-file "
                        "or " + std::string(WriteToken::kEnvironment));
    } else {
      return UsageError("unknown option: " + a);
    }
  }
  if (db.empty()) return UsageError("--db is required");
  std::string why;
  auto address = ListenAddress::Parse(listen, why);
  if (!address) return UsageError(why);

  std::optional<WriteToken> token;
  if (!tokenFile.empty()) {
    token = WriteToken::FromFile(tokenFile, why);
    if (!token) return Fail(why);
  } else {
    token = WriteToken::FromEnvironment();
  }
  if (!address->IsLoopback()) {
    if (!allowPublic)
      return UsageError(address->host + " is reachable from other machines: add --public to mean it");
    if (!token)
      return UsageError("listening beyond this machine needs a write token (--token-file or " +
                        std::string(WriteToken::kEnvironment) + ")");
  }

  std::unique_ptr<EventStore> store = EventStore::Open(db, EventStore::Mode::Write, why);
  if (!store) return Fail(why);
  Collector collector(*store, std::move(token));
  CollectorServer server(collector);

  // The signals are taken by one waiting thread, never in a handler: block
  // them here, before the server's threads start, so they all inherit it.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  if (!server.Bind(*address, why)) return Fail(why);
  ListenAddress bound = *address;
  bound.port = server.Port();
  if (!StdoutLines::Write("Collecting on http://" + bound.Text() + " into " +
                          store->Describe() + (collector.NeedsToken() ? ", write token required" : "") + "\n")) {
    StdoutLines::ReportFailure("the address");
    return 1;
  }

  int signal = 0;
  std::thread waiter([&] {
    sigwait(&stopSignals, &signal);
    server.Stop();
  });
  const bool ran = server.Run();
  if (signal == 0) pthread_kill(waiter.native_handle(), SIGTERM);  // Run ended by itself: wake the waiter
  waiter.join();
  const Collector::Totals t = collector.Total();
  StdoutLines::Write("Stopped: " + std::to_string(t.stored) + " events stored, " + std::to_string(t.duplicates) +
                     " duplicates, " + std::to_string(t.rejected) + " lines refused\n");
  if (!ran) return Fail("the server stopped with an error");
  return 0;
}

#endif
