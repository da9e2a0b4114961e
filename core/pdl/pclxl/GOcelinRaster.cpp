// GOcelin's raster output: images from raster commands and raster patterns
// from the bitmaps of pen and brush paints. The pixels are converted by a
// GBitmapRasterPipeline; this file chooses its parameters, writes the colour
// space and palette and packs the rows into ReadImage / ReadRastPattern
// blocks.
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
#include "graphics/GClipBase.h"
#include "graphics/GRasterGraphic.h"
#include "graphics/GRasterPaint.h"
#include "pdl/GPaletteColors.h"
#include "pdl/GPipelineRows.h"
#include "pdl/pclxl/GOcelin.h"
#include "pdl/pclxl/XLStream.h"

namespace {
// The largest side of a pattern.
constexpr int16_t kUnbounded = 0x7FFF;
// PCL XL image rows are padded to 4 bytes (the default PadBytesMultiple).
constexpr uint16_t kRowAlignment = 4;
constexpr int16_t kCompressionPackBits = 3;

int32_t Width(const GRect16& rect) { return rect.GetRight() - rect.GetLeft(); }
int32_t Height(const GRect16& rect) { return rect.GetBottom() - rect.GetTop(); }

uint8_t ColorDepthFor(uint32_t bitsPerPixel) {
  if (bitsPerPixel == 1) return XLEnum::ColorDepth::k1Bit;
  if (bitsPerPixel == 4) return XLEnum::ColorDepth::k4Bit;
  return XLEnum::ColorDepth::k8Bit;
}

// Palettes only make sense for indexed rows of up to 8 bits.
uint32_t PaletteEntries(uint32_t bitsPerPixel) {
  return bitsPerPixel >= 1 && bitsPerPixel <= 8 ? 1u << bitsPerPixel : 0;
}

}  // namespace

bool GOcelin::StartRaster() { return stream_ != nullptr; }

GPdlDeviceBase::RasterFrame GOcelin::StartRasterPiece(const GRasterGraphic&) {
  return StateRasterFrame(dynamic_cast<GMedia*>(currentMedia_.Get()));
}

int16_t GOcelin::WriteRasterPiece(const GRasterGraphic& command, const RasterPiece& piece) {
  GBitmap bitmap;
  command.GetBitmap(bitmap);
  WriteImage(piece.source, piece.destination, nullptr, bitmap, 0, 0);
  return 0;
}

void GOcelin::WriteImage(const GRect16& source, const GRect16& destination, const GClipBase* clip,
                         const GBitmap& original, int32_t pattern, int16_t patternId) {
  if (stream_ == nullptr || original.IsNull()) return;
  const GBitmap bitmap = ExpandedBitmap(original);

  const bool dither =
      colorOutput_ == 0 && twoBitsPerPixel_ == 0 && xResolution_ != 1200 && yResolution_ != 1200;
  const bool packBits = rasterCompression_ == kCompressionPackBits && pattern == 0;
  GRect16 target = destination;
  GBitmapRasterDescription description;
  description.source = source;
  description.destination = &target;
  description.clip = clip;
  description.bitmap = bitmap;
  description.mode = colorOutput_ != 0 ? GBitmap::kModeRgb : GBitmap::kModeGray;
  description.ditherMatrix = dither ? static_cast<GDitherMatrix*>(ditherMatrix_.Get()) : nullptr;
  // An image drawn larger than its samples (in both directions) goes out at
  // its own resolution, and the printer stretches it to the destination.
  // Rows are brought to device pixels here only to reduce them, or to dither
  // them with the back end's matrix, which works on device pixels.
  const bool stretched =
      pattern == 0 && Width(destination) > Width(source) && Height(destination) > Height(source);
  const bool deviceDither = description.ditherMatrix != nullptr || !stretched;
  description.scalingPolicy = dither && deviceDither ? GBitmapRasterPipeline::kScaleWhenLarger
                                                     : GBitmapRasterPipeline::kScaleToReduce;
  if (packBits) {
    description.finalStage = new GPackBitsStage(kRowAlignment, 0);
  } else {
    description.finalStage = new GInvertPadStage(kRowAlignment, 0);
  }
  GBitmapRasterPipeline pipeline(description);
  // The last stage is the one asked for unless it could not work with the
  // rows; the compression mode follows what the rows really are.
  const uint8_t compressMode = dynamic_cast<GPackBitsStage*>(pipeline.GetSource()) != nullptr
                                   ? XLEnum::CompressMode::kRLECompression
                                   : XLEnum::CompressMode::kNoCompression;

  GRect16 output;
  pipeline.GetRect(output);
  const int32_t width = Width(output);
  const int32_t height = Height(output);
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return;

  const uint32_t depth = pipeline.GetDepth();
  const int32_t mapping = colorOutput_ != 0 ? SetRGBPalette(pipeline.GetPalette(), depth)
                                            : SetGrayPalette(pipeline.GetPalette(), depth);
  currentX_ = target.GetLeft();
  currentY_ = target.GetTop();
  XLStream::SetCursor(stream_, XLCoord::kSInt16, currentX_, currentY_);
  const auto destinationWidth = static_cast<uint16_t>(Width(target));
  const auto destinationHeight = static_cast<uint16_t>(Height(target));
  if (pattern != 0) {
    XLStream::BeginRastPattern(stream_, static_cast<uint8_t>(mapping), ColorDepthFor(depth),
                               static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                               destinationWidth, destinationHeight, patternId,
                               XLEnum::PatternPersistence::kTempPattern);
  } else {
    XLStream::BeginImage(stream_, static_cast<uint8_t>(mapping), ColorDepthFor(depth),
                         static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                         destinationWidth, destinationHeight);
  }

  uint32_t blockStart = 0;
  auto writeBlock = [&](const uint8_t* data, uint32_t length, uint32_t rows) {
    if (pattern != 0) {
      XLStream::ReadRastPattern(stream_, static_cast<uint16_t>(blockStart),
                                static_cast<uint16_t>(rows), compressMode);
    } else {
      XLStream::ReadImage(stream_, static_cast<uint16_t>(blockStart), static_cast<uint16_t>(rows),
                          compressMode);
    }
    XLStream::PutDataLength(stream_, length);
    XLStream::PutRawBytes(stream_, data, length);
    blockStart += rows;
  };
  GRowBlocks blocks(kImageBlockSize, writeBlock);
  GPipelineRows rows(pipeline, pipeline.GetBufferSize());
  SendPipelineRows(rows, static_cast<uint32_t>(height), blocks);
  blocks.Flush();
  if (pattern != 0) {
    XLStream::EndRastPattern(stream_);
  } else {
    XLStream::EndImage(stream_);
  }
}

