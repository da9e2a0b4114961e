#include "zrsheets/GSheetSession.h"

#include <sstream>

#include "driver/DevModeLayout.h"
#include "rw/RWWString.h"
#include "zrprint/GInstalledPrinter.h"

namespace {

constexpr DWORD DM_COPY = 2;
constexpr DWORD DM_PROMPT = 4;
constexpr DWORD DM_MODIFY = 8;
constexpr LONG kIdOk = 1;
constexpr char16_t kUiLibrary[] = u"libzrui.so";
constexpr DWORD kButtonTypeMask = 0xF;
constexpr DWORD kStaticTypeMask = 0x1F;

GSheetAnswer Refuse(int status, const std::string& message) {
  return {status, nlohmann::json{{"error", message}}};
}

// A control's class name in lower case (class names compare without case).
std::string ClassOf(const UiWindowInfo& info) {
  std::string name;
  for (const char c : info.className)
    name.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  return name;
}

// What the page draws for a control: the kind of widget its class and style make.
std::string KindOf(const UiWindowInfo& info) {
  const std::string name = ClassOf(info);
  if (name == "button") {
    switch (info.style & kButtonTypeMask) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
        return "check";
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON:
        return "radio";
      case BS_GROUPBOX:
        return "group";
      case BS_OWNERDRAW:
        return "drawn";
      default:
        return "button";
    }
  }
  if (name == "static") {
    const DWORD type = info.style & kStaticTypeMask;
    if (type == SS_OWNERDRAW) return "drawn";
    return type == SS_BITMAP ? "picture" : "text";
  }
  if (name == "edit") return "edit";
  if (name == "combobox") return "combo";
  if (name == "listbox") return "list";
  if (name == "msctls_updown32") return "updown";
  return "other";
}

// The drawing of an owner-drawn item from the calls it made, one entry per
// call the page can draw ("TextOut X Y TEXT").
nlohmann::json Drawing(const std::vector<std::string>& log) {
  nlohmann::json drawing = nlohmann::json::array();
  for (const std::string& line : log) {
    std::istringstream in(line);
    std::string call;
    int x = 0, y = 0;
    if (!(in >> call) || call != "TextOut" || !(in >> x >> y)) continue;
    std::string text;
    std::getline(in, text);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    drawing.push_back({{"op", "text"}, {"x", x}, {"y", y}, {"text", text}});
  }
  return drawing;
}

std::string Base64(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t left = bytes.size() - i;
    const uint32_t group = static_cast<uint32_t>(bytes[i]) << 16 |
                           (left > 1 ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0) |
                           (left > 2 ? bytes[i + 2] : 0);
    out += kDigits[group >> 18];
    out += kDigits[(group >> 12) & 63];
    out += left > 1 ? kDigits[(group >> 6) & 63] : '=';
    out += left > 2 ? kDigits[group & 63] : '=';
  }
  return out;
}

// The window's pixels as a BMP data URL; empty for a window without area.
std::string PixelsUrl(HWND window) {
  WinDibImage image;
  if (!UiGetWindowPixels(window, &image) || image.width == 0 || image.height == 0) return {};
  return "data:image/bmp;base64," + Base64(WinEncodeBmpFile(image));
}

// A control as the page draws it; an owner-drawn one with its pixels when
// `withPixels` (those of the page on show, to keep the answers small).
nlohmann::json Describe(HWND control, bool withPixels) {
  UiWindowInfo info;
  if (!UiGetWindowInfo(control, &info)) return nullptr;
  const std::string kind = KindOf(info);
  nlohmann::json out{{"id", info.id},
                     {"kind", kind},
                     {"text", RWUtf16ToUtf8(info.text)},
                     {"x", info.rect.left},
                     {"y", info.rect.top},
                     {"width", info.rect.right - info.rect.left},
                     {"height", info.rect.bottom - info.rect.top},
                     {"enabled", info.enabled},
                     {"visible", info.visible}};
  if (kind == "check" || kind == "radio") out["checked"] = info.check != 0;
  if (kind == "combo" || kind == "list") {
    nlohmann::json items = nlohmann::json::array();
    for (const auto& item : info.items) items.push_back(RWUtf16ToUtf8(item));
    out["items"] = items;
    out["selection"] = info.selection;
  }
  if (kind == "updown") {
    out["position"] = info.position;
    out["low"] = info.low;
    out["high"] = info.high;
  }
  if (kind == "drawn") {
    std::vector<std::string> log;
    UiPaint(control, &log);
    out["drawing"] = Drawing(log);
    if (withPixels) out["pixels"] = PixelsUrl(control);
    out["clickable"] = ClassOf(info) == "button";
  }
  return out;
}

