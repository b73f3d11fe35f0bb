/*
 * Sends outbox lines to the collector in batches, one request at a time. NextBatch reads from the
 * front of the outbox, Request wraps the lines, and Handle turns the answer into a removal, a
 * smaller batch or a wait. Natively a thread runs this loop; in the browser Poll advances it a
 * step per call. Messages collect in notes_ under statsMutex_ and are logged by WriteNotes from
 * Poll or the destructor, since the log belongs to the main thread.
 */
#include "analytics/AnalyticsUploader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "analytics/EventWire.h"
#include "core/platform/Log.h"
#include "core/platform/Random.h"


namespace {
// The whole number after "key": in the collector's answer; 0 when absent.
uint64_t AnswerCount(const std::string& body, const char* key) {
  // A plain text search, not a JSON parse: the first match counts, and the colon must follow the
  // key directly. A body with "stored":12 gives 12, and a negative number gives 0.
  const std::string k = std::string("\"") + key + "\":";
  const size_t at = body.find(k);
  if (at == std::string::npos) return 0;
  const long long v = std::strtoll(body.c_str() + at + k.size(), nullptr, 10);
  return v > 0 ? uint64_t(v) : 0;
}

// The collector's "error" text, cut short and with control characters
// replaced, fit for one log line.
std::string AnswerError(const std::string& body) {
  const std::string k = "\"error\":\"";
  const size_t at = body.find(k);
  if (at == std::string::npos) return "no reason given";
  std::string out;
  for (size_t i = at + k.size(); i < body.size() && body[i] != '"' && out.size() < 200; ++i) {
    // An escaped character is kept without its backslash, so an escaped quote does not end the
    // text: a\"b reads as a"b.
    if (body[i] == '\\' && i + 1 < body.size()) ++i;
    const unsigned char c = static_cast<unsigned char>(body[i]);
    out += c < 0x20 || c == 0x7f ? '?' : char(c);
  }
  return out;
}

std::string Seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f s", s);
  return buf;
}
}  // namespace

std::unique_ptr<AnalyticsUploader> AnalyticsUploader::Start(AnalyticsOutbox outbox, UploaderConfig config,
                                                            std::string& why) {
  auto address = CollectorAddress::Parse(config.url, why);
  if (!address) return nullptr;
  if (!config.token.empty() && !address->Https() && !address->Loopback()) {
    why = "the write token would travel unencrypted over http to " + address->host + "; use an https address";
    return nullptr;
  }
  if (!config.seed) config.seed = Random::ClockSeed();
  return std::unique_ptr<AnalyticsUploader>(new AnalyticsUploader(std::move(outbox), std::move(config), *address));
}

AnalyticsUploader::AnalyticsUploader(AnalyticsOutbox outbox, UploaderConfig config, CollectorAddress address)
    : outbox_(std::move(outbox)),
      config_(std::move(config)),
      address_(std::move(address)),
      eventsUrl_(address_.EventsUrl()),
      backoff_(config_.backoffFirst, config_.backoffMost, config_.seed),
      batchLines_(wire::kMaxBatchLines) {
#ifndef __EMSCRIPTEN__
  // Started in the body, after the initializers, so the thread finds the outbox, backoff and batch
  // size ready.
  thread_ = std::thread([this] { Run(); });
#endif
}

