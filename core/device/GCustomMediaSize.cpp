/*
 * Keeps a paper size as two whole numbers plus the unit they are measured in, and converts between
 * four units on request. All conversions go through ConvertLength, which picks a fraction from a
 * table and rounds half up. SetUnit rewrites the stored numbers, while GetSizeInUnit and
 * GetDeviceSize leave them alone. Comparison also converts when the units differ, so equal sizes
 * can match across units.
 */
#include "device/GCustomMediaSize.h"

#include "foundation/GStatusCodes.h"

G_DEFINE_COLLECTABLE(GCustomMediaSize)

namespace {

// Units run from 0 to 3 and serve directly as row and column of kConversions.
constexpr int32_t kUnitCount = 4;

// value * multiplier / divisor in unsigned 32 bits, the quotient raised by one
// when the remainder is at least half the divisor (for an odd divisor such as
// 127, at least 64).
uint32_t ScaleHalfUp(uint32_t value, uint32_t multiplier, uint32_t divisor) {
  // The product must fit 32 bits or it wraps. With the largest multiplier, 50000, that allows
  // values up to 85899.
  const uint32_t product = value * multiplier;
  const uint32_t quotient = product / divisor;
  // 1000 micrometres to 1/10000 inch: 50000 / 127 is 393 with remainder 89, which is at least 64,
  // so the result is 394.
  return product % divisor >= (divisor + 1) / 2 ? quotient + 1 : quotient;
}

// The fractions follow from 1 inch = 25.4 mm. For 850 hundredths of an inch, 850 * 12700 / 50000
// is 215 with remainder 45000, rounded up to 216 mm.
struct UnitConversion {
  uint32_t multiplier;
  uint32_t divisor;  // 1: no division, no rounding
};

// kConversions[from][to]; the diagonal is never used.
// clang-format off
constexpr UnitConversion kConversions[kUnitCount][kUnitCount] = {
  //            to 1/100 in      to mm             to 1/10000 in    to micrometre
  /* 1/100 in */ {{1, 1},         {12700, 50000},   {100, 1},        {12700, 50}},
  /* mm       */ {{50000, 12700}, {1, 1},           {50000, 127},    {1000, 1}},
  /* 1/10000in*/ {{1, 100},       {127, 50000},     {1, 1},          {127, 50}},
  /* micrometre*/{{50, 12700},    {1, 1000},        {50, 127},       {1, 1}},
};
// clang-format on

}  // namespace

GCustomMediaSize::GCustomMediaSize(const int16_t& index, const RWCString& name, const int32_t& unit,
                                   const uint32_t& width, const uint32_t& height,
                                   const int32_t& attributeId)
    : GAttributeBase(attributeId),
      index_(index),
      name_(name),
      unit_(unit),
      width_(width),
      height_(height) {}

// Pixels are first turned into hundredths of an inch, cut to whole numbers: 2550 pixels at 300 per
// inch give 850. A resolution of 0 gives a length of 0 instead of a division by zero.
GCustomMediaSize::GCustomMediaSize(const int16_t& index, const RWCString& name,
                                   const uint32_t& xResolution, const uint32_t& yResolution,
                                   const int32_t& unit, const uint32_t& widthInPixels,
                                   const uint32_t& heightInPixels, const int32_t& attributeId)
    : GAttributeBase(attributeId),
      index_(index),
      name_(name),
      unit_(kUnitHundredthInch),
      width_(xResolution != 0 ? widthInPixels * 100 / xResolution : 0),
      height_(yResolution != 0 ? heightInPixels * 100 / yResolution : 0) {
  // Relies on unit_ already being hundredths of an inch, the unit the lengths were just computed
  // in.
  SetUnit(unit);
}

GCustomMediaSize& GCustomMediaSize::operator=(const GCustomMediaSize& other) {
  if (this == &other) return *this;
  GAttributeBase::operator=(other);
  index_ = other.index_;
  name_ = other.name_;
  unit_ = other.unit_;
  width_ = other.width_;
  height_ = other.height_;
  return *this;
}

