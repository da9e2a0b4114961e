/*
 * Decides in each pass which layout and print-quality controls are greyed or hidden, and which
 * message number gives the reason. Reset clears a rule's verdict before Evaluate judges the
 * current settings; that order matters because ReportFirst writes nothing when no condition holds.
 * Most of the rules are an ordered list of conditions over a GLayout snapshot, and the order alone
 * picks the message when several conflicts exist at once. Some go beyond the verdict: the quality
 * and booklet rules also write settings, and the pages-per-sheet rule moves dialog items.
 */
#include "uiext/finishing/GLayoutRules.h"

#include "device/GAttributeIds.h"
#include "device/GCapabilities.h"
#include "rw/RWCString.h"
#include "uiext/framework/GPropertyPage.h"
#include "uiext/framework/GSettingAdapterBase.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GSettingsPriv.h"
#include "uiext/framework/GUiStateIds.h"

using uiext_detail::As;
using uiext_detail::FindIn;

namespace {

// Compared in full with the name of the output accessory. GBookletRule uses the match twice: to
// let stapling pass and, together with kMailboxBin, to choose the sheet order.
constexpr char kMailbox[] = "MBX-12";
constexpr int16_t kMailboxBin = 4;

// Messages.
constexpr int16_t kScalingMessage = 5108;
constexpr int16_t kPagesPerSheetMessage = 5109;
constexpr int16_t kQualityOptionMessage = 5110;
constexpr int16_t kBookletMessage = 5115;
constexpr int16_t kBookletPaperMessage = 5116;
constexpr int16_t kFinishingMessage = 5117;
constexpr int16_t kOtherPaperMessage = 5135;
constexpr int16_t kQualitySettingMessage = 5153;
constexpr int16_t kFoldStitchingMessage = 5406;
constexpr int16_t kNeedsTwoSidedMessage = 11902;  // greys without an explanation

void SetStatus(GSettingsDocument* document, int32_t id, int16_t value) {
  document->GetStatusSettings().SetValue(id, value);
}

// What most of the rules check in turn, read once per pass.
struct GLayout {
  // Each flag says that a setting departs from its neutral value: 100 percent, 1 page per sheet,
  // booklet 0. They are copies, so a rule that writes settings later in its pass still judges by
  // the combination it started with.
  explicit GLayout(GSettingsDocument* document) {
    const GSettingsAccess settings = document->GetSettings();
    scaledOtherThan100 = ReadSettingValue(settings, AttributeId::kScalePercent) != 100;
    severalPagesPerSheet = ReadSettingValue(settings, AttributeId::kNupPagesPerSheet) != 1;
    booklet = ReadSettingValue(settings, AttributeId::kBookletMode) != 0;
    otherPaper = ReadSettingValue(settings, AttributeId::kFitToSize) == 1;
    capability = HasQualityOptionCapability(document);
    // Needs `capability` set first. With the capability the option gets on with every layout, so
    // the flag stays false even while the option is on.
    qualityOptionWithoutCapability =
        ReadSettingValue(settings, AttributeId::kOutlineFontsAsBitmaps) != 0 && !capability;
  }
  bool scaledOtherThan100, severalPagesPerSheet, booklet, otherPaper, capability,
      qualityOptionWithoutCapability;
};

// The item's rectangle in the dialog's client pixels.
bool ItemRect(HWND dialog, int item, RECT& rect) {
  // GetWindowRect answers in screen coordinates, while MoveWindow expects a child's place in its
  // parent's client area, hence the conversion of both corners. After false, `rect` must not be
  // used.
  HWND window = GetDlgItem(dialog, item);
  if (window == nullptr || !GetWindowRect(window, &rect)) return false;
  POINT topLeft{rect.left, rect.top};
  POINT bottomRight{rect.right, rect.bottom};
  ScreenToClient(dialog, &topLeft);
  ScreenToClient(dialog, &bottomRight);
  rect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  return true;
}

// Moves `item` so that its top lies `distance` dialog units below the top
// of `reference`; the item keeps its left edge and its size.
void PlaceBelow(HWND dialog, int item, int reference, LONG distance) {
  RECT moved{};
  RECT anchor{};
  if (!ItemRect(dialog, item, moved) || !ItemRect(dialog, reference, anchor)) return;
  // MapDialogRect scales the bottom value by the height of the dialog's font, an eighth of it per
  // unit: where that height is 16 pixels, a distance of 12 becomes 24 pixels.
  RECT offset{0, 0, 0, distance};
  MapDialogRect(dialog, &offset);
  // The last argument is FALSE, so the move itself repaints nothing.
  MoveWindow(GetDlgItem(dialog, item), moved.left, anchor.top + offset.bottom,
             moved.right - moved.left, moved.bottom - moved.top, FALSE);
}

}  // namespace

bool HasQualityOptionCapability(GSettingsDocument* document) {
  GObjectBase* configuration = document->GetConfiguration().GetComposite();
  const auto* set = As<GCapabilities>(FindIn(FindIn(configuration, AttributeId::kCapabilitySets),
                                             AttributeId::kPageScalingCapabilities));
  // A configuration without this capability set counts as a printer that lacks the capability.
  return set != nullptr && set->HasCapability(0);
}

