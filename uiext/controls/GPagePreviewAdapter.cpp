/*
 * Gathers what a page picture needs from the job settings, the device's media and the selected
 * watermark, and turns it into sizes, switches, colours and angles. IsChanged tells whether a
 * redraw is due; the getters then read the settings afresh, with four owned adapters supplying
 * duplex, orientation, paper size and watermark. The exception is the device resolution: it is
 * cached and used in the media lookups, so RefreshDeviceResolution has to run after it changes and
 * before paper sizes are read. The toggles write back through the same adapters.
 */
#include "uiext/controls/GPagePreviewAdapter.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>

#include "device/GAttributeIds.h"
#include "device/GMedia.h"
#include "device/GMediaPool.h"
#include "foundation/GCountedPtr.h"
#include "uiext/controls/GOrientationControl.h"
#include "uiext/effects/GWatermarkAdapter.h"
#include "uiext/finishing/GLayoutControls.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/framework/GUiStateIds.h"
#include "uiext/paper/GCustomSizeAdapter.h"

namespace {

// The paper the two-page sheet is made of (Letter).
constexpr int16_t kTwoPagePaperId = 1;
// Envelopes.
constexpr int16_t kFirstLargePaperId = 8;
constexpr int16_t kLastLargePaperId = 16;

// The settings whose change any picture shows, besides those of the owned
// adapters, in the order they are tested.
constexpr int32_t kWatchedIds[] = {
    AttributeId::kWatermarkFirstPageOnly,
    AttributeId::kNupPagesPerSheet,
    AttributeId::kNupPageOrder,
    AttributeId::kColorMode,
    AttributeId::kEconomyMode,
    AttributeId::kStapling,
    AttributeId::kBindingFinishing,
    AttributeId::kScalePercent,
    AttributeId::kBookletMode,
    AttributeId::kBookletPaperSize,
    AttributeId::kNupBorder,
    AttributeId::kFitToSize,
    AttributeId::kFitPaperSize,
    AttributeId::kResolutionGroup,
    AttributeId::kHorizontalResolution,
    AttributeId::kVerticalResolution,
    AttributeId::kPostScriptMirror,
    AttributeId::kPostScriptNegative,
};

// The text of the no-watermark entry, and the angle mode that follows the
// paper's diagonal.
constexpr uint16_t kNoWatermarkStringId = 11060;
constexpr int16_t kDiagonalMode = 1;

constexpr double kDegreesPerRadian = 57.29577951308232;

}  // namespace

// The four adapters are plain owning pointers, released in the destructor. The selected watermark
// is loaded here so that the watermark getters do not depend on an earlier call of
// GetWatermarkState.
GPagePreviewAdapter::GPagePreviewAdapter(GSettingsDocument* document)
    : GSettingAdapterBase(document),
      duplex_(new GDuplexAdapter(document)),
      orientation_(new GOrientationAdapter(document)),
      paperSize_(new GPaperSizeAdapter(document)),
      watermark_(new GWatermarkAdapter(document)),
      resolution_(document->GetDeviceResolution()) {
  watermark_->LoadSelected();
  document_->GetStatusSettings().AddValue(1, UiStateId::kPreviewSwitch);
}

GPagePreviewAdapter::~GPagePreviewAdapter() {
  delete watermark_;
  delete paperSize_;
  delete orientation_;
  delete duplex_;
}

// The lock state is fixed, so no setting can hide or disable the preview through it.
int16_t GPagePreviewAdapter::GetLockState() { return kLockShown; }

// Stops at the first change found. A setting that influences the picture has to be covered by an
// owned adapter, by kWatchedIds or by the last line, or its change will not cause a redraw.
int32_t GPagePreviewAdapter::IsChanged() {
  if (orientation_->IsChanged() != 0 || duplex_->IsChanged() != 0 || paperSize_->IsChanged() != 0)
    return 1;
  const GSettingsAccess settings = document_->GetSettings();
  for (int32_t id : kWatchedIds)
    if (settings.IsChanged(id) != 0) return 1;
  if (watermark_->IsSelectionChanged() != 0 || watermark_->IsNameChanged() != 0 ||
      watermark_->IsAnyChanged() != 0 || watermark_->IsListChanged() != 0)
    return 1;
  return settings.IsChanged(AttributeId::kFitProportional);
}

// --- Paper geometry -----------------------------------------------------------------

