// Colour in the PCL 5e back end: the colour mode chosen per medium, the
// printer's colour treatment per object type, pen and brush paints in both
// languages (written lazily when a figure is painted), and the cache of
// downloaded user-defined patterns that stand for grey levels in
// monochrome and for bitmap brushes.
#include <algorithm>
#include <optional>

#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GChromaWiseAttribute.h"
#include "device/GConfiguration.h"
#include "device/GState.h"
#include "device/GValueAttribute.h"
#include "foundation/GColorBase.h"
#include "foundation/GDitherMatrix.h"
#include "graphics/GColorMap.h"
#include "graphics/GColorPaint.h"
#include "graphics/GHalftone.h"
#include "graphics/GRasterPaint.h"
#include "graphics/GRenderingSelectorPriv.h"
#include "pdl/pcl5e/GPcl5e.h"
#include "pdl/pcl5e/GPclPatternCache.h"
#include "pdl/pcl5e/PclCommands.h"
#include "pdl/pcl5e/PclStream.h"

namespace {

// The colour-matching sources (AttributeId::kColorMatchingSource) that take
// the printer's own colour matching for paper: on the first page, on later
// pages.
constexpr int32_t kFirstPageChoice = 10;
constexpr int32_t kLaterPagesChoice = 9;

using Rgb = GPcl5e::Rgb;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

// The weights 30, 59 and 11 add up to 100, so white stays 255 and the result always fits a byte.
// The division truncates: pure red gives 7650 / 100 = 76. GetGreyPattern uses the same weights.
uint8_t GreyOf(const Rgb& c) {
  return static_cast<uint8_t>((30 * c[0] + 59 * c[1] + 11 * c[2]) / 100);
}

Rgb ColorOf(const GColorPaint* paint) {
  if (paint == nullptr || paint->GetColor() == nullptr) return kBlack;
  GRGBColor rgb;
  paint->GetColor()->ToRGB(rgb);
  return {rgb.GetRed(), rgb.GetGreen(), rgb.GetBlue()};
}

bool IsBlackOrWhite(const Rgb& c) { return c == kBlack || c == kWhite; }

// The colour treatments of images indexed through palettes of 1, 4 and 8
// bits.
constexpr const char* kTreatmentIndexed[] = {
    PclCommand::kSetTreatmentIndexed1,
    PclCommand::kSetTreatmentIndexed4,
    PclCommand::kSetTreatmentIndexed8,
};

}  // namespace

// ---------------------------------------------------------------------------
// The pattern cache.

int32_t GPclPatternCache::TakeSlot() {
  // Slots are handed out in a ring: after the last one, slot 0 is reused and the pattern it held
  // is forgotten. usedCount_ stays at the highest slot ever taken plus one and bounds the search
  // in GetGreyPattern. Clearing the entry at once keeps its old range from matching. Pattern IDs
  // are the slot plus one, so 0 stays free for "no pattern".
  const int32_t slot = nextSlot_;
  nextSlot_ = (nextSlot_ + 1) % kSlots;
  usedCount_ = std::max(usedCount_, slot + 1);
  entries_[slot] = Entry();
  return slot;
}

