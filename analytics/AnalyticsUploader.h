#pragma once
// Sends the outbox to the studio's collector in batches (see EventWire.h)
// and removes what the collector has taken.
//
// Natively the uploader runs on a thread of its own, so no frame ever waits
// for the network or for the outbox being rewritten; in the browser the
// page runs the fetch and Poll(), called every frame, starts the next batch
// and picks up the answer. Either way:
//  - 2xx: the batch's lines leave the outbox; 400: they leave too (the
//    collector will never take them), with one warning naming the reason;
//  - 413: the same lines go again in batches half as long (a single line
//    the collector still refuses is dropped with a warning);
//  - anything else (401/403, 5xx, no connection): the lines stay and the
//    uploader backs off (UploadBackoff), one warning per run of failures.
// The token is sent, never logged. What the uploader reports reaches the
// log at the next Poll() (or when it goes): the log is the main thread's.
// Destroying the uploader stops it at once, a request in flight included;
// its lines stay in the outbox.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "analytics/AnalyticsOutbox.h"
#include "analytics/CollectorAddress.h"
#include "analytics/HttpPost.h"
#include "analytics/UploadBackoff.h"

struct UploaderConfig {
  std::string url;    // the collector's address (CollectorAddress)
  std::string token;  // the write token; empty for none
  double backoffFirst = 2, backoffMost = 300;
  // How often an idle uploader looks for new lines when not nudged.
  double idleCheckSeconds = 1;
  long requestTimeoutSeconds = 30;
  uint64_t seed = 0;  // the jitter's generator; 0: from the clock
};

class AnalyticsUploader {
 public:
  // Checks the address and starts. None, with `why` set (and nothing
  // logged: the caller says where the address came from), for an address
  // that is no collector address, or a token that would go over plain http
  // to another machine.
  static std::unique_ptr<AnalyticsUploader> Start(AnalyticsOutbox outbox, UploaderConfig config, std::string& why);
  ~AnalyticsUploader();
  AnalyticsUploader(const AnalyticsUploader&) = delete;

  // New lines are there: an idle uploader sends at once (a backing-off one
  // keeps waiting). Never waits.
  void Nudge();
  // From the frame (main thread): reports what the uploader has to say in
  // the log, and in the browser drives the fetch. Never waits.
  void Poll();

  struct Stats {
    uint64_t batches = 0;     // answered with 2xx or 400
    uint64_t linesSent = 0;   // lines of those batches
    uint64_t stored = 0, duplicates = 0, rejected = 0;
    uint64_t retries = 0;     // batches that failed and wait to go again
    uint64_t dropped = 0;     // lines dropped after a 413 on their own
    long lastStatus = -1;     // -1: nothing sent yet; 0: no answer
    double lastWait = 0;      // the last backoff, in seconds
    bool inFlight = false;
  };
  Stats GetStats() const;
  const CollectorAddress& Address() const { return address_; }

 private:
  AnalyticsUploader(AnalyticsOutbox outbox, UploaderConfig config, CollectorAddress address);
  // The answer to `batch`: what it means for the outbox, the stats and the
  // wait before the next batch (0: go on at once).
  double Handle(const AnalyticsOutbox::Batch& batch, const HttpAnswer& answer);
  AnalyticsOutbox::Batch NextBatch();
  HttpRequest Request(const AnalyticsOutbox::Batch& batch) const;
  // Queues a line for the log, which Poll() writes on the main thread.
  void Note(bool warning, std::string text);
  void Remove(const AnalyticsOutbox::Batch& batch);
  void WriteNotes();

  AnalyticsOutbox outbox_;
  UploaderConfig config_;
  CollectorAddress address_;
  std::string eventsUrl_;
  UploadBackoff backoff_;
  size_t batchLines_;
  std::string failing_;  // the kind of the current run of failures

  mutable std::mutex statsMutex_;
  Stats stats_;
  std::vector<std::pair<bool, std::string>> notes_;

#ifndef __EMSCRIPTEN__
  void Run();
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  bool nudged_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
#else
  int ticket_ = 0;
  AnalyticsOutbox::Batch flying_;
  double nextAt_ = 0;
  uint64_t seenAppended_ = 0;
  bool hideHooked_ = false;
#endif
};
