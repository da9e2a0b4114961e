/*
 * Connects the watermark controls of two dialogs to the adapters that hold the settings. User
 * messages enter through OnMessage, which writes to the adapter; Show goes the other way and reads
 * the adapter back into the window. The edit button loads the job's watermark into a working copy
 * and runs a sub-dialog, whose list, font, size and angle controls work on that same copy through
 * adapters sharing one editing state. The copy goes back to the stored list when the sub-dialog
 * ends with OK or when another list line is picked, so the edit state decides what is saved.
 */
#include "uiext/effects/GWatermarkControls.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "device/GAttributeIds.h"
#include "uiext/controls/GPagePreviewAdapter.h"
#include "uiext/effects/GWatermarkAdapter.h"
#include "uiext/effects/GWatermarkSelectionAdapter.h"
#include "uiext/framework/GNumberTextPriv.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDialog.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUIUtilities.h"
#include "win32/WinGdi.h"

namespace {

// std::to_string yields nothing but ASCII digits and a minus sign, so widening it character by
// character loses nothing.
RWWString Digits(int64_t value) {
  const std::string digits = std::to_string(value);
  return RWWString(std::u16string(digits.begin(), digits.end()));
}

// The item's text, at most `limit` characters.
RWWString ItemText(HWND dialog, uint16_t itemId, int32_t limit) {
  // One element more than the limit, because GetDlgItemTextW counts the terminating null in the
  // size it is given but not in the length it returns. With a limit of 15 the buffer has 16
  // elements, and "72" returns 2, so the resize leaves exactly the two digits.
  std::u16string buffer(static_cast<size_t>(limit) + 1, u'\0');
  const UINT length = GetDlgItemTextW(dialog, itemId, buffer.data(), limit + 1);
  buffer.resize(std::min<size_t>(length, static_cast<size_t>(limit)));
  return RWWString(buffer);
}

// The decimal number at the start of the item's first `limit` characters
// (blanks and one sign allowed before it, anything after it ignored, as the
// C library's "%d" reads it); false when none comes. A number too large for
// any field saturates, so that a range check sees it out of range instead of
// a wrapped value inside it.
bool ItemNumber(HWND dialog, uint16_t itemId, int32_t limit, int64_t* value) {
  const std::string ascii = uiext_detail::AsciiText(ItemText(dialog, itemId, limit));
  std::string_view text = uiext_detail::SkipBlanks(ascii);
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  uint64_t magnitude = 0;
  if (text.empty() || text.front() == '+' || text.front() == ' ') return false;
  if (!uiext_detail::ReadUnsignedPrefix(text, &magnitude)) return false;
  // Bounding the magnitude before the cast keeps a huge number from turning negative, and the
  // negation below cannot overflow, since -INT64_MAX still fits in 64 bits.
  constexpr uint64_t kLargest = static_cast<uint64_t>(INT64_MAX);
  const int64_t bounded = static_cast<int64_t>(std::min(magnitude, kLargest));
  *value = negative ? -bounded : bounded;
  return true;
}

// The minimum is applied last and would win if the two bounds ever crossed. Callers pass 64-bit
// values and narrow the result afterwards, so the bounds take effect before any digits could be
// lost.
int64_t Limit(int64_t value, int64_t minimum, int64_t maximum) {
  return std::max(std::min(value, maximum), minimum);
}

// A string ID without a colour of its own gets mid grey; that includes 11067, the one line offered
// when the printer has no colour.
COLORREF ColourOfChoice(int32_t stringId) {
  switch (stringId) {
    case 11083:
      return RGB(255, 0, 0);
    case 11084:
      return RGB(255, 255, 0);
    case 11085:
      return RGB(0, 255, 0);
    case 11086:
      return RGB(0, 255, 255);
    case 11087:
      return RGB(0, 0, 255);
    case 11088:
      return RGB(255, 0, 255);
    default:
      return RGB(127, 127, 127);
  }
}

// The brush belongs to this call and is deleted once used; keeping it would cost one GDI object
// per painted rectangle.
void FillWith(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// Adds each TrueType family with its character set as item data.
int AddTrueTypeFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType, LPARAM data) {
  // Returning 1 keeps the enumeration going, so a font that is not TrueType is passed over instead
  // of ending the list.
  if (font == nullptr || (fontType & TRUETYPE_FONTTYPE) == 0) return 1;
  auto* faces = reinterpret_cast<GComboBoxItem*>(data);
  faces->AddStringWithData(RWWString(font->lfFaceName), font->lfCharSet);
  return 1;
}

// Valid for the parameters of WM_COMMAND alone, where the low word is the item and the high word
// the notification; callers check the message first.
bool IsClick(WPARAM wParam, uint16_t itemId) {
  return LOWORD(wParam) == itemId && HIWORD(wParam) == BN_CLICKED;
}

}  // namespace

