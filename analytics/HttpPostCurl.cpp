/*
 * Sends one HTTP POST through libcurl and blocks until it ends. Send builds a fresh handle for the
 * call, and libcurl calls back into KeepAnswer for the reply bytes and into CheckStop to learn
 * whether to give up. A transfer that fails yields status 0 with a text in kind and error, while
 * an HTTP error such as 500 still counts as an answer, with its status and body.
 */
#ifndef __EMSCRIPTEN__
#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "analytics/EventWire.h"
#include "analytics/HttpPost.h"

namespace {
// Returns the full chunk size even when part is dropped, because libcurl fails the transfer on a
// smaller count. With room for 10 bytes and a chunk of 16, it appends 10 and returns 16.
size_t KeepAnswer(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const size_t n = size * count;
  if (body->size() < HttpPost::kMaxAnswerBytes)
    body->append(data, std::min(n, HttpPost::kMaxAnswerBytes - body->size()));
  return n;
}

// A nonzero result makes curl_easy_perform return CURLE_ABORTED_BY_CALLBACK, which Send reports as
// "stopped".
int CheckStop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}
}  // namespace

HttpAnswer HttpPost::Send(const HttpRequest& request, const std::atomic<bool>& stop) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  HttpAnswer answer;
  CURL* curl = curl_easy_init();
  if (!curl) {
    answer.error = answer.kind = "libcurl could not start";
    return answer;
  }
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, ("Content-Type: " + std::string(wire::kContentType)).c_str());
  // An empty Expect header keeps libcurl from waiting for a "100 Continue" before it sends a
  // larger body.
  headers = curl_slist_append(headers, "Expect:");
  if (!request.token.empty())
    headers = curl_slist_append(headers, ("Authorization: " + std::string(wire::kAuthScheme) + request.token).c_str());

  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  // libcurl keeps only this pointer, so request.body must stay unchanged until the transfer ends.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, request.timeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, KeepAnswer);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  // Without this, libcurl never calls CheckStop.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckStop);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &stop);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "inkfist-uploader");

  const CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  } else {
    answer.status = 0;
    answer.body.clear();
    answer.kind = rc == CURLE_ABORTED_BY_CALLBACK ? "stopped" : curl_easy_strerror(rc);
    // libcurl may leave the buffer empty, so the general text stands in.
    answer.error = *error ? error : answer.kind;
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answer;
}
#endif