// The control `id` of the open sheet's page `page`; null when there is none.
HWND FindControl(UiSheet* sheet, const nlohmann::json& action) {
  const UiSheetView view = UiViewSheet(sheet);
  const auto page = action.find("page");
  const auto id = action.find("control");
  if (page == action.end() || !page->is_number_unsigned() || id == action.end() ||
      !id->is_number_unsigned() || page->get<uint64_t>() >= view.pages.size() ||
      id->get<uint64_t>() > 0xFFFF)
    return nullptr;
  HWND dialog = view.pages[page->get<size_t>()];
  for (HWND child : UiChildren(dialog)) {
    if (GetDlgCtrlID(child) == id->get<int>()) return child;
  }
  return nullptr;
}

}  // namespace

GSheetSession::GSheetSession(HANDLE printer, std::string printerName, std::string devModeFile,
                             std::vector<uint8_t> devMode)
    : printer_(printer),
      printerName_(std::move(printerName)),
      printerName16_(RWUtf8ToUtf16(printerName_)),
      devModeFile_(std::move(devModeFile)),
      devMode_(std::move(devMode)) {}

GSheetSession::~GSheetSession() {
  UiSetSheetDriver(nullptr);
  if (ui_ != nullptr) FreeLibrary(ui_);
}

bool GSheetSession::Load(std::string* error) {
  ui_ = LoadLibraryW(kUiLibrary);
  if (ui_ != nullptr) {
    documentProperties_ = reinterpret_cast<DocumentPropertiesFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(ui_, "DrvDocumentProperties")));
    printerProperties_ = reinterpret_cast<PrinterPropertiesFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(ui_, "PrinterProperties")));
  }
  if (documentProperties_ == nullptr || printerProperties_ == nullptr) {
    *error = "the driver's user interface '" + RWUtf16ToUtf8(kUiLibrary) +
             "' cannot be loaded from '" + WinDriverDirectory() + "'";
    return false;
  }
  // The sheets' modal loop: the page's requests work the open sheet until
  // it closes.
  UiSetSheetDriver([this](UiSheet* sheet) {
    // The sheet is gone once this returns, however it returns.
    struct GForgetSheet {
      UiSheet*& sheet;
      ~GForgetSheet() { sheet = nullptr; }
    } forget{sheet_};
    sheet_ = sheet;
    sheetClosed_ = false;
    helpCallsBefore_ = UiHelpCalls().size();
    // What the device sheet shows was read from the stored settings as it
    // opened (the driver may store them as it opens, too).
    if (sheetKind_ == "device") openedGeneration_ = PrinterSettingsGeneration(printerName_);
    if (opening_ != nullptr) {
      GSheetAnswer answer{200, State()};
      if (!reloadError_.empty()) {
        answer.status = 409;
        answer.body["error"] = reloadError_;
        reloadError_.clear();
      }
      opening_->answer.set_value(std::move(answer));
      opening_.reset();
    }
    Serve(*requests_, *stop_);
  });
  return true;
}

void GSheetSession::Run(GSheetRequests& requests, const std::function<bool()>& stop) {
  requests_ = &requests;
  stop_ = &stop;
  Serve(requests, stop);
}

void GSheetSession::Serve(GSheetRequests& requests, const std::function<bool()>& stop) {
  while (!stop() && !(sheet_ != nullptr && sheetClosed_)) {
    GSheetRequest request;
    if (!requests.Next(&request, 100)) continue;
    try {
      Handle(request);
    } catch (const std::exception& failure) {
      Fail(request, failure.what());
    }
  }
}

void GSheetSession::Fail(GSheetRequest& request, const std::string& reason) {
  message_ = "the sheet failed (" + reason + ") and was closed";
  // A sheet in an unknown state is cancelled, so that it goes down the
  // usual way once the driver's call returns.
  if (sheet_ != nullptr && !sheetClosed_) {
    try {
      UiSheetCancel(sheet_);
    } catch (const std::exception&) {
    }
    sheetClosed_ = true;
  }
  // The request may have been moved to be answered later (as the one that
  // opens or closes the sheet); it is answered wherever it is now.
  for (GSheetRequest* pending : {&request, opening_.get(), closing_.get()}) {
    if (pending == nullptr) continue;
    try {
      pending->answer.set_value(Refuse(500, message_));
    } catch (const std::future_error&) {
    }
  }
  opening_.reset();
  closing_.reset();
}