// --- GWatermarkSelectControl -------------------------------------------------------

GWatermarkSelectControl::GWatermarkSelectControl(GWatermarkSelectionAdapter* adapter,
                                                 const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

// The control owns the adapter handed to its constructor, so two controls must never be given the
// same one. They still share their edits through the document's editing state.
GWatermarkSelectControl::~GWatermarkSelectControl() { delete adapter_; }

// The no-watermark line must stay first, because Show falls back to index 0 for it. The reset is
// needed as the read position is shared by all adapters of the document. An entry with an empty
// name stands for no watermark and is left out, having its line already; the numbers count listed
// names, so entries "", "A" and "B" give A the value 1 and B the value 2.
void GWatermarkSelectControl::FillNames() {
  list_.Clear();
  list_.AddStringWithData(LoadDisplayString(GWatermarkAdapter::kNoWatermarkString), 0);
  adapter_->ResetIterator();
  RWWString name;
  int16_t data = 1;
  while (adapter_->NextEntryName(name) != 0) {
    if (name.length() == 0) continue;
    list_.AddStringWithData(name, data++);
  }
}

int32_t GWatermarkSelectControl::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND || LOWORD(wParam) != GetItemId(0) || HIWORD(wParam) != CBN_SELCHANGE)
    return 0;
  RWWString name;
  if (list_.GetSelectedText(name) == 0) return 0;
  // The text of the first line can be passed on unchanged, since SelectByName takes the
  // no-watermark text to mean no watermark.
  adapter_->SelectByName(name);
  return 1;
}

void GWatermarkSelectControl::OnAttach() {
  list_.Bind(dialog_, GetItemId(0));
  FillNames();
}

// The names are refilled before the selection is looked up, so that a newly stored watermark can
// be found by its text.
void GWatermarkSelectControl::Show(int32_t force) {
  if (force != 0 || adapter_->IsListChanged() != 0) FillNames();
  if (force == 0 && adapter_->IsSelectionChanged() == 0) return;
  RWWString name;
  adapter_->GetCheckedSelection(name);
  // Index 0 is the no-watermark line; it serves both an empty choice and a name the list does not
  // hold.
  if (name.length() == 0 || list_.SelectByText(name) == 0) list_.SetCurSel(0);
}

// Nothing is left to store here, because OnMessage passes a new choice to the adapter at once.
void GWatermarkSelectControl::Store() {}

void GWatermarkSelectControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }

// --- GWatermarkEditButton ------------------------------------------------------------

GWatermarkEditButton::GWatermarkEditButton(GWatermarkAdapter* adapter, const GItemHelp* items,
                                           GSettingsDialog* dialog)
    : GDialogControlBase(adapter, items), adapter_(adapter), dialog_(dialog) {}

GWatermarkEditButton::~GWatermarkEditButton() {
  // The sub-dialog's controls hold adapters of the same editing state.
  delete dialog_;
  // Released after the sub-dialog, so this adapter still holds the shared editing state while the
  // sub-dialog's controls let go of theirs.
  delete adapter_;
}

