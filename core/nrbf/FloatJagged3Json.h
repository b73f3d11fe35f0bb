#pragma once
// The text form of a float[][][] used by the sketch tools:
// [[[x,y],...],...], a null entry as null, every float in its shortest form
// that reads back to the same 32-bit value. Floats that are not finite print
// as NaN, Infinity and -Infinity, which the parser also takes (NaN loses its
// payload bits in the text).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/nrbf/FloatJagged3.h"

class FloatJagged3Json {
 public:
  static std::string Print(const FloatJagged3& graph);

  struct Error {
    std::string message;
    size_t offset = 0;  // byte of the text
  };
  // The graph of `text`, which must be exactly that shape (whitespace
  // allowed between tokens); otherwise none and `error` is filled.
  static std::optional<FloatJagged3> Parse(std::string_view text, Error& error);
};
