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
// recurses.
//
// Memory is bounded by a budget of values: every entry (null or not) and
// every float the graph gives a caller walking it, counted once for each
// time a shared array is referenced. The lengths an array declares (a
// merged null run counts every null it stands for) come out of the budget
// before anything is allocated for them, and once the references are
// resolved the whole walk is counted; a stream past either is refused at
// the length or the reference that crosses the budget. A graph that reads
// can therefore be walked in full, by the game or the tools, in memory and
// time in proportion to the file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/nrbf/FloatJagged3.h"

struct NrbfReadResult {
  std::optional<FloatJagged3> value;  // set when the stream is a float[][][]
  std::string error;                  // otherwise: what is wrong
  size_t offset = 0;                  // and the byte where it was found
  size_t values = 0;                  // with a value: the values a full walk of it meets
  explicit operator bool() const { return value.has_value(); }
};

class NrbfReader {
 public:
  // The largest stream read; a larger file is refused from its size.
  static constexpr size_t kMaxStreamBytes = size_t(1) << 30;
  // The budget: 64 values for every byte of the stream (a library stored
  // without shared arrays or merged nulls has at most one a byte), and
  // never more than the floats of the largest stream.
  static constexpr size_t kValuesPerByte = 64;
  static constexpr size_t kMaxValues = kMaxStreamBytes / 4;
  static constexpr size_t ValueBudget(size_t streamBytes) {
    return streamBytes > kMaxValues / kValuesPerByte ? kMaxValues : streamBytes * kValuesPerByte;
  }

  static NrbfReadResult Read(std::span<const uint8_t> bytes) { return Read(bytes, ValueBudget(bytes.size())); }
  // The same with another budget (at most kMaxValues is used).
  static NrbfReadResult Read(std::span<const uint8_t> bytes, size_t valueBudget);

  // The bytes of the file at `path`, for Read. The size is taken from the
  // open file first, and a file larger than kMaxStreamBytes is refused
  // without reading any of it. None, with `error` saying why, when the file
  // cannot be read or is too large.
  static std::optional<std::vector<uint8_t>> LoadFile(const std::string& path, std::string& error);

 private:
  class Parser;
};
