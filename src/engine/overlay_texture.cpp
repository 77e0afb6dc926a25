/*
 * Puts the rendered text layer on screen in one of two ways. Draw keeps one streaming ARGB texture
 * for one renderer, uploads only when the layer changed or the texture is new, and copies the
 * layer's parts onto the target on every call. DrawOnSurface blends the premultiplied ink runs
 * straight into a 32-bit xRGB window surface. Both first render the overlay for mediaTime.
 * FTexture, FRenderer, FWidth, FHeight and FUploaded together describe the texture; Forget drops
 * them without destroying anything.
 */
#include "engine/overlay_texture.h"

#include <algorithm>

#include "engine/premultiplied_blend.h"

namespace zv {

namespace {

// True only for 4-byte pixels with red, green and blue in bits 16-23, 8-15 and 0-7, the layout the
// row blend writes into.
bool IsXrgb32(const SDL_Surface* s) {
  const SDL_PixelFormat* f = s->format;
  return f && f->BytesPerPixel == 4 && f->Rmask == 0xFF0000u && f->Gmask == 0x00FF00u && f->Bmask == 0x0000FFu;
}

}  // namespace

bool TOverlayTexture::DrawOnSurface(const TSDLEntryPoints& sdl, SDL_Window* window, TTextOverlay& overlay,
                                    const TOverlayGeometry& g, double mediaTime) {
  SDL_Surface* s = window ? sdl.SDL_GetWindowSurface(window) : nullptr;
  if (!s || !s->pixels || !IsXrgb32(s)) return false;
  // With nothing loaded there is no text, so this counts as done and Draw need not be tried.
  if (!overlay.Loaded()) return true;
  overlay.Render(g, mediaTime);
  const TOverlayLayer& layer = overlay.Layer();
  // A premultiplied buffer smaller than Width * Height (none made yet at this size) is skipped
  // rather than read past its end.
  if (layer.Empty() || layer.Premultiplied.size() < size_t(layer.Width) * layer.Height) return true;
  // Only where there is ink: most of a line's box is blank.
  for (const TOverlayRect& r : layer.Runs) {
    // Runs are clipped to both the surface and the layer, so a window smaller than the layer only
    // drops rows and columns.
    if (r.Y < 0 || r.Y >= std::min(s->h, layer.Height)) continue;
    const int x0 = std::max(r.X, 0), x1 = std::min({r.X + r.Width, s->w, layer.Width});
    if (x0 >= x1) continue;
    // Rows are addressed by the surface's pitch, which can exceed 4 * width.
    auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + size_t(r.Y) * s->pitch);
    BlendPremultipliedRow(layer.Premultiplied.data() + size_t(r.Y) * layer.Width + x0, dst + x0, x1 - x0);
  }
  return true;
}

void TOverlayTexture::Forget() {
  FTexture = nullptr;
  FRenderer = nullptr;
  FWidth = FHeight = 0;
  FUploaded.clear();
}

void TOverlayTexture::Draw(const TSDLEntryPoints& sdl, SDL_Renderer* renderer, TTextOverlay& overlay,
                           const TOverlayGeometry& g, double mediaTime) {
  if (!renderer || !overlay.Loaded()) return;
  const bool changed = overlay.Render(g, mediaTime);
  const TOverlayLayer& layer = overlay.Layer();
  // With nothing shown now and nothing uploaded before, no texture is needed.
  if (layer.Empty() && FUploaded.empty()) return;
  // A new renderer or layer size voids the texture; it is destroyed only through the renderer it
  // was made with, and otherwise only forgotten.
  if (FTexture && (FRenderer != renderer || FWidth != layer.Width || FHeight != layer.Height)) {
    if (FRenderer == renderer) sdl.SDL_DestroyTexture(FTexture);
    Forget();
  }
  bool fresh = false;
  if (!FTexture) {
    // After a size change with no text, no texture is made until text appears.
    if (layer.Empty()) return;
    FTexture = sdl.SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, layer.Width,
                                     layer.Height);
    if (!FTexture) return;
    sdl.SDL_SetTextureBlendMode(FTexture, SDL_BLENDMODE_BLEND);
    FRenderer = renderer;
    FWidth = layer.Width;
    FHeight = layer.Height;
    fresh = true;
  }
  if (changed || fresh) {
    // What the texture held before goes too: those places are cleared in the layer.
    auto upload = [&](const TOverlayRect& r) {
      const SDL_Rect rect{r.X, r.Y, r.Width, r.Height};
      sdl.SDL_UpdateTexture(FTexture, &rect, layer.Argb.data() + size_t(r.Y) * layer.Width + r.X, layer.Width * 4);
    };
    if (!fresh)
      for (const TOverlayRect& r : FUploaded) upload(r);
    for (const TOverlayRect& r : layer.Parts)
      if (fresh || std::find(FUploaded.begin(), FUploaded.end(), r) == FUploaded.end()) upload(r);
    FUploaded = layer.Parts;
  }
  // The source and destination rectangles are the same: the texture has the layer's size and is
  // laid over the target at the same place.
  for (const TOverlayRect& r : layer.Parts) {
    const SDL_Rect rect{r.X, r.Y, r.Width, r.Height};
    sdl.SDL_RenderCopy(renderer, FTexture, &rect, &rect);
  }
}

}  // namespace zv
