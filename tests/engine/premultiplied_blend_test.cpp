#include "engine/premultiplied_blend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace zv {
namespace {

uint32_t Premultiply(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  auto p = [a](uint32_t c) { return (c * a + 127) / 255; };
  return (a << 24) | (p(r) << 16) | (p(g) << 8) | p(b);
}

// The straight-alpha "over" done in floating point.
uint32_t Reference(uint32_t a, uint32_t r, uint32_t g, uint32_t b, uint32_t dst) {
  auto mix = [a](uint32_t s, uint32_t d) { return uint32_t(std::lround((s * a + d * (255.0 - a)) / 255.0)); };
  return 0xFF000000u | (mix(r, (dst >> 16) & 0xFF) << 16) | (mix(g, (dst >> 8) & 0xFF) << 8) | mix(b, dst & 0xFF);
}

int WorstChannel(uint32_t x, uint32_t y) {
  int worst = std::abs(int(x >> 24) - int(y >> 24));
  for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((x >> shift) & 0xFF) - int((y >> shift) & 0xFF)));
  return worst;
}

// Every alpha, over dark, light and coloured pixels, at row lengths that end
// inside and past a group of four: within rounding of the straight blend;
// nothing leaves the window's colour as it was, opaque replaces it.
TEST(PremultipliedBlend, MatchesTheStraightBlendAtEveryAlphaAndRowLength) {
  const uint32_t backgrounds[] = {0xFF000000u, 0xFFFFFFFFu, 0xFF204080u, 0x00C0A010u};
  for (int n : {1, 3, 4, 5, 8, 9, 17}) {
    for (uint32_t bg : backgrounds) {
      for (uint32_t a = 0; a < 256; ++a) {
        const uint32_t r = 250, g = (a * 7) & 0xFF, b = 3;
        std::vector<uint32_t> src(static_cast<size_t>(n)), dst(static_cast<size_t>(n), bg);
        // Alternate empty and inked pixels so groups of four hold both.
        for (int i = 0; i < n; ++i) src[size_t(i)] = i % 3 == 1 ? 0u : Premultiply(a, r, g, b);
        BlendPremultipliedRow(src.data(), dst.data(), n);
        for (int i = 0; i < n; ++i) {
          SCOPED_TRACE(testing::Message() << "n " << n << " bg " << std::hex << bg << " a " << std::dec << a << " at " << i);
          if (src[size_t(i)] == 0) {
            EXPECT_EQ(dst[size_t(i)] & 0xFFFFFFu, bg & 0xFFFFFFu);  // the x byte is the window's
          } else if (a == 255) {
            EXPECT_EQ(dst[size_t(i)], 0xFF000000u | (r << 16) | (g << 8) | b);
          } else {
            EXPECT_LE(WorstChannel(dst[size_t(i)], Reference(a, r, g, b, bg | 0xFF000000u)), 1);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace zv
