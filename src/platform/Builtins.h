// Compiler built-ins behind plain functions, so readers stay portable.
#pragma once

#include <cstdint>

namespace NPlatform {

// Index of the highest set bit; value must not be 0.
inline unsigned HighestBit32(uint32_t value) { return 31u - (unsigned)__builtin_clz(value); }

// A hint that the bytes at p will be read soon.
inline void Prefetch(const void *p) { __builtin_prefetch(p); }

// a + b into sum; true when the true sum does not fit.
template <class T>
inline bool AddOverflows(T a, T b, T *sum) {
  return __builtin_add_overflow(a, b, sum);
}

}  // namespace NPlatform
