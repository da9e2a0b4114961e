/*
 * Runs a modal about dialog and the two page buttons that open it. A click passes the button's
 * adapter to ShowAboutDialog, which queues one text line per installed option in the adapter and
 * then starts the dialog. WM_INITDIALOG receives that adapter as lParam, and FillDialog moves the
 * queued lines into the list box. The button owns the adapter, so it must outlive the modal call.
 */
#include "uiext/controls/GAbout.h"

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GDisplayString.h"
#include "ui/GDisplayStringLoader.h"
#include "ui/winnt40/UIEntryFrame.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GSettingsPriv.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/options/GInstalledAccessories.h"

namespace {

using uiext_detail::As;
using uiext_detail::ChildrenOf;

// The resource module's parts of the title line and the extra line.
constexpr uint16_t kTitleFirstString = 11015;
constexpr uint16_t kTitleSecondString = 11016;
constexpr uint16_t kTitleLastString = 11017;
constexpr uint16_t kBuildString = 11018;
constexpr uint16_t kExtraString = 11019;

constexpr uint16_t kLogoBitmap = 11251;
constexpr uint16_t kLogoMask = 11252;

// The configuration's built-in options; the job's descriptive texts.
constexpr int32_t kInstalledOptionsId = 450;
// The duplex unit: installed while the job's installable option 308 is 1
// (the device page's box), listed under the resource module's text.
constexpr uint16_t kDuplexUnitText = 11214;
// Order matters: FillDialog joins the first two into one item and puts the third in the note item.
constexpr int32_t kJobTextIds[] = {515, 516, 517};

// Centred vertically at the left, the window showing through the mask.
void DrawLogo(HWND window) { DrawBitmapInWindow(window, kLogoBitmap, kLogoMask, 1, 2); }

// A click: WM_COMMAND's notification word (high word) is 0.
bool IsClick(WPARAM wParam) { return wParam <= 0xFFFF; }

// An ID that is absent from the job settings, or that is not a display string, gives an empty
// text, so callers can join the results without a test.
RWWString JobText(GSettingsDocument* document, int32_t id) {
  RWWString text;
  auto* attribute =
      As<GDisplayStringAttribute>(uiext_detail::FindIn(document->GetJobSettings(), id));
  if (attribute == nullptr) return text;
  GDisplayStringLoader loader(GetResourceModule(), attribute->GetDisplayString());
  loader.GetText(&text);
  return text;
}

// Works in screen coordinates. With a parent from 100 to 900 and a dialog 300 wide, the left edge
// becomes 100 + (800 - 300) / 2 = 350. A dialog wider than its parent gets a negative offset and
// overhangs it on both sides.
void CentreOverParent(HWND window) {
  HWND parent = GetParent(window);
  if (parent == nullptr) return;
  RECT over{}, own{};
  GetWindowRect(parent, &over);
  GetWindowRect(window, &own);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  MoveWindow(window, over.left + (over.right - over.left - width) / 2,
             over.top + (over.bottom - over.top - height) / 2, width, height, FALSE);
}

void FillDialog(HWND window, GAboutAdapter* adapter) {
  const RWWString title =
      ComposeAboutTitle(LoadDisplayString(kTitleFirstString), LoadDisplayString(kTitleSecondString),
                        LoadDisplayString(kTitleLastString), LoadDisplayString(kBuildString));
  SetDlgItemTextW(window, kAboutTitleItem, title.data());
  const RWWString extra = LoadDisplayString(kExtraString);
  // An empty extra line leaves the template's own text in place.
  if (extra.length() != 0) SetDlgItemTextW(window, kAboutExtraItem, extra.data());

  if (adapter == nullptr) {
    EnableWindow(GetDlgItem(window, kAboutOptionsItem), FALSE);
    return;
  }
  GSettingsDocument* document = adapter->GetDocument();
  RWWString jobText = JobText(document, kJobTextIds[0]);
  jobText += JobText(document, kJobTextIds[1]);
  SetDlgItemTextW(window, kAboutJobTextItem, jobText.data());
  SetDlgItemTextW(window, kAboutJobNoteItem, JobText(document, kJobTextIds[2]).data());
  std::list<RWWString>& lines = adapter->GetLines();
  // The queue is emptied as it is listed, because the adapter lives on with its button: lines left
  // behind would appear twice at the next click. The pointer sent is into the front element, so
  // the line is removed only after the send.
  while (!lines.empty()) {
    SendDlgItemMessageW(window, kAboutOptionsItem, LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(lines.front().data()));
    lines.pop_front();
  }
}

}  // namespace

// --- the dialog ---------------------------------------------------------------

RWWString ComposeAboutTitle(const RWWString& first, const RWWString& second, const RWWString& last,
                            const RWWString& build) {
  RWWString buildPart;
  // The length is tested first so that build[0] is not read from an empty text. An empty build
  // still gives "- Bld. ", while "2_10" gives "- Bld. 2 10".
  if (build.length() == 0 || build[0] != u'-') {
    buildPart = RWWString(u"- Bld. ");
    buildPart += build;
    for (char16_t& c : buildPart.str())
      if (c == u'_') c = u' ';
  }
  RWWString title = first;
  title += second;
  title += RWWString(u" ");
  title += buildPart;
  title += last;
  return title;
}

