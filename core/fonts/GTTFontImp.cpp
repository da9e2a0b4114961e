/*
 * Answers a TrueType font's table, glyph and metric requests by passing them to the file reader
 * behind fontFile_. Requests that the handle forwards go through it after a HasReader test; the
 * rest lock the reader themselves through GLockedReader for the length of the call. A query
 * without a file or reader answers 0. RealizeRange and RealizeText feed single characters to
 * RealizeGlyph, which maps each with CharToGlyph before loading it. Each object deletes its own
 * handle, so copies and restores must not end up sharing one.
 */
#include "fonts/GTTFontImp.h"

#include <cstdint>

#include "device/GTTFontPoolBase.h"
#include "fonts/GTTFontFile.h"
#include "fonts/GTTFontFileImpBase.h"
#include "fonts/GTextString.h"
#include "foundation/GByteBuffer.h"

G_DEFINE_COLLECTABLE(GTTFontImp)

namespace {

// Holds a reader's lock for the operations the font-file handle does not
// forward itself.
class GLockedReader {
 public:
  // The guard stays empty when there is no file or the file has no reader, so callers test it
  // before using the arrow operator. The pointer is kept so that the destructor unlocks the same
  // reader that was locked here.
  explicit GLockedReader(GTTFontFile* file)
      : reader_(file != nullptr ? file->GetReader() : nullptr) {
    if (reader_ != nullptr) reader_->Lock();
  }
  // A copied guard would unlock the reader a second time.
  GLockedReader(const GLockedReader&) = delete;
  GLockedReader& operator=(const GLockedReader&) = delete;
  ~GLockedReader() {
    if (reader_ != nullptr) reader_->Unlock();
  }

  GTTFontFileImpBase* operator->() const { return reader_; }
  explicit operator bool() const { return reader_ != nullptr; }

 private:
  GTTFontFileImpBase* reader_;
};

bool HasReader(const GTTFontFile* file) { return file != nullptr && file->GetReader() != nullptr; }

// Makes a second handle on the same reader, or gives null when there is nothing to share. Copying
// the pointer instead would have two fonts delete one handle.
GTTFontFile* ShareFile(const GTTFontFile* file) {
  if (!HasReader(file)) return nullptr;
  return GTTFontPoolBase::Instance().NewFontFile(file->GetReader());
}

}  // namespace

GTTFontImp::GTTFontImp() = default;

// The pool's own lookup goes by font ID first, so fileName matters only when no live reader exists
// for that ID.
GTTFontImp::GTTFontImp(int32_t fontId, const FontDescription& description,
                       const FontRequest& request, const RWWString& fileName)
    : GBitmapFontImp(fontId, description, request),
      fontFile_(GTTFontPoolBase::Instance().OpenFontFile(static_cast<uint32_t>(fontId), fileName)) {
}

GTTFontImp::GTTFontImp(int32_t fontId, const FontDescription& description,
                       const FontRequest& request, GTTFontFile* file)
    : GBitmapFontImp(fontId, description, request), fontFile_(file) {}

GTTFontImp::GTTFontImp(const GTTFontImp& other)
    : GBitmapFontImp(other), fontFile_(ShareFile(other.fontFile_)) {}

GTTFontImp::~GTTFontImp() { delete fontFile_; }

RWspace GTTFontImp::binaryStoreSize() const {
  return GBitmapFontImp::binaryStoreSize() + 4 + rwStoreSizeOf(fontFile_);
}

void GTTFontImp::saveGuts(RWvostream& stream) const {
  GBitmapFontImp::saveGuts(stream);
  stream << kVersion << fontFile_;
}

// The base part is read first, as saveGuts wrote it. The handle goes into a local, so bad input
// leaves the old fontFile_ in place, though the base part may already have changed.
void GTTFontImp::restoreGuts(RWvistream& stream) {
  GBitmapFontImp::restoreGuts(stream);
  if (!stream.good() || !GReadVersion(stream, kVersion)) return;
  GTTFontFile* file = nullptr;
  GRestoreOwned(stream, file);
  if (!stream.good()) {
    delete file;
    return;
  }
  // The old handle is deleted only once its successor has been read in full.
  delete fontFile_;
  fontFile_ = file;
}

int GTTFontImp::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GBitmapFontImp::IsKindOf(classId);
}

