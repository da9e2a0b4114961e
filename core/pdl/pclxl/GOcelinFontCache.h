// The PCL XL back end's per-job downloaded-font bookkeeping: the record of a
// font it put on the printer, the counted reference to it, the cache of
// those references, and the allocator that maps character codes beyond the
// font's 8-bit range onto compact download codes.
#pragma once

#include <cstdint>

#include "fonts/GDownloadedFontBase.h"
#include "foundation/GCodeAllocatorBase.h"

class GOcelinDownloadedFontImp : public GDownloadedFontImpBase {
 public:
  explicit GOcelinDownloadedFontImp(GPdlDevice* owner) : GDownloadedFontImpBase(owner) {}
  int32_t userWord = 0;
};

class GOcelinDownloadedFont : public GDownloadedFontBase {
 public:
  // A new record owned by `owner` (the back end).
  explicit GOcelinDownloadedFont(GPdlDevice* owner);
  // Another reference to `record`.
  explicit GOcelinDownloadedFont(GOcelinDownloadedFontImp* record);
  GDownloadedFontBase* Clone() const override;
  int32_t GetUserWord() const;
  void SetUserWord(int32_t value);
};

class GOcelinFontCache : public GDownloadedFontCacheBase {
 public:
  GDownloadedFontBase* Lookup(const GFontBase& font) override;
};

// Codes 0x0000-0x00FF, 0x2000-0x20FF and 0xFF00-0xFFFF pass through; others
// get 0x100, 0x101, ... in order of first use, never a code in 0x2000-0x20FF.
class GOcelinCodeAllocator : public GCodeAllocatorBase {
 public:
  uint16_t AdvanceNextCode() override;
};
