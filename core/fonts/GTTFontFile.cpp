/*
 * Gives callers a handle on a shared font reader, and keeps that reader's use count and lock in
 * order. A query locks the reader through GReaderGuard, forwards the call and unlocks on return.
 * Such queries need a handle that holds a reader, because the guard uses the pointer directly. The
 * constructor or the pool's Lookup takes a use and Detach gives it back, both on destruction and
 * before a restore. Where both locks are held, the pool's is taken first.
 */
#include "fonts/GTTFontFile.h"

#include "device/GMassStorageFonts.h"
#include "fonts/GTTFontFileImpBase.h"
#include "rw/RWvstream.h"

G_DEFINE_COLLECTABLE(GTTFontFile)

namespace {

// Locks the reader for one forwarded operation.
class GReaderGuard {
 public:
  explicit GReaderGuard(GTTFontFileImpBase* reader) : reader_(reader) { reader_->Lock(); }
  // A copied guard would unlock the reader a second time.
  GReaderGuard(const GReaderGuard&) = delete;
  GReaderGuard& operator=(const GReaderGuard&) = delete;
  ~GReaderGuard() { reader_->Unlock(); }

 private:
  GTTFontFileImpBase* reader_;
};

}  // namespace

GTTFontFile::GTTFontFile(GTTFontPoolBase* pool, GTTFontFileImpBase* reader)
    : reader_(reader), pool_(pool) {
  if (reader_ == nullptr) return;
  reader_->Lock();
  // The count is changed under the reader's lock because other handles may share this reader.
  reader_->SetUseCount(static_cast<int16_t>(reader_->GetUseCount() + 1));
  reader_->Unlock();
}

// No use is added, so the copy's destructor has nothing to give back.
GTTFontFile::GTTFontFile(const GTTFontFile& other) : GObjectBase(other) {}

GTTFontFile::~GTTFontFile() { Detach(); }

void GTTFontFile::Detach() {
  if (reader_ == nullptr) return;
  GTTFontPoolBase& pool = pool_ != nullptr ? *pool_ : GTTFontPoolBase::Instance();
  // The pool's lock comes before the reader's.
  pool.LockPool();
  reader_->Lock();
  // A result of 0 means the reader still exists and must be unlocked; otherwise the pool may have
  // deleted it, so it is not touched again.
  if (pool.ReleaseFile(reader_) == 0) reader_->Unlock();
  pool.UnlockPool();
  reader_ = nullptr;
}

int32_t GTTFontFile::HasDownloadTables(void* font) {
  GReaderGuard guard(reader_);
  return reader_->HasDownloadTables(font);
}

uint32_t GTTFontFile::GetTableLength(void* font, uint32_t index) {
  GReaderGuard guard(reader_);
  return reader_->GetTableLength(font, index);
}

uint32_t GTTFontFile::GetTable(void* font, uint32_t index, int32_t useCache, GByteBuffer** buffer) {
  GReaderGuard guard(reader_);
  return reader_->GetTable(font, index, useCache, buffer);
}

uint32_t GTTFontFile::CharToGlyph(void* font, int32_t vertical, uint32_t code, int32_t charset) {
  GReaderGuard guard(reader_);
  return reader_->CharToGlyph(font, vertical, code, charset);
}

int32_t GTTFontFile::GetGlyphCount(void* font, uint16_t* count) {
  GReaderGuard guard(reader_);
  return reader_->GetGlyphCount(font, count);
}

int32_t GTTFontFile::MarkForSpool(uint32_t device) {
  {
    // The inner block ends the reader's lock before the pool is called, which keeps to the order
    // of pool first, reader second.
    GReaderGuard guard(reader_);
    reader_->AddPendingDevice(device);
  }
  (pool_ != nullptr ? *pool_ : GTTFontPoolBase::Instance()).Register(reader_);
  return 1;
}

RWspace GTTFontFile::binaryStoreSize() const {
  return GObjectBase::binaryStoreSize() + 4 + (reader_ != nullptr ? 8 : 0);
}

void GTTFontFile::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  if (reader_ == nullptr) {
    stream << kVersionNoReader;
    return;
  }
  // Both values are copied under one lock so that they belong together, and the stream is written
  // after the lock is released.
  reader_->Lock();
  const uint32_t fontId = reader_->GetFontId();
  const uint32_t revision = reader_->GetRevision();
  reader_->Unlock();
  stream << kVersion << fontId << revision;
}

void GTTFontFile::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  // The old use goes back before anything is read, so each early return below leaves an empty
  // handle.
  Detach();
  uint32_t version = 0;
  stream >> version;
  if (!stream.good() || version == kVersionNoReader) return;
  if (version != kVersion) {
    stream.markFailed();
    return;
  }
  uint32_t fontId = 0;
  uint32_t revision = 0;
  stream >> fontId >> revision;
  if (!stream.good()) return;
  // The pool is remembered because Detach must later return the use to the pool that gave it.
  pool_ = &GTTFontPoolBase::Instance();
  // Lookup adds the use this handle holds.
  reader_ = pool_->Lookup(fontId, revision);
}

int GTTFontFile::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (!IsSameClassAndId(*this, other)) return 0;
  const auto& handle = static_cast<const GTTFontFile&>(other);
  // Covers two empty handles as well, and avoids locking one shared reader twice.
  if (reader_ == handle.reader_) return 1;
  if (reader_ == nullptr || handle.reader_ == nullptr) return 0;
  reader_->Lock();
  handle.reader_->Lock();
  const int same = reader_->IsSame(*handle.reader_);
  handle.reader_->Unlock();
  reader_->Unlock();
  return same;
}