int GTTFontImp::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  // Equal class IDs are required before the cast below, which relies on them.
  if (other.isA() != isA() || !GBitmapFontImp::IsSame(other)) return 0;
  const GTTFontFile* theirs = static_cast<const GTTFontImp&>(other).fontFile_;
  // Two null handles count as equal here, so the next line only has to reject the case where one
  // of them is null.
  if (fontFile_ == theirs) return 1;
  return fontFile_ != nullptr && theirs != nullptr && fontFile_->IsSame(*theirs);
}

void* GTTFontImp::PlatformFont() const {
  // Going through uint32_t keeps a negative ID from being sign-extended where pointers have 64
  // bits: -1 becomes 0xFFFFFFFF, not a value with all 64 bits set.
  return reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(GetFontId())));
}

int32_t GTTFontImp::IsDownloadable() {
  return HasReader(fontFile_) ? fontFile_->HasDownloadTables(PlatformFont()) : 0;
}

void GTTFontImp::MarkForSaving(uint32_t deviceHandle) {
  GBitmapFontImp::MarkForSaving(deviceHandle);
  if (HasReader(fontFile_)) fontFile_->MarkForSpool(deviceHandle);
}

// Without a reader *a and *b stay untouched. With one, both are written even when the result is 0,
// and the zeroed locals cover values the reader does not set. Either pointer may be null.
int32_t GTTFontImp::QueryMetricsA(uint16_t* a, uint16_t* b) {
  GLockedReader reader(fontFile_);
  if (!reader) return 0;
  uint16_t first = 0;
  uint16_t second = 0;
  const int32_t result = reader->GetPlatformMetrics(PlatformFont(), &first, &second);
  if (a != nullptr) *a = first;
  if (b != nullptr) *b = second;
  return result;
}

int32_t GTTFontImp::QueryMetricsB(uint16_t* a, uint16_t* b) {
  GLockedReader reader(fontFile_);
  if (!reader) return 0;
  uint16_t first = 0;
  uint16_t second = 0;
  const int32_t result = reader->GetPlatformExtents(PlatformFont(), &first, &second);
  if (a != nullptr) *a = first;
  if (b != nullptr) *b = second;
  return result;
}

int32_t GTTFontImp::IsRealizable() {
  GLockedReader reader(fontFile_);
  return reader ? reader->PreloadTables(PlatformFont(), GetCharsetCode()) : 0;
}

int32_t GTTFontImp::RealizeGlyph(uint16_t code, int32_t charsetCode) {
  if (!HasReader(fontFile_)) return 0;
  // The mapping goes through the handle, so it is done before this method takes the reader's lock.
  // A code that cannot be mapped gives glyph 0, which is still passed to LoadGlyph.
  const uint32_t glyph = CharToGlyph(code, charsetCode);
  const FontDescription description = GetDescription();
  GLockedReader reader(fontFile_);
  return reader->LoadGlyph(PlatformFont(), glyph, code, charsetCode, GetRequest().wordA,
                           &description, 0);
}

int32_t GTTFontImp::RealizeRange(int32_t kinds, int32_t charsetCode) {
  if ((kinds & kTrueTypeData) == 0) return 1;
  int32_t all = 1;
  for (uint32_t code = kFirstRangeCode; code <= kLastRangeCode; ++code) {
    // A failure clears the result but does not end the loop: if only code 65 fails, 66 and up are
    // still loaded and the result is 0.
    if (RealizeGlyph(static_cast<uint16_t>(code), charsetCode) == 0) all = 0;
  }
  return all;
}

// An empty text gives 1, since no character failed.
int32_t GTTFontImp::RealizeText(const GTextString& text, int32_t kinds) {
  if ((kinds & kTrueTypeData) == 0) return 1;
  int32_t all = 1;
  const uint32_t length = text.GetLength();
  for (uint32_t i = 0; i < length; ++i) {
    if (RealizeGlyph(static_cast<uint16_t>(text.GetCharAt(i)), text.GetEncoding()) == 0) all = 0;
  }
  return all;
}

// buffer itself must not be null: *buffer is cleared before the reader test, so that it holds no
// stale pointer when there is no reader.
uint32_t GTTFontImp::GetTable(uint32_t index, int32_t useCache, GByteBuffer** buffer) {
  *buffer = nullptr;
  return HasReader(fontFile_) ? fontFile_->GetTable(PlatformFont(), index, useCache, buffer) : 0;
}

