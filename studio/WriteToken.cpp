#include "studio/WriteToken.h"

#include <cstdint>
#include <cstdlib>

#include "analytics/EventWire.h"
#include "core/platform/Files.h"

namespace {
std::string Trim(std::string_view s) {
  const char* blank = " \t\r\n";
  const size_t a = s.find_first_not_of(blank);
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(blank) - a + 1));
}
}  // namespace

std::optional<WriteToken> WriteToken::FromFile(const std::string& path, std::string& why) {
  std::string reason;
  auto bytes = Files::ReadAll(path, kMaxFileBytes, &reason);
  if (!bytes) {
    why = "cannot read the token file " + path + (reason.empty() ? "" : ": " + reason);
    return std::nullopt;
  }
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  std::string token = Trim(text.substr(0, text.find('\n')));
  if (token.empty()) {
    why = "the token file " + path + " holds no token";
    return std::nullopt;
  }
  return WriteToken(std::move(token));
}

std::optional<WriteToken> WriteToken::FromEnvironment() {
  const char* v = std::getenv(kEnvironment);
  if (!v) return std::nullopt;
  std::string token = Trim(v);
  if (token.empty()) return std::nullopt;
  return WriteToken(std::move(token));
}

bool WriteToken::SameSecret(std::string_view secret, std::string_view given) {
  // Every byte of the secret is looked at, whatever the guess; the guess's
  // length counts only as one more difference.
  volatile uint8_t diff = secret.size() != given.size();
  for (size_t i = 0; i < secret.size(); ++i) {
    const uint8_t g = i < given.size() ? uint8_t(given[i]) : uint8_t(0);
    diff = diff | uint8_t(uint8_t(secret[i]) ^ g);
  }
  return diff == 0;
}

bool WriteToken::Admits(std::string_view authorization) const {
  const std::string_view scheme = wire::kAuthScheme;
  std::string_view given;
  if (authorization.substr(0, scheme.size()) == scheme) given = authorization.substr(scheme.size());
  return SameSecret(secret_, given);
}
