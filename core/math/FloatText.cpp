#include "core/math/FloatText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
template <class T>
bool RoundTrips(const char* text, T v) {
  T back;
  if constexpr (sizeof(T) == 4) {
    back = std::strtof(text, nullptr);
  } else {
    back = std::strtod(text, nullptr);
  }
  return back == v && std::signbit(back) == std::signbit(v);
}

// The fewest significant digits that round-trip, as printf's %g writes
// them; plain notation instead when that is no longer ("100", not "1e+02").
template <class T>
std::string Shortest(T v, int maxDigits) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  for (int p = 1; p <= maxDigits; ++p) {
    std::snprintf(buf, sizeof buf, "%.*g", p, double(v));
    if (RoundTrips(buf, v)) break;
  }
  std::string best = buf;
  if (best.find('e') != std::string::npos && std::fabs(double(v)) >= 1 && std::fabs(double(v)) < 1e16) {
    char plain[64];
    std::snprintf(plain, sizeof plain, "%.0f", double(v));
    if (RoundTrips(plain, v) && std::strlen(plain) <= best.size()) best = plain;
  }
  return best;
}

// strtod is locale-aware; the game never changes the C locale, so "." it is.
template <class T>
bool Parse(std::string_view text, T& out) {
  if (text.empty() || text.size() > 400) return false;
  char buf[401];
  std::memcpy(buf, text.data(), text.size());
  buf[text.size()] = 0;
  if (std::isspace(static_cast<unsigned char>(buf[0]))) return false;
  char* end = nullptr;
  errno = 0;
  T v;
  if constexpr (sizeof(T) == 4) {
    v = std::strtof(buf, &end);
  } else {
    v = std::strtod(buf, &end);
  }
  if (end != buf + text.size()) return false;
  if (errno == ERANGE && std::isinf(v)) return false;
  out = v;
  return true;
}
}  // namespace

std::string ShortestFloat(float v) { return Shortest(v, 9); }
std::string ShortestDouble(double v) { return Shortest(v, 17); }
bool ParseFloat(std::string_view text, float& out) { return Parse(text, out); }
bool ParseDouble(std::string_view text, double& out) { return Parse(text, out); }
