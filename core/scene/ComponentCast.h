#pragma once
// The component as class T, or nullptr when it is not one: what
// dynamic_cast<T*> gives, without its walk over the class tree and the
// name comparisons in it for every component asked. The answer for each
// concrete class is worked out once by dynamic_cast and kept (per thread,
// in a small open-addressed table per T, found in one or two probes); once
// a T's table is full, classes not in it are cast as before.

#include <array>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

template <class T, class C>
T* ComponentCast(C* c) {
  if (!c) return nullptr;
  constexpr std::ptrdiff_t kNotOne = PTRDIFF_MIN;
  struct Seen {
    const std::type_info* type;  // none: a free place
    std::ptrdiff_t offset;       // from the component to its T part; kNotOne: not a T
  };
  constexpr int kBits = 5;
  constexpr size_t kPlaces = size_t(1) << kBits;
  static thread_local std::array<Seen, kPlaces> seen{};
  const std::type_info* type = &typeid(*c);
  // Class records sit a few words apart: a multiplicative hash spreads them.
  size_t at = size_t((uint64_t(reinterpret_cast<uintptr_t>(type)) * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
  for (size_t probe = 0; probe < kPlaces; ++probe, at = (at + 1) & (kPlaces - 1)) {
    Seen& s = seen[at];
    if (s.type == type) {
      if (s.offset == kNotOne) return nullptr;
      return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + s.offset);
    }
    if (!s.type) {
      T* t = dynamic_cast<T*>(c);
      s = {type, t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : kNotOne};
      return t;
    }
  }
  return dynamic_cast<T*>(c);
}
