/*
 * Ties a string ID, a public code and a device value together in one entry, and keeps a list of
 * such entries that can be searched by any of the three. Entries join through AddMapping, which
 * turns away duplicates. The finders share one search that takes the getter to compare as a
 * parameter, and each removal is a find followed by Take.
 */
#include "device/GResourceMapping.h"

#include "device/GDeviceModelPriv.h"

G_DEFINE_COLLECTABLE(GResourceMapping)
G_DEFINE_COLLECTABLE(GResourceMappingList)

GResourceMapping::GResourceMapping(const int32_t& stringId, const uint16_t& publicCode,
                                   const int16_t& deviceValue, const int32_t& id)
    : GObjectBase(id), stringId_(stringId), publicCode_(publicCode), deviceValue_(deviceValue) {}

GResourceMapping& GResourceMapping::operator=(const GResourceMapping& other) {
  if (this == &other) return *this;
  GObjectBase::operator=(other);
  stringId_ = other.stringId_;
  publicCode_ = other.publicCode_;
  deviceValue_ = other.deviceValue_;
  return *this;
}

// 12 bytes: version word 4, string ID 4, and 2 each for the public code and the device value.
RWspace GResourceMapping::binaryStoreSize() const { return GObjectBase::binaryStoreSize() + 12; }

void GResourceMapping::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << stringId_ << publicCode_ << deviceValue_;
}

void GResourceMapping::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  int32_t stringId = 0;
  uint16_t publicCode = 0;
  int16_t deviceValue = 0;
  stream >> stringId >> publicCode >> deviceValue;
  // The fields are assigned only after all three reads succeed, so a failed read cannot leave a
  // half-restored entry.
  if (!stream.good()) return;
  stringId_ = stringId;
  publicCode_ = publicCode;
  deviceValue_ = deviceValue;
}

int GResourceMapping::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GObjectBase::IsKindOf(classId);
}

int GResourceMapping::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  const auto* mapping = dynamic_cast<const GResourceMapping*>(&other);
  return mapping != nullptr && IsSameClassAndId(*this, other) && mapping->stringId_ == stringId_ &&
         mapping->publicCode_ == publicCode_ && mapping->deviceValue_ == deviceValue_;
}

namespace {

// Carries the getter and the wanted value through the untyped `user` pointer of FindChild. It
// lives on FindMapping's stack, so it is valid only during that search.
template <typename Field>
struct MappingQuery {
  Field (GResourceMapping::*field)() const;
  Field value;
};

template <typename Field>
int MatchesField(GCountedPtr* entry, void* user) {
  // The cast is right only if the query was built with the same Field; FindMapping ensures this by
  // using one Field for both.
  const auto* query = static_cast<const MappingQuery<Field>*>(user);
  const auto* mapping = dynamic_cast<const GResourceMapping*>(entry->Get());
  return mapping != nullptr && (mapping->*(query->field))() == query->value;
}

template <typename Field>
GResourceMapping* FindMapping(GResourceMappingList& list, Field (GResourceMapping::*field)() const,
                              Field value) {
  MappingQuery<Field> query{field, value};
  // MatchesField accepts nothing but GResourceMapping objects, which is what makes this
  // static_cast valid.
  return static_cast<GResourceMapping*>(list.FindChild(&MatchesField<Field>, &query));
}

}  // namespace

// The general way in refuses every child, so that it cannot bypass the duplicate check in
// AddMapping.
void GResourceMappingList::AddChild(GObjectBase* child) { DisposeRefused(child); }

int32_t GResourceMappingList::AddMapping(GResourceMapping* mapping) {
  if (mapping == nullptr) return 0;
  // Device value and string ID must each be unique, but the public code may repeat. After string
  // 10, public 7, device 5, an entry 11, 7, 6 is accepted and 12, 8, 5 is refused. A refused
  // mapping is not disposed of here, so it stays with the caller.
  if (FindByDeviceId(mapping->GetDeviceId()) != nullptr ||
      FindByStringId(mapping->GetStringId()) != nullptr) {
    return 0;
  }
  // The qualified call is needed: this class's own AddChild would refuse the mapping.
  MPersistentComposite::AddChild(mapping);
  return 1;
}

GResourceMapping* GResourceMappingList::FindByPublicId(const uint16_t& publicCode) {
  return FindMapping(*this, &GResourceMapping::GetPublicId, publicCode);
}

GResourceMapping* GResourceMappingList::FindByDeviceId(const int16_t& deviceValue) {
  return FindMapping(*this, &GResourceMapping::GetDeviceId, deviceValue);
}

GResourceMapping* GResourceMappingList::FindByStringId(const int32_t& stringId) {
  return FindMapping(*this, &GResourceMapping::GetStringId, stringId);
}

// Passes a failed find on as null, so the removers return null when nothing matches.
GResourceMapping* GResourceMappingList::Take(GResourceMapping* found) {
  if (found == nullptr) return nullptr;
  return static_cast<GResourceMapping*>(RemoveChild(found));
}

GResourceMapping* GResourceMappingList::RemoveByPublicId(const uint16_t& publicCode) {
  return Take(FindByPublicId(publicCode));
}

GResourceMapping* GResourceMappingList::RemoveByDeviceId(const int16_t& deviceValue) {
  return Take(FindByDeviceId(deviceValue));
}

GResourceMapping* GResourceMappingList::RemoveByStringId(const int32_t& stringId) {
  return Take(FindByStringId(stringId));
}

GObjectBase* GResourceMappingList::Clone() const {
  auto* clone = new GResourceMappingList(GetId());
  const GCountedPtrVector& children = Children();
  for (uint32_t i = 0; i < children.Count(); ++i) {
    if (const GObjectBase* child = children.At(i).Get()) {
      // Each entry is cloned, so the two lists share none. The base AddChild is named because the
      // override refuses children; the duplicate check is skipped, as the entries come from an
      // existing list.
      clone->MPersistentComposite::AddChild(child->Clone());
    }
  }
  return clone;
}

RWspace GResourceMappingList::binaryStoreSize() const {
  return MPersistentComposite::binaryStoreSize() + 4;
}

void GResourceMappingList::saveGuts(RWvostream& stream) const {
  MPersistentComposite::saveGuts(stream);
  stream << kVersion;
}

void GResourceMappingList::restoreGuts(RWvistream& stream) {
  MPersistentComposite::restoreGuts(stream);
  // No fields follow the version word, so the result is not needed, but the read must still
  // consume the word saveGuts wrote.
  GReadVersion(stream, kVersion);
}

int GResourceMappingList::IsKindOf(RWClassID classId) const {
  return classId == kClassId || MPersistentComposite::IsKindOf(classId);
}
