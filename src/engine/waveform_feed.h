#pragma once
// The sound the waveform draws: every channel the file has (up to
// MaxWaveformChannels), not the device's mix of them. The decoder adds each
// frame as it decodes it; each chunk handed to the device then moves as many
// sample frames into the ring as the chunk holds, so the ring's newest frame
// is always the end of the device's chunk and the display's timing, which
// counts in the device's frames, stays as it is for the device's own sound.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/av_headers.h"
#include "runtime/av_ptr.h"

namespace zv {

constexpr int SampleArraySize = 131072;
constexpr int MaxWaveformChannels = 8;

class TWaveformFeed {
public:
  TWaveformFeed() = default;
  TWaveformFeed(const TWaveformFeed&) = delete;
  TWaveformFeed& operator=(const TWaveformFeed&) = delete;

  // Audio thread. A decoded frame, converted to S16 at rate (the device's)
  // in its own channels (its first MaxWaveformChannels). False with the
  // reason when it cannot be converted.
  bool Add(const AVFrame* f, int rate, std::string* err);
  // Drops what was decoded and not yet played (a seek, the stream's close).
  void Restart();
  // The device was handed `frames` sample frames covering mediaRate media
  // seconds per second (the speed stage's rate): that much decoded sound
  // goes into the ring, spread over `frames` ring frames. With too little
  // decoded the rest is silence, so the ring stays in step.
  void Play(int frames, double mediaRate);

  // Appends sizeBytes / 2 interleaved samples of `channels` to the ring.
  void PushSamples(const int16_t* samples, int sizeBytes, int channels);
  // Runs f over the ring (SampleArraySize interleaved samples), the index
  // the next sample goes to, its channels (0 before any sound) and the start
  // of the last picture drawn (which f may move); the writer waits meanwhile.
  void Visit(const std::function<void(const int16_t* ring, int writeIndex, int channels, int& drawStart)>& f);

private:
  void PushLocked(const int16_t* samples, int count);
  bool PrepareConverter(const AVFrame* f, int rate, std::string* err);

  // Audio thread only.
  SwrContextPtr FConverter;
  int FSrcFmt = -1, FSrcChannels = 0, FSrcRate = 0, FDstRate = 0;
  uint64_t FSrcMask = 0;
  int FChannels = 0;               // of FPending
  std::vector<int16_t> FPending;   // decoded, not yet played; interleaved
  size_t FPendingRead = 0;         // sample frames of FPending already played
  double FFraction = 0;            // of a decoded frame, between plays at a rate other than 1
  std::vector<int16_t> FScratch;   // one play's frames
  std::vector<int16_t> FConverted; // one frame in all its channels

  std::mutex FRingLock;                  // guards the four fields below
  int16_t FRing[SampleArraySize] = {};  // guarded by FRingLock
  int FRingIndex = 0;                    // guarded by FRingLock
  int FRingChannels = 0;                 // guarded by FRingLock
  int FDrawStart = 0;                    // guarded by FRingLock
};

}  // namespace zv
