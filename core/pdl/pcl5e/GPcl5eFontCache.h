// The PCL 5e back end's per-job downloaded-font bookkeeping: the record of a
// font it put on the printer (with the PCL font IDs under which it went, one
// for the whole font or one per 256-code block), the counted reference to it
// (with the glyph entries the back end noted for it), the cache of those
// references, and the allocator that maps character codes above 127 onto
// download codes.
//
// PCL font IDs come from one process-wide counter shared by every record: the
// first is 1001, and they stay within 0-32767 (the range a PCL font ID
// command takes): after 32767 the counter starts again at 1001. The counter
// is taken under a lock, so back ends on different threads never receive the
// same ID from one step.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "fonts/GDownloadedFontBase.h"
#include "foundation/GCodeAllocatorBase.h"

class GPcl5e;

class GPcl5eDownloadedFontImp : public GDownloadedFontImpBase {
 public:
  static constexpr uint32_t kBlockCount = 256;
  struct Block {
    int32_t fontId = 0;  // 0 until first asked for
    int32_t headerSent = 0;
  };

  // `owner` (may be null) deletes the fonts on Release; see the base.
  explicit GPcl5eDownloadedFontImp(GPcl5e* owner);

  // Nothing when no bytes are reserved. Otherwise the owner deletes the
  // font under its PCL font ID when one was assigned, else under every
  // assigned block font ID, and every block's header-sent flag is cleared;
  // then memory, glyph count and downloaded characters are released as in
  // the base. The name is not used, and the IDs stay with the record.
  void Release() override;

  int32_t userWord = 0;
  int32_t pclFontId = 0;  // 0 until first asked for
  Block blocks[kBlockCount];
  int32_t flagWord = 0;
  // The delta X (quarter dots) each downloaded block character went with;
  // forgotten on release.
  std::unordered_map<uint16_t, uint16_t> deltaX;
};

class GPcl5eDownloadedFont : public GDownloadedFontBase {
 public:
  struct GlyphEntry {
    uint16_t key;  // a character code
    uint16_t first;
    uint16_t second;
  };
  static constexpr int32_t kGlyphEntryStep = 256;

  // The next PCL font ID after `id`: id + 1, and 1001 again after 32767.
  static int32_t FontIdAfter(int32_t id);

  // A new record owned by `owner` (the back end).
  explicit GPcl5eDownloadedFont(GPcl5e* owner);
  // Another reference to `record`, with no glyph entries.
  explicit GPcl5eDownloadedFont(GPcl5eDownloadedFontImp* record);
  // A reference to the same record, with no glyph entries of its own.
  GDownloadedFontBase* Clone() const override;

  int32_t GetUserWord() const;
  void SetUserWord(int32_t value);

  // Sets the record's flag word to 1.
  virtual void SetFlagWord();
  // Sets the header-sent flag of block code >> 8.
  virtual void MarkBlockHeaderSent(uint16_t code);
  // The record's PCL font ID, drawn from the counter on the first call.
  virtual int32_t GetPclFontId();
  // The PCL font ID of block code >> 8, drawn from the counter on the first
  // call.
  virtual int32_t GetBlockFontId(uint16_t code);
  virtual int32_t IsBlockHeaderSent(uint16_t code) const;
  // The delta X (quarter dots) block character `code` went to the printer
  // with, which moves the printer's cursor after it prints; -1 when none
  // was noted since the record was last released.
  void SetCharDeltaX(uint16_t code, uint16_t quarterDots);
  int32_t GetCharDeltaX(uint16_t code) const;

  // Appends an entry, growing the array by kGlyphEntryStep when it is full;
  // 1, or 0 (nothing added, the entries as they were) when it cannot grow.
  int32_t AddGlyphEntry(uint16_t key, uint16_t first, uint16_t second);
  // The first entry with `key`, or null. Valid until the next AddGlyphEntry.
  const GlyphEntry* FindGlyphEntry(uint16_t key) const;
  int32_t GetGlyphEntryCount() const { return glyphEntryCount_; }

 private:
  GPcl5eDownloadedFontImp& Record() const;

  std::unique_ptr<GlyphEntry[]> glyphEntries_;
  int32_t glyphEntryCapacity_ = 0;
  int32_t glyphEntryCount_ = 0;
};

class GPcl5eFontCache : public GDownloadedFontCacheBase {
 public:
  GDownloadedFontBase* Lookup(const GFontBase& font) override;
};

// Codes 0x0000-0x007F pass through. Others get download codes in order of
// first use: next code + 0x7F00 with the high-codes flag set (from 0x8004 on
// a new allocator, from 0x8000 after Reset), next code - 0x80 without it.
class GPcl5eCodeAllocator : public GCodeAllocatorBase {
 public:
  static constexpr uint32_t kPcl5ePageCount = 256;
  static constexpr uint16_t kPcl5eFirstCode = 260;

  GPcl5eCodeAllocator();
  // Next code + 1; with the high-codes flag set, a next code that becomes
  // 0x80 jumps to 0x8000. Answers the value before the jump.
  uint16_t AdvanceNextCode() override;
  void SetHighCodes(int32_t flag) { highCodes_ = flag; }
  int32_t GetHighCodes() const { return highCodes_; }

 protected:
  bool PassesThrough(uint16_t code) const override;
  // Page (c - 0x80) >> 8, entry (c - 0x80) & 0xFF: 256 pages.
  void Locate(uint16_t code, uint32_t* page, uint32_t* index) const override;
  uint16_t AssignCode() override;

 private:
  int32_t highCodes_ = 1;
};
