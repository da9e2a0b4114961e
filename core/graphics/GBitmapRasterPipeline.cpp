/*
 * Builds a chain of raster stages and passes row requests to its end. Each stage holds a pointer
 * to the one before it, and source_ points at the last, so a Fetch here travels back to the first
 * stage and the rows come forward through the others. The first constructor chooses the stages
 * from the areas and the scaling policy, the second takes them ready made.
 */
#include "graphics/GBitmapRasterPipeline.h"

#include "foundation/GScalingStage.h"
#include "graphics/GBitmapRowSource.h"
#include "graphics/GClipBase.h"
#include "graphics/GClipBoundsStage.h"

namespace {

// Widened to 64 bits before multiplying: 60000 by 60000 is 3,600,000,000, too large for a signed
// 32-bit value.
int64_t Area(const GRect16& rect) {
  return static_cast<int64_t>(rect.GetRight() - rect.GetLeft()) *
         static_cast<int64_t>(rect.GetBottom() - rect.GetTop());
}

bool SameSize(const GRect16& a, const GRect16& b) {
  return a.GetRight() - a.GetLeft() == b.GetRight() - b.GetLeft() &&
         a.GetBottom() - a.GetTop() == b.GetBottom() - b.GetTop();
}

bool IsGrayMode(int32_t mode) {
  return mode == GBitmap::kModeGray || mode == GBitmap::kModeInvertedGray ||
         mode == GBitmap::kModeInverted;
}

}  // namespace

GBitmapRasterPipeline::GBitmapRasterPipeline(const GBitmapRasterDescription& description) {
  const GBitmap& bitmap = description.bitmap;
  int64_t depth = bitmap.IsNull() ? 0 : bitmap.GetBitsPerPixel();
  // In these modes the row source delivers a 24-bit bitmap as 8-bit grey, so the size test below
  // must count 8 bits.
  if (IsGrayMode(description.mode) && depth > 8) depth = 8;

  Append(new GBitmapRowSource(description.mode, description.source, bitmap));

  GRect16 destination = description.destination != nullptr ? *description.destination : GRect16();
  GRect16 effective = destination;
  GRect16 clipBounds;
  if (description.clip != nullptr && description.clip->GetBounds(clipBounds)) {
    destination.Intersect(clipBounds, effective);
  }
  const int64_t destinationArea = Area(effective);
  const int64_t sourceArea = Area(description.source);

  bool scale = false;
  bool dither = false;
  switch (description.scalingPolicy) {
    case kScaleToReduce:
      scale = sourceArea > destinationArea || description.forceScaling != 0;
      break;
    case kScaleAndDither:
      scale = dither = true;
      break;
    case kScaleWhenLarger:
      // For example, 8 bits and a 100 by 100 source give 80000, which exceeds a 200 by 300
      // destination (60000), so the rows are scaled and dithered.
      scale = dither = depth * sourceArea > destinationArea;
      break;
    default:
      break;
  }
  if (scale) {
    // The comparison uses the unclipped destination, since clipping is left to the stage added
    // after this one.
    const bool passThrough =
        SameSize(destination, description.source) &&
        (description.scalingPolicy != kScaleToReduce || description.clip == nullptr);
    if (passThrough) {
      Append(new GSourceRowStage(destination));
    } else {
      Append(new GScalingStage(destination));
    }
    if (description.clip != nullptr) {
      Append(new GClipBoundsStage(description.clip));
      // The dithering stage and the caller both get the clipped rectangle; without clip bounds it
      // equals the original.
      destination = effective;
      if (description.destination != nullptr) *description.destination = effective;
    }
    // This stage accepts only 1-, 4- or 8-bit rows, so behind 24-bit rows Append drops it.
    if (dither) Append(new GDitheredBitmapSource(destination, description.ditherMatrix));
  }
  Append(description.finalStage);
  ready_ = 1;
}

GBitmapRasterPipeline::GBitmapRasterPipeline(GRasterStage* first, GRasterStage* second,
                                             GRasterStage* third, GRasterStage* fourth,
                                             GRasterStage* fifth, GRasterStage* last) {
  if (first != nullptr) {
    first->SetSource(nullptr);
    first->Prepare();
    source_ = first;
  }
  for (GRasterStage* stage : {second, third, fourth, fifth, last}) Append(stage);
  ready_ = 1;
}

GBitmapRasterPipeline::~GBitmapRasterPipeline() {
  GRasterStage* stage = source_;
  // The link is read before the delete, as it lives in the stage being deleted. Stages must
  // therefore come from new and belong to one chain only.
  while (stage != nullptr) {
    GRasterStage* next = stage->GetSource();
    delete stage;
    stage = next;
  }
}

void GBitmapRasterPipeline::Append(GRasterStage* stage) {
  if (stage == nullptr) return;
  // Linking comes first because Prepare may read the source's depth, rectangle and palette. After
  // a failure source_ is unchanged, so the next stage links to the last one that succeeded.
  stage->SetSource(source_);
  if (!stage->Prepare()) {
    delete stage;
    return;
  }
  source_ = stage;
}

int GBitmapRasterPipeline::Fetch(uint8_t* buffer, int16_t& rowNumber, uint32_t& length,
                                 uint8_t& repeatCount, uint8_t& rowStep) {
  if (source_ == nullptr) {
    length = 0;
    return 0;
  }
  return source_->Fetch(buffer, rowNumber, length, repeatCount, rowStep);
}

void GBitmapRasterPipeline::SkipRows(uint16_t count) {
  if (source_ != nullptr) source_->SkipRows(count);
}
