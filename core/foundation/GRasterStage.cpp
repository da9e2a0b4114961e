/*
 * Supplies the default behaviour of raster stages: what a stage does not answer itself it asks of
 * its source, so a query travels along the chain until a stage answers or no source is left.
 */
#include "foundation/GRasterStage.h"

GRasterStage::~GRasterStage() = default;

void GRasterStage::SkipRows(uint16_t) {}

int GRasterStage::Prepare() {
  ready_ = 1;
  return 1;
}

uint32_t GRasterStage::GetBufferSize() const {
  return source_ != nullptr ? source_->GetBufferSize() : 0;
}

GRect16& GRasterStage::GetRect(GRect16& out) const {
  if (source_ != nullptr) return source_->GetRect(out);
  out = GRect16();
  return out;
}

uint8_t GRasterStage::GetDepth() const { return source_ != nullptr ? source_->GetDepth() : 0; }

GPaletteTable* GRasterStage::GetPalette() const {
  return source_ != nullptr ? source_->GetPalette() : nullptr;
}

GRect16& GRectStage::GetRect(GRect16& out) const {
  out = destination_;
  return out;
}

int GSourceRowStage::Fetch(uint8_t* buffer, int16_t& rowNumber, uint32_t& length,
                           uint8_t& repeatCount, uint8_t& rowStep) {
  if (source_ == nullptr) {
    length = 0;
    return 0;
  }
  return source_->Fetch(buffer, rowNumber, length, repeatCount, rowStep);
}

uint32_t GCompressionStage::SourceRowBytes() const {
  if (source_ == nullptr) return 0;
  GRect16 rect;
  source_->GetRect(rect);
  const int32_t width = rect.GetRight() - rect.GetLeft();
  // Stops an inverted rectangle before its negative width turns into a huge unsigned number.
  if (width <= 0) return 0;
  // Rounds up to whole bytes: width 10 at depth 1 gives 17 / 8 = 2.
  return (static_cast<uint32_t>(source_->GetDepth()) * static_cast<uint32_t>(width) + 7) / 8;
}
