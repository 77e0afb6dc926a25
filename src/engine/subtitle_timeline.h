#pragma once
// When a text track's picture can change: the starts and ends of its events,
// and the events that move by themselves while shown (transforms, moves,
// fades, karaoke, banner and scroll effects). Between two bounds with no such
// event shown libass would draw the same picture again: it is not asked.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zv {

// An event line ("ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,Effect,Text")
// whose picture changes while it is shown.
bool EventAnimates(const std::string& line);

class TSubtitleTimeline {
public:
  void Add(int64_t startMs, int64_t durationMs, bool animates);
  void Clear();
  // Events libass read from the header itself: their times are not known here.
  void SetUnknownEvents(bool unknown) { FUnknown = unknown; }
  // The span [from, to) around nowMs in which the shown events and their
  // pictures stay the same; false when they may change at any time.
  bool SteadySpan(int64_t nowMs, int64_t& from, int64_t& to) const;

private:
  std::set<int64_t> FBounds;
  std::vector<std::pair<int64_t, int64_t>> FAnimated;  // [start, end)
  bool FUnknown = false;
};

}  // namespace zv
