// GPclPatternCache: the PCL user-defined patterns a PCL 5e job has
// downloaded, in 256 slots whose pattern IDs are slot + 1.
//
// A grey-level pattern stands for every grey its dither bits give alike (a
// range low <= grey < high) and is looked up again; a raster pattern (a
// paint's bitmap) always takes a new slot. Slots are handed out in a ring,
// so the 257th pattern of a job takes ID 1 again and the printer replaces
// the pattern it had under that ID.
#pragma once

#include <cstdint>

class GPcl5e;
class GRasterPaint;

class GPclPatternCache {
 public:
  static constexpr int32_t kSlots = 256;
  static constexpr uint8_t kFree = 0;
  static constexpr uint8_t kGreyLevel = 1;
  static constexpr uint8_t kRaster = 2;

  struct Entry {
    uint8_t kind = kFree;
    uint8_t low = 0;
    uint8_t high = 0;
    uint8_t objectType = 0;
  };

  explicit GPclPatternCache(GPcl5e* owner) : owner_(owner) {}

  // The pattern ID for grey (59 green + 30 red + 11 blue) / 100, downloaded
  // as a dither pattern of the job's matrix when no entry covers it.
  int32_t GetGreyPattern(uint8_t red, uint8_t green, uint8_t blue);
  // Downloads the paint's bitmap under a new slot; its pattern ID.
  int32_t GetRasterPattern(GRasterPaint* paint);
  // The object type a pattern was written under (0 when unknown).
  uint8_t ObjectTypeOf(int32_t patternId) const;

  const Entry& At(int32_t slot) const { return entries_[slot]; }
  int32_t GetUsedCount() const { return usedCount_; }

 private:
  int32_t TakeSlot();

  GPcl5e* owner_;
  Entry entries_[kSlots];
  int32_t usedCount_ = 0;
  int32_t nextSlot_ = 0;
};
