#include "engine/demuxer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../../tools/fixture_list.h"
#include "runtime/entry_points.h"
#include "support/test_support.h"

namespace zv {
namespace {

namespace fx = zv::fixtures;

// The reader of a sound file on its own thread, its sinks recorded; the test
// plays the decoder's part by taking the packets.
struct DemuxerRig {
  TMediaState* playback = NewMediaState();
  std::thread reader;
  std::mutex lock;
  std::vector<std::string> infos, errors;   // guarded by lock
  std::vector<std::pair<int64_t, bool>> seeks;  // guarded by lock
  int taken = 0, flushes = 0;

  ~DemuxerRig() {
    playback->AbortRequest.store(1);
    playback->ReaderGate.Notify();
    PacketQueueAbort(playback->AudioQueue);
    PacketQueueAbort(playback->SubtitleQueue);
    if (reader.joinable()) reader.join();
    FreeMediaState(playback);
  }
  bool Open(const std::string& path) {
    AVFormatContext* fmt = nullptr;
    if (ff::avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return false;
    playback->FormatContext.reset(fmt);
    if (ff::avformat_find_stream_info(fmt, nullptr) < 0) return false;
    playback->AudioStreamIndex = ff::av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    playback->FileName = path;
    PacketQueueInit(playback->AudioQueue);
    playback->AudioQueue.TakenGate = &playback->ReaderGate;
    return playback->AudioStreamIndex >= 0;
  }
  // The subtitle stream only: its packets are queued, the others read and dropped.
  bool OpenSubtitles(const std::string& path) {
    AVFormatContext* fmt = nullptr;
    if (ff::avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return false;
    playback->FormatContext.reset(fmt);
    if (ff::avformat_find_stream_info(fmt, nullptr) < 0) return false;
    playback->SubtitleStreamIndex = ff::av_find_best_stream(fmt, AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
    playback->FileName = path;
    PacketQueueInit(playback->SubtitleQueue);
    playback->SubtitleQueue.TakenGate = &playback->ReaderGate;
    return playback->SubtitleStreamIndex >= 0;
  }
  void Start() {
    TDemuxerSinks sinks;
    sinks.PictureReady = [] {};
    sinks.PictureToCome = [] {};
    sinks.SeekCarriedOut = [this](int64_t generation, bool failed) {
      std::lock_guard<std::mutex> g(lock);
      seeks.emplace_back(generation, failed);
    };
    sinks.Error = [this](const std::string& t) {
      std::lock_guard<std::mutex> g(lock);
      errors.push_back(t);
    };
    sinks.Info = [this](const std::string& t) {
      std::lock_guard<std::mutex> g(lock);
      infos.push_back(t);
    };
    reader = std::thread([this, sinks] { RunDemuxer(playback, sinks); });
  }
  // Takes what is queued; true once the reader says the input ended.
  bool DrainUntilEnded() {
    TQueuedPacket pkt;
    while (PacketQueueGet(playback->AudioQueue, pkt, false) > 0) {
      if (IsFlushPacket(pkt.get()))
        ++flushes;
      else
        ++taken;
    }
    return playback->Input.Is(TStreamPhase::Ended);
  }
  template <class T>
  T Copy(const T& v) {
    std::lock_guard<std::mutex> g(lock);
    return v;
  }
};

class DemuxerTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string err;
    if (!test::LoadPlayerLibraries(&err)) GTEST_FAIL() << err;
  }
};

TEST_F(DemuxerTest, ReadsToTheEndOnceAndASeekStartsOver) {
  DemuxerRig rig;
  ASSERT_TRUE(rig.Open(test::MediaFile(std::string(fx::kAudioFlac))));
  rig.Start();
  ASSERT_TRUE(test::WaitUntil([&] { return rig.DrainUntilEnded(); }));
  const int firstRun = rig.taken;
  EXPECT_GT(firstRun, 10);
  // Ended stays ended: the end of the file is told once.
  ASSERT_TRUE(test::WaitUntil([&] { return !rig.Copy(rig.infos).empty(); }));
  EXPECT_EQ(rig.Copy(rig.infos), std::vector<std::string>{"reach end of file: " + rig.playback->FileName});

  rig.playback->Seek.Post({0, 1, 0, 7}, false);
  rig.playback->ReaderGate.Notify();
  ASSERT_TRUE(test::WaitUntil([&] { return !rig.Copy(rig.seeks).empty(); }));
  EXPECT_EQ(rig.Copy(rig.seeks), (std::vector<std::pair<int64_t, bool>>{{7, false}}));
  EXPECT_FALSE(rig.playback->Seek.Pending()) << "no longer pending once reported";
  EXPECT_EQ(PacketQueueGeneration(rig.playback->AudioQueue), 7) << "what is read now belongs to the seek";

  rig.taken = 0;
  ASSERT_TRUE(test::WaitUntil([&] { return rig.DrainUntilEnded() && rig.taken > 0; }));
  EXPECT_EQ(rig.flushes, 1) << "the seek's flush packet";
  EXPECT_EQ(rig.taken, firstRun) << "read again from the start";
  ASSERT_TRUE(test::WaitUntil([&] { return rig.Copy(rig.infos).size() == 2; })) << "the end is told again";
  EXPECT_TRUE(rig.Copy(rig.errors).empty());
}

TEST_F(DemuxerTest, ReadsAFewSecondsOfCompressedSoundAheadNotTheWholeFile) {
  // Four seconds of MP3 weigh far less than the byte threshold: by bytes
  // alone the whole file would be read ahead.
  DemuxerRig rig;
  ASSERT_TRUE(rig.Open(test::MediaFile(std::string(fx::kAudioMp3))));
  const AVRational tb = rig.playback->FormatContext->streams[rig.playback->AudioStreamIndex]->time_base;
  auto queuedSeconds = [&] { return double(PacketQueueDuration(rig.playback->AudioQueue)) * av_q2d(tb); };
  rig.Start();
  ASSERT_TRUE(test::WaitUntil([&] { return queuedSeconds() >= 2.0; }));
  EXPECT_FALSE(test::WaitUntil([&] { return rig.playback->Input.Is(TStreamPhase::Ended) || queuedSeconds() > 2.5; },
                               std::chrono::milliseconds(500)))
      << "read on to " << queuedSeconds() << " s";
  EXPECT_LT(PacketQueueSize(rig.playback->AudioQueue), 327680);
  // Taking the packets lets it read on to the end.
  ASSERT_TRUE(test::WaitUntil([&] { return rig.DrainUntilEnded(); }));
  EXPECT_GT(rig.taken, 100);
}

// A seek lands on the key picture before its target, past the packet of a
// line that began earlier and is still on at the target. Asked before the
// reader has read anything (as a seek right after the open may be), that line
// still reaches the subtitle queue, along with the rest.
TEST_F(DemuxerTest, ASeekReadsTheTextLinesStillShownAtItsTarget) {
  for (std::string_view file : {fx::kAssMkv, fx::kSubripMkv}) {
    SCOPED_TRACE(std::string(file));
    DemuxerRig rig;
    ASSERT_TRUE(rig.OpenSubtitles(test::MediaFile(std::string(file))));
    const AVRational tb = rig.playback->FormatContext->streams[rig.playback->SubtitleStreamIndex]->time_base;
    const double lineStart = fx::kTextLines[0].start_seconds, target = lineStart + 0.5;
    ASSERT_LT(target, fx::kTextLines[0].end_seconds);
    rig.playback->Seek.Post({int64_t(target * 1e6), 0, AVSEEK_FLAG_BACKWARD, 3}, true);
    rig.Start();
    std::vector<double> starts;
    bool flushed = false;
    ASSERT_TRUE(test::WaitUntil([&] {
      TQueuedPacket pkt;
      while (PacketQueueGet(rig.playback->SubtitleQueue, pkt, false) > 0) {
        if (IsFlushPacket(pkt.get()))
          flushed = true;
        else if (flushed)
          starts.push_back(double(pkt->pts) * av_q2d(tb));
      }
      return rig.playback->Input.Is(TStreamPhase::Ended);
    }));
    auto has = [&](double t) {
      return std::any_of(starts.begin(), starts.end(), [&](double s) { return std::abs(s - t) < 0.01; });
    };
    EXPECT_TRUE(has(lineStart)) << "the line on at the target";
    EXPECT_TRUE(has(fx::kTextLines[1].start_seconds)) << "the line after it";
  }
}

}  // namespace
}  // namespace zv
