/*
 * Reads a TrueType font through raw table calls (GetRawTableLength, ReadTablePart, ReadWholeTable)
 * and keeps what it has read in a table cache, a glyph cache and a few remembered header values. A
 * query turns a table index into a tag, looks in the cache and goes to the font only if the table
 * is not there. Glyph lookups use "loca" to find a range in "glyf". Newly stored tables, glyphs
 * and header values bump the revision. The methods do not take the lock themselves: a caller
 * brackets them with Lock and Unlock, as GTTFontFile does.
 */
#include "fonts/GTTFontFileImpBase.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "device/GFatalError.h"
#include "device/GLockBase.h"
#include "device/GOSFactory.h"
#include "fonts/GTTBytesPriv.h"
#include "fonts/GTTTableCache.h"
#include "foundation/GByteBuffer.h"

namespace {

// The position in this list is the table index used throughout, so the order must match the index
// constants. Each entry is four characters and a terminator; shorter names are padded with a
// space, as in "cvt ".
constexpr char kTags[GTTFontFileImpBase::kTableCount][5] = {
    "cmap", "head", "glyf", "loca", "maxp", "mort", "name", "OS/2", "post",
    "cvt ", "edt0", "edt1", "cryp", "fpgm", "gdir", "hdmx", "hhea", "hmtx",
    "vhea", "vmtx", "kern", "LTSH", "GSUB", "prep", "PCLT"};

constexpr uint32_t kDownloadTables[] = {GTTFontFileImpBase::kCmap, GTTFontFileImpBase::kGlyf,
                                        GTTFontFileImpBase::kHead, GTTFontFileImpBase::kHhea,
                                        GTTFontFileImpBase::kHmtx, GTTFontFileImpBase::kLoca,
                                        GTTFontFileImpBase::kMaxp, GTTFontFileImpBase::kName,
                                        GTTFontFileImpBase::kPost, GTTFontFileImpBase::kOs2};

// These are positions in kTags: 0 is "cmap", 4 is "maxp", 23 is "prep". Neither "glyf" (2) nor
// "loca" (3) is among them, so PreloadTables does not pull in all the outlines.
constexpr uint32_t kPreloadTables[] = {0, 4, 5, 6, 7, 9, 1, 13, 16, 17, 18, 19, 22, 23};

// Component flags of a composite glyph.
constexpr uint16_t kArgsAreWords = 0x0001;
// The three scale flags tell how many bytes follow a component's arguments: 2 for one scale, 4 for
// separate x and y scales, 8 for a two-by-two matrix.
constexpr uint16_t kHaveScale = 0x0008;
constexpr uint16_t kMoreComponents = 0x0020;
constexpr uint16_t kHaveXYScale = 0x0040;
constexpr uint16_t kHaveTwoByTwo = 0x0080;

// The code the platform glyph is built for: the double-byte and Unicode
// sets (and glyph indices) pass the glyph and the code; the others the code
// twice.
bool PassesGlyphIndex(int32_t charset) {
  return charset == GTTFontFileImpBase::kCharsetGlyphIndex || (charset >= 16 && charset <= 23);
}

void AddUnique(std::vector<uint32_t>* list, uint32_t value) {
  if (std::find(list->begin(), list->end(), value) == list->end()) list->push_back(value);
}

void RemoveValue(std::vector<uint32_t>* list, uint32_t value) {
  list->erase(std::remove(list->begin(), list->end(), value), list->end());
}

GByteBuffer* NewOwnedCopy(const uint8_t* data, size_t length) {
  // Empty data still gives a buffer object, so callers can tell an empty glyph (a buffer of length
  // 0) from a failure (null).
  if (length == 0) return new GByteBuffer(nullptr, 0, 1);
  auto* bytes = new (std::nothrow) uint8_t[length];
  if (bytes == nullptr) return nullptr;
  std::memcpy(bytes, data, length);
  return new GByteBuffer(bytes, static_cast<uint32_t>(length), 1);
}

}  // namespace

