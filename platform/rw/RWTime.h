// A moment in time to the second.
// Stand-in difference: counts seconds from 1970-01-01 00:00 UTC (not 1901) in
// 64 bits; only construction, the current time, the count and comparison.
#pragma once

#include <compare>
#include <cstdint>

class RWTime {
 public:
  explicit RWTime(uint64_t seconds) : seconds_(seconds) {}
  static RWTime currentTime();

  uint64_t seconds() const { return seconds_; }

  friend bool operator==(const RWTime& a, const RWTime& b) = default;
  friend auto operator<=>(const RWTime& a, const RWTime& b) = default;

 private:
  uint64_t seconds_;
};
