/*
 * Runs the custom size dialog: a name list with its action buttons, a unit toggle and edits for
 * width and height. Each control owns an adapter, and they work together through the document
 * behind it: one control changes the edit copy or the unit, and the others pick that up in Show.
 * The list control is driven by its mode (selected, store or rename), which decides what its
 * buttons do and which is the default. A length edit turns typed text into a length in the working
 * unit, checks it against the adapter's limits and then shows the stored length again.
 */
#include "uiext/paper/GCustomSizeControls.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "device/GCustomMediaSize.h"
#include "foundation/GStringConversion.h"
#include "uiext/framework/GNumberTextPriv.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/paper/GCustomSizeAdapter.h"

using uiext_detail::AsciiText;
using uiext_detail::FillPlaceholders;
using uiext_detail::ReadDecimal;
using uiext_detail::ReadUnsigned;

namespace {

// The toggle button's labels. Each names the unit a click switches to, not the one in use.
constexpr uint16_t kInchesString = 11002;
constexpr uint16_t kMillimetresString = 11003;
constexpr uint16_t kReplaceQuestion = 11008;
constexpr uint16_t kNameTakenMessage = 11009;
constexpr uint16_t kNotStoredMessage = 11010;
constexpr uint16_t kCustomSizeCaption = 11011;
constexpr uint16_t kNameTooLongMessage = 11400;
// The longest name a form of the printer's forms can have: a custom size is
// stored as one.
constexpr size_t kLongestFormName = 255;
constexpr uint16_t kUntitledString = 11029;
constexpr uint16_t kDeleteQuestion = 13600;
constexpr uint16_t kDeleteCaption = 13601;
// What a length edit says of a typed text it did not store as typed.
constexpr uint16_t kWidthNotANumber = 11004;
constexpr uint16_t kHeightNotANumber = 11005;
constexpr uint16_t kWidthOutside = 11006;
constexpr uint16_t kHeightOutside = 11007;
constexpr uint16_t kHeightLowered = 11013;
// The units after a length in those messages (" in", " mm").
constexpr uint16_t kLengthInInches = 11022;
constexpr uint16_t kLengthInMillimetres = 11021;
// Characters of an edit that are read.
constexpr int kLengthTextLimit = 15;

RWWString Wide(const std::string& narrow) {
  RWWString wide;
  NarrowToWide(RWCString(narrow), wide);
  return wide;
}

// Also used for plain messages, where the caller ignores the answer.
int Ask(GDialogControlBase& control, uint16_t textId, uint16_t captionId, UINT style) {
  RWWString text, caption;
  LoadDisplayString(textId, text);
  LoadDisplayString(captionId, caption);
  return control.ShowMessage(text.data(), caption.data(), style);
}

bool IsMillimetres(int32_t unit) { return unit == GCustomMediaSize::kUnitMicrometre; }

// Whether `name` fits a form; when not, says so and how long it may be.
bool NameFitsAForm(GDialogControlBase& control, const RWCString& name) {
  // Counted after conversion to wide characters, so the limit applies to the converted name and
  // not to the bytes of the narrow one.
  RWWString wide;
  NarrowToWide(name, wide);
  if (wide.length() <= kLongestFormName) return true;
  RWWString text, caption;
  LoadDisplayString(kNameTooLongMessage, text);
  LoadDisplayString(kCustomSizeCaption, caption);
  text = FillPlaceholders(
      text, {Wide(std::to_string(wide.length())), Wide(std::to_string(kLongestFormName))});
  control.ShowMessage(text.data(), caption.data(), MB_ICONERROR);
  return false;
}

}  // namespace

// --- GCustomSizeListControl ------------------------------------------------------