GTTFontFileImpBase::GTTFontFileImpBase(uint32_t fontId) : fontId_(fontId) {
  // Without an OS factory there is no lock object, and Lock and Unlock then only set and clear the
  // flag.
  if (GOSFactory* factory = GetOSFactory()) lock_ = factory->CreateLock();
}

GTTFontFileImpBase::~GTTFontFileImpBase() {
  delete tableCache_;
  delete lock_;
}

uint32_t GTTFontFileImpBase::TagOf(uint32_t index) {
  if (index >= kTableCount) return 0;
  uint32_t tag = 0;
  // The four characters are copied as they lie in memory, so the number depends on the byte order
  // of the machine: "cmap" becomes 0x70616D63 on a little-endian one. Compare tags only with
  // values built the same way.
  std::memcpy(&tag, kTags[index], 4);
  return tag;
}

void GTTFontFileImpBase::Lock() {
  if (lock_ != nullptr && lock_->Acquire() != 0) {
    ReportFatalError(kFatalShutdown, kErrorLockAcquire, "", __LINE__, "ttftfile");
  }
  // The flag is set after the lock is acquired and cleared before it is released, so it changes
  // only while the lock is held.
  locked_ = 1;
}

void GTTFontFileImpBase::Unlock() {
  locked_ = 0;
  if (lock_ != nullptr && lock_->Release() == GLockBase::kReleaseFailed) {
    ReportFatalError(kFatalShutdown, kErrorLockRelease, "", __LINE__, "ttftfile");
  }
}

void GTTFontFileImpBase::AddPendingDevice(uint32_t device) { AddUnique(&pending_, device); }
void GTTFontFileImpBase::RemovePendingDevice(uint32_t device) { RemoveValue(&pending_, device); }
int32_t GTTFontFileImpBase::IsPendingFor(uint32_t device) const {
  return std::find(pending_.begin(), pending_.end(), device) != pending_.end() ? 1 : 0;
}
void GTTFontFileImpBase::AddHolder(uint32_t device) { AddUnique(&holders_, device); }
void GTTFontFileImpBase::RemoveHolder(uint32_t device) { RemoveValue(&holders_, device); }

int32_t GTTFontFileImpBase::HasDownloadTables(void* font) {
  for (uint32_t index : kDownloadTables) {
    // One table that is absent or empty is enough to answer 0.
    if (GetTableLength(font, index) == 0) return 0;
  }
  return 1;
}

// A table stored with length 0 counts as cached too; that is how an absent table is remembered.
int32_t GTTFontFileImpBase::IsTableCached(uint32_t index) const {
  return tableCache_ != nullptr && tableCache_->IsPresent(index);
}

uint32_t GTTFontFileImpBase::GetTableLength(void* font, uint32_t index) {
  if (index >= kTableCount) return 0;
  if (IsTableCached(index)) return tableCache_->GetLength(index);
  return GetRawTableLength(font, TagOf(index));
}

void GTTFontFileImpBase::StoreTable(uint32_t index, std::vector<uint8_t> bytes) {
  if (tableCache_ == nullptr) tableCache_ = new GTTTableCache;
  tableCache_->Store(index, std::move(bytes));
  BumpRevision();
}

