#pragma once
// Writes a float[][][] as a binary object stream, byte for byte as the
// standard .NET binary formatter writes that graph: header, the root as a
// jagged array of float[][], then every array breadth first (root, its
// children in element order, then theirs), float arrays as single primitive
// arrays of Single, and the end record.
//
// Ids: the root is 1; an array gets the next id at its first reference and
// keeps it; every further reference to it still uses up one id. Graphs
// without sharing therefore get ids 1, 2, 3, ...

#include <cstdint>
#include <vector>

#include "core/nrbf/FloatJagged3.h"

class NrbfWriter {
 public:
  static std::vector<uint8_t> Write(const FloatJagged3& graph);
};
