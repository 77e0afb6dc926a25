// The play loop keeps pace with the stream: a picture goes on screen when it
// falls due, in SDL's own window and in a foreign X11 window (the case where
// SDL's own event wait is not woken by other threads).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <memory>
#include <vector>

#include "engine/engine_test_util.h"
#include "support/tone_measure.h"
#include "engine/x11/x11_test_window.h"
#include "../tools/fixture_list.h"

namespace zv {
namespace {

using test::MediaFile;
using test::WaitUntil;

// Pictures between the first and the last shown, by their times: what the
// playback went through. Counted in media time, not wall time: the stand-in
// sound devices may run slow, and the pictures rightly follow the sound.
double PicturesPlayedThrough(const TVideoStats& s) {
  if (s.RecentPts.empty()) return 0;
  return (s.RecentPts.back() - s.RecentPts.front()) * s.FrameRate + 1;
}

class RealtimePlayback : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (scripts/test runs one)";

    if (GetParam()) {
      panel = std::make_unique<test::TX11TestWindow>(320, 240);
      ASSERT_NE(panel->Id(), 0u) << "no X display";
      window = panel->Id();
    }
  }
  std::unique_ptr<test::TX11TestWindow> panel;
  uint64_t window = 0;
};

TEST_P(RealtimePlayback, PicturesAreShownWhenDueAndKeepPace) {
  auto p = test::MakePlayer();
  ASSERT_TRUE(p);
  p->SetAudioDriver(adDummy);
  p->SetVideoDriver(vdX11);
  p->SetTriggerEventInMainThread(false);
  ASSERT_TRUE(p->Open(MediaFile(std::string(fixtures::kSync60s)), window, false)) << p->LastErrMsg();
  ASSERT_TRUE(WaitUntil([&] { return p->VideoStats().PlayedSeconds >= 3.0; }, std::chrono::seconds(20)));
  const TVideoStats s = p->VideoStats();
  p->Stop(true);
  ASSERT_GT(s.Due, 60);
  // A loop that sleeps out a slice per wake-up shows a fraction of them, each
  // tens of ms late.
  EXPECT_GE(double(s.Shown + s.DroppedLate), 0.9 * PicturesPlayedThrough(s)) << s.Shown << " shown of " << s.Due;
  EXPECT_LE(s.LatenessP50, 0.010) << "half the pictures came later than this after their time";
  EXPECT_LE(s.SyncAbsP50, 0.020) << "|pts - master| median";
}

// At 2x the sound's clock runs twice as fast; pictures keep in step with it.
TEST_P(RealtimePlayback, AtTwiceTheSpeedPicturesKeepInStepWithTheSound) {
  // The disk driver, paced in real time, shows how much sound the device took:
  // SDL's stand-in devices sleep a period after each callback, so on a busy
  // virtual machine they play several % slow, and the media follow them.
  const std::string sound = ::testing::TempDir() + "zelvo_2x_" + std::to_string(getpid()) + ".raw";
  auto p = test::MakePlayer();
  ASSERT_TRUE(p);
  test::UsePacedDiskAudio(*p, sound);
  p->SetVideoDriver(vdX11);
  p->SetTriggerEventInMainThread(false);
  ASSERT_TRUE(p->Open(MediaFile(std::string(fixtures::kSync60s)), window, true)) << p->LastErrMsg();
  p->SetSpeed(2.0);
  p->Resume();
  // Media s on screen and s of sound the device took.
  auto moment = [&] {
    const TVideoStats s = p->VideoStats();
    return std::pair{s.RecentPts.empty() ? 0.0 : s.RecentPts.back(),
                     test::WrittenSeconds(sound, fixtures::kSync60sRate, fixtures::kSync60sChannels)};
  };
  ASSERT_TRUE(WaitUntil([&] { return p->VideoStats().PlayedSeconds >= 1.0; }, std::chrono::seconds(20)));
  const auto first = moment();
  ASSERT_TRUE(WaitUntil([&] { return p->VideoStats().PlayedSeconds >= 3.0; }, std::chrono::seconds(20)));
  const auto second = moment();
  const TVideoStats s = p->VideoStats();
  p->Stop(true);
  std::remove(sound.c_str());
  ASSERT_GT(s.Due, 60);
  std::fprintf(stderr, "2x: %lld shown, %lld dropped late of %lld due; sync p50 %.4f s; lateness p50 %.4f s; "
               "%.3f media s over %.3f s of sound\n",
               (long long)s.Shown, (long long)s.DroppedLate, (long long)(2 * s.Due), s.SyncAbsP50, s.LatenessP50,
               second.first - first.first, second.second - first.second);
  EXPECT_GE(double(s.Shown + s.DroppedLate), 0.8 * PicturesPlayedThrough(s)) << s.Shown << " shown of "
                                                                               << PicturesPlayedThrough(s);
  ASSERT_GT(second.second - first.second, 1.0) << "the device hardly played";
  EXPECT_NEAR((second.first - first.first) / (second.second - first.second), 2.0, 0.1) << "media s per s of sound";
  EXPECT_LE(s.LatenessP50, 0.010) << "half the pictures came later than this after their time";
  EXPECT_LE(s.SyncAbsP50, 0.020) << "|pts - master| median";
}