// Gives the whole range or nothing: the result is `length` or 0, and a short read counts as
// failure. `useCache` decides only whether a missing table may be loaded into the cache; a table
// already there is used either way.
uint32_t GTTFontFileImpBase::ReadTableBytes(void* font, uint32_t index, uint32_t offset,
                                            int32_t useCache, uint8_t* destination,
                                            uint32_t length) {
  if (index >= kTableCount || destination == nullptr || length == 0) return 0;
  if (IsTableCached(index)) {
    // A cached table is whole: a range outside it lies outside the table.
    if (!GFitsIn(offset, length, tableCache_->GetLength(index))) return 0;
    std::memcpy(destination, tableCache_->GetData(index) + offset, length);
    return length;
  }
  const uint32_t tag = TagOf(index);
  if (!useCache || !CanCacheTables()) {
    return ReadTablePart(font, tag, offset, destination, length) == length ? length : 0;
  }
  const uint32_t tableLength = GetRawTableLength(font, tag);
  if (tableLength == 0) {
    // The empty entry makes later calls stop at the cached branch, where no range of one byte or
    // more fits in length 0.
    StoreTable(index, {});
    return 0;
  }
  if (!GFitsIn(offset, length, tableLength)) return 0;
  // A table of this length or more is not cached; only the range asked for is read.
  if (tableLength >= kMaxCachedTableLength) {
    return ReadTablePart(font, tag, offset, destination, length) == length ? length : 0;
  }
  GByteBuffer* whole = nullptr;
  const uint32_t got = ReadWholeTable(font, tag, &whole, tableLength);
  // The entry must hold the full table, because the cached branch above takes its length as the
  // table's length.
  if (whole == nullptr || got < tableLength || whole->GetLength() < tableLength) {
    delete whole;
    return 0;
  }
  std::memcpy(destination, whole->GetData() + offset, length);
  StoreTable(index, std::vector<uint8_t>(whole->GetData(), whole->GetData() + tableLength));
  delete whole;
  return length;
}

// On success the caller owns the buffer object and deletes it. On failure, or for an absent table,
// the result is 0 and the buffer null.
uint32_t GTTFontFileImpBase::GetTable(void* font, uint32_t index, int32_t useCache,
                                      GByteBuffer** buffer) {
  *buffer = nullptr;
  if (index >= kTableCount) return 0;
  if (IsTableCached(index)) {
    // The new buffer is given the cache's own bytes with 0 as last argument, where NewOwnedCopy
    // passes 1 for bytes it allocated.
    const uint32_t length = tableCache_->GetLength(index);
    if (length == 0) return 0;
    *buffer = new GByteBuffer(const_cast<uint8_t*>(tableCache_->GetData(index)), length, 0);
    return length;
  }
  const uint32_t tag = TagOf(index);
  const uint32_t tableLength = GetRawTableLength(font, tag);
  const bool caching = useCache && CanCacheTables();
  if (tableLength == 0) {
    if (caching) StoreTable(index, {});
    return 0;
  }
  GByteBuffer* whole = nullptr;
  const uint32_t got = ReadWholeTable(font, tag, &whole, tableLength);
  if (whole == nullptr || got < tableLength || whole->GetLength() < tableLength) {
    delete whole;
    return 0;
  }
  if (caching && tableLength < kMaxCachedTableLength) {
    // The cache gets its own copy, because `whole` goes to the caller.
    StoreTable(index, std::vector<uint8_t>(whole->GetData(), whole->GetData() + tableLength));
  }
  *buffer = whole;
  return tableLength;
}

template <typename T>
int32_t GTTFontFileImpBase::ReadHeaderValue(void* font, uint32_t index, uint32_t offset,
                                            HeaderValue<T>* value) {
  // A value is read from the font once and then remembered. A failed read leaves `valid` unset, so
  // the next call tries again.
  if (value->valid) return 1;
  uint8_t bytes[2];
  if (ReadTableBytes(font, index, offset, 0, bytes, 2) != 2) return 0;
  // The cast gives the bytes their sign when T is signed: FF 38 is 65336 as uint16 and -200 as a
  // signed descender.
  value->value = static_cast<T>(GReadBigU16(bytes));
  value->valid = 1;
  BumpRevision();
  return 1;
}