int32_t GPclPatternCache::GetGreyPattern(uint8_t red, uint8_t green, uint8_t blue) {
  const int32_t grey = (59 * green + 30 * red + 11 * blue) / 100;
  // Greys between the same two neighbouring thresholds give the same bits, so one pattern serves
  // the range from low up to, but not including, high. With thresholds 64, 128 and 192, grey 100
  // stores 64 and 128; a later 127 reuses the pattern, while 128 needs another.
  for (int32_t i = 0; i < usedCount_; ++i) {
    const Entry& entry = entries_[i];
    if (entry.kind == kGreyLevel && entry.low <= grey && grey < entry.high) return i + 1;
  }
  const int32_t slot = TakeSlot();
  GPcl5e& owner = *owner_;
  // The download is written in PCL, so the current language is remembered here and restored after
  // the last byte. Callers load their own registers only after this method returns, since a miss
  // overwrites A to D.
  const int32_t mode = owner.inVectorMode_;
  owner.LeaveVectorMode(0);

  // Without a matrix one threshold in the middle stands for the screen.
  static const uint8_t kMiddle = 128;
  const auto* matrix = static_cast<const GDitherMatrix*>(owner.ditherMatrix_.Get());
  const bool hasMatrix = matrix != nullptr && matrix->GetWidth() != 0 && matrix->GetHeight() != 0;
  const int32_t width = hasMatrix ? matrix->GetWidth() : 1;
  const int32_t height = hasMatrix ? matrix->GetHeight() : 1;
  owner.Reg('A', slot + 1);
  owner.Reg('B', width);
  owner.Reg('C', height);
  owner.Reg('D', owner.xResolution_).Write(PclCommand::kDownloadMonochromePattern);
  int32_t low = 0;
  int32_t high = 255;
  for (int32_t row = 0; row < height; ++row) {
    // Each row starts on a new byte, with the leftmost column in the top bit. A width of 10 gives
    // two bytes per row, the second padded with six zero bits.
    uint8_t byte = 0;
    int32_t bit = 0;
    for (int32_t column = 0; column < width; ++column) {
      const int32_t t =
          hasMatrix ? matrix->GetValue(static_cast<uint32_t>(row), static_cast<uint32_t>(column))
                    : kMiddle;
      // A bit is set where the grey is darker than the threshold, so darker greys set more bits.
      // The range shrinks to the nearest thresholds on either side. Without a matrix, grey 100
      // yields the single byte 0x80 and the range 0 to 127.
      if (grey < t) {
        byte |= static_cast<uint8_t>(0x80 >> bit);
        high = std::min(high, t);
      } else {
        low = std::max(low, t);
      }
      if (++bit == 8) {
        PclStream::PutByte(owner.stream_, byte);
        byte = 0;
        bit = 0;
      }
    }
    if (bit != 0) PclStream::PutByte(owner.stream_, byte);
  }
  entries_[slot].kind = kGreyLevel;
  entries_[slot].low = static_cast<uint8_t>(low);
  entries_[slot].high = static_cast<uint8_t>(high);
  owner.SetLanguageMode(mode);
  return slot + 1;
}

int32_t GPclPatternCache::GetRasterPattern(GRasterPaint* paint) {
  // Bitmap patterns are not compared with earlier ones: each call takes a slot and downloads
  // again. The object type reported by DownloadRasterPattern is kept so that ApplyPaint can select
  // it before filling.
  const int32_t slot = TakeSlot();
  const int32_t mode = owner_->inVectorMode_;
  uint8_t objectType = 0;
  owner_->DownloadRasterPattern(paint, slot + 1, &objectType);
  entries_[slot].kind = kRaster;
  entries_[slot].objectType = objectType;
  owner_->SetLanguageMode(mode);
  return slot + 1;
}

uint8_t GPclPatternCache::ObjectTypeOf(int32_t patternId) const {
  // An ID out of range, 0 included, and a grey pattern both give 0, which ApplyPaint reads as
  // "leave the object type alone".
  if (patternId < 1 || patternId > kSlots) return 0;
  const Entry& entry = entries_[patternId - 1];
  return entry.kind == kRaster ? entry.objectType : uint8_t{0};
}

// ---------------------------------------------------------------------------
// Colour set-up and object types.

int32_t GPcl5e::ReadColorCapability() const {
  GConfiguration* configuration = GetConfiguration();
  const auto* value =
      configuration != nullptr
          ? dynamic_cast<GValueAttribute*>(configuration->FindById(AttributeId::kColorClass))
          : nullptr;
  if (value == nullptr) return 0;
  // A monochrome model has no grey of its own: its pages stay monochrome.
  return value->GetValue() == 1 ? 1 : 2;
}

