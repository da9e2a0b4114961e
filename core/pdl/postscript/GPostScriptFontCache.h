// The PostScript back end's per-job downloaded-font bookkeeping: the record
// of a font it put on the printer, the counted reference to it, the cache of
// those references (with a set of numbers the back end marks and a cursor for
// walking the cache), and the allocator that maps character codes above 255
// onto download codes.
#pragma once

#include <cstdint>

#include "fonts/GDownloadedFontBase.h"
#include "foundation/GCodeAllocatorBase.h"
#include "foundation/GSparseBitSet.h"

class GPostScriptDownloadedFontImp : public GDownloadedFontImpBase {
 public:
  explicit GPostScriptDownloadedFontImp(GPdlDevice* owner) : GDownloadedFontImpBase(owner) {}
  int32_t userWord = 0;
  int16_t userShort = 0;
};

class GPostScriptDownloadedFont : public GDownloadedFontBase {
 public:
  // A new record owned by `owner` (the back end).
  explicit GPostScriptDownloadedFont(GPdlDevice* owner);
  // Another reference to `record`.
  explicit GPostScriptDownloadedFont(GPostScriptDownloadedFontImp* record);
  GDownloadedFontBase* Clone() const override;
  int32_t GetUserWord() const;
  void SetUserWord(int32_t value);
  int16_t GetUserShort() const;
  void SetUserShort(int16_t value);
};

class GPostScriptFontCache : public GDownloadedFontCacheBase {
 public:
  // As the PCL XL lookup, except that a TrueType record made for a request
  // whose word B is 4 serves only a font with the same effective italic and
  // effective weight. A face sent as Type 42 (kind 4) serves every size and
  // angle of the face under the same rule as a kind-3 record: a Type 42
  // font is scaled and turned when it is selected, so one download serves
  // them all, where a download per size would send the face's outlines
  // (and hold a copy of them) once per size.
  GDownloadedFontBase* Lookup(const GFontBase& font) override;
  // Releases every record, then empties the number set.
  void ReleaseAll() override;

  int IsMarked(uint32_t number) const { return marked_.Test(number); }
  void Mark(uint32_t number) { marked_.Set(number); }

  // The walk: First puts the cursor on the head and answers its reference
  // (null for an empty cache); Next moves the cursor to its successor and
  // answers that reference, or answers null and leaves the cursor where it
  // is when there is no successor (or no cursor). The references stay the
  // cache's. Adding nodes during a walk is safe; they are visited.
  GDownloadedFontBase* First();
  GDownloadedFontBase* Next();

 private:
  GSparseBitSet marked_;
  const Node* cursor_ = nullptr;
};

// Codes 0x0000-0x00FF pass through. Others get download codes whose low byte
// is 0x21-0xFF, in order of first use: 0x121, 0x122 ... 0x1FF, 0x221 ...
class GPostScriptCodeAllocator : public GCodeAllocatorBase {
 public:
  // Next code + 1; with the high-codes flag set, a next code that becomes
  // 0x80 jumps to 0x8000. Answers the value before the jump.
  uint16_t AdvanceNextCode() override;
  void SetHighCodes(int32_t flag) { highCodes_ = flag; }
  int32_t GetHighCodes() const { return highCodes_; }

 protected:
  bool PassesThrough(uint16_t code) const override;
  // A next code whose low byte is 0 first grows by 0x21.
  uint16_t AssignCode() override;

 private:
  int32_t highCodes_ = 0;
};
