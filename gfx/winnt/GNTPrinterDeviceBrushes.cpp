// The printer device's pens, joins, caps, brushes and paints from the
// engine's line attributes and brushes, and its realization of hatch and
// pattern brushes (GNTRealizedBrush).
//
// Colours: solid brush colours and colour-table entries are device colours
// 0x00RRGGBB; the watermark colour is a COLORREF, 0x00BBGGRR.
//
// Two colour rules apply here: while the watermark mode is on, every fill
// takes a dither pattern of the watermark colour, whatever the engine's
// brush; with the job's black-text setting, solid text colours other than
// white print black.
#include <memory>
#include <vector>

#include "ddi/DdiBrush.h"
#include "driver/DevModeLayout.h"
#include "driver/GPrinterDevMode.h"
#include "foundation/GPaletteTable.h"
#include "graphics/GBitmap.h"
#include "graphics/GBrush.h"
#include "graphics/GCap.h"
#include "graphics/GColorPaint.h"
#include "graphics/GDitherPattern.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GJoint.h"
#include "graphics/GPen.h"
#include "graphics/GRasterPaint.h"
#include "kernel/GKernelReal.h"
#include "winnt/GNTPrinterDevice.h"
#include "winnt/GNTRealizedBrush.h"
#include "winnt/GSurfaceFormat.h"

namespace {

constexpr ULONG kPatternBrush = 0xFFFFFFFFu;
constexpr uint32_t kWhite = 0xFFFFFF;
// Hatch styles of the engine (HS_HORIZONTAL .. HS_DIAGCROSS); any higher
// index is a pattern brush.
constexpr ULONG kHatchStyleCount = 6;
constexpr ULONG kHatchCross = 4;
constexpr ULONG kHatchDiagonalCross = 5;
// The graphics model numbers the two crosses the other way round.
constexpr int32_t kModelCross = 5;
constexpr int32_t kModelDiagonalCross = 4;
constexpr int16_t kMaxDash = 0x7FFF;
// Cosmetic style units are this fraction of an inch.
constexpr int32_t kStyleUnitsPerInch = 50;

GRGBColor* ColorFromDevice(uint32_t color) {
  return new GRGBColor(static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                       static_cast<uint8_t>(color), 255);
}

// A solid paint of a device colour, the colour held inside the paint.
GColorPaint* SolidPaint(uint32_t color) {
  return new GColorPaint(GRGBColor(static_cast<uint8_t>(color >> 16),
                                   static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color),
                                   255));
}

GRGBColor ColorFromColorRef(uint32_t color) {
  return GRGBColor(static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
                   static_cast<uint8_t>(color >> 16), 255);
}

// Bits per pixel of a pattern as the realized brush records it: 0 for 32
// bits and the run-length formats.
uint16_t BitsPerPixelOfFormat(ULONG format) {
  return format == BMF_32BPP ? 0 : static_cast<uint16_t>(UncompressedBitsPerPixel(format));
}

// The integer portion of a float carried as its bit pattern.
int32_t IntegerOfFloat(FLOATL bits) { return GKernelReal::FromBits(bits).ToLong(); }

// The width of a solid or geometric line: the float width's integer portion
// for geometric lines, the integer width's low 16 bits for cosmetic ones; a
// width of 0 draws 1 pixel wide.
int16_t LineWidth(const LINEATTRS& attributes) {
  const int16_t width = (attributes.fl & LA_GEOMETRIC) != 0
                            ? static_cast<int16_t>(IntegerOfFloat(attributes.elWidth.e))
                            : static_cast<int16_t>(attributes.elWidth.l & 0xFFFF);
  return width == 0 ? int16_t{1} : width;
}

// With LA_STARTGAP the style begins with a gap: the last element moves to
// the front and the pattern starts that far in.
int16_t RotateForStartGap(const LINEATTRS& attributes, int16_t* dashes, uint32_t count) {
  if ((attributes.fl & LA_STARTGAP) == 0 || count == 0) return 0;
  const int16_t last = dashes[count - 1];
  for (uint32_t i = count - 1; i > 0; --i) dashes[i] = dashes[i - 1];
  dashes[0] = last;
  return dashes[0];
}