GPaperDots GPagePreviewAdapter::DotsOf(int16_t paperId) {
  // The lookup uses the job's current orientation, so width and height come back as that medium
  // defines them and callers need not swap them. Without a matching medium the result is an empty
  // size.
  const GMedia* medium =
      document_->GetConfiguration().FindMedia(paperId, GetOrientation(), resolution_);
  if (medium == nullptr) return {};
  return {medium->GetSize().GetX(), medium->GetSize().GetY()};
}

GPaperDots GPagePreviewAdapter::GetPaperDots() {
  return DotsOf(GetSettingValue(AttributeId::kPaperSize));
}

GPaperDots GPagePreviewAdapter::GetPaperDotsFor(int16_t paperId) { return DotsOf(paperId); }

GPaperDots GPagePreviewAdapter::GetTargetPaperDots() {
  return DotsOf(GetSettingValue(AttributeId::kFitPaperSize));
}

// Places two pages side by side along their long edges, so the short edge is doubled. A page of
// 5100 by 6600 dots gives 6600 by 10200; turned to 6600 by 5100 it gives 10200 by 6600.
GPaperDots GPagePreviewAdapter::GetTwoPageSheetDots() {
  const GPaperDots page = DotsOf(kTwoPagePaperId);
  if (page.IsEmpty()) return {};
  if (page.width < page.height) return {page.height, 2 * page.width};
  return {2 * page.height, page.width};
}

// Finds the longest edge among the media of the four orientations at the cached resolution. Width
// and height both count, so a medium of 5100 by 6600 contributes 6600. Without a pool or a
// matching medium the answer is 0, which a caller must not divide by.
int32_t GPagePreviewAdapter::GetLargestPaperSize() {
  auto* pool = static_cast<GMediaPool*>(document_->GetConfiguration().FindOfClass(
      AttributeId::kMediaPool, GSettingsAccess::kMediaPoolClass));
  int32_t largest = 0;
  for (int32_t orientation : {0, 90, 180, 270}) {
    if (pool == nullptr) break;
    // The iterator belongs to this loop, and a new one is made for each orientation.
    const std::unique_ptr<GIteratorBase> media(
        pool->CreateFilteredIterator(orientation, static_cast<uint16_t>(resolution_)));
    while (media->Advance()) {
      const GPoint16& size = static_cast<GMedia*>(media->Current())->GetSize();
      largest = std::max({largest, int32_t{size.GetX()}, int32_t{size.GetY()}});
    }
  }
  return largest;
}

// --- Simple readings ----------------------------------------------------------------

int16_t GPagePreviewAdapter::NupValue(int32_t id) {
  GSettingsAccess settings = document_->GetSettings();
  // Without the composite the answer is 0; the ID is not looked up elsewhere in the job settings.
  if (settings.Descend(AttributeId::kNupSettings) == 0) return 0;
  return static_cast<int16_t>(ReadSettingValue(settings, id));
}

int16_t GPagePreviewAdapter::GetOrientation() { return orientation_->GetValue(); }

void GPagePreviewAdapter::GetPaperSizeText(RWWString& text) {
  paperSize_->FormatPaperSizeText(text, 1);
}

int16_t GPagePreviewAdapter::GetPagesPerSheet() { return NupValue(AttributeId::kNupPagesPerSheet); }

int16_t GPagePreviewAdapter::GetPageOrder() { return NupValue(AttributeId::kNupPageOrder); }

int32_t GPagePreviewAdapter::HasPageBorders() {
  return NupValue(AttributeId::kNupBorder) == 1 ? 1 : 0;
}

int16_t GPagePreviewAdapter::GetBookletMode() { return GetSettingValue(AttributeId::kBookletMode); }

int16_t GPagePreviewAdapter::GetBookletPaper() {
  // The stored booklet paper may outlast the booklet mode, so it is reported only while the mode
  // is on.
  if (GetBookletMode() == 0) return 0;
  return GetSettingValue(AttributeId::kBookletPaperSize);
}

int32_t GPagePreviewAdapter::IsFitOn() {
  return GetSettingValue(AttributeId::kFitProportional) == 1 ? 1 : 0;
}

int32_t GPagePreviewAdapter::IsSubstitutionOn() {
  return GetSettingValue(AttributeId::kFitToSize) == 1 ? 1 : 0;
}

int16_t GPagePreviewAdapter::GetScale() { return GetSettingValue(AttributeId::kScalePercent); }

int32_t GPagePreviewAdapter::IsWatermarkFirstPageOnly() {
  return GetSettingValue(AttributeId::kWatermarkFirstPageOnly) == 1 ? 1 : 0;
}

int32_t GPagePreviewAdapter::IsEconoModeOn() {
  return GetSettingValue(AttributeId::kEconomyMode) == 1 ? 1 : 0;
}

