#pragma once
// When a fixture's text lines must be on screen, and the tally of grabs read
// against them while a file plays through.
#include <span>
#include <string>
#include <vector>

#include "../../../tools/fixture_list.h"

namespace zvapp::e2e {

// 1 a line must show on picture `frame`, 0 none may, -1 within a picture of an edge.
inline int LineMustShow(int frame, std::span<const zv::fixtures::TextLine> lines) {
  const double t = double(frame) / zv::fixtures::kFps, one = 1.0 / zv::fixtures::kFps;
  int must = 0;
  for (const zv::fixtures::TextLine& l : lines) {
    if (t >= l.start_seconds + one && t < l.end_seconds - one) return 1;
    if (t >= l.start_seconds - one && t < l.end_seconds + one) must = -1;
  }
  return must;
}

// Grabs inside a line with more than `minInk` text pixels, grabs outside
// every line with none, and what was wrong.
struct TLineTally {
  int Shown = 0, Clear = 0;
  std::vector<std::string> Wrong;
  void Note(int must, int ink, int minInk, int frame) {
    if (must == 1 && ink > minInk) ++Shown;
    else if (must == 1) Wrong.push_back("no text on picture " + std::to_string(frame));
    if (must == 0 && ink == 0) ++Clear;
    else if (must == 0) Wrong.push_back(std::to_string(ink) + " text pixels on picture " + std::to_string(frame));
  }
};

}  // namespace zvapp::e2e