void GPcl5e::SetUpColor() {
  colorCapability_ = ReadColorCapability();
  GState* job = GetStateFor(AttributeId::kDocumentState);
  // Mode 1 asks for grey: capability 1 also switches the printer to grey printing, capability 0
  // uses grey mode without that command, and capability 2 falls back to monochrome. An absent or
  // unlisted value leaves colorMode_ as it was.
  switch (IntegerValueIn(job, AttributeId::kColorMode, -1)) {
    case 0:
      colorMode_ = kColorModeColor;
      break;
    case 1:
      if (colorCapability_ == 1) {
        colorMode_ = kColorModeGrey;
        Run(PclCommand::kSetGreyPrintMode);
      } else if (colorCapability_ == 0) {
        colorMode_ = kColorModeGrey;
      } else {
        colorMode_ = kColorModeMonochrome;
      }
      break;
    case 3:
      colorMode_ = kColorModeMonochrome;
      break;
    default:
      break;
  }
  if (colorMode_ == kColorModeMonochrome) return;

  const GChromaWiseAttribute* settings = nullptr;
  if (job != nullptr) {
    settings = dynamic_cast<GChromaWiseAttribute*>(job->FindById(AttributeId::kChromaWise));
    const int32_t choice = IntegerValueIn(job, AttributeId::kColorMatchingSource, 0);
    if ((choice == kFirstPageChoice && pageCounter_ < 1) ||
        (choice == kLaterPagesChoice && pageCounter_ >= 1)) {
      if (auto* printer = dynamic_cast<GChromaWiseAttribute*>(
              job->FindById(AttributeId::kPaperColorMatching))) {
        settings = printer;
      }
    }
  }
  const GChromaWiseAttribute defaults;
  if (settings == nullptr) settings = &defaults;
  const GCountedPtr configuration(GetConfiguration());
  int32_t pairs[GChromaWiseAttribute::kKinds][2] = {};
  for (int32_t kind = 0; kind < GChromaWiseAttribute::kKinds; ++kind) {
    uint8_t first = 0;
    uint8_t second = 0;
    settings->GetSetting(kind, 0, &first);
    settings->GetSetting(kind, 1, &second);
    // Each pair holds the colour map selector first and the halftone selector second, translated
    // to the printer's values. Kind 0 serves text, 1 graphics and 2 raster images.
    pairs[kind][0] = MapRenderingSelector(configuration, AttributeId::kColorMapMapping, first);
    pairs[kind][1] = MapRenderingSelector(configuration, AttributeId::kHalftoneMapping, second);
  }
  const int32_t* text = pairs[0];
  const int32_t* graphics = pairs[1];
  const int32_t* raster = pairs[2];
  // When text and graphics share both selectors, either object type gives the same treatment, so
  // SetPenColor and ApplyPaint may stay on text and save a switch.
  textEqualsGraphics_ = graphics[0] == text[0] && graphics[1] == text[1] ? 1 : 0;

  LeaveVectorMode(0);
  auto treatment = [&](int32_t type, const int32_t* pair, const char* text) {
    Reg('A', type);
    Reg('B', 2);
    Reg('C', pair[0]);
    Reg('D', pair[1]).Write(text);
  };
  treatment(kObjectText, text, PclCommand::kSetTreatmentDirect);
  treatment(kObjectVector, graphics, PclCommand::kSetTreatmentDirect);
  treatment(kObjectRaster, raster, PclCommand::kSetTreatmentDirect);
  for (int32_t depth = 0; depth < 3; ++depth)
    treatment(4 + depth, raster, kTreatmentIndexed[depth]);
  for (int32_t depth = 0; depth < 3; ++depth) {
    treatment(7 + depth, graphics, kTreatmentIndexed[depth]);
  }
  // Forgetting the last type forces SetObjectType to write its command even if text was selected
  // before.
  lastObjectType_ = kObjectNone;
  SetObjectType(kObjectText);
  palette_ = {kWhite, kBlack};
}

void GPcl5e::SetObjectType(int32_t type) {
  // Grey and colour only: a monochrome printer takes no object types.
  if (colorMode_ != kColorModeGrey && colorMode_ != kColorModeColor) return;
  if (type == lastObjectType_) return;
  // The object type is selected in PCL, so the vector mode is left for it and entered again
  // afterwards; the caller ends up in the language it had. For types other than vector the pen
  // record becomes 255, which makes the next SelectPen write its command.
  const int32_t wasVector = inVectorMode_;
  if (wasVector != 0) LeaveVectorMode(0);
  lastObjectType_ = static_cast<uint8_t>(type);
  if (type != kObjectVector) selectedPen_ = 255;
  Reg('E', type).Write(PclCommand::kSelectObjectType);
  if (wasVector != 0) EnterVectorMode(0);
}

int16_t GPcl5e::OnColorMap(GColorMap*) { return Status(); }
int16_t GPcl5e::OnHalftone(GHalftone*) { return Status(); }

// ---------------------------------------------------------------------------
// Pens and brushes.

int32_t GPcl5e::GetGreyPattern(uint8_t red, uint8_t green, uint8_t blue) {
  return patternCache_ != nullptr ? patternCache_->GetGreyPattern(red, green, blue) : 0;
}

