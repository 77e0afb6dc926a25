// A file whose clock starts far from zero (an MPEG-TS cut from a broadcast):
// going back to its start shows its first picture at 00:00:00.
#include <gtest/gtest.h>

#include <chrono>

#include "../../tools/fixture_list.h"
#include "video_test_util.h"

namespace zv {
namespace {

namespace fx = zv::fixtures;
using namespace std::chrono_literals;
using test::FrameNumberOf;
using test::MediaFile;
using test::WaitUntil;

TEST(StartTimeSeek, BackToTheStartShowsTheFirstPicture) {
  // The ways a user goes back to the start: the rewind at the end (any
  // picture, like the window's), and the exact seek of Home or Shift+Left.
  struct Case {
    const char* name;
    TSeekFlags flags;
    bool paused;
    bool fromTheEnd;
  } cases[] = {
      {"rewind at the end", TSeekFlags{sfAny}, true, true},
      {"exact, paused", TSeekFlags{sfExact}, true, false},
      {"exact, playing", TSeekFlags{sfExact}, false, false},
      {"key picture", TSeekFlags{}, true, false},
  };
  auto p = test::MakeVideoPlayer();
  ASSERT_TRUE(p);
  test::TRecorder rec;
  rec.Attach(*p);
  ASSERT_TRUE(p->Open(MediaFile(std::string(fx::kTsHourStart)), 0, true)) << p->LastErrMsg();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p->Resume();
    const int ends = rec.Count(psEnd);
    p->Seek(TSeekFlags{sfExact}, true, 2'500'000);
    int n = -1;
    ASSERT_TRUE(WaitUntil([&] { return (n = FrameNumberOf(p->CurrentFrame())) >= 60; }, 5s)) << n;
    if (c.fromTheEnd) {
      ASSERT_TRUE(WaitUntil([&] { return rec.Count(psEnd) > ends; }, 5s));
    }
    if (c.paused) p->Pause();
    p->Seek(c.flags, true, 0);
    int64_t pts = -1;
    // Paused, the first picture stays; playing, it is the first to come.
    EXPECT_TRUE(WaitUntil([&] { return (n = FrameNumberOf(p->CurrentFrame(pts))) >= 0 && n < 12; }, 5s))
        << "on screen: picture " << n << " at " << pts;
    if (c.paused) {
      EXPECT_EQ(n, 0);
      EXPECT_LT(pts, 40'000) << "the first picture's time counts from the file's start";
      EXPECT_TRUE(WaitUntil([&] { return rec.LastPosition() >= 0 && rec.LastPosition() < 40'000; }, 5s))
          << rec.LastPosition();
    }
  }
  p->Stop(true);
}

TEST(StartTimeSeek, ExactSeeksInsideLandOnTheirPicture) {
  // Its timestamp search lands on packets that are not key pictures: a seek
  // that started there would show the next key picture, up to a group late.
  auto p = test::MakeVideoPlayer();
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->Open(MediaFile(std::string(fx::kTsHourStart)), 0, true)) << p->LastErrMsg();
  p->Pause();
  for (const int wanted : {38, 60, 90, 99}) {
    SCOPED_TRACE(wanted);
    // Mid-picture: the file's pictures begin a little after its start time.
    p->Seek(TSeekFlags{sfExact}, true, (int64_t(wanted) * 2 + 1) * 500'000 / fx::kFps);
    int n = -1;
    EXPECT_TRUE(WaitUntil([&] { return (n = FrameNumberOf(p->CurrentFrame())) == wanted; }, 5s))
        << "on screen: picture " << n;
  }
  p->Stop(true);
}

}  // namespace
}  // namespace zv
