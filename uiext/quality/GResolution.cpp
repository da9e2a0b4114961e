/*
 * Presents the job's resolution as a list of choices. The adapter translates between the three
 * numbers the job stores (horizontal, vertical, bits) and one choice number: ChoiceFromResolution
 * goes one way, SetChoice with kChoices the other. The list control builds its rows from the
 * resolutions the configuration offers, keeps the choice number as the data of each row and writes
 * a new selection into the job as soon as its message arrives. OnAttach has to run before Show,
 * because it binds the list to its window.
 */
#include "uiext/quality/GResolution.h"

#include "device/GAttributeIds.h"
#include "device/GValueAttribute.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GSettingsPriv.h"
#include "uiext/framework/GUIUtilities.h"

using uiext_detail::As;
using uiext_detail::ChildrenOf;
using uiext_detail::FindIn;

namespace {

constexpr int16_t kPaperLetter = 1;

// The position of an entry in kChoices is its choice number. SetChoice uses the class's choice
// constants as indexes, so reordering the entries would write the wrong resolution.
struct GResolutionChoice {
  int16_t x, y, bits;
};
// Choices 0 to 3.
constexpr GResolutionChoice kChoices[] = {
    {600, 600, 2}, {1200, 1200, 1}, {600, 600, 1}, {300, 300, 1}};

int16_t ValueOf(GObjectBase* holder, int32_t id) {
  auto* value = As<GValueAttribute>(FindIn(holder, id));
  return value != nullptr ? value->GetValue() : 0;
}

}  // namespace

GResolutionAdapter::GResolutionAdapter(GSettingsDocument* document)
    : GSettingAdapterBase(document) {}

// 1200 by 1200 counts as kHigh1200 with any number of bits, while the other choices need all three
// numbers to agree. Whatever is left, such as 600 by 300 or 0 by 0, becomes kPlain600.
int16_t GResolutionAdapter::ChoiceFromResolution(int16_t x, int16_t y, int16_t bits) {
  if (x == 300 && y == 300 && bits == 1) return kDraft300;
  if (x == 600 && y == 600 && bits == 1) return kPlain600;
  if (x == 600 && y == 600 && bits == 2) return kSmoothed600;
  if (x == 1200 && y == 1200) return kHigh1200;
  return kPlain600;
}

int32_t GResolutionAdapter::GetResolution(int16_t& x, int16_t& y, int16_t& bits) {
  GSettingsAccess settings = document_->GetSettings();
  const bool inside = settings.Descend(AttributeId::kResolutionGroup) != 0;
  int16_t* outs[] = {&x, &y, &bits};
  const int32_t ids[] = {AttributeId::kHorizontalResolution, AttributeId::kVerticalResolution,
                         AttributeId::kBitsPerPixel};
  for (int i = 0; i < 3; ++i) {
    int value = 0;
    // Stops at the first value that cannot be read and sets that one to 0; values already read
    // stay, and later ones keep what the caller passed in. Without the group, the 600, 600, 1 of
    // GetCurrentChoice become 0, 600, 1, which maps to kPlain600.
    if (!inside || settings.GetValue(ids[i], value) == 0) {
      *outs[i] = 0;
      return 0;
    }
    *outs[i] = static_cast<int16_t>(value);
  }
  return 1;
}

int16_t GResolutionAdapter::GetCurrentChoice() {
  int16_t x = 600, y = 600, bits = 1;
  GetResolution(x, y, bits);
  return ChoiceFromResolution(x, y, bits);
}

int32_t GResolutionAdapter::HasResolutionChanged() {
  GSettingsAccess settings = document_->GetSettings();
  return settings.IsChanged(AttributeId::kHorizontalResolution) != 0 ||
         settings.IsChanged(AttributeId::kVerticalResolution) != 0 ||
         settings.IsChanged(AttributeId::kBitsPerPixel) != 0;
}

