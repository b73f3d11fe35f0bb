#pragma once
// Floats to text and back, the same on every platform (the browser build's
// libc++ has no floating-point to_chars/from_chars).

#include <string>
#include <string_view>

// The shortest decimal text that reads back to exactly `v` as a 32-bit
// float ("0.1", "3", "-2.5e-08"); "nan", "inf", "-inf" for the rest.
std::string ShortestFloat(float v);
// The same for doubles.
std::string ShortestDouble(double v);
// Parses the whole of `text` as a decimal number; false when anything is
// left over, nothing is there, or the value is out of float range.
bool ParseFloat(std::string_view text, float& out);
bool ParseDouble(std::string_view text, double& out);
