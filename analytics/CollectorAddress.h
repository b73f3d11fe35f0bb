#pragma once
// The address of the studio's collector, as a designer writes it in the
// settings or on the command line ("https://collect.example:8443/game"),
// checked before anything is sent: the scheme is http or https, a host is
// there, the port (if any) is a number, and there is no name or password
// (the write token has its own setting), no query and no fragment. Batches
// go to the address's path followed by the events path of the wire.

#include <optional>
#include <string>
#include <string_view>

struct CollectorAddress {
  std::string scheme;  // "http" or "https"
  std::string host;    // a name, an IPv4 address or a bracketed IPv6 address
  int port = 0;        // 0: the scheme's own
  std::string path;    // "" or "/a/b", no trailing slash

  // The address, or none with `why` set to a reason a person can act on.
  static std::optional<CollectorAddress> Parse(std::string_view url, std::string& why);

  bool Https() const { return scheme == "https"; }
  // This machine: "localhost", 127.0.0.0/8 or [::1].
  bool Loopback() const;
  std::string Base() const;
  std::string EventsUrl() const;
};
