/*
 * Greys controls whose settings exclude one another: pages per sheet, scaling, booklet, the
 * quality option and printing on another paper size. Most rules read a GLayout snapshot of the job
 * settings, list their conflicts in order, and let ReportFirst() write a lock and a message number
 * for the first that holds. ReportFirst() writes nothing when there is no conflict, so Reset() has
 * to clear the last verdict before a new evaluation. The booklet rule also switches its own
 * setting off, and the pages-per-sheet rule also moves dialog items.
 */
#include "uiext/GLayoutRules.h"

#include "device/GAttributeIds.h"
#include "device/GCapabilities.h"
#include "rw/RWCString.h"
#include "uiext/GPropertyPage.h"
#include "uiext/GSettingAdapterBase.h"
#include "uiext/GSettingsAccess.h"
#include "uiext/GSettingsDocument.h"
#include "uiext/GSettingsPriv.h"

using uiext_detail::As;
using uiext_detail::FindIn;

namespace {

// Settings the rules read and write (job settings unless said otherwise).
constexpr int32_t kPagesPerSheetId = 266;        // inside the layout composite 329
constexpr int32_t kScalingId = 269;              // percent
constexpr int32_t kOutputPaperOnId = 270;        // 1: print on another paper size
constexpr int32_t kBookletId = 279;              // 0 off
constexpr int32_t kQualityOptionId = 293;        // needs the capability
constexpr int32_t kQualitySettingId = 255;       // 3 excludes 293 where the capability exists
constexpr int32_t kCustomQualityOptionId = 220;  // the custom preset's copy of 293
constexpr int32_t kTwoSidedId = 253;             // 0 one-sided
constexpr int32_t kFinishingOptionId = 278;      // the finishing accessory's option
constexpr int32_t kFoldStitchingId = 612;        // the other finishing accessory's option
constexpr int32_t kPaperSizeId = 260;
constexpr int32_t kOutputBinId = 248;
constexpr int32_t kMailboxBinId = 288;  // derived: the mailbox with its bin 4
constexpr int32_t kDuplexUnitId = 308;
constexpr int32_t kFinishingAccessoryId = 311;  // 1: a finishing accessory is present
constexpr int32_t kFoldAccessoryId = 613;       // 1: the fold-stitching accessory is present
constexpr int32_t kOutputAccessoryId = 316;     // the output accessory's model
constexpr int32_t kResolutionId = 249;          // composite: 323 across, 324 down
constexpr int32_t kResolutionXId = 323;
constexpr int32_t kResolutionYId = 324;
// Configuration: inside the capability sets, the set whose bit 0 the
// quality option needs.
constexpr int32_t kQualityCapabilitiesId = 135;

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
  // The values are taken once, so a later write by the rule does not show in them. Scaling
  // conflicts at any value but 100, whether 99 or 101, and pages per sheet at any value but 1.
  explicit GLayout(GSettingsDocument* document) {
    const GSettingsAccess settings = document->GetSettings();
    scaledOtherThan100 = ReadSettingValue(settings, kScalingId) != 100;
    severalPagesPerSheet = ReadSettingValue(settings, kPagesPerSheetId) != 1;
    booklet = ReadSettingValue(settings, kBookletId) != 0;
    otherPaper = ReadSettingValue(settings, kOutputPaperOnId) == 1;
    capability = HasQualityOptionCapability(document);
    qualityOptionWithoutCapability =
        ReadSettingValue(settings, kQualityOptionId) != 0 && !capability;
  }
  bool scaledOtherThan100, severalPagesPerSheet, booklet, otherPaper, capability,
      qualityOptionWithoutCapability;
};

// The item's rectangle in the dialog's client pixels.
bool ItemRect(HWND dialog, int item, RECT& rect) {
  HWND window = GetDlgItem(dialog, item);
  if (window == nullptr || !GetWindowRect(window, &rect)) return false;
  POINT topLeft{rect.left, rect.top};
  POINT bottomRight{rect.right, rect.bottom};
  // GetWindowRect() reports screen coordinates, while MoveWindow() places a child window in its
  // parent's client coordinates.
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
  RECT offset{0, 0, 0, distance};
  // Turns dialog units into pixels by the dialog's font: with a vertical base unit of 16 pixels,
  // 12 units become 12 * 16 / 8 = 24 pixels.
  MapDialogRect(dialog, &offset);
  MoveWindow(GetDlgItem(dialog, item), moved.left, anchor.top + offset.bottom,
             moved.right - moved.left, moved.bottom - moved.top, FALSE);
}

}  // namespace