int16_t GPcl5e::SetPenColor(GColorPaint* paint) {
  penColorKind_ = kPaintColor;
  if (stream_ == nullptr) return Status();
  Rgb c = ColorOf(paint);
  if (colorMode_ == kColorModeMonochrome) {
    if (IsBlackOrWhite(c)) {
      EnterVectorMode(0);
      Reg('A', c == kBlack ? 100 : 0).Write(PclCommand::kSetPenShade);
    } else {
      // Fetched before the vector mode is entered, since a cache miss leaves that mode and uses
      // register A for its download.
      const int32_t id = GetGreyPattern(c[0], c[1], c[2]);
      EnterVectorMode(0);
      Reg('A', id).Write(PclCommand::kSetPenPattern);
    }
  } else {
    // Black, white and colours under equal treatments may keep the text type if it is current or
    // was the pen's last one, which avoids leaving the vector mode. Any change of type invalidates
    // the shadow, because the pen colour was written under the other treatment.
    const bool plain = IsBlackOrWhite(c) || textEqualsGraphics_ != 0;
    const int32_t type =
        plain && (lastObjectType_ == kObjectText || penShadow_.objectType == kObjectText)
            ? kObjectText
            : kObjectVector;
    if (type != penShadow_.objectType) penShadow_.invalid = true;
    SetObjectType(type);
    EnterVectorMode(0);
    if (selectedPen_ != 1) {
      selectedPen_ = 1;
      Reg('A', 1).Write(PclCommand::kSelectOutlinePen);
    }
    // Converted before the comparison, so colours with the same grey are written once: (255, 0, 0)
    // and (76, 76, 76) both become 76.
    if (colorMode_ == kColorModeGrey) c.fill(GreyOf(c));
    if (penShadow_.invalid || c != penShadow_.rgb) {
      Reg('A', c[0]);
      Reg('B', c[1]);
      Reg('C', c[2]);
      Reg('D', 1).Write(PclCommand::kSetPenColor);
      penShadow_.rgb = c;
      penShadow_.invalid = false;
      penShadow_.objectType = lastObjectType_;
    }
  }
  // Setting the pen can change the object type, the selected pen and the language, so the brush
  // has to be applied again in both languages.
  brushAppliedPcl_ = 0;
  brushAppliedVector_ = 0;
  return Status();
}

int16_t GPcl5e::SetBrushColor(GColorPaint* paint) {
  brushColorKind_ = kPaintColor;
  hasBrushColor_ = true;
  brushColor_ = ColorOf(paint);
  // The colour is only stored here. Clearing both flags makes ApplyPaint write it when a figure is
  // next filled, separately for PCL and for the vector mode.
  brushAppliedPcl_ = 0;
  brushAppliedVector_ = 0;
  return Status();
}

int16_t GPcl5e::SetPenRasterPaint(GRasterPaint* paint) {
  penColorKind_ =
      paint != nullptr && paint->GetPatternFlags() != 0 ? kPaintDevicePattern : kPaintOtherPattern;
  if (stream_ == nullptr || patternCache_ == nullptr) return Status();
  const int32_t id = patternCache_->GetRasterPattern(paint);
  EnterVectorMode(0);
  Reg('A', id).Write(PclCommand::kSetPenPattern);
  brushValue_ = static_cast<int16_t>(id);
  brushAppliedPcl_ = 0;
  brushAppliedVector_ = 0;
  return Status();
}

int16_t GPcl5e::SetBrushRasterPaint(GRasterPaint* paint) {
  brushColorKind_ =
      paint != nullptr && paint->GetPatternFlags() != 0 ? kPaintDevicePattern : kPaintOtherPattern;
  if (stream_ == nullptr || patternCache_ == nullptr) return Status();
  brushValue_ = static_cast<int16_t>(patternCache_->GetRasterPattern(paint));
  brushAppliedPcl_ = 0;
  brushAppliedVector_ = 0;
  return Status();
}

void GPcl5e::SelectPen(int32_t pen) {
  if (pen == selectedPen_) return;
  EnterVectorMode(0);
  selectedPen_ = static_cast<uint8_t>(pen);
  Reg('E', pen).Write(PclCommand::kSelectPen);
}

void GPcl5e::SetFillType(int32_t type) {
  if (type == fillTypeShadow_) return;
  EnterVectorMode(0);
  fillTypeShadow_ = static_cast<int16_t>(type);
  Reg('E', type).Write(PclCommand::kSetFillType);
}

