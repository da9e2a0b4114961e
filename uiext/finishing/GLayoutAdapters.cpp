/*
 * Turns the finishing page's layout choices into stored job settings and back. Reads and writes go
 * through a settings access taken from the document on each call, so the adapters cache no values;
 * lock states come from the separate status settings. The booklet adapter maps one choice to
 * several settings through a table, and that same table serves its reverse lookup and its string
 * IDs. The choice lists and the frame extent are worked out afresh from the paper, the
 * configuration and the feature number.
 */
#include "uiext/finishing/GLayoutAdapters.h"

#include <array>
#include <initializer_list>

#include "device/GAttributeIds.h"
#include "uiext/framework/GNumberTextPriv.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/framework/GUiStateIds.h"

namespace {

int16_t ValueOf(const GSettingsAccess& access, int32_t id) {
  return static_cast<int16_t>(ReadSettingValue(access, id));
}

// The booklet sheets: Letter, Legal, 11 x 17 in, A3 and A4.
constexpr int16_t kLetter = 1;
constexpr int16_t kLegal = 6;
constexpr int16_t kLedger = 21;
constexpr int16_t kA3 = 22;
constexpr int16_t kA4 = 23;

// Booklet mode (279) and sheet (280) of the choices 0 to 10; choice 0
// leaves the sheet as it is.
struct GBookletChoice {
  // A row's position in the table is its choice number. SetValue, GetValue, GetBookletChoices and
  // GetBookletStringId rely on that, so reordering rows would change what a choice means, and a
  // new row also needs the limit of 10 raised in SetValue and GetBookletStringId.
  int16_t mode;
  int16_t sheet;
  int16_t stringId;
};
constexpr std::array<GBookletChoice, 11> kBookletChoices{{
    {0, 0, 11032},
    {1, kLetter, 11033},
    {1, kLedger, 11034},
    {1, kA4, 11035},
    {1, kA3, 11036},
    {2, kLetter, 11037},
    {2, kLedger, 11038},
    {2, kA4, 11039},
    {2, kA3, 11040},
    {1, kLegal, 13524},
    {2, kLegal, 13525},
}};

constexpr int16_t kNotListed = -1;

}  // namespace

int32_t LayoutFeatureNumber() {
  RWWString text;
  LoadDisplayString(GPagesPerSheetAdapter::kFeatureStringId, text);
  uint64_t number = 0;
  if (!uiext_detail::ReadUnsignedPrefix(uiext_detail::AsciiText(text), &number)) return 0;
  // Clamped instead of cast, so that a huge number cannot turn negative and fail the "above 2"
  // tests.
  return number > INT32_MAX ? INT32_MAX : static_cast<int32_t>(number);
}

// --- GPagesPerSheetAdapter --------------------------------------------------------

GPagesPerSheetAdapter::GPagesPerSheetAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kNupPagesPerSheet) {}

// Values are read and written through this narrowed access, while IsChanged asks the document's
// settings from the top.
GSettingsAccess GPagesPerSheetAdapter::NupSettings() {
  GSettingsAccess settings = document_->GetSettings();
  settings.Descend(AttributeId::kNupSettings);
  return settings;
}

int16_t GPagesPerSheetAdapter::GetLockState() {
  return ValueOf(document_->GetStatusSettings(), UiStateId::kPagesPerSheetLock);
}

int32_t GPagesPerSheetAdapter::SetValue(int16_t value) {
  return NupSettings().SetValue(AttributeId::kNupPagesPerSheet, value);
}

int32_t GPagesPerSheetAdapter::IsChanged() {
  const GSettingsAccess settings = document_->GetSettings();
  for (int32_t id :
       {AttributeId::kNupPagesPerSheet, AttributeId::kNupBorder, AttributeId::kNupPageOrder})
    if (settings.IsChanged(id) != 0) return 1;
  return 0;
}

int16_t GPagesPerSheetAdapter::GetValue() {
  return ValueOf(NupSettings(), AttributeId::kNupPagesPerSheet);
}

int32_t GPagesPerSheetAdapter::GetPageOrderChoices(std::vector<int16_t>& choices) {
  choices = {0, 1};
  if (LayoutFeatureNumber() > 2) choices.insert(choices.end(), {2, 3});
  return 1;
}

// Order 2, for example, gives 11049.
int16_t GPagesPerSheetAdapter::GetPageOrderStringId(int16_t choice) {
  return choice >= 0 && choice <= 3 ? static_cast<int16_t>(11047 + choice) : kNotListed;
}

// Only a stored 1 counts as borders on; any other value reads as 0.
int32_t GPagesPerSheetAdapter::GetBorders() {
  return ValueOf(NupSettings(), AttributeId::kNupBorder) == 1 ? 1 : 0;
}

int32_t GPagesPerSheetAdapter::SetBorders(int16_t value) {
  return NupSettings().SetValue(AttributeId::kNupBorder, value);
}

int16_t GPagesPerSheetAdapter::GetOrder() {
  return ValueOf(NupSettings(), AttributeId::kNupPageOrder);
}

int32_t GPagesPerSheetAdapter::SetOrder(int16_t value) {
  return NupSettings().SetValue(AttributeId::kNupPageOrder, value);
}

// --- GBookletAdapter -----------------------------------------------------------------

GBookletAdapter::GBookletAdapter(GSettingsDocument* document)
    : GValueListAdapter(document, AttributeId::kBookletMode) {}