// The three kinds of line PenFromLineAttrs tells apart: plain, the
// alternate style (every other pixel; cosmetic lines, and any line without a
// style array of its own) and a style array.
bool IsDashedLine(const LINEATTRS& attributes) {
  return attributes.pstyle != nullptr || (attributes.fl & LA_ALTERNATE) != 0;
}

bool IsAlternateStyle(const LINEATTRS& attributes) {
  return attributes.pstyle == nullptr ||
         ((attributes.fl & LA_GEOMETRIC) == 0 && (attributes.fl & LA_ALTERNATE) != 0);
}

// Entries DashesFromLineAttrs writes for a dashed line.
uint32_t DashCapacity(const LINEATTRS& attributes) {
  return IsAlternateStyle(attributes) ? 1 : attributes.cstyle;
}

// Dash lengths of a reused pen are made on the stack up to this count.
constexpr uint32_t kStackDashes = 16;

// `holder` (a brush or pen only the device holds) with a solid paint of the
// device colour: its colour paint takes the colour when nobody else holds
// the paint either, otherwise a new paint replaces it.
template <class Holder>
void GiveSolidPaint(Holder* holder, uint32_t color) {
  GPaintBase* paint = holder->GetPaint();
  if (paint != nullptr && paint->isA() == GColorPaint::kClassId && paint->References() == 1) {
    static_cast<GColorPaint*>(paint)->SetRGBColor(static_cast<uint8_t>(color >> 16),
                                                  static_cast<uint8_t>(color >> 8),
                                                  static_cast<uint8_t>(color), 255);
    paint->SetSerial(NextObjectSerial());
    return;
  }
  holder->SetPaint(SolidPaint(color));
}

// A reused attribute as a new one is: changed, with a serial of its own.
void Renew(GGraphicAttributeBase* attribute) {
  attribute->MarkChanged();
  attribute->SetSerial(NextObjectSerial());
}

}  // namespace

// --- Realizing brushes ------------------------------------------------------------

BOOL GNTPrinterDevice::RealizeBrushOnBitmap(SURFOBJ*, BRUSHOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*,
                                            ULONG) {
  return TRUE;
}

BOOL GNTPrinterDevice::RealizeBrush(BRUSHOBJ* brush, SURFOBJ* pattern, SURFOBJ*,
                                    XLATEOBJ* translation, ULONG hatch) {
  if (CheckCallState(kOpRealizeBrush) != kCallAllowed || brush == nullptr) return FALSE;
  const bool isHatch = hatch < kHatchStyleCount;
  if (!isHatch && pattern == nullptr) return FALSE;

  const ULONG colorCount = translation != nullptr ? translation->cEntries : 0;
  const ULONG* colors = translation != nullptr ? translation->pulXlate : nullptr;
  const ULONG patternBytes = pattern != nullptr ? pattern->cjBits : 0;
  uint32_t size = 0;
  // Counts that do not fit the record's 16-bit fields, or a pattern wider or
  // taller than a bitmap can be, are left to the engine.
  if (!GNTRealizedBrush::SizeFor(patternBytes, colorCount, &size)) return FALSE;
  if (!isHatch && (pattern->sizlBitmap.cx < 0 || pattern->sizlBitmap.cx > 0x7FFF ||
                   pattern->sizlBitmap.cy < 0 || pattern->sizlBitmap.cy > 0x7FFF ||
                   (pattern->cjBits != 0 && pattern->pvBits == nullptr)))
    return FALSE;

  GNTRealizedBrush::Fields fields;
  fields.colorCount = static_cast<uint16_t>(colorCount);
  fields.colors = colors;
  if (isHatch) {
    fields.brushType = static_cast<uint16_t>(hatch);
    fields.bitsPerPixel = 1;
  } else {
    fields.brushType = GNTRealizedBrush::kPatternType;
    fields.bitsPerPixel = BitsPerPixelOfFormat(pattern->iBitmapFormat);
    fields.width = static_cast<uint16_t>(pattern->sizlBitmap.cx);
    fields.height = static_cast<uint16_t>(pattern->sizlBitmap.cy);
    fields.bottomUp = (pattern->fjBitmap & BMF_TOPDOWN) == 0 ? 1 : 0;
    fields.byteCount = static_cast<uint16_t>(pattern->cjBits);
    fields.bits = static_cast<const uint8_t*>(pattern->pvBits);
  }

  void* record = BRUSHOBJ_pvAllocRbrush(brush, size);
  if (record == nullptr) return FALSE;
  return GNTRealizedBrush::Write(record, size, fields) ? TRUE : FALSE;
}