// hasBrushColor_ stays set until the brush has been applied in both languages; after that the
// shadow answers.
GPcl5e::Rgb GPcl5e::BrushColor() const { return hasBrushColor_ ? brushColor_ : brushShadow_.rgb; }

void GPcl5e::ApplyPaint(int32_t colorKind, int32_t which, int32_t rasterVariant) {
  if (colorKind == kPaintNone || stream_ == nullptr) return;
  const bool vector = inVectorMode_ != 0;
  int32_t& applied = vector ? brushAppliedVector_ : brushAppliedPcl_;
  // Pattern fills: a fill type with the pattern's ID in the vector mode, a
  // pattern selection in PCL.
  auto applyPattern = [&](int32_t id) {
    if (applied != 0) return;
    if (vector) {
      // Zero makes SetFillType write even if type 22 is already recorded, so that type and value
      // go out together.
      fillTypeShadow_ = 0;
      SetFillType(22);
      Reg('A', id).Write(PclCommand::kSetFillValue);
    } else {
      Reg('A', id).Write(PclCommand::kSelectUserPattern);
    }
    applied = 1;
  };

  if (colorKind == kPaintDevicePattern || colorKind == kPaintOtherPattern) {
    if (patternCache_ == nullptr) return;
    if (const uint8_t type = patternCache_->ObjectTypeOf(brushValue_)) SetObjectType(type);
    // Pattern fills leave the pen record at 0. Another value shows that a pen, a solid colour or
    // an object type was selected in between, so both flags are dropped and the pattern is
    // selected again.
    if (selectedPen_ != 0) {
      brushAppliedPcl_ = 0;
      brushAppliedVector_ = 0;
      selectedPen_ = 0;
    }
    // The object type may have left and re-entered the vector mode.
    applyPattern(brushValue_);
  } else if (colorMode_ == kColorModeMonochrome) {
    const Rgb c = BrushColor();
    if (IsBlackOrWhite(c)) {
      if (applied == 0) {
        if (vector) {
          fillTypeShadow_ = 0;
          SetFillType(10);
          Reg('A', c == kBlack ? 100 : 0).Write(PclCommand::kSetFillValue);
        } else {
          Run(c == kBlack ? PclCommand::kSelectSolidBlack : PclCommand::kSelectSolidWhite);
        }
        applied = 1;
      }
    } else if (applied == 0) {
      applyPattern(GetGreyPattern(c[0], c[1], c[2]));
    }
  } else {
    Rgb c = BrushColor();
    int32_t type = vector ? kObjectVector : kObjectText;
    if ((IsBlackOrWhite(c) || textEqualsGraphics_ != 0) &&
        (lastObjectType_ == kObjectText || brushShadow_.objectType == kObjectText)) {
      type = kObjectText;
    }
    // A different object type means another colour treatment, so the colour must be written again
    // in both languages even if its components are equal.
    if (type != brushShadow_.objectType) {
      brushAppliedPcl_ = 0;
      brushAppliedVector_ = 0;
      brushShadow_.invalid = true;
    }
    if (colorMode_ == kColorModeGrey) c.fill(GreyOf(c));
    const bool changed = brushShadow_.invalid || c != brushShadow_.rgb || applied == 0;
    const int32_t before = lastObjectType_;
    // With rasterVariant set, the object type is switched only when the colour has to be written,
    // and the type found on entry is put back at the end.
    if (rasterVariant == 0 || changed) SetObjectType(type);
    if (vector) {
      SetFillType(1);
      SelectPen(which);
      if (applied == 0) {
        if (changed) {
          Reg('A', c[0]);
          Reg('B', c[1]);
          Reg('C', c[2]);
          Reg('D', 2).Write(PclCommand::kSetPenColor);
        }
        applied = 1;
      }
    } else if (applied == 0) {
      if (changed) {
        Reg('A', c[0]);
        Reg('B', c[1]);
        Reg('C', c[2]);
        Reg('D', 2).Write(PclCommand::kSetBrushColor);
        // Palette entry 2 now differs from the palette last written.
        palette_.clear();
      }
      applied = 1;
    }
    if (changed) {
      brushShadow_.rgb = c;
      brushShadow_.invalid = false;
      brushShadow_.objectType = lastObjectType_;
    }
    if (rasterVariant != 0 && changed && before != kObjectNone) SetObjectType(before);
  }
  if (brushAppliedPcl_ != 0 && brushAppliedVector_ != 0) hasBrushColor_ = false;
}
