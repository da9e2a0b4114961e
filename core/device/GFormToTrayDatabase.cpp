/*
 * Keeps tray assignments as associations in a composite and answers lookups by walking that list.
 * The finders and the yes/no queries go through FindFirst, so list order decides which of several
 * matches wins; the getters add the fallback to the defaults. Changes replace an association
 * instead of editing it, because copies of a database share the objects. Both classes persist
 * their attribute level first, then a version word, then their values, and restore into
 * temporaries before touching their own members.
 */
#include "device/GFormToTrayDatabase.h"

#include <memory>

#include "foundation/GStatusCodes.h"

G_DEFINE_COLLECTABLE(GFormToTrayAssociation)
G_DEFINE_COLLECTABLE(GFormToTrayDatabase)

namespace {

// Restores one embedded value stored in the pointer form into `value`. A
// stored nil or an object of another class fails the stream.
void RestoreValue(RWvistream& stream, GValueAttribute& value) {
  GValueAttribute* restored = nullptr;
  GRestoreOwned(stream, restored);
  // Takes ownership at once, so the restored object is deleted on each way out, including a failed
  // stream.
  const std::unique_ptr<GValueAttribute> owned(restored);
  if (owned == nullptr) {
    stream.markFailed();
    return;
  }
  // The caller's value changes only while the stream is good; the assignment copies out of the
  // temporary before it is deleted.
  if (stream.good()) value = *owned;
}

}  // namespace

GFormToTrayAssociation::GFormToTrayAssociation() = default;

// The parameters run tray, form, media type, but the members are declared and persisted as form,
// tray, media type. All three are int16_t, so the compiler does not notice a swap.
GFormToTrayAssociation::GFormToTrayAssociation(const int16_t& tray, const int16_t& form,
                                               const int16_t& mediaType)
    : form_(form, 0), tray_(tray, 0), mediaType_(mediaType, 0) {}

GFormToTrayAssociation::GFormToTrayAssociation(const GFormToTrayAssociation& other) = default;
GFormToTrayAssociation& GFormToTrayAssociation::operator=(const GFormToTrayAssociation& other) =
    default;
GFormToTrayAssociation::~GFormToTrayAssociation() = default;

RWspace GFormToTrayAssociation::binaryStoreSize() const {
  // Has to match saveGuts: 4 bytes for the version word, then each value sized in the pointer form
  // through its address.
  return GAttributeBase::binaryStoreSize() + 4 + rwStoreSizeOf(&form_) + rwStoreSizeOf(&tray_) +
         rwStoreSizeOf(&mediaType_);
}

void GFormToTrayAssociation::saveGuts(RWvostream& stream) const {
  GAttributeBase::saveGuts(stream);
  stream << kVersion << &form_ << &tray_ << &mediaType_;
}

void GFormToTrayAssociation::restoreGuts(RWvistream& stream) {
  GAttributeBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  // The three values are read into locals and assigned together, so input that fails at the media
  // type does not leave a new form beside an old tray.
  GValueAttribute form;
  GValueAttribute tray;
  GValueAttribute mediaType;
  RestoreValue(stream, form);
  if (stream.good()) RestoreValue(stream, tray);
  if (stream.good()) RestoreValue(stream, mediaType);
  if (stream.fail()) return;
  form_ = form;
  tray_ = tray;
  mediaType_ = mediaType;
}

int GFormToTrayAssociation::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GAttributeBase::IsKindOf(classId);
}

// The cast gives access to the other's values, and IsSameClassAndId compares class and attribute
// ID before the three values are compared.
int GFormToTrayAssociation::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  const auto* association = dynamic_cast<const GFormToTrayAssociation*>(&other);
  return association != nullptr && IsSameClassAndId(*this, other) &&
         form_.IsSame(association->form_) && tray_.IsSame(association->tray_) &&
         mediaType_.IsSame(association->mediaType_);
}

int16_t GFormToTrayAssociation::ApplyTo(GPeripheralBase*) { return Status::kSuccess; }

GFormToTrayDatabase::GFormToTrayDatabase() = default;
GFormToTrayDatabase::GFormToTrayDatabase(const GFormToTrayDatabase& other) = default;
GFormToTrayDatabase& GFormToTrayDatabase::operator=(const GFormToTrayDatabase& other) = default;
GFormToTrayDatabase::~GFormToTrayDatabase() = default;

template <typename Match>
GFormToTrayAssociation* GFormToTrayDatabase::FindFirst(Match match) const {
  const GCountedPtrVector& children = associations_.Children();
  for (uint32_t i = 0; i < children.Count(); ++i) {
    // A child of another class gives null here and is skipped, so `match` sees associations alone.
    // The pointer returned still belongs to the list.
    auto* association = dynamic_cast<GFormToTrayAssociation*>(children.At(i).Get());
    if (association != nullptr && match(*association)) return association;
  }
  return nullptr;
}

GFormToTrayAssociation* GFormToTrayDatabase::FindByTray(const int16_t& tray) const {
  return FindFirst([&](const GFormToTrayAssociation& a) { return a.GetTray() == tray; });
}

GFormToTrayAssociation* GFormToTrayDatabase::FindByForm(const int16_t& form) const {
  return FindFirst([&](const GFormToTrayAssociation& a) { return a.GetForm() == form; });
}