// --- Paints -----------------------------------------------------------------------

GPaintBase* GNTPrinterDevice::PaintFromBrushObj(BRUSHOBJ* brush) {
  if (brush == nullptr) return nullptr;
  if (brush->iSolidColor != kPatternBrush) return SolidPaint(brush->iSolidColor);
  return PaintFromPatternBrush(brush);
}

GPaintBase* GNTPrinterDevice::TextPaintFromBrushObj(BRUSHOBJ* brush) {
  if (brush == nullptr) return nullptr;
  if (brush->iSolidColor != kPatternBrush) {
    uint32_t color = brush->iSolidColor;
    if (GetTextInBlack() != 0 && (color & kWhite) != kWhite) color = 0;
    return SolidPaint(color);
  }
  return PaintFromPatternBrush(brush);
}

GPaintBase* GNTPrinterDevice::PaintFromPatternBrush(BRUSHOBJ* brush) {
  void* realized = brush->pvRbrush;
  if (realized == nullptr) realized = BRUSHOBJ_pvGetRbrush(brush);
  if (realized == nullptr) return nullptr;
  return PaintFromRealizedBrush(realized);
}

GPaintBase* GNTPrinterDevice::PaintFromRealizedBrush(const void* record) {
  const GNTRealizedBrush brush(record);
  if (!brush.IsValid()) return nullptr;

  if (brush.IsHatch()) {
    // Colour-table entry 1 draws the lines, entry 0 the background.
    if (brush.GetColorCount() < 2) return nullptr;
    int32_t style = brush.GetBrushType();
    if (style == static_cast<int32_t>(kHatchCross)) {
      style = kModelCross;
    } else if (style == static_cast<int32_t>(kHatchDiagonalCross)) {
      style = kModelDiagonalCross;
    }
    const std::unique_ptr<GRGBColor> lines(ColorFromDevice(brush.GetColor(1)));
    const std::unique_ptr<GRGBColor> background(ColorFromDevice(brush.GetColor(0)));
    const GHatchPattern hatch(style, *lines, *background);
    return new GRasterPaint(hatch, 1, 0);
  }

  // A pattern in a format we cannot read (32 bits, run-length) has no
  // pixels to send.
  if (brush.GetBitsPerPixel() == 0 || brush.GetWidth() == 0 || brush.GetHeight() == 0)
    return nullptr;
  GBitmapDescription description;
  if (brush.GetColorCount() > 0) {
    std::vector<GColorBase*> colors;
    colors.reserve(brush.GetColorCount());
    for (uint32_t i = 0; i < brush.GetColorCount(); ++i)
      colors.push_back(ColorFromDevice(brush.GetColor(i)));
    description.palette = new GPaletteTable(colors);
    for (GColorBase* color : colors) delete color;
  }
  description.ownsData = 0;
  description.data = const_cast<uint8_t*>(brush.GetPatternBits());
  description.dataSize = brush.GetByteCount();
  description.rowAlignment = 4;
  description.bounds = GRect16(0, 0, static_cast<int16_t>(brush.GetWidth()),
                               static_cast<int16_t>(brush.GetHeight()));
  description.bitsPerSample = static_cast<uint8_t>(brush.GetBitsPerPixel());
  description.planes = 1;
  description.bottomUp = brush.IsBottomUp() ? 1 : 0;
  GBitmap pattern(description);
  // The engine may free its brush before the command is played.
  pattern.OwnData();
  return new GRasterPaint(pattern, 0, 0);
}