int32_t GWatermarkEditButton::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND || !IsClick(wParam, GetItemId(0))) return 0;
  // The working copy is loaded before the sub-dialog runs, so that it opens on the job's current
  // watermark. The selected name is kept as well, because picking a line inside the sub-dialog
  // changes the job's choice immediately.
  adapter_->LoadSelected();
  RWWString remembered;
  adapter_->GetSelectedName(remembered);
  // Without a dialog the click takes the cancel path.
  const INT_PTR ended = dialog_ != nullptr ? dialog_->Run(GetDialog(), 0) : IDCANCEL;
  if (ended == IDOK) {
    // States 1, 2 and 4 hold something not yet stored. In the other two the working copy matches
    // its entry or stands for no watermark, and there is nothing to commit.
    const int16_t state = adapter_->GetEditState();
    if (state == GWatermarkAdapter::kNew || state == GWatermarkAdapter::kNewEdited ||
        state == GWatermarkAdapter::kChanged)
      adapter_->CommitWorkingCopy();
    return 1;
  }
  // Cancelling restores the choice, not the list: watermarks stored or deleted while the
  // sub-dialog was open stay so. The old name is therefore looked up first, and if its entry is
  // gone the present choice is kept.
  if (adapter_->FindByName(remembered) != nullptr) adapter_->SelectByName(remembered);
  // The state is reset without reloading the working copy; the next click loads it afresh.
  adapter_->SetEditState(remembered.length() != 0 ? GWatermarkAdapter::kShowing
                                                  : GWatermarkAdapter::kShowingNone);
  return 1;
}

void GWatermarkEditButton::Show(int32_t) {}

void GWatermarkEditButton::Store() {}

void GWatermarkEditButton::RefreshState() {
  ApplyLockState(kLockShown);
  // Disabling comes after the general lock state, so the read-only rule has the last word on the
  // button.
  if (adapter_->IsEditable() == 0) EnableItem(0, 0);
}

// --- GWatermarkListControl -------------------------------------------------------------

