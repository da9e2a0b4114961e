#include "zrsheets/GSheetSession.h"

#include <algorithm>
#include <sstream>

#include "driver/DevModeLayout.h"
#include "rw/RWWString.h"
#include "win32/WinFileLock.h"
#include "win32/WinRegistry.h"
#include "zrprint/GInstalledPrinter.h"

namespace {

// A request is answered within the 5 s the server waits for the sheets:
// the settings' locks it takes wait for 3 s of that at most, all together.
constexpr auto kLockWaitBudget = std::chrono::seconds(3);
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
      case BS_3STATE:
      case BS_AUTO3STATE:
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
  if (name == "scrollbar") return "scrollbar";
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

std::string BmpUrl(const WinDibImage& image) {
  if (image.width == 0 || image.height == 0) return {};
  return "data:image/bmp;base64," + Base64(WinEncodeBmpFile(image));
}

// The window's pixels as a BMP data URL; empty for a window without area.
std::string PixelsUrl(HWND window) {
  WinDibImage image;
  return UiGetWindowPixels(window, &image) ? BmpUrl(image) : std::string();
}

// The picture a static control shows as a BMP data URL; empty for none.
std::string PictureUrl(HWND control) {
  WinDibImage image;
  return UiGetPicture(control, &image) ? BmpUrl(image) : std::string();
}

// Whether a combo box has an edit the person types in.
bool IsEditableCombo(const UiWindowInfo& info) {
  const DWORD kind = info.style & 0x3;
  return kind == CBS_SIMPLE || kind == CBS_DROPDOWN;
}

// The control `id` of `window` (a page or a dialog); null when there is none.
HWND FindControl(HWND window, const nlohmann::json& action) {
  const auto id = action.find("control");
  if (id->get<uint64_t>() > 0xFFFF) return nullptr;
  for (HWND child : UiChildren(window)) {
    if (GetDlgCtrlID(child) == id->get<int>()) return child;
  }
  return nullptr;
}

// The control the pointer is over at a point of `window` (its client
// pixels): the first shown one that is not a group box (a group box lets the
// pointer through to what it frames), else the window itself.
HWND ControlAt(HWND window, POINT point) {
  if (!ClientToScreen(window, &point)) return window;
  for (HWND child : UiChildren(window)) {
    UiWindowInfo info;
    RECT rect{};
    if (!UiGetWindowInfo(child, &info) || !info.visible || KindOf(info) == "group" ||
        !GetWindowRect(child, &rect))
      continue;
    if (point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
        point.y < rect.bottom)
      return child;
  }
  return window;
}

// The buttons of a message box of `type`, in the order shown.
std::vector<int> BoxButtons(UINT type) {
  switch (type & 0xF) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    default:
      return {IDOK};
  }
}

// What a box answers when nobody pressed a button (no sheet was shown, or
// it closed meanwhile): Cancel or No where it has one.
int UnansweredBox(UINT type) {
  const std::vector<int> buttons = BoxButtons(type);
  return buttons.back();
}

// The pointer's picture: a module's cursor as an image with its hot spot, or
// the system's by name.
nlohmann::json DescribeCursor() {
  UiCursorInfo info;
  if (!UiGetCursorInfo(UiCurrentCursor(), &info)) return nullptr;
  if (info.resourceId == 0) return {{"system", info.systemId == 32514 ? "wait" : "default"}};
  return {{"image", "data:image/bmp;base64," + Base64(WinEncodeBmpFile(info.image))},
          {"x", info.hotSpot.x},
          {"y", info.hotSpot.y}};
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
  UiSetModalDriver(nullptr);
  UiSetMessageBoxDriver(nullptr);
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
      std::map<HWND, GPainted>& painted;
      HWND& workedPage;
      ~GForgetSheet() {
        sheet = nullptr;
        painted.clear();
        workedPage = nullptr;
      }
    } forget{sheet_, painted_, workedPage_};
    sheet_ = sheet;
    sheetClosed_ = false;
    helpCallsBefore_ = UiHelpCalls().size();
    // What the sheet shows was read from the stored settings as it opened
    // (the driver may store them as it opens, too).
    openedGeneration_ = PrinterSettingsGeneration(printerName_);
    if (opening_ != nullptr) {
      GSheetAnswer answer{200, State()};
      if (!reloadError_.empty()) {
        answer.status = 409;
        answer.body["error"] = reloadError_;
        reloadError_.clear();
      }
      AnswerOnce(*opening_, std::move(answer));
      opening_.reset();
    }
    Serve(*requests_, *stop_);
  });
  UiSetModalDriver([this](HWND dialog) { RunDialog(dialog); });
  UiSetMessageBoxDriver([this](const UiMessageBox& box) { return RunMessageBox(box); });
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