// --- Brushes ----------------------------------------------------------------------

GBrush* GNTPrinterDevice::BrushFromBrushObj(BRUSHOBJ* brush, POINTL*, MIX) {
  if (GetWatermarkMode() != 0) return WatermarkBrush();
  if (brush != nullptr) {
    if (GPaintBase* paint = PaintFromBrushObj(brush))
      return new GBrush(paint, GGraphicBundle::kBrushId);
  }
  return new GNoBrush(GGraphicBundle::kBrushId);
}

GBrush* GNTPrinterDevice::TextBrushFromBrushObj(BRUSHOBJ* brush, POINTL*, MIX) {
  if (GetWatermarkMode() != 0) return WatermarkBrush();
  if (brush != nullptr) {
    if (GPaintBase* paint = TextPaintFromBrushObj(brush))
      return new GBrush(paint, GGraphicBundle::kBrushId);
  }
  return new GNoBrush(GGraphicBundle::kBrushId);
}

GBrush* GNTPrinterDevice::WatermarkBrush() {
  GBitmap pattern;
  MakeDitherPatternBitmap(pattern, ColorFromColorRef(GetWatermarkColour()));
  return new GBrush(new GRasterPaint(pattern, 0, 1), GGraphicBundle::kBrushId);
}

// --- Pens, joins and caps ------------------------------------------------------------

GPen* GNTPrinterDevice::PenFromLineAttrs(BRUSHOBJ* strokeBrush, POINTL*, MIX, LINEATTRS* attributes,
                                         XFORMOBJ*) {
  GPaintBase* paint = strokeBrush != nullptr ? PaintFromBrushObj(strokeBrush) : nullptr;
  if (paint == nullptr) return new GNoPen;
  if (attributes == nullptr) return new GPen(1, paint, GGraphicBundle::kPenId);
  if (!IsDashedLine(*attributes))
    return new GPen(LineWidth(*attributes), paint, GGraphicBundle::kPenId);

  const uint32_t capacity = DashCapacity(*attributes);
  auto* dashes = capacity != 0 ? new int16_t[capacity] : nullptr;
  int16_t offset = 0;
  int16_t width = 1;
  const uint32_t count = DashesFromLineAttrs(*attributes, dashes, &offset, &width);
  return new GDashedPen(dashes, count, width, paint, offset, GGraphicBundle::kPenId);
}

int32_t GNTPrinterDevice::CosmeticStyleUnit(int32_t xResolution, int32_t yResolution) {
  return ((xResolution + yResolution) / 2) / kStyleUnitsPerInch;
}

uint32_t GNTPrinterDevice::DashesFromLineAttrs(const LINEATTRS& attributes, int16_t* dashes,
                                               int16_t* offset, int16_t* width) {
  *offset = 0;
  if (IsAlternateStyle(attributes)) {
    dashes[0] = 1;
    const int16_t cosmetic = static_cast<int16_t>(attributes.elWidth.l & 0xFFFF);
    *width = cosmetic == 0 ? int16_t{1} : cosmetic;
    return 1;
  }

  const uint32_t count = attributes.cstyle;
  if ((attributes.fl & LA_GEOMETRIC) != 0) {
    for (uint32_t i = 0; i < count; ++i) {
      const int32_t length = IntegerOfFloat(attributes.pstyle[i].e);
      dashes[i] = static_cast<int16_t>(length > kMaxDash ? kMaxDash : length < 0 ? 0 : length);
    }
    *offset = RotateForStartGap(attributes, dashes, count);
    *width = LineWidth(attributes);
    return count;
  }

  // Cosmetic style elements count style units at the job's resolution.
  int32_t unit = 1;
  if (GPrinterDevMode* record = GetDevMode()) {
    const uint8_t* bytes = record->GetBuffer();
    const int32_t x =
        static_cast<uint16_t>(DevModeLayout::ReadI16(bytes, DevModeLayout::kPrintQuality));
    const int32_t y =
        static_cast<uint16_t>(DevModeLayout::ReadI16(bytes, DevModeLayout::kYResolution));
    unit = CosmeticStyleUnit(x, y);
  }
  for (uint32_t i = 0; i < count; ++i)
    dashes[i] = static_cast<int16_t>(static_cast<int16_t>(attributes.pstyle[i].l) *
                                     static_cast<int16_t>(unit));
  *offset = RotateForStartGap(attributes, dashes, count);
  *width = 1;
  return count;
}