int32_t GPagePreviewAdapter::IsSetting575On() {
  return GetSettingValue(AttributeId::kPostScriptMirror) == 1 ? 1 : 0;
}

int32_t GPagePreviewAdapter::IsSetting576On() {
  return GetSettingValue(AttributeId::kPostScriptNegative) == 1 ? 1 : 0;
}

int32_t GPagePreviewAdapter::IsFinishingOn() {
  return GetSettingValue(AttributeId::kStapling) == 1 ? 1 : 0;
}

int32_t GPagePreviewAdapter::IsAlternateFinishingOn() {
  return GetSettingValue(AttributeId::kBindingFinishing) == 1 ? 1 : 0;
}

int32_t GPagePreviewAdapter::IsSetting296Active() {
  const int16_t mode = GetSettingValue(AttributeId::kColorMode);
  // Modes 1 and 3 count as active; 0, 2 and any other value do not.
  return mode == 1 || mode == 3 ? 1 : 0;
}

int32_t GPagePreviewAdapter::IsLargePaperId() {
  const int16_t paper = GetSettingValue(AttributeId::kPaperSize);
  // Both ends belong to the range: 8 and 16 answer 1, while 7 and 17 answer 0.
  return paper >= kFirstLargePaperId && paper <= kLastLargePaperId ? 1 : 0;
}

int16_t GPagePreviewAdapter::GetDuplexChoice() {
  // With neither a duplex unit nor manual duplex the stored binding has no effect, so the picture
  // shows 0 whatever the duplex setting holds.
  if (GetSettingValue(AttributeId::kDuplexUnitOption) == 0 &&
      GetSettingValue(AttributeId::kManualDuplex) == 0)
    return 0;
  return duplex_->GetValue();
}

// The smaller of the two axes, so 1200 by 600 gives 600. This comes from the job's resolution
// group, not from the cached device resolution, and is 0 when the group is missing.
int16_t GPagePreviewAdapter::GetPreviewResolution() {
  GSettingsAccess settings = document_->GetSettings();
  if (settings.Descend(AttributeId::kResolutionGroup) == 0) return 0;
  const int x = ReadSettingValue(settings, AttributeId::kHorizontalResolution);
  const int y = ReadSettingValue(settings, AttributeId::kVerticalResolution);
  return static_cast<int16_t>(std::min(x, y));
}

void GPagePreviewAdapter::RefreshDeviceResolution() {
  resolution_ = document_->GetDeviceResolution();
}

int32_t GPagePreviewAdapter::IsPreviewAvailable() { return 1; }

// --- Actions ------------------------------------------------------------------------

void GPagePreviewAdapter::SetPreviewSwitch(int32_t flag) {
  // Any non-zero flag is stored as 1.
  document_->GetStatusSettings().SetValue(UiStateId::kPreviewSwitch, flag != 0 ? 1 : 0);
}

void GPagePreviewAdapter::ToggleOrientation() {
  const int16_t degrees = orientation_->GetValue();
  // Switches between portrait and landscape and drops a turn by 180 degrees: 0 and 180 become 90,
  // while 90 and 270 become 0. Two toggles starting from 270 therefore end at 90.
  orientation_->SetValue(degrees == 0 || degrees == 180 ? 90 : 0);
  // No comparison is needed as in GOrientationControl::Store, because each toggle crosses between
  // portrait and landscape.
  orientation_->FlipDuplexBinding();
}

void GPagePreviewAdapter::ToggleUnitOfSizeText() { paperSize_->ToggleUnit(); }

// --- The selected watermark ---------------------------------------------------------

int32_t GPagePreviewAdapter::IsWatermarkEmpty() {
  RWWString name;
  watermark_->GetSelectedName(name);
  // A name settles the question; the text is looked at only for an unnamed watermark.
  if (name.length() != 0) return 0;
  const int16_t state = watermark_->GetEditState();
  // Only in edit states 2 and 4 can an unnamed watermark still count, and then by its text.
  if (state != 2 && state != 4) return 1;
  RWWString text, none;
  watermark_->GetText(text);
  LoadDisplayString(kNoWatermarkStringId, none);
  // The text of the no-watermark entry counts as empty. It is compared with the loaded string, so
  // the check follows the resource module's wording.
  return text.length() != 0 && text != none ? 0 : 1;
}

// States 1, 2 and 4 are returned as they are, which leaves an edit in progress alone. In any other
// state the selected watermark is loaded again first, so this getter can replace the data the
// other watermark getters answer from.
int16_t GPagePreviewAdapter::GetWatermarkState() {
  const int16_t state = watermark_->GetEditState();
  if (state == 1 || state == 2 || state == 4) return state;
  watermark_->LoadSelected();
  return watermark_->GetEditState();
}