uint8_t GTTFontFileImpBase::GetIndexToLocationFormat(void* font) {
  if (locaFormat_ != kFormatUnknown) return locaFormat_;
  uint8_t bytes[2];
  // The format is a big-endian 16-bit value, so its second byte holds the 0 or 1. If the read
  // fails the format stays unknown and is read again next time.
  if (ReadTableBytes(font, kHead, 50, 0, bytes, 2) == 2) locaFormat_ = bytes[1];
  return locaFormat_;
}

int32_t GTTFontFileImpBase::GetFontBox(void* font, int16_t box[4]) {
  uint8_t bytes[8];
  // The four signed values lie together in "head" from offset 36: xMin, yMin, xMax, yMax. Success
  // is reported as 8, the number of bytes read, not as 1.
  if (ReadTableBytes(font, kHead, 36, 0, bytes, 8) != 8) return 0;
  for (int i = 0; i < 4; ++i) box[i] = GReadBigS16(bytes + 2 * i);
  return 8;
}

int32_t GTTFontFileImpBase::GetGlyphCount(void* font, uint16_t* count) {
  if (!ReadHeaderValue(font, kMaxp, 4, &glyphCount_)) return 0;
  *count = glyphCount_.value;
  return 1;
}

int32_t GTTFontFileImpBase::GetTypoDescender(void* font, int16_t* descender) {
  if (!ReadHeaderValue(font, kOs2, 70, &typoDescender_)) return 0;
  *descender = typoDescender_.value;
  return 1;
}

int32_t GTTFontFileImpBase::ReadMetrics(void* font, uint32_t tableIndex, uint32_t glyph,
                                        uint16_t count, uint16_t* advance, int16_t* bearing) {
  // A table without long entries gives no advance for any glyph.
  if (count == 0) return 0;
  // The table starts with `count` entries of 4 bytes (advance, bearing), followed by bare 2-byte
  // bearings for the remaining glyphs, which share the last advance. With count 3 and glyph 5 the
  // advance is at 4 * 2 = 8 and the bearing at 2 * (3 + 5) = 16, that is, 12 bytes of long entries
  // plus two bearings.
  const uint64_t advanceAt = glyph < count ? 4ull * glyph : 4ull * (count - 1u);
  const uint64_t bearingAt = glyph < count ? 4ull * glyph + 2 : 2ull * (count + glyph);
  // Both offsets are narrowed to 32 bits below, so the two bytes of the bearing must end within
  // that range.
  if (bearingAt > UINT32_MAX - 2) return 0;
  uint8_t a[2];
  uint8_t b[2];
  // This read may bring the whole table into the cache; the bearing read then finds it there
  // without asking for caching itself. The outputs are written only after both reads succeed.
  if (ReadTableBytes(font, tableIndex, static_cast<uint32_t>(advanceAt), 1, a, 2) != 2) return 0;
  if (ReadTableBytes(font, tableIndex, static_cast<uint32_t>(bearingAt), 0, b, 2) != 2) return 0;
  *advance = GReadBigU16(a);
  *bearing = GReadBigS16(b);
  return 1;
}

int32_t GTTFontFileImpBase::GetHorizontalMetrics(void* font, uint32_t glyph, uint16_t* advance,
                                                 int16_t* bearing) {
  // The number of long entries comes from "hhea", and ReadMetrics cannot place a glyph in "hmtx"
  // without it.
  if (!ReadHeaderValue(font, kHhea, 34, &horizontalCount_)) return 0;
  return ReadMetrics(font, kHmtx, glyph, horizontalCount_.value, advance, bearing);
}

int32_t GTTFontFileImpBase::GetVerticalMetrics(void* font, uint32_t glyph, uint16_t* advance,
                                               int16_t* bearing) {
  if (!ReadHeaderValue(font, kVhea, 34, &verticalCount_)) return 0;
  return ReadMetrics(font, kVmtx, glyph, verticalCount_.value, advance, bearing);
}

