/*
 * Persists a version record and steps the halves of its two version words. Saving and restoring
 * handle the root part first, then a version word, the fixed numbers and a counted run of strings,
 * so both sides must keep the same field order. A restore reads into locals and assigns the
 * members only once every string has arrived.
 */
#include "foundation/GPMDVersionInfo.h"

#include <algorithm>

G_DEFINE_COLLECTABLE(GPMDVersionInfo)

namespace {

constexpr size_t kInitialCapacity = 64;
// A stored string takes at least its 4-byte length.
constexpr size_t kMinStoredString = 4;

}  // namespace

GPMDVersionInfo::GPMDVersionInfo() { strings_.reserve(kInitialCapacity); }

GPMDVersionInfo::GPMDVersionInfo(uint32_t primaryVersion, uint32_t secondaryVersion,
                                 uint16_t number, const int32_t& id)
    : GObjectBase(id),
      primaryVersion_(primaryVersion),
      secondaryVersion_(secondaryVersion),
      number_(number) {
  strings_.reserve(kInitialCapacity);
}

GPMDVersionInfo::~GPMDVersionInfo() = default;

RWspace GPMDVersionInfo::binaryStoreSize() const {
  // The 26 bytes are six 32-bit words (format version, two version words, two values, string
  // count) plus the 16-bit number: 6 * 4 + 2. A new field in saveGuts must be added here too.
  RWspace size = GObjectBase::binaryStoreSize() + 26;
  for (const RWCString& text : strings_) size += text.binaryStoreSize();
  return size;
}

void GPMDVersionInfo::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  // The secondary word goes out before the primary, and restoreGuts reads them in that order.
  stream << kVersion << secondaryVersion_ << primaryVersion_ << number_ << firstValue_
         << secondValue_ << static_cast<uint32_t>(strings_.size());
  for (const RWCString& text : strings_) stream << text;
}

void GPMDVersionInfo::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  uint32_t secondary = 0;
  uint32_t primary = 0;
  uint16_t number = 0;
  uint32_t first = 0;
  uint32_t second = 0;
  uint32_t count = 0;
  stream >> secondary >> primary >> number >> first >> second >> count;
  if (stream.fail()) return;
  // The count comes from the stream, so it is checked against what the stream can hold before it
  // sizes an allocation.
  if (!stream.canHold(count, kMinStoredString)) {
    stream.markFailed();
    return;
  }
  std::vector<RWCString> strings;
  strings.reserve(std::max<size_t>(count, kInitialCapacity));
  for (uint32_t i = 0; i < count; ++i) {
    RWCString text;
    stream >> text;
    if (stream.fail()) return;
    strings.push_back(std::move(text));
  }
  secondaryVersion_ = secondary;
  primaryVersion_ = primary;
  number_ = number;
  firstValue_ = first;
  secondValue_ = second;
  strings_ = std::move(strings);
}

int GPMDVersionInfo::IsSame(const GObjectBase& other) const {
  if (&other == this) return 1;
  // The class test must precede the cast below.
  if (other.isA() != isA() || !GObjectBase::IsSame(other)) return 0;
  const auto& record = static_cast<const GPMDVersionInfo&>(other);
  return primaryVersion_ == record.primaryVersion_ &&
         secondaryVersion_ == record.secondaryVersion_ && number_ == record.number_ &&
         firstValue_ == record.firstValue_ && secondValue_ == record.secondValue_ &&
         strings_ == record.strings_;
}

uint16_t GPMDVersionInfo::StepMinor(uint32_t& version) {
  const auto minor = static_cast<uint16_t>(version & 0xFFFF);
  // Stepping 0x00010002 returns 2 and leaves 0x00010003. At 0x0001FFFF the word stays put, since a
  // carry would have no room in the low half.
  if (minor != 0xFFFF) version = (version & 0xFFFF0000u) | static_cast<uint32_t>(minor + 1);
  return minor;
}

uint16_t GPMDVersionInfo::StepMajor(uint32_t& version) {
  const auto major = static_cast<uint16_t>(version >> 16);
  // The shift leaves the low half zero: 0x00010005 returns 1 and becomes 0x00020000.
  if (major != 0xFFFF) version = static_cast<uint32_t>(major + 1) << 16;
  return major;
}