int32_t GOcelin::DefinePattern(GRasterPaint* paint, int16_t patternId) {
  PatternSource pattern;
  if (!GetPatternSource(paint, &pattern)) return 0;
  const GBitmap& bitmap = *pattern.bitmap;
  const int32_t width = pattern.width;
  const int32_t height = pattern.height;
  const int32_t factor = PatternGrowth(*paint, patternUpscaling_ != 0, 150);
  const int32_t side = std::min({width * factor, height * factor, int32_t{kUnbounded}});
  const GRect16 destination(0, 0, static_cast<int16_t>(side), static_cast<int16_t>(side));
  const GRect16 source(0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height));
  WriteImage(source, destination, nullptr, bitmap, 1, patternId);
  return 1;
}

int32_t GOcelin::SetRGBPalette(const GPaletteTable* palette, uint32_t bitsPerPixel) {
  const uint32_t entries = PaletteEntries(bitsPerPixel);
  if (palette == nullptr || entries == 0) {
    // Always written: the image's own set-up stays whole.
    XLStream::SetColorSpace(stream_, XLEnum::ColorSpace::kRGB);
    ColorSpaceWritten(XLEnum::ColorSpace::kRGB);
    return XLEnum::ColorMapping::kDirectPixel;
  }
  std::vector<uint8_t> data(3 * entries, 0);
  const std::vector<GRGBColor> colors = PaletteColors(*palette, entries);
  for (size_t i = 0; i < colors.size(); ++i) {
    data[3 * i] = colors[i].GetRed();
    data[3 * i + 1] = colors[i].GetGreen();
    data[3 * i + 2] = colors[i].GetBlue();
  }
  XLStream::SetColorSpacePalette(stream_, XLEnum::ColorSpace::kRGB, XLEnum::ColorDepth::k8Bit,
                                 data.data(), static_cast<uint16_t>(data.size()));
  ColorSpaceWritten(-1);  // a palette of its own
  return XLEnum::ColorMapping::kIndexedPixel;
}

int32_t GOcelin::SetGrayPalette(const GPaletteTable* palette, uint32_t bitsPerPixel) {
  const uint32_t entries = PaletteEntries(bitsPerPixel);
  if (palette == nullptr || entries == 0) {
    // Always written: the image's own set-up stays whole.
    XLStream::SetColorSpace(stream_, XLEnum::ColorSpace::kGray);
    ColorSpaceWritten(XLEnum::ColorSpace::kGray);
    return XLEnum::ColorMapping::kDirectPixel;
  }
  std::vector<uint8_t> data(entries, 0);
  const std::vector<GRGBColor> colors = PaletteColors(*palette, entries);
  for (size_t i = 0; i < colors.size(); ++i) {
    data[i] = static_cast<uint8_t>(
        (11 * colors[i].GetBlue() + 59 * colors[i].GetGreen() + 30 * colors[i].GetRed()) / 100);
  }
  XLStream::SetColorSpacePalette(stream_, XLEnum::ColorSpace::kGray, XLEnum::ColorDepth::k8Bit,
                                 data.data(), static_cast<uint16_t>(data.size()));
  ColorSpaceWritten(-1);  // a palette of its own
  return XLEnum::ColorMapping::kIndexedPixel;
}