AnalyticsUploader::~AnalyticsUploader() {
#ifndef __EMSCRIPTEN__
  {
    // Set under the mutex so the thread cannot test stop_, miss the notify and then sleep out its
    // full wait.
    std::lock_guard<std::mutex> lock(wakeMutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
#endif
  WriteNotes();
}

void AnalyticsUploader::WriteNotes() {
  std::vector<std::pair<bool, std::string>> notes;
  {
    std::lock_guard<std::mutex> lock(statsMutex_);
    notes.swap(notes_);
  }
  for (auto& [warning, text] : notes) warning ? Log::Warning(text) : Log::Info(text);
}

AnalyticsUploader::Stats AnalyticsUploader::GetStats() const {
  std::lock_guard<std::mutex> lock(statsMutex_);
  return stats_;
}

HttpRequest AnalyticsUploader::Request(const AnalyticsOutbox::Batch& batch) const {
  HttpRequest r;
  r.url = eventsUrl_;
  r.token = config_.token;
  r.body = batch.body;
  r.timeoutSeconds = config_.requestTimeoutSeconds;
  return r;
}

void AnalyticsUploader::Note(bool warning, std::string text) {
  std::lock_guard<std::mutex> lock(statsMutex_);
  if (notes_.size() < 100) notes_.emplace_back(warning, std::move(text));
}

void AnalyticsUploader::Remove(const AnalyticsOutbox::Batch& batch) {
  std::string why;
  if (!outbox_.Remove(batch, why)) Note(true, why);
}

AnalyticsOutbox::Batch AnalyticsUploader::NextBatch() {
  for (;;) {
    AnalyticsOutbox::Batch b = outbox_.ReadBatch(batchLines_, wire::kMaxBodyBytes, wire::kMaxLineBytes);
    if (!b.warning.empty()) Note(true, b.warning);
    // Only lines no collector takes: out of the outbox without a request.
    if (b.bytes > 0 && b.lines == 0) {
      std::string why;
      // After a removal new lines are at the front, so it reads again; a failed one returns an
      // empty batch, which makes the caller wait instead of looping over the same lines.
      if (outbox_.Remove(b, why)) continue;
      Note(true, why);
      return {};
    }
    return b;
  }
}

// Returns the seconds to wait before the next request; 0 means go on at once. Lines not removed
// here stay in the outbox, so after a failure the next batch starts with the same ones.
double AnalyticsUploader::Handle(const AnalyticsOutbox::Batch& batch, const HttpAnswer& answer) {
  const long status = answer.status;
  {
    std::lock_guard<std::mutex> lock(statsMutex_);
    stats_.lastStatus = status;
  }
  auto recovered = [&] {
    if (!failing_.empty())
      Note(false, "Analytics upload works again after " + std::to_string(backoff_.Failures()) + " failed attempts");
    failing_.clear();
    backoff_.Reset();
  };
  // Refused with 400, the batch leaves too: kept, it would be read again at the front and hold up
  // the lines behind it.
  if ((status >= 200 && status < 300) || status == 400) {
    Remove(batch);
    recovered();
    // Locked only now: Remove and recovered may call Note, which takes the same non-recursive
    // mutex. The note below goes straight into notes_ for the same reason.
    std::lock_guard<std::mutex> lock(statsMutex_);
    stats_.batches++;
    stats_.linesSent += batch.lines;
    stats_.stored += AnswerCount(answer.body, "stored");
    stats_.duplicates += AnswerCount(answer.body, "duplicates");
    if (status == 400) {
      const uint64_t rejected = AnswerCount(answer.body, "rejected");
      stats_.rejected += rejected ? rejected : 1;
      notes_.emplace_back(true, "Analytics collector refused part of a batch (" + AnswerError(answer.body) +
                                    "); its " + std::to_string(batch.lines) + " lines leave the outbox");
    } else {
      batchLines_ = std::min(wire::kMaxBatchLines, batchLines_ * 2);
    }
    return 0;
  }
  if (status == 413) {
    if (batch.lines > 1) {
      // Halves the lines actually sent, not the limit: with a limit of 500 and 40 lines sent, 250
      // would send the same 40 again, while 20 makes the request smaller.
      batchLines_ = std::max<size_t>(1, batch.lines / 2);
      return 0;
    }
    Remove(batch);
    Note(true, "Analytics collector refused a line as too large; it is dropped");
    std::lock_guard<std::mutex> lock(statsMutex_);
    stats_.dropped++;
    return 0;
  }
  // The run of failures is told once, and again only when its kind changes.
  std::string reason, kind;
  if (status == 0) {
    reason = "no answer: " + answer.error;
    kind = "no answer: " + answer.kind;
  } else if (status == 401 || status == 403) {
    reason = "HTTP " + std::to_string(status) + ", the write token is missing or wrong (INKFIST_ANALYTICS_TOKEN)";
  } else {
    reason = "HTTP " + std::to_string(status);
  }
  // For a missing answer the kind leaves out the error text, so new wording alone does not warn
  // again. HTTP 503 twice warns once, and 500 after it warns anew.
  if (kind.empty()) kind = reason;
  const double wait = backoff_.Next();
  if (kind != failing_) {
    Note(true, "Analytics upload to " + address_.Base() + " failed (" + reason + "); trying again in " +
                   Seconds(wait) + " and less often after that");
    failing_ = kind;
  }
  std::lock_guard<std::mutex> lock(statsMutex_);
  stats_.retries++;
  stats_.lastWait = wait;
  return wait;
}

#ifndef __EMSCRIPTEN__

void AnalyticsUploader::Nudge() {
  {
    std::lock_guard<std::mutex> lock(wakeMutex_);
    nudged_ = true;
  }
  wake_.notify_one();
}

void AnalyticsUploader::Poll() { WriteNotes(); }

void AnalyticsUploader::Run() {
  using Clock = std::chrono::steady_clock;
  // A nudge cuts short the idle wait but not the wait after a failure. Clearing the flag loses
  // nothing, as the loop reads the outbox again after each sleep.
  auto sleep = [&](double seconds, bool nudgeWakes) {
    std::unique_lock<std::mutex> lock(wakeMutex_);
    wake_.wait_until(lock, Clock::now() + std::chrono::duration<double>(seconds),
                     [&] { return stop_.load() || (nudgeWakes && nudged_); });
    nudged_ = false;
  };
  while (!stop_) {
    AnalyticsOutbox::Batch batch = NextBatch();
    if (batch.lines == 0) {
      sleep(config_.idleCheckSeconds, true);
      continue;
    }
    {
      std::lock_guard<std::mutex> lock(statsMutex_);
      stats_.inFlight = true;
    }
    HttpAnswer answer = HttpPost::Send(Request(batch), stop_);
    {
      std::lock_guard<std::mutex> lock(statsMutex_);
      stats_.inFlight = false;
    }
    if (stop_) break;  // the lines stay for the next launch
    const double wait = Handle(batch, answer);
    if (wait > 0) sleep(wait, false);
  }
}

#else

namespace {
double NowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void AnalyticsUploader::Nudge() {
  // With a request in flight nothing is done: handling its answer sets nextAt_.
  if (!ticket_) nextAt_ = std::min(nextAt_, NowSeconds());
}

void AnalyticsUploader::Poll() {
  WriteNotes();
  if (!hideHooked_) {
    hideHooked_ = true;
    // Handed over once, with address and token but no body, along with the path of the outbox.
    HttpPost::SendOnPageHide(Request({}), outbox_.Path());
  }
  if (const uint64_t a = outbox_.Appended(); a != seenAppended_) {
    seenAppended_ = a;
    Nudge();
  }
  const double now = NowSeconds();
  if (ticket_) {
    HttpAnswer answer;
    if (!HttpPost::Finished(ticket_, answer)) return;
    ticket_ = 0;
    {
      std::lock_guard<std::mutex> lock(statsMutex_);
      stats_.inFlight = false;
    }
    // Handle needs the batch as it was read, so flying_ is kept until here. A wait of 0 lets the
    // next Poll send again.
    nextAt_ = now + Handle(flying_, answer);
    flying_ = {};
    return;
  }
  if (now < nextAt_) return;
  flying_ = NextBatch();
  if (flying_.lines == 0) {
    nextAt_ = now + config_.idleCheckSeconds;
    return;
  }
  ticket_ = HttpPost::Start(Request(flying_), false);
  std::lock_guard<std::mutex> lock(statsMutex_);
  stats_.inFlight = true;
}

#endif
