#pragma once
// After a seek in a file with pictures, the sound of the new position waits
// (silent, its clock at its first sample) until the seek's first picture is
// next on screen, so that both start together, as at the start of a
// playback; never longer than MaxSoundHoldMicros after the seek, and not at
// all once the video has ended or a newer seek was carried out.
#include <cstdint>

namespace zv {

struct TMediaState;

inline constexpr int64_t MaxSoundHoldMicros = 1000000;

// Sound thread: true while the sound now decoded is to wait.
bool HoldSoundForPicture(TMediaState* playback);

}  // namespace zv
