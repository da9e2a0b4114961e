/*
 * Holds one solid colour and passes itself to the device as pen or brush paint. The pointer color_
 * is null, a heap colour the paint owns, or the address of the value in inside_. Because of that
 * third case the pointer can be neither copied from paint to paint nor simply deleted, and
 * replacing a held colour goes through DropColor.
 */
#include "graphics/GColorPaint.h"

#include "device/GPdlDevice.h"
#include "foundation/GColorBase.h"

G_DEFINE_COLLECTABLE(GColorPaint)

namespace {

GColorBase* CopyColor(const GColorBase* color) {
  return color != nullptr ? static_cast<GColorBase*>(color->copy()) : nullptr;
}

}  // namespace

GColorPaint::GColorPaint(GColorBase* color) : color_(color) {}

// The address is taken in the body because color_ is declared before inside_, so it is initialised
// before the inside value exists.
GColorPaint::GColorPaint(const GRGBColor& color) : inside_(color) { color_ = &*inside_; }

GColorPaint::GColorPaint(const GColorPaint& other)
    : GPaintBase(), color_(CopyColor(other.color_)) {}

GColorPaint& GColorPaint::operator=(const GColorPaint& other) {
  // The copy is made before SetColor drops the old colour, and it is a heap object even when the
  // source keeps its colour inside.
  if (this != &other) SetColor(CopyColor(other.color_));
  return *this;
}

GColorPaint::~GColorPaint() { DropColor(); }

void GColorPaint::DropColor() {
  // The inside value was not allocated with new, so it is ended by reset; delete on its address
  // would be undefined behaviour.
  if (inside_.has_value() && color_ == &*inside_) {
    inside_.reset();
  } else {
    delete color_;
  }
  color_ = nullptr;
}

void GColorPaint::SetColor(GColorBase* color) {
  if (color == color_) return;
  DropColor();
  color_ = color;
}

void GColorPaint::SetRGBColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t fourth) {
  if (inside_.has_value() && color_ == &*inside_) {
    inside_->Set(red, green, blue, fourth);
    return;
  }
  DropColor();
  inside_.emplace(red, green, blue, fourth);
  color_ = &*inside_;
}

int16_t GColorPaint::ApplyAsPen(GPdlDevice* device) {
  return device != nullptr ? device->SetPenColor(this) : 0;
}

int16_t GColorPaint::ApplyAsBrush(GPdlDevice* device) {
  return device != nullptr ? device->SetBrushColor(this) : 0;
}

RWspace GColorPaint::binaryStoreSize() const {
  return GPaintBase::binaryStoreSize() + 4 + rwStoreSizeOf(color_);
}

void GColorPaint::saveGuts(RWvostream& stream) const {
  GPaintBase::saveGuts(stream);
  stream << kVersion << static_cast<const RWCollectable*>(color_);
}

void GColorPaint::restoreGuts(RWvistream& stream) {
  GPaintBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  SetColor(nullptr);
  GColorBase* color = nullptr;
  GRestoreOwned(stream, color);
  color_ = color;
}

int GColorPaint::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPaintBase::IsKindOf(classId);
}

int GColorPaint::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  const auto* paint = dynamic_cast<const GColorPaint*>(&other);
  if (paint == nullptr || other.isA() != isA() || other.GetId() != GetId()) return 0;
  const GColorBase* theirs = paint->color_;
  // A missing colour matches any other, so sameness does not carry over: red matches none and none
  // matches blue, yet red does not match blue.
  if (color_ == nullptr || theirs == nullptr) return 1;
  return color_->IsSame(*theirs);
}