// --- Reused brushes and pens -------------------------------------------------------

GBrush* GNTPrinterDevice::ReusedSolidBrush(BRUSHOBJ* brush) {
  if (brush == nullptr || brush->iSolidColor == kPatternBrush || GetWatermarkMode() != 0)
    return nullptr;
  auto* reused = static_cast<GBrush*>(reusedBrushes_.Idle());
  if (reused == nullptr) return nullptr;
  GiveSolidPaint(reused, brush->iSolidColor);
  Renew(reused);
  return reused;
}

GPen* GNTPrinterDevice::ReusedSolidPen(BRUSHOBJ* strokeBrush, LINEATTRS* attributes) {
  if (strokeBrush == nullptr || strokeBrush->iSolidColor == kPatternBrush) return nullptr;
  if (attributes == nullptr || !IsDashedLine(*attributes)) {
    auto* reused = static_cast<GPen*>(reusedPens_.Idle());
    if (reused == nullptr) return nullptr;
    reused->SetWidth(attributes != nullptr ? LineWidth(*attributes) : int16_t{1});
    GiveSolidPaint(reused, strokeBrush->iSolidColor);
    Renew(reused);
    return reused;
  }
  auto* reused = static_cast<GDashedPen*>(reusedDashedPens_.Idle());
  if (reused == nullptr) return nullptr;
  const uint32_t capacity = DashCapacity(*attributes);
  int16_t onStack[kStackDashes];
  std::unique_ptr<int16_t[]> onHeap;
  int16_t* dashes = onStack;
  if (capacity > kStackDashes) {
    onHeap.reset(new int16_t[capacity]);
    dashes = onHeap.get();
  }
  int16_t offset = 0;
  int16_t width = 1;
  const uint32_t count = DashesFromLineAttrs(*attributes, dashes, &offset, &width);
  reused->SetDashes(dashes, count, offset);
  reused->SetWidth(width);
  GiveSolidPaint(reused, strokeBrush->iSolidColor);
  Renew(reused);
  return reused;
}

GObjectBase* GNTPrinterDevice::GReuseList::Idle() const {
  for (const GCountedPtr& entry : held) {
    if (entry.Get() != nullptr && entry->References() == 1) return entry.Get();
  }
  return nullptr;
}

void GNTPrinterDevice::GReuseList::Keep(GObjectBase* made) {
  held[next] = made;
  next = (next + 1) % held.size();
}

void GNTPrinterDevice::GReuseList::Clear() {
  for (GCountedPtr& entry : held) entry = nullptr;
  next = 0;
}

GJoint* GNTPrinterDevice::JointFromLineAttrs(LINEATTRS* attributes) {
  if (attributes == nullptr) return nullptr;
  switch (attributes->iJoin) {
    case JOIN_ROUND:
      return new GJoint(GJoint::kRound, GGraphicBundle::kJointId);
    case JOIN_BEVEL:
      return new GJoint(GJoint::kBevel, GGraphicBundle::kJointId);
    case JOIN_MITER:
      return new GMiterJoint(GKernelReal::FromBits(attributes->eMiterLimit).ToFloat(),
                             GGraphicBundle::kJointId);
    default:
      return new GJoint(GJoint::kDefault, GGraphicBundle::kJointId);
  }
}

GCap* GNTPrinterDevice::CapFromLineAttrs(LINEATTRS* attributes) {
  if (attributes == nullptr) return nullptr;
  switch (attributes->iEndCap) {
    case ENDCAP_ROUND:
      return new GCap(GCap::kRound, GGraphicBundle::kCapId);
    case ENDCAP_SQUARE:
      return new GCap(GCap::kSquare, GGraphicBundle::kCapId);
    default:
      return new GCap(GCap::kFlat, GGraphicBundle::kCapId);
  }
}
