#pragma once
// The component as class T, or nullptr when it is not one: what
// dynamic_cast<T*> gives, without its walk over the class tree and the
// name comparisons in it for every component asked. The answer for each
// concrete class is worked out once by dynamic_cast and kept (per thread,
// for the first few classes asked about as T); the rest are cast as before.

#include <array>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

template <class T, class C>
T* ComponentCast(C* c) {
  if (!c) return nullptr;
  constexpr std::ptrdiff_t kNotOne = PTRDIFF_MIN;
  struct Seen {
    const std::type_info* type;
    std::ptrdiff_t offset;  // from the component to its T part; kNotOne: not a T
  };
  static thread_local std::array<Seen, 24> seen;
  static thread_local size_t count = 0;
  const std::type_info* type = &typeid(*c);
  for (size_t i = 0; i < count; ++i) {
    if (seen[i].type != type) continue;
    if (seen[i].offset == kNotOne) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + seen[i].offset);
  }
  T* t = dynamic_cast<T*>(c);
  if (count < seen.size())
    seen[count++] = {type, t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : kNotOne};
  return t;
}