int32_t GTTFontFileImpBase::ReadGlyphRange(void* font, uint32_t glyph, uint32_t* start,
                                           uint32_t* end) {
  const uint8_t format = GetIndexToLocationFormat(font);
  // The limit keeps 4 * glyph + 8 from passing the end of the 32-bit range: for 0x3FFFFFFE the
  // eight bytes start at 0xFFFFFFF8.
  if (format == kFormatUnknown || glyph > 0x3FFFFFFE) return 0;
  if (format == 1) {
    uint8_t bytes[8];
    // A glyph ends where the next one starts, so two neighbouring entries are read together.
    if (ReadTableBytes(font, kLoca, 4 * glyph, 1, bytes, 8) != 8) return 0;
    *start = GReadBigU32(bytes);
    *end = GReadBigU32(bytes + 4);
    return 1;
  }
  uint8_t bytes[4];
  // The short format stores offsets halved: entries 100 and 130 give the range 200 to 260. Any
  // format other than 1 is read this way.
  if (ReadTableBytes(font, kLoca, 2 * glyph, 1, bytes, 4) != 4) return 0;
  *start = 2u * GReadBigU16(bytes);
  *end = 2u * GReadBigU16(bytes + 2);
  return 1;
}

uint32_t GTTFontFileImpBase::GetGlyphOffset(void* font, uint32_t glyph) {
  uint32_t start = 0;
  uint32_t end = 0;
  // A result of 0 can mean a failed lookup or a glyph at the very start of "glyf".
  return ReadGlyphRange(font, glyph, &start, &end) ? start : 0;
}

uint32_t GTTFontFileImpBase::GetGlyphData(void* font, int32_t useCache, uint32_t glyph,
                                          GByteBuffer** buffer) {
  *buffer = nullptr;
  // A cached glyph is used whatever `useCache` says; the flag decides only whether a newly read
  // glyph is kept. The caller gets a copy, so it may outlive the cache entry.
  if (auto found = glyphCache_.find(glyph); found != glyphCache_.end()) {
    *buffer = NewOwnedCopy(found->second.glyf.data(), found->second.glyf.size());
    return *buffer ? (*buffer)->GetLength() : 0;
  }
  uint32_t start = 0;
  uint32_t end = 0;
  if (!ReadGlyphRange(font, glyph, &start, &end)) return 0;
  // Equal offsets mean a glyph without an outline, such as a space. It succeeds with a buffer of
  // length 0, so callers must look at the buffer and not at the result to detect failure.
  const uint32_t length = end > start ? end - start : 0;
  // Checked before allocating: a damaged "loca" can claim gigabytes.
  if (length != 0 && !GFitsIn(start, length, GetTableLength(font, kGlyf))) return 0;
  std::vector<uint8_t> bytes(length);
  if (length != 0 && ReadTableBytes(font, kGlyf, start, 0, bytes.data(), length) != length) {
    return 0;
  }
  *buffer = NewOwnedCopy(bytes.data(), length);
  if (*buffer == nullptr) return 0;
  if (useCache) {
    // The bytes are moved into the cache only now, after the caller's copy was made from them. The
    // platform part starts out empty.
    glyphCache_[glyph] = GlyphNode{std::move(bytes), {}};
    BumpRevision();
  }
  return length;
}

int32_t GTTFontFileImpBase::LoadGlyph(void* font, uint32_t glyph, uint32_t code,
                                      int32_t buildPlatformGlyph, int32_t charset,
                                      const void* fontRequest, int32_t nested) {
  std::vector<uint32_t> loading;
  // The budget is shared by the whole tree of components, so it bounds the total work even when
  // each level stays within the depth limit.
  uint32_t budget = kMaxGlyphLoads;
  return LoadGlyphAt(font, glyph, code, buildPlatformGlyph, charset, fontRequest, nested, 0,
                     &loading, &budget);
}