GWatermarkListControl::GWatermarkListControl(GWatermarkAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GWatermarkListControl::~GWatermarkListControl() { delete adapter_; }

// The item data is the entry's position in the stored list, and skipped entries count too. With
// "", "A" and "B" stored and A being changed, the lines are the no-watermark text with 0, B with 2
// and the working copy with 3. The empty-named entry is listed here under the no-watermark text.
void GWatermarkListControl::FillNames() {
  list_.Clear();
  const int16_t state = adapter_->GetEditState();
  RWWString selected;
  adapter_->GetSelectedName(selected);
  const RWWString none = LoadDisplayString(GWatermarkAdapter::kNoWatermarkString);
  adapter_->ResetIterator();
  RWWString name;
  int16_t position = 0;
  for (; adapter_->NextEntryName(name) != 0; ++position) {
    // The entry being changed is shown by its working copy at the end.
    if (state == GWatermarkAdapter::kChanged && name == selected) continue;
    list_.AddStringWithData(name.length() != 0 ? name : none, position);
  }
  // Apart from these three states the stored entries are the complete list, and adding the working
  // copy would show its name twice.
  if (state != GWatermarkAdapter::kNew && state != GWatermarkAdapter::kNewEdited &&
      state != GWatermarkAdapter::kChanged)
    return;
  RWWString working;
  adapter_->GetName(working);
  if (working.length() != 0) list_.AddStringWithData(working, position);
}

// An empty name is replaced by the same text that FillNames gives it, otherwise the search by text
// would miss that line.
void GWatermarkListControl::SelectWorkingName() {
  RWWString name;
  adapter_->GetName(name);
  if (name.length() == 0) name = LoadDisplayString(GWatermarkAdapter::kNoWatermarkString);
  list_.SelectByText(name);
}

// Item 0 is the list, 1 starts a new watermark, 2 deletes and 3 is the text field. The branches
// that change which watermark is shown end with a forced Show, which rebuilds the names and the
// text from the adapter.
int32_t GWatermarkListControl::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND) return 0;
  const uint16_t item = LOWORD(wParam);
  const uint16_t code = HIWORD(wParam);
  if (item == GetItemId(2) && code == BN_CLICKED) {
    const RWWString question = LoadDisplayString(kDeleteQuestion);
    const RWWString caption = LoadDisplayString(kDeleteCaption);
    if (ShowMessage(question.data(), caption.data(), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
      return 0;
    // The deletion must come before the state is reset, because DeleteSelected acts in states 3
    // and 4. For a watermark not yet stored there is no entry to delete, and reloading the working
    // copy is what discards it.
    adapter_->DeleteSelected();
    adapter_->SetEditState(GWatermarkAdapter::kShowingNone);
    adapter_->LoadSelected();
    Show(1);
    return 1;
  }
  if (item == GetItemId(1) && code == BN_CLICKED) {
    // State 1 is set first because a setter turns state 3 into 4, which would mean a change to the
    // stored entry. SetName follows SetText because the name is made from the text.
    adapter_->SetEditState(GWatermarkAdapter::kNew);
    adapter_->SetText(LoadDisplayString(GWatermarkAdapter::kUntitledString));
    adapter_->SetName();
    Show(1);
    return 0;
  }
  if (item == GetItemId(0) && code == LBN_SELCHANGE) {
    RWWString chosen;
    list_.GetSelectedText(chosen);
    // The commit comes before the new selection for two reasons: it selects the watermark it
    // stores, which SelectByName then overrides, and the picked line may be the working copy
    // itself, whose name exists in the list only once stored. With an empty text field nothing is
    // committed, and LoadSelected replaces the unfinished copy.
    const int16_t state = adapter_->GetEditState();
    if ((state == GWatermarkAdapter::kNew || state == GWatermarkAdapter::kNewEdited ||
         state == GWatermarkAdapter::kChanged) &&
        ItemText(dialog_, GetItemId(3), kMaxText).length() != 0)
      adapter_->CommitWorkingCopy();
    adapter_->SelectByName(chosen);
    adapter_->LoadSelected();
    Show(1);
    return 1;
  }
  if (item == GetItemId(3) && code == EN_CHANGE) {
    TextChanged();
    return 1;
  }
  return 0;
}

// EN_CHANGE also arrives when the program itself sets the field. The comparison with the working
// copy catches that case, so text written by Show or put back below does not count as an edit.
void GWatermarkListControl::TextChanged() {
  const uint16_t field = GetItemId(3);
  const RWWString typed = ItemText(dialog_, field, kMaxText);
  RWWString current;
  adapter_->GetText(current);
  const int16_t state = adapter_->GetEditState();
  if (typed == current) {
    // The whole placeholder text is selected, so the first key typed replaces it.
    if (state == GWatermarkAdapter::kNew) SendDlgItemMessageW(dialog_, field, EM_SETSEL, 0, -1);
    if (state != GWatermarkAdapter::kShowing) SetFocus(GetDlgItem(dialog_, field));
    return;
  }
  // This text is reserved, as SelectByName reads it as no watermark; an entry with that name could
  // never be selected by it.
  if (typed == LoadDisplayString(GWatermarkAdapter::kNoWatermarkString)) {
    const RWWString text = LoadDisplayString(kReservedText);
    const RWWString caption = LoadDisplayString(kDeleteCaption);
    ShowMessage(text.data(), caption.data(), MB_ICONEXCLAMATION);
    // The field shows the watermark's text again, so that what is seen is
    // what would be stored.
    SetItemTextIfChanged(dialog_, field, current);
    return;
  }
  adapter_->SetText(typed);
  adapter_->SetName();
  // The test uses the state read before SetText, which may already have moved 3 to 4. Typing over
  // the no-watermark entry starts a new watermark (0 to 2), typing over a stored one changes it (3
  // to 4), and states 2 and 4 stay as they are.
  if (state == GWatermarkAdapter::kShowingNone || state == GWatermarkAdapter::kNew)
    adapter_->SetEditState(GWatermarkAdapter::kNewEdited);
  else if (state == GWatermarkAdapter::kShowing)
    adapter_->SetEditState(GWatermarkAdapter::kChanged);
  // The name follows the text, so the working copy's line has to be rebuilt and selected again
  // after an edit.
  FillNames();
  SelectWorkingName();
}

void GWatermarkListControl::OnAttach() { list_.Bind(dialog_, GetItemId(0)); }

void GWatermarkListControl::Show(int32_t force) {
  if (force != 0 || adapter_->IsListChanged() != 0) FillNames();
  const uint16_t field = GetItemId(3);
  if (force != 0 || adapter_->IsNameChanged() != 0) {
    SelectWorkingName();
    RWWString text;
    adapter_->GetText(text);
    SetItemTextIfChanged(dialog_, field, text);
  }
  const int16_t state = adapter_->GetEditState();
  // The text is selected for overtyping when nothing has been edited. Doing so in states 1, 2 or 4
  // would select what the user is typing, and the next key would wipe it out.
  if (adapter_->IsAnyChanged() == 0 &&
      (state == GWatermarkAdapter::kShowingNone || state == GWatermarkAdapter::kShowing)) {
    SendDlgItemMessageW(dialog_, field, EM_SETSEL, 0, -1);
    SetFocus(GetDlgItem(dialog_, field));
  }
}

void GWatermarkListControl::Store() {}

void GWatermarkListControl::RefreshState() {
  const int16_t state = adapter_->GetEditState();
  EnableItem(2, state != GWatermarkAdapter::kShowingNone ? 1 : 0);
  if (adapter_->IsListFull() == 0) {
    EnableItem(1, 1);
    return;
  }
  EnableItem(1, 0);
  // With a full list, typing over the no-watermark entry would start one watermark too many, so
  // the field is closed in state 0. In the other states the text belongs to an entry already
  // counted and stays editable.
  EnableItem(3, state != GWatermarkAdapter::kShowingNone ? 1 : 0);
}

// --- GWatermarkFontControl ---------------------------------------------------------------

GWatermarkFontControl::GWatermarkFontControl(GWatermarkAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GWatermarkFontControl::~GWatermarkFontControl() { delete adapter_; }

// The string ID doubles as item data: Show finds the line by the ID from GetShadeChoice, and
// OnMessage hands the same ID back to SetShadeChoice. The colours and styles work alike.
void GWatermarkFontControl::FillShades() {
  shades_.Clear();
  for (uint16_t id = 11089; id <= 11097; ++id)
    shades_.AddStringWithData(LoadDisplayString(id), static_cast<int16_t>(id));
}

void GWatermarkFontControl::FillColours() {
  colours_.Clear();
  colours_.AddStringWithData(LoadDisplayString(GWatermarkAdapter::kOtherColourString),
                             static_cast<int16_t>(GWatermarkAdapter::kOtherColourString));
  if (adapter_->IsColourPrinter() == 0) return;
  for (uint16_t id = 11083; id <= 11088; ++id)
    colours_.AddStringWithData(LoadDisplayString(id), static_cast<int16_t>(id));
}

void GWatermarkFontControl::FillStyles() {
  styles_.Clear();
  for (uint16_t id = 11061; id <= 11064; ++id)
    styles_.AddStringWithData(LoadDisplayString(id), static_cast<int16_t>(id));
}

void GWatermarkFontControl::FillFaces() {
  faces_.Clear();
  // The families of the screen: a context compatible with it lists them.
  HDC screen = CreateCompatibleDC(nullptr);
  if (screen == nullptr) return;
  // The enumeration finishes before the call returns, so passing the address of the member is
  // sound. A null family name asks for one font of each family.
  EnumFontFamiliesW(screen, nullptr, AddTrueTypeFamily, reinterpret_cast<LPARAM>(&faces_));
  DeleteDC(screen);
}

// The item numbers are fixed by position: 0 face, 1 shade, 2 style, 3 colour. OnMessage tests the
// same numbers, so a change here has to be made there too.
void GWatermarkFontControl::OnAttach() {
  faces_.Bind(dialog_, GetItemId(0));
  FillFaces();
  shades_.Bind(dialog_, GetItemId(1));
  colours_.Bind(dialog_, GetItemId(3));
  styles_.Bind(dialog_, GetItemId(2));
  FillShades();
  FillColours();
  FillStyles();
}

void GWatermarkFontControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsAnyChanged() == 0) return;
  RWWString face;
  adapter_->GetFaceName(face);
  // The stored face may not be among this computer's TrueType families. Arial then stands in, or
  // the first family if Arial is absent too, and the setters write the substitute into the working
  // copy so that it agrees with the list. If no line has data, the character set becomes 1, the
  // value GetCharset also gives when none is stored.
  if (faces_.SelectByText(face) == 0) {
    if (faces_.SelectByText(RWWString(u"Arial")) == 0) faces_.SetCurSel(0);
    RWWString chosen;
    const int32_t charset = faces_.GetSelectedData();
    faces_.GetSelectedText(chosen);
    adapter_->SetCharset(static_cast<int16_t>(charset >= 0 ? charset : 1));
    adapter_->SetFaceName(chosen);
  }
  styles_.SelectByData(adapter_->GetStyleChoice());
  shades_.SelectByData(adapter_->GetShadeChoice());
  if (adapter_->IsColourPrinter() != 0) colours_.SelectByData(adapter_->GetColourChoice());
}

