/*
 * Pairs a raster operation code with the mode that says how to read it, and passes itself to the
 * peripheral when applied. The two are stored and compared as they stand, without checking one
 * against the other.
 */
#include "graphics/GRasterOperation.h"

#include "device/GPeripheralBase.h"

G_DEFINE_COLLECTABLE(GRasterOperation)

GRasterOperation::GRasterOperation(uint16_t code, int32_t mode, const int32_t& attributeId)
    : GGraphicAttributeBase(attributeId), code_(code), mode_(mode) {}

RWspace GRasterOperation::binaryStoreSize() const {
  // Version word 4, code 2, mode 4; this must match what saveGuts writes.
  return GGraphicAttributeBase::binaryStoreSize() + 10;
}

void GRasterOperation::saveGuts(RWvostream& stream) const {
  GGraphicAttributeBase::saveGuts(stream);
  stream << kVersion << code_ << mode_;
}

void GRasterOperation::restoreGuts(RWvistream& stream) {
  GGraphicAttributeBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  uint16_t code = 0;
  int32_t mode = 0;
  stream >> code >> mode;
  // Code and mode are replaced together or not at all, so a short stream cannot pair a new code
  // with the old mode.
  if (!stream.good()) return;
  code_ = code;
  mode_ = mode;
}

int GRasterOperation::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GGraphicAttributeBase::IsKindOf(classId);
}

int GRasterOperation::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (other.isA() != isA()) return 0;
  const auto& operation = static_cast<const GRasterOperation&>(other);
  return operation.code_ == code_ && operation.mode_ == mode_;
}

int16_t GRasterOperation::ApplyTo(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->ApplyRasterOperation(this) : 0;
}
