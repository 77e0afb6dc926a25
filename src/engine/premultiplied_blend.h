#pragma once
// Premultiplied ARGB drawn "over" 32-bit xRGB pixels: the text layer straight
// into the window's surface.
#include <cstdint>

namespace zv {

// dst[i] = src[i] over dst[i]; the result is opaque.
void BlendPremultipliedRow(const uint32_t* src, uint32_t* dst, int n);

}  // namespace zv
