/*
 * Keeps an ordered list of printer fonts and two tables that map numbers to names, and copies,
 * searches, compares and persists them together. Fonts are held through unique_ptr, but the tables
 * are raw pointers the list deletes itself, so a table is replaced through its setter or after
 * Clear. Copying a list clones its fonts and tables. Restoring builds them in locals and hands
 * them over once the last read has succeeded.
 */
#include "device/GDeviceFontList.h"

#include "device/GStringAttribute.h"
#include "foundation/GCountedPtr.h"
#include "foundation/GPersistableNumbers.h"
#include "foundation/MPersistentComposite.h"
#include "rw/RWvstream.h"

G_DEFINE_COLLECTABLE(GDeviceFontList)

namespace {

// Smallest stored description: the pointer form's tag and class ID, the root
// level and the fixed fields.
constexpr size_t kMinDescriptionBytes = 4 + 12 + 46;

// A deep copy: the table's own copies share their associations.
MAssociationList* CloneTable(const MAssociationList* table) {
  if (table == nullptr) return nullptr;
  auto* copy = new MAssociationList(table->GetId());
  const GCountedPtrVector& entries = table->Children();
  for (uint32_t i = 0; i < entries.Count(); ++i) {
    const auto* association = dynamic_cast<const MPersistentAssociation*>(entries.At(i).Get());
    if (association == nullptr) continue;
    auto* entry = static_cast<MPersistentAssociation*>(association->copy());
    // Set explicitly, so the new entry has the original's ID whatever copy() carries over.
    entry->SetId(association->GetId());
    copy->Insert(entry);
  }
  return copy;
}

// The text filed under `key`: associations whose key is a GPersistableULong
// with that value and whose value is a GStringAttribute.
const RWCString* FindName(const MAssociationList* table, uint32_t key) {
  if (table == nullptr) return nullptr;
  const GCountedPtrVector& entries = table->Children();
  for (uint32_t i = 0; i < entries.Count(); ++i) {
    const auto* association = dynamic_cast<const MPersistentAssociation*>(entries.At(i).Get());
    if (association == nullptr) continue;
    const auto* number = dynamic_cast<const GPersistableULong*>(association->GetKey());
    if (number == nullptr || number->GetValue() != key) continue;
    // The first entry with the key decides: if its value is not a GStringAttribute the answer is
    // null, and later entries are not tried.
    const auto* text = dynamic_cast<const GStringAttribute*>(association->GetValue());
    return text != nullptr ? &text->GetValue() : nullptr;
  }
  return nullptr;
}

bool SameTables(const MAssociationList* a, const MAssociationList* b) {
  // Also covers two missing tables, so a single null below means a difference.
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  return a->IsSame(*b) != 0;
}

}  // namespace

GDeviceFontList::GDeviceFontList(const int32_t& attributeId) : GObjectBase(attributeId) {}

GDeviceFontList::GDeviceFontList(const GDeviceFontList& other)
    : GObjectBase(other),
      revision_(other.revision_),
      fontNumberNames_(CloneTable(other.fontNumberNames_)),
      alternateNames_(CloneTable(other.alternateNames_)) {
  for (const auto& font : other.fonts_) Add(*font);
}

GDeviceFontList& GDeviceFontList::operator=(const GDeviceFontList& other) {
  // Without this test, Clear would delete the very fonts and tables about to be copied.
  if (this == &other) return *this;
  GObjectBase::operator=(other);
  Clear();
  for (const auto& font : other.fonts_) Add(*font);
  revision_ = other.revision_;
  // Clear has set both table pointers to null, so plain assignment leaks nothing here.
  fontNumberNames_ = CloneTable(other.fontNumberNames_);
  alternateNames_ = CloneTable(other.alternateNames_);
  return *this;
}

GDeviceFontList::~GDeviceFontList() {
  delete fontNumberNames_;
  delete alternateNames_;
}

void GDeviceFontList::Add(const GDeviceFontDescription& font) {
  fonts_.push_back(std::make_unique<GDeviceFontDescription>(font));
}

int32_t GDeviceFontList::GetAt(uint32_t index, GDeviceFontDescription* font) const {
  if (index >= fonts_.size() || font == nullptr) return 0;
  *font = *fonts_[index];
  return 1;
}

const GDeviceFontDescription* GDeviceFontList::At(uint32_t index) const {
  return index < fonts_.size() ? fonts_[index].get() : nullptr;
}

