// The random clip path of the clip benchmarks: N points anywhere on a Letter
// page at 600 dpi, in whole pixels, from a fixed seed.
#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

inline constexpr int32_t kClipBenchPageWidth = 5100;
inline constexpr int32_t kClipBenchPageHeight = 6600;

inline std::vector<std::pair<int32_t, int32_t>> RandomClipPoints(int64_t count) {
  std::mt19937 random(20261215);
  std::uniform_int_distribution<int32_t> x(0, kClipBenchPageWidth - 1);
  std::uniform_int_distribution<int32_t> y(0, kClipBenchPageHeight - 1);
  std::vector<std::pair<int32_t, int32_t>> points;
  for (int64_t i = 0; i < count; ++i) {
    const int32_t px = x(random);
    points.emplace_back(px, y(random));
  }
  return points;
}
