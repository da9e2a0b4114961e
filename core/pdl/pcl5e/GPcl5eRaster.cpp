// Raster graphics in the PCL 5e back end: raster graphics placed on the
// page and cut to their clip, user-defined patterns downloaded from paint
// bitmaps, and the palettes of indexed rows. A GBitmapRasterPipeline
// converts the pixels; this file chooses its parameters and frames its rows:
// monochrome raster in compression mode 2 scaled here to device dots,
// colour and grey raster in mode 5 scaled by the printer.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GMedia.h"
#include "device/GScalePair.h"
#include "device/GState.h"
#include "device/GTransformAttribute.h"
#include "foundation/GAdaptiveStage.h"
#include "foundation/GClassIds.h"
#include "foundation/GColorBase.h"
#include "foundation/GDitherMatrix.h"
#include "foundation/GInvertPadStage.h"
#include "foundation/GPackBitsStage.h"
#include "foundation/GPaletteTable.h"
#include "foundation/GStatusCodes.h"
#include "graphics/GBitmap.h"
#include "graphics/GBitmapExpansion.h"
#include "graphics/GBitmapRasterPipeline.h"
#include "graphics/GRasterGraphic.h"
#include "graphics/GRasterPaint.h"
#include "pdl/GPaletteColors.h"
#include "pdl/GPipelineRows.h"
#include "pdl/pcl5e/GPcl5e.h"
#include "pdl/pcl5e/PclCommands.h"
#include "pdl/pcl5e/PclStream.h"

namespace {

// Room for a mode-2 row's own transfer command.
constexpr uint32_t kRowHeaderRoom = 16;
// Pattern headers: format 20 (monochrome) and format 1 (colour).
constexpr uint32_t kMonochromePatternHeader = 12;
constexpr uint32_t kColorPatternHeader = 8;

int32_t Width(const GRect16& rect) { return rect.GetRight() - rect.GetLeft(); }
int32_t Height(const GRect16& rect) { return rect.GetBottom() - rect.GetTop(); }

int16_t Clamp16(double value) {
  if (!(value > -32768.0)) return -32768;
  if (value > 32767.0) return 32767;
  return static_cast<int16_t>(value);
}

uint32_t RowBytes(uint32_t width, uint32_t bits) { return (width * bits + 7) / 8; }

}  // namespace

GPcl5e::TextTransform GPcl5e::GetTextTransform() {
  TextTransform result;
  GState* graphics = GetStateFor(AttributeId::kGraphicsState);
  auto* transform = graphics != nullptr ? dynamic_cast<GTransformAttribute*>(
                                              graphics->FindByClassId(ClassId::GTransformAttribute))
                                        : nullptr;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  GPoint16 offset;
  if (pictureFrameSet_ != 0) {
    // The page filters hand their transform with each drawing; the one last
    // applied on this page is the one its text and raster follow too.
    scaleX = appliedScaleX_;
    scaleY = appliedScaleY_;
    offset = appliedOffset_;
    result.rotation = appliedRotation_;
  } else if (transform != nullptr) {
    GScalePair scale;
    transform->GetScale(&scale);
    scaleX = scale.GetX();
    scaleY = scale.GetY();
    transform->GetOffset(&offset);
    result.rotation = transform->GetRotation();
  } else {
    return result;
  }
  result.scaleX = scaleX != 0.0f ? scaleX : 1.0f;
  result.scaleY = scaleY != 0.0f ? scaleY : 1.0f;
  const int32_t ox = offset.GetX();
  const int32_t oy = offset.GetY();
  result.offsetX = ox;
  result.offsetY = oy;
  const GMedia* media = CurrentMedia();
  if (media == nullptr) return result;
  const int32_t gx = media->GetImageableOrigin().GetX();
  const int32_t gy = media->GetImageableOrigin().GetY();
  const int32_t iw = media->GetImageableSize().GetX();
  const int32_t ih = media->GetImageableSize().GetY();
  const int32_t w = media->GetSize().GetX();
  const int32_t h = media->GetSize().GetY();
  switch (result.rotation) {
    case 90:
      result.offsetY = ox - gx;
      result.offsetX = h + gx - oy + 1;
      break;
    case 180:
      result.offsetX = 2 * gx + iw - ox;
      result.offsetY = ih - gy - oy;
      break;
    case 270:
      result.offsetX = gx + oy;
      result.offsetY = w - gx - ox;
      break;
    default:
      // The offset counts from the paper's corner, device dots from the
      // printable area's.
      result.offsetX = ox - gx;
      result.offsetY = oy - gy;
      break;
  }
  return result;
}

