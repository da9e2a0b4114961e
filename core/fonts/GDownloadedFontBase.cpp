/*
 * Tracks fonts downloaded to a printer and books the memory they take with the device. The state
 * sits in a GDownloadedFontImpBase record, which GDownloadedFontBase references share by counting;
 * they forward their calls to it and the last one deletes it. GDownloadedFontCacheBase owns a list
 * of such references and regains memory by releasing records, while the list nodes stay. Records
 * reach the device through a plain pointer, so Detach has to be called before the device goes
 * away.
 */
#include "fonts/GDownloadedFontBase.h"

#include <cassert>
#include <limits>
#include <new>

#include "device/GPdlDevice.h"

namespace {

// The printer-memory operations take signed counts; larger bookings are
// passed in pieces.
constexpr uint32_t kMaxMemoryStep = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());

// A booking of 3000000000 bytes goes out as 2147483647 and then 852516353. Zero bytes make no
// call.
void ReserveMemory(GPdlDevice& owner, uint32_t bytes) {
  while (bytes > 0) {
    const uint32_t step = bytes < kMaxMemoryStep ? bytes : kMaxMemoryStep;
    owner.ReservePrinterMemory(static_cast<int32_t>(step));
    bytes -= step;
  }
}

// Splits in the same way as ReserveMemory, so the whole of a large booking is given back.
void ReleaseMemory(GPdlDevice& owner, uint32_t bytes) {
  while (bytes > 0) {
    const uint32_t step = bytes < kMaxMemoryStep ? bytes : kMaxMemoryStep;
    owner.ReleasePrinterMemory(static_cast<int32_t>(step));
    bytes -= step;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// GDownloadedFontImpBase

GDownloadedFontImpBase::GDownloadedFontImpBase(GPdlDevice* owner) : owner_(owner) {}

// Destruction gives no printer memory back; that takes a Release beforehand, while the owner is
// still attached.
GDownloadedFontImpBase::~GDownloadedFontImpBase() = default;

// The counts and character marks stay readable afterwards. A later Release only clears the record
// and no longer calls the device.
void GDownloadedFontImpBase::Detach() {
  state_ = kStateDetached;
  owner_ = nullptr;
}

int32_t GDownloadedFontImpBase::SetKind(int32_t kind) { return kind_ = kind; }

// The record counts the bytes even when detached. The return value is the amount just added, not
// the total.
uint32_t GDownloadedFontImpBase::AddReservedBytes(uint32_t bytes) {
  reservedBytes_ += bytes;
  if (owner_ != nullptr) ReserveMemory(*owner_, bytes);
  return bytes;
}

const GDeviceFontDescription* GDownloadedFontImpBase::SetDeviceFont(
    const GDeviceFontDescription* description) {
  // Only the pointer is kept, so the description must live as long as it can be asked for here.
  return deviceFont_ = description;
}

void GDownloadedFontImpBase::Release() {
  // Makes a repeated call harmless. It also means that a record with no bytes booked keeps its
  // glyph count and character marks.
  if (reservedBytes_ == 0) return;
  if (owner_ != nullptr) {
    // A device font only has its booking returned; other kinds are also removed from the device by
    // name.
    if (kind_ != kKindDeviceFont) owner_->RemoveDownloadedFont(name_);
    ReleaseMemory(*owner_, reservedBytes_);
  }
  // Zero marks the record as released, which makes EvictOldest pass over it. Kind, font number,
  // sequence and download id are kept.
  reservedBytes_ = 0;
  glyphCount_ = 0;
  downloadedChars_.Clear();
}

int16_t GDownloadedFontImpBase::SetFontNumber(int16_t number) { return fontNumber_ = number; }

int16_t GDownloadedFontImpBase::AddGlyphCount(int16_t count) {
  // The sum is computed as int and narrowed back to 16 bits. As with the reserved bytes, the
  // caller gets back what was added.
  glyphCount_ = static_cast<int16_t>(glyphCount_ + count);
  return count;
}

int32_t GDownloadedFontImpBase::SetSequence(int32_t sequence) { return sequence_ = sequence; }

int32_t GDownloadedFontImpBase::SetDownloadId(int32_t id) { return downloadId_ = id; }

void GDownloadedFontImpBase::MarkCharDownloaded(uint32_t code) { downloadedChars_.Set(code); }

void GDownloadedFontImpBase::UnmarkChar(uint32_t code) { downloadedChars_.Reset(code); }

int32_t GDownloadedFontImpBase::GetKind() const { return kind_; }

uint32_t GDownloadedFontImpBase::GetReservedBytes() const { return reservedBytes_; }

int32_t GDownloadedFontImpBase::GetState() const { return state_; }

const GDeviceFontDescription* GDownloadedFontImpBase::GetDeviceFont() const { return deviceFont_; }

int32_t GDownloadedFontImpBase::GetSequence() const { return sequence_; }

int16_t GDownloadedFontImpBase::GetFontNumber() const { return fontNumber_; }

int16_t GDownloadedFontImpBase::GetGlyphCount() const { return glyphCount_; }

int32_t GDownloadedFontImpBase::GetDownloadId() const { return downloadId_; }

int32_t GDownloadedFontImpBase::IsCharDownloaded(uint32_t code) const {
  return downloadedChars_.Test(code);
}

int32_t GDownloadedFontImpBase::ForEachDownloadedChar(GSparseBitSet::Callback callback,
                                                      void* user) const {
  // A null callback visits nothing and yields 0.
  return callback != nullptr ? downloadedChars_.ForEach(callback, user) : 0;
}

// ---------------------------------------------------------------------------
// GDownloadedFontBase

GDownloadedFontBase::GDownloadedFontBase(GDownloadedFontImpBase* record) : record_(record) {
  // The check exists only in builds with assertions enabled; the next line dereferences the record
  // in any case, so null is never allowed.
  assert(record != nullptr && "a downloaded-font reference needs a record");
  // The count lives in the record so that several references can share it. The record must come
  // from new, because the last reference deletes it.
  ++record_->useCount_;
}

GDownloadedFontBase::~GDownloadedFontBase() {
  if (--record_->useCount_ <= 0) delete record_;
}

// This and the following methods act on the shared record, so a change made through one reference
// is seen through the others.
int32_t GDownloadedFontBase::GetKind() const { return record_->GetKind(); }

uint32_t GDownloadedFontBase::GetReservedBytes() const { return record_->GetReservedBytes(); }

const GDeviceFontDescription* GDownloadedFontBase::GetDeviceFont() const {
  return record_->GetDeviceFont();
}

int16_t GDownloadedFontBase::GetFontNumber() const { return record_->GetFontNumber(); }

int16_t GDownloadedFontBase::GetGlyphCount() const { return record_->GetGlyphCount(); }

int32_t GDownloadedFontBase::GetSequence() const { return record_->GetSequence(); }

int32_t GDownloadedFontBase::GetDownloadId() const { return record_->GetDownloadId(); }

int32_t GDownloadedFontBase::IsCharDownloaded(uint32_t code) const {
  return record_->IsCharDownloaded(code);
}

int32_t GDownloadedFontBase::ForEachDownloadedChar(GSparseBitSet::Callback callback,
                                                   void* user) const {
  return record_->ForEachDownloadedChar(callback, user);
}

int32_t GDownloadedFontBase::GetState() const { return record_->GetState(); }

// Cuts the device off for every reference to the record, not just this one.
void GDownloadedFontBase::Detach() { record_->Detach(); }

int32_t GDownloadedFontBase::SetKind(int32_t kind) { return record_->SetKind(kind); }

uint32_t GDownloadedFontBase::AddReservedBytes(uint32_t bytes) {
  return record_->AddReservedBytes(bytes);
}

const GDeviceFontDescription* GDownloadedFontBase::SetDeviceFont(
    const GDeviceFontDescription* description) {
  return record_->SetDeviceFont(description);
}

void GDownloadedFontBase::Release() { record_->Release(); }

int16_t GDownloadedFontBase::SetFontNumber(int16_t number) {
  return record_->SetFontNumber(number);
}

int16_t GDownloadedFontBase::AddGlyphCount(int16_t count) { return record_->AddGlyphCount(count); }

int32_t GDownloadedFontBase::SetSequence(int32_t sequence) {
  return record_->SetSequence(sequence);
}

int32_t GDownloadedFontBase::SetDownloadId(int32_t id) { return record_->SetDownloadId(id); }

void GDownloadedFontBase::MarkCharDownloaded(uint32_t code) { record_->MarkCharDownloaded(code); }

void GDownloadedFontBase::UnmarkChar(uint32_t code) { record_->UnmarkChar(code); }

// ---------------------------------------------------------------------------
// GDownloadedFontCacheBase

GDownloadedFontCacheBase::~GDownloadedFontCacheBase() {
  Node* node = head_;
  while (node != nullptr) {
    // Read before the node is deleted below.
    Node* next = node->next;
    // Other references may keep the record alive after this list is gone, so it is cut from the
    // device first. No memory is returned to the device here.
    node->font->Detach();
    delete node->font;
    delete node;
    node = next;
  }
  head_ = nullptr;
  tail_ = nullptr;
}

// Released fonts are still in the list but add 0.
uint32_t GDownloadedFontCacheBase::GetTotalReservedBytes() const {
  uint32_t total = 0;
  for (const Node* node = head_; node != nullptr; node = node->next)
    total += node->font->GetReservedBytes();
  return total;
}

// Takes ownership of the reference in every case: when no node can be allocated the font is
// deleted, so the caller must not use the pointer on the strength of this call. Nodes are
// appended, which keeps the list in order of insertion.
void GDownloadedFontCacheBase::Add(const FontDescription& description, const FontRequest& request,
                                   GDownloadedFontBase* font) {
  if (font == nullptr) return;
  Node* node = new (std::nothrow) Node{nullptr, font, description, request};
  if (node == nullptr) {
    // The node would have owned the reference.
    delete font;
    return;
  }
  // A null tail means an empty list, so the new node becomes the head as well.
  if (tail_ == nullptr) {
    head_ = node;
  } else {
    tail_->next = node;
  }
  tail_ = node;
}

// Releases one font per call and returns the bytes it had booked, or 0 when there is nothing left
// to evict.
uint32_t GDownloadedFontCacheBase::EvictOldest() {
  GDownloadedFontBase* oldest = nullptr;
  for (const Node* node = head_; node != nullptr; node = node->next) {
    GDownloadedFontBase* font = node->font;
    const int32_t kind = font->GetKind();
    // Fonts of other kinds are never chosen, whatever they have booked.
    if (kind != GDownloadedFontImpBase::kKindBitmap &&
        kind != GDownloadedFontImpBase::kKindTrueType)
      continue;
    if (font->GetReservedBytes() == 0) continue;
    // The unsigned comparison keeps the order when the sequence passes the signed limit:
    // -2147483648 compares as 2147483648 and so is newer than 2147483647. On a tie the font added
    // first wins.
    if (oldest == nullptr ||
        static_cast<uint32_t>(font->GetSequence()) < static_cast<uint32_t>(oldest->GetSequence()))
      oldest = font;
  }
  if (oldest == nullptr) return 0;
  // Must be read first, since Release sets it to zero.
  const uint32_t freed = oldest->GetReservedBytes();
  oldest->Release();
  return freed;
}

// Covers every kind, unlike EvictOldest. If two nodes share a record, the second Release finds
// nothing booked and returns at once.
void GDownloadedFontCacheBase::ReleaseAll() {
  for (const Node* node = head_; node != nullptr; node = node->next) node->font->Release();
}
