/*
 * Posts from the browser with fetch, which cannot block the game. Start returns a ticket, and the
 * caller polls Finished with it until the answer is there, which also drops the record.
 * SendOnPageHide works apart from the tickets: it installs page listeners that read the outbox
 * file and send it without the game's help.
 */
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdlib>

#include "analytics/HttpPost.h"

namespace {
// Fetches in flight live in Module.inkfistFetches under their ticket until
// the game has read their answer.
EM_JS(int, inkfist_fetch_start, (const char* url, const char* token, const char* body, int size, int keepalive), {
  var fetches = Module.inkfistFetches || (Module.inkfistFetches = { next: 1, live: {} });
  var ticket = fetches.next++;
  var rec = fetches.live[ticket] = { done: false, status: 0, body: '', error: '' };
  var headers = { 'Content-Type': 'application/x-ndjson' };
  var t = UTF8ToString(token);
  if (t) headers['Authorization'] = 'Bearer ' + t;
  var bytes = HEAPU8.slice(body, body + size);
  try {
    // The bytes were copied out of the heap above, so the caller may free the body once Start
    // returns. A redirect rejects the fetch and ends as a failure with status 0.
    fetch(UTF8ToString(url), { method: 'POST', headers: headers, body: bytes, keepalive: !!keepalive,
                               credentials: 'omit', redirect: 'error', cache: 'no-store' })
      .then(function (r) { rec.status = r.status; return r.text(); })
      .then(function (text) { rec.body = text.slice(0, 65536); rec.done = true; },
            function (e) { rec.status = 0; rec.error = String(e); rec.done = true; });
  } catch (e) {
    // A fetch that throws at once still becomes a finished record, so its ticket is polled like
    // the others.
    rec.error = String(e);
    rec.done = true;
  }
  return ticket;
});

// Gives -1 while in flight, 0 for an unknown ticket and otherwise the status plus one: 200 comes
// back as 201, a failed fetch as 1.
EM_JS(int, inkfist_fetch_status, (int ticket), {
  var rec = Module.inkfistFetches && Module.inkfistFetches.live[ticket];
  if (!rec) return 0;
  return rec.done ? rec.status + 1 : -1;
});

// Taking the body deletes the record, so the error text has to be taken first. The caller owns the
// returned buffer and must free it.
EM_JS(char*, inkfist_fetch_take, (int ticket, int error), {
  var live = Module.inkfistFetches.live;
  var rec = live[ticket];
  var text = error ? rec.error : rec.body;
  if (!error) delete live[ticket];
  var size = lengthBytesUTF8(text) + 1;
  var ptr = _malloc(size);
  stringToUTF8(text, ptr, size);
  return ptr;
});

// The page sends the head of the outbox itself, with keepalive, when it is
// hidden or closed: the game's frames have stopped by then. The lines stay
// in the outbox, so they go again at the next launch; the collector keeps
// one of each.
EM_JS(void, inkfist_send_on_hide, (const char* url, const char* token, const char* path, int maxBytes), {
  var cfg = { url: UTF8ToString(url), token: UTF8ToString(token), path: UTF8ToString(path), max: maxBytes };
  Module.inkfistAnalytics = cfg;
  if (Module.inkfistAnalyticsHooked) return;
  Module.inkfistAnalyticsHooked = true;
  var sent = false;
  var send = function () {
    // Read afresh at each event, so a later call can change the settings without adding listeners
    // again.
    var c = Module.inkfistAnalytics;
    if (!c || sent) return;
    var text;
    try { text = FS.readFile(c.path, { encoding: 'utf8' }); } catch (e) { return; }
    var end = 0;
    // Finds the end of the last whole line within the limit. With max 10 and two lines of 6
    // characters, newline included, end stops at 6 and only the first line goes.
    for (var nl = text.indexOf('\n'); nl >= 0 && nl + 1 <= c.max; nl = text.indexOf('\n', nl + 1)) end = nl + 1;
    if (end === 0) return;
    var headers = { 'Content-Type': 'application/x-ndjson' };
    if (c.token) headers['Authorization'] = 'Bearer ' + c.token;
    try {
      fetch(c.url, { method: 'POST', headers: headers, body: text.slice(0, end), keepalive: true,
                     credentials: 'omit', redirect: 'error' }).catch(function () {});
      // Hiding a page and then closing it fires both events; this flag keeps the second from
      // sending again until the page has been visible.
      sent = true;
    } catch (e) {}
  };
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') send(); else sent = false;
  });
  window.addEventListener('pagehide', send);
});
std::string Take(int ticket, bool error) {
  char* p = inkfist_fetch_take(ticket, error ? 1 : 0);
  std::string s = p ? p : "";
  std::free(p);
  return s;
}
}  // namespace

int HttpPost::Start(const HttpRequest& request, bool keepalive) {
  return inkfist_fetch_start(request.url.c_str(), request.token.c_str(), request.body.data(), int(request.body.size()),
                             keepalive ? 1 : 0);
}

void HttpPost::SendOnPageHide(const HttpRequest& request, const std::string& outboxPath) {
  // A keepalive request may carry 64 KiB at most.
  inkfist_send_on_hide(request.url.c_str(), request.token.c_str(), outboxPath.c_str(), 60 * 1024);
}

bool HttpPost::Finished(int ticket, HttpAnswer& out) {
  const int s = inkfist_fetch_status(ticket);
  if (s < 0) return false;
  out.status = s > 0 ? s - 1 : 0;
  if (out.status == 0) {
    out.error = Take(ticket, true);
    out.kind = "the fetch failed";
  }
  out.body = Take(ticket, false);
  // The script cut the text by UTF-16 units, which can take more bytes in UTF-8, so the byte limit
  // is applied here.
  if (out.body.size() > kMaxAnswerBytes) out.body.resize(kMaxAnswerBytes);
  return true;
}
#endif
