/*
 * Implements the counted reference to a soft-font record, the cache lookup and the step of the
 * code allocator; clones share one record, so a user word set through one is read through the
 * others.
 */
#include "pdl/pclxl/GOcelinFontCache.h"

#include "graphics/GFontBase.h"
#include "pdl/GDownloadedFontLookup.h"

GOcelinDownloadedFont::GOcelinDownloadedFont(GPdlDevice* owner)
    : GDownloadedFontBase(new GOcelinDownloadedFontImp(owner)) {}

GOcelinDownloadedFont::GOcelinDownloadedFont(GOcelinDownloadedFontImp* record)
    : GDownloadedFontBase(record) {}

GDownloadedFontBase* GOcelinDownloadedFont::Clone() const {
  return new GOcelinDownloadedFont(static_cast<GOcelinDownloadedFontImp*>(GetRecord()));
}

int32_t GOcelinDownloadedFont::GetUserWord() const {
  return static_cast<const GOcelinDownloadedFontImp*>(GetRecord())->userWord;
}

void GOcelinDownloadedFont::SetUserWord(int32_t value) {
  static_cast<GOcelinDownloadedFontImp*>(GetRecord())->userWord = value;
}

GDownloadedFontBase* GOcelinFontCache::Lookup(const GFontBase& font) {
  // The lookup stores the match into the font; the font object is the
  // caller's to change.
  return LookUpDownloadedFont(*this, const_cast<GFontBase&>(font));
}

// From 0x1FFF it returns 0x2000 but stores 0x2100, which carries the counter over the pass-through
// block; at other values the stored and returned codes agree.
uint16_t GOcelinCodeAllocator::AdvanceNextCode() {
  uint16_t next = static_cast<uint16_t>(GetNextCode() + 1);
  const uint16_t advanced = next;
  if (next == 0x2000) next = 0x2100;
  SetNextCode(next);
  return advanced;
}
