/*
 * Carries raw bytes that are either borrowed from the caller or owned by the command. The owned
 * flag changes together with the data pointer, so that delete[] reaches only arrays allocated
 * here. Copying and Retain both go through CopyData, and Play hands the command to the peripheral.
 */
#include "graphics/GPassThroughCommand.h"

#include <algorithm>
#include <cstring>

#include "device/GPeripheralBase.h"

G_DEFINE_COLLECTABLE(GPassThroughCommand)

GPassThroughCommand::GPassThroughCommand() = default;

GPassThroughCommand::GPassThroughCommand(const uint8_t* data, uint16_t length, uint16_t kind,
                                         const int32_t& id)
    : GCommandBase(id), data_(data), length_(length), kind_(kind) {}

GPassThroughCommand::GPassThroughCommand(const GPassThroughCommand& other)
    : GCommandBase(other), kind_(other.kind_) {
  CopyData(other.data_, other.length_);
}

GPassThroughCommand& GPassThroughCommand::operator=(const GPassThroughCommand& other) {
  if (this == &other) return *this;
  GCommandBase::operator=(other);
  CopyData(other.data_, other.length_);
  kind_ = other.kind_;
  return *this;
}

GPassThroughCommand::~GPassThroughCommand() { FreeData(); }

// The length is not reset here, so a caller that keeps the object must set it too.
void GPassThroughCommand::FreeData() {
  if (owned_ != 0) delete[] data_;
  data_ = nullptr;
  owned_ = 0;
}

void GPassThroughCommand::CopyData(const uint8_t* data, uint16_t length) {
  uint8_t* copy = nullptr;
  if (data != nullptr) {
    // The copy is made before the old bytes are released, so a throwing allocation leaves them in
    // place.
    copy = new uint8_t[length];
    std::memcpy(copy, data, length);
  }
  FreeData();
  data_ = copy;
  length_ = length;
  owned_ = copy != nullptr ? 1 : 0;
}

RWspace GPassThroughCommand::binaryStoreSize() const {
  // The 8 bytes are the version word, 4, and the length and kind, 2 each; 10 data bytes make it
  // 18.
  return GCommandBase::binaryStoreSize() + 8 + (data_ != nullptr ? length_ : 0);
}

void GPassThroughCommand::saveGuts(RWvostream& stream) const {
  GCommandBase::saveGuts(stream);
  // Without data the stored length is 0 whatever the member holds, so a restore expects no bytes.
  const uint16_t length = data_ != nullptr ? length_ : 0;
  stream << kVersion << length << kind_;
  if (length != 0) stream.put(data_, length);
}

void GPassThroughCommand::restoreGuts(RWvistream& stream) {
  GCommandBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  FreeData();
  length_ = 0;
  uint16_t length = 0;
  uint16_t kind = 0;
  stream >> length >> kind;
  if (stream.fail()) return;
  kind_ = kind;
  if (length == 0) return;
  // The length comes from the stream, so it is checked before memory is allocated for it.
  if (!stream.canHold(length, 1)) {
    stream.markFailed();
    return;
  }
  auto* bytes = new uint8_t[length];
  stream.get(bytes, length);
  // A failed read drops the new array and leaves the command without data, not with partly filled
  // bytes.
  if (stream.fail()) {
    delete[] bytes;
    return;
  }
  data_ = bytes;
  length_ = length;
  owned_ = 1;
}

int GPassThroughCommand::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GCommandBase::IsKindOf(classId);
}

int GPassThroughCommand::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (!IsSameCommand(other)) return 0;
  const auto& pass = static_cast<const GPassThroughCommand&>(other);
  // Equal lengths are settled here, so the final comparison can read the same number of bytes from
  // both buffers. A borrowing command and an owning one differ even when their bytes match.
  if (pass.length_ != length_ || pass.kind_ != kind_ || pass.owned_ != owned_) return 0;
  if (pass.data_ == data_) return 1;
  if (pass.data_ == nullptr || data_ == nullptr) return 0;
  return std::equal(data_, data_ + length_, pass.data_) ? 1 : 0;
}

void GPassThroughCommand::Retain() {
  // Null data is skipped and stays not owned.
  if (owned_ == 0 && data_ != nullptr) CopyData(data_, length_);
}

int16_t GPassThroughCommand::Play(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->PlayPassThrough(this) : 0;
}
