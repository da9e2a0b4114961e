/*
 * Stores a displayable text as resource ID, default text and module name, and wraps such a value
 * in an attribute that can sit among the settings. Both classes write their base level first, then
 * a version word, then their own data, and read it back in that order. The attribute delegates
 * comparison and persistence of its content to the embedded display string.
 */
#include "device/GDisplayString.h"

#include "foundation/GStatusCodes.h"

G_DEFINE_COLLECTABLE(GDisplayString)
G_DEFINE_COLLECTABLE(GDisplayStringAttribute)

GDisplayString::GDisplayString(const uint16_t& resourceId, const char* defaultText,
                               const char* moduleName)
    : resourceId_(resourceId), text_(defaultText), moduleName_(moduleName) {}

GDisplayString::~GDisplayString() = default;

RWspace GDisplayString::binaryStoreSize() const {
  // The 4 bytes are the version word and the 2 the resource ID; both strings report their own
  // size, length included. A field added to saveGuts has to be added here too.
  return GObjectBase::binaryStoreSize() + 4 + moduleName_.binaryStoreSize() +
         text_.binaryStoreSize() + 2;
}

void GDisplayString::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << moduleName_ << text_ << resourceId_;
}

void GDisplayString::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  // The values are read into locals and assigned after the stream test, so a read that breaks off
  // halfway leaves the old text, module name and ID together.
  RWCString moduleName;
  RWCString text;
  uint16_t resourceId = 0;
  stream >> moduleName >> text >> resourceId;
  if (stream.fail()) return;
  moduleName_ = moduleName;
  text_ = text;
  resourceId_ = resourceId;
}

int GDisplayString::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GObjectBase::IsKindOf(classId);
}

int GDisplayString::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  const auto* display = dynamic_cast<const GDisplayString*>(&other);
  // IsSameClassAndId is needed besides the cast, which would also accept an object of a derived
  // class.
  return display != nullptr && IsSameClassAndId(*this, other) &&
         display->resourceId_ == resourceId_ && display->text_ == text_ &&
         display->moduleName_ == moduleName_;
}

GDisplayStringAttribute::GDisplayStringAttribute(const int32_t& attributeId,
                                                 const uint16_t& resourceId,
                                                 const char* defaultText, const char* moduleName)
    : GAttributeBase(attributeId), displayString_(resourceId, defaultText, moduleName) {}

GDisplayStringAttribute::GDisplayStringAttribute(const uint16_t& resourceId,
                                                 const char* defaultText, const char* moduleName)
    : displayString_(resourceId, defaultText, moduleName) {}

RWspace GDisplayStringAttribute::binaryStoreSize() const {
  return GAttributeBase::binaryStoreSize() + 4 + rwStoreSizeOf(&displayString_);
}

void GDisplayStringAttribute::saveGuts(RWvostream& stream) const {
  GAttributeBase::saveGuts(stream);
  stream << kVersion << &displayString_;
}

void GDisplayStringAttribute::restoreGuts(RWvistream& stream) {
  GAttributeBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  // Restored as an owned object (never shared by a later back-reference), then
  // copied into the embedded value.
  GDisplayString* restored = nullptr;
  GRestoreOwned(stream, restored);
  // A null result covers a stored nil as well as an object that could not be restored; the stream
  // is marked failed and the embedded value stays as it was.
  if (restored == nullptr) {
    stream.markFailed();
    return;
  }
  // The assignment copies the ID and serial along with the texts, after which the temporary is no
  // longer needed.
  displayString_ = *restored;
  delete restored;
}

int GDisplayStringAttribute::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GAttributeBase::IsKindOf(classId);
}

int GDisplayStringAttribute::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  const auto* attribute = dynamic_cast<const GDisplayStringAttribute*>(&other);
  return attribute != nullptr && IsSameClassAndId(*this, other) &&
         displayString_.IsSame(attribute->displayString_);
}

int16_t GDisplayStringAttribute::ApplyTo(GPeripheralBase*) { return Status::kSuccess; }
