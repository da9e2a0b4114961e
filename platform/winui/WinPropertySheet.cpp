#include "winui/WinPropertySheet.h"

#include <exception>
#include <memory>
#include <mutex>
#include <set>

namespace {

struct Page {
  PROPSHEETPAGEW record{};
  HWND window = nullptr;
  bool created = false;
};

std::mutex gSheetsMutex;
std::set<UiSheet*> gSheets;
UiSheetDriver gDriver;

}  // namespace

struct UiSheet {
  PFNPROPSHEETUI function = nullptr;
  PROPSHEETUI_INFO info{};
  PROPSHEETUI_INFO_HEADER header{};
  HWND window = nullptr;
  std::vector<std::unique_ptr<Page>> pages;
  size_t active = 0;
  bool open = false;
};

namespace {

UiSheet* FindSheet(HANDLE handle) {
  std::lock_guard<std::mutex> guard(gSheetsMutex);
  auto* sheet = static_cast<UiSheet*>(handle);
  return gSheets.count(sheet) != 0 ? sheet : nullptr;
}

LRESULT NotifyPage(const Page& page, UINT code, LPARAM lParam) {
  if (!IsWindow(page.window)) return 0;
  PSHNOTIFY notify{{page.window, 0, code}, lParam};
  return SendMessageW(page.window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
}

LONG_PTR ComPropSheet(HANDLE handle, uint32_t function, LPARAM lParam1, LPARAM lParam2) {
  UiSheet* sheet = FindSheet(handle);
  if (sheet == nullptr) return 0;
  switch (function) {
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
      const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(lParam1);
      if (record == nullptr || record->dwSize < sizeof(PROPSHEETPAGEW) ||
          record->pfnDlgProc == nullptr)
        return 0;
      auto page = std::make_unique<Page>();
      page->record = *record;
      sheet->pages.push_back(std::move(page));
      return reinterpret_cast<LONG_PTR>(sheet->pages.back().get());
    }
    case CPSFUNC_SET_RESULT: {
      SETRESULT_INFO result{sizeof(SETRESULT_INFO), 0, reinterpret_cast<HANDLE>(lParam1),
                            static_cast<LRESULT>(lParam2)};
      const WORD reason = sheet->info.Reason;
      sheet->info.Reason = PROPSHEETUI_REASON_SET_RESULT;
      const LONG answer = sheet->function(&sheet->info, reinterpret_cast<LPARAM>(&result));
      sheet->info.Reason = reason;
      return answer;
    }
    default:
      return 0;
  }
}

void CreatePages(UiSheet* sheet) {
  for (auto& page : sheet->pages) {
    PROPSHEETPAGEW& record = page->record;
    if ((record.dwFlags & PSP_USECALLBACK) != 0 && record.pfnCallback != nullptr &&
        record.pfnCallback(nullptr, PSPCB_CREATE, &record) == 0)
      continue;
    page->created = true;
    page->window = CreateDialogParamW(record.hInstance, record.pszTemplate, sheet->window,
                                      record.pfnDlgProc, reinterpret_cast<LPARAM>(&record));
  }
  if (!sheet->pages.empty()) NotifyPage(*sheet->pages[0], PSN_SETACTIVE, 0);
}

// Runs one call into the sheet's code (the driver's sheet function, the
// model's driver and through them the pages' dialog procedures); false when
// it threw. A failure must not unwind past the sheet: the sheet would be
// freed with its pages unreleased, its window alive and the driver not told.
template <typename Call>
bool Guarded(Call&& call) {
  try {
    call();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void ReleasePages(UiSheet* sheet) {
  for (auto& page : sheet->pages) {
    if (page->window != nullptr) Guarded([&] { DestroyWindow(page->window); });
    page->window = nullptr;
    PROPSHEETPAGEW& record = page->record;
    if (page->created && (record.dwFlags & PSP_USECALLBACK) != 0 && record.pfnCallback != nullptr)
      Guarded([&] { record.pfnCallback(nullptr, PSPCB_RELEASE, &record); });
  }
}

// As a click on OK, Apply or a tab does: the focus moves to the sheet, so
// an edit the person typed in hears that it lost it (and stores its number)
// before the page is asked to let go.
void TakeFocus(UiSheet* sheet) {
  if (sheet->window != nullptr) SetFocus(sheet->window);
}

bool Apply(UiSheet* sheet) {
  if (!sheet->open) return false;
  TakeFocus(sheet);
  if (sheet->active < sheet->pages.size() &&
      NotifyPage(*sheet->pages[sheet->active], PSN_KILLACTIVE, 0) != 0)
    return false;
  // A page that could not apply keeps the sheet open, and the pages after it
  // are not asked.
  for (auto& page : sheet->pages) {
    const LRESULT answer = NotifyPage(*page, PSN_APPLY, 0);
    if (answer == PSNRET_INVALID || answer == PSNRET_INVALID_NOCHANGEPAGE) return false;
  }
  return true;
}

}  // namespace

LONG CommonPropertySheetUIW(HWND parent, PFNPROPSHEETUI function, LPARAM lParam, DWORD* result) {
  if (function == nullptr) return -1;
  auto sheet = std::make_unique<UiSheet>();
  {
    std::lock_guard<std::mutex> guard(gSheetsMutex);
    gSheets.insert(sheet.get());
  }
  sheet->function = function;
  PROPSHEETUI_INFO& info = sheet->info;
  info.cbSize = sizeof(PROPSHEETUI_INFO);
  info.Version = 0x100;
  info.Reason = PROPSHEETUI_REASON_INIT;
  info.hComPropSheet = sheet.get();
  info.pfnComPropSheet = ComPropSheet;
  info.lParamInit = lParam;
  bool started = false;
  bool failed = !Guarded([&] { started = function(&info, lParam) > 0; });
  LONG answer = -1;
  if (started && !failed) {
    PROPSHEETUI_INFO_HEADER& header = sheet->header;
    header.cbSize = sizeof(PROPSHEETUI_INFO_HEADER);
    header.hWndParent = parent;
    info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    failed = !Guarded([&] {
      function(&info, reinterpret_cast<LPARAM>(&header));
      sheet->window = UiCreateFrame(parent, UiSheetCaption(header));
      CreatePages(sheet.get());
      sheet->open = true;
      if (gDriver) gDriver(sheet.get());
    });
    // A sheet left open, or one whose code failed, is cancelled: its pages
    // hear PSN_RESET as they would from the Cancel button.
    if (sheet->open && !Guarded([&] { UiSheetCancel(sheet.get()); })) sheet->open = false;
    answer = failed ? -1 : 1;
  }
  // The one way down, whatever happened above: pages released, the frame
  // destroyed, the driver told.
  ReleasePages(sheet.get());
  if (sheet->window != nullptr) Guarded([&] { DestroyWindow(sheet->window); });
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  Guarded([&] { function(&info, started && !failed ? 1 : 0); });
  if (result != nullptr)
    *result = failed ? static_cast<DWORD>(CPSUI_CANCEL) : static_cast<DWORD>(info.Result);
  std::lock_guard<std::mutex> guard(gSheetsMutex);
  gSheets.erase(sheet.get());
  return answer;
}

std::u16string UiSheetCaption(const PROPSHEETUI_INFO_HEADER& header) {
  std::u16string caption = header.pTitle != nullptr ? header.pTitle : u"";
  const auto add = [&caption](const char16_t* word) {
    if (!caption.empty()) caption += u' ';
    caption += word;
  };
  if ((header.Flags & PSUIHDRF_DEFTITLE) != 0) add(u"Default");
  if ((header.Flags & PSUIHDRF_PROPTITLE) != 0) add(u"Properties");
  return caption;
}

UiSheetView UiViewSheet(UiSheet* sheet) {
  UiSheetView view;
  view.header = sheet->header;
  view.title = UiSheetCaption(sheet->header);
  for (const auto& page : sheet->pages) view.pages.push_back(page->window);
  view.active = sheet->active;
  return view;
}

bool UiSheetSelectPage(UiSheet* sheet, size_t index) {
  if (!sheet->open || index >= sheet->pages.size()) return false;
  if (index == sheet->active) return true;
  TakeFocus(sheet);
  if (NotifyPage(*sheet->pages[sheet->active], PSN_KILLACTIVE, 0) != 0) return false;
  sheet->active = index;
  NotifyPage(*sheet->pages[index], PSN_SETACTIVE, 0);
  return true;
}

bool UiSheetOk(UiSheet* sheet) {
  if (!Apply(sheet)) return false;
  sheet->open = false;
  return true;
}

bool UiSheetApply(UiSheet* sheet) { return Apply(sheet); }

void UiSheetCancel(UiSheet* sheet) {
  if (!sheet->open) return;
  for (auto& page : sheet->pages) NotifyPage(*page, PSN_RESET, 0);
  sheet->open = false;
}

void UiSheetHelp(UiSheet* sheet) {
  if (sheet->open && sheet->active < sheet->pages.size())
    NotifyPage(*sheet->pages[sheet->active], PSN_HELP, 0);
}

void UiSetSheetDriver(UiSheetDriver driver) { gDriver = std::move(driver); }