void GResolutionAdapter::SetChoice(int16_t choice) {
  // The choice is compared with the known constants before it serves as an index, so a number
  // outside the table selects kPlain600 and does not read past the array.
  const GResolutionChoice& chosen =
      choice == kSmoothed600 || choice == kHigh1200 || choice == kDraft300 ? kChoices[choice]
                                                                           : kChoices[kPlain600];
  GSettingsAccess settings = document_->GetSettings();
  GSettingsAccess resolution = settings;
  if (resolution.Descend(AttributeId::kResolutionGroup) != 0) {
    resolution.SetValue(AttributeId::kHorizontalResolution, chosen.x);
    resolution.SetValue(AttributeId::kVerticalResolution, chosen.y);
    resolution.SetValue(AttributeId::kBitsPerPixel, chosen.bits);
  }
  // Resolution enhancement does not apply at 1200 dpi.
  if (choice == kHigh1200) settings.SetValue(AttributeId::kResolutionEnhancement, 0);
}

// Pushes one choice for each offered resolution, in the configuration's order and with duplicates
// kept: 600 by 600 at 1 bit and an unknown resolution both add kPlain600.
int32_t GResolutionAdapter::GetAvailableChoices(std::vector<int16_t>& choices) {
  choices.clear();
  GObjectBase* offered = document_->GetConfiguration().FindComposite(AttributeId::kResolutionList);
  for (GObjectBase* resolution : ChildrenOf(offered))
    choices.push_back(ChoiceFromResolution(ValueOf(resolution, AttributeId::kHorizontalResolution),
                                           ValueOf(resolution, AttributeId::kVerticalResolution),
                                           ValueOf(resolution, AttributeId::kBitsPerPixel)));
  return 1;
}

int16_t GResolutionAdapter::GetChoiceStringId(int16_t choice) {
  return choice >= 0 && choice <= 3 ? static_cast<int16_t>(12120 + choice) : -1;
}

// Asks the configuration for a medium at 1200 by 1200 on kPaperLetter in the job's orientation;
// the job's own paper is not consulted.
int32_t GResolutionAdapter::IsHighResolutionAvailable() {
  int orientation = 0;
  document_->GetSettings().GetValue(AttributeId::kOrientation, orientation);
  return document_->GetConfiguration().FindMedia(kPaperLetter, orientation, 1200, 1200) != nullptr;
}

// --- GResolutionListControl ----------------------------------------------------

GResolutionListControl::GResolutionListControl(GResolutionAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GResolutionListControl::~GResolutionListControl() { delete adapter_; }

int32_t GResolutionListControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COMMAND || LOWORD(wParam) != GetItemId(1))
    return GDialogControlBase::OnMessage(message, wParam, lParam);
  // Other notifications of the list end here and are not passed to the base class.
  if (HIWORD(wParam) != CBN_SELCHANGE) return 0;
  Store();
  return 1;
}

void GResolutionListControl::OnAttach() {
  list_.Bind(dialog_, GetItemId(1));
  FillList();
}

void GResolutionListControl::Show(int32_t) {
  const int16_t choice = adapter_->GetCurrentChoice();
  // FillList clears and rebuilds the rows, so the selection has to be made after it. It goes by
  // choice number, since the row position depends on what the configuration offers.
  FillList();
  list_.SelectByData(choice);
}

void GResolutionListControl::Store() {
  adapter_->SetChoice(static_cast<int16_t>(list_.GetSelectedData()));
}

void GResolutionListControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }

void GResolutionListControl::FillList() {
  list_.Clear();
  std::vector<int16_t> choices;
  adapter_->GetAvailableChoices(choices);
  for (const int16_t choice : choices) {
    const int16_t stringId = GResolutionAdapter::GetChoiceStringId(choice);
    RWWString text;
    // The sign is tested first, as the -1 of an unknown choice would become 65535 in the cast. A
    // choice without text gets no row; because each row carries its choice as data, such a gap
    // does not change what the other rows store.
    if (stringId <= 0 || LoadDisplayString(static_cast<uint16_t>(stringId), text) == 0) continue;
    list_.AddStringWithData(text, choice);
  }
}
