/*
 * Keeps track of the fonts already downloaded to the PostScript device and hands out the codes
 * that downloads use. A GPostScriptDownloadedFont is a thin handle on a record, where its user
 * values live. The cache's lookup tries the general match first, then widens the search to
 * TrueType downloads and gives the requesting font a clone of the handle it finds. The code
 * allocator is a running counter that steps over the ranges to be kept clear.
 */
#include "pdl/postscript/GPostScriptFontCache.h"

#include "graphics/GFontBase.h"
#include "pdl/GDownloadedFontLookup.h"

GPostScriptDownloadedFont::GPostScriptDownloadedFont(GPdlDevice* owner)
    : GDownloadedFontBase(new GPostScriptDownloadedFontImp(owner)) {}

GPostScriptDownloadedFont::GPostScriptDownloadedFont(GPostScriptDownloadedFontImp* record)
    : GDownloadedFontBase(record) {}

// Copies the handle and not the record: a user word set through a clone is also seen through the
// original.
GDownloadedFontBase* GPostScriptDownloadedFont::Clone() const {
  return new GPostScriptDownloadedFont(static_cast<GPostScriptDownloadedFontImp*>(GetRecord()));
}

int32_t GPostScriptDownloadedFont::GetUserWord() const {
  return static_cast<const GPostScriptDownloadedFontImp*>(GetRecord())->userWord;
}

void GPostScriptDownloadedFont::SetUserWord(int32_t value) {
  static_cast<GPostScriptDownloadedFontImp*>(GetRecord())->userWord = value;
}

int16_t GPostScriptDownloadedFont::GetUserShort() const {
  return static_cast<const GPostScriptDownloadedFontImp*>(GetRecord())->userShort;
}

void GPostScriptDownloadedFont::SetUserShort(int16_t value) {
  static_cast<GPostScriptDownloadedFontImp*>(GetRecord())->userShort = value;
}

namespace {

// GetDownloadKinds: the font can go as TrueType outlines.
constexpr int32_t kCanGoAsTrueType = 2;

// A TrueType download made for a request with word B 4 carries the request's
// simulated styles, so it serves only fonts that simulate the same ones.
bool SameSimulatedStyles(const GDownloadedFontCacheBase::Node& node, const GFontBase& font) {
  if (node.request.wordB != 4) return true;
  const FontRequest& request = font.GetRequest();
  return node.request.effectiveItalic == request.effectiveItalic &&
         node.request.effectiveWeight == request.effectiveWeight;
}

}  // namespace

GDownloadedFontBase* GPostScriptFontCache::Lookup(const GFontBase& font) {
  // The lookup stores the match into the font; the font object is the
  // caller's to change.
  auto& wanted = const_cast<GFontBase&>(font);
  if (GDownloadedFontBase* found = LookUpDownloadedFont(*this, wanted, SameSimulatedStyles))
    return found;
  const FontDescription& description = font.GetDescription();
  if (font.GetRequest().IsDeviceFont() || (font.GetDownloadKinds() & kCanGoAsTrueType) == 0)
    return nullptr;
  // Second try, for fonts that can go as TrueType outlines. Only the fields compared below have to
  // agree, so fonts that differ elsewhere in their description share one download.
  for (const Node* node = GetHead(); node != nullptr; node = node->next) {
    if (node->font == nullptr ||
        node->font->GetKind() != GDownloadedFontImpBase::kKindTrueTypeSecondForm)
      continue;
    const FontDescription& held = node->description;
    if (held.faceName != description.faceName || held.italic != description.italic ||
        held.weight != description.weight || held.charsetCode != description.charsetCode ||
        held.vertical != description.vertical || !SameSimulatedStyles(*node, font))
      continue;
    GDownloadedFontBase* clone = node->font->Clone();
    wanted.SetDownloadedFont(clone);
    return clone;
  }
  return nullptr;
}

void GPostScriptFontCache::ReleaseAll() {
  GDownloadedFontCacheBase::ReleaseAll();
  marked_.Clear();
}

GDownloadedFontBase* GPostScriptFontCache::First() {
  cursor_ = GetHead();
  return cursor_ != nullptr ? cursor_->font : nullptr;
}

// Returns null until First has set the cursor. At the last entry the cursor stays put, so further
// calls keep returning null. The cache has a single cursor, so two walks cannot overlap.
GDownloadedFontBase* GPostScriptFontCache::Next() {
  if (cursor_ == nullptr || cursor_->next == nullptr) return nullptr;
  cursor_ = cursor_->next;
  return cursor_->font;
}

// With highCodes_ set, the counter jumps from 0x7F to 0x8000, which AssignCode then turns into
// 0x8021. The return value is the plain successor, 0x80 in that case.
uint16_t GPostScriptCodeAllocator::AdvanceNextCode() {
  const uint16_t advanced = static_cast<uint16_t>(GetNextCode() + 1);
  SetNextCode(highCodes_ != 0 && advanced == 0x80 ? uint16_t{0x8000} : advanced);
  return advanced;
}

bool GPostScriptCodeAllocator::PassesThrough(uint16_t code) const { return code <= 0x00FF; }

// Testing for a low byte of 0 is enough because codes rise one at a time: after 0xFF comes 0x100,
// which becomes 0x121.
uint16_t GPostScriptCodeAllocator::AssignCode() {
  // Download codes keep clear of low bytes 0x00-0x20 in every block.
  if ((GetNextCode() & 0xFF) == 0) SetNextCode(static_cast<uint16_t>(GetNextCode() + 0x21));
  const uint16_t assigned = GetNextCode();
  AdvanceNextCode();
  return assigned;
}
