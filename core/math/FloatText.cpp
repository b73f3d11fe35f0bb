#include "core/math/FloatText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <algorithm>

namespace {
char* CopyText(char* o, const char* text) {
  const size_t n = std::strlen(text);
  std::memcpy(o, text, n);
  return o + n;
}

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

#if defined(__cpp_lib_to_chars)
// The search's text without the search. to_chars gives the fewest digits
// that read back, n; the search prints n digits rounded to nearest and
// keeps them when they read back, which they do exactly when they are those
// digits. They are not only beside a power of two, where the gap below the
// value is half the gap above: then the search goes on to more digits, and
// so does this, printing rounded digits until they read back.
// Writes at `o` (room for kShortestMaxChars) and returns the end.
template <class T>
char* ShortestFast(T v, int maxDigits, char* o) {
  if (std::isnan(v)) return CopyText(o, "nan");
  if (std::isinf(v)) return CopyText(o, v < 0 ? "-inf" : "inf");
  char sci[64];
  char* end = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr;
  const char* e = std::find(static_cast<const char*>(sci), static_cast<const char*>(end), 'e');
  const bool negative = sci[0] == '-';
  int n = int(e - sci) - (negative ? 1 : 0) - (e - sci > (negative ? 2 : 1) ? 1 : 0);
  // Away from a power of two the values that read back lie evenly around
  // v, so the nearest n digits are among them: only a power of two needs
  // the rounded digits printed and compared.
  using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
  constexpr Bits kMantissa = (Bits(1) << (std::numeric_limits<T>::digits - 1)) - 1;
  Bits bits;
  std::memcpy(&bits, &v, sizeof v);
  bool nearest = true;
  char rounded[64];
  char* rend = rounded;
  if ((bits & kMantissa) == 0) {
    rend = std::to_chars(rounded, rounded + sizeof rounded, v, std::chars_format::scientific, n - 1).ptr;
    nearest = std::string_view(sci, size_t(end - sci)) == std::string_view(rounded, size_t(rend - rounded));
  }
  if (!nearest) {
    do {
      ++n;
      rend = std::to_chars(rounded, rounded + sizeof rounded, v, std::chars_format::scientific, n - 1).ptr;
      *rend = 0;
    } while (n < maxDigits && !RoundTrips(rounded, v));
    std::memcpy(sci, rounded, size_t(rend - rounded));
    end = sci + (rend - rounded);
    e = std::find(static_cast<const char*>(sci), static_cast<const char*>(end), 'e');
  }
  // Digits without the point, and the exponent.
  char digits[40];
  int nd = 0;
  for (const char* p = sci + (negative ? 1 : 0); p < e; ++p)
    if (*p != '.') digits[nd++] = *p;
  while (nd > 1 && digits[nd - 1] == '0') --nd;  // %g drops trailing zeros
  int exp = 0;
  std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), static_cast<const char*>(end), exp);

  // %g's layout: fixed when the exponent lies in [-4, precision).
  char* const start = o;
  if (negative) *o++ = '-';
  if (exp < -4 || exp >= n) {
    *o++ = digits[0];
    if (nd > 1) {
      *o++ = '.';
      o = std::copy(digits + 1, digits + nd, o);
    }
    *o++ = 'e';
    *o++ = exp < 0 ? '-' : '+';
    const int a = exp < 0 ? -exp : exp;
    if (a < 10) *o++ = '0';
    o = std::to_chars(o, o + 8, a).ptr;
    // Integers below 1e16 without an exponent when that is no longer.
    if (std::fabs(double(v)) >= 1 && std::fabs(double(v)) < 1e16) {
      char plain[64];
      char* pend = std::to_chars(plain, plain + sizeof plain - 1, double(v), std::chars_format::fixed, 0).ptr;
      *pend = 0;
      const size_t len = size_t(pend - plain);
      if (len <= size_t(o - start) && RoundTrips(plain, v)) o = std::copy(plain, pend, start);
    }
  } else if (exp < 0) {
    *o++ = '0';
    *o++ = '.';
    o = std::fill_n(o, -exp - 1, '0');
    o = std::copy(digits, digits + nd, o);
  } else {
    const int whole = std::min(nd, exp + 1);
    o = std::copy(digits, digits + whole, o);
    o = std::fill_n(o, exp + 1 - whole, '0');
    if (nd > exp + 1) {
      *o++ = '.';
      o = std::copy(digits + exp + 1, digits + nd, o);
    }
  }
  return o;
}
#endif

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

#if defined(__cpp_lib_to_chars)
char* WriteShortestFloat(char* out, float v) { return ShortestFast(v, 9, out); }
char* WriteShortestDouble(char* out, double v) { return ShortestFast(v, 17, out); }
#else
char* WriteShortestFloat(char* out, float v) { return CopyText(out, Shortest(v, 9).c_str()); }
char* WriteShortestDouble(char* out, double v) { return CopyText(out, Shortest(v, 17).c_str()); }
#endif
std::string ShortestFloat(float v) {
  char buf[kShortestMaxChars];
  return std::string(buf, WriteShortestFloat(buf, v));
}
std::string ShortestDouble(double v) {
  char buf[kShortestMaxChars];
  return std::string(buf, WriteShortestDouble(buf, v));
}
std::string ShortestFloatBySearch(float v) { return Shortest(v, 9); }
std::string ShortestDoubleBySearch(double v) { return Shortest(v, 17); }
bool ParseFloat(std::string_view text, float& out) { return Parse(text, out); }
bool ParseDouble(std::string_view text, double& out) { return Parse(text, out); }