// Makes sure the glyph and, for a composite, all its components are in the glyph cache, then
// builds the platform glyph if asked. One component that cannot be loaded makes the whole glyph
// fail, though glyphs cached so far remain.
int32_t GTTFontFileImpBase::LoadGlyphAt(void* font, uint32_t glyph, uint32_t code,
                                        int32_t buildPlatformGlyph, int32_t charset,
                                        const void* fontRequest, int32_t nested, int depth,
                                        std::vector<uint32_t>* loading, uint32_t* budget) {
  if (depth > kMaxCompositeDepth || *budget == 0) return 0;
  --*budget;
  // The list holds only the composites now being walked, so it catches a cycle such as 5 to 9 to
  // 5, while the same component may still appear twice side by side.
  if (std::find(loading->begin(), loading->end(), glyph) != loading->end()) return 0;
  if (glyphCache_.find(glyph) == glyphCache_.end()) {
    GByteBuffer* data = nullptr;
    GetGlyphData(font, 1, glyph, &data);
    // The buffer is tested instead of the returned length, because an empty glyph also returns 0.
    // The copy is not needed: the walk below uses the cached bytes.
    if (data == nullptr) return 0;
    delete data;
  }
  // Map nodes stay where they are while components are added, so the bytes
  // can be walked in place.
  auto found = glyphCache_.find(glyph);
  if (found == glyphCache_.end()) return 0;
  const uint8_t* bytes = found->second.glyf.data();
  const uint32_t length = static_cast<uint32_t>(found->second.glyf.size());
  int32_t ok = 1;
  // A negative contour count in the first two bytes marks a composite. Empty and simple glyphs
  // have no components to load.
  if (length >= 2 && GReadBigS16(bytes) < 0) {
    loading->push_back(glyph);
    // The component records follow the 10-byte glyph header: the contour count and the four
    // bounds.
    uint32_t at = 10;
    for (;;) {
      // The flags and the component index must lie inside the glyph, which also ends the walk if
      // the last record wrongly announces another.
      if (!GFitsIn(at, 4, length)) {
        ok = 0;
        break;
      }
      const uint16_t flags = GReadBigU16(bytes + at);
      const uint16_t component = GReadBigU16(bytes + at + 2);
      if (!LoadGlyphAt(font, component, code, buildPlatformGlyph, charset, fontRequest, 1,
                       depth + 1, loading, budget)) {
        ok = 0;
        break;
      }
      // Steps over the flags and index, the two arguments (words or bytes) and any scale. With
      // flags 0x0029 (word arguments, one scale, more components) the next record is at 10 + 4 + 4
      // + 2 = 20.
      at += 4 + ((flags & kArgsAreWords) ? 4 : 2);
      if (flags & kHaveTwoByTwo) {
        at += 8;
      } else if (flags & kHaveXYScale) {
        at += 4;
      } else if (flags & kHaveScale) {
        at += 2;
      }
      if (!(flags & kMoreComponents)) break;
    }
    loading->pop_back();
  }
  if (!ok) return 0;
  // Components are loaded with `nested` set to 1, so they stop here and only the outermost glyph
  // gets a platform glyph.
  if (nested || !buildPlatformGlyph) return 1;
  GByteBuffer* platform = nullptr;
  const uint32_t first = PassesGlyphIndex(charset) ? glyph : code;
  const int32_t built =
      BuildPlatformGlyph(font, 1, first, code, &platform, nested, charset, fontRequest);
  // Only success matters here, so the buffer is dropped.
  delete platform;
  return built ? 1 : 0;
}

void GTTFontFileImpBase::CacheGlyph(uint32_t glyph, const GByteBuffer* glyfData,
                                    const GByteBuffer* platformData) {
  // A fresh node replaces any earlier one, so passing null for one part clears that part instead
  // of keeping its old bytes.
  GlyphNode node;
  if (glyfData != nullptr && glyfData->GetLength() > 0) {
    node.glyf.assign(glyfData->GetData(), glyfData->GetData() + glyfData->GetLength());
  }
  if (platformData != nullptr && platformData->GetLength() > 0) {
    node.platform.assign(platformData->GetData(),
                         platformData->GetData() + platformData->GetLength());
  }
  glyphCache_[glyph] = std::move(node);
  BumpRevision();
}