// In a real window the first drawing makes the output: tens of ms on the
// surface path at 1920x1080, over a hundred for GL on the CPU. The sound
// waits for that too, so the first second's pictures meet it.
class RealtimePlaybackStartInAWindow : public ::testing::TestWithParam<const char*> {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (scripts/test runs one)";
    setenv("ZELVO_DRAW", GetParam(), 1);
  }
  void TearDown() override {
    unsetenv("ZELVO_DRAW");
    std::remove(sound.c_str());
  }
  const std::string sound = ::testing::TempDir() + "zelvo_window_start_" + std::to_string(getpid()) + ".raw";
};

TEST_P(RealtimePlaybackStartInAWindow, TheFirstSecondsPicturesMeetTheSound) {
  auto p = test::MakePlayer();
  ASSERT_TRUE(p);
  test::UsePacedDiskAudio(*p, sound);
  p->SetVideoDriver(vdX11);
  p->SetTriggerEventInMainThread(false);
  ASSERT_TRUE(p->Open(MediaFile(std::string(fixtures::kHd1080pMkv)), 0, false)) << p->LastErrMsg();
  ASSERT_TRUE(WaitUntil([&] { return p->VideoStats().PlayedSeconds >= 1.2; }, std::chrono::seconds(20)));
  const TVideoStats s = p->VideoStats();
  p->Stop(true);
  const std::vector<double> offsets = test::SortedOffsetsWithinASecond(s);
  ASSERT_GE(offsets.size(), 10u);
  // Idle, the first picture comes within 2 ms (surface) or 13 ms (GL on the
  // CPU) of the sound; beside another test on two cores its drawing takes
  // longer than the rehearsal measured, up to 30-35 ms late. Without the
  // rehearsal it came 58 and over 100 ms late, idle.
  const double firstWithin = std::string(GetParam()) == "texture" ? 0.075 : 0.045;
  EXPECT_LE(std::fabs(s.RecentSync.front()), firstWithin) << "the first picture, ms: " << s.RecentSync.front() * 1e3;
  EXPECT_LE(offsets[offsets.size() / 2], 0.010) << "worst ms: " << offsets.back() * 1e3;
}

INSTANTIATE_TEST_SUITE_P(DrawingPaths, RealtimePlaybackStartInAWindow, ::testing::Values("software", "texture"));

INSTANTIATE_TEST_SUITE_P(Windows, RealtimePlayback, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ForeignX11Window" : "OwnWindow"; });

}  // namespace
}  // namespace zv
