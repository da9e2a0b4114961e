/*
 * Keeps track of the fonts a job has put on a PCL 5e printer. Several GPcl5eDownloadedFont
 * references can share one GPcl5eDownloadedFontImp: the IDs, header flags and delta X values live
 * in that shared record, while glyph entries belong to the single reference. IDs are drawn lazily,
 * on the first request, and Release later uses them to tell the owner which fonts to delete. The
 * code allocator stands apart from the records: it turns character codes into download codes and
 * moves its next code on at each assignment.
 */
#include "pdl/pcl5e/GPcl5eFontCache.h"

#include <mutex>
#include <new>

#include "graphics/GFontBase.h"
#include "pdl/GDownloadedFontLookup.h"
#include "pdl/pcl5e/GPcl5e.h"

namespace {

constexpr int32_t kFirstFontIdCounter = 1000;
constexpr int32_t kLastFontId = 32767;

std::mutex gFontIdLock;
int32_t gFontIdCounter = kFirstFontIdCounter;

int32_t DrawFontId() {
  const std::lock_guard<std::mutex> hold(gFontIdLock);
  gFontIdCounter = GPcl5eDownloadedFont::FontIdAfter(gFontIdCounter);
  return gFontIdCounter;
}

// Gives 0 to 255, so the result is always a valid index into the 256 blocks; code 0x1234 falls in
// block 0x12.
uint32_t BlockOf(uint16_t code) { return static_cast<uint32_t>(code) >> 8; }

}  // namespace

// ---------------------------------------------------------------------------
// GPcl5eDownloadedFontImp

GPcl5eDownloadedFontImp::GPcl5eDownloadedFontImp(GPcl5e* owner) : GDownloadedFontImpBase(owner) {}

void GPcl5eDownloadedFontImp::Release() {
  if (GetReservedBytes() == 0) return;
  // The record is made with a PCL 5e owner, or none.
  GPcl5e* backEnd = static_cast<GPcl5e*>(GetOwner());
  // With a whole-font ID set, the block IDs are not looked at. A null owner only skips the delete
  // calls; the bookkeeping still runs.
  if (pclFontId != 0) {
    if (backEnd != nullptr) backEnd->DeleteFont(pclFontId);
  } else {
    for (Block& block : blocks) {
      if (block.fontId == 0) continue;
      if (backEnd != nullptr) backEnd->DeleteFont(block.fontId);
      block.headerSent = 0;
    }
  }
  // The base release removes a font by name unless it is printer-resident;
  // PCL 5e fonts are gone by ID already, so the base sees a resident font.
  deltaX.clear();
  // The real kind is kept aside and put back, so that a font sent again after its release still
  // has the kind it was made with.
  const int32_t kind = GetKind();
  SetKind(kKindDeviceFont);
  GDownloadedFontImpBase::Release();
  SetKind(kind);
}

// ---------------------------------------------------------------------------
// GPcl5eDownloadedFont

int32_t GPcl5eDownloadedFont::FontIdAfter(int32_t id) {
  // Any value outside 1000 to 32766 restarts the range: 32767 and 0 both give 1001, while 1001
  // gives 1002.
  return id >= kLastFontId || id < kFirstFontIdCounter ? kFirstFontIdCounter + 1 : id + 1;
}

GPcl5eDownloadedFont::GPcl5eDownloadedFont(GPcl5e* owner)
    : GPcl5eDownloadedFont(new GPcl5eDownloadedFontImp(owner)) {}

// A failed allocation leaves the capacity at 0, equal to the count, so the first AddGlyphEntry
// tries to allocate again.
GPcl5eDownloadedFont::GPcl5eDownloadedFont(GPcl5eDownloadedFontImp* record)
    : GDownloadedFontBase(record),
      glyphEntries_(new (std::nothrow) GlyphEntry[kGlyphEntryStep]),
      glyphEntryCapacity_(glyphEntries_ ? kGlyphEntryStep : 0) {}

GDownloadedFontBase* GPcl5eDownloadedFont::Clone() const {
  return new GPcl5eDownloadedFont(&Record());
}

GPcl5eDownloadedFontImp& GPcl5eDownloadedFont::Record() const {
  return *static_cast<GPcl5eDownloadedFontImp*>(GetRecord());
}

int32_t GPcl5eDownloadedFont::GetUserWord() const { return Record().userWord; }