GFormToTrayAssociation* GFormToTrayDatabase::FindByMediaType(const int16_t& mediaType) const {
  return FindFirst([&](const GFormToTrayAssociation& a) { return a.GetMediaType() == mediaType; });
}

void GFormToTrayDatabase::SetAssociation(const int16_t& tray, const int16_t& form,
                                         const int16_t& mediaType) {
  // Removing first matters: searches stop at the first match, so an older association left in
  // place would hide the new one. The tray also moves to the end of the order. If trays 1 and 2
  // both hold form 5, FindByForm(5) gives tray 1; after setting tray 1 to form 5 again it gives
  // tray 2.
  RemoveTray(tray);
  associations_.AddChild(new GFormToTrayAssociation(tray, form, mediaType));
}

void GFormToTrayDatabase::ResetTray(const int16_t& tray) {
  // The tray keeps an association that holds the defaults, so HasTray still answers 1 for it while
  // HasAssignments does not count it.
  SetAssociation(tray, defaultForm_, defaultMediaType_);
}

void GFormToTrayDatabase::RemoveTray(const int16_t& tray) {
  // Shared with a copy of this database, the association stays with it and
  // the removal hands back a copy; either way the result is ours to delete.
  delete associations_.RemoveChild(FindByTray(tray));
}

void GFormToTrayDatabase::RemoveAll() { associations_.Clear(); }

int16_t GFormToTrayDatabase::GetFormForTray(const int16_t& tray) const {
  const GFormToTrayAssociation* association = FindByTray(tray);
  return association != nullptr ? association->GetForm() : defaultForm_;
}

int16_t GFormToTrayDatabase::GetMediaForTray(const int16_t& tray) const {
  const GFormToTrayAssociation* association = FindByTray(tray);
  return association != nullptr ? association->GetMediaType() : defaultMediaType_;
}

// Several trays may hold the same form; the earliest association decides. With (tray 1, form 5,
// media 20) before (tray 2, form 5, media 30), form 5 gives 20.
int16_t GFormToTrayDatabase::GetMediaForForm(const int16_t& form) const {
  const GFormToTrayAssociation* association = FindByForm(form);
  return association != nullptr ? association->GetMediaType() : defaultMediaType_;
}

int16_t GFormToTrayDatabase::GetFormForMedia(const int16_t& mediaType) const {
  const GFormToTrayAssociation* association = FindByMediaType(mediaType);
  return association != nullptr ? association->GetForm() : defaultForm_;
}

// Passes over associations that hold the default form: forms 0, 0, 9 in list order give 9.
int16_t GFormToTrayDatabase::GetFirstAssignedForm() const {
  const GFormToTrayAssociation* association =
      FindFirst([&](const GFormToTrayAssociation& a) { return a.GetForm() != defaultForm_; });
  return association != nullptr ? association->GetForm() : defaultForm_;
}

// Searches independently of GetFirstAssignedForm, so the two answers can come from different trays
// and need not belong together.
int16_t GFormToTrayDatabase::GetFirstAssignedMedia() const {
  const GFormToTrayAssociation* association = FindFirst(
      [&](const GFormToTrayAssociation& a) { return a.GetMediaType() != defaultMediaType_; });
  return association != nullptr ? association->GetMediaType() : defaultMediaType_;
}

int GFormToTrayDatabase::HasAssignments() const {
  return FindFirst([&](const GFormToTrayAssociation& a) {
           return a.GetForm() != defaultForm_ || a.GetMediaType() != defaultMediaType_;
         }) != nullptr;
}

// Both values must sit in one association: form 5 on tray 1 and media type 20 on tray 2 do not
// make a match.
int GFormToTrayDatabase::IsFormAssignedWithMedia(const int16_t& form,
                                                 const int16_t& mediaType) const {
  return FindFirst([&](const GFormToTrayAssociation& a) {
           return a.GetForm() == form && a.GetMediaType() == mediaType;
         }) != nullptr;
}

RWspace GFormToTrayDatabase::binaryStoreSize() const {
  return GAttributeBase::binaryStoreSize() + 4 + associations_.binaryStoreSize();
}

void GFormToTrayDatabase::saveGuts(RWvostream& stream) const {
  GAttributeBase::saveGuts(stream);
  stream << kVersion;
  // Calls the list's saveGuts directly, so restoreGuts has to read it back with the list's
  // restoreGuts and not as a pointer.
  associations_.saveGuts(stream);
}

void GFormToTrayDatabase::restoreGuts(RWvistream& stream) {
  GAttributeBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  // Read into a list of its own, so failed input leaves this one as it was.
  GAttributeComposite associations;
  associations.restoreGuts(stream);
  if (stream.fail()) return;
  // Copying shares the children by counted pointer, so they outlive the temporary list.
  associations_ = associations;
}

int GFormToTrayDatabase::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GAttributeBase::IsKindOf(classId);
}

// The default form and media type take no part in the comparison.
int GFormToTrayDatabase::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  const auto* database = dynamic_cast<const GFormToTrayDatabase*>(&other);
  return database != nullptr && IsSameClassAndId(*this, other) &&
         associations_.IsSame(database->associations_);
}

int16_t GFormToTrayDatabase::ApplyTo(GPeripheralBase*) { return Status::kSuccess; }
