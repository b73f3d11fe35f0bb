#pragma once
// Raised to the caller when an operation is handed, or relies on, an object
// that is not there (no mesh to digest, no node to cut with, nothing
// digested yet). Out-of-range indices raise std::out_of_range instead.

#include <stdexcept>
#include <string>

class MissingObjectError final : public std::invalid_argument {
 public:
  explicit MissingObjectError(const std::string& what) : std::invalid_argument(what) {}
};