void GPcl5eDownloadedFont::SetUserWord(int32_t value) { Record().userWord = value; }

void GPcl5eDownloadedFont::SetFlagWord() { Record().flagWord = 1; }

void GPcl5eDownloadedFont::MarkBlockHeaderSent(uint16_t code) {
  Record().blocks[BlockOf(code)].headerSent = 1;
}

int32_t GPcl5eDownloadedFont::GetPclFontId() {
  int32_t& id = Record().pclFontId;
  if (id == 0) id = DrawFontId();
  return id;
}

int32_t GPcl5eDownloadedFont::GetBlockFontId(uint16_t code) {
  int32_t& id = Record().blocks[BlockOf(code)].fontId;
  if (id == 0) id = DrawFontId();
  return id;
}

int32_t GPcl5eDownloadedFont::IsBlockHeaderSent(uint16_t code) const {
  return Record().blocks[BlockOf(code)].headerSent;
}

void GPcl5eDownloadedFont::SetCharDeltaX(uint16_t code, uint16_t quarterDots) {
  Record().deltaX[code] = quarterDots;
}

int32_t GPcl5eDownloadedFont::GetCharDeltaX(uint16_t code) const {
  const auto& deltaX = Record().deltaX;
  const auto found = deltaX.find(code);
  return found != deltaX.end() ? found->second : -1;
}

int32_t GPcl5eDownloadedFont::AddGlyphEntry(uint16_t key, uint16_t first, uint16_t second) {
  if (glyphEntryCount_ == glyphEntryCapacity_) {
    const int32_t capacity = glyphEntryCapacity_ + kGlyphEntryStep;
    std::unique_ptr<GlyphEntry[]> grown(new (std::nothrow) GlyphEntry[capacity]);
    if (!grown) return 0;
    for (int32_t i = 0; i < glyphEntryCount_; ++i) grown[i] = glyphEntries_[i];
    glyphEntries_ = std::move(grown);
    glyphEntryCapacity_ = capacity;
  }
  glyphEntries_[glyphEntryCount_++] = GlyphEntry{key, first, second};
  return 1;
}

const GPcl5eDownloadedFont::GlyphEntry* GPcl5eDownloadedFont::FindGlyphEntry(uint16_t key) const {
  for (int32_t i = 0; i < glyphEntryCount_; ++i) {
    if (glyphEntries_[i].key == key) return &glyphEntries_[i];
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// GPcl5eFontCache

GDownloadedFontBase* GPcl5eFontCache::Lookup(const GFontBase& font) {
  // The lookup stores the match into the font; the font object is the
  // caller's to change.
  return LookUpDownloadedFont(*this, const_cast<GFontBase&>(font));
}

// ---------------------------------------------------------------------------
// GPcl5eCodeAllocator

GPcl5eCodeAllocator::GPcl5eCodeAllocator() : GCodeAllocatorBase(kPcl5ePageCount) {
  SetNextCode(kPcl5eFirstCode);
}

uint16_t GPcl5eCodeAllocator::AdvanceNextCode() {
  const uint16_t advanced = static_cast<uint16_t>(GetNextCode() + 1);
  SetNextCode(highCodes_ != 0 && advanced == 0x80 ? uint16_t{0x8000} : advanced);
  return advanced;
}

bool GPcl5eCodeAllocator::PassesThrough(uint16_t code) const { return code <= 0x007F; }

void GPcl5eCodeAllocator::Locate(uint16_t code, uint32_t* page, uint32_t* index) const {
  // Needs a code of 0x80 or more, since a smaller one would wrap below zero. 0x0080 gives page 0,
  // entry 0; 0xFFFF gives offset 0xFF7F, so page 255, entry 0x7F.
  const uint32_t offset = static_cast<uint32_t>(code) - 0x80;
  *page = offset >> 8;
  *index = offset & 0xFF;
}

uint16_t GPcl5eCodeAllocator::AssignCode() {
  // The result comes from the next code as it stood before the advance. The first one, 260, gives
  // 260 + 0x7F00 = 0x8004 with the flag set and 260 - 0x80 = 132 without it.
  const uint16_t next = GetNextCode();
  const uint16_t assigned = static_cast<uint16_t>(highCodes_ != 0 ? next + 0x7F00 : next - 0x80);
  AdvanceNextCode();
  return assigned;
}
