/*
 * Tracks when a text track's picture can change. Add stores each event's start and end as bounds
 * and keeps the intervals of events that animate. SteadySpan returns the bounds around a time,
 * unless an animated event covers it or the track's event times are unknown.
 */
#include "engine/subtitle_timeline.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace zv {

bool EventAnimates(const std::string& line) {
  size_t at = 0;
  // Skips seven commas to reach the Effect field. A line with fewer than seven commas is not
  // treated as animating.
  for (int c = 0; c < 7 && at != std::string::npos; ++c) {
    at = line.find(',', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos) return false;
  const size_t textAt = line.find(',', at);
  if (textAt == std::string::npos) return false;
  // Banner and Scroll effects move the line.
  for (size_t i = at; i < textAt; ++i)
    if (line[i] != ' ') return true;
  // Conservative: these sequences anywhere in the text count.
  for (const char* tag : {"\\t", "\\move", "\\fad", "\\k", "\\K"})
    if (line.find(tag, textAt) != std::string::npos) return true;
  return false;
}

void TSubtitleTimeline::Add(int64_t startMs, int64_t durationMs, bool animates) {
  constexpr int64_t top = std::numeric_limits<int64_t>::max();
  // The end saturates at the int64 maximum instead of overflowing, and a negative duration counts
  // as zero.
  const int64_t end = durationMs > 0 && startMs > top - durationMs ? top : startMs + std::max<int64_t>(durationMs, 0);
  FBounds.insert(startMs);
  FBounds.insert(end);
  if (animates && end > startMs) FAnimated.emplace_back(startMs, end);
}

void TSubtitleTimeline::Clear() {
  FBounds.clear();
  FAnimated.clear();
  FUnknown = false;
}

bool TSubtitleTimeline::SteadySpan(int64_t nowMs, int64_t& from, int64_t& to) const {
  if (FUnknown) return false;
  for (const auto& [start, end] : FAnimated)
    if (start <= nowMs && nowMs < end) return false;
  const auto next = FBounds.upper_bound(nowMs);
  to = next == FBounds.end() ? std::numeric_limits<int64_t>::max() : *next;
  // With bounds {1000, 3000}, a time of 2000 gives [1000, 3000) and a time of 3000 gives [3000,
  // max). Times before the first bound start at the int64 minimum.
  from = next == FBounds.begin() ? std::numeric_limits<int64_t>::min() : *std::prev(next);
  return true;
}

}  // namespace zv
