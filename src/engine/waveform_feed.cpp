/*
 * Feeds the oscilloscope ring with the decoded sound in its own channels, kept in step with what
 * the device plays. On the audio thread, Add converts each decoded frame to interleaved S16 at the
 * device rate and queues it in FPending. Play then moves exactly as many frames into the ring as
 * the device was handed, resampling for playback speed and padding with silence. Restart empties
 * the queue and converter. The ring, its write index, channel count and draw start are shared with
 * the display thread under FRingLock, which Visit holds while its callback runs.
 */
#include "engine/waveform_feed.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/entry_points.h"
#include "runtime/format.h"

namespace zv {

namespace {

// Only a native-order layout has a bitmask; other orders give 0, so they compare equal in the
// converter cache.
uint64_t NativeMask(const AVChannelLayout& layout) {
  return layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
}

}  // namespace

bool TWaveformFeed::PrepareConverter(const AVFrame* f, int rate, std::string* err) {
  const int channels = f->ch_layout.nb_channels;
  // The converter is reused only while every input property and the output rate match those it was
  // built for.
  if (FConverter && f->format == FSrcFmt && channels == FSrcChannels && NativeMask(f->ch_layout) == FSrcMask &&
      f->sample_rate == FSrcRate && rate == FDstRate)
    return true;
  FConverter.reset();
  FSrcFmt = -1;
  AVChannelLayout in{}, out{};
  // An unspecified layout, or one that cannot be copied, becomes the default layout for its
  // channel count.
  if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || ff::av_channel_layout_copy(&in, &f->ch_layout) < 0)
    ff::av_channel_layout_default(&in, channels);
  // The file's own channels, untouched (Add keeps the first eight).
  if (ff::av_channel_layout_copy(&out, &in) < 0) ff::av_channel_layout_default(&out, channels);
  SwrContext* made = nullptr;
  // The output has the same layout as the input, as interleaved S16 at the device's rate.
  int r = ff::swr_alloc_set_opts2(&made, &out, AV_SAMPLE_FMT_S16, rate, &in, static_cast<AVSampleFormat>(f->format),
                                  f->sample_rate, 0, nullptr);
  SwrContextPtr ctx(made);
  if (r >= 0 && ctx) r = ff::swr_init(ctx.get());
  // Both layouts are released on every path, whether the build succeeded or not.
  ff::av_channel_layout_uninit(&in);
  ff::av_channel_layout_uninit(&out);
  if (r < 0 || !ctx) {
    if (err) *err = Format("the waveform cannot convert %d channels", {channels});
    return false;
  }
  FConverter = std::move(ctx);
  FSrcFmt = f->format;
  FSrcChannels = channels;
  FSrcMask = NativeMask(f->ch_layout);
  FSrcRate = f->sample_rate;
  FDstRate = rate;
  return true;
}

bool TWaveformFeed::Add(const AVFrame* f, int rate, std::string* err) {
  // Channels past MaxWaveformChannels are dropped. A frame with no channels or samples, or a
  // non-positive rate, is skipped without error.
  const int channels = std::min(f->ch_layout.nb_channels, MaxWaveformChannels);
  if (channels <= 0 || f->nb_samples <= 0 || rate <= 0) return true;
  if (!PrepareConverter(f, rate, err)) return false;
  // Queued frames of another channel count can't be read with this one, so they are discarded.
  if (channels != FChannels) {
    FPending.clear();
    FPendingRead = 0;
    FFraction = 0;
    FChannels = channels;
  }
  // What was played goes; what waits is bounded by the ring (a speed stage
  // holding sound back, or a device that stopped taking it).
  size_t drop = FPendingRead * size_t(channels);
  const size_t waiting = FPending.size() - drop;
  // Trims the oldest whole frames: with 6 channels and 131080 samples waiting, the 8 extra round
  // down to one 6-sample frame, keeping frame alignment.
  if (waiting > size_t(SampleArraySize)) drop += (waiting - SampleArraySize) / channels * channels;
  FPending.erase(FPending.begin(), FPending.begin() + static_cast<std::ptrdiff_t>(drop));
  FPendingRead = 0;

  // An upper bound, per channel, on what this frame yields, including sound buffered in the
  // converter.
  const int room = ff::swr_get_out_samples(FConverter.get(), f->nb_samples);
  if (room <= 0) return true;
  // More than the ring holds comes only from absurd rates (a 1 Hz file):
  // its conversion would take seconds and gigabytes for nothing drawn.
  if (room > SampleArraySize) {
    // Dropping the converter discards its buffered sound; the next frame builds a new one.
    FConverter.reset();
    FSrcFmt = -1;
    return true;
  }
  // Converted frames carry every source channel, which can be more than the channels kept.
  const int all = FSrcChannels;
  FConverted.resize(size_t(room) * all);
  uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(FConverted.data())};
  const int n = ff::swr_convert(FConverter.get(), dst, room, const_cast<const uint8_t**>(f->extended_data),
                                f->nb_samples);
  if (n < 0) {
    FConverter.reset();  // the next frame makes a fresh one
    FSrcFmt = -1;
    if (err) *err = "the waveform's conversion failed";
    return false;
  }
  if (all == channels) {
    FPending.insert(FPending.end(), FConverted.begin(), FConverted.begin() + std::ptrdiff_t(n) * all);
  } else {
    // Keeps only the first channels of each converted frame: from 10 source channels, samples 0-7
    // of each frame.
    for (int i = 0; i < n; ++i)
      FPending.insert(FPending.end(), FConverted.begin() + std::ptrdiff_t(i) * all,
                      FConverted.begin() + std::ptrdiff_t(i) * all + channels);
  }
  return true;
}