void GSheetSession::ServeLayer(const std::function<bool()>& done) {
  while (!(*stop_)() && !sheetClosed_ && !done()) {
    GSheetRequest request;
    if (!requests_->Next(&request, 100)) continue;
    try {
      Handle(request);
    } catch (const std::exception& failure) {
      Fail(request, failure.what());
    }
  }
}

void GSheetSession::RunDialog(HWND dialog) {
  // Without the session's loop (or with a sheet going down) nobody works the
  // dialog: it ends at once (-1), as with no driver.
  if (requests_ == nullptr || sheet_ == nullptr || sheetClosed_) return;
  layers_.push_back(GLayer{dialog, {}, 0});
  struct GPop {
    std::vector<GLayer>& layers;
    ~GPop() { layers.pop_back(); }
  } pop{layers_};
  Settle({200, State()});
  ServeLayer([dialog] {
    UiWindowInfo info;
    return !UiGetWindowInfo(dialog, &info) || info.ended;
  });
  // Its items go with it; others may take their handles later.
  for (HWND child : UiChildren(dialog)) painted_.erase(child);
}

int GSheetSession::RunMessageBox(const UiMessageBox& box) {
  // Nobody can answer a box outside a shown sheet: it goes unanswered.
  if (requests_ == nullptr || sheet_ == nullptr || sheetClosed_) return UnansweredBox(box.type);
  // An error box (not a warning, whose icon bits include the error's).
  constexpr UINT kIconBits = 0xF0;
  if ((box.type & kIconBits) == MB_ICONERROR) failures_.push_back(RWUtf16ToUtf8(box.text));
  const size_t at = layers_.size();
  layers_.push_back(GLayer{nullptr, box, 0});
  struct GPop {
    std::vector<GLayer>& layers;
    ~GPop() { layers.pop_back(); }
  } pop{layers_};
  Settle({200, State()});
  ServeLayer([this, at] { return layers_[at].answer != 0; });
  return layers_[at].answer != 0 ? layers_[at].answer : UnansweredBox(box.type);
}

void GSheetSession::Settle(GSheetAnswer answer) {
  if (due_ == nullptr) return;
  AnswerOnce(*due_, std::move(answer));
  due_.reset();
}

bool GSheetSession::LayerEnded() const {
  if (layers_.empty()) return false;
  const GLayer& top = layers_.back();
  if (top.dialog == nullptr) return top.answer != 0;
  UiWindowInfo info;
  return !UiGetWindowInfo(top.dialog, &info) || info.ended;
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
  // opens or closes the sheet, or the one due); it is answered wherever it
  // is now.
  for (GSheetRequest* pending : {&request, opening_.get(), closing_.get(), due_.get()}) {
    if (pending == nullptr) continue;
    try {
      AnswerOnce(*pending, Refuse(500, message_));
    } catch (const std::future_error&) {
    }
  }
  opening_.reset();
  closing_.reset();
  due_.reset();
}

