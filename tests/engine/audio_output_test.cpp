/*
 * Tests the audio output path. Each fixture test opens a PCM stream through test::AudioRig with
 * packets of known samples and calls FillAudioBuffer once on a device buffer pre-filled with a
 * marker byte. It then checks the written bytes, the audio clock and the waveform ring fed on the
 * way. The fixture loads the player libraries and SDL before each test, while the SampleDisplay
 * tests drive TWaveformFeed directly, pushing frames or raw samples and reading its ring through
 * Visit.
 */
#include "engine/audio_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/audio_test_support.h"
#include "engine/clocks.h"
#include "support/test_support.h"

namespace zv {
namespace {

class AudioOutputTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string err;
    // A fatal failure in SetUp skips the test body, so no test runs without the libraries.
    if (!test::LoadPlayerLibraries(&err)) GTEST_FAIL() << err;
    ASSERT_TRUE(sdl.Load("", SDLLibFileName)) << sdl.LastErrMsg();
  }
  // A stereo S16 source whose samples are known: i-th value (i * 37) % 30000 - 15000.
  static std::vector<uint8_t> Source(int samples) {
    // Four bytes a frame (two channels of two bytes), and samples * 2 values in all.
    std::vector<uint8_t> d(size_t(samples) * 4);
    for (int i = 0; i < samples * 2; ++i) {
      int16_t v = Value(i);
      std::memcpy(&d[size_t(i) * 2], &v, 2);
    }
    return d;
  }
  // Value(0) is -15000 and Value(1000) is 37000 % 30000 - 15000 = -8000; every value lies in
  // [-15000, 14999], so it fits int16_t and halving it stays exact up to rounding toward zero.
  static int16_t Value(int i) { return int16_t((i * 37) % 30000 - 15000); }
  TSDLLoader sdl;
};

TEST_F(AudioOutputTest, VolumeAndMuteShapeTheDeviceBuffer) {
  // A divisor of 0 means silence is expected: volume 0, or full volume but muted; volume 64 halves
  // each sample.
  struct Case { int volume; bool mute; int divisor; } cases[] = {
      {128, false, 1}, {64, false, 2}, {0, false, 0}, {128, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << " mute " << c.mute);
    test::AudioRig rig;
    std::string err;
    // The device takes 8192 bytes, that is 2048 stereo frames or 4096 values, so only the first
    // packet is played and i % 4096 is i itself.
    ASSERT_TRUE(rig.OpenPcm(AV_CODEC_ID_PCM_S16LE, 44100, 2, {Source(2048), Source(2048)}, &err)) << err;
    // The marker bytes show that every byte is written, including in the silent cases.
    std::vector<uint8_t> device(4096 * 2, 0xAB);  // SDL2 leaves old bytes in it
    FillAudioBuffer(rig.playback, sdl.EntryPoints(), device.data(), int(device.size()), c.volume, c.mute);
    const int16_t* out = reinterpret_cast<const int16_t*>(device.data());
    for (int i = 0; i < 4096; ++i) {
      int expected = c.divisor ? Value(i % 4096) / c.divisor : 0;
      ASSERT_EQ(out[i], expected) << "sample " << i;
    }
    // 2048 frames at 44100 Hz is about 0.0464 s, expected even at volume 0 or muted.
    EXPECT_NEAR(GetAudioClock(rig.playback, false), 2048.0 / 44100, 1e-9) << "the clock runs whatever the volume";
    // Read as a line, the clock starts the span the device was just given.
    EXPECT_NEAR(rig.playback->AudioClock.Read().CallbackSpan, 2048.0 / 44100, 1e-9);
    // The default reading stays within the span just handed to the device.
    EXPECT_LE(GetAudioClock(rig.playback), 2048.0 / 44100 + 1e-9);
  }
}

