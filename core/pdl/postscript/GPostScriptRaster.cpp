// The PostScript back end's raster output: images from raster commands and
// tiling patterns from the bitmaps of pen and brush paints. A
// GBitmapRasterPipeline converts the pixels; this file chooses its
// parameters, writes the colour space and the procedure calls, and sends the
// rows in blocks through the writer's data framing (hexadecimal, ASCII85 or
// TBCP-quoted bytes, run-length compressed for images).
#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "device/GMedia.h"
#include "foundation/GColorBase.h"
#include "foundation/GDitherMatrix.h"
#include "foundation/GInvertPadStage.h"
#include "foundation/GPackBitsStage.h"
#include "foundation/GPaletteTable.h"
#include "graphics/GBitmap.h"
#include "graphics/GBitmapExpansion.h"
#include "graphics/GBitmapRasterPipeline.h"
#include "graphics/GRasterGraphic.h"
#include "graphics/GRasterPaint.h"
#include "pdl/GPaletteColors.h"
#include "pdl/GPipelineRows.h"
#include "pdl/postscript/GPostScript.h"
#include "pdl/postscript/PsWriter.h"

namespace {

constexpr int16_t kUnbounded = 0x7FFF;
constexpr int16_t kCompressionRunLength = 3;

int32_t Width(const GRect16& rect) { return rect.GetRight() - rect.GetLeft(); }
int32_t Height(const GRect16& rect) { return rect.GetBottom() - rect.GetTop(); }

// Bits per component for the pipeline's bits per pixel: 24-bit rows are
// three 8-bit components; depths PostScript images do not have (2, 16, 32)
// are announced as 8, the deepest it has.
int32_t BitsPerComponent(uint32_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
    case 2:
    case 4:
      return static_cast<int32_t>(bitsPerPixel);
    default:
      return 8;
  }
}

uint32_t PaletteEntries(uint32_t bitsPerPixel) {
  return bitsPerPixel >= 1 && bitsPerPixel <= 8 ? 1u << bitsPerPixel : 0;
}

}  // namespace

bool GPostScript::StartRaster() {
  SettleClip();
  return true;
}

GPdlDeviceBase::RasterFrame GPostScript::StartRasterPiece(const GRasterGraphic&) {
  return StateRasterFrame(dynamic_cast<GMedia*>(currentMedia_.Get()));
}

int16_t GPostScript::WriteRasterPiece(const GRasterGraphic& command, const RasterPiece& piece) {
  GBitmap bitmap;
  command.GetBitmap(bitmap);
  WriteImage(bitmap, piece.source, piece.destination, 0, 0, 0);
  return 0;
}

int32_t GPostScript::DownloadPattern(GRasterPaint* paint, int32_t id) {
  PatternSource pattern;
  if (!GetPatternSource(paint, &pattern)) return 0;
  const GBitmap& bitmap = *pattern.bitmap;
  const int32_t width = pattern.width;
  const int32_t height = pattern.height;
  // Hatches, and (with pattern scaling) dither patterns the driver made at
  // 150 dpi, grow with the resolution so they keep their size on paper.
  const int32_t factor = PatternGrowth(*paint, patternScaling_ != 0, 150);
  const int32_t side = std::min({width * factor, height * factor, int32_t{kUnbounded}});
  const GRect16 square(0, 0, static_cast<int16_t>(side), static_cast<int16_t>(side));
  const GRect16 source(0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height));
  WriteImage(bitmap, source, square, 1, paint->GetPatternFlags() != 0 ? 1 : 0, id);
  return 1;
}

int32_t GPostScript::WriteGrayPalette(const GPaletteTable* palette, uint32_t bitsPerPixel) {
  const uint32_t entries = PaletteEntries(bitsPerPixel);
  if (palette == nullptr || entries == 0) {
    writer_->WriteColorSpace(0);
    return 0;
  }
  std::vector<uint8_t> data(entries, 0);
  const std::vector<GRGBColor> colors = PaletteColors(*palette, entries);
  for (size_t i = 0; i < colors.size(); ++i) {
    data[i] = static_cast<uint8_t>(
        (30 * colors[i].GetRed() + 59 * colors[i].GetGreen() + 11 * colors[i].GetBlue()) / 100);
  }
  writer_->WritePalette(0, 8, data.data(), data.size());
  return 1;
}

int32_t GPostScript::WriteColorPalette(const GPaletteTable* palette, uint32_t bitsPerPixel) {
  const uint32_t entries = PaletteEntries(bitsPerPixel);
  if (palette == nullptr || entries == 0) {
    writer_->WriteColorSpace(1);
    return 0;
  }
  std::vector<uint8_t> data(3 * entries, 0);
  const std::vector<GRGBColor> colors = PaletteColors(*palette, entries);
  for (size_t i = 0; i < colors.size(); ++i) {
    data[3 * i] = colors[i].GetRed();
    data[3 * i + 1] = colors[i].GetGreen();
    data[3 * i + 2] = colors[i].GetBlue();
  }
  writer_->WritePalette(1, 8, data.data(), data.size());
  return 1;
}

