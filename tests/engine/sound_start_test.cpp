// The sound of a file with pictures starts with its first picture: from the
// first second on, each picture appears when the sound is at its time. The
// disk driver paces itself as a sound card does. (Named for the pace checks:
// left out of the thread checker's slowed-down run.)
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "engine/engine_test_util.h"
#include "../tools/fixture_list.h"

namespace zv {
namespace {

namespace fx = fixtures;

// Waits until the pictures past `after` (s) have played a second and more;
// `first` is where the first of them stands in the stats.
bool PlayedASecondPast(TFFPlayer& p, double after, TVideoStats& s, size_t& first) {
  return test::WaitUntil(
      [&] {
        s = p.VideoStats();
        first = size_t(std::find_if(s.RecentPts.begin(), s.RecentPts.end(), [&](double t) { return t > after; }) -
                       s.RecentPts.begin());
        return first < s.RecentPts.size() && s.RecentPts.back() >= s.RecentPts[first] + 1.2;
      },
      std::chrono::seconds(20));
}

class RealtimePlaybackStart : public ::testing::Test {
protected:
  void SetUp() override {
    out_ = ::testing::TempDir() + "zelvo_start_" + std::to_string(getpid()) + ".raw";
    setenv("SDL_DISKAUDIOFILE", out_.c_str(), 1);
    unsetenv("SDL_DISKAUDIODELAY");  // paced: one buffer's time per buffer
  }
  void TearDown() override {
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    std::remove(out_.c_str());
  }
  std::string out_;
};

TEST_F(RealtimePlaybackStart, TheFirstSecondsPicturesMeetTheSound) {
  for (std::string_view file : {fx::kAvH264AacMkv, fx::kSync60s}) {
    SCOPED_TRACE(std::string(file));
    auto p = test::MakePlayer();
    ASSERT_TRUE(p);
    p->SetAudioDriver(adDisk);
    p->SetVideoDriver(vdDummy);
    p->SetTriggerEventInMainThread(false);
    // A first picture as slow as a large one on a busy machine: the sound
    // must not run on meanwhile.
    std::atomic<int> pictures{0};
    p->SetOnVideoHook([&](TFFBaseComponent*, TBitmap*, int64_t, bool& update) {
      update = false;
      if (pictures.fetch_add(1) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    });
    p->SetVideoHook(true);
    ASSERT_TRUE(p->Open(test::MediaFile(std::string(file)), 0, false)) << p->LastErrMsg();
    ASSERT_TRUE(test::WaitUntil([&] { return p->VideoStats().PlayedSeconds >= 1.2; }, std::chrono::seconds(20)));
    const TVideoStats s = p->VideoStats();
    p->Stop(true);
    ASSERT_FALSE(s.RecentPts.empty());
    const std::vector<double> offsets = test::SortedOffsetsWithinASecond(s);
    ASSERT_GE(offsets.size(), 10u);
    // Under load a picture can come a few ms late now and then; a sound
    // that started before the pictures leaves the first ones far off.
    const double firstOffset = s.RecentSync.front();
    const double median = offsets[offsets.size() / 2];
    EXPECT_LE(std::fabs(firstOffset), 0.025) << "the first picture, ms: " << firstOffset * 1e3;
    EXPECT_LE(median, 0.010) << "worst ms: " << offsets.back() * 1e3;
  }
}

// After a seek, keyframe or exact, the sound of the new position waits for
// its first picture too: a picture that comes late (a large keyframe on a busy
// machine) does not leave the sound ahead for the first second.
TEST_F(RealtimePlaybackStart, AfterASeekThePicturesMeetTheSoundAgain) {
  constexpr double kFar = 10;  // s: pictures past it come from the seek
  const struct {
    const char* name;
    TSeekFlags flags;
    double target;
  } cases[] = {{"keyframe", TSeekFlags{}, 30.0}, {"exact", TSeekFlags{sfExact}, 30.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = test::MakePlayer();
    ASSERT_TRUE(p);
    p->SetAudioDriver(adDisk);
    p->SetVideoDriver(vdDummy);
    p->SetTriggerEventInMainThread(false);
    std::atomic<bool> slowed{false};
    p->SetOnVideoHook([&](TFFBaseComponent*, TBitmap*, int64_t pts, bool& update) {
      update = false;
      if (double(pts) / 1e6 > kFar && !slowed.exchange(true)) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    });
    p->SetVideoHook(true);
    ASSERT_TRUE(p->Open(test::MediaFile(std::string(fx::kSync60s)), 0, false)) << p->LastErrMsg();
    ASSERT_TRUE(test::WaitUntil([&] { return p->VideoStats().PlayedSeconds >= 0.5; }, std::chrono::seconds(20)));
    p->Seek(c.flags, false, int64_t(c.target * 1e6));
    TVideoStats s;
    size_t first = 0;
    ASSERT_TRUE(PlayedASecondPast(*p, kFar, s, first));
    p->Stop(true);
    EXPECT_TRUE(slowed.load());
    EXPECT_NEAR(s.RecentPts[first], c.target, c.flags.contains(sfExact) ? 0.05 : 2.0);
    const std::vector<double> offsets = test::SortedOffsetsWithinASecond(s, first);
    ASSERT_GE(offsets.size(), 10u);
    // An exact seek's first picture is the one on screen at the target,
    // where the sound starts: its own time may be up to a picture before.
    const double expected = c.flags.contains(sfExact) ? std::min(0.0, s.RecentPts[first] - c.target) : 0.0;
    const double firstOffset = s.RecentSync[first];
    const double median = offsets[offsets.size() / 2];
    EXPECT_LE(std::fabs(firstOffset - expected), 0.025) << "the first picture, ms: " << firstOffset * 1e3;
    EXPECT_LE(median, 0.010) << "worst ms: " << offsets.back() * 1e3;
  }
}

// While playing, a seek's first picture goes up as soon as it is decoded,
// even when the sound of its position, held for it, then stalls (a busy
// sound server): it does not wait for the sound's clock. The sound then
// starts where the pictures are.
TEST_F(RealtimePlaybackStart, ASeeksFirstPictureDoesNotWaitForTheSound) {
  constexpr double kFar = 10, kTarget = 30;
  auto p = test::MakePlayer();
  ASSERT_TRUE(p);
  p->SetAudioDriver(adDisk);
  p->SetVideoDriver(vdDummy);
  p->SetTriggerEventInMainThread(false);
  using Clock = std::chrono::steady_clock;
  auto nowNs = [] { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); };
  std::atomic<bool> decoding{false}, stalled{false};
  std::atomic<int64_t> decodedAt{0};  // the seek's first picture left the decoder
  p->SetOnVideoHook([&](TFFBaseComponent*, TBitmap*, int64_t pts, bool& update) {
    update = false;
    if (double(pts) / 1e6 <= kFar || decoding.exchange(true)) return;
    // A slow first picture: the sound of the position is taken and held meanwhile.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!stalled.load() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    decodedAt = nowNs();
  });
  p->SetVideoHook(true);
  ASSERT_TRUE(p->Open(test::MediaFile(std::string(fx::kSync60s)), 0, false)) << p->LastErrMsg();
  ASSERT_TRUE(test::WaitUntil([&] { return p->VideoStats().PlayedSeconds >= 0.5; }, std::chrono::seconds(20)));
  TMediaState* playback = p->CurStream();
  const SDL_AudioDeviceID device = playback->AudioOut.Device();
  ASSERT_NE(device, 0u);
  p->Seek({}, false, int64_t(kTarget * 1e6));
  const bool held = test::WaitUntil(
      [&] { return decoding.load() && playback->AudioClock.Generation() >= playback->Seek.Last().Generation; },
      std::chrono::seconds(5));
  // The device's callback cannot run while the test holds its lock.
  p->SDL().SDL_LockAudioDevice(device);
  stalled = true;
  int64_t shownAt = 0;
  const bool shown = test::WaitUntil(
      [&] {
        const TVideoStats s = p->VideoStats();
        if (s.RecentPts.empty() || s.RecentPts.back() <= kFar) return false;
        shownAt = nowNs();
        return true;
      },
      std::chrono::seconds(5));
  p->SDL().SDL_UnlockAudioDevice(device);
  ASSERT_TRUE(held);
  ASSERT_TRUE(shown);
  ASSERT_NE(decodedAt.load(), 0);
  // Drawing takes a few ms; waiting for the stalled sound took half a second.
  EXPECT_LT(double(shownAt - decodedAt.load()) / 1e6, 250.0) << "ms from decoded to on screen";
  TVideoStats s;
  size_t first = 0;
  ASSERT_TRUE(PlayedASecondPast(*p, kFar, s, first));
  p->Stop(true);
  const std::vector<double> offsets = test::SortedOffsetsWithinASecond(s, first);
  ASSERT_GE(offsets.size(), 10u);
  EXPECT_LE(offsets[offsets.size() / 2], 0.010) << "worst ms: " << offsets.back() * 1e3;
}

}  // namespace
}  // namespace zv
