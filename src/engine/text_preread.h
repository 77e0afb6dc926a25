#pragma once
// A text line still shown at a seek's target may have begun well before the
// key picture the reader starts over from: its packet lies behind that place
// and would not be read again, so the line would be missing until the next
// one. Before such a seek the reader goes back a little further and keeps the
// text stream's packets it meets on the way to the target.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

#include "runtime/av_headers.h"
#include "runtime/av_ptr.h"

namespace zv {

// How long before a seek's target a line may have begun and still be found (µs).
inline constexpr int64_t kTextLookBack = 10'000'000;
// At most this much of the file is read for it: a seek stays quick in a file
// of a high bit rate (the lines nearest the target are then the ones missed).
inline constexpr int64_t kTextLookBackBytes = 48 * 1024 * 1024;
// And at most this many lines are kept, the ones nearest the target: a file
// is untrusted, and its lines may come by the thousand.
inline constexpr size_t kTextLookBackPackets = 4096;

// The stream at index carries text subtitles.
bool IsTextSubtitleStream(const AVFormatContext* ic, int index);

// Reader, before it seeks to target (µs on the file's time line, start time
// included): reads ic from lookBack before the target up to it and returns
// the last maxPackets packets of stream index met on the way, in file order
// (none when ic cannot go there). stop() is asked after each packet. ic is
// left anywhere: the caller seeks.
std::deque<AVPacketPtr> ReadTextPacketsBefore(AVFormatContext* ic, int index, int64_t target, int64_t lookBack,
                                              int64_t maxBytes, size_t maxPackets, const std::function<bool()>& stop);

}  // namespace zv
