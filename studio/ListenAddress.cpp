/*
 * Converts between HOST:PORT text and a host with a port, and tells whether the host is a loopback
 * one. Parse strips the brackets of an IPv6 host and Text puts them back, so a colon in the bare
 * host marks IPv6.
 */
#include "studio/ListenAddress.h"

#include <arpa/inet.h>

#include <charconv>

std::optional<ListenAddress> ListenAddress::Parse(const std::string& text, std::string& why) {
  // Set up front so that each early return carries it; success clears it.
  why = "an address to listen on is HOST:PORT, such as 127.0.0.1:8750";
  ListenAddress a;
  std::string port;
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return std::nullopt;
    a.host = text.substr(1, close - 1);
    port = text.substr(close + 2);
    in6_addr v6;
    if (inet_pton(AF_INET6, a.host.c_str(), &v6) != 1) return std::nullopt;
  } else {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    a.host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (a.host.find(':') != std::string::npos) return std::nullopt;
  }
  // from_chars stops at the first character that is no digit, so "80x" fails the end-pointer check
  // below.
  auto [p, ec] = std::from_chars(port.data(), port.data() + port.size(), a.port);
  if (port.empty() || ec != std::errc() || p != port.data() + port.size() || a.port < 0 || a.port > 65535)
    return std::nullopt;
  why.clear();
  return a;
}

bool ListenAddress::IsLoopback() const {
  if (host == "localhost") return true;
  in_addr v4;
  // After ntohl the first octet is the top byte.
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6;
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

std::string ListenAddress::Text() const {
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}