int32_t GWatermarkFontControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // The colour list is owner-drawn: Windows asks for one line at a time, and the control ID
    // tells its requests from those of other items.
    if (item != nullptr && item->CtlID == GetItemId(3)) DrawColourItem(*item);
    return 0;
  }
  if (message != WM_COMMAND || HIWORD(wParam) != CBN_SELCHANGE) return 0;
  const uint16_t item = LOWORD(wParam);
  if (item == GetItemId(0)) {
    // Face and character set are written together, because the item data is the character set the
    // enumeration reported for that very family.
    RWWString face;
    faces_.GetSelectedText(face);
    adapter_->SetFaceName(face);
    adapter_->SetCharset(static_cast<int16_t>(faces_.GetSelectedData()));
  } else if (item == GetItemId(1)) {
    adapter_->SetShadeChoice(static_cast<int16_t>(shades_.GetSelectedData()));
  } else if (item == GetItemId(3)) {
    // On a printer without colour the pick is ignored, which leaves the stored colour as it was.
    if (adapter_->IsColourPrinter() != 0)
      adapter_->SetColourChoice(static_cast<int16_t>(colours_.GetSelectedData()));
  } else if (item == GetItemId(2)) {
    adapter_->SetStyleChoice(static_cast<int16_t>(styles_.GetSelectedData()));
  } else {
    return 0;
  }
  return 1;
}