GCustomSizeListControl::GCustomSizeListControl(GCustomSizeAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

// The control owns its adapter: it must be allocated with new and not be handed to a second
// control.
GCustomSizeListControl::~GCustomSizeListControl() { delete adapter_; }

// An empty name box does not give an empty name: the untitled text is first put into the box and
// the edit copy, then read back.
RWWString GCustomSizeListControl::NameText() {
  RWWString text;
  names_.GetText(text);
  if (!text.isNull()) return text;
  ShowUntitled();
  names_.GetText(text);
  return text;
}

int32_t GCustomSizeListControl::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND) return 0;
  const uint16_t item = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  if (item == GetItemId(1)) {
    // Storing and deleting both go by the edit copy's name, so the typed name is put there before
    // the mode is looked at.
    adapter_->SetName(NarrowOf(NameText()));
    if (mode_ == kStoreMode) {
      StoreSize();
    } else if (mode_ == kRenameMode) {
      Rename();
    } else if (Ask(*this, kDeleteQuestion, kDeleteCaption, MB_OKCANCEL | MB_ICONEXCLAMATION) ==
               IDOK) {
      Delete();
    }
    return 1;
  }
  if (item == GetItemId(0)) {
    switch (code) {
      case CBN_SELCHANGE: {
        const int32_t selected = names_.GetSelectedData();
        if (selected == -1) return 1;
        // Sets the mode and the default button only. The label of the action button follows when
        // Show calls SetMode.
        SetDefaultButton(kSelectedMode);
        adapter_->SelectForEdit(static_cast<int16_t>(selected));
        return 1;
      }
      case CBN_KILLFOCUS:
        adapter_->SetName(NarrowOf(NameText()));
        return 1;
      case CBN_EDITCHANGE:
        // The first keystroke in a selected name starts a rename and keeps the old name. Later
        // keystrokes find rename mode already set, so turning "Card" into "Cards 2" still
        // remembers "Card".
        if (mode_ == kSelectedMode) {
          renamedFrom_ = adapter_->GetName();
          SetMode(kRenameMode);
        }
        return 0;
      default:
        return 0;
    }
  }
  // Some dialogs have a second button with the same effect. The count is checked first so that the
  // fourth item is asked for only where it exists.
  if (item == GetItemId(2) || (GetItemCount() > 3 && item == GetItemId(3))) {
    UseSize();
    return 1;
  }
  return 0;
}

void GCustomSizeListControl::UseSize() {
  // A length still being typed is read first, as the focus leaving its edit
  // reads it, and the mode follows what it stored.
  HWND focus = GetFocus();
  // Moving the focus makes the edit send EN_KILLFOCUS, on which GCustomLengthEdit parses its text.
  // Without this, pressing Enter in a length edit would use the old length. The forced Show then
  // leaves selected mode if the new length no longer matches the stored size.
  if (focus != nullptr && GetParent(focus) == dialog_ && OwnsWindow(focus) == 0) {
    SetFocus(GetDlgItem(dialog_, GetItemId(2)));
    Show(1);
  }
  if (mode_ == kSelectedMode) {
    const int32_t selected = names_.GetSelectedData();
    if (selected != -1) adapter_->SetValue(static_cast<int16_t>(selected));
    return;
  }
  // The lengths are those of the job's paper already, so no untitled custom size is stored for
  // them.
  if (mode_ == kStoreMode && !DiffersFromPaper()) return;
  adapter_->SetName(NarrowOf(NameText()));
  if (mode_ == kRenameMode) {
    // A size with this name and these dimensions exists already. It is used as it is, and the edit
    // copy takes over its index, which the last line then makes the paper size.
    Rename();
  } else if (adapter_->IsUnchanged() != 0) {
    SetMode(kSelectedMode);
    if (const GCustomMediaSize* stored = adapter_->FindByName(adapter_->GetName()))
      adapter_->SetIndex(stored->GetIndex());
  } else {
    StoreSize();
  }
  // StoreSize sets selected mode only on success, so a refused size or a declined replacement
  // leaves the job's paper as it was.
  if (mode_ == kSelectedMode) adapter_->SetValue(adapter_->GetIndex());
}