GPdlDeviceBase::RasterChoices GPcl5e::GetRasterChoices() const {
  RasterChoices choices;
  choices.splitClipRectangles = true;
  choices.trimOverhang = true;
  return choices;
}

bool GPcl5e::StartRaster() { return stream_ != nullptr; }

GPdlDeviceBase::RasterFrame GPcl5e::StartRasterPiece(const GRasterGraphic& command) {
  LeaveVectorMode(kPendingSourceTransparency | kPendingPatternTransparency |
                  kPendingLogicalOperation);
  SelectPaint(brushColorKind_, 2, 1);

  const TextTransform t = GetTextTransform();
  RasterFrame frame;
  frame.scaleX = t.scaleX;
  frame.scaleY = t.scaleY;
  frame.media = CurrentMedia();
  // A bitmap scaled to its destination is so on the page; a transform that
  // scales the page scales it again.
  frame.preScaled = command.IsPreScaled() != 0 && t.scaleX == 1.0f && t.scaleY == 1.0f;
  // Without a transform the raster stays where the PCL cursor reaches.
  if (pictureFrameSet_ == 0) {
    frame.limitReach = true;
    frame.reachLeft = static_cast<int16_t>(ReachableLeft());
    frame.reachRight = static_cast<int16_t>(std::min<int32_t>(ReachableRight(), INT16_MAX));
  }
  return frame;
}

int16_t GPcl5e::WriteRasterPiece(const GRasterGraphic& command, const RasterPiece& piece) {
  // The printer places raster on the page itself: the piece is moved there
  // with the transform the page filters last applied.
  const TextTransform t = GetTextTransform();
  auto toPage = [&](const GRect16& r) {
    if (piece.preScaled) {
      return GRect16(Clamp16(r.GetLeft() + t.offsetX), Clamp16(r.GetTop() + t.offsetY),
                     Clamp16(r.GetRight() + t.offsetX), Clamp16(r.GetBottom() + t.offsetY));
    }
    auto x = [&](int32_t v) { return Clamp16(std::trunc(v * t.scaleX + t.offsetX)); };
    auto y = [&](int32_t v) { return Clamp16(std::trunc(v * t.scaleY + t.offsetY)); };
    return GRect16(x(r.GetLeft()), y(r.GetTop()), x(r.GetRight()), y(r.GetBottom()));
  };
  const GRect16 destination = toPage(piece.destination);
  if (toPage(piece.visible).IsEmpty()) return 0;

  GBitmap bitmap;
  command.GetBitmap(bitmap);
  return WriteRaster(bitmap, piece.source, destination, 0, 0, piece.preScaled ? 1 : 0);
}

