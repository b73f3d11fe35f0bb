#pragma once
// Where the collector listens: "HOST:PORT" ("[::1]:PORT" for IPv6). Port 0
// asks the system for a free one.

#include <optional>
#include <string>

struct ListenAddress {
  std::string host = "127.0.0.1";
  int port = 8750;

  static std::optional<ListenAddress> Parse(const std::string& text, std::string& why);
  // 127.0.0.0/8, ::1 and "localhost": only this machine can connect.
  bool IsLoopback() const;
  // "127.0.0.1:8750", "[::1]:8750".
  std::string Text() const;
};
