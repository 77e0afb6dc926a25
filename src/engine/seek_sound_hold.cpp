#include "engine/seek_sound_hold.h"

#include <algorithm>
#include <cmath>

#include "engine/clocks.h"
#include "engine/media_state.h"

namespace zv {

namespace {
// s: a picture's time when the stream gives none.
constexpr double MinFrameTime = 0.1;
}  // namespace

bool HoldSoundForPicture(TMediaState* playback) {
  const int64_t generation = playback->AudioClock.Generation();
  if (generation <= 0 || playback->Seek.OnScreenGeneration() >= generation) return false;
  // Whether there is video was noted with the request: the stream open and
  // close set the video's fields while the sound plays.
  TSeekRequest::TTarget seek;
  if (!playback->Seek.Of(generation, seek) || !seek.WithPictures) return false;
  if (playback->VideoEnded.load() || playback->Video.Is(TStreamPhase::Ended)) return false;
  const int64_t carried = playback->Seek.CarriedOutAt(generation);
  if (carried == 0) return !playback->Seek.Superseded(generation);
  return ClockMicros() - carried < MaxSoundHoldMicros;
}

int64_t PendingSeekSound(TMediaState* playback) {
  if (!playback->AudioStream || playback->VideoEnded.load()) return 0;
  const int64_t generation = PacketQueueGeneration(playback->AudioQueue);
  if (playback->AudioOut.StartGate().SoundingGeneration() >= generation) return 0;
  TSeekRequest::TTarget seek;
  return playback->Seek.Of(generation, seek) && seek.WithPictures ? generation : 0;
}

double SeekStartClock(TMediaState* playback, int64_t generation) {
  const double video = GetVideoClock(playback);
  TSeekRequest::TTarget seek;
  if (!playback->Seek.Of(generation, seek) || std::isnan(seek.DropBefore)) return video;
  // Only inside the first picture's time: before it is up (or past the
  // stream's end) the picture on screen is another.
  const double ahead = seek.DropBefore - playback->VideoCurrentPts.load(std::memory_order_relaxed);
  return ahead > 0 && ahead <= std::max(playback->FrameDuration, MinFrameTime) ? video + ahead : video;
}

int AimSoundAfterSeek(TMediaState* playback) {
  TSoundStart& start = playback->AudioOut.StartGate();
  const int64_t generation = playback->AudioClock.Generation();
  if (generation <= 0 || start.AimTaken(generation)) return 0;
  // The pictures' clock stands still while paused: the sound is aimed when it plays.
  if (playback->Paused.load(std::memory_order_relaxed)) return -1;
  double aim = NAN;
  // Only at the seek's own first picture: a hold that ran out, or pictures
  // that ended, leave the sound to start at its first sample.
  if (playback->ShownGeneration.load(std::memory_order_relaxed) == generation &&
      playback->Seek.OnScreenGeneration() >= generation)
    aim = SeekStartClock(playback, generation);
  const double first = playback->AudioClock.Pts();
  if (!std::isfinite(aim) || std::fabs(aim - first) > MaxSoundAim) aim = NAN;
  start.SetAim(generation, aim);
  const int bps = playback->AudioOut.BytesPerSecond();
  const int frame = playback->AudioOut.BytesPerSample();
  if (std::isnan(aim) || aim >= first || bps <= 0 || frame <= 0) return 0;
  // The sound starts after the picture's time: silence until it does.
  const int bytes = playback->AudioOut.SilenceChunk(int(std::lround((first - aim) * bps / frame)) * frame);
  if (bytes <= 0) return 0;
  playback->AudioClock.SetPts(first - double(bytes) / bps);
  start.NoteClockMovedBack(double(bytes) / bps);
  return bytes;
}

double SeekSoundDropBefore(TMediaState* playback) {
  return playback->AudioOut.StartGate().AimFor(playback->AudioClock.Generation());
}

}  // namespace zv
