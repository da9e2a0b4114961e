/*
 * Manages an ordered list of heap-allocated colours that the table owns and deletes. Construction
 * and assignment go through CopyEntries, which clones each colour, while a restore builds a
 * separate list and swaps it in on success. Null pointers are dropped on both paths, which lets
 * the other methods dereference entries without a check.
 */
#include "foundation/GPaletteTable.h"

#include <string>

#include "rw/RWBoundsErr.h"

G_DEFINE_COLLECTABLE(GPaletteTable)

namespace {

// The smallest stored entry is a nil pointer form.
constexpr size_t kMinStoredEntry = 6;

// The entry vector grows in steps of 64 entries, starting at 64.
void Reserve(std::vector<GColorBase*>& entries, size_t count) {
  constexpr size_t kStep = 64;
  // Rounds up to a multiple of 64: 0 and 64 both give 64, and 65 gives (65 + 63) / 64 * 64 = 128.
  entries.reserve(count == 0 ? kStep : (count + kStep - 1) / kStep * kStep);
}

}  // namespace

GPaletteTable::GPaletteTable() {
  Reserve(entries_, 2);
  entries_.push_back(new GRGBColor(255, 255, 255, 255));
  entries_.push_back(new GRGBColor(0, 0, 0, 255));
}

GPaletteTable::GPaletteTable(const std::vector<GColorBase*>& colors) { CopyEntries(colors); }

GPaletteTable::GPaletteTable(const GPaletteTable& other) : GObjectBase(other) {
  CopyEntries(other.entries_);
}

GPaletteTable& GPaletteTable::operator=(const GPaletteTable& other) {
  // Without this test, self-assignment would delete the very colours it is about to copy.
  if (this == &other) return *this;
  DeleteEntries();
  CopyEntries(other.entries_);
  return *this;
}

GPaletteTable::~GPaletteTable() { DeleteEntries(); }

// Appends to entries_, so callers start from an empty list; assignment calls DeleteEntries first.
void GPaletteTable::CopyEntries(const std::vector<GColorBase*>& colors) {
  Reserve(entries_, colors.size());
  for (const GColorBase* color : colors) {
    if (color != nullptr) entries_.push_back(static_cast<GColorBase*>(color->copy()));
  }
}

void GPaletteTable::DeleteEntries() {
  for (GColorBase* entry : entries_) delete entry;
  // Clearing removes the dangling pointers, so the list can be refilled or destroyed without a
  // second delete.
  entries_.clear();
}

GColorBase* GPaletteTable::At(uint32_t index) const {
  if (index >= entries_.size()) {
    throw RWBoundsErr("index " + std::to_string(index) + " out of range [0, " +
                      std::to_string(entries_.size()) + ")");
  }
  return entries_[index];
}

int GPaletteTable::IsGray() const {
  for (const GColorBase* entry : entries_) {
    GRGBColor rgb;
    entry->ToRGB(rgb);
    if (rgb.GetRed() != rgb.GetGreen() || rgb.GetGreen() != rgb.GetBlue()) return 0;
  }
  return 1;
}

RWspace GPaletteTable::binaryStoreSize() const {
  // Eight bytes cover the version word and the 32-bit entry count.
  RWspace size = GObjectBase::binaryStoreSize() + 8;
  for (const GColorBase* entry : entries_) size += rwStoreSizeOf(entry);
  return size;
}

void GPaletteTable::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << static_cast<uint32_t>(entries_.size());
  for (const GColorBase* entry : entries_) stream << entry;
}

void GPaletteTable::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  uint32_t count = 0;
  stream >> count;
  if (stream.fail()) return;
  // Rejects a count the remaining data could not satisfy before memory is reserved for it.
  if (!stream.canHold(count, kMinStoredEntry)) {
    stream.markFailed();
    return;
  }
  std::vector<GColorBase*> restored;
  Reserve(restored, count);
  for (uint32_t i = 0; i < count && stream.good(); ++i) {
    GColorBase* color = nullptr;
    GRestoreOwned(stream, color);
    // Nil entries are skipped, so the table may end up with fewer entries than the stored count.
    if (color != nullptr) restored.push_back(color);
  }
  if (stream.fail()) {
    // The colours read before the failure belong to this call until the swap, so they are freed
    // here.
    for (GColorBase* color : restored) delete color;
    return;
  }
  // The old colours go only after a complete read; the swap then hands the new ones to the table.
  DeleteEntries();
  entries_.swap(restored);
}

int GPaletteTable::IsSame(const GObjectBase& other) const {
  if (&other == this) return 1;
  if (other.isA() != isA() || !GObjectBase::IsSame(other)) return 0;
  const auto& table = static_cast<const GPaletteTable&>(other);
  // Equal sizes are required before the loop indexes both lists with the same i.
  if (table.entries_.size() != entries_.size()) return 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i]->IsDifferent(*table.entries_[i])) return 0;
  }
  return 1;
}
