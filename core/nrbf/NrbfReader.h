#pragma once
// Reads a float[][][] from a binary object stream, as the standard .NET
// binary formatter writes it: nulls (single or merged), arrays referenced
// more than once, ids with gaps or out of order, forward references, and
// arrays written in place of a reference are all accepted.
//
// Anything else is refused with a message and the byte offset where the
// fault was found: another root object, a damaged or truncated stream,
// unknown records, bad or repeated ids, references to nothing or to the
// wrong kind of array (which also rules out cycles). The reader never
// recurses, and never allocates more than a small multiple of the input
// size, whatever the length fields claim.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/nrbf/FloatJagged3.h"

struct NrbfReadResult {
  std::optional<FloatJagged3> value;  // set when the stream is a float[][][]
  std::string error;                  // otherwise: what is wrong
  size_t offset = 0;                  // and the byte where it was found
  explicit operator bool() const { return value.has_value(); }
};

class NrbfReader {
 public:
  static NrbfReadResult Read(std::span<const uint8_t> bytes);

 private:
  class Parser;
};