bool GCustomSizeListControl::DiffersFromPaper() {
  // A hundredth of an inch is exactly 254 micrometres, so sizes kept in either unit can be
  // compared in this one without rounding.
  constexpr int32_t kCompareUnit = GCustomMediaSize::kUnitMicrometre;
  const int16_t paper = adapter_->GetValue();
  GCustomSizePair current;
  if (GCustomSizeAdapter::IsCustomPaper(paper)) {
    const GCustomMediaSize* stored = adapter_->FindByIndex(paper);
    // The job names a custom size that is not in the list, so whatever was edited counts as
    // different.
    if (stored == nullptr) return true;
    stored->GetSizeInUnit(&current, kCompareUnit);
  } else {
    GCustomMediaSize standard(0, RWCString(), GCustomMediaSize::kUnitHundredthInch, 0, 0, 0);
    adapter_->FillFromPaper(standard, paper);
    standard.GetSizeInUnit(&current, kCompareUnit);
  }
  // GetUnit may convert the edit copy, so it has to run before the width and height are read.
  const int32_t unit = adapter_->GetUnit();
  GCustomSizePair edited{
      GCustomMediaSize::ConvertLength(adapter_->GetWidth(), unit, kCompareUnit),
      GCustomMediaSize::ConvertLength(adapter_->GetHeight(), unit, kCompareUnit)};
  // Stored sizes have the shorter side as their width.
  if (edited.height < edited.width) std::swap(edited.width, edited.height);
  // Both sizes are brought upright before comparing: 1100 by 850 counts as the same paper as 850
  // by 1100.
  if (current.height < current.width) std::swap(current.width, current.height);
  return !(edited == current);
}

void GCustomSizeListControl::OnAttach() {
  names_.Bind(dialog_, GetItemId(0));
  // The names go in first, because SelectByData below can only select an entry that is already in
  // the list.
  FillNames();
  const int16_t paper = adapter_->GetValue();
  if (!GCustomSizeAdapter::IsCustomPaper(paper)) {
    ShowUntitled();
    SetDefaultButton(kStoreMode);
    return;
  }
  SetDefaultButton(kSelectedMode);
  names_.SelectByData(paper);
  adapter_->SelectForEdit(paper);
}

void GCustomSizeListControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  // Refilling clears the list, so it precedes the selection made further down.
  if (adapter_->IsListChanged() != 0) FillNames();
  // A selected size whose lengths were edited is no longer that size: the control switches to
  // storing a new one under the untitled name, and the stored size stays untouched.
  if (mode_ == kSelectedMode && adapter_->IsUnchanged() == 0) {
    SetDefaultButton(kStoreMode);
    ShowUntitled();
  }
  // The typed name has no stored size yet, so the lengths are compared with the size under its old
  // name. If they differ, this is a new size and not a rename.
  if (mode_ == kRenameMode && adapter_->IsUnchanged(renamedFrom_) == 0)
    SetDefaultButton(kStoreMode);
  if (adapter_->IsUnchanged() != 0) names_.SelectByData(adapter_->GetIndex());
  SetMode(mode_);
}

// Nothing is left to write here: this control writes its changes as the messages arrive.
void GCustomSizeListControl::Store() {}

void GCustomSizeListControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }

void GCustomSizeListControl::SetMode(uint16_t mode) {
  SetDefaultButton(mode);
  RWWString text;
  // The mode number is also the string ID of the action button's label, so changing a mode value
  // changes the text that is loaded. If the string cannot be loaded, the old label stays.
  if (LoadDisplayString(mode, text) > 0) SetItemTextIfChanged(dialog_, GetItemId(1), text);
}

void GCustomSizeListControl::ShowUntitled() {
  RWWString untitled;
  LoadDisplayString(kUntitledString, untitled);
  // The box and the edit copy are set together, since storing and deleting use the edit copy's
  // name and not the box.
  adapter_->SetName(NarrowOf(untitled));
  names_.SetText(untitled);
}

void GCustomSizeListControl::FillNames() {
  names_.Clear();
  adapter_->RefreshList();
  RWCString name;
  int16_t index = 0;
  while (adapter_->NextCustomSize(name, index)) {
    RWWString wide;
    NarrowToWide(name, wide);
    // Each entry carries the size's index as its data. That index is also its paper ID, which is
    // why a selection can be passed straight to SelectForEdit and SetValue.
    names_.AddStringWithData(wide, index);
  }
}

