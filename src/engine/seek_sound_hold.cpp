#include "engine/seek_sound_hold.h"

#include "engine/clocks.h"
#include "engine/media_state.h"

namespace zv {

bool HoldSoundForPicture(TMediaState* playback) {
  const int64_t generation = playback->AudioClock.Generation();
  if (generation <= 0 || playback->Seek.UpNextGeneration() >= generation) return false;
  // Whether there is video was noted with the request: the stream open and
  // close set the video's fields while the sound plays.
  TSeekRequest::TTarget seek;
  if (!playback->Seek.Of(generation, seek) || !seek.WithPictures) return false;
  if (playback->VideoEnded.load() || playback->Video.Is(TStreamPhase::Ended)) return false;
  const int64_t carried = playback->Seek.CarriedOutAt(generation);
  if (carried == 0) return !playback->Seek.Superseded(generation);
  return ClockMicros() - carried < MaxSoundHoldMicros;
}

}  // namespace zv