void GSheetSession::Handle(GSheetRequest& request) {
  const nlohmann::json& action = request.action;
  std::string error;
  if (!IsWellFormedAction(action, &error)) {
    request.answer.set_value(Refuse(400, error));
    return;
  }
  const std::string name = action["action"].get<std::string>();
  if (name == "state") {
    request.answer.set_value({200, State()});
    return;
  }
  if (name == "open") {
    const std::string sheet = action["sheet"].get<std::string>();
    if (sheet_ != nullptr) {
      request.answer.set_value(Refuse(409, "a sheet is open already"));
      return;
    }
    opening_ = std::make_unique<GSheetRequest>(std::move(request));
    message_.clear();
    for (;;) {
      sheetKind_ = sheet;
      if (sheet == "document") {
        OpenDocumentSheet();
      } else {
        OpenDeviceSheet();
      }
      sheetKind_.clear();
      if (opening_ != nullptr) {
        // The driver showed no sheet.
        opening_->answer.set_value(Refuse(409, message_));
        opening_.reset();
        reloadError_.clear();
      }
      if (reloadError_.empty()) break;
      // A stale Apply closed the sheet: it opens again from the stored
      // settings, and the refused request is answered once it shows.
      opening_ = std::move(closing_);
    }
    if (closing_ != nullptr) {
      closing_->answer.set_value({200, State()});
      closing_.reset();
    }
    return;
  }
  if (sheet_ == nullptr) {
    request.answer.set_value(Refuse(409, "no sheet is open"));
    return;
  }
  GSheetAnswer answer;
  if (Act(action, &answer)) {
    request.answer.set_value(std::move(answer));
  } else {
    closing_ = std::make_unique<GSheetRequest>(std::move(request));
  }
}

bool GSheetSession::Act(const nlohmann::json& action, GSheetAnswer* answer) {
  const std::string name = action.value("action", "");
  // The device sheet writes the printer's settings, which another program
  // sharing the root may have changed since this sheet read them: its view
  // would undo that change. It writes only over what it read, holding the
  // printer's settings lock from the comparison until the driver stored
  // what it writes (for OK, until the driver's call returned).
  if (sheetKind_ == "device" && (name == "ok" || name == "apply")) {
    settingsLock_ = std::make_unique<GPrinterSettingsLock>(printerName_);
    if (PrinterSettingsGeneration(printerName_) != openedGeneration_) {
      reloadError_ = "the printer's settings changed since this sheet was opened";
      message_ = reloadError_ + "; it shows them again";
      UiSheetCancel(sheet_);
      sheetClosed_ = true;
      return false;
    }
  }
  if (name == "ok" || name == "cancel") {
    if (name == "ok" && !UiSheetOk(sheet_)) {
      settingsLock_.reset();
      *answer = Refuse(409, "the page kept the sheet open");
      return true;
    }
    if (name == "cancel") UiSheetCancel(sheet_);
    if (name == "ok" && sheetKind_ == "device") CountPrinterSettingsChange(printerName_);
    sheetClosed_ = true;
    return false;
  }
  if (name == "apply") {
    const bool applied = UiSheetApply(sheet_);
    if (sheetKind_ == "device") {
      if (applied) CountPrinterSettingsChange(printerName_);
      openedGeneration_ = PrinterSettingsGeneration(printerName_);
      settingsLock_.reset();
    }
    if (!applied) {
      *answer = Refuse(409, "the page refused to apply");
      return true;
    }
    if (sheetKind_ == "document") {
      KeepDocumentRecord(&message_);
    } else {
      message_ = "the printer's settings were applied";
    }
    *answer = {200, State()};
    return true;
  }
  if (name == "help") {
    UiSheetHelp(sheet_);
    *answer = {200, State()};
    return true;
  }
  if (name == "page") {
    const auto page = action.find("page");
    if (page == action.end() || !page->is_number_unsigned() ||
        page->get<uint64_t>() >= UiViewSheet(sheet_).pages.size()) {
      *answer = Refuse(404, "no such page");
      return true;
    }
    if (!UiSheetSelectPage(sheet_, page->get<size_t>())) {
      *answer = Refuse(409, "the page kept the focus");
      return true;
    }
    *answer = {200, State()};
    return true;
  }
  if (name != "click" && name != "type" && name != "select" && name != "spin") {
    *answer = Refuse(400, "unknown action");
    return true;
  }
  HWND control = FindControl(sheet_, action);
  if (control == nullptr) {
    *answer = Refuse(404, "no such control");
    return true;
  }
  bool taken = false;
  if (name == "click") {
    taken = UiClick(control);
  } else if (name == "type") {
    const auto text = action.find("text");
    if (text == action.end() || !text->is_string()) {
      *answer = Refuse(400, "type needs a text");
      return true;
    }
    taken = UiType(control, RWUtf8ToUtf16(text->get<std::string>()));
  } else if (name == "select") {
    const auto index = action.find("index");
    taken =
        index != action.end() && index->is_number_integer() && UiSelect(control, index->get<int>());
  } else {
    const auto delta = action.find("delta");
    taken = delta != action.end() && delta->is_number_integer() &&
            (delta->get<int>() == 1 || delta->get<int>() == -1) &&
            UiSpin(control, delta->get<int>());
  }
  UiPumpMessages();
  *answer = taken ? GSheetAnswer{200, State()} : Refuse(409, "the control did not take it");
  return true;
}