void TWaveformFeed::Restart() {
  FPending.clear();
  FPendingRead = 0;
  FFraction = 0;
  FConverter.reset();  // its delay holds sound of the old position
  FSrcFmt = -1;
}

void TWaveformFeed::Play(int frames, double mediaRate) {
  const int channels = FChannels;
  if (frames <= 0 || channels <= 0) return;
  // This also catches NaN, which fails the comparison.
  if (!(mediaRate > 0)) mediaRate = 1;
  const size_t available = FPending.size() / channels - FPendingRead;
  FScratch.assign(size_t(frames) * channels, 0);
  for (int j = 0; j < frames; ++j) {
    // Takes the nearest-lower source frame, with no interpolation: rate 1.5 with FFraction 0.5
    // picks frames 0, 2, 3 and 5 for four output frames.
    const size_t src = static_cast<size_t>(FFraction + j * mediaRate);
    // When decoded sound runs short, the remaining frames keep the zeros from assign.
    if (src >= available) break;
    std::memcpy(&FScratch[size_t(j) * channels], &FPending[(FPendingRead + src) * channels],
                sizeof(int16_t) * channels);
  }
  const double consumed = FFraction + frames * mediaRate;
  const size_t whole = static_cast<size_t>(consumed);
  // Past what was queued, everything is marked read and the fraction restarts, so the missing
  // sound is not owed later. Otherwise, 6.5 consumed advances 6 frames and leaves 0.5.
  if (whole >= available) {
    FPendingRead += available;
    FFraction = 0;
  } else {
    FPendingRead += whole;
    FFraction = consumed - double(whole);
  }
  PushSamples(FScratch.data(), static_cast<int>(FScratch.size() * sizeof(int16_t)), channels);
}

void TWaveformFeed::PushSamples(const int16_t* samples, int sizeBytes, int channels) {
  std::lock_guard<std::mutex> g(FRingLock);
  if (channels != FRingChannels) {
    // Another channel count: the old sound would be read across the new bands.
    std::memset(FRing, 0, sizeof FRing);
    FRingIndex = 0;
    // The draw start goes back to 0 with the index, so it is frame-aligned for the new count.
    FDrawStart = 0;
    FRingChannels = channels;
  }
  PushLocked(samples, sizeBytes / 2);
}

void TWaveformFeed::PushLocked(const int16_t* samples, int count) {
  while (count > 0) {
    // Copies up to the ring's end, then wraps; with more than SampleArraySize samples, only the
    // newest remain.
    const int k = std::min(count, SampleArraySize - FRingIndex);
    std::memcpy(FRing + FRingIndex, samples, static_cast<size_t>(k) * sizeof(int16_t));
    samples += k;
    FRingIndex += k;
    if (FRingIndex >= SampleArraySize) FRingIndex = 0;
    count -= k;
  }
}

void TWaveformFeed::Visit(
    const std::function<void(const int16_t* ring, int writeIndex, int channels, int& drawStart)>& f) {
  std::lock_guard<std::mutex> g(FRingLock);
  // f gets the write index and channels by value but drawStart by reference, so a start it
  // computes is kept for the next call.
  f(FRing, FRingIndex, FRingChannels, FDrawStart);
}

}  // namespace zv
