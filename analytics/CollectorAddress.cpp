/*
 * Splits a collector URL into scheme, host, port and path, and joins the pieces again for sending.
 * Parse returns at the first problem it meets with `why` set; on success `why` is left as it was.
 * Base() and EventsUrl() rely on the form Parse leaves behind: a lower-case scheme and host,
 * brackets kept around IPv6, port 0 for none and no trailing slash on the path.
 */
#include "analytics/CollectorAddress.h"

#include <cctype>

#include "analytics/EventWire.h"

namespace {
constexpr size_t kMaxUrl = 2048;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool HostChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'; }
}  // namespace

std::optional<CollectorAddress> CollectorAddress::Parse(std::string_view url, std::string& why) {
  if (url.empty()) {
    why = "the address is empty";
    return std::nullopt;
  }
  if (url.size() > kMaxUrl) {
    why = "the address is longer than " + std::to_string(kMaxUrl) + " characters";
    return std::nullopt;
  }
  // Checked before the address is split, so the messages further down that quote a piece of it
  // hold only printable ASCII.
  for (unsigned char c : url) {
    if (c <= 0x20 || c >= 0x7f || c == '\\') {
      why = "the address holds a space, a control character or a character outside ASCII";
      return std::nullopt;
    }
  }
  CollectorAddress a;
  const size_t colon = url.find("://");
  if (colon == std::string_view::npos) {
    why = "the address does not start with http:// or https://";
    return std::nullopt;
  }
  a.scheme = Lower(url.substr(0, colon));
  if (a.scheme != "http" && a.scheme != "https") {
    why = "the scheme " + a.scheme + " is not http or https";
    return std::nullopt;
  }
  std::string_view rest = url.substr(colon + 3);
  if (rest.find_first_of("?#") != std::string_view::npos) {
    why = "the address has a query or a fragment";
    return std::nullopt;
  }
  const size_t slash = rest.find('/');
  // Without a slash, substr(0, npos) takes all of `rest`, but substr(npos) would throw, hence the
  // test before the path is cut.
  std::string_view authority = rest.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  if (authority.find('@') != std::string_view::npos) {
    why = "the address holds a name or password; give the write token with INKFIST_ANALYTICS_TOKEN instead";
    return std::nullopt;
  }
  std::string_view host = authority, port;
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos || close == 1) {
      why = "the address has an unfinished IPv6 host";
      return std::nullopt;
    }
    for (char c : authority.substr(1, close - 1)) {
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') {
        why = "the address has a bad IPv6 host";
        return std::nullopt;
      }
    }
    // The brackets stay in the host: they keep its colons apart from the port's when Base() joins
    // the two, and they tell the host name check below to skip it.
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after.front() != ':') {
      why = "the address has text after its IPv6 host";
      return std::nullopt;
    }
    if (!after.empty()) {
      port = after.substr(1);
      if (port.empty()) {
        why = "the address has a colon but no port";
        return std::nullopt;
      }
    }
  } else if (const size_t c = authority.rfind(':'); c != std::string_view::npos) {
    // An IPv6 address without brackets ends up here too: "::1" splits into host ":" and port "1",
    // and the host name check then refuses the colon.
    host = authority.substr(0, c);
    port = authority.substr(c + 1);
    if (port.empty()) {
      why = "the address has a colon but no port";
      return std::nullopt;
    }
  }
  if (host.empty()) {
    why = "the address has no host";
    return std::nullopt;
  }
  if (host.front() != '[') {
    for (char c : host) {
      if (!HostChar(c)) {
        why = "the host " + std::string(host) + " holds a character a host name cannot have";
        return std::nullopt;
      }
    }
    if (host.front() == '-' || host.front() == '.' || host.find("..") != std::string_view::npos) {
      why = "the host " + std::string(host) + " is not a host name";
      return std::nullopt;
    }
  }
  // No port leaves a.port at 0, which Base() takes as nothing to write, so a written ":0" is
  // refused rather than silently lost.
  if (!port.empty()) {
    int p = 0;
    bool ok = port.size() <= 5;
    for (char c : port) {
      ok = ok && std::isdigit(static_cast<unsigned char>(c));
      p = p * 10 + (c - '0');
    }
    if (!ok || p < 1 || p > 65535) {
      why = "the port " + std::string(port) + " is not a number from 1 to 65535";
      return std::nullopt;
    }
    a.port = p;
  }
  a.host = Lower(host);
  a.path = std::string(path);
  while (!a.path.empty() && a.path.back() == '/') a.path.pop_back();
  if (a.path.find("/../") != std::string::npos || a.path.find("/./") != std::string::npos ||
      (a.path.size() >= 3 && a.path.substr(a.path.size() - 3) == "/..")) {
    why = "the address's path has . or .. parts";
    return std::nullopt;
  }
  return a;
}

bool CollectorAddress::Loopback() const {
  return host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

std::string CollectorAddress::Base() const {
  return scheme + "://" + host + (port ? ":" + std::to_string(port) : "") + path;
}

std::string CollectorAddress::EventsUrl() const { return Base() + std::string(wire::kEventsPath); }