void GPagePreviewAdapter::GetWatermarkText(RWWString& text) { watermark_->GetText(text); }

void GPagePreviewAdapter::GetWatermarkFace(RWWString& face) { watermark_->GetFaceName(face); }

int16_t GPagePreviewAdapter::GetWatermarkCharset() { return watermark_->GetCharset(); }

int16_t GPagePreviewAdapter::GetWatermarkSize() { return watermark_->GetSize(); }

int16_t GPagePreviewAdapter::GetWatermarkStyle() {
  return StyleOfChoice(watermark_->GetStyleChoice());
}

int16_t GPagePreviewAdapter::GetWatermarkShade() {
  return ShadeOfChoice(watermark_->GetShadeChoice());
}

COLORREF GPagePreviewAdapter::GetWatermarkColour() {
  return ColourOfChoice(watermark_->GetColourChoice());
}

int16_t GPagePreviewAdapter::GetWatermarkAngle() {
  // In this mode the stored angle is ignored and the angle is worked out from the current paper,
  // so it changes with paper size and orientation.
  if (watermark_->GetAngleMode() == kDiagonalMode) return DiagonalAngle(GetPaperDots());
  return watermark_->GetAngle();
}

// --- Watermark drawing values -------------------------------------------------------

int16_t GPagePreviewAdapter::StyleOfChoice(int16_t choice) {
  switch (choice) {
    case 11062:
      return 1;
    case 11063:
      return 2;
    case 11064:
      return 3;
    default:
      return 0;
  }
}

int16_t GPagePreviewAdapter::ShadeOfChoice(int16_t choice) {
  struct Shade {
    int16_t choice;
    int16_t grey;
  };
  static constexpr Shade kShades[] = {{11089, 255}, {11091, 192}, {11092, 160}, {11093, 128},
                                      {11094, 96},  {11095, 64},  {11096, 32},  {11097, 0}};
  for (const Shade& shade : kShades)
    if (shade.choice == choice) return shade.grey;
  // A choice outside the table gets the light grey 224.
  return 224;
}

COLORREF GPagePreviewAdapter::ColourOfChoice(int16_t choice) {
  struct Colour {
    int16_t choice;
    COLORREF colour;
  };
  // A COLORREF keeps red in its lowest byte, so 0x0000FF is red, 0xFF0000 is blue and 0x00FFFF is
  // yellow.
  static constexpr Colour kColours[] = {{11083, 0x0000FF}, {11084, 0x00FFFF}, {11085, 0x00FF00},
                                        {11086, 0xFFFF00}, {11087, 0xFF0000}, {11088, 0xFF00FF}};
  for (const Colour& colour : kColours)
    if (colour.choice == choice) return colour.colour;
  // White stands for no particular colour: BlendShade has no case for it and draws plain grey.
  return 0xFFFFFF;
}

// Lightens a colour by raising its empty channels to the grey level and leaving its full channels
// at 255. Red with level 128 gives RGB(255, 128, 128), and with level 0 pure red. The cases must
// match the values in ColourOfChoice; a colour added there without a case here would come out
// grey.
COLORREF GPagePreviewAdapter::BlendShade(int16_t grey, COLORREF colour) {
  // Level 255 (White) is white in colour too, as it prints.
  const BYTE level = static_cast<BYTE>(grey & 0xFF);
  switch (colour) {
    case 0x0000FF:
      return RGB(255, level, level);
    case 0x00FF00:
      return RGB(level, 255, level);
    case 0x00FFFF:
      return RGB(255, 255, level);
    case 0xFF0000:
      return RGB(level, level, 255);
    case 0xFF00FF:
      return RGB(255, level, 255);
    case 0xFFFF00:
      return RGB(level, 255, 255);
    default: {
      const BYTE g = static_cast<BYTE>(grey & 0xFF);
      return RGB(g, g, g);
    }
  }
}

int16_t GPagePreviewAdapter::DiagonalAngle(const GPaperDots& paper) {
  // Prevents a division by zero, also for the empty size that GetPaperDots returns when no medium
  // matches.
  if (paper.width <= 0) return 0;
  const double degrees =
      std::atan(static_cast<double>(paper.height) / paper.width) * kDegreesPerRadian;
  // Fractions are cut, not rounded: 5100 by 6600 dots gives about 52.3 and so 52, while 6600 by
  // 5100 gives about 37.7 and so 37.
  return static_cast<int16_t>(std::trunc(degrees));
}
