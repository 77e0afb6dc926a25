#pragma once
// After a seek in a file with pictures, the seek's first picture goes on
// screen as soon as it is decoded, and the sound of the new position waits
// (silent, its clock at its first sample) until it is there; never longer
// than MaxSoundHoldMicros after the seek, and not at all once the video has
// ended or a newer seek was carried out. The sound then starts where the
// pictures stand by then: what lies before is dropped, a gap before its
// first sample is silence, so both are in step from its first sample. Until
// it plays, the pictures' own clock is the master.
#include <cstdint>

namespace zv {

struct TMediaState;

inline constexpr int64_t MaxSoundHoldMicros = 1000000;
// Further apart (s) the sound and the pictures are a gap in the file, not a
// seek's start: the sound then starts at its first sample.
inline constexpr double MaxSoundAim = 1.0;

// Sound thread: true while the sound now decoded is to wait.
bool HoldSoundForPicture(TMediaState* playback);

// The newest seek in a file with pictures while its sound does not play
// yet (the master clock is then SeekStartClock), 0 when there is none.
int64_t PendingSeekSound(TMediaState* playback);

// Where the pictures of the seek of this generation stand: the video clock,
// except that while an exact seek's first picture (the one on screen at its
// target) is up, time runs from the target.
double SeekStartClock(TMediaState* playback, int64_t generation);

// Sound thread, before the first sound of a seek is decoded: aims that sound
// at the pictures once its first picture is on screen. -1: not yet (paused);
// 0: decoding goes on (dropping what lies before the aim, see
// SeekSoundDropBefore); > 0: the bytes of silence made the chunk that fill a
// gap up to its first sample.
int AimSoundAfterSeek(TMediaState* playback);

// Sound thread: the time (s) before which the sound of the generation now
// decoded is dropped to start at the aim; NaN for none.
double SeekSoundDropBefore(TMediaState* playback);

}  // namespace zv
