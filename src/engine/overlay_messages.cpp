// The texts of the on-screen messages.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/text_overlay.h"

namespace zv {

std::string SeekMessage(int64_t positionMs, int64_t durationMs) {
  auto clock = [](int64_t ms) {
    if (ms < 0) ms = 0;
    const int64_t s = ms / 1000;
    char buf[32];
    snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", (long long)(s / 3600), (long long)(s / 60 % 60),
             (long long)(s % 60));
    return std::string(buf);
  };
  return durationMs > 0 ? clock(positionMs) + " / " + clock(durationMs) : clock(positionMs);
}

std::string VolumeMessage(int volume, int maxVolume) {
  const int pct = maxVolume > 0 ? int(std::lround(100.0 * std::clamp(volume, 0, maxVolume) / maxVolume)) : 0;
  return "Volume " + std::to_string(pct) + "%";
}

}  // namespace zv
