#pragma once
// One POST of a batch to the collector, the only place the game speaks
// HTTP. Natively it runs on libcurl and blocks its caller (the uploader's
// own thread); in the browser it is a fetch the page runs, started and then
// asked after from the frame. Certificates are always checked, only http
// and https are spoken, redirects are not followed, and the answer's body
// is kept up to kMaxAnswerBytes.

#include <atomic>
#include <string>

struct HttpAnswer {
  long status = 0;     // 0: no answer (no connection, a timeout, stopped)
  std::string body;    // the answer's text
  std::string error;   // why there was no answer, in detail
  std::string kind;    // the same in a few words that stay the same from try to try
};

struct HttpRequest {
  std::string url;
  std::string token;  // sent as a bearer token when not empty
  std::string body;
  long timeoutSeconds = 30;
};

namespace HttpPost {
inline constexpr size_t kMaxAnswerBytes = 64 * 1024;

#ifndef __EMSCRIPTEN__
// Blocks until the answer, a failure, or `stop` turning true (checked a few
// times a second while waiting).
HttpAnswer Send(const HttpRequest& request, const std::atomic<bool>& stop);
#else
// Starts a fetch and returns its ticket.
int Start(const HttpRequest& request, bool keepalive);
// True once the fetch of `ticket` has ended; its answer is then in `out`
// and the ticket is spent.
bool Finished(int ticket, HttpAnswer& out);
// From now on, when the page is hidden or closed, the page itself sends the
// oldest lines of the outbox at `outboxPath` to `request`'s address with
// keepalive (the game's frames have stopped by then). The lines stay in the
// outbox and go again at the next launch; the collector keeps one of each.
// A later call replaces the address and token.
void SendOnPageHide(const HttpRequest& request, const std::string& outboxPath);
#endif
}  // namespace HttpPost
