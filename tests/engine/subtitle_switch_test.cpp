// Switching between two embedded text subtitle streams, read from the
// rendered output: after the switch only the second stream's lines show, each
// in its own time, and none with Off.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../tools/fixture_list.h"
#include "engine/track_list.h"
#include "video_test_util.h"

namespace zv {
namespace {

namespace fx = zv::fixtures;
using namespace std::chrono_literals;
using test::MediaFile;
using test::WaitUntil;

// Text drawn over the picture in the output's lower half (where lines go;
// messages show at the top): how many pixels, and how wide a span.
struct TInk {
  int Pixels = 0, Left = -1, Right = -1;
  int Width() const { return Pixels ? Right - Left + 1 : 0; }
};
bool ReadInk(TFFPlayer& p, TInk& ink) {
  TOutputPixels out;
  // Paused, the next drawing is asked for rather than waited for.
  p.OutputCapture().Arm();
  p.Wakeup().Signal(wrRefresh);
  if (!WaitUntil([&] { return p.OutputCapture().Take(out); })) return false;
  TBitmap& bmp = p.CurrentFrame();
  if (bmp.Width() != out.Width || bmp.Height() != out.Height) return false;
  ink = {};
  for (int y = out.Height / 2; y < out.Height; ++y) {
    const uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < out.Width; ++x) {
      const uint32_t c = out.At(x, y);
      if (std::abs(int((c >> 16) & 0xFF) - row[3 * x + 2]) + std::abs(int((c >> 8) & 0xFF) - row[3 * x + 1]) +
              std::abs(int(c & 0xFF) - row[3 * x]) <
          90)
        continue;
      ++ink.Pixels;
      if (ink.Left < 0 || x < ink.Left) ink.Left = x;
      if (x > ink.Right) ink.Right = x;
    }
  }
  return true;
}

TEST(SubtitleSwitch, SecondEmbeddedStreamShowsItsOwnLinesInTheirTimeAndOffNone) {
  auto p = test::MakeVideoPlayer();
  ASSERT_TRUE(p);
  if (!p->TextOverlay().Available()) GTEST_SKIP() << "libass is not installed";
  ASSERT_TRUE(p->Open(MediaFile(std::string(fx::kTwoSubtitleStreamsMkv)), 0, true)) << p->LastErrMsg();
  auto names = [&] {
    std::vector<std::string> out;
    for (const TTrack& t : p->SubtitleTracks()) out.push_back((t.Current ? "*" : "") + t.Name);
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"*1: eng (subrip)", "2: ger (subrip)"}));
  // Paused on the picture shown at `s`.
  auto at = [&](double s) {
    p->Seek({sfExact}, true, int64_t(s * 1e6));
    int64_t pts = -1;
    const bool there = WaitUntil([&] {
      p->CurrentFrame(pts);
      return pts <= std::llround(s * 1e6) && pts > std::llround(s * 1e6) - 1000000 / fx::kFps;
    });
    EXPECT_TRUE(there) << "at " << pts << " µs, not " << s << " s";
    return there;
  };
  TInk ink;
  auto shows = [&](const char* what, auto ok) {
    const bool seen = WaitUntil([&] { return ReadInk(*p, ink) && ok(ink); }, 5s);
    EXPECT_TRUE(seen) << what << ": " << ink.Pixels << " pixels " << ink.Width() << " wide";
    return seen;
  };
  auto none = [](const TInk& i) { return i.Pixels == 0; };

  // The first stream: "Hello subtitles" from 1 to 2.5 s, alone at 1.5 s.
  ASSERT_TRUE(at(1.5));
  ASSERT_TRUE(shows("the first stream's line", [](const TInk& i) { return i.Pixels > 40 && i.Width() > 60; }));
  const TInk first = ink;
  ASSERT_TRUE(at(2.2));
  shows("the first stream's line where both have one", [&](const TInk& i) { return i.Width() > first.Width() * 3 / 4; });

  // The second: its short "Ja" (2 to 3 s) over the same picture, paused.
  ASSERT_TRUE(p->SelectSubtitleTrack(2));
  EXPECT_EQ(names(), (std::vector<std::string>{"1: eng (subrip)", "*2: ger (subrip)"}));
  auto second = [&](const TInk& i) { return i.Pixels > 5 && i.Width() < first.Width() / 3; };
  shows("the second stream's line where both have one", second);
  ASSERT_TRUE(at(1.5));
  shows("no line of the first stream any more", none);
  ASSERT_TRUE(at(0.5));
  shows("the second stream's line where the first has none",
        [&](const TInk& i) { return i.Pixels > 20 && i.Width() > first.Width() / 3; });
  ASSERT_TRUE(at(2.7));
  shows("the second stream's line after the first's ended", second);
  ASSERT_TRUE(at(3.2));
  shows("no line of either stream", none);

  // Played on: its lines come and go in their own times.
  ASSERT_TRUE(at(0.1));
  shows("nothing before the second stream's first line", none);
  p->Resume();
  struct TSeen {
    int64_t Pts;
    TInk Ink;
  };
  std::vector<TSeen> seen;
  WaitUntil([&] {
    int64_t pts = -1;
    TInk i;
    if (ReadInk(*p, i)) p->CurrentFrame(pts);
    if (pts >= 0) seen.push_back({pts, i});
    return pts >= 3300000;
  }, 10s);
  p->Pause();
  int inLine = 0, outside = 0;
  const double one = 1.0 / fx::kFps;
  for (const TSeen& s : seen) {
    const double t = s.Pts / 1e6;
    int must = 0;  // 1 a line shows, 0 none, -1 within a picture of an edge
    for (const fx::TextLine& l : fx::kSecondTextLines) {
      if (t >= l.start_seconds + one && t < l.end_seconds - one) must = 1;
      else if (must == 0 && t >= l.start_seconds - one && t < l.end_seconds + one) must = -1;
    }
    SCOPED_TRACE("picture at " + std::to_string(t) + " s");
    if (must == 1) {
      EXPECT_GT(s.Ink.Pixels, 5);
      ++inLine;
    } else if (must == 0) {
      EXPECT_EQ(s.Ink.Pixels, 0);
      ++outside;
    }
    if (must == 1 && t > 1.9) {
      EXPECT_LT(s.Ink.Width(), first.Width() / 3) << "the first stream's line";
    }
  }
  EXPECT_GE(inLine, 3);
  EXPECT_GE(outside, 3);

  // Off: nothing where the second stream has a line.
  ASSERT_TRUE(at(2.2));
  shows("the second stream's line", second);
  ASSERT_TRUE(p->SelectSubtitleTrack(0));
  EXPECT_EQ(names(), (std::vector<std::string>{"1: eng (subrip)", "2: ger (subrip)"}));
  shows("Off", none);
  p->Stop(true);
}

}  // namespace
}  // namespace zv