void GWatermarkFontControl::DrawColourItem(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  if (dc == nullptr) return;
  const RECT& area = item.rcItem;
  const int32_t width = area.right - area.left;
  const int32_t split = area.left + width / 4;
  const int32_t choice = static_cast<int32_t>(item.itemData);
  // The swatch, framed in black one pixel outside it.
  const RECT swatch{area.left + 2, area.top + 3, split - 2, area.bottom - 3};
  const RECT frame{swatch.left - 1, swatch.top - 1, swatch.right + 1, swatch.bottom + 1};
  // The frame is a full black rectangle; the swatch painted over it leaves the one-pixel border,
  // so the order matters.
  FillWith(dc, frame, RGB(0, 0, 0));
  FillWith(dc, swatch, ColourOfChoice(choice));
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  const RECT label{split, area.top, area.right, area.bottom};
  // A system colour brush belongs to Windows and must not be deleted, unlike the one in FillWith.
  FillRect(dc, &label, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const RWWString text = LoadDisplayString(static_cast<uint16_t>(choice));
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  ExtTextOutW(dc, split + width / 8, area.top + 2, 0, nullptr, text.data(),
              static_cast<UINT>(text.length()), nullptr);
  // The device context belongs to the sender of the message, so its former font is put back.
  SelectObject(dc, old);
}

void GWatermarkFontControl::Store() {}

void GWatermarkFontControl::RefreshState() { ApplyLockState(adapter_->GetControlLockState()); }

// --- GWatermarkSizeEdit --------------------------------------------------------------------

namespace {
// The most characters of a typed size that are read.
constexpr int32_t kSizeTextLimit = 15;
}  // namespace

// The limits are read here, once, and Parse and Step both rely on them.
GWatermarkSizeEdit::GWatermarkSizeEdit(GWatermarkAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items),
      adapter_(adapter),
      maximum_(adapter->GetMaximumSize()),
      minimum_(adapter->GetMinimumSize()) {}

GWatermarkSizeEdit::~GWatermarkSizeEdit() { delete adapter_; }

void GWatermarkSizeEdit::Display() {
  SetItemTextIfChanged(dialog_, GetItemId(0), Digits(static_cast<uint16_t>(adapter_->GetSize())));
}

// A number outside the limits is ignored, not moved to the nearest limit. With limits of 10 and
// 100, typing 500 leaves the working copy alone, and the Display that follows puts the old size
// back in the field.
void GWatermarkSizeEdit::Parse() {
  int64_t typed = 0;
  if (!ItemNumber(dialog_, GetItemId(0), kSizeTextLimit, &typed)) return;
  if (typed < minimum_ || typed > maximum_) return;
  adapter_->SetSize(static_cast<int16_t>(typed));
}

// Parsing first makes a typed but not yet stored number count: 40 in the field and a click up give
// 41. If the typed text is unusable, the step starts from the stored size. At a limit the size
// stays put.
void GWatermarkSizeEdit::Step(int32_t step) {
  Parse();
  const int64_t size = Limit(int64_t{adapter_->GetSize()} + step, minimum_, maximum_);
  adapter_->SetSize(static_cast<int16_t>(size));
  Display();
}

void GWatermarkSizeEdit::OnAttach() {
  Display();
  // The low word is the upper bound. The range merely gives the arrows a direction, since Step
  // computes the size and applies the real limits.
  SendDlgItemMessageW(dialog_, GetItemId(1), UDM_SETRANGE, 0, MAKELPARAM(1, 0));
}

void GWatermarkSizeEdit::Show(int32_t force) {
  if (force == 0 && adapter_->IsAnyChanged() == 0) return;
  Display();
}

int32_t GWatermarkSizeEdit::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) != GetItemId(0) || HIWORD(wParam) != EN_KILLFOCUS) return 0;
      Parse();
      Display();
      return 1;
    case WM_VSCROLL:
      if (reinterpret_cast<HWND>(lParam) != GetDlgItem(dialog_, GetItemId(1))) return 0;
      // Line codes alone are taken. An up-down control reports its clicks here as
      // SB_THUMBPOSITION, which is ignored, so a click handled through UDN_DELTAPOS is not counted
      // twice.
      if (LOWORD(wParam) == SB_LINEUP) {
        Step(1);
        return 1;
      }
      if (LOWORD(wParam) == SB_LINEDOWN) {
        Step(-1);
        return 1;
      }
      return 0;
    case WM_NOTIFY: {
      const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
      if (change == nullptr || change->hdr.code != UDN_DELTAPOS ||
          LOWORD(change->hdr.idFrom) != GetItemId(1))
        return 0;
      // The sign alone is used, so a held arrow that accelerates still moves one point per
      // notification.
      Step(change->iDelta > 0 ? 1 : -1);
      return 1;
    }
    default:
      return 0;
  }
}