// Looks only in the cache and does not read the font. A null buffer means the glyph is not cached,
// a buffer of length 0 that it is cached without data.
uint32_t GTTFontFileImpBase::GetCachedGlyphData(uint32_t glyph, GByteBuffer** buffer) const {
  *buffer = nullptr;
  auto found = glyphCache_.find(glyph);
  if (found == glyphCache_.end()) return 0;
  *buffer = NewOwnedCopy(found->second.glyf.data(), found->second.glyf.size());
  return *buffer ? (*buffer)->GetLength() : 0;
}

// Works like GetCachedGlyphData, but for the platform part, which is empty for glyphs that
// GetGlyphData stored.
uint32_t GTTFontFileImpBase::GetCachedGlyphAuxData(uint32_t glyph, GByteBuffer** buffer) const {
  *buffer = nullptr;
  auto found = glyphCache_.find(glyph);
  if (found == glyphCache_.end()) return 0;
  *buffer = NewOwnedCopy(found->second.platform.data(), found->second.platform.size());
  return *buffer ? (*buffer)->GetLength() : 0;
}

int32_t GTTFontFileImpBase::PreloadTables(void* font, int32_t charset) {
  if (preloaded_) return 1;
  for (uint32_t index : kPreloadTables) {
    // Tables already stored are left alone, so their entries are not replaced and the revision is
    // not bumped for them.
    if (IsTableCached(index)) continue;
    const uint32_t tag = TagOf(index);
    const uint32_t length = GetRawTableLength(font, tag);
    std::vector<uint8_t> bytes;
    if (length != 0) {
      GByteBuffer* whole = nullptr;
      const uint32_t got = ReadWholeTable(font, tag, &whole, length);
      if (whole != nullptr && got >= length && whole->GetLength() >= length) {
        bytes.assign(whole->GetData(), whole->GetData() + length);
      }
      delete whole;
    }
    StoreTable(index, std::move(bytes));
  }
  // Glyph 0, the font's glyph for missing characters, is loaded without a platform glyph. The
  // result is not tested, so preloading succeeds without it.
  LoadGlyph(font, 0, 0, 0, charset, nullptr, 0);
  if (charset == kCharsetShiftJis) {
    const uint32_t glyph = CharToGlyph(font, 0, 0xA5, kCharsetShiftJis);
    LoadGlyph(font, glyph, 0xA5, 0, charset, nullptr, 0);
  }
  preloaded_ = 1;
  return 1;
}

void GTTFontFileImpBase::Absorb(GTTFontFileImpBase& other) {
  // Absorbing itself would end by clearing its own glyph cache.
  if (&other == this) return;
  if (other.tableCache_ != nullptr) {
    if (tableCache_ == nullptr) tableCache_ = new GTTTableCache;
    tableCache_->AbsorbFrom(*other.tableCache_);
  }
  for (auto& [glyph, node] : other.glyphCache_) {
    // A glyph already held here wins over the other reader's. Moved nodes leave empty shells
    // behind, which is why the other cache is cleared afterwards.
    if (glyphCache_.find(glyph) == glyphCache_.end()) glyphCache_[glyph] = std::move(node);
  }
  other.glyphCache_.clear();
  // Unlike the caches, the remembered header values are not merged but replaced by the other
  // reader's.
  locaFormat_ = other.locaFormat_;
  reserved_[0] = other.reserved_[0];
  reserved_[1] = other.reserved_[1];
  glyphCount_ = other.glyphCount_;
  typoDescender_ = other.typoDescender_;
  horizontalCount_ = other.horizontalCount_;
  verticalCount_ = other.verticalCount_;
}

