// GRasterOperation: how source, pattern and destination combine, kept in the
// graphic bundle under attribute ID 183.
//
// Modes: 0 the code's low byte is a three-operand raster operation (the
// standard ROP3 numbering); 1 the low byte is the operation for the
// foreground and the high byte the one for the background (back ends take a
// high byte from 0xA0 to 0xAF as a transparent background); 2 not specified.
// IsSame: the same class, code and mode; the attribute ID takes no part.
// Persisted form after the graphic-attribute level: version word 1, the code
// (uint16), the mode (int32).
#pragma once

#include <cstdint>

#include "graphics/GGraphicAttributeBase.h"

class GRasterOperation : public GGraphicAttributeBase {
  G_DECLARE_COLLECTABLE(GRasterOperation)

 public:
  static constexpr RWClassID kClassId = ClassId::GRasterOperation;
  static constexpr int32_t kSingleOperation = 0;
  static constexpr int32_t kForegroundAndBackground = 1;
  static constexpr int32_t kUnspecified = 2;

  // Code 0, mode 2, attribute ID 0.
  GRasterOperation() = default;
  GRasterOperation(uint16_t code, int32_t mode, const int32_t& attributeId);

  uint16_t GetRop() const { return code_; }
  int32_t GetMode() const { return mode_; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GGraphicAttributeBase::restoreGuts;
  using GGraphicAttributeBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;
  RWClassID GetClassId() const override { return kClassId; }
  // The peripheral's ApplyRasterOperation(this); 0 for a null peripheral.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

 private:
  uint16_t code_ = 0;
  int32_t mode_ = kUnspecified;
};
