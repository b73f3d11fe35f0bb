#pragma once
// Floats to text and back, the same text on every platform. Natively the
// shortest digits come from std::to_chars; the browser build's libc++ has
// no floating-point to_chars, so there the same text is found by printing
// with more and more digits until it reads back (about 30 times slower).

#include <cstddef>
#include <string>
#include <string_view>

// The shortest decimal text that reads back to exactly `v` as a 32-bit
// float ("0.1", "3", "-2.5e-08"); "nan", "inf", "-inf" for the rest.
std::string ShortestFloat(float v);
// The same for doubles.
std::string ShortestDouble(double v);
// The same texts written at `out`, which has room for kShortestMaxChars
// (no NUL is added); returns the end of the text.
inline constexpr size_t kShortestMaxChars = 32;
char* WriteShortestFloat(char* out, float v);
char* WriteShortestDouble(char* out, double v);
// The printing search itself, on every platform: the browser's path, and
// the reference the fast path is checked against.
std::string ShortestFloatBySearch(float v);
std::string ShortestDoubleBySearch(double v);
// Parses the whole of `text` as a decimal number; false when anything is
// left over, nothing is there, or the value is out of float range.
bool ParseFloat(std::string_view text, float& out);
bool ParseDouble(std::string_view text, double& out);