void GSheetSession::OpenDocumentSheet() {
  const LONG size =
      documentProperties_(nullptr, printer_, printerName16_.data(), nullptr, nullptr, 0);
  if (size <= 0) {
    message_ = "the driver does not say how large its DEVMODE is";
    return;
  }
  output_.assign(static_cast<size_t>(size), 0);
  DEVMODEW* input = devMode_.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devMode_.data());
  const LONG result = documentProperties_(nullptr, printer_, printerName16_.data(),
                                          reinterpret_cast<DEVMODEW*>(output_.data()), input,
                                          DM_PROMPT | DM_COPY | (input != nullptr ? DM_MODIFY : 0));
  if (opening_ != nullptr) {
    message_ = "the driver showed no document sheet (the printer's model names no UI extension)";
    return;
  }
  if (result == kIdOk) {
    KeepDocumentRecord(&message_);
  } else if (message_.empty()) {
    message_ = "the document sheet was cancelled";
  }
}

void GSheetSession::OpenDeviceSheet() {
  const BOOL result = printerProperties_(nullptr, printer_);
  settingsLock_.reset();
  if (opening_ != nullptr) {
    message_ = "the driver showed no device sheet";
    return;
  }
  if (!reloadError_.empty()) return;
  message_ = result ? "the printer's settings were stored" : "the device sheet was cancelled";
}

bool GSheetSession::KeepDocumentRecord(std::string* message) {
  // The driver copies its record out when the sheet reports OK; before that
  // the buffer is as it was handed in.
  if (output_.size() < DevModeLayout::kHeaderBytes ||
      DevModeLayout::ReadU16(output_.data(), DevModeLayout::kSize) == 0) {
    *message = "the document sheet returned no DEVMODE";
    return false;
  }
  devMode_ = output_;
  if (devModeFile_.empty()) {
    *message = "the document settings were not kept: no --devmode file was given";
    return false;
  }
  std::string error;
  if (!WriteDevModeFile(devModeFile_, output_, &error)) {
    *message = error;
    return false;
  }
  *message = "the document settings were saved in " + devModeFile_;
  return true;
}

nlohmann::json GSheetSession::State() {
  nlohmann::json state{{"printer", printerName_}, {"message", message_}, {"sheet", nullptr}};
  if (sheet_ == nullptr || sheetClosed_) return state;
  const UiSheetView view = UiViewSheet(sheet_);
  nlohmann::json pages = nlohmann::json::array();
  for (size_t index = 0; index < view.pages.size(); ++index) {
    HWND page = view.pages[index];
    UiWindowInfo info;
    if (!UiGetWindowInfo(page, &info)) continue;
    nlohmann::json controls = nlohmann::json::array();
    for (HWND child : UiChildren(page)) {
      nlohmann::json control = Describe(child, index == view.active);
      if (!control.is_null()) controls.push_back(std::move(control));
    }
    pages.push_back({{"title", RWUtf16ToUtf8(info.text)},
                     {"width", info.rect.right - info.rect.left},
                     {"height", info.rect.bottom - info.rect.top},
                     {"controls", std::move(controls)}});
  }
  // The last help call since the sheet opened.
  nlohmann::json help = nullptr;
  const std::vector<UiHelpRequest> calls = UiHelpCalls();
  if (calls.size() > helpCallsBefore_) {
    const UiHelpRequest& last = calls.back();
    help = {{"file", last.file}, {"command", last.command}, {"data", last.data}};
  }
  state["sheet"] = {{"kind", sheetKind_},
                    {"title", RWUtf16ToUtf8(view.title)},
                    {"active", view.active},
                    {"pages", std::move(pages)},
                    {"help", std::move(help)}};
  return state;
}