// --- GLayoutRuleBase ----------------------------------------------------------------

GLayoutRuleBase::GLayoutRuleBase(GSettingsDocument* document, int32_t lockId, int32_t messageId)
    : GConstraintRuleBase(document), lockId_(lockId), messageId_(messageId) {}

void GLayoutRuleBase::Reset() {
  // Without this a reason that has since gone would stay on display, since ReportFirst leaves the
  // old values alone when it finds no conflict.
  SetStatus(document_, messageId_, 0);
  ClearStatus(lockId_);
}

int16_t GLayoutRuleBase::ReportFirst(std::initializer_list<std::pair<bool, int16_t>> reasons) {
  for (const auto& [holds, message] : reasons) {
    if (!holds) continue;
    RaiseStatus(lockId_, kLockGreyed);
    SetStatus(document_, messageId_, message);
    // Stopping here keeps the lock and the message in step: later conditions may hold too, but
    // only one reason is named. GQualityOptionRule uses the returned number to learn whether its
    // control was greyed.
    return message;
  }
  return 0;
}

// --- GPagesPerSheetRule -------------------------------------------------------------

GPagesPerSheetRule::GPagesPerSheetRule(GSettingsDocument* document, GPropertyPageBase* page)
    : GLayoutRuleBase(document, UiStateId::kPagesPerSheetLock, UiStateId::kPagesPerSheetMessage),
      page_(page) {}

void GPagesPerSheetRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  const GLayout layout(document_);
  // The rule leaves out its own setting. With 4 pages per sheet and scaling at 100, scaling is
  // greyed while this field stays open, so the user can go back to 1 and free the other.
  ReportFirst({{layout.scaledOtherThan100, kScalingMessage},
               {layout.qualityOptionWithoutCapability, kQualityOptionMessage},
               {layout.booklet, kBookletMessage},
               {layout.otherPaper, kOtherPaperMessage}});
  // Runs whether or not the field was greyed, because the spacing depends on the installed
  // accessories and not on the verdict.
  ArrangeItems();
}

// The finishing accessories add a line under the finishing option (3027);
// the pages-per-sheet field (3015) with its arrows, label and indicator,
// the borders box (3019) and the page order (3040, 3041) follow it.
void GPagesPerSheetRule::ArrangeItems() {
  HWND dialog = page_ != nullptr ? page_->GetWindow() : nullptr;
  // The rule may run while the page has no window; the verdict above is stored all the same.
  if (dialog == nullptr) return;
  const GSettingsAccess settings = document_->GetSettings();
  const LONG spacing = ReadSettingValue(settings, AttributeId::kFinisherInstalled) == 1 ||
                               ReadSettingValue(settings, AttributeId::kBinderInstalled) == 1
                           ? 18
                           : 12;
  struct GPlacement {
    int item, reference;
    LONG distance;
  };
  // The order counts: a reference must be in its final place before an item is placed by it. With
  // spacing 12, items 3015, 3019, 3040 and 3041 end 12, 28, 40 and 50 units below 3027; with 18,
  // they end at 18, 34, 46 and 56. As 3027 itself is not moved, repeated passes do not make the
  // items drift.
  const GPlacement placements[] = {{3015, 3027, spacing}, {3016, 3015, 0},  {3018, 3015, 0},
                                   {3017, 3015, 1},       {3019, 3015, 16}, {3040, 3019, 12},
                                   {3041, 3040, 10}};
  for (const GPlacement& placement : placements)
    PlaceBelow(dialog, placement.item, placement.reference, placement.distance);
}

// --- GScalingRule ---------------------------------------------------------------------

GScalingRule::GScalingRule(GSettingsDocument* document)
    : GLayoutRuleBase(document, UiStateId::kScalingLock, UiStateId::kScalingMessage) {}

void GScalingRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  const GLayout layout(document_);
  ReportFirst({{layout.severalPagesPerSheet, kPagesPerSheetMessage},
               {layout.qualityOptionWithoutCapability, kQualityOptionMessage},
               {layout.booklet, kBookletMessage},
               {layout.otherPaper, kOtherPaperMessage}});
}

// --- GQualityOptionRule -------------------------------------------------------------------

GQualityOptionRule::GQualityOptionRule(GSettingsDocument* document)
    : GLayoutRuleBase(document, UiStateId::kQualityOptionLock, UiStateId::kQualityOptionMessage) {}

void GQualityOptionRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  const GLayout layout(document_);
  GSettingsAccess settings = document_->GetSettings();
  // Splits the reasons into two groups that cannot both apply: with the capability only the first
  // can hold, without it only the other four.
  const bool without = !layout.capability;
  const int16_t message = ReportFirst(
      {{layout.capability && ReadSettingValue(settings, AttributeId::kGraphicsMode) == 3,
        kQualitySettingMessage},
       {without && layout.scaledOtherThan100, kScalingMessage},
       {without && layout.severalPagesPerSheet, kPagesPerSheetMessage},
       {without && layout.otherPaper, kOtherPaperMessage},
       {without && layout.booklet, kBookletMessage}});
  // Only the preset's copy is cleared here; the option's own setting keeps its value.
  if (message != 0) settings.SetValue(AttributeId::kPresetOutlineFontsAsBitmaps, 0);
}

