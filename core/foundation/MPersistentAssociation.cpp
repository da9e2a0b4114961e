/*
 * Implements a persistable key/value pair that owns both objects, and a list that looks such pairs
 * up by key. Insert, RemoveKey and FindValue all go through FindAssociation, which hands FindChild
 * a callback that ends in IsSame on the stored key. The list keeps its pairs as children of
 * MPersistentComposite, and its lookups cast them without a check, so AddChild and restoreGuts
 * keep other classes out.
 */
#include "foundation/MPersistentComposite.h"

G_DEFINE_COLLECTABLE(MPersistentAssociation)
G_DEFINE_COLLECTABLE(MAssociationList)

namespace {

GObjectBase* CopyOf(const GObjectBase* object) {
  return object != nullptr ? static_cast<GObjectBase*>(object->copy()) : nullptr;
}

// Neither object is IsDifferent from the other (two nulls are alike).
bool AreAlike(const GObjectBase* mine, const GObjectBase* theirs) {
  if (mine == nullptr || theirs == nullptr) return mine == theirs;
  return !theirs->IsDifferent(*mine);
}

}  // namespace

MPersistentAssociation::MPersistentAssociation(GObjectBase* key, GObjectBase* value,
                                               const int32_t& id)
    : GObjectBase(id), key_(key), value_(value) {}

// The copy is deep, and the source's id is not passed on to the base class.
MPersistentAssociation::MPersistentAssociation(const MPersistentAssociation& other)
    : GObjectBase(), key_(CopyOf(other.key_)), value_(CopyOf(other.value_)) {}

MPersistentAssociation& MPersistentAssociation::operator=(const MPersistentAssociation& other) {
  if (this == &other) return *this;
  // Both copies are made before the old objects go, so a copy that throws leaves this
  // association's key and value in place.
  GObjectBase* key = CopyOf(other.key_);
  GObjectBase* value = CopyOf(other.value_);
  delete key_;
  delete value_;
  key_ = key;
  value_ = value;
  return *this;
}

MPersistentAssociation::~MPersistentAssociation() {
  delete key_;
  delete value_;
}

RWspace MPersistentAssociation::binaryStoreSize() const {
  // The 4 bytes are for the version number that saveGuts writes ahead of the key and value.
  return GObjectBase::binaryStoreSize() + 4 + rwStoreSizeOf(key_) + rwStoreSizeOf(value_);
}

void MPersistentAssociation::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << key_ << value_;
}

void MPersistentAssociation::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  // On a refused version the present key and value stay as they are.
  if (!GReadVersion(stream, kVersion)) return;
  delete key_;
  // Nulled before the read, so that a read that fails or throws leaves no pointer to the deleted
  // key for the destructor to delete again.
  key_ = nullptr;
  stream >> key_;
  delete value_;
  value_ = nullptr;
  stream >> value_;
}

int MPersistentAssociation::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GObjectBase::IsKindOf(classId);
}

int MPersistentAssociation::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  // Requiring the same class first is what makes the cast below valid.
  if (isA() != other.isA() || !GObjectBase::IsSame(other)) return 0;
  const auto& association = static_cast<const MPersistentAssociation&>(other);
  return AreAlike(key_, association.key_) && AreAlike(value_, association.value_);
}

// A null key matches nothing, so a pair without a key cannot be found or removed by key.
bool MPersistentAssociation::MatchesKey(const GObjectBase& key) const {
  return key_ != nullptr && key_->IsSame(key);
}

MAssociationList& MAssociationList::operator=(const MAssociationList& other) {
  if (this != &other) MPersistentComposite::operator=(other);
  return *this;
}

void MAssociationList::AddChild(GObjectBase* child) {
  // Refused: associations enter only through Insert. The child was handed
  // over, so one that nobody shares is destroyed rather than leaked.
  if (child != nullptr && child->References() == 0) delete child;
}

namespace {

int MatchesKey(GCountedPtr* entry, void* key) {
  const auto* association = static_cast<const MPersistentAssociation*>(entry->Get());
  return association->MatchesKey(*static_cast<const GObjectBase*>(key));
}

}  // namespace

void MAssociationList::Insert(MPersistentAssociation* association) {
  if (association == nullptr) return;
  // A pair with an equal key is replaced: RemoveKey takes it out of the list and hands it back,
  // and it is destroyed here. For a new key the result is null and the delete does nothing. Pairs
  // without a key skip this and may pile up.
  if (association->GetKey() != nullptr) delete RemoveKey(*association->GetKey());
  Children().Append(GCountedPtr(association));
}

MPersistentAssociation* MAssociationList::RemoveKey(const GObjectBase& key) {
  MPersistentAssociation* found = FindAssociation(key);
  if (found == nullptr) return nullptr;
  return static_cast<MPersistentAssociation*>(RemoveChild(found));
}

// Goes by key alone, so the pair taken out and returned may be a different object from the
// argument, with another value.
MPersistentAssociation* MAssociationList::Remove(const MPersistentAssociation& association) {
  if (association.GetKey() == nullptr) return nullptr;
  return RemoveKey(*association.GetKey());
}

MPersistentAssociation* MAssociationList::FindAssociation(const GObjectBase& key) {
  // FindChild passes the key on as an untyped, non-const pointer; the callback makes it const
  // again and does not change it.
  return static_cast<MPersistentAssociation*>(
      FindChild(&MatchesKey, const_cast<GObjectBase*>(&key)));
}

// Null means either that no pair has the key or that the pair's value is null. A returned value
// still belongs to its association.
GObjectBase* MAssociationList::FindValue(const GObjectBase& key) {
  MPersistentAssociation* association = FindAssociation(key);
  return association != nullptr ? association->GetValue() : nullptr;
}

RWspace MAssociationList::binaryStoreSize() const {
  return MPersistentComposite::binaryStoreSize() + 4;
}

void MAssociationList::saveGuts(RWvostream& stream) const {
  MPersistentComposite::saveGuts(stream);
  stream << kVersion;
}

void MAssociationList::restoreGuts(RWvistream& stream) {
  MPersistentComposite::restoreGuts(stream);
  // Only associations may live here: anything else makes the input bad.
  for (uint32_t i = 0; i < Children().Count(); ++i) {
    if (!Children().At(i)->IsKindOf(MPersistentAssociation::kClassId)) {
      stream.markFailed();
      // Failing the stream is not enough: a child of another class left here would later be cast
      // to an association by MatchesKey.
      Clear();
      return;
    }
  }
  // The version is read last because saveGuts writes it after the base class's part.
  GReadVersion(stream, kVersion);
}

int MAssociationList::IsKindOf(RWClassID classId) const {
  return classId == kClassId || MPersistentComposite::IsKindOf(classId);
}

int MAssociationList::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  return isA() == other.isA() && MPersistentComposite::IsSame(other);
}
