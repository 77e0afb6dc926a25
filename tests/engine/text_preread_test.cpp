#include "engine/text_preread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../tools/fixture_list.h"
#include "runtime/entry_points.h"
#include "support/test_support.h"

namespace zv {
namespace {

namespace fx = zv::fixtures;

// The starts (s) of the packets read before a seek to target in a file's
// best subtitle stream.
std::vector<double> StartsBefore(std::string_view file, double target, size_t maxPackets = kTextLookBackPackets,
                                 int64_t maxBytes = kTextLookBackBytes) {
  std::vector<double> out;
  AVFormatContext* ic = nullptr;
  if (ff::avformat_open_input(&ic, test::MediaFile(std::string(file)).c_str(), nullptr, nullptr) < 0) {
    ADD_FAILURE() << "cannot open " << file;
    return out;
  }
  AVInputPtr owner(ic);
  EXPECT_GE(ff::avformat_find_stream_info(ic, nullptr), 0);
  const int index = ff::av_find_best_stream(ic, AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
  EXPECT_GE(index, 0);
  const double tb = av_q2d(ic->streams[index]->time_base);
  for (const AVPacketPtr& p : ReadTextPacketsBefore(ic, index, int64_t(target * 1e6), kTextLookBack, maxBytes,
                                                    maxPackets, [] { return false; }))
    out.push_back(std::round(double(p->pts) * tb * 100) / 100);
  return out;
}

class TextPreread : public ::testing::Test {
protected:
  void SetUp() override {
    std::string err;
    if (!test::LoadPlayerLibraries(&err)) GTEST_FAIL() << err;
  }
};

TEST_F(TextPreread, KeepsTheLinesBeforeTheTargetNearestFirstWithinItsBounds) {
  const double first = fx::kTextLines[0].start_seconds, second = fx::kTextLines[1].start_seconds;
  struct Case {
    std::string_view file;
    double target;
    size_t maxPackets;
    std::vector<double> want;
  } cases[] = {
      {fx::kSubripMkv, first + 0.5, kTextLookBackPackets, {first}},
      {fx::kAssMkv, first + 0.5, kTextLookBackPackets, {first}},
      {fx::kSubripMkv, second + 0.2, kTextLookBackPackets, {first, second}},
      // Over the bound the ones nearest the target stay: they are the ones on.
      {fx::kSubripMkv, second + 0.2, 1, {second}},
      {fx::kSubripMkv, first - 0.5, kTextLookBackPackets, {}},
      // Bitmap subtitles are not looked for.
      {fx::kDvdSubMkv, 1.5, kTextLookBackPackets, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.target));
    EXPECT_EQ(StartsBefore(c.file, c.target, c.maxPackets), c.want);
  }
  // Not past the bytes it may read: here not even the first line's.
  EXPECT_EQ(StartsBefore(fx::kSubripMkv, second + 0.2, kTextLookBackPackets, 1), std::vector<double>{});
}

}  // namespace
}  // namespace zv