// --- GPaperSubstitutionRule --------------------------------------------------------------

GPaperSubstitutionRule::GPaperSubstitutionRule(GSettingsDocument* document)
    : GLayoutRuleBase(document, UiStateId::kPaperSubstitutionLock,
                      UiStateId::kPaperSubstitutionMessage) {}

void GPaperSubstitutionRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  const GLayout layout(document_);
  ReportFirst({{layout.severalPagesPerSheet, kPagesPerSheetMessage},
               {layout.qualityOptionWithoutCapability, kQualityOptionMessage},
               {layout.booklet, kBookletMessage},
               {layout.scaledOtherThan100, kScalingMessage}});
}

// --- GBookletRule --------------------------------------------------------------------------

GBookletRule::GBookletRule(GSettingsDocument* document)
    : GLayoutRuleBase(document, UiStateId::kBookletLock, UiStateId::kBookletMessage) {}

void GBookletRule::Lock(int16_t level) {
  // The level is kLockHidden or kLockGreyed; what follows is the same for both.
  RaiseStatus(UiStateId::kBookletLock, level);
  GSettingsAccess settings = document_->GetSettings();
  // With no active booklet, two-sided printing is left exactly as the user set it.
  if (ReadSettingValue(settings, AttributeId::kBookletMode) == 0) return;
  settings.SetValue(AttributeId::kBookletMode, 0);
  // One-sided stays one-sided. Any other binding becomes 2: a booklet with binding 1 ends as plain
  // two-sided printing with binding 2.
  if (ReadSettingValue(settings, AttributeId::kDuplex) != 0)
    settings.SetValue(AttributeId::kDuplex, 2);
}

void GBookletRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  GSettingsAccess settings = document_->GetSettings();
  // Tested before all other reasons, as a hidden control needs no message; Reset has already set
  // that to 0.
  if (ReadSettingValue(settings, AttributeId::kDuplexUnitOption) != 1) {
    Lock(kLockHidden);
    return;
  }
  const GLayout layout(document_);
  RWCString accessory;
  settings.GetNarrowString(AttributeId::kOutputAccessory, accessory);
  const bool mailbox = accessory == RWCString(kMailbox);
  const int paper = ReadSettingValue(settings, AttributeId::kPaperSize);
  int16_t message = 0;
  // The first match wins. With two-sided printing on, scaling at 75 and 4 pages per sheet, the
  // message is 5108 and not 5109. Stapling counts only without the mailbox, whereas
  // kBindingFinishing is tested with either accessory.
  if (ReadSettingValue(settings, AttributeId::kDuplex) == 0)
    message = kNeedsTwoSidedMessage;
  else if (layout.scaledOtherThan100)
    message = kScalingMessage;
  else if (!mailbox && ReadSettingValue(settings, AttributeId::kStapling) == 1)
    message = kFinishingMessage;
  else if (ReadSettingValue(settings, AttributeId::kBindingFinishing) == 1)
    message = kFoldStitchingMessage;
  else if (layout.severalPagesPerSheet)
    message = kPagesPerSheetMessage;
  else if (layout.qualityOptionWithoutCapability)
    message = kQualityOptionMessage;
  else if (layout.otherPaper)
    message = kOtherPaperMessage;
  else if (paper != 1 && paper != 23 && paper != 6)
    message = kBookletPaperMessage;
  if (message != 0) {
    Lock(kLockGreyed);
    SetStatus(document_, UiStateId::kBookletMessage, message);
  } else {
    ClearStatus(UiStateId::kBookletLock);
  }
  // A booklet into the mailbox's bin 4 goes innermost sheet first, any other
  // outermost first.
  settings.SetValue(AttributeId::kBookletSheetOrder,
                    mailbox && ReadSettingValue(settings, AttributeId::kOutputBin) == kMailboxBin
                        ? int16_t{1}
                        : int16_t{0});
}

// --- GHighResolutionRule ---------------------------------------------------------------------

void GHighResolutionRule::Reset() { ClearStatus(UiStateId::kHighResolutionLock); }

void GHighResolutionRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  GSettingsAccess resolution = document_->GetSettings();
  // Descend moves this accessor into the resolution group, so the two reads below look there.
  // Without the group there is no verdict, and the lock stays as Reset left it.
  if (resolution.Descend(AttributeId::kResolutionGroup) == 0) return;
  // Both directions must match; 1200 by 600 leaves the control open.
  if (ReadSettingValue(resolution, AttributeId::kHorizontalResolution) == 1200 &&
      ReadSettingValue(resolution, AttributeId::kVerticalResolution) == 1200)
    RaiseStatus(UiStateId::kHighResolutionLock, kLockGreyed);
}
