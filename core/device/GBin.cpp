/*
 * Holds one bin's name, ID, six integer values and display name as an attribute that can be
 * stored, restored and compared. Saving, restoring and sizing share one field layout, so a change
 * to it has to be made in all three, with the version telling restore what the stream contains.
 */
#include "device/GBin.h"

#include "device/GPaperHandlingPriv.h"
#include "foundation/GStatusCodes.h"

G_DEFINE_COLLECTABLE(GBin)

GBin::GBin() = default;

GBin::GBin(const char* name, const int16_t& binId, const int32_t& attributeId)
    : GAttributeBase(attributeId), name_(name), binId_(binId) {}

GBin::GBin(const char* name, const int16_t& binId, const int32_t& firstValue,
           const int32_t& secondValue, const int32_t& capacity, const int32_t& level,
           const int32_t& testValue, const int32_t& fourthValue, const int32_t& attributeId)
    : GAttributeBase(attributeId),
      name_(name),
      binId_(binId),
      firstValue_(firstValue),
      secondValue_(secondValue),
      capacity_(capacity),
      level_(level),
      testValue_(testValue),
      fourthValue_(fourthValue) {}

GBin::GBin(const char* name, const int16_t& binId, const int32_t& firstValue,
           const int32_t& secondValue, const int32_t& capacity, const int32_t& level,
           const int32_t& testValue, const int32_t& fourthValue, const int32_t& attributeId,
           const uint16_t& displayId, const char* displayText, const char* moduleName)
    : GBin(name, binId, firstValue, secondValue, capacity, level, testValue, fourthValue,
           attributeId) {
  // Assigned in the body because a constructor that delegates to another cannot also initialize
  // members in its list.
  displayName_ = GDisplayString(displayId, displayText, moduleName);
}

GBin::GBin(const GBin& other) = default;
GBin& GBin::operator=(const GBin& other) = default;
GBin::~GBin() = default;

int GBin::SetLevel(const int32_t& value, const int32_t& isPercent) {
  // ApplyLevelRule receives the address of level_ to update it against this bin's capacity, and
  // its result goes back to the caller unchanged.
  return ApplyLevelRule(capacity_, value, isPercent, &level_);
}

// Version, name length, bin ID and six values: 4 + 4 + 2 + 24.
RWspace GBin::binaryStoreSize() const {
  // A five-character name gives 34 + 5 = 39 bytes, on top of the base part and the display name.
  return GAttributeBase::binaryStoreSize() + 34 + name_.length() + rwStoreSizeOf(&displayName_);
}

void GBin::saveGuts(RWvostream& stream) const {
  GAttributeBase::saveGuts(stream);
  stream << kBinVersion << name_ << binId_ << firstValue_ << secondValue_ << capacity_ << level_
         << testValue_ << fourthValue_ << &displayName_;
}

void GBin::restoreGuts(RWvistream& stream) {
  GAttributeBase::restoreGuts(stream);
  uint32_t version = 0;
  stream >> version;
  // A version above kBinVersion has an unknown layout, so reading stops. The base part has already
  // been restored by then, while this class's fields keep their old values.
  if (stream.fail() || version > kBinVersion) return;
  RWCString name;
  int16_t binId = 0;
  int32_t values[6] = {};
  stream >> name >> binId;
  // The order must match saveGuts: first, second, capacity, level, test, fourth.
  for (int32_t& value : values) stream >> value;
  if (stream.fail()) return;
  GDisplayString displayName;
  // Streams with a lower version skip this read, and the bin then gets a default display name in
  // place of its current one.
  if (version == kBinVersion) RestoreDisplayName(stream, displayName);
  if (stream.fail()) return;
  // Members are assigned only once every read has succeeded, so a truncated stream cannot leave
  // these fields half updated.
  name_ = name;
  binId_ = binId;
  firstValue_ = values[0];
  secondValue_ = values[1];
  capacity_ = values[2];
  level_ = values[3];
  testValue_ = values[4];
  fourthValue_ = values[5];
  displayName_ = displayName;
}

int GBin::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GAttributeBase::IsKindOf(classId);
}

int GBin::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  // The cast yields null for an object that is not a GBin, and the && chain then stops before
  // using it.
  const auto* bin = dynamic_cast<const GBin*>(&other);
  return bin != nullptr && IsSameClassAndId(*this, other) && bin->name_ == name_ &&
         bin->firstValue_ == firstValue_ && bin->secondValue_ == secondValue_ &&
         bin->capacity_ == capacity_ && bin->level_ == level_ && bin->testValue_ == testValue_ &&
         bin->fourthValue_ == fourthValue_ && bin->displayName_.IsSame(displayName_);
}

int16_t GBin::ApplyTo(GPeripheralBase*) { return Status::kSuccess; }
