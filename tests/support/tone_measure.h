#pragma once
// Reading what SDL's disk sound driver wrote (interleaved signed 16-bit
// samples) and telling the fixtures' tones apart in it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zv::test {

// Seconds of sound the file holds at rate Hz and channels channels (0 before
// SDL made it): how much the device took, where the driver paces in real time.
inline double WrittenSeconds(const std::string& path, int rate, int channels) {
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(path, ec);
  return ec || rate <= 0 || channels <= 0 ? 0.0 : double(bytes) / (double(rate) * channels * 2);
}

inline std::vector<int16_t> ReadSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> out(bytes.size() / 2);
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 2);  // a file SDL has only just made is empty
  return out;
}

// Power of frequency hz in count samples of channel `channel` (of `channels`) from `first`.
inline double ToneEnergy(const std::vector<int16_t>& s, size_t first, size_t count, int channel, int channels,
                         int rate, double hz) {
  const double w = 2 * M_PI * hz / rate;
  double re = 0, im = 0;
  const size_t frames = s.size() / size_t(channels);
  if (first > frames || count > frames - first) return 0;  // too short to judge: neither tone
  for (size_t i = 0; i < count; ++i) {
    const double v = s[(first + i) * channels + channel];
    re += v * std::cos(w * double(i));
    im += v * std::sin(w * double(i));
  }
  return re * re + im * im;
}

// The frame index of the first sample louder than the silence around the tone.
inline int64_t FirstSound(const std::vector<int16_t>& s, int channels) {
  for (size_t i = 0; i < s.size(); ++i)
    if (std::abs(s[i]) > 2000) return int64_t(i) / channels;
  return -1;
}

// 440 or 880 Hz (0 for neither): which of the two-track fixture's tones
// dominates a window of the left channel.
inline double DominantTone(const std::vector<int16_t>& s, size_t first, size_t count, int channels, int rate) {
  const double a = ToneEnergy(s, first, count, 0, channels, rate, 440);
  const double b = ToneEnergy(s, first, count, 0, channels, rate, 880);
  return a > 10 * b ? 440 : b > 10 * a ? 880 : 0;
}

}  // namespace zv::test
