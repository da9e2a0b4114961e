// GBitmapRasterPipeline: the whole raster chain for one bitmap drawn into one
// destination rectangle, built by the printer-language back ends for every
// raster graphic they print. They pull rows from it (Fetch) until they have
// the destination's number of rows.
//
// The chain: a GBitmapRowSource over the bitmap, then, by scaling policy, a
// scaling (or pass-through) stage, a clip-bounds stage and a dithering stage,
// and last the back end's own stage (typically a compression stage). Each
// stage is linked and prepared in turn; one whose Prepare fails is deleted and
// left out. The pipeline owns every stage of the chain, the back end's stage
// included, and reports the last stage's rows, rectangle, depth and palette.
#pragma once

#include <cstdint>

#include "foundation/GRasterStage.h"
#include "graphics/GBitmap.h"

class GClipBase;
class GDitherMatrix;

// What a back end gives to build a pipeline.
struct GBitmapRasterDescription {
  // The part of the bitmap to draw (columns and rows counted from 0).
  GRect16 source;
  // The caller's destination rectangle; with a clip and a scaling stage it is
  // overwritten with the part of it inside the clip's bounds.
  GRect16* destination = nullptr;
  // Not owned; may be null.
  const GClipBase* clip = nullptr;
  GBitmap bitmap;
  // GBitmap row modes: the back ends pass 0, 1, 3 or 4.
  int32_t mode = 0;
  // 0: scale only to reduce (or when forced); 1: always scale, clip and
  // dither; 2: as 1 unless the unscaled rows (depth x source area) fit in the
  // destination's area; any other value: the rows go to the final stage as
  // they are.
  int32_t scalingPolicy = 0;
  // Not owned; the dithering stage is left out without one.
  GDitherMatrix* ditherMatrix = nullptr;
  // The back end's stage; the pipeline owns it from the constructor on.
  GRasterStage* finalStage = nullptr;
  int32_t forceScaling = 0;
};

class GBitmapRasterPipeline : public GRasterStage {
 public:
  static constexpr int32_t kScaleToReduce = 0;
  static constexpr int32_t kScaleAndDither = 1;
  static constexpr int32_t kScaleWhenLarger = 2;

  explicit GBitmapRasterPipeline(const GBitmapRasterDescription& description);
  // A chain of given stages (null ones are skipped): `first` is the start
  // (its source set to none); the next four are linked and prepared in
  // turn, each deleted and left out when its Prepare fails; `last` is linked
  // and prepared at the end and deleted when that fails. All become owned.
  GBitmapRasterPipeline(GRasterStage* first, GRasterStage* second, GRasterStage* third,
                        GRasterStage* fourth, GRasterStage* fifth, GRasterStage* last);
  // Deletes the chain from the last stage back to the first.
  ~GBitmapRasterPipeline() override;

  int Fetch(uint8_t* buffer, int16_t& rowNumber, uint32_t& length, uint8_t& repeatCount,
            uint8_t& rowStep) override;
  void SkipRows(uint16_t count) override;
  // GetBufferSize, GetRect, GetDepth and GetPalette are the last stage's
  // (GRasterStage's defaults); GetSource is the last stage.

 private:
  // Links `stage` behind the chain so far and prepares it; on failure the
  // stage is deleted and the chain stays as it was.
  void Append(GRasterStage* stage);
};