int32_t GDeviceFontList::Find(Predicate predicate, void* user, GDeviceFontDescription* font) const {
  if (predicate == nullptr) return 0;
  for (const auto& candidate : fonts_) {
    if (predicate(*candidate, user) == 0) continue;
    if (font != nullptr) *font = *candidate;
    return 1;
  }
  return 0;
}

// The answer points into the table's own text, so do not keep it past a replaced table or a
// cleared or restored list.
const RWCString* GDeviceFontList::FindByFontNumber(uint16_t fontNumber) const {
  return FindName(fontNumberNames_, fontNumber);
}

const RWCString* GDeviceFontList::FindByAlternateKey(uint32_t key) const {
  return FindName(alternateNames_, key);
}

void GDeviceFontList::SetFontNumberNames(MAssociationList* table) {
  // Setting the table already held must do nothing, as the delete below would destroy the table
  // being kept.
  if (table == fontNumberNames_) return;
  delete fontNumberNames_;
  fontNumberNames_ = table;
}

void GDeviceFontList::SetAlternateNames(MAssociationList* table) {
  if (table == alternateNames_) return;
  delete alternateNames_;
  alternateNames_ = table;
}

void GDeviceFontList::Clear() {
  fonts_.clear();
  revision_ = 0;
  SetFontNumberNames(nullptr);
  SetAlternateNames(nullptr);
}

RWspace GDeviceFontList::binaryStoreSize() const {
  RWspace size = GObjectBase::binaryStoreSize() + 4 + 4;
  // Fonts are saved in the pointer form, so their recursive size is needed, not just that of their
  // contents. The 4s above are version and count, the one below is the revision.
  for (const auto& font : fonts_) size += font->recursiveStoreSize();
  return size + 4 + rwStoreSizeOf(fontNumberNames_) + rwStoreSizeOf(alternateNames_);
}

void GDeviceFontList::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << static_cast<uint32_t>(fonts_.size());
  for (const auto& font : fonts_) stream << font.get();
  stream << revision_ << fontNumberNames_ << alternateNames_;
}

void GDeviceFontList::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  uint32_t version = 0;
  stream >> version;
  if (!stream.good() || version == 0 || version > kVersion) return;
  uint32_t count = 0;
  stream >> count;
  // A description takes at least 62 bytes, so a count of 1000 needs 62000 bytes; a damaged count
  // fails before any font is read.
  if (!stream.canHold(count, kMinDescriptionBytes)) {
    stream.markFailed();
    return;
  }
  std::vector<std::unique_ptr<GDeviceFontDescription>> fonts;
  for (uint32_t i = 0; i < count; ++i) {
    GDeviceFontDescription* font = nullptr;
    GRestoreOwned(stream, font);
    if (!stream.good()) return;
    // A nil pointer can arrive on a good stream, and other methods dereference the stored fonts
    // without a test.
    if (font == nullptr) {
      stream.markFailed();
      return;
    }
    fonts.emplace_back(font);
  }
  uint32_t revision = 0;
  std::unique_ptr<MAssociationList> fontNumberNames;
  std::unique_ptr<MAssociationList> alternateNames;
  // Older data ends sooner, so what its version lacks keeps the defaults set above: revision 0 and
  // no tables.
  if (version >= 2) stream >> revision;
  if (version >= 3) {
    MAssociationList* table = nullptr;
    GRestoreOwned(stream, table);
    fontNumberNames.reset(table);
    // Set back to null so that a second read that yields nothing cannot leave the first table
    // here, which would give it two owners.
    table = nullptr;
    GRestoreOwned(stream, table);
    alternateNames.reset(table);
  }
  if (!stream.good()) return;
  fonts_ = std::move(fonts);
  revision_ = revision;
  SetFontNumberNames(fontNumberNames.release());
  SetAlternateNames(alternateNames.release());
}

int GDeviceFontList::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (!IsSameClassAndId(*this, other)) return 0;
  const auto& list = static_cast<const GDeviceFontList&>(other);
  // Equal counts are established here, so the loop can index both lists with the same i.
  if (!SameTables(fontNumberNames_, list.fontNumberNames_) ||
      !SameTables(alternateNames_, list.alternateNames_) || fonts_.size() != list.fonts_.size()) {
    return 0;
  }
  for (size_t i = 0; i < fonts_.size(); ++i) {
    if (fonts_[i]->IsSame(*list.fonts_[i]) == 0) return 0;
  }
  return 1;
}