void FillInstalledOptions(std::list<RWWString>& lines, GSettingsDocument* document) {
  GObjectBase* options = document->GetConfiguration().FindComposite(kInstalledOptionsId);
  GDisplayStringLoader loader(GetResourceModule(), nullptr);
  for (GObjectBase* child : ChildrenOf(options)) {
    auto* option = As<GDisplayStringAttribute>(child);
    if (option == nullptr) continue;
    RWWString text;
    loader.GetTextOf(&text, option->GetDisplayString());
    lines.push_back(text);
  }
  // The options the device page installs: the duplex unit, then the
  // accessories as its lists name them.
  if (ReadSettingValue(document->GetSettings(), AttributeId::kDuplexUnitOption) == 1)
    lines.push_back(LoadDisplayString(kDuplexUnitText));
  // Finds an installed model's line by position: texts[i] names models[i]. With models {A, B} and
  // texts {Tray A, Tray B}, model B adds "Tray B". A model missing from the list falls back to
  // AccessoryModelText, and an empty one adds nothing.
  const auto addChosen = [&lines](const RWCString& model, const std::vector<RWWString>& texts,
                                  const std::vector<RWCString>& models) {
    if (model.length() == 0) return;
    for (size_t i = 0; i < models.size() && i < texts.size(); ++i) {
      if (models[i] == model) {
        lines.push_back(texts[i]);
        return;
      }
    }
    lines.push_back(AccessoryModelText(model));
  };
  std::vector<RWWString> texts;
  std::vector<RWCString> models;
  GInputAccessoryAdapter input(document);
  input.ListAccessories(texts, models);
  addChosen(input.GetModel(), texts, models);
  texts.clear();
  models.clear();
  GOutputAccessoryAdapter output(document);
  output.ListAccessories(texts, models);
  addChosen(output.GetModel(), texts, models);
}

// Needs a non-null adapter, although the dialog procedure accepts a null one. The lines are
// appended first because DialogBoxParamW returns only once the dialog has closed.
INT_PTR ShowAboutDialog(GAboutAdapter* adapter, HWND parent, uint16_t) {
  FillInstalledOptions(adapter->GetLines(), adapter->GetDocument());
  return DialogBoxParamW(GetResourceModule(), MAKEINTRESOURCEW(kAboutDialog), parent,
                         AboutDialogProc, reinterpret_cast<LPARAM>(adapter));
}

namespace {

INT_PTR HandleAboutMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(window, DWLP_USER, lParam);
      if (GetParent(window) != nullptr) {
        CentreOverParent(window);
        FillDialog(window, reinterpret_cast<GAboutAdapter*>(lParam));
      }
      return 1;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      HWND logo = GetDlgItem(window, kAboutLogoItem);
      if (logo != nullptr && item != nullptr && item->itemAction == ODA_DRAWENTIRE) DrawLogo(logo);
      return 0;
    }
    case WM_COMMAND:
      // Escape and the close box arrive as IDCANCEL too; the ID becomes ShowAboutDialog's result.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(window, LOWORD(wParam));
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace

// An exception thrown while handling a message ends here and answers 0, as for an unhandled
// message, so it does not travel through the Windows code that called the procedure.
INT_PTR AboutDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunUIEntryPoint<INT_PTR>(
      0, [&]() -> INT_PTR { return HandleAboutMessage(window, message, wParam, lParam); });
}

// --- GAboutAdapter ------------------------------------------------------------

GAboutAdapter::GAboutAdapter(GSettingsDocument* document) : GSettingAdapterBase(document) {}

GAboutAdapter::~GAboutAdapter() = default;

int16_t GAboutAdapter::GetLockState() { return kLockShown; }

// --- GAboutLogoButton ---------------------------------------------------------

GAboutLogoButton::GAboutLogoButton(GAboutAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

// Each button needs an adapter of its own: one shared between two buttons would be deleted twice.
GAboutLogoButton::~GAboutLogoButton() { delete adapter_; }

int32_t GAboutLogoButton::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_DRAWITEM carries the control ID in wParam and WM_COMMAND in its low word, so one test
  // covers both.
  if (LOWORD(wParam) != GetItemId(0)) return 0;
  if (message == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item != nullptr && item->itemAction == ODA_DRAWENTIRE) DrawLogo(item->hwndItem);
  } else if (message == WM_COMMAND && IsClick(wParam)) {
    ShowAboutDialog(adapter_, dialog_, kAboutDialog);
  }
  return 0;
}

void GAboutLogoButton::OnAttach() {}

void GAboutLogoButton::Show(int32_t) {}

void GAboutLogoButton::Store() {}

void GAboutLogoButton::RefreshState() {}

// --- GAboutButton -------------------------------------------------------------

GAboutButton::GAboutButton(GAboutAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GAboutButton::~GAboutButton() { delete adapter_; }

int32_t GAboutButton::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  // For an item ID of 1001, a click arrives as wParam 0x3E9 and passes; BN_SETFOCUS (6) arrives as
  // 0x603E9 and is ignored.
  if (message == WM_COMMAND && LOWORD(wParam) == GetItemId(0) && IsClick(wParam))
    ShowAboutDialog(adapter_, dialog_, kAboutDialog);
  return 0;
}

void GAboutButton::Show(int32_t) {}

void GAboutButton::Store() {}

void GAboutButton::RefreshState() { ApplyLockState(adapter_->GetLockState()); }