TEST_F(AudioOutputTest, NothingToDecodePlaysSilenceAndTheClockStays) {
  test::AudioRig rig;
  std::string err;
  // No packets at all, so there is nothing to decode.
  ASSERT_TRUE(rig.OpenPcm(AV_CODEC_ID_PCM_S16LE, 44100, 2, {}, &err)) << err;
  // A known pts, which must stay unchanged after the silent fill.
  rig.playback->AudioClock.SetPts(3.0);
  std::vector<uint8_t> device(4096, 0x55);
  FillAudioBuffer(rig.playback, sdl.EntryPoints(), device.data(), int(device.size()), 128, false);
  for (uint8_t b : device) ASSERT_EQ(b, 0);
  // A silent fill records SilenceChunkBytes as the chunk the clock covers.
  EXPECT_EQ(rig.playback->AudioClock.ChunkSize(), SilenceChunkBytes);
  EXPECT_DOUBLE_EQ(rig.playback->AudioClock.Pts(), 3.0);
}

TEST_F(AudioOutputTest, AbortedQueueEndsTheCallbackWithSilence) {
  test::AudioRig rig;
  std::string err;
  ASSERT_TRUE(rig.OpenPcm(AV_CODEC_ID_PCM_S16LE, 44100, 2, {Source(2048)}, &err)) << err;
  // Aborted before the fill, so the queued packet is never played.
  PacketQueueAbort(rig.playback->AudioQueue);
  std::vector<uint8_t> device(4096, 0x55);
  FillAudioBuffer(rig.playback, sdl.EntryPoints(), device.data(), int(device.size()), 128, false);
  for (uint8_t b : device) ASSERT_EQ(b, 0);
}

TEST_F(AudioOutputTest, WaveformRingGetsThePlayedSamplesWhenShown) {
  test::AudioRig rig;
  std::string err;
  ASSERT_TRUE(rig.OpenPcm(AV_CODEC_ID_PCM_S16LE, 44100, 2, {Source(256)}, &err)) << err;
  // The ring is fed only while the waveform is shown.
  rig.playback->AudioOut.SetShowWaveform(true);
  std::vector<uint8_t> device(1024);
  // Volume 0 and muted: the device gets silence, but the ring still gets the decoded samples.
  FillAudioBuffer(rig.playback, sdl.EntryPoints(), device.data(), int(device.size()), 0, true);
  rig.playback->AudioOut.Waveform().Visit([](const int16_t* ring, int writeIndex, int channels, int&) {
    EXPECT_EQ(channels, 2);
    // 1024 bytes are 256 stereo frames, 512 values, so the last one written is ring[511], equal to
    // Value(511).
    EXPECT_EQ(writeIndex, 512);
    EXPECT_EQ(ring[511], Value(511)) << "muted output still feeds the display";
  });
}

