#pragma once
// Four floats worked on at once, in the compiler's vector types: SIMD
// where the target has it, a lane at a time where it does not. A lane is
// worked out as the one float it stands for would be, so for the same
// operations in the same order it holds the very number scalar code gives.
// Lane 3 of a value loaded from three floats is whatever follows them, and
// the helpers below that read lanes look at lanes 0 to 2 only.

#include <cstdint>
#include <cstring>

namespace f4 {

typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

// Lanes picked by constant index.
template <int A, int B, int C, int D>
F4 Pick(F4 v) {
#if defined(__clang__)
  return __builtin_shufflevector(v, v, A, B, C, D);
#else
  return __builtin_shuffle(v, I4{A, B, C, D});
#endif
}
template <int K>
F4 Splat(F4 v) {
  return Pick<K, K, K, K>(v);
}
inline F4 Splat(float x) { return F4{x, x, x, x}; }
// Four floats from `p` (which must hold four).
inline F4 Load(const float* p) {
  F4 r;
  std::memcpy(&r, p, sizeof r);
  return r;
}
inline F4 Abs(F4 v) { return (F4)((I4)v & I4{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}); }
// Of a comparison's lanes 0 to 2.
inline bool All3(I4 m) { return (m[0] & m[1] & m[2]) != 0; }
inline bool Any3(I4 m) { return (m[0] | m[1] | m[2]) != 0; }

}  // namespace f4