// Stores the edit copy under its current name. Callers learn of success from mode_, which becomes
// selected mode only then.
void GCustomSizeListControl::StoreSize() {
  if (!NameFitsAForm(*this, adapter_->GetName())) {
    SetFocus(GetDlgItem(dialog_, GetItemId(0)));
    return;
  }
  if (adapter_->FindByName(adapter_->GetName()) != nullptr) {
    if (Ask(*this, kReplaceQuestion, kCustomSizeCaption, MB_YESNO | MB_ICONQUESTION) == IDNO) {
      SetFocus(GetDlgItem(dialog_, GetItemId(0)));
      return;
    }
    // Replacing means deleting first: DeleteCustomSize finds the old entry by the edit copy's name
    // and leaves the edit copy's lengths as they are, ready for AddCustomSize.
    adapter_->DeleteCustomSize();
  }
  if (adapter_->AddCustomSize() == 1) {
    SetMode(kSelectedMode);
    return;
  }
  Ask(*this, kNotStoredMessage, kCustomSizeCaption, MB_ICONERROR);
}

void GCustomSizeListControl::Delete() {
  adapter_->DeleteCustomSize();
  ShowUntitled();
}

void GCustomSizeListControl::Rename() {
  RWWString text;
  names_.GetText(text);
  if (text.isNull()) {
    // Nothing to rename to: the size keeps its name.
    ShowUntitled();
    return;
  }
  const RWCString name = NarrowOf(text);
  // Checked before the size under its old name goes.
  if (!NameFitsAForm(*this, name)) return;
  const GCustomMediaSize* taken = adapter_->FindByName(name);
  const GCustomMediaSize* renamed = adapter_->FindByName(renamedFrom_);
  // The lookup ignores letter case, so changing "card" to "Card" finds the size being renamed
  // itself. That is allowed; only a different size blocks the name.
  if (taken != nullptr && taken != renamed) {
    Ask(*this, kNameTakenMessage, kCustomSizeCaption, MB_ICONERROR);
    return;
  }
  // The job's paper size follows the size it names to its new name.
  const bool inUse = renamed != nullptr && adapter_->GetValue() == renamed->GetIndex();
  // The callers have already put the new name into the edit copy. DeleteCustomSize goes by that
  // name, so the old one is put back for the deletion and the new one set again afterwards.
  adapter_->SetName(renamedFrom_);
  if (renamed != nullptr) adapter_->DeleteCustomSize();
  adapter_->SetName(name);
  StoreSize();
  // Deleting moved the job's paper away from this size, and the re-added size may have another
  // index, so the paper is set again. This is skipped if storing failed.
  if (inUse && mode_ == kSelectedMode) adapter_->SetValue(adapter_->GetIndex());
}

// Sets which button Enter presses: the one that uses the size for a selected entry, the action
// button while storing or renaming. The label is left to SetMode.
void GCustomSizeListControl::SetDefaultButton(uint16_t mode) {
  mode_ = mode;
  const int32_t button = mode == kSelectedMode ? 2 : 1;
  SendMessageW(dialog_, DM_SETDEFID, GetItemId(button), 0);
}

// --- GUnitToggleButton ------------------------------------------------------------

GUnitToggleButton::GUnitToggleButton(GCustomSizeAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GUnitToggleButton::~GUnitToggleButton() { delete adapter_; }

void GUnitToggleButton::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  RWWString text;
  LoadDisplayString(IsMillimetres(adapter_->GetUnit()) ? kInchesString : kMillimetresString, text);
  SetItemTextIfChanged(dialog_, GetItemId(0), text);
}

// SetUnit converts the edit copy and writes the unit setting, so the length edits show the new
// unit when they next run Show.
void GUnitToggleButton::Store() {
  adapter_->SetUnit(IsMillimetres(adapter_->GetUnit()) ? GCustomMediaSize::kUnitHundredthInch
                                                       : GCustomMediaSize::kUnitMicrometre);
}

void GUnitToggleButton::RefreshState() { ApplyLockState(adapter_->GetLockState()); }

// --- GCustomLengthEdit ------------------------------------------------------------

