#pragma once
// The text form of a float[][][] used by the sketch tools:
// [[[x,y],...],...], a null entry as null, every float in its shortest form
// that reads back to the same 32-bit value. Floats that are not finite print
// as NaN, Infinity and -Infinity, which the parser also takes (NaN loses its
// payload bits in the text).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/nrbf/FloatJagged3.h"

class FloatJagged3Json {
 public:
  static std::string Print(const FloatJagged3& graph);
  // The same text handed to `sink` piece by piece as it is made, in order,
  // each piece at most kPieceBytes, so memory stays small however large the
  // text of a graph with shared arrays is. The pieces are only valid during
  // the call. A sink that returns false stops the printing, and Print then
  // returns false.
  static constexpr size_t kPieceBytes = size_t(64) << 10;
  static bool Print(const FloatJagged3& graph, const std::function<bool(std::string_view)>& sink);

  struct Error {
    std::string message;
    size_t offset = 0;  // byte of the text
  };
  // The graph of `text`, which must be exactly that shape (whitespace
  // allowed between tokens); otherwise none and `error` is filled.
  static std::optional<FloatJagged3> Parse(std::string_view text, Error& error);
};
