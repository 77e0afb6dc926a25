#include "engine/premultiplied_blend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zv {

namespace {

// Premultiplied "over" into 32-bit xRGB, red and blue as a pair. Exact at
// either end: nothing (keep 255) leaves dst, opaque (keep 0) is src.
inline uint32_t Over(uint32_t src, uint32_t dst) {
  const uint32_t keep = 255 - (src >> 24);
  uint32_t rb = (dst & 0xFF00FFu) * keep + 0x800080u;
  uint32_t g = (dst & 0x00FF00u) * keep + 0x008000u;
  rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  g = ((g + ((g >> 8) & 0x00FF00u)) >> 8) & 0x00FF00u;
  return 0xFF000000u | ((src & 0xFFFFFFu) + rb + g);
}

}  // namespace

// Most of a line's box is empty and most of a glyph opaque, so empty groups
// are skipped; the rest is blended without a branch per pixel (a glyph's
// edges would mispredict them).
void BlendPremultipliedRow(const uint32_t* src, uint32_t* dst, int n) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128), opaque = _mm_set1_epi32(int(0xFF000000u));
  const __m128i all = _mm_set1_epi16(255);
  for (; x + 4 <= n; x += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xFFFF) continue;
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
    // keep = 255 - alpha, in every 16-bit lane of its pixel
    const __m128i a = _mm_srli_epi32(s, 24);
    const __m128i a16 = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    const __m128i aLo = _mm_shuffle_epi32(a16, _MM_SHUFFLE(1, 1, 0, 0));
    const __m128i aHi = _mm_shuffle_epi32(a16, _MM_SHUFFLE(3, 3, 2, 2));
    auto blend = [&](__m128i d16, __m128i a16x) {
      __m128i t = _mm_add_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(all, a16x)), half);
      return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    const __m128i lo = blend(_mm_unpacklo_epi8(d, zero), aLo);
    const __m128i hi = blend(_mm_unpackhi_epi8(d, zero), aHi);
    const __m128i out = _mm_add_epi8(_mm_packus_epi16(lo, hi), s);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_or_si128(out, opaque));
  }
#endif
  for (; x < n; ++x)
    if (src[x]) dst[x] = Over(src[x], dst[x]);
}

}  // namespace zv