uint32_t GCustomMediaSize::ConvertLength(uint32_t value, int32_t from, int32_t to) {
  // A unit outside the table returns the value unchanged, with no sign to the caller.
  if (from == to || from < 0 || from >= kUnitCount || to < 0 || to >= kUnitCount) return value;
  const UnitConversion& conversion = kConversions[from][to];
  if (conversion.divisor == 1) return value * conversion.multiplier;
  return ScaleHalfUp(value, conversion.multiplier, conversion.divisor);
}

void GCustomMediaSize::SetSize(const uint32_t& width, const uint32_t& height) {
  width_ = width;
  height_ = height;
}

// Relabels without converting, unlike SetUnit: the numbers must already be in the new unit.
void GCustomMediaSize::SetSizeAndUnit(const int32_t& unit, const uint32_t& width,
                                      const uint32_t& height) {
  unit_ = unit;
  width_ = width;
  height_ = height;
}

void GCustomMediaSize::SetUnit(const int32_t& unit) {
  // Both lengths are converted before unit_ changes, since the conversion needs the old unit.
  // Rounding can make a round trip inexact: 849 hundredths of an inch become 216 mm, and back
  // again 850.
  width_ = ConvertLength(width_, unit_, unit);
  height_ = ConvertLength(height_, unit_, unit);
  unit_ = unit;
}

void GCustomMediaSize::GetSizeInUnit(GCustomSizePair* size, const int32_t& unit) const {
  *size = {ConvertLength(width_, unit_, unit), ConvertLength(height_, unit_, unit)};
}

void GCustomMediaSize::GetDeviceSize(GCustomSizePair* size, const uint32_t& xResolution,
                                     const uint32_t& yResolution) const {
  // Goes through the finer inch unit to lose little before scaling. 850 hundredths become 85000,
  // and 85000 * 300 / 10000 is 2550 pixels; this last division cuts off any fraction.
  GCustomSizePair inches;
  GetSizeInUnit(&inches, kUnitTenThousandthInch);
  *size = {inches.width * xResolution / 10000, inches.height * yResolution / 10000};
}

RWspace GCustomMediaSize::binaryStoreSize() const {
  // 4 bytes for the version word, 2 for the index, the name, then 12 for unit, width and height.
  return GAttributeBase::binaryStoreSize() + 4 + 2 + name_.binaryStoreSize() + 12;
}

void GCustomMediaSize::saveGuts(RWvostream& stream) const {
  GAttributeBase::saveGuts(stream);
  stream << kVersion << index_ << name_ << unit_ << width_ << height_;
}

void GCustomMediaSize::restoreGuts(RWvistream& stream) {
  GAttributeBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  int16_t index = 0;
  RWCString name;
  int32_t unit = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  stream >> index >> name >> unit >> width >> height;
  // The members are assigned only after every field was read, so a failed restore never mixes old
  // and new values.
  if (!stream.good()) return;
  index_ = index;
  name_ = name;
  unit_ = unit;
  width_ = width;
  height_ = height;
}

int GCustomMediaSize::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GAttributeBase::IsKindOf(classId);
}

int GCustomMediaSize::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  const auto* size = dynamic_cast<const GCustomMediaSize*>(&other);
  if (size == nullptr || !IsSameClassAndId(*this, other) || size->index_ != index_ ||
      !(size->name_ == name_)) {
    return 0;
  }
  // With equal units the numbers are compared exactly. Otherwise both go to micrometres: 100
  // hundredths of an inch and 10000 ten-thousandths both give 25400 and match.
  if (size->unit_ == unit_) return size->width_ == width_ && size->height_ == height_;
  GCustomSizePair mine;
  GCustomSizePair theirs;
  GetSizeInUnit(&mine, kUnitMicrometre);
  size->GetSizeInUnit(&theirs, kUnitMicrometre);
  return mine == theirs;
}

int16_t GCustomMediaSize::ApplyTo(GPeripheralBase*) { return Status::kSuccess; }