GCustomLengthEdit::GCustomLengthEdit(GCustomSizeAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GCustomLengthEdit::~GCustomLengthEdit() { delete adapter_; }

int32_t GCustomLengthEdit::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) != GetItemId(0)) return 0;
      if (HIWORD(wParam) == EN_KILLFOCUS) {
        // Display follows whether or not the text was accepted, so the field ends up showing the
        // stored length in its standard form.
        Parse();
        Display();
        return 1;
      }
      if (HIWORD(wParam) == EN_SETFOCUS) {
        SendDlgItemMessageW(dialog_, GetItemId(0), EM_SETSEL, 0, -1);
        return 1;
      }
      return 0;
    case WM_VSCROLL:
      if (reinterpret_cast<HWND>(lParam) != GetDlgItem(dialog_, GetItemId(1))) return 0;
      SendDlgItemMessageW(dialog_, GetItemId(0), EM_SETSEL, 0, 0);
      return 1;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // The sender and the code are checked before the cast, because only a UDN_DELTAPOS
      // notification carries an NMUPDOWN.
      if (header == nullptr || LOWORD(header->idFrom) != GetItemId(1) ||
          header->code != UDN_DELTAPOS)
        return 0;
      // Only the sign of iDelta counts, so an accelerated up-down still moves one step for each
      // notification.
      Step(reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta > 0 ? 1 : -1);
      return 1;
    }
    default:
      return 0;
  }
}

void GCustomLengthEdit::OnAttach() {
  Display();
  // The range only makes the up-down report its clicks.
  SendDlgItemMessageW(dialog_, GetItemId(1), UDM_SETRANGE, 0, MAKELPARAM(1, 0));
}

void GCustomLengthEdit::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  Display();
}

void GCustomLengthEdit::Store() {}

void GCustomLengthEdit::RefreshState() {}

RWWString GCustomLengthEdit::LengthText(uint32_t length) {
  // Widened so that adding 500 below cannot overflow for lengths near the 32-bit limit.
  const uint64_t value = length;
  std::string text;
  if (IsMillimetres(adapter_->GetUnit())) {
    // Rounds to whole millimetres: 215900 micrometres show as "216".
    text = std::to_string((value + 500) / 1000);
  } else {
    const std::string hundredths = std::to_string(value % 100);
    text = std::to_string(value / 100);
    text.append(LocaleDecimalSeparator().str());
    // Keeps two digits after the separator: 805 hundredths have a remainder of 5 and must read
    // 8.05, not 8.5.
    if (hundredths.size() < 2) text.push_back('0');
    text.append(hundredths);
  }
  return Wide(text);
}

void GCustomLengthEdit::Tell(uint16_t textId, const RWWString& typed) {
  RWWString unit;
  LoadDisplayString(IsMillimetres(adapter_->GetUnit()) ? kLengthInMillimetres : kLengthInInches,
                    unit);
  const auto withUnit = [&](uint32_t length) {
    RWWString text = LengthText(length);
    text += unit;
    return text;
  };
  RWWString text, caption;
  LoadDisplayString(textId, text);
  LoadDisplayString(kCustomSizeCaption, caption);
  text = FillPlaceholders(
      text, {typed, withUnit(GetMinimum()), withUnit(GetMaximum()), withUnit(GetLength())});
  ShowMessage(text.data(), caption.data(), MB_ICONEXCLAMATION);
}

void GCustomLengthEdit::Display() {
  const bool millimetres = IsMillimetres(adapter_->GetUnit());
  ShowItem(2, millimetres ? 0 : 1);
  ShowItem(3, millimetres ? 1 : 0);
  SetItemTextIfChanged(dialog_, GetItemId(0), LengthText(GetLength()));
}

