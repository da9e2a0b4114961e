/*
 * Stores, restores and compares one text-and-value pair. Each persistence method runs the
 * GObjectBase level first and then its own part, so binaryStoreSize, saveGuts and restoreGuts must
 * agree on the same fields in the same order.
 */
#include "device/GSelectionString.h"

G_DEFINE_COLLECTABLE(GSelectionString)

GSelectionString::GSelectionString(const RWCString& text, const int16_t& value, const int32_t& id)
    : GObjectBase(id), value_(value), text_(text) {}

GSelectionString& GSelectionString::operator=(const GSelectionString& other) {
  if (this == &other) return *this;
  GObjectBase::operator=(other);
  value_ = other.value_;
  text_ = other.text_;
  return *this;
}

RWspace GSelectionString::binaryStoreSize() const {
  // 4 bytes count the version word and 2 the value; a field added to saveGuts has to be counted
  // here too.
  return GObjectBase::binaryStoreSize() + 4 + text_.binaryStoreSize() + 2;
}

void GSelectionString::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << text_ << value_;
}

void GSelectionString::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  // Locals take the input first, so a stream that fails between text and value leaves the old pair
  // whole.
  RWCString text;
  int16_t value = 0;
  stream >> text >> value;
  if (!stream.good()) return;
  text_ = text;
  value_ = value;
}

int GSelectionString::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GObjectBase::IsKindOf(classId);
}

int GSelectionString::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  const auto* selection = dynamic_cast<const GSelectionString*>(&other);
  return selection != nullptr && IsSameClassAndId(*this, other) && selection->value_ == value_ &&
         selection->text_ == text_;
}