void GSheetSession::Handle(GSheetRequest& request) {
  const WinLockWaitDeadline lockWaits(kLockWaitBudget);
  // A copy: the request moves on (and may be answered and gone while its
  // action still runs).
  // Its fields are there and of their types: the queue takes no other.
  const nlohmann::json action = request.action;
  const std::string name = action["action"].get<std::string>();
  if (name == "state") {
    request.answer.set_value({200, State()});
    return;
  }
  if (name == "changed") {
    request.answer.set_value({200, nlohmann::json{{"changed", ChangedNotice()}}});
    return;
  }
  ++inputs_;
  if (name == "open") {
    const std::string sheet = action["sheet"].get<std::string>();
    if (sheet_ != nullptr) {
      request.answer.set_value(Refuse(409, "a sheet is open already"));
      return;
    }
    opening_ = std::make_unique<GSheetRequest>(std::move(request));
    message_.clear();
    cancelled_ = false;
    failures_.clear();
    okFailures_.clear();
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
        AnswerOnce(*opening_, Refuse(409, message_));
        opening_.reset();
        reloadError_.clear();
      }
      if (reloadError_.empty()) break;
      // A stale Apply closed the sheet: it opens again from the stored
      // settings, and the refused request is answered once it shows.
      opening_ = std::move(closing_);
    }
    if (closing_ != nullptr) {
      AnswerOnce(*closing_, {200, State()});
      closing_.reset();
    }
    Settle({200, State()});
    return;
  }
  if (sheet_ == nullptr) {
    request.answer.set_value(Refuse(409, "no sheet is open"));
    return;
  }
  due_ = std::make_unique<GSheetRequest>(std::move(request));
  // The request is known by its number, never by its address: one answered
  // meanwhile (when a box or dialog it opened showed) is freed, and the
  // request that answered the box may be given the same address.
  const uint64_t mine = ++dueNumber_;
  GSheetAnswer answer;
  if (Act(action, &answer) == Outcome::kWhenClosed) {
    closing_ = std::move(due_);
    return;
  }
  // A request that closed the dialog or answered the box this loop serves
  // is answered once the action under it is done.
  if (LayerEnded()) return;
  // This action's answer goes to this request only; a later one that
  // became due while it ran (the one that answered a box it opened) gets
  // the state as it now is.
  Settle(dueNumber_ == mine ? std::move(answer) : GSheetAnswer{200, State()});
}

bool GSheetSession::ActOnLayer(const nlohmann::json& action, GSheetAnswer* answer) {
  const std::string name = action.value("action", "");
  if (layers_.empty()) {
    if (name == "answer") *answer = Refuse(409, "no message box is open");
    return name == "answer";
  }
  GLayer& top = layers_.back();
  if (top.dialog == nullptr) {
    if (name != "answer") {
      *answer = Refuse(409, "a message box waits for an answer");
      return true;
    }
    const int button = action["button"].get<int>();
    const std::vector<int> buttons = BoxButtons(top.box.type);
    if (std::find(buttons.begin(), buttons.end(), button) == buttons.end()) {
      *answer = Refuse(409, "the message box has no such button");
      return true;
    }
    top.answer = button;
    *answer = {200, State()};
    return true;
  }
  if (name == "answer") {
    *answer = Refuse(409, "no message box is open");
    return true;
  }
  // Escape on a dialog: its Cancel.
  if (name == "cancel") {
    SendMessageW(top.dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(top.dialog, IDCANCEL)));
    UiPumpMessages();
    *answer = {200, State()};
    return true;
  }
  if (name == "ok" || name == "apply" || name == "help" || name == "page") {
    *answer = Refuse(409, "a dialog is open over the sheet");
    return true;
  }
  return false;
}

HWND GSheetSession::TargetWindow(const nlohmann::json& action, GSheetAnswer* refusal) {
  const auto page = action.find("page");
  if (page != action.end()) {
    const UiSheetView view = UiViewSheet(sheet_);
    if (page->get<uint64_t>() >= view.pages.size()) {
      *refusal = Refuse(404, "no such page");
      return nullptr;
    }
    if (!layers_.empty()) {
      *refusal = Refuse(409, "a dialog is open over the sheet");
      return nullptr;
    }
    workedPage_ = view.pages[page->get<size_t>()];
    return workedPage_;
  }
  const uint64_t dialog = action["dialog"].get<uint64_t>();
  if (dialog >= layers_.size() || layers_[dialog].dialog == nullptr) {
    *refusal = Refuse(404, "no such dialog");
    return nullptr;
  }
  if (dialog + 1 != layers_.size()) {
    *refusal = Refuse(409, "another dialog is open over this one");
    return nullptr;
  }
  return layers_[dialog].dialog;
}

