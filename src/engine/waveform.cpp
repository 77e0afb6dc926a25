/*
 * Turns the interleaved S16 ring of the waveform feed into an oscilloscope picture.
 * VideoAudioDisplay reads the ring under the feed's lock. It estimates where the device is playing
 * with WaveformPlayIndex, moves that point to a trigger with WaveformTriggerIndex and builds
 * rectangles with WaveformShapes. Only after the lock is released does DrawWaveform render them.
 * While paused the stored draw start is kept, so the same picture is redrawn.
 */
#include "engine/waveform.h"

#include <algorithm>
#include <climits>

#include "engine/clocks.h"
#include "engine/player.h"

namespace zv {

namespace {

// Maps any index, negatives included, into [0, SampleArraySize); C++ % keeps the dividend's sign,
// so -3 becomes 131069.
int Wrap(int64_t index) {
  int64_t r = index % SampleArraySize;
  return static_cast<int>(r < 0 ? r + SampleArraySize : r);
}

// Counted in samples, not frames: with 2 channels the search spans 500 frames.
constexpr int TriggerSearchSamples = 1000;

}  // namespace

int WaveformPlayIndex(const TWaveformClock& c) {
  int channels = c.Channels > 0 ? c.Channels : 1;
  // The ring holds a frame for each frame the device was handed.
  int deviceChannels = c.DeviceChannels > 0 ? c.DeviceChannels : channels;
  // Pending bytes are S16, two per sample: 4096 bytes on a stereo device are 1024 frames not yet
  // heard.
  int64_t delay = c.PendingBytes / (2 * deviceChannels);
  // Frames played since that callback come off: 10 ms at 48000 Hz is 480.
  if (c.CallbackTime != 0) delay -= (c.Now - c.CallbackTime) * c.SampleRate / 1000000;
  // With the delay at least Width, the Width frames drawn from the result end at or before
  // WriteIndex. Example: 544 frames left plus 2*640 puts the start 1824 frames behind the write
  // index.
  delay += 2 * c.Width;
  if (delay < c.Width) delay = c.Width;
  // The delay is in frames and the ring in samples, hence the multiplication by channels.
  return Wrap(c.WriteIndex - delay * channels);
}

int WaveformTriggerIndex(const int16_t* ring, int playIndex, int channels) {
  if (channels <= 0) channels = 1;
  int best = INT_MIN;
  int start = playIndex;
  // Walks back one frame per step, always reading the same channel offset as playIndex.
  for (int i = 0; i < TriggerSearchSamples; i += channels) {
    int idx = Wrap(static_cast<int64_t>(playIndex) - i);
    int a = ring[idx];
    int b = ring[Wrap(idx + 4 * channels)];
    int c = ring[Wrap(idx + 5 * channels)];
    int d = ring[Wrap(idx + 9 * channels)];
    int score = a - d;
    // The score a-d is the fall over nine frames. A candidate counts only when the samples four
    // and five frames on differ in sign bit, so the wave crosses zero between them. Because the
    // comparison is strict, equal scores keep the candidate nearest playIndex.
    if (best < score && (b ^ c) < 0) {
      best = score;
      start = idx;
    }
  }
  return start;
}

void WaveformShapes(const int16_t* ring, int start, int channels, const SDL_Rect& area, TWaveformShapes& out) {
  out.Bars.clear();
  out.Separators.clear();
  if (channels <= 0) channels = 1;
  // Each channel gets an equal band, and h2 is 45% of it, so full scale stays inside: with h 120,
  // h2 is 54 and 32767 gives 53 pixels.
  int h = area.h / channels;
  int h2 = (h * 9) / 20;
  for (int ch = 0; ch < channels; ++ch) {
    int i = Wrap(static_cast<int64_t>(start) + ch);
    int y1 = area.y + ch * h + h / 2;
    for (int x = 0; x < area.w; ++x) {
      int y = (ring[i] * h2) >> 15;
      // Positive samples draw a bar down from the band's centre line, negative ones up to it; zero
      // draws nothing.
      if (y != 0) {
        int ys = y < 0 ? y1 + y : y1;
        out.Bars.push_back(SDL_Rect{area.x + x, ys, 1, y < 0 ? -y : y});
      }
      i += channels;
      if (i >= SampleArraySize) i -= SampleArraySize;
    }
  }
  // Draws channels-1 one-pixel lines at the borders between bands.
  for (int ch = 1; ch < channels; ++ch) out.Separators.push_back(SDL_Rect{area.x, area.y + ch * h, area.w, 1});
}

void DrawWaveform(const TSDLEntryPoints& sdl, SDL_Renderer* renderer, const SDL_Rect& area,
                  const TWaveformShapes& shapes, const std::function<void()>& beforePresent) {
  sdl.SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  sdl.SDL_RenderFillRect(renderer, &area);
  sdl.SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
  if (!shapes.Bars.empty())
    sdl.SDL_RenderFillRects(renderer, shapes.Bars.data(), static_cast<int>(shapes.Bars.size()));
  if (!shapes.Separators.empty())
    sdl.SDL_RenderFillRects(renderer, shapes.Separators.data(), static_cast<int>(shapes.Separators.size()));
  // Runs after the shapes, so what it draws lands on top of them, and before present, so it shows
  // in this frame.
  if (beforePresent) beforePresent();
  sdl.SDL_RenderPresent(renderer);
}

void VideoAudioDisplay(TMediaState* playback) {
  TCustomPlayer* player = playback->Owner;
  if (!player) return;
  SDL_Renderer* renderer = player->Renderer();
  const TSDLEntryPoints& sdl = player->SDL();
  // Without the SDL_RenderFillRects entry point nothing can be drawn, so the frame is skipped.
  if (!renderer || !sdl.SDL_RenderFillRects) return;
  int w = 0, h = 0;
  if (sdl.SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return;
  playback->Width = w;
  playback->Height = h;
  // The ring holds the file's own channels, a frame per frame the device plays.
  const TAudioOutput& out = playback->AudioOut;
  SDL_Rect area{playback->XLeft, playback->YTop, w, h};
  TWaveformShapes shapes;
  playback->AudioOut.Waveform().Visit([&](const int16_t* ring, int writeIndex, int ringChannels, int& drawStart) {
    // Before any sound the ring reports 0 channels; in that case the device's count, at least 1,
    // is used.
    const int channels = ringChannels > 0 ? ringChannels : std::max(out.Channels(), 1);
    // While paused, drawStart is left as stored, so the same samples are drawn again and the
    // picture holds still.
    if (!playback->Paused.load(std::memory_order_relaxed)) {
      TWaveformClock c;
      c.WriteIndex = writeIndex;
      c.Channels = channels;
      c.DeviceChannels = out.Channels();
      c.SampleRate = out.Rate();
      const TAudioClock::TReading clock = playback->AudioClock.Read();
      c.PendingBytes = clock.PendingBytes;
      c.CallbackTime = clock.CallbackTime;
      c.Now = ClockMicros();
      c.Width = w;
      // Written through the reference into the feed, so a later paused frame reuses this start.
      drawStart = WaveformTriggerIndex(ring, WaveformPlayIndex(c), channels);
    }
    // The shapes are built while the lock is held because they read the ring. Drawing happens
    // after Visit returns, so the writer waits only for this step.
    WaveformShapes(ring, drawStart, channels, area, shapes);
  });
  DrawWaveform(sdl, renderer, area, shapes, [&] {
    const TOverlayGeometry g{w, h, 0, 0, w, h, 0, 0};
    player->OverlayTexture().Draw(sdl, renderer, player->TextOverlay(), g, GetMasterClock(playback));
  });
}

}  // namespace zv
