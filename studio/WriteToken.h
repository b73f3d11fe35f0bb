#pragma once
// The secret a game must send ("Authorization: Bearer <token>") for the
// collector to store its events. It is read from a file or from the
// environment, never from the command line (where any user's `ps` shows
// it), and never written to a log or an answer.

#include <optional>
#include <string>
#include <string_view>

class WriteToken {
 public:
  static constexpr const char* kEnvironment = "INKFIST_COLLECT_TOKEN";
  static constexpr size_t kMaxFileBytes = 4096;

  // The file's first line, without surrounding blanks. None, with `why`,
  // when it cannot be read or holds no token.
  static std::optional<WriteToken> FromFile(const std::string& path, std::string& why);
  // $INKFIST_COLLECT_TOKEN, when set and not blank.
  static std::optional<WriteToken> FromEnvironment();
  explicit WriteToken(std::string secret) : secret_(std::move(secret)) {}

  // Whether an Authorization header carries this token. The time taken
  // depends only on the token's length, never on how much of a guess is
  // right.
  bool Admits(std::string_view authorization) const;
  // The comparison behind it: `given` against `secret`, in time that
  // depends on secret.size() alone.
  static bool SameSecret(std::string_view secret, std::string_view given);

 private:
  std::string secret_;
};