uint32_t GTTFontImp::ReadTableBytes(uint32_t index, uint32_t offset, int32_t useCache,
                                    uint8_t* destination, uint32_t length) {
  GLockedReader reader(fontFile_);
  return reader
             ? reader->ReadTableBytes(PlatformFont(), index, offset, useCache, destination, length)
             : 0;
}

uint32_t GTTFontImp::GetGlyphData(int32_t useCache, uint32_t glyph, GByteBuffer** buffer) {
  *buffer = nullptr;
  GLockedReader reader(fontFile_);
  return reader ? reader->GetGlyphData(PlatformFont(), useCache, glyph, buffer) : 0;
}

uint32_t GTTFontImp::GetPlatformGlyph(int32_t useCache, uint32_t glyph, uint32_t code,
                                      int32_t nested, int32_t charset,
                                      const FontDescription& description, GByteBuffer** buffer) {
  *buffer = nullptr;
  GLockedReader reader(fontFile_);
  if (!reader) return 0;
  // The cache is asked whatever useCache says; the flag only affects the build and the storing
  // after it.
  const uint32_t cached = reader->GetCachedGlyphAuxData(glyph, buffer);
  if (cached != 0) return cached;
  // A miss may still have left a buffer behind, so it is freed and the build starts from null.
  delete *buffer;
  *buffer = nullptr;
  const FontDescription copy = description;
  const int32_t built = reader->BuildPlatformGlyph(PlatformFont(), useCache, glyph, code, buffer,
                                                   nested, charset, &copy);
  // Storing needs a successful build, useCache set and an actual buffer. The guard has held the
  // lock since the cache lookup, so no other thread that locks this reader can come between
  // lookup, build and store.
  if (built != 0 && useCache != 0 && *buffer != nullptr) {
    // Keep the glyph's outline data beside its platform form.
    GByteBuffer* outline = nullptr;
    reader->GetCachedGlyphData(glyph, &outline);
    reader->CacheGlyph(glyph, outline, *buffer);
    // outline was fetched only for the store and is freed here, while *buffer goes on to the
    // caller.
    delete outline;
  }
  return static_cast<uint32_t>(built);
}

uint32_t GTTFontImp::EstimatePlatformGlyphSize(uint32_t glyph, const FontDescription& description) {
  GLockedReader reader(fontFile_);
  const FontDescription copy = description;
  return reader ? reader->EstimatePlatformGlyphSize(PlatformFont(), glyph, &copy) : 0;
}

uint32_t GTTFontImp::GetGlyphOffset(uint32_t glyph) {
  GLockedReader reader(fontFile_);
  return reader ? reader->GetGlyphOffset(PlatformFont(), glyph) : 0;
}

// Without a reader the result is 0 and box is not written, so callers must check the result before
// reading it. The metric getters below follow the same rule.
int32_t GTTFontImp::GetFontBox(int16_t box[4]) {
  GLockedReader reader(fontFile_);
  return reader ? reader->GetFontBox(PlatformFont(), box) : 0;
}

uint32_t GTTFontImp::CharToGlyph(uint32_t code, int32_t charsetCode) {
  // Any nonzero IsVertical result is reduced to 1 before it is passed on.
  return HasReader(fontFile_)
             ? fontFile_->CharToGlyph(PlatformFont(), IsVertical() != 0 ? 1 : 0, code, charsetCode)
             : 0;
}

int32_t GTTFontImp::GetGlyphCount(uint16_t* count) {
  return HasReader(fontFile_) ? fontFile_->GetGlyphCount(PlatformFont(), count) : 0;
}

int32_t GTTFontImp::GetTypoDescender(int16_t* descender) {
  GLockedReader reader(fontFile_);
  return reader ? reader->GetTypoDescender(PlatformFont(), descender) : 0;
}

int32_t GTTFontImp::GetHorizontalMetrics(uint32_t glyph, uint16_t* advance, int16_t* bearing) {
  GLockedReader reader(fontFile_);
  return reader ? reader->GetHorizontalMetrics(PlatformFont(), glyph, advance, bearing) : 0;
}

int32_t GTTFontImp::GetVerticalMetrics(uint32_t glyph, uint16_t* advance, int16_t* bearing) {
  GLockedReader reader(fontFile_);
  return reader ? reader->GetVerticalMetrics(PlatformFont(), glyph, advance, bearing) : 0;
}

uint32_t GTTFontImp::GetTableLength(uint32_t index) {
  return HasReader(fontFile_) ? fontFile_->GetTableLength(PlatformFont(), index) : 0;
}