void GWatermarkSizeEdit::Store() {}

void GWatermarkSizeEdit::RefreshState() { ApplyLockState(adapter_->GetControlLockState()); }

// --- GWatermarkAngleControl ------------------------------------------------------------------

GWatermarkAngleControl::GWatermarkAngleControl(GWatermarkAdapter* adapter, const GItemHelp* items,
                                               GPagePreviewAdapter* preview)
    : GDialogControlBase(adapter, items), adapter_(adapter), preview_(preview) {}

GWatermarkAngleControl::~GWatermarkAngleControl() {
  delete adapter_;
  delete preview_;
}

// The angle of the page diagonal, in whole degrees rounded toward zero. Paper 2100 wide and 2970
// high gives atan(1.414), about 54.7, hence 54; turned sideways it gives 35. Without a preview or
// a usable width the result is 0, which also avoids a division by zero.
int16_t GWatermarkAngleControl::GetDiagonalAngle() {
  if (preview_ == nullptr) return 0;
  const GPaperDots dots = preview_->GetPaperDots();
  if (dots.width <= 0) return 0;
  constexpr double kDegreesPerRadian = 57.29577951308232;
  return static_cast<int16_t>(
      std::trunc(std::atan(static_cast<double>(dots.height) / dots.width) * kDegreesPerRadian));
}