bool HasQualityOptionCapability(GSettingsDocument* document) {
  GObjectBase* configuration = document->GetConfiguration().GetComposite();
  const auto* set = As<GCapabilities>(
      FindIn(FindIn(configuration, AttributeId::kCapabilitySets), kQualityCapabilitiesId));
  // A configuration without the set counts as lacking the capability.
  return set != nullptr && set->HasCapability(0);
}

// --- GLayoutRuleBase ----------------------------------------------------------------

GLayoutRuleBase::GLayoutRuleBase(GSettingsDocument* document, int32_t lockId, int32_t messageId)
    : GConstraintRuleBase(document), lockId_(lockId), messageId_(messageId) {}

void GLayoutRuleBase::Reset() {
  SetStatus(document_, messageId_, 0);
  ClearStatus(lockId_);
}

// The order of the reasons is their priority, and later ones that also hold go unreported: with 50
// percent scaling and a booklet, the pages-per-sheet rule gives 5108, not 5115. All conditions are
// computed before the call, so none may rely on an earlier one having failed. Returns 0 if none
// holds.
int16_t GLayoutRuleBase::ReportFirst(std::initializer_list<std::pair<bool, int16_t>> reasons) {
  for (const auto& [holds, message] : reasons) {
    if (!holds) continue;
    RaiseStatus(lockId_, kLockGreyed);
    SetStatus(document_, messageId_, message);
    return message;
  }
  return 0;
}

// --- GPagesPerSheetRule -------------------------------------------------------------

GPagesPerSheetRule::GPagesPerSheetRule(GSettingsDocument* document, GPropertyPageBase* page)
    : GLayoutRuleBase(document, kLockId, kMessageId), page_(page) {}

// The arguments are ignored: the verdict depends on the current settings alone. The items are
// arranged whether or not a conflict was found.
void GPagesPerSheetRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  const GLayout layout(document_);
  ReportFirst({{layout.scaledOtherThan100, kScalingMessage},
               {layout.qualityOptionWithoutCapability, kQualityOptionMessage},
               {layout.booklet, kBookletMessage},
               {layout.otherPaper, kOtherPaperMessage}});
  ArrangeItems();
}

// The finishing accessories add a line under the finishing option (3027);
// the pages-per-sheet field (3015) with its arrows, label and indicator,
// the borders box (3019) and the page order (3040, 3041) follow it.
void GPagesPerSheetRule::ArrangeItems() {
  HWND dialog = page_ != nullptr ? page_->GetWindow() : nullptr;
  if (dialog == nullptr) return;
  const GSettingsAccess settings = document_->GetSettings();
  const LONG spacing = ReadSettingValue(settings, kFinishingAccessoryId) == 1 ||
                               ReadSettingValue(settings, kFoldAccessoryId) == 1
                           ? 18
                           : 12;
  struct GPlacement {
    int item, reference;
    LONG distance;
  };
  // Each reference is placed before the items that depend on it, so the order matters: 3015, then
  // 3019, 3040 and 3041. With spacing 18, item 3019 ends 34 units below 3027, 3040 at 46 and 3041
  // at 56; with 12, each is 6 less. Item 3027 itself is not moved here, so repeated passes do not
  // add up.
  const GPlacement placements[] = {{3015, 3027, spacing}, {3016, 3015, 0},  {3018, 3015, 0},
                                   {3017, 3015, 1},       {3019, 3015, 16}, {3040, 3019, 12},
                                   {3041, 3040, 10}};
  for (const GPlacement& placement : placements)
    PlaceBelow(dialog, placement.item, placement.reference, placement.distance);
}

// --- GScalingRule ---------------------------------------------------------------------

GScalingRule::GScalingRule(GSettingsDocument* document)
    : GLayoutRuleBase(document, kLockId, kMessageId) {}

// The counterpart of the pages-per-sheet rule: each greys on the other's setting. A rule leaves
// its own setting out of its reasons, which would otherwise lock the control needed to set it
// back.
void GScalingRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  const GLayout layout(document_);
  ReportFirst({{layout.severalPagesPerSheet, kPagesPerSheetMessage},
               {layout.qualityOptionWithoutCapability, kQualityOptionMessage},
               {layout.booklet, kBookletMessage},
               {layout.otherPaper, kOtherPaperMessage}});
}

// --- GQualityOptionRule -------------------------------------------------------------------

GQualityOptionRule::GQualityOptionRule(GSettingsDocument* document)
    : GLayoutRuleBase(document, kLockId, kMessageId) {}

void GQualityOptionRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  const GLayout layout(document_);
  GSettingsAccess settings = document_->GetSettings();
  const bool without = !layout.capability;
  // The capability splits the cases. With it, only quality setting 3 conflicts; without it, any of
  // the four layout settings does, and setting 3 is no reason.
  const int16_t message =
      ReportFirst({{layout.capability && ReadSettingValue(settings, kQualitySettingId) == 3,
                    kQualitySettingMessage},
                   {without && layout.scaledOtherThan100, kScalingMessage},
                   {without && layout.severalPagesPerSheet, kPagesPerSheetMessage},
                   {without && layout.otherPaper, kOtherPaperMessage},
                   {without && layout.booklet, kBookletMessage}});
  // A conflict clears the custom preset's copy only; 293 itself keeps its value, which the other
  // rules go on testing.
  if (message != 0) settings.SetValue(kCustomQualityOptionId, 0);
}

// --- GPaperSubstitutionRule --------------------------------------------------------------

GPaperSubstitutionRule::GPaperSubstitutionRule(GSettingsDocument* document)
    : GLayoutRuleBase(document, kLockId, kMessageId) {}

// Same reasons as the scaling rule, except that scaling, checked last, takes the place of the
// rule's own setting.
void GPaperSubstitutionRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  const GLayout layout(document_);
  ReportFirst({{layout.severalPagesPerSheet, kPagesPerSheetMessage},
               {layout.qualityOptionWithoutCapability, kQualityOptionMessage},
               {layout.booklet, kBookletMessage},
               {layout.scaledOtherThan100, kScalingMessage}});
}

// --- GBookletRule --------------------------------------------------------------------------

GBookletRule::GBookletRule(GSettingsDocument* document)
    : GLayoutRuleBase(document, kLockId, kMessageId) {}

// Locks the control and forces the booklet off. Two-sided printing is adjusted only if a booklet
// was really on: 279 = 1 with 253 = 1 becomes 279 = 0 with 253 = 2, while 253 = 0 stays one-sided.
// Without a booklet, a choice of 1 or 2 is left alone.
void GBookletRule::Lock(int16_t level) {
  RaiseStatus(kLockId, level);
  GSettingsAccess settings = document_->GetSettings();
  if (ReadSettingValue(settings, kBookletId) == 0) return;
  settings.SetValue(kBookletId, 0);
  if (ReadSettingValue(settings, kTwoSidedId) != 0) settings.SetValue(kTwoSidedId, 2);
}

void GBookletRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  GSettingsAccess settings = document_->GetSettings();
  // Without the duplex unit the control is hidden rather than greyed, gets no message, and the
  // other checks are skipped.
  if (ReadSettingValue(settings, kDuplexUnitId) != 1) {
    Lock(kLockHidden);
    return;
  }
  const GLayout layout(document_);
  RWCString accessory;
  settings.GetNarrowString(kOutputAccessoryId, accessory);
  const bool mailbox = accessory == RWCString(kMailbox);
  const int paper = ReadSettingValue(settings, kPaperSizeId);
  int16_t message = 0;
  // One-sided printing comes first, so it masks the other conflicts. The chain takes the place of
  // ReportFirst() because a conflict here goes through Lock(), which also turns the booklet off.
  // With the mailbox, option 278 does not exclude a booklet. Of the paper sizes, only 1, 6 and 23
  // pass.
  if (ReadSettingValue(settings, kTwoSidedId) == 0)
    message = kNeedsTwoSidedMessage;
  else if (layout.scaledOtherThan100)
    message = kScalingMessage;
  else if (!mailbox && ReadSettingValue(settings, kFinishingOptionId) == 1)
    message = kFinishingMessage;
  else if (ReadSettingValue(settings, kFoldStitchingId) == 1)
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
    SetStatus(document_, kMessageId, message);
  } else {
    ClearStatus(kLockId);
  }
  // Derived again on each pass that gets this far, so 288 returns to 0 when the accessory or bin
  // no longer fits: MBX-12 with bin 4 gives 1, with bin 3 it gives 0.
  settings.SetValue(
      kMailboxBinId,
      mailbox && ReadSettingValue(settings, kOutputBinId) == kMailboxBin ? int16_t{1} : int16_t{0});
}

// --- GHighResolutionRule ---------------------------------------------------------------------

void GHighResolutionRule::Reset() { ClearStatus(kLockId); }

void GHighResolutionRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  GSettingsAccess resolution = document_->GetSettings();
  // Descend() moves this accessor into the composite, so the two reads below are made inside it;
  // without the composite no lock is raised.
  if (resolution.Descend(kResolutionId) == 0) return;
  // Both directions must be 1200; 1200 by 600 raises no lock.
  if (ReadSettingValue(resolution, kResolutionXId) == 1200 &&
      ReadSettingValue(resolution, kResolutionYId) == 1200)
    RaiseStatus(kLockId, kLockGreyed);
}