// Only a text that is wholly a number is read ("8,5" where the separator is
// "." is not 8): anything else stores nothing, says so, and the field then
// shows the stored length again.
void GCustomLengthEdit::Parse() {
  char16_t buffer[kLengthTextLimit + 1] = {};
  GetDlgItemTextW(dialog_, GetItemId(0), buffer, kLengthTextLimit + 1);
  const RWWString typed(buffer);
  // The text the edit shows already (a length it displayed) is no news.
  if (typed == LengthText(GetLength())) return;
  std::string text = AsciiText(typed);
  // Lengths are compared as typed, in 64 bits: a number too large for the
  // setting is out of range, never wrapped into it.
  int64_t length = 0;
  if (IsMillimetres(adapter_->GetUnit())) {
    uint64_t millimetres = 0;
    if (!ReadUnsigned(text, &millimetres)) {
      Tell(Messages().notANumber, typed);
      return;
    }
    // Larger values would overflow when multiplied by 1000, so they become the largest 64-bit
    // number and fail the range check below.
    constexpr uint64_t kLargest = std::numeric_limits<int64_t>::max() / 1000;
    length = millimetres > kLargest ? std::numeric_limits<int64_t>::max()
                                    : static_cast<int64_t>(millimetres) * 1000;
  } else {
    const std::string separator = LocaleDecimalSeparator().str();
    // Turns the user's separator into the point that ReadDecimal expects, so "8,5" becomes "8.5"
    // where the separator is a comma. A text without the separator is passed on as typed.
    const size_t at = text.find(separator);
    if (at != std::string::npos) {
      // Built by appending: the release optimiser misreads replace() here
      // as an overlapping copy.
      std::string decimal(text, 0, at);
      decimal.push_back('.');
      decimal.append(text, at + separator.size(), std::string::npos);
      text = std::move(decimal);
    }
    double inches = 0;
    if (!ReadDecimal(text, &inches)) {
      Tell(Messages().notANumber, typed);
      return;
    }
    // Adding a half and cutting off rounds positive lengths: 8.257 inches are 825.7, then 826.2,
    // then 826 hundredths.
    const double hundredths = std::trunc(inches * 100 + 0.5);
    // Converting a double beyond the 64-bit range is undefined, so such values are replaced by the
    // largest or smallest integer before the cast.
    constexpr double kLimit = 9.0e18;
    length = hundredths >= kLimit    ? std::numeric_limits<int64_t>::max()
             : hundredths <= -kLimit ? std::numeric_limits<int64_t>::min()
                                     : static_cast<int64_t>(hundredths);
  }
  const auto minimum = static_cast<int64_t>(GetMinimum());
  const auto maximum = static_cast<int64_t>(GetMaximum());
  // Only a length above the maximum can be lowered, and only in an edit that allows it. One below
  // the minimum is refused, never raised.
  const bool lowered = ClampsAboveMaximum() && length > maximum;
  if (lowered) length = maximum;
  if (length < minimum || length > maximum) {
    Tell(Messages().outside, typed);
    return;
  }
  SetLength(static_cast<uint32_t>(length));
  // Told after storing, so that the message can quote the lowered length.
  if (lowered) Tell(Messages().lowered, typed);
}

void GCustomLengthEdit::Step(int32_t direction) {
  // Reads a number still being typed, so the step starts from it. A refused text is reported, and
  // the step then starts from the stored length.
  Parse();
  const bool millimetres = IsMillimetres(adapter_->GetUnit());
  // A step is one millimetre (1000 micrometres) or a tenth of an inch (10 hundredths). The signed
  // 64-bit sum may go below zero before it is clamped.
  int64_t length = static_cast<int64_t>(GetLength()) + direction * (millimetres ? 1000 : 10);
  // Inches step onto tenths.
  if (!millimetres) length -= length % 10;
  // std::clamp needs a lower bound no greater than the upper one, which the inner max guarantees
  // even if the printer's limits are reversed. The limits win over the tenths, so the result may
  // be off that grid.
  length = std::clamp<int64_t>(length, GetMinimum(), std::max(GetMinimum(), GetMaximum()));
  SetLength(static_cast<uint32_t>(length));
  Display();
}

uint32_t GCustomWidthEdit::GetLength() { return adapter_->GetWidth(); }
void GCustomWidthEdit::SetLength(uint32_t length) { adapter_->SetWidth(length); }
uint32_t GCustomWidthEdit::GetMinimum() { return adapter_->GetMinWidth(); }
uint32_t GCustomWidthEdit::GetMaximum() { return adapter_->GetMaxWidth(); }
// There is no message for a lowered width; Parse uses that entry only when ClampsAboveMaximum is
// true.
GLengthMessages GCustomWidthEdit::Messages() const { return {kWidthNotANumber, kWidthOutside, 0}; }

uint32_t GCustomHeightEdit::GetLength() { return adapter_->GetHeight(); }
void GCustomHeightEdit::SetLength(uint32_t length) { adapter_->SetHeight(length); }
uint32_t GCustomHeightEdit::GetMinimum() { return adapter_->GetMinHeight(); }
uint32_t GCustomHeightEdit::GetMaximum() { return adapter_->GetMaxHeight(); }
GLengthMessages GCustomHeightEdit::Messages() const {
  return {kHeightNotANumber, kHeightOutside, kHeightLowered};
}