GSheetSession::Outcome GSheetSession::Act(const nlohmann::json& action, GSheetAnswer* answer) {
  const std::string name = action.value("action", "");
  if (ActOnLayer(action, answer)) return Outcome::kNow;
  // The device sheet writes the printer's settings, which another program
  // sharing the root may have changed since this sheet read them: its view
  // would undo that change. It writes only over what it read, holding the
  // printer's settings lock from the comparison until the driver stored
  // what it writes (for OK, until the driver's call returned).
  if (sheetKind_ == "device" && (name == "ok" || name == "apply")) {
    settingsLock_ = std::make_unique<GPrinterSettingsLock>(printerName_);
    // Without the lock the comparison proves nothing: nothing is written.
    if (!settingsLock_->Held()) {
      *answer = Refuse(409, "the printer's settings cannot be stored: " + settingsLock_->Failure());
      settingsLock_.reset();
      return Outcome::kNow;
    }
    uint64_t generation = 0;
    std::string error;
    if (!ReadPrinterSettingsGeneration(printerName_, &generation, &error)) {
      *answer = Refuse(409, "the printer's settings cannot be stored: " + error);
      settingsLock_.reset();
      return Outcome::kNow;
    }
    if (generation != openedGeneration_) {
      reloadError_ = "the printer's settings changed since this sheet was opened";
      message_ = reloadError_ + "; it shows them again";
      UiSheetCancel(sheet_);
      sheetClosed_ = true;
      return Outcome::kWhenClosed;
    }
    // The change is counted before it is made: one that cannot be counted
    // is not made, or a sheet opened before would write over it unawares.
    if (!CountPrinterSettingsChange(printerName_, &error)) {
      *answer = Refuse(409, "the printer's settings cannot be stored: " + error);
      settingsLock_.reset();
      return Outcome::kNow;
    }
    openedGeneration_ = PrinterSettingsGeneration(printerName_);
  }
  // A document sheet's own change of the printer's settings (the driver
  // counts it as it stores it) is no change made elsewhere.
  const bool documentStore = sheetKind_ == "document" && (name == "ok" || name == "apply");
  const bool unchangedElsewhere =
      documentStore && PrinterSettingsGeneration(printerName_) == openedGeneration_;
  struct GFollowOwnChange {
    bool follow;
    uint64_t& opened;
    const std::string& printer;
    ~GFollowOwnChange() {
      if (follow) opened = PrinterSettingsGeneration(printer);
    }
  } followOwnChange{unchangedElsewhere, openedGeneration_, printerName_};
  if (name == "ok" && sheetKind_ == "document" && !devModeFile_.empty()) {
    // The record is kept while the sheet is still open: one that cannot be
    // written leaves the sheet open with the person's choices.
    if (!UiSheetApply(sheet_)) {
      *answer = Refuse(409, "the page kept the sheet open");
      return Outcome::kNow;
    }
    if (!KeepDocumentRecord(&message_)) {
      *answer = NotStored();
      return Outcome::kNow;
    }
  }
  if (name == "ok" || name == "cancel") {
    // Boxes that the OK itself shows keep the sheet open and are answered.
    okFailures_ = failures_;
    if (name == "ok" && !UiSheetOk(sheet_)) {
      failures_ = okFailures_;
      settingsLock_.reset();
      *answer = Refuse(409, "the page kept the sheet open");
      return Outcome::kNow;
    }
    if (name == "cancel") {
      // What an Apply or OK that could not store said is over with the
      // sheet, and nothing is kept after a Cancel.
      message_.clear();
      cancelled_ = true;
      UiSheetCancel(sheet_);
    }
    sheetClosed_ = true;
    return Outcome::kWhenClosed;
  }
  if (name == "apply") {
    // What failed before the Apply; boxes the Apply itself shows refuse it.
    std::vector<std::string> failures;
    failures.swap(failures_);
    const bool applied = UiSheetApply(sheet_);
    if (sheetKind_ == "device") settingsLock_.reset();
    // An error box the Apply itself showed (the settings could not be
    // stored) is what became of it: the message says the same, with the
    // settings' own reason when the box gives none, and never "applied".
    if (!failures_.empty()) {
      message_ = NotAppliedMessage(failures_);
      failures_ = std::move(failures);
      *answer = applied ? GSheetAnswer{200, State()} : Refuse(409, "the page refused to apply");
      return Outcome::kNow;
    }
    if (!applied) {
      failures_ = std::move(failures);
      *answer = Refuse(409, "the page refused to apply");
      return Outcome::kNow;
    }
    if (sheetKind_ == "document") {
      if (!KeepDocumentRecord(&message_) && !devModeFile_.empty()) {
        *answer = NotStored();
        return Outcome::kNow;
      }
    } else {
      message_ = StoredMessage(failures, "applied");
    }
    *answer = {200, State()};
    return Outcome::kNow;
  }
  if (name == "help") {
    UiSheetHelp(sheet_);
    *answer = {200, State()};
    return Outcome::kNow;
  }
  if (name == "page") {
    const auto page = action.find("page");
    if (page->get<uint64_t>() >= UiViewSheet(sheet_).pages.size()) {
      *answer = Refuse(404, "no such page");
      return Outcome::kNow;
    }
    if (!UiSheetSelectPage(sheet_, page->get<size_t>())) {
      *answer = Refuse(409, "the page kept the focus");
      return Outcome::kNow;
    }
    *answer = {200, State()};
    return Outcome::kNow;
  }
  HWND window = TargetWindow(action, answer);
  if (window == nullptr) return Outcome::kNow;
  if (name == "clickat" || name == "move") {
    const int x = action["x"].get<int>();
    const int y = action["y"].get<int>();
    RECT client{};
    GetClientRect(window, &client);
    if (x < 0 || y < 0 || x >= client.right || y >= client.bottom) {
      *answer = Refuse(404, "the point lies outside the window");
      return Outcome::kNow;
    }
    if (name == "clickat") {
      UiClickAt(window, x, y);
    } else {
      UiMoveTo(window, x, y);
      UiSetCursorOver(ControlAt(window, POINT{x, y}));
    }
    UiPumpMessages();
    *answer = {200, State()};
    return Outcome::kNow;
  }
  HWND control = FindControl(window, action);
  if (control == nullptr) {
    *answer = Refuse(404, "no such control");
    return Outcome::kNow;
  }
  bool taken = false;
  if (name == "click" && action.contains("x")) {
    // Pressed at a point of the window (a picture with hot spots): the
    // pointer is there when the control hears the click.
    const POINT at{action["x"].get<int>(), action["y"].get<int>()};
    if (ControlAt(window, at) != control) {
      *answer = Refuse(404, "the point lies outside the control");
      return Outcome::kNow;
    }
    POINT point = at;
    ClientToScreen(window, &point);
    ScreenToClient(control, &point);
    taken = UiClickItemAt(control, point.x, point.y);
  } else if (name == "click") {
    taken = UiClick(control);
  } else if (name == "leave") {
    // The focus goes to the dialog, as a click on no control moves it.
    if (GetFocus() == control) SetFocus(window);
    taken = true;
  } else if (name == "type") {
    taken = UiType(control, RWUtf8ToUtf16(action["text"].get<std::string>()));
  } else if (name == "select") {
    // With "keys" (any of "control" and "shift"), a click on an item of a
    // list where several may be selected.
    const auto index = action.find("index");
    const auto keys = action.find("keys");
    WPARAM held = 0;
    bool knownKeys = true;
    if (keys != action.end()) {
      knownKeys = keys->is_array();
      for (const auto& key : knownKeys ? *keys : nlohmann::json::array()) {
        if (key == "control")
          held |= MK_CONTROL;
        else if (key == "shift")
          held |= MK_SHIFT;
        else
          knownKeys = false;
      }
    }
    taken = knownKeys && (keys != action.end() ? UiSelectItem(control, index->get<int>(), held)
                                               : UiSelect(control, index->get<int>()));
  } else if (name == "scroll") {
    // The code as the scroll bar tells it (SB_LINELEFT to SB_ENDSCROLL); the
    // bar refuses others.
    const uint64_t code = action["code"].get<uint64_t>();
    const int64_t position = action.value("position", int64_t{0});
    taken = code <= SB_ENDSCROLL &&
            UiScroll(control, static_cast<int>(code),
                     static_cast<int>(std::clamp<int64_t>(position, INT32_MIN, INT32_MAX)));
  } else if (name == "key") {
    // A key pressed on the control: it takes the focus, then the key goes the
    // way the dialog sends keys (WM_GETDLGCODE, WM_KEYDOWN or the dialog's own move).
    const uint64_t key = action["key"].get<uint64_t>();
    taken = key > 0 && key < 0xFF && UiKey(control, static_cast<int>(key));
  } else {
    const int64_t delta = action["delta"].get<int64_t>();
    taken = (delta == 1 || delta == -1) && UiSpin(control, static_cast<int>(delta));
  }
  UiPumpMessages();
  *answer = taken ? GSheetAnswer{200, State()} : Refuse(409, "the control did not take it");
  return Outcome::kNow;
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
  // A sheet applied before it was cancelled still reports OK: what Apply
  // stored is kept already, and what it could not store is not tried again.
  if (result == kIdOk && !cancelled_) {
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
  message_ = result ? StoredMessage(okFailures_, "stored") : "the device sheet was cancelled";
}

std::string GSheetSession::StoredMessage(const std::vector<std::string>& failures,
                                         const char* done) const {
  if (failures.empty()) return std::string("the printer's settings were ") + done;
  // A failure shown over the sheet is not made good by storing the rest.
  std::string message = std::string("the printer's other settings were ") + done + ", but: ";
  for (size_t i = 0; i < failures.size(); ++i) {
    std::string text = failures[i];
    std::replace(text.begin(), text.end(), '\n', ' ');
    message += (i == 0 ? "" : "; ") + text;
  }
  return message;
}

std::string GSheetSession::NotAppliedMessage(const std::vector<std::string>& shown) const {
  std::string message = "the printer's settings were not applied: ";
  for (size_t i = 0; i < shown.size(); ++i) {
    std::string text = shown[i];
    std::replace(text.begin(), text.end(), '\n', ' ');
    message += (i == 0 ? "" : "; ") + text;
  }
  // The settings' own reason, which the box may not give.
  for (const std::string& why :
       {WinHiveReadFailure(HKEY_LOCAL_MACHINE), WinHiveLockFailure(HKEY_LOCAL_MACHINE)}) {
    if (!why.empty() && message.find(why) == std::string::npos) message += " (" + why + ")";
  }
  return message;
}

GSheetAnswer GSheetSession::NotStored() {
  GSheetAnswer answer{507, State()};
  answer.body["error"] = "the document settings could not be stored (" + message_ +
                         "); the sheet stays open with the choices made";
  return answer;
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

nlohmann::json GSheetSession::Describe(HWND control, bool shown) {
  const bool withPixels = shown && pixels_;
  UiWindowInfo info;
  if (!UiGetWindowInfo(control, &info)) return nullptr;
  const std::string kind = KindOf(info);
  nlohmann::json out{{"id", info.id},
                     {"kind", kind},
                     {"className", ClassOf(info)},
                     {"style", info.style},
                     {"text", RWUtf16ToUtf8(info.text)},
                     {"x", info.rect.left},
                     {"y", info.rect.top},
                     {"width", info.rect.right - info.rect.left},
                     {"height", info.rect.bottom - info.rect.top},
                     {"enabled", info.enabled},
                     {"visible", info.visible}};
  if (kind == "check" || kind == "radio") out["checked"] = info.check == BST_CHECKED;
  if (kind == "check") {
    // A three-state box shows its third state as neither ticked nor clear.
    const DWORD type = info.style & kButtonTypeMask;
    out["threeState"] = type == BS_3STATE || type == BS_AUTO3STATE;
    out["indeterminate"] = info.check == BST_INDETERMINATE;
  }
  if (kind == "combo" || kind == "list") {
    nlohmann::json items = nlohmann::json::array();
    for (const auto& item : info.items) items.push_back(RWUtf16ToUtf8(item));
    out["items"] = items;
    out["selection"] = info.selection;
    if (kind == "combo") out["editable"] = IsEditableCombo(info);
    if (kind == "list" && (info.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0) {
      // Several items may be selected: "selection" is the one with the focus frame.
      nlohmann::json selected = nlohmann::json::array();
      for (size_t i = 0; i < info.selected.size(); ++i)
        if (info.selected[i]) selected.push_back(i);
      out["multiple"] = true;
      out["selected"] = selected;
    }
  }
  if (kind == "updown" || kind == "scrollbar") {
    out["position"] = info.position;
    out["low"] = info.low;
    out["high"] = info.high;
  }
  if (kind == "scrollbar") {
    out["page"] = info.page;
    out["vertical"] = (info.style & SBS_VERT) != 0;
  }
  if (kind == "picture" && withPixels) out["pixels"] = PictureUrl(control);
  if (kind == "drawn") {
    // Painted again, while shown, after any input or when invalidated since.
    const auto found = painted_.find(control);
    if (shown && (found == painted_.end() || found->second.inputs != inputs_ ||
                  found->second.invalidations != info.invalidations)) {
      std::vector<std::string> log;
      UiPaintItem(control, GetFocus() == control ? ODS_FOCUS : 0, &log);
      UiWindowInfo after;
      UiGetWindowInfo(control, &after);
      painted_[control] = GPainted{after.invalidations, inputs_, Drawing(log)};
    }
    const auto painted = painted_.find(control);
    out["drawing"] = painted != painted_.end() ? painted->second.drawing : nlohmann::json::array();
    if (withPixels) out["pixels"] = PixelsUrl(control);
    out["clickable"] = ClassOf(info) == "button";
  }
  return out;
}

nlohmann::json GSheetSession::DescribeWindow(HWND window, bool shown) {
  UiWindowInfo info;
  if (!UiGetWindowInfo(window, &info)) return nullptr;
  nlohmann::json controls = nlohmann::json::array();
  for (HWND child : UiChildren(window)) {
    // A dialog opened over this one is a child window, but no control of it:
    // it is drawn as a layer of its own.
    UiWindowInfo childInfo;
    if (!UiGetWindowInfo(child, &childInfo) || childInfo.className == "dialog") continue;
    nlohmann::json control = Describe(child, shown);
    if (!control.is_null()) controls.push_back(std::move(control));
  }
  // The control of this window that has the keyboard focus, if one has.
  HWND focus = GetFocus();
  nlohmann::json focused = nullptr;
  if (focus != nullptr && GetParent(focus) == window) focused = GetDlgCtrlID(focus);
  return {{"title", RWUtf16ToUtf8(info.text)},
          {"width", info.rect.right - info.rect.left},
          {"height", info.rect.bottom - info.rect.top},
          {"focus", std::move(focused)},
          {"controls", std::move(controls)}};
}

nlohmann::json GSheetSession::ChangedNotice() {
  if (sheet_ == nullptr || sheetClosed_ ||
      PrinterSettingsGeneration(printerName_) == openedGeneration_)
    return nullptr;
  return sheetKind_ == "device"
             ? "The printer's settings were stored by another sheet or program since this sheet "
               "was opened: OK and Apply store nothing and show them again."
             : "The printer's settings were stored by another sheet or program since this sheet "
               "was opened: OK and Apply keep that change and store only what is changed here, "
               "or say so when storing it would undo that change.";
}

nlohmann::json GSheetSession::State() {
  nlohmann::json state{{"printer", printerName_}, {"message", message_}, {"sheet", nullptr}};
  if (sheet_ == nullptr || sheetClosed_) return state;
  const UiSheetView view = UiViewSheet(sheet_);
  // The pixels of what the person sees: the active page's and those of the
  // dialogs over it, which leave the page showing around them.
  nlohmann::json pages = nlohmann::json::array();
  for (size_t index = 0; index < view.pages.size(); ++index) {
    nlohmann::json page =
        DescribeWindow(view.pages[index], index == view.active || view.pages[index] == workedPage_);
    if (!page.is_null()) pages.push_back(std::move(page));
  }
  // The dialogs over the sheet that have not ended, and the box over them.
  nlohmann::json dialogs = nlohmann::json::array();
  nlohmann::json box = nullptr;
  for (size_t index = 0; index < layers_.size(); ++index) {
    const GLayer& layer = layers_[index];
    if (layer.dialog == nullptr) {
      if (layer.answer == 0)
        box = {{"text", RWUtf16ToUtf8(layer.box.text)},
               {"caption", RWUtf16ToUtf8(layer.box.caption)},
               {"buttons", BoxButtons(layer.box.type)}};
      continue;
    }
    UiWindowInfo info;
    if (!UiGetWindowInfo(layer.dialog, &info) || info.ended) continue;
    nlohmann::json dialog = DescribeWindow(layer.dialog, true);
    dialog["index"] = index;
    dialogs.push_back(std::move(dialog));
  }
  // The last help call since the sheet opened.
  nlohmann::json help = nullptr;
  const std::vector<UiHelpRequest> calls = UiHelpCalls();
  if (calls.size() > helpCallsBefore_) {
    const UiHelpRequest& last = calls.back();
    help = {{"file", last.file}, {"command", last.command}, {"data", last.data}};
  }
  state["sheet"] = {
      {"kind", sheetKind_},    {"changed", ChangedNotice()}, {"title", RWUtf16ToUtf8(view.title)},
      {"active", view.active}, {"pages", std::move(pages)},  {"dialogs", std::move(dialogs)},
      {"box", std::move(box)}, {"cursor", DescribeCursor()}, {"help", std::move(help)}};
  return state;
}