int16_t GPcl5e::WriteRaster(const GBitmap& original, const GRect16& source,
                            const GRect16& destination, int32_t pattern, int32_t patternId,
                            int32_t preScaled) {
  if (Width(destination) <= 0 || Height(destination) <= 0 || original.IsNull()) return 0;
  const GBitmap bitmap = ExpandedBitmap(original);
  const bool monochrome = colorMode_ == kColorModeMonochrome;
  const uint32_t bitmapBits = bitmap.GetBitsPerPixel();

  GRect16 target = destination;
  GBitmapRasterDescription description;
  description.source = source;
  description.destination = &target;
  description.bitmap = bitmap;
  // PCL's monochrome bits mark black, the pipeline's dither marks white:
  // rows are inverted on the way in (through the palette, or the grey of
  // deep pixels) or, for grey levels without a palette, on the way out. A
  // 1-bit bitmap without a palette is already device bits, 1 for white.
  const bool noPalette = bitmapBits <= 8 && bitmap.GetPalette() == nullptr;
  bool dither = monochrome && !(preScaled != 0 && (bitmapBits == 1 || bitmapBits == 4));
  int32_t invertOut = 0;
  if (colorMode_ == kColorModeColor) {
    description.mode = GBitmap::kModeRgb;
  } else if (colorMode_ == kColorModeGrey) {
    description.mode = GBitmap::kModeGray;
  } else if (preScaled != 0 || (noPalette && bitmapBits == 1)) {
    description.mode = GBitmap::kModeInverted;
    if (bitmapBits == 1) dither = false;
  } else if (noPalette) {
    description.mode = GBitmap::kModeGray;
    invertOut = 1;
  } else {
    description.mode = GBitmap::kModeInvertedGray;
  }
  // The printer halftones colour and grey.
  description.ditherMatrix = dither ? static_cast<GDitherMatrix*>(ditherMatrix_.Get()) : nullptr;
  description.scalingPolicy = monochrome || pattern != 0 ? GBitmapRasterPipeline::kScaleAndDither
                                                         : GBitmapRasterPipeline::kScaleToReduce;
  if (pattern != 0) {
    description.finalStage = new GInvertPadStage(1, invertOut);
  } else if (monochrome) {
    description.finalStage = new GPackBitsStage(1, invertOut);
  } else {
    description.finalStage = new GAdaptiveStage(1, 0);
  }
  GBitmapRasterPipeline pipeline(description);
  GRasterStage* last = pipeline.GetSource();
  auto* adaptive = dynamic_cast<GAdaptiveStage*>(last);
  const bool modeTwo = dynamic_cast<GPackBitsStage*>(last) != nullptr;
  // A stage that could not take the rows leaves nothing to frame.
  if (pattern == 0 && adaptive == nullptr && !modeTwo) return 0;
  if (pattern != 0 && dynamic_cast<GInvertPadStage*>(last) == nullptr) return 0;

  GRect16 output;
  pipeline.GetRect(output);
  const int32_t width = Width(output);
  const int32_t height = Height(output);
  if (width <= 0 || height <= 0) return 0;
  const uint32_t depth = pipeline.GetDepth();
  const uint32_t rowBytes = RowBytes(static_cast<uint32_t>(width), depth);
  const uint32_t rowSize = std::max<uint32_t>(pipeline.GetBufferSize(), 1);
  // Every PCL data block announces its count in at most 32767: a row that
  // cannot fit one is refused before anything is written.
  if (pattern != 0 ? rowBytes * static_cast<uint32_t>(height) > kRasterBlockLimit
                   : rowSize + kRowHeaderRoom > kMaxDataCount) {
    return Status::kInvalidParameter;
  }

  if (colorMode_ != kColorModeMonochrome) SetRasterPalette(pipeline.GetPalette(), depth, pattern);

  if (pattern != 0) {
    LeaveVectorMode(0);
    Reg('A', patternId);
    Reg('B', width);
    Reg('C', height);
    Reg('D', xResolution_);
    Reg('E', static_cast<int32_t>(depth));
    Run(monochrome ? PclCommand::kDownloadMonochromePattern : PclCommand::kDownloadColorPattern);
  } else {
    MoveCursor(target.GetLeft(), target.GetTop(), true, true);
    if (rasterPresentationPending_ != 0) {
      Run(PclCommand::kSetRasterPresentation);
      rasterPresentationPending_ = 0;
    }
    if (monochrome) {
      Reg('B', width).Write(PclCommand::kStartMonochromeRaster);
    } else {
      Reg('A', xResolution_);
      Reg('B', width);
      Reg('C', height);
      Reg('D', Width(target));
      Reg('E', Height(target));
      Run(PclCommand::kStartScaledRaster);
    }
  }

  std::vector<uint8_t> block;
  block.reserve(pattern != 0 ? rowBytes * static_cast<uint32_t>(height) : kRasterBlockSize);
  auto flush = [&]() {
    if (block.empty()) return;
    if (adaptive != nullptr) {
      Reg('A', static_cast<int32_t>(block.size())).Write(PclCommand::kTransferRasterData);
      adaptive->ResetSeedRow();
    }
    PclStream::PutBytes(stream_, block.data(), static_cast<uint32_t>(block.size()));
    block.clear();
  };
  const uint32_t perRow = rowSize + (modeTwo ? kRowHeaderRoom : 0);
  GPipelineRows rows(pipeline, rowSize, kMaxDataCount - kRowHeaderRoom);
  GPipelineRow row;
  uint8_t header[kRowHeaderRoom];
  const auto total = static_cast<uint32_t>(height);
  uint32_t done = 0;
  while (done < total) {
    // A block takes another row only while any row still fits it, so a
    // mode-5 block never ends inside the rows encoded against its seed; a
    // row longer than the block goes in a block of its own.
    if (pattern == 0 && !block.empty() && block.size() + perRow > kRasterBlockLimit) flush();
    if (!rows.Next(&row)) break;
    const uint32_t length = row.length;
    for (uint32_t copy = 0; copy < row.repeat && done < total; ++copy) {
      if (modeTwo) {
        writer_.SetTemplate(PclCommand::kTransferRasterData);
        writer_.Set('A', static_cast<int32_t>(length));
        const int32_t n = writer_.CaptureTemplate(header, sizeof header);
        if (!block.empty() &&
            block.size() + static_cast<uint32_t>(n) + length > kRasterBlockLimit) {
          flush();
        }
        block.insert(block.end(), header, header + std::min<int32_t>(n, sizeof header));
      } else if (pattern == 0 && !block.empty() && block.size() + length > kRasterBlockLimit) {
        flush();
      }
      block.insert(block.end(), row.data, row.data + length);
      done += pattern != 0 ? 1 : row.step;
    }
  }
  if (pattern != 0) {
    // The announced count covers every row: rows the pipeline did not
    // deliver are blank.
    block.resize(rowBytes * total, 0);
    PclStream::PutBytes(stream_, block.data(), static_cast<uint32_t>(block.size()));
    return 0;
  }
  flush();
  if (!monochrome) Run(PclCommand::kEndRaster);
  return 0;
}