RWspace GTTFontFileImpBase::binaryStoreSize() const {
  // The terms follow saveGuts in order: version, revision, font ID, format byte, two records of 10
  // bytes and four values of 6, which makes 57 bytes before the two pointers.
  return GObjectBase::binaryStoreSize() + 4 + 4 + 4 + 1 + 2 * (4 + 2 + 2 + 2) + 4 * (4 + 2) +
         rwStoreSizeOf(tableCache_) + rwStoreSizeOf(nullptr);
}

void GTTFontFileImpBase::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << revision_ << fontId_ << locaFormat_;
  for (const MetricRecord& record : reserved_) {
    stream << record.valid << record.first << record.second << record.third;
  }
  stream << glyphCount_.valid << glyphCount_.value << typoDescender_.valid << typoDescender_.value
         << horizontalCount_.valid << horizontalCount_.value << verticalCount_.valid
         << verticalCount_.value;
  // The second pointer is written as null and keeps the place of the glyph cache in the stored
  // form; restoreGuts reads it back, so both sides must keep it.
  stream << static_cast<const RWCollectable*>(tableCache_)
         << static_cast<const RWCollectable*>(nullptr);
}

void GTTFontFileImpBase::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  stream >> revision_ >> fontId_ >> locaFormat_;
  for (MetricRecord& record : reserved_) {
    stream >> record.valid >> record.first >> record.second >> record.third;
  }
  stream >> glyphCount_.valid >> glyphCount_.value >> typoDescender_.valid >>
      typoDescender_.value >> horizontalCount_.valid >> horizontalCount_.value >>
      verticalCount_.valid >> verticalCount_.value;
  // Stops before the caches are touched, so a stream that fails in the plain fields leaves both of
  // them as they were.
  if (!stream.good()) return;
  GTTTableCache* cache = nullptr;
  GRestoreOwned(stream, cache);
  // The old cache is deleted only after the new one has been read into a local pointer.
  delete tableCache_;
  tableCache_ = cache;
  // The glyph cache is not kept across a save; anything stored there is
  // read and dropped.
  GObjectBase* glyphs = nullptr;
  stream >> glyphs;
  delete glyphs;
  // Glyphs cached before the restore belong to the earlier state of this reader and must not be
  // mixed with the restored tables.
  glyphCache_.clear();
}

int GTTFontFileImpBase::IsSame(const GObjectBase& other) const {
  const auto* reader = dynamic_cast<const GTTFontFileImpBase*>(&other);
  if (reader == nullptr || !GObjectBase::IsSame(other)) return 0;
  // Compares what the readers have remembered, not the fonts behind them, so two readers of one
  // font can differ when one has read more than the other.
  if (locaFormat_ != reader->locaFormat_ || !(reserved_[0] == reader->reserved_[0]) ||
      !(reserved_[1] == reader->reserved_[1]) || !(glyphCount_ == reader->glyphCount_) ||
      !(typoDescender_ == reader->typoDescender_) ||
      !(horizontalCount_ == reader->horizontalCount_) ||
      !(verticalCount_ == reader->verticalCount_)) {
    return 0;
  }
  const GTTTableCache* mine = tableCache_;
  const GTTTableCache* theirs = reader->tableCache_;
  // Equal pointers cover the case where neither reader has a table cache; a single missing cache
  // makes them differ.
  if (mine != theirs) {
    if (mine == nullptr || theirs == nullptr || !mine->IsSame(*theirs)) return 0;
  }
  // With equal sizes, finding each glyph of this cache in the other one is enough; no search the
  // other way is needed.
  if (glyphCache_.size() != reader->glyphCache_.size()) return 0;
  for (const auto& [glyph, node] : glyphCache_) {
    auto found = reader->glyphCache_.find(glyph);
    if (found == reader->glyphCache_.end() || found->second.glyf != node.glyf ||
        found->second.platform != node.platform) {
      return 0;
    }
  }
  return 1;
}
