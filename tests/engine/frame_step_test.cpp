// Frame steps and the A-B loop, read back from the frame numbers the
// pictures carry.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <vector>

#include "../../tools/fixture_list.h"
#include "engine/clocks.h"
#include "video_test_util.h"

namespace zv {
namespace {

namespace fx = zv::fixtures;
using namespace std::chrono_literals;
using test::FrameNumberOf;
using test::MediaFile;
using test::WaitUntil;

// The last seek (a step's) has its picture on screen.
bool Landed(TFFPlayer& p) {
  TMediaState* s = p.CurStream();
  return s && !s->Seek.Pending() && s->ShownGeneration.load() >= s->Seek.Last().Generation;
}

// The picture on screen once the last step landed; -1 when it did not within 5 s.
int ShownAfterStep(TFFPlayer& p) {
  if (!WaitUntil([&] { return Landed(p); }, 5s)) return -1;
  return FrameNumberOf(p.CurrentFrame());
}

TEST(FrameStep, MovesOnePictureEachWayAndStaysAtTheEnds) {
  auto p = test::MakeVideoPlayer();
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->Open(MediaFile(std::string(fx::kSync60s)), 0, true)) << p->LastErrMsg();
  int64_t pts = -1;  // -1 and black until the first picture is on screen
  ASSERT_TRUE(WaitUntil([&] { return FrameNumberOf(p->CurrentFrame(pts)) == 0 && pts >= 0; }));
  EXPECT_TRUE(p->StepFrame(-1));
  EXPECT_EQ(ShownAfterStep(*p), 0) << "the first picture stays";
  for (int i = 1; i <= 10; ++i) {
    ASSERT_TRUE(p->StepFrame(1));
    ASSERT_EQ(ShownAfterStep(*p), i) << "next, press " << i;
  }
  for (int i = 9; i >= 0; --i) {
    ASSERT_TRUE(p->StepFrame(-1));
    ASSERT_EQ(ShownAfterStep(*p), i) << "previous, to " << i;
  }
  EXPECT_TRUE(p->IsPaused());

  // Playing, a step pauses on the picture after the one on screen.
  p->Seek(TSeekFlags{sfExact}, true, 20000000);
  p->Resume();
  ASSERT_TRUE(WaitUntil([&] { return FrameNumberOf(p->CurrentFrame()) > 500; }));
  ASSERT_TRUE(p->StepFrame(1));
  EXPECT_TRUE(p->IsPaused());
  const int stepped = ShownAfterStep(*p);
  EXPECT_GT(stepped, 500);
  ASSERT_TRUE(p->StepFrame(-1));
  EXPECT_EQ(ShownAfterStep(*p), stepped - 1) << "exactly the one before";

  // The last picture stays too.
  const int last = fx::kFps * 60 - 1;
  p->Seek(TSeekFlags{sfExact}, true, std::llround((last + 0.9) * 1e6 / fx::kFps));
  ASSERT_EQ(ShownAfterStep(*p), last);
  ASSERT_TRUE(p->StepFrame(1));
  EXPECT_EQ(ShownAfterStep(*p), last) << "the last picture stays";
  ASSERT_TRUE(p->StepFrame(-1));
  EXPECT_EQ(ShownAfterStep(*p), last - 1);
  p->Stop(true);
}

TEST(AbLoop, PlaybackStaysBetweenAAndB) {
  auto p = test::MakeVideoPlayer();
  ASSERT_TRUE(p);
  std::mutex lock;
  std::vector<std::pair<double, int64_t>> positions;  // wall time (s), position (µs)
  ASSERT_TRUE(p->Open(MediaFile(std::string(fx::kSync60s)), 0, true)) << p->LastErrMsg();
  const int64_t a0 = 4000000, b0 = 5000000;
  p->Seek(TSeekFlags{sfExact}, true, a0);
  ASSERT_TRUE(WaitUntil([&] { return Landed(*p); }));
  EXPECT_EQ(p->MarkLoopPoint(), TAbLoop::lmA);
  p->Seek(TSeekFlags{sfExact}, true, b0);
  ASSERT_TRUE(WaitUntil([&] { return Landed(*p); }));
  EXPECT_EQ(p->MarkLoopPoint(), TAbLoop::lmB);
  int64_t a = -1, b = -1;
  ASSERT_TRUE(p->LoopPoints(a, b));
  EXPECT_NEAR(double(a), a0, 40000);
  EXPECT_NEAR(double(b), b0, 40000);

  p->SetOnPosition([&](TFFBaseComponent*, int64_t pos) {
    std::lock_guard<std::mutex> g(lock);
    positions.emplace_back(ClockSeconds(), pos);
  });
  p->Seek(TSeekFlags{sfExact}, true, a);
  p->Resume();
  // Ten seconds of media: ten rounds.
  const double start = ClockSeconds();
  WaitUntil([&] { return ClockSeconds() - start > 10.0; }, 15s);
  p->Pause();
  std::lock_guard<std::mutex> g(lock);
  ASSERT_GT(positions.size(), 100u);
  int jumps = 0;
  double longestGap = 0;
  for (size_t i = 0; i < positions.size(); ++i) {
    const int64_t pos = positions[i].second;
    EXPECT_GE(pos, a - 40000) << "position " << i;
    // Past B the pictures before the jump's first one keep coming until it is
    // decoded: a few more where the decoder is slow (under the thread checker).
    EXPECT_LE(pos, b + 250000) << "position " << i;
    if (i > 0) {
      if (pos < positions[i - 1].second) ++jumps;
      longestGap = std::max(longestGap, positions[i].first - positions[i - 1].first);
    }
  }
  // A round lasts B - A at the media's pace: about ten of them, not more.
  EXPECT_GE(jumps, 7);
  EXPECT_LE(jumps, 11);
  // Pictures keep coming at the jump (at 25 per second); a loaded machine may add some.
  EXPECT_LT(longestGap, 0.25);
  RecordProperty("longest_gap_ms", std::to_string(std::lround(longestGap * 1000)));
  std::printf("A-B loop: %d jumps, longest gap between positions %.0f ms\n", jumps, longestGap * 1000);

  // The third mark clears it.
  EXPECT_EQ(p->MarkLoopPoint(), TAbLoop::lmCleared);
  EXPECT_FALSE(p->LoopPoints(a, b));
  p->Stop(true);
}

}  // namespace
}  // namespace zv
