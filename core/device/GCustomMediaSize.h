// GCustomMediaSize: a paper size the user defines: a number, a display name,
// and a width and height in one of four length units. The user interface
// creates and edits them; the driver context and the media code turn them
// into media.
//
// Units (the code is stored with the size):
//   kUnitHundredthInch 0, kUnitMillimetre 1, kUnitTenThousandthInch 2,
//   kUnitMicrometre 3.
// Conversions between them (ConvertLength) use unsigned 32-bit arithmetic,
// multiply before they divide (so a product past 32 bits wraps) and round
// half up. A conversion to the same unit, or from or to a code outside 0 to
// 3, leaves the value as it is. Converting loses what the target unit cannot
// hold: letter, 850 x 1100 hundredths of an inch, is 216 x 279 mm, which
// converts back to 850 x 1098.
//
// IsSame: same object, or same class, attribute ID, index and name (byte for
// byte) and the same size: compared as stored when both units are equal,
// else after converting both to micrometres. The changed flag takes no part.
// Persisted form after the attribute level: version word 1, index (signed
// 16-bit), name (32-bit length, then the bytes), unit (signed 32-bit), width,
// height (unsigned 32-bit each).
#pragma once

#include <cstdint>

#include "device/GAttributeBase.h"
#include "rw/RWCString.h"

// Width and height of a custom size, in the size's unit (or in device
// pixels, from GetDeviceSize).
struct GCustomSizePair {
  uint32_t width = 0;
  uint32_t height = 0;

  bool operator==(const GCustomSizePair& other) const = default;
};

class GCustomMediaSize : public GAttributeBase {
  G_DECLARE_COLLECTABLE(GCustomMediaSize)

 public:
  static constexpr RWClassID kClassId = ClassId::GCustomMediaSize;

  static constexpr int32_t kUnitHundredthInch = 0;
  static constexpr int32_t kUnitMillimetre = 1;
  static constexpr int32_t kUnitTenThousandthInch = 2;
  static constexpr int32_t kUnitMicrometre = 3;

  // Index 0, empty name, unit 0, size 0 x 0, attribute ID 0.
  GCustomMediaSize() = default;
  GCustomMediaSize(const int16_t& index, const RWCString& name, const int32_t& unit,
                   const uint32_t& width, const uint32_t& height, const int32_t& attributeId);
  // From a size in device pixels at the given resolutions (dots per inch):
  // width := widthInPixels * 100 / xResolution, height likewise (truncated),
  // in hundredths of an inch, then SetUnit(unit). A zero resolution gives 0
  // for that length.
  GCustomMediaSize(const int16_t& index, const RWCString& name, const uint32_t& xResolution,
                   const uint32_t& yResolution, const int32_t& unit, const uint32_t& widthInPixels,
                   const uint32_t& heightInPixels, const int32_t& attributeId);
  GCustomMediaSize(const GCustomMediaSize& other) = default;
  GCustomMediaSize& operator=(const GCustomMediaSize& other);

  // `value` converted from unit `from` to unit `to` (see above).
  static uint32_t ConvertLength(uint32_t value, int32_t from, int32_t to);

  void SetIndex(const int16_t& index) { index_ = index; }
  void SetName(const RWCString& name) { name_ = name; }
  // Stored as given, in the current unit.
  void SetSize(const uint32_t& width, const uint32_t& height);
  void SetSize(const GCustomSizePair& size) { SetSize(size.width, size.height); }
  // Unit and size stored as given, without conversion.
  void SetSizeAndUnit(const int32_t& unit, const uint32_t& width, const uint32_t& height);
  void SetSizeAndUnit(const int32_t& unit, const GCustomSizePair& size) {
    SetSizeAndUnit(unit, size.width, size.height);
  }
  // Converts the size from the current unit to `unit`, which becomes the
  // current unit (also a code outside 0 to 3, the size then unchanged).
  void SetUnit(const int32_t& unit);

  int16_t GetIndex() const { return index_; }
  const RWCString& GetName() const { return name_; }
  int32_t GetUnit() const { return unit_; }
  void GetSize(GCustomSizePair* size) const { *size = {width_, height_}; }
  // The size converted to `unit`.
  void GetSizeInUnit(GCustomSizePair* size, const int32_t& unit) const;
  // The size in pixels: in ten-thousandths of an inch, times the resolution
  // (dots per inch), divided by 10000, truncated; 32-bit products wrap.
  void GetDeviceSize(GCustomSizePair* size, const uint32_t& xResolution,
                     const uint32_t& yResolution) const;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GAttributeBase::restoreGuts;
  using GAttributeBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;
  // Carries a value only: calls nothing, 0.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

 private:
  int16_t index_ = 0;
  RWCString name_;
  int32_t unit_ = kUnitHundredthInch;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
};