int16_t GBookletAdapter::GetLockState() {
  return ValueOf(document_->GetStatusSettings(), UiStateId::kBookletLock);
}

int32_t GBookletAdapter::SetValue(int16_t choice) {
  GSettingsAccess settings = document_->GetSettings();
  if (choice == 0) {
    // Read before 279 is cleared, because afterwards the mode would no longer tell. Without this
    // test, choosing "off" when no booklet was set would switch two-sided printing on.
    const bool wasOn = GetBookletMode() != 0;
    const int32_t stored = settings.SetValue(AttributeId::kBookletMode, 0);
    if (wasOn) settings.SetValue(AttributeId::kDuplex, AttributeId::kDuplexLongEdge);
    return stored;
  }
  if (choice < 1 || choice > 10) return settings.SetValue(AttributeId::kBookletMode, 0);
  // Choice 7, for example, writes mode 2, sheet 23 (A4) and the short edge. Only the result of
  // storing the mode is returned; the other two results are dropped.
  const GBookletChoice& booklet = kBookletChoices[static_cast<size_t>(choice)];
  const int32_t stored = settings.SetValue(AttributeId::kBookletMode, booklet.mode);
  settings.SetValue(AttributeId::kBookletPaperSize, booklet.sheet);
  settings.SetValue(AttributeId::kDuplex, AttributeId::kDuplexShortEdge);
  return stored;
}

int32_t GBookletAdapter::IsChanged() {
  const GSettingsAccess settings = document_->GetSettings();
  return settings.IsChanged(AttributeId::kBookletMode) != 0 ||
                 settings.IsChanged(AttributeId::kBookletPaperSize) != 0
             ? 1
             : 0;
}

int16_t GBookletAdapter::GetValue() {
  const int16_t mode = GetBookletMode();
  if (mode == 0) return 0;
  // Any mode other than 0 and 2 is treated as left binding.
  const int16_t binding = mode == 2 ? 2 : 1;
  const int16_t sheet = GetSettingValue(AttributeId::kBookletPaperSize);
  // Starts at 1 because row 0 stands for "off". Mode 1 with sheet 21 matches row 2, so the choice
  // is 2.
  for (size_t choice = 1; choice < kBookletChoices.size(); ++choice)
    if (kBookletChoices[choice].mode == binding && kBookletChoices[choice].sheet == sheet)
      return static_cast<int16_t>(choice);
  return 0;
}

int16_t GBookletAdapter::GetBookletMode() { return GetSettingValue(AttributeId::kBookletMode); }

// Both papers are required; a printer with just one of them counts as having no large sheets.
bool GBookletAdapter::HasLargeSheets() {
  const GSettingsAccess configuration = document_->GetConfiguration();
  return configuration.FindMedia(kLedger, 0, 600) != nullptr &&
         configuration.FindMedia(kA3, 0, 600) != nullptr;
}

// The list follows the document's paper, not the booklet's own sheet, so the choice GetValue
// reports need not be in it. For Letter with large sheets and a feature number of 3 the list is 0,
// 1, 5, 9, 10, 2, 6; with a feature number of 2 it is 0, 1, 2, 6.
int32_t GBookletAdapter::GetBookletChoices(std::vector<int16_t>& choices) {
  choices = {0};
  const bool large = HasLargeSheets();
  const bool moreChoices = LayoutFeatureNumber() > 2;
  const auto add = [&choices](std::initializer_list<int16_t> more) {
    choices.insert(choices.end(), more);
  };
  switch (GetSettingValue(AttributeId::kPaperSize)) {
    case kLetter:
      add({1});
      if (moreChoices) {
        add({5, 9});
        // Without the large sheets the list ends with the Legal booklet.
        if (!large) return 1;
        add({10});
      }
      if (large) add({2, 6});
      return 1;
    case kLegal:
      add({9});
      if (large) add({10});
      return 1;
    // Any paper other than Letter and Legal, 11 x 17 in and A3 included, gets the A4 and A3
    // booklets.
    default:
      add({3});
      if (moreChoices) add({7});
      if (large) add({4, 8});
      return 1;
  }
}

int16_t GBookletAdapter::GetBookletStringId(int16_t choice) {
  // Checked before the cast to size_t, which would turn a negative choice into a huge index.
  if (choice < 0 || choice > 10) return kNotListed;
  return kBookletChoices[static_cast<size_t>(choice)].stringId;
}

// --- GFinishingFrameAdapter ------------------------------------------------------

GFinishingFrameAdapter::GFinishingFrameAdapter(GSettingsDocument* document)
    : GSettingAdapterBase(document) {}

int16_t GFinishingFrameAdapter::GetFrameExtent() {
  // The mere presence of the attribute counts here, not its value.
  const bool backSide = document_->GetConfiguration().Exists(AttributeId::kManualDuplex) != 0;
  const bool anyOption = GetSettingValue(AttributeId::kFinisherInstalled) != 0 ||
                         GetSettingValue(AttributeId::kDuplexUnitOption) != 0 ||
                         GetSettingValue(AttributeId::kBinderInstalled) != 0;
  if (!anyOption) return backSide ? 46 : 115;
  // The condition covers both tests joined by "or". A duplex unit value that is neither 0 nor 1
  // still counts as an installed option, but by itself leads to 103, not 46.
  return GetSettingValue(AttributeId::kDuplexUnitOption) == 1 || backSide ? 46 : 103;
}
