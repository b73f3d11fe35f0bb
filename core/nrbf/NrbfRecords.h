#pragma once
// Record and type codes of the binary object stream, as far as a float[][][]
// needs them.

#include <cstdint>
#include <string_view>

namespace nrbf {
inline constexpr uint8_t kHeader = 0;
inline constexpr uint8_t kBinaryObjectString = 6;
inline constexpr uint8_t kBinaryArray = 7;
inline constexpr uint8_t kMemberReference = 9;
inline constexpr uint8_t kObjectNull = 10;
inline constexpr uint8_t kMessageEnd = 11;
inline constexpr uint8_t kObjectNullMultiple256 = 13;
inline constexpr uint8_t kObjectNullMultiple = 14;
inline constexpr uint8_t kArraySinglePrimitive = 15;

inline constexpr uint8_t kArraySingle = 0;
inline constexpr uint8_t kArrayJagged = 1;

inline constexpr uint8_t kTypeSystemClass = 3;
inline constexpr uint8_t kTypePrimitiveArray = 7;
inline constexpr uint8_t kPrimitiveSingle = 11;

// Element type name of the root: its elements are float[][].
inline constexpr std::string_view kSingleJagged2 = "System.Single[][]";

// A readable name for a record type, or nullptr for a code the format does
// not define.
const char* RecordName(uint8_t type);
}  // namespace nrbf