// Six channels play as stereo, and the waveform still has all six: a frame
// of them for each frame the device was handed, each channel its own sound.
TEST_F(AudioOutputTest, WaveformKeepsTheFilesOwnChannels) {
  struct Case {
    int channels, ringChannels;
  } cases[] = {{1, 1}, {6, 6}, {8, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels");
    const int frames = 300;
    std::vector<uint8_t> packet(size_t(frames) * c.channels * 2);
    for (int f = 0; f < frames; ++f)
      for (int ch = 0; ch < c.channels; ++ch) {
        // Each value names its channel and frame: channel 2 (ch 1) of frame 5 is 2005.
        const int16_t v = int16_t(1000 * (ch + 1) + f);
        std::memcpy(&packet[(size_t(f) * c.channels + ch) * 2], &v, 2);
      }
    test::AudioRig rig;
    std::string err;
    ASSERT_TRUE(rig.OpenPcm(AV_CODEC_ID_PCM_S16LE, 44100, c.channels, {packet}, &err)) << err;
    rig.playback->AudioOut.SetShowWaveform(true);
    const int deviceChannels = rig.playback->AudioOut.Channels();
    ASSERT_EQ(deviceChannels, c.channels == 1 ? 1 : 2);
    // The device takes 200 frames, while the ring is expected to hold all 300 frames of the
    // decoded packet.
    std::vector<uint8_t> device(size_t(200) * deviceChannels * 2);
    FillAudioBuffer(rig.playback, sdl.EntryPoints(), device.data(), int(device.size()), 128, false);
    rig.playback->AudioOut.Waveform().Visit([&](const int16_t* ring, int writeIndex, int channels, int&) {
      ASSERT_EQ(channels, c.ringChannels);
      EXPECT_EQ(writeIndex, frames * channels) << "as many frames as the device's chunk";
      // The last frame, 299, holds 1299 in its first channel and 1000 * (ch + 1) + 299 in the
      // others.
      for (int ch = 0; ch < channels; ++ch) EXPECT_EQ(ring[(frames - 1) * channels + ch], 1000 * (ch + 1) + frames - 1);
    });
  }
}

// Past eight channels the first eight are drawn; at twice the speed a played
// frame covers two decoded ones; a seek drops what was decoded, not played.
TEST(SampleDisplay, FeedKeepsEightChannelsAndFollowsTheSpeed) {
  std::string err;
  ASSERT_TRUE(test::LoadPlayerLibraries(&err)) << err;
  AVFramePtr f(ff::av_frame_alloc());
  f->format = AV_SAMPLE_FMT_S16P;
  f->sample_rate = 48000;
  f->nb_samples = 100;
  f->ch_layout.order = AV_CHANNEL_ORDER_NATIVE;
  f->ch_layout.nb_channels = 10;
  // 7.1 plus two top channels gives ten, two past what the ring keeps.
  f->ch_layout.u.mask = AV_CH_LAYOUT_7POINT1 | AV_CH_TOP_FRONT_LEFT | AV_CH_TOP_FRONT_RIGHT;
  ASSERT_EQ(ff::av_frame_get_buffer(f.get(), 0), 0);
  // Planar samples: each channel has its own plane, with value 1000 * ch + i.
  for (int ch = 0; ch < 10; ++ch)
    for (int i = 0; i < 100; ++i) reinterpret_cast<int16_t*>(f->extended_data[ch])[i] = int16_t(1000 * ch + i);
  auto feed = std::make_unique<TWaveformFeed>();
  ASSERT_TRUE(feed->Add(f.get(), 48000, &err)) << err;
  feed->Play(20, 1.0);
  // At speed 2 the second 20 played frames take decoded frames 20, 22, ..., 58: ring frame 20 + k
  // holds decoded frame 20 + 2k.
  feed->Play(20, 2.0);
  feed->Visit([](const int16_t* ring, int writeIndex, int channels, int&) {
    ASSERT_EQ(channels, 8);
    EXPECT_EQ(writeIndex, 40 * 8);
    // Channel 7 of ring frame 19 is decoded frame 19 of channel 7: 7019.
    EXPECT_EQ(ring[19 * 8 + 7], 7000 + 19);
    EXPECT_EQ(ring[21 * 8 + 2], 2000 + 22) << "two decoded frames a played one";
    EXPECT_EQ(ring[39 * 8 + 0], 0 + 58);
  });
  // Drops what was decoded and not yet played; the ten frames played next are zeros, yet the write
  // index still moves on from 40 to 50 frames.
  feed->Restart();
  feed->Play(10, 1.0);
  feed->Visit([](const int16_t* ring, int writeIndex, int, int&) {
    EXPECT_EQ(writeIndex, 50 * 8) << "the ring keeps its pace";
    EXPECT_EQ(ring[45 * 8 + 1], 0) << "nothing of the old position";
  });
}

TEST(SampleDisplay, RingWrapsAround) {
  auto feed = std::make_unique<TWaveformFeed>();
  // Mono zeros fill all but the last three slots of the ring.
  std::vector<int16_t> before(SampleArraySize - 3, 0);
  feed->PushSamples(before.data(), int(before.size() * sizeof(int16_t)), 1);
  int16_t s[5] = {1, 2, 3, 4, 5};
  // 11 bytes make five whole samples: 1, 2 and 3 fill the last three slots and 4 and 5 wrap to
  // slots 0 and 1, leaving the write index at 2.
  feed->PushSamples(s, sizeof s + 1, 1);  // an odd byte is not a sample
  feed->Visit([](const int16_t* ring, int writeIndex, int channels, int&) {
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(writeIndex, 2);
    EXPECT_EQ(ring[SampleArraySize - 1], 3);
    EXPECT_EQ(ring[0], 4);
    EXPECT_EQ(ring[1], 5);
  });
}

}  // namespace
}  // namespace zv