// Mode 1 follows the page diagonal, mode 0 is level and mode 4 takes the typed angle. Text that is
// no number keeps the stored angle, while a number out of range is moved to the nearest limit,
// unlike in the size field.
void GWatermarkAngleControl::Store() {
  int16_t mode = 4;
  int16_t angle = adapter_->GetAngle();
  if (IsDlgButtonChecked(dialog_, GetItemId(0)) == BST_CHECKED) {
    mode = 1;
    angle = GetDiagonalAngle();
  } else if (IsDlgButtonChecked(dialog_, GetItemId(1)) == BST_CHECKED) {
    mode = 0;
    angle = 0;
  } else {
    int64_t typed = 0;
    if (ItemNumber(dialog_, GetItemId(3), 15, &typed))
      angle = static_cast<int16_t>(Limit(typed, minimum_, maximum_));
  }
  adapter_->SetAngleMode(mode);
  adapter_->SetAngle(angle);
}

void GWatermarkAngleControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsAnyChanged() == 0) return;
  const int16_t mode = adapter_->GetAngleMode();
  // Without a known paper size the diagonal cannot be computed, so the stored angle is shown
  // instead of a misleading 0.
  const bool hasPaper = preview_ != nullptr && preview_->GetPaperDots().width > 0;
  int32_t checked = 2;
  int32_t shown = adapter_->GetAngle();
  if (mode == 1) {
    checked = 0;
    if (hasPaper) shown = GetDiagonalAngle();
  } else if (mode == 0) {
    checked = 1;
    if (hasPaper) shown = 0;
  }
  for (int32_t i = 0; i < 3; ++i)
    CheckDlgButton(dialog_, GetItemId(i), i == checked ? BST_CHECKED : BST_UNCHECKED);
  const int32_t userAngle = checked == 2 ? 1 : 0;
  EnableItem(3, userAngle);
  EnableItem(4, userAngle);
  // The arrows are set to the shown angle so that the next click continues from it. The cast
  // carries a negative angle in the low word: -45 travels as 65491.
  if (userAngle != 0)
    SendDlgItemMessageW(dialog_, GetItemId(4), UDM_SETPOS, 0,
                        MAKELPARAM(static_cast<uint16_t>(shown), 0));
  SetItemTextIfChanged(dialog_, GetItemId(3), Digits(shown));
}

void GWatermarkAngleControl::OnAttach() {
  SendDlgItemMessageW(dialog_, GetItemId(4), UDM_SETRANGE, 0, MAKELPARAM(maximum_, minimum_));
}

int32_t GWatermarkAngleControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const uint16_t field = GetItemId(3);
  switch (message) {
    case WM_VSCROLL: {
      if (reinterpret_cast<HWND>(lParam) != GetDlgItem(dialog_, GetItemId(4))) return 0;
      // A start of -1 removes any selection from the field.
      SendDlgItemMessageW(dialog_, field, EM_SETSEL, static_cast<WPARAM>(-1), 0);
      const LRESULT position = SendDlgItemMessageW(dialog_, GetItemId(4), UDM_GETPOS, 0, 0);
      const int64_t angle =
          Limit(static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(position))), minimum_, maximum_);
      adapter_->SetAngle(static_cast<int16_t>(angle));
      adapter_->SetAngleMode(4);
      Show(1);
      return 1;
    }
    case WM_COMMAND:
      // Other notifications of the field are passed over. Typing is thus not corrected halfway
      // through a number, and the text that Show writes does not start another round.
      if (LOWORD(wParam) == field && HIWORD(wParam) != EN_KILLFOCUS) return 0;
      break;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header != nullptr && LOWORD(header->idFrom) == field) return 0;
      break;
    }
    default:
      return 0;
  }
  // The whole group is stored and then shown by force, so the field displays the limited angle and
  // is opened or closed to suit the chosen mode.
  Store();
  Show(1);
  return 1;
}

void GWatermarkAngleControl::RefreshState() { ApplyLockState(adapter_->GetControlLockState()); }
