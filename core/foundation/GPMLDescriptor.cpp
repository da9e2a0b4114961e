/*
 * Stores, restores and compares a named descriptor. The name, number and data follow the root part
 * and a version word, and a restore changes these three members only after all of them have been
 * read.
 */
#include "foundation/GPMLDescriptor.h"

G_DEFINE_COLLECTABLE(GPMLDescriptor)

GPMLDescriptor::GPMLDescriptor() = default;

GPMLDescriptor::GPMLDescriptor(const RWWString& name, int32_t number)
    : name_(name), number_(number) {}

GPMLDescriptor::GPMLDescriptor(const RWWString& name, int32_t number, const RWCString& data)
    : name_(name), number_(number), data_(data) {}

GPMLDescriptor::~GPMLDescriptor() = default;

RWspace GPMLDescriptor::binaryStoreSize() const {
  // The two fours are the version word and the 32-bit number; each string reports its own stored
  // size.
  return GObjectBase::binaryStoreSize() + 4 + name_.binaryStoreSize() + 4 + data_.binaryStoreSize();
}

void GPMLDescriptor::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << name_ << number_ << data_;
}

void GPMLDescriptor::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  RWWString name;
  int32_t number = 0;
  RWCString data;
  stream >> name >> number >> data;
  if (stream.fail()) return;
  name_ = std::move(name);
  number_ = number;
  data_ = std::move(data);
}

int GPMLDescriptor::IsSame(const GObjectBase& other) const {
  if (&other == this) return 1;
  if (other.isA() != isA() || !GObjectBase::IsSame(other)) return 0;
  // Number and data are left out on purpose: the name is the identity.
  return name_ == static_cast<const GPMLDescriptor&>(other).name_;
}

const RWWString& GPMLDescriptor::SetName(const RWWString& name, int32_t number) {
  name_ = name;
  number_ = number;
  return name_;
}
