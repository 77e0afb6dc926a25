// The text layer put together from libass's images: blended premultiplied,
// kept straight-alpha for SDL, in disjoint parts.
#include <algorithm>
#include <vector>

#include "engine/text_overlay.h"

namespace zv {

namespace {

// Premultiplied "over" of one libass image into dst (premultiplied ARGB).
void BlendImage(const ASS_Image* img, std::vector<uint32_t>& dst, int width, int height) {
  const uint32_t opacity = 255 - (img->color & 0xFF);
  const uint32_t r = img->color >> 24, g = (img->color >> 16) & 0xFF, b = (img->color >> 8) & 0xFF;
  const uint32_t solid = 0xFF000000u | (r << 16) | (g << 8) | b;
  const int x0 = std::max(img->dst_x, 0), y0 = std::max(img->dst_y, 0);
  const int x1 = std::min(img->dst_x + img->w, width), y1 = std::min(img->dst_y + img->h, height);
  for (int y = y0; y < y1; ++y) {
    const unsigned char* src = img->bitmap + size_t(y - img->dst_y) * img->stride - img->dst_x;
    uint32_t* row = dst.data() + size_t(y) * width;
    for (int x = x0; x < x1; ++x) {
      // Most of a line's box is empty, and most of a glyph opaque.
      const uint32_t coverage = src[x];
      if (!coverage) continue;
      const uint32_t a = (coverage * opacity + 127) / 255;
      if (a == 255) {
        row[x] = solid;
        continue;
      }
      if (!a) continue;
      const uint32_t d = row[x], keep = 255 - a;
      const uint32_t oa = a + (((d >> 24) * keep + 127) / 255);
      const uint32_t orr = (r * a + ((d >> 16) & 0xFF) * keep + 127) / 255;
      const uint32_t og = (g * a + ((d >> 8) & 0xFF) * keep + 127) / 255;
      const uint32_t ob = (b * a + (d & 0xFF) * keep + 127) / 255;
      row[x] = (oa << 24) | (orr << 16) | (og << 8) | ob;
    }
  }
}

bool Overlap(const TOverlayRect& a, const TOverlayRect& b) {
  return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

TOverlayRect Union(const TOverlayRect& a, const TOverlayRect& b) {
  const int x0 = std::min(a.X, b.X), y0 = std::min(a.Y, b.Y);
  const int x1 = std::max(a.X + a.Width, b.X + b.Width), y1 = std::max(a.Y + a.Height, b.Y + b.Height);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Joins overlapping rectangles until none overlap (a line's glyphs, border
// and shadow become one part; separate lines stay apart).
void MergeParts(std::vector<TOverlayRect>& parts) {
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < parts.size() && !merged; ++i)
      for (size_t j = i + 1; j < parts.size(); ++j)
        if (Overlap(parts[i], parts[j])) {
          parts[i] = Union(parts[i], parts[j]);
          parts.erase(parts.begin() + std::ptrdiff_t(j));
          merged = true;
          break;
        }
  }
}

// 255 * 65536 / a, rounded: straight alpha from premultiplied without a division per pixel.
struct TUnpremultiply {
  uint32_t Factor[256];
  TUnpremultiply() {
    Factor[0] = 0;
    for (uint32_t a = 1; a < 256; ++a) Factor[a] = (255u * 65536u + a / 2) / a;
  }
  uint32_t operator()(uint32_t c, uint32_t a) const { return std::min(255u, (c * Factor[a] + 32768u) >> 16); }
};
const TUnpremultiply Unpremultiply;

// Blank gaps up to this wide stay inside a run: a run's own cost is more
// than a few pixels' blend.
constexpr int RunGap = 16;

}  // namespace

void TTextOverlay::Composite_Locked(const TOverlayGeometry& geo, ASS_Image* subs, ASS_Image* message) {
  TOverlayLayer& L = FLayer;
  const int w = geo.OutputWidth, h = geo.OutputHeight;
  if (L.Width != w || L.Height != h) {
    // Made at the new size once something is drawn: a playback without text
    // keeps no output-sized buffers.
    L.Width = w;
    L.Height = h;
    std::vector<uint32_t>().swap(L.Argb);
    std::vector<uint32_t>().swap(L.Premultiplied);
  } else if (!L.Argb.empty()) {
    // Only the last parts hold anything.
    for (const TOverlayRect& r : L.Parts)
      for (int y = r.Y; y < r.Y + r.Height; ++y) {
        std::fill_n(L.Argb.data() + size_t(y) * w + r.X, r.Width, 0u);
        std::fill_n(L.Premultiplied.data() + size_t(y) * w + r.X, r.Width, 0u);
      }
  }
  L.Parts.clear();
  L.Runs.clear();
  for (ASS_Image* list : {subs, message}) {
    for (ASS_Image* img = list; img; img = img->next) {
      if (img->w <= 0 || img->h <= 0 || !img->bitmap) continue;
      const int ix0 = std::max(img->dst_x, 0), iy0 = std::max(img->dst_y, 0);
      const int ix1 = std::min(img->dst_x + img->w, w), iy1 = std::min(img->dst_y + img->h, h);
      if (ix0 >= ix1 || iy0 >= iy1) continue;
      if (L.Argb.empty()) {
        L.Argb.assign(size_t(w) * h, 0);
        L.Premultiplied.assign(size_t(w) * h, 0);
      }
      BlendImage(img, L.Premultiplied, w, h);
      L.Parts.push_back({ix0, iy0, ix1 - ix0, iy1 - iy0});
    }
  }
  MergeParts(L.Parts);
  if (L.Parts.empty()) {
    L.BoxX = L.BoxY = L.BoxWidth = L.BoxHeight = 0;
    return;
  }
  TOverlayRect box = L.Parts.front();
  for (const TOverlayRect& r : L.Parts) box = Union(box, r);
  L.BoxX = box.X;
  L.BoxY = box.Y;
  L.BoxWidth = box.Width;
  L.BoxHeight = box.Height;
  // SDL blends straight alpha.
  for (const TOverlayRect& r : L.Parts)
    for (int y = r.Y; y < r.Y + r.Height; ++y) {
      const uint32_t* src = L.Premultiplied.data() + size_t(y) * w;
      uint32_t* dst = L.Argb.data() + size_t(y) * w;
      int runStart = -1, lastInk = -1;
      for (int x = r.X; x < r.X + r.Width; ++x) {
        const uint32_t p = src[x], a = p >> 24;
        if (p) {
          if (runStart < 0) {
            runStart = x;
          } else if (x - lastInk > RunGap) {
            L.Runs.push_back({runStart, y, lastInk + 1 - runStart, 1});
            runStart = x;
          }
          lastInk = x;
        }
        if (a == 255 || !a) {
          dst[x] = p;
          continue;
        }
        dst[x] = (a << 24) | (Unpremultiply((p >> 16) & 0xFF, a) << 16) | (Unpremultiply((p >> 8) & 0xFF, a) << 8) |
                 Unpremultiply(p & 0xFF, a);
      }
      if (runStart >= 0) L.Runs.push_back({runStart, y, lastInk + 1 - runStart, 1});
    }
}

}  // namespace zv