void GPostScript::WriteImage(const GBitmap& original, const GRect16& source,
                             const GRect16& destination, int32_t pattern, int32_t transparent,
                             int32_t) {
  if (original.IsNull()) return;
  SetOutputMode(kOutputDriver);
  // The image sets a colour space of its own.
  drawn_.colourSpace.reset();
  const GBitmap bitmap = ExpandedBitmap(original);

  const bool dither = colorOutput_ == 0 && preRendering_ == 0 && xResolution_ != 1200 &&
                      yResolution_ != 1200 && ditherMatrix_.Get() != nullptr;
  const bool runLength = pattern == 0 && imageCompression_ == kCompressionRunLength;
  GRect16 target = destination;
  GBitmapRasterDescription description;
  description.source = source;
  description.destination = &target;
  description.bitmap = bitmap;
  description.mode = colorOutput_ != 0 ? GBitmap::kModeRgb : GBitmap::kModeGray;
  description.ditherMatrix = dither ? static_cast<GDitherMatrix*>(ditherMatrix_.Get()) : nullptr;
  // Dithering works on device pixels, so dithered rows are brought to the
  // destination's size; other rows go at their own resolution (reduced when
  // the destination is smaller) and the printer scales them.
  description.scalingPolicy =
      dither ? GBitmapRasterPipeline::kScaleAndDither : GBitmapRasterPipeline::kScaleToReduce;
  if (runLength) {
    description.finalStage = new GPackBitsStage(1, 0);
  } else {
    description.finalStage = new GInvertPadStage(1, 0);
  }
  GBitmapRasterPipeline pipeline(description);
  const int32_t comp = dynamic_cast<GPackBitsStage*>(pipeline.GetSource()) != nullptr ? 1 : 0;

  GRect16 output;
  pipeline.GetRect(output);
  const int32_t width = Width(output);
  const int32_t height = Height(output);
  if (width <= 0 || height <= 0) return;

  const uint32_t depth = pipeline.GetDepth();
  const GPaletteTable* palette = pipeline.GetPalette();
  const bool grayPalette = palette != nullptr && depth <= 8 && palette->IsGray();
  const int32_t mapping = colorOutput_ == 0 || grayPalette ? WriteGrayPalette(palette, depth)
                                                           : WriteColorPalette(palette, depth);
  currentX_ = target.GetLeft();
  currentY_ = target.GetTop();
  writer_->WriteMoveLine(currentX_, currentY_);
  const int32_t bits = BitsPerComponent(depth);
  if (pattern != 0) {
    writer_->WritePatternHeader(mapping, bits, transparent, width, height, Width(target),
                                Height(target));
  } else {
    writer_->WriteImageHeader(mapping, bits, width, height, Width(target), Height(target));
    writer_->SetDataLength(0);
    writer_->WriteImageData(0, height, comp);
    writer_->BeginData(false);
  }

  // A block goes out as one pattern data call; image blocks are parts of
  // one data stream.
  uint32_t blockStart = 0;
  auto writeBlock = [&](const uint8_t* data, uint32_t length, uint32_t rows) {
    if (pattern != 0) {
      writer_->SetDataLength(length);
      writer_->WritePatternData(static_cast<int32_t>(blockStart), static_cast<int32_t>(rows), 0);
      writer_->BeginData(false);
      writer_->WriteData(data, length);
      writer_->EndData(0, true);
    } else {
      writer_->WriteData(data, length);
    }
    blockStart += rows;
  };
  GRowBlocks blocks(kImageBlockSize, writeBlock);
  GPipelineRows rows(pipeline, pipeline.GetBufferSize());
  const auto total = static_cast<uint32_t>(height);
  uint32_t rowsWritten = SendPipelineRows(rows, total, blocks);
  // Rows the pipeline did not deliver are sent as zero bytes, so the
  // reading procedure never runs into the next operators.
  if (rowsWritten < total) {
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * depth + 7) / 8;
    std::vector<uint8_t> zeros;
    for (uint32_t left = rowBytes; left > 0;) {
      const uint32_t run = std::min<uint32_t>(left, 128);
      if (comp != 0) {
        zeros.push_back(run == 1 ? 0 : static_cast<uint8_t>(257 - run));
        zeros.push_back(0);
      } else {
        zeros.insert(zeros.end(), run, 0);
      }
      left -= run;
    }
    for (; rowsWritten < total; ++rowsWritten)
      blocks.Add(zeros.data(), static_cast<uint32_t>(zeros.size()), 1);
  }
  blocks.Flush();
  if (pattern != 0) {
    writer_->WritePatternEnd();
  } else {
    writer_->EndData(comp, true);
    writer_->WriteImageEnd();
  }
}