int32_t GPcl5e::DownloadRasterPattern(GRasterPaint* paint, int32_t patternId, uint8_t* objectType) {
  PatternSource pattern;
  if (!GetPatternSource(paint, &pattern)) return 0;
  GBitmap bitmap = *pattern.bitmap;
  const int32_t w = pattern.width;
  const int32_t h = pattern.height;
  const bool monochrome = colorMode_ == kColorModeMonochrome;
  const int32_t factor = PatternGrowth(*paint, patternUpscaling_ != 0, monochrome ? 150 : 300);
  int32_t side = std::min(w * factor, h * factor);
  if (colorMode_ == kColorModeColor && bitmap.GetBitsPerPixel() > 7) {
    GBitmap reduced;
    bitmap.ReduceToPalette(reduced);
    if (!reduced.IsNull()) bitmap = reduced;
  }
  // A pattern goes out as one data block: its side shrinks until the rows
  // fit it at the deepest rows this mode gives.
  const uint32_t bits = monochrome ? 1 : 24;
  while (side > 1 && RowBytes(static_cast<uint32_t>(side), bits) * static_cast<uint32_t>(side) >
                         kRasterBlockLimit) {
    --side;
  }
  const GRect16 source(0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h));
  const GRect16 square(0, 0, static_cast<int16_t>(side), static_cast<int16_t>(side));
  WriteRaster(bitmap, source, square, 1, patternId, 0);
  if (objectType != nullptr) *objectType = lastObjectType_;
  return 1;
}

void GPcl5e::SetRasterPalette(const GPaletteTable* palette, uint32_t bits, int32_t pattern) {
  std::vector<Rgb> colors;
  if (palette != nullptr && bits >= 1 && bits <= 8) {
    for (const GRGBColor& c : PaletteColors(*palette, 1u << bits)) {
      colors.push_back({c.GetRed(), c.GetGreen(), c.GetBlue()});
    }
  } else if (palette == nullptr && (bits == 1 || bits == 4 || bits == 8)) {
    // Indexed rows without a palette are grey levels from black to white,
    // so the printer never reads them as direct colour.
    const int32_t last = (1 << bits) - 1;
    for (int32_t i = 0; i <= last; ++i) {
      const auto grey = static_cast<uint8_t>(i * 255 / last);
      colors.push_back({grey, grey, grey});
    }
  }
  if (colorMode_ == kColorModeMonochrome) return;
  LeaveVectorMode(0);
  if (!colors.empty() && (bits == 1 || bits == 4 || bits == 8)) {
    const int32_t index = bits == 1 ? 0 : bits == 4 ? 1 : 2;
    WritePalette(bits, (pattern != 0 ? 7 : 4) + index, colors);
  } else {
    SetObjectType(pattern != 0 ? kObjectVector : kObjectRaster);
  }
}

void GPcl5e::WritePalette(uint32_t bits, int32_t objectType, const std::vector<Rgb>& colors) {
  SetObjectType(objectType);
  if (colors == palette_ && objectType == paletteObjectType_) return;
  paletteObjectType_ = static_cast<uint8_t>(objectType);
  LeaveVectorMode(0);
  palette_ = colors;
  const uint32_t entries = 1u << std::min<uint32_t>(bits, 8);
  for (uint32_t i = 0; i < entries; ++i) {
    Rgb c = i < colors.size() ? colors[i] : Rgb{0, 0, 0};
    if (colorMode_ == kColorModeGrey) {
      c.fill(static_cast<uint8_t>((30 * c[0] + 59 * c[1] + 11 * c[2]) / 100));
    }
    Reg('A', c[0]);
    Reg('B', c[1]);
    Reg('C', c[2]);
    Reg('D', static_cast<int32_t>(i)).Write(PclCommand::kSetPaletteEntry);
  }
}
