// Compiler built-ins behind plain functions, so readers stay portable.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define DVD_IMAGE_HAS_CARRYLESS_FOLD 1
#endif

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

// Whether CarrylessFold runs on this processor (carry-less multiply and
// byte shuffles).
inline bool HasCarrylessFold() {
#ifdef DVD_IMAGE_HAS_CARRYLESS_FOLD
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
#else
  return false;
#endif
}

// The polynomial of the 16-byte block first and numBlocks more after it,
// read as one number, most significant bit of the first byte highest,
// folded into 128 bits: each step multiplies (without carries) the high
// half by kHigh and the low half by kLow and adds the next block. With
// kHigh = x^192 and kLow = x^128 modulo a generator of degree at most 64,
// the result is congruent to the blocks modulo it. Written big-endian to
// out. Only where HasCarrylessFold says so.
#ifdef DVD_IMAGE_HAS_CARRYLESS_FOLD
__attribute__((target("pclmul,ssse3"))) inline void CarrylessFold(const uint8_t first[16], const uint8_t *blocks,
                                                                   size_t numBlocks, uint64_t kHigh, uint64_t kLow,
                                                                   uint8_t out[16]) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i k = _mm_set_epi64x((long long)kHigh, (long long)kLow);
  __m128i state = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(first)), reverse);
  for (size_t i = 0; i < numBlocks; i++) {
    const __m128i block =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(blocks + 16 * i)), reverse);
    state = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(state, k, 0x11), _mm_clmulepi64_si128(state, k, 0x00)),
                          block);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_shuffle_epi8(state, reverse));
}
#else
inline void CarrylessFold(const uint8_t *, const uint8_t *, size_t, uint64_t, uint64_t, uint8_t *) {}
#endif

}  // namespace NPlatform
