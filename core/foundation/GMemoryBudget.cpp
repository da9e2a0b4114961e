/*
 * Counts bytes in use against a limit. With 100 allowed and 90 used, Reserve(10) and Reserve(20)
 * both end at 100 used and answer 0, so only an earlier GetAvailable tells them apart.
 */
#include "foundation/GMemoryBudget.h"

uint32_t GMemoryBudget::Reserve(uint32_t n) {
  if (GetAvailable() < n) {
    used_ = limit_;
    return 0;
  }
  used_ += n;
  return GetAvailable();
}

uint32_t GMemoryBudget::Release(uint32_t n) {
  used_ = n > used_ ? 0 : used_ - n;
  return GetAvailable();
}

uint32_t GMemoryBudget::SetLimit(uint32_t limit) {
  limit_ = limit;
  used_ = 0;
  return limit_;
}

uint32_t GMemoryBudget::Reset() {
  used_ = 0;
  return limit_;
}

uint32_t GMemoryBudget::GetAvailable() const { return used_ > limit_ ? 0 : limit_ - used_; }
