#include "engine/seek_sound_hold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/audio_output.h"
#include "engine/audio_test_support.h"
#include "engine/clocks.h"
#include "engine/packet_queue.h"
#include "runtime/entry_points.h"
#include "support/test_support.h"

namespace zv {
namespace {

int64_t gNow = 0;
int64_t FakeNow() { return gNow; }

constexpr int kRate = 8000;
// Sample n of the sound (mono) tells n: (n % 30000) - 15000, never 0 near 10 s.
int16_t ValueAt(int64_t n) { return int16_t(n % 30000 - 15000); }

// The sound of a seek's position, on a time line the test moves, and its
// first picture put on screen by hand: the sound waits for that picture and
// then starts where the pictures stand.
class SeekSoundTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string err;
    if (!test::LoadPlayerLibraries(&err)) GTEST_FAIL() << err;
    ASSERT_TRUE(sdl.Load("", SDLLibFileName)) << sdl.LastErrMsg();
    gNow = 1'000'000'000;
    SetClockSource(FakeNow);
  }
  void TearDown() override { SetClockSource(nullptr); }

  // Sound from `from` (s) on for 0.6 s, queued after the seek of generation 1.
  void QueueSeek(test::AudioRig& rig, double from, double dropBefore) {
    TMediaState* p = rig.playback;
    PacketQueueRestart(p->AudioQueue, 1);
    AVPacket* pkt = ff::av_packet_alloc();
    const int64_t first = std::llround(from * kRate);
    for (int64_t start = first; start < first + kRate * 6 / 10; start += kRate / 10) {
      ASSERT_EQ(ff::av_new_packet(pkt, kRate / 10 * 2), 0);
      for (int i = 0; i < kRate / 10; ++i) {
        const int16_t v = ValueAt(start + i);
        std::memcpy(pkt->data + 2 * i, &v, 2);
      }
      pkt->pts = start;
      PacketQueuePut(p->AudioQueue, pkt);
      ff::av_packet_unref(pkt);
    }
    ff::av_packet_free(&pkt);
    p->Seek.Post({std::llround(from * 1e6), 0, 0, 1, dropBefore, true}, false);
    p->Seek.Done();
  }
  // The seek's first picture (pts) goes on screen now.
  void ShowPicture(TMediaState* p, double pts) {
    p->VideoCurrentPts = pts;
    p->VideoCurrentPtsDrift = pts - ClockSeconds();
    p->ShownGeneration = 1;
    p->Seek.PictureOnScreen(1);
  }
  // One device callback of `samples` samples.
  std::vector<int16_t> Play(TMediaState* p, int samples) {
    std::vector<int16_t> out(size_t(samples), 0);
    FillAudioBuffer(p, sdl.EntryPoints(), reinterpret_cast<uint8_t*>(out.data()), samples * 2, SDL_MIX_MAXVOLUME,
                    false);
    return out;
  }
  TSDLLoader sdl;
};

TEST_F(SeekSoundTest, TheSoundStartsWherePicturesStandOnceTheFirstIsOnScreen) {
  const struct {
    const char* why;
    double soundFrom, dropBefore, picture;
    double soundAfterMs;  // from the picture on screen to the sound's first callback
    double expectedStart;  // s: the first sound heard
    int expectedSilence;   // samples before it
  } cases[] = {
      {"sound from before the picture: dropped up to where the pictures are", 9.9, NAN, 10.0, 15, 10.015, 0},
      {"sound from after the picture: silence up to its first sample", 10.05, NAN, 10.0, 10, 10.05, 320},
      {"exact seek: time runs from the target, inside the first picture", 9.9, 10.02, 10.0, 5, 10.025, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    test::AudioRig rig;
    std::string err;
    ASSERT_TRUE(rig.OpenPcm(AV_CODEC_ID_PCM_S16LE, kRate, 1, {}, &err)) << err;
    TMediaState* p = rig.playback;
    QueueSeek(rig, c.soundFrom, c.dropBefore);
    // Held: silence, the clock at the seek's sound; the master is not that sound yet.
    const std::vector<int16_t> held = Play(p, SilenceChunkBytes / 2);
    EXPECT_EQ(std::count(held.begin(), held.end(), 0), long(held.size()));
    EXPECT_EQ(p->AudioClock.Generation(), 1);
    EXPECT_EQ(PendingSeekSound(p), 1);

    ShowPicture(p, c.picture);
    gNow += int64_t(c.soundAfterMs * 1000);
    EXPECT_NEAR(GetMasterClock(p), c.picture + c.soundAfterMs / 1000 + (std::isnan(c.dropBefore) ? 0 : c.dropBefore - c.picture),
                1e-6)
        << "until the sound plays the pictures' clock leads";
    const std::vector<int16_t> heard = Play(p, 800);
    int silence = 0;
    while (silence < int(heard.size()) && heard[size_t(silence)] == 0) ++silence;
    EXPECT_NEAR(silence, c.expectedSilence, 1);
    ASSERT_LT(silence, int(heard.size()));
    const int64_t expected = std::llround(c.expectedStart * kRate);
    EXPECT_NEAR((heard[size_t(silence)] + 15000) % 30000, expected % 30000, 1) << "the first sample heard";
    EXPECT_EQ(PendingSeekSound(p), 0);
    // The sound's clock, now the master, stands where the pictures do.
    EXPECT_NEAR(GetMasterClock(p), GetVideoClock(p) + (std::isnan(c.dropBefore) ? 0 : c.dropBefore - c.picture), 0.002);
  }
}

TEST_F(SeekSoundTest, WithoutItsPictureTheSoundStartsAtItsFirstSampleAfterTheHold) {
  test::AudioRig rig;
  std::string err;
  ASSERT_TRUE(rig.OpenPcm(AV_CODEC_ID_PCM_S16LE, kRate, 1, {}, &err)) << err;
  TMediaState* p = rig.playback;
  QueueSeek(rig, 9.9, NAN);
  Play(p, SilenceChunkBytes / 2);
  gNow += MaxSoundHoldMicros - 1000;
  EXPECT_TRUE(HoldSoundForPicture(p));
  gNow += 2000;
  const std::vector<int16_t> heard = Play(p, 400);
  EXPECT_EQ((heard[0] + 15000) % 30000, 79200 % 30000);
}

TEST_F(SeekSoundTest, PausedTheSoundIsAimedWhenItPlays) {
  test::AudioRig rig;
  std::string err;
  ASSERT_TRUE(rig.OpenPcm(AV_CODEC_ID_PCM_S16LE, kRate, 1, {}, &err)) << err;
  TMediaState* p = rig.playback;
  QueueSeek(rig, 9.9, NAN);
  Play(p, SilenceChunkBytes / 2);
  p->Paused = 1;
  ShowPicture(p, 10.0);
  gNow += 300'000;
  const std::vector<int16_t> paused = Play(p, SilenceChunkBytes / 2);
  EXPECT_EQ(std::count(paused.begin(), paused.end(), 0), long(paused.size()));
  // Resumed: the picture's time runs on from now.
  p->VideoCurrentPtsDrift = 10.0 - ClockSeconds();
  p->Paused = 0;
  gNow += 20'000;
  const std::vector<int16_t> heard = Play(p, 400);
  EXPECT_NEAR((heard[0] + 15000) % 30000, std::llround(10.02 * kRate) % 30000, 1);
}

}  // namespace
}  // namespace zv
