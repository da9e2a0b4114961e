// GMemoryBudget: bytes of printer memory in use against a limit.
//
// The printer-language device keeps one to decide how much it may download
// (fonts, patterns) before it must evict something. Usage never exceeds the
// limit and never drops below 0; every answer about what is available is
// limit - used, never negative.
#pragma once

#include <cstdint>

class GMemoryBudget {
 public:
  static constexpr uint32_t kDefaultLimit = 0x100000;  // 1 MiB

  GMemoryBudget() = default;
  explicit GMemoryBudget(uint32_t limit) : limit_(limit) {}
  GMemoryBudget(const GMemoryBudget& other) = default;
  GMemoryBudget& operator=(const GMemoryBudget& other) = default;

  bool operator==(const GMemoryBudget& other) const = default;

  // Takes n bytes and answers what is left; when fewer than n are available,
  // takes all that is left and answers 0.
  uint32_t Reserve(uint32_t n);
  // Gives n bytes back (all of them when n exceeds the usage); answers what
  // is available.
  uint32_t Release(uint32_t n);
  // A new limit with nothing in use; answers the limit.
  uint32_t SetLimit(uint32_t limit);
  // Nothing in use; answers the limit.
  uint32_t Reset();
  uint32_t GetAvailable() const;
  uint32_t GetLimit() const { return limit_; }
  uint32_t GetUsed() const { return used_; }

 private:
  uint32_t used_ = 0;
  uint32_t limit_ = kDefaultLimit;
};
