#pragma once
// std::bit_cast for the compilers that lack it (the browser build's
// libc++ 14).

#include <cstring>
#include <type_traits>

template <class To, class From>
inline To BitCast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<From> && std::is_trivially_copyable_v<To>);
  To to;
  std::memcpy(&to, &from, sizeof(To));
  return to;
}
