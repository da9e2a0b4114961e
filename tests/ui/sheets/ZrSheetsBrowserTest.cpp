// The web view in a browser: headless Chromium, driven through its DevTools
// protocol over --remote-debugging-pipe, opens zrsheets' page, sets copies
// and landscape on the document sheet by clicks and keys and presses OK, then
// ticks and applies the device sheet's option. zrprint prints with the saved
// record, and the option is in the printer's data. Every tab and dialog of
// the shipped models is checked for what the page draws wrong, and saved as
// a screenshot. Skipped only when Chromium is not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GDeviceFontList.h"
#include "device/GDeviceFontListComposite.h"
#include "device/GDriverServer.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"
#include "rw/RWWString.h"
#include "tests/support/TestPrograms.h"
#include "tests/support/XLDecoder.h"
#include "tests/ui/sheets/SheetsWebTestSupport.h"
#include "tests/uiext/PfmBuilder.h"
#include "ui/winnt40/GPrinterUIDriverNT40.h"
#include "ui/winnt40/UIEntryPoints.h"
#include "ui/winnt40/UIModule.h"
#include "win32/WinFindFile.h"
#include "win32/WinProfile.h"
#include "win32/WinSpooler.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// One browser, its own profile, and the protocol over two pipes: messages
// are JSON, each ended by a NUL byte.
class HeadlessBrowser {
 public:
  ~HeadlessBrowser() { Stop(); }

  bool Start(const std::filesystem::path& program, const std::filesystem::path& folder) {
    int toBrowser[2] = {-1, -1}, fromBrowser[2] = {-1, -1};
    if (pipe2(toBrowser, O_CLOEXEC) != 0 || pipe2(fromBrowser, O_CLOEXEC) != 0) return false;
    pid_ = SpawnProgram(
        program.string(),
        {"chromium", "--headless=new", "--no-sandbox", "--remote-debugging-pipe",
         "--user-data-dir=" + (folder / "profile").string(), "--no-first-run",
         "--no-default-browser-check", "--disable-gpu", "--disable-extensions",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--disable-dev-shm-usage", "--password-store=basic", "--mute-audio", "about:blank"},
        folder / "chromium.out", folder / "chromium.err", toBrowser[0], fromBrowser[1]);
    close(toBrowser[0]);
    close(fromBrowser[1]);
    write_ = toBrowser[1];
    read_ = fromBrowser[0];
    return pid_ > 0;
  }

  // Stops the browser by its process id; its exit code.
  int Stop() {
    if (write_ >= 0) close(write_);
    if (read_ >= 0) close(read_);
    write_ = read_ = -1;
    const int code = StopProgram(pid_, 5000);
    pid_ = -1;
    return code;
  }

  // Sends a command (to the page's session once attached) and waits for its
  // answer's result; null and the error in `error_` when it failed.
  Json Call(const std::string& method, Json params = Json::object(), bool toPage = true) {
    Json message{{"id", ++lastId_}, {"method", method}, {"params", std::move(params)}};
    if (toPage && !session_.empty()) message["sessionId"] = session_;
    const std::string text = message.dump() + '\0';
    if (::write(write_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      error_ = "cannot write to the browser";
      return nullptr;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
      std::optional<Json> answer = Next(deadline);
      if (!answer) break;
      if (answer->value("id", -1) != lastId_) {
        // An event: a held answer is kept until it is let through.
        if (answer->value("method", "") == "Fetch.requestPaused")
          held_.push_back((*answer)["params"]["requestId"]);
        continue;
      }
      if (answer->contains("error")) {
        error_ = method + ": " + (*answer)["error"].dump();
        return nullptr;
      }
      return (*answer)["result"];
    }
    error_ = method + ": no answer";
    return nullptr;
  }

  // Opens `url` in a new page and talks to that page from now on.
  bool Open(const std::string& url) {
    Json target = Call("Target.createTarget", {{"url", url}}, false);
    if (target.is_null()) return false;
    Json attached =
        Call("Target.attachToTarget", {{"targetId", target["targetId"]}, {"flatten", true}}, false);
    if (attached.is_null()) return false;
    session_ = attached["sessionId"];
    return !Call("Emulation.setFocusEmulationEnabled", {{"enabled", true}}).is_null();
  }

  // The value of a script expression in the page.
  Json Evaluate(const std::string& expression) {
    Json result = Call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}});
    if (result.is_null() || result.contains("exceptionDetails")) return nullptr;
    return result["result"].value("value", Json());
  }

  // Waits until the expression is true and the page has no request pending.
  bool WaitFor(const std::string& condition) {
    const std::string expression =
        "document.body !== null && document.body.dataset.busy === '0' && !!(" + condition + ")";
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (Clock::now() < deadline) {
      if (Evaluate(expression) == Json(true)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    error_ = "timed out waiting for " + condition;
    return false;
  }

  // A left click at the centre of the element `selector` finds, with the
  // keys `modifiers` held (2 Control, 8 Shift).
  bool Click(const std::string& selector, int modifiers = 0) {
    // Scrolled into view first: a click outside the window reaches nothing.
    const Json box = Evaluate("(() => { const e = document.querySelector('" + selector +
                              "'); e.scrollIntoView({block: 'center', inline: 'center'}); "
                              "const r = e.getBoundingClientRect(); return [r.x + r.width / 2, "
                              "r.y + r.height / 2]; })()");
    if (!box.is_array()) {
      error_ = "no element " + selector;
      return false;
    }
    for (const char* type : {"mousePressed", "mouseReleased"}) {
      if (Call("Input.dispatchMouseEvent", {{"type", type},
                                            {"x", box[0]},
                                            {"y", box[1]},
                                            {"button", "left"},
                                            {"clickCount", 1},
                                            {"modifiers", modifiers}})
              .is_null())
        return false;
    }
    return true;
  }

  // A left click into the pixel `dx`, `dy` right of and below the top-left
  // corner of the element `selector` finds. The browser's pointer events
  // come at whole pixels: the click is at the first one inside that pixel.
  bool ClickAt(const std::string& selector, int dx, int dy) {
    const Json box =
        Evaluate("(() => { const e = document.querySelector('" + selector +
                 "'); e.scrollIntoView({block: 'center', inline: 'center'}); "
                 "const r = e.getBoundingClientRect(); return [Math.ceil(r.x + " +
                 std::to_string(dx) + "), Math.ceil(r.y + " + std::to_string(dy) + ")]; })()");
    if (!box.is_array()) {
      error_ = "no element " + selector;
      return false;
    }
    for (const char* type : {"mousePressed", "mouseReleased"}) {
      if (Call(
              "Input.dispatchMouseEvent",
              {{"type", type}, {"x", box[0]}, {"y", box[1]}, {"button", "left"}, {"clickCount", 1}})
              .is_null())
        return false;
    }
    return true;
  }

  // A key pressed and released on the focused element.
  bool Press(const std::string& key, int keyCode) {
    for (const char* type : {"rawKeyDown", "keyUp"}) {
      if (Call("Input.dispatchKeyEvent",
               {{"type", type}, {"key", key}, {"code", key}, {"windowsVirtualKeyCode", keyCode}})
              .is_null())
        return false;
    }
    return true;
  }

  // Text typed into the focused element.
  bool Type(const std::string& text) {
    return !Call("Input.insertText", {{"text", text}}).is_null();
  }

  // Text typed key by key into the focused element, with no pause between
  // the keys.
  bool TypeKeys(const std::string& text) {
    for (const char c : text) {
      const std::string key(1, c);
      for (const char* type : {"keyDown", "keyUp"}) {
        Json event{{"type", type}, {"key", key}};
        if (std::string(type) == "keyDown") event["text"] = key;
        if (Call("Input.dispatchKeyEvent", event).is_null()) return false;
      }
    }
    return true;
  }

  // From now on the answers to the page's actions wait in the browser until
  // LetAnswerThrough lets them on, as from a server slower than the typing.
  bool HoldAnswers() {
    return !Call("Fetch.enable",
                 {{"patterns",
                   Json::array({{{"urlPattern", "*/action*"}, {"requestStage", "Response"}}})}})
                .is_null();
  }

  // Lets the oldest held answer on to the page once the browser holds one.
  bool LetAnswerThrough() {
    if (!AwaitHeld(Clock::now() + std::chrono::seconds(15))) {
      error_ = "no answer was held";
      return false;
    }
    const Json id = held_.front();
    held_.erase(held_.begin());
    return !Call("Fetch.continueRequest", {{"requestId", id}}).is_null();
  }

  // Lets every answer through, the held ones and those still to come, until
  // the page waits for none.
  bool LetAnswersFlow() {
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (Clock::now() < deadline) {
      if (AwaitHeld(Clock::now() + std::chrono::milliseconds(25))) {
        if (!LetAnswerThrough()) return false;
      } else if (Evaluate("document.body.dataset.busy") == Json("0")) {
        return !Call("Fetch.disable").is_null();
      }
    }
    error_ = "the page still waits for answers";
    return false;
  }

  const std::string& Error() const { return error_; }

 private:
  // Whether an answer is held, waiting for one until `deadline`.
  bool AwaitHeld(Clock::time_point deadline) {
    while (held_.empty()) {
      std::optional<Json> event = Next(deadline);
      if (!event) return false;
      if (event->value("method", "") == "Fetch.requestPaused")
        held_.push_back((*event)["params"]["requestId"]);
    }
    return true;
  }

  // The next message, or nothing at the deadline or the pipe's end.
  std::optional<Json> Next(Clock::time_point deadline) {
    while (true) {
      const size_t end = buffer_.find('\0');
      if (end != std::string::npos) {
        Json message = Json::parse(buffer_.substr(0, end), nullptr, false);
        buffer_.erase(0, end + 1);
        return message;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd ready{read_, POLLIN, 0};
      if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) return std::nullopt;
      char chunk[65536];
      const ssize_t got = ::read(read_, chunk, sizeof(chunk));
      if (got <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(got));
    }
  }

  pid_t pid_ = -1;
  int write_ = -1;
  int read_ = -1;
  int lastId_ = 0;
  std::string session_;
  std::string buffer_;
  std::string error_;
  // The held answers, oldest first.
  std::vector<Json> held_;
};

// The element of control `id` on the shown page.
std::string Control(int id, const std::string& inside = "") {
  return ".page [data-id=\"" + std::to_string(id) + "\"]" + (inside.empty() ? "" : " " + inside);
}

// Applies the device sheet's settings and closes it with Cancel; false
// (the browser's error says why) when either did not happen.
bool ApplyAndClose(HeadlessBrowser& browser) {
  return browser.Click("#sheet-apply") &&
         browser.WaitFor(
             "document.getElementById('message').textContent === 'the printer\\'s settings were "
             "applied'") &&
         browser.Click("#sheet-cancel") && browser.WaitFor("document.body.dataset.sheet === ''");
}

// Prints the built-in sample (or `script`) with the printer "Office", with
// the record the document sheet saved when `withRecord`; the job's bytes, or
// the printer program's errors in `problem` (and false) when it failed.
bool PrintOffice(SheetsWebEnvironment& environment, bool withRecord, std::string* bytes,
                 std::string* problem, const std::filesystem::path& script = {}) {
  const std::filesystem::path errors = environment.Work() / "zrprint.err";
  const std::filesystem::path job = environment.Work() / "job.pjl";
  std::vector<std::string> arguments{"zrprint", "-q", "--printer", "Office", "-o", job.string()};
  if (withRecord) {
    arguments.push_back("--devmode");
    arguments.push_back(environment.DevModeFile().string());
  }
  if (!script.empty()) arguments.push_back(script.string());
  if (RunProgramCapturingErrors(ZR_PRINT_TOOL, arguments, errors) != 0) {
    *problem = ReadWholeFile(errors);
    return false;
  }
  *bytes = ReadWholeFile(job);
  return true;
}

// The PCL XL job of the built-in sample: its two pages landscape, each with
// `copies` copies.
void ExpectTwoLandscapePages(const std::string& bytes, int copies) {
  XLJob xl = DecodeXL(bytes);
  ASSERT_TRUE(xl.error.empty()) << xl.error;
  int pages = 0;
  for (const XLOperator& op : xl.operators) {
    if (op.code == xl::kBeginPage) {
      ++pages;
      EXPECT_EQ(op.Number(xl::kOrientation), 1) << "landscape";
    }
    if (op.code == xl::kEndPage) {
      EXPECT_EQ(op.Number(xl::kPageCopies), copies) << "copies";
    }
  }
  EXPECT_EQ(pages, 2);
}

// Runs `read` with the UI driver of the printer "Office" of `model`, over
// the printer's data zrsheets left in the settings root.
void WithOfficeDriver(SheetsWebEnvironment& environment, const char16_t* model,
                      const std::function<void(GPrinterUIDriverNT40&)>& read) {
  EXPECT_TRUE(DllMain(reinterpret_cast<HINSTANCE>(&environment), DLL_PROCESS_ATTACH, nullptr));
  HANDLE printer = nullptr;
  EXPECT_TRUE(OpenPrinterW(u"Office", &printer, nullptr));
  if (printer != nullptr) {
    {
      GPrinterUIDriverNT40 driver(printer, RWWString(u"Office"), RWWString(model),
                                  RWWString(u"FILE:"));
      read(driver);
    }
    ClosePrinter(printer);
  }
  EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr));
}

// The installed options (365) of the printer "Office" of `model`, read back
// from the printer's data; null when they cannot be read.
std::unique_ptr<GAttributeComposite> InstalledOptions(SheetsWebEnvironment& environment,
                                                      const char16_t* model) {
  std::unique_ptr<GAttributeComposite> options;
  WithOfficeDriver(environment, model, [&](GPrinterUIDriverNT40& driver) {
    options.reset(driver.LoadSettingsObject(365));
  });
  return options;
}

// Each test drives its own browser and zrsheets, skipped only when Chromium
// is not installed. The helpers give an assertion result whose message says
// what did not happen.
class ZrSheetsBrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    chromium_ = FindOnPath("chromium");
    if (!chromium_)
      GTEST_SKIP() << "chromium is not installed (scripts/setup.sh --tests installs it)";
  }

  // Starts `browser` (its profile in `profile`, the work folder when empty)
  // and then zrsheets for the printer "Office", installed with the shipped
  // model `model` (the test model when empty) unless `install` is false, and
  // waits for the start of zrsheets' page in the browser.
  testing::AssertionResult Start(SheetsWebEnvironment& environment, HeadlessBrowser& browser,
                                 const std::string& model = "", bool install = true,
                                 const std::filesystem::path& profile = {}) {
    if (!browser.Start(*chromium_, profile.empty() ? environment.Work() : profile))
      return testing::AssertionFailure() << "the browser did not start";
    const std::string file =
        model.empty() ? "" : std::string(ZR_MODEL_BUILD_DIR) + "/" + model + ".zrm";
    if (!environment.StartSheets(install, file))
      return testing::AssertionFailure() << environment.SheetsErrors();
    if (!browser.Open(environment.Address()) ||
        !browser.WaitFor("!document.getElementById('start').hidden"))
      return testing::AssertionFailure() << browser.Error();
    return testing::AssertionSuccess();
  }

  // Opens the sheet `sheet` ("document" or "device") from the start.
  static testing::AssertionResult OpenSheet(HeadlessBrowser& browser, const std::string& sheet) {
    return Done(browser, browser.Click("#open-" + sheet) &&
                             browser.WaitFor("document.body.dataset.sheet === '" + sheet + "'"));
  }

  // Closes the shown sheet with its button `button` ("ok" or "cancel").
  static testing::AssertionResult CloseSheet(HeadlessBrowser& browser, const std::string& button) {
    return Done(browser, browser.Click("#sheet-" + button) &&
                             browser.WaitFor("document.body.dataset.sheet === ''"));
  }

  // Shows the shown sheet's page on tab `tab` (from 1) and waits for its
  // control `item`.
  static testing::AssertionResult ShowTab(HeadlessBrowser& browser, int tab, int item) {
    return Done(browser,
                browser.Click(".tabs button:nth-child(" + std::to_string(tab) + ")") &&
                    browser.WaitFor("document.querySelector('" + Control(item) + "') !== null"));
  }

  // Clicks the element `selector` finds and waits until `dialogs` dialogs
  // are open over the sheet.
  static testing::AssertionResult ClickForDialogs(HeadlessBrowser& browser,
                                                  const std::string& selector, int dialogs) {
    return Done(browser,
                browser.Click(selector) && browser.WaitFor("document.body.dataset.dialogs === '" +
                                                           std::to_string(dialogs) + "'"));
  }

  // Stops the browser and zrsheets, which ends well without errors.
  static void Stop(SheetsWebEnvironment& environment, HeadlessBrowser& browser) {
    browser.Stop();
    EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
    EXPECT_EQ(environment.SheetsErrors(), "");
  }

  std::optional<std::filesystem::path> chromium_;

 private:
  static testing::AssertionResult Done(HeadlessBrowser& browser, bool done) {
    return done ? testing::AssertionSuccess() : testing::AssertionFailure() << browser.Error();
  }
};

TEST_F(ZrSheetsBrowserTest, CopiesAndLandscapeSetInTheBrowserArePrinted) {
  SheetsWebEnvironment environment;
  // The document page's Help opens its topic here (it does not fail).
  ScopedEnvironmentVariable helpWorks("ZR_TEST_UIEXT", "zrtestuiext-second.so=0");
  // The two start side by side: the browser first, then zrsheets, which
  // installs the printer.
  HeadlessBrowser browser;
  ASSERT_TRUE(Start(environment, browser));

  // The document sheet: copies up by a click on the up-down, then the up
  // arrow key on it; landscape by a click.
  ASSERT_TRUE(OpenSheet(browser, "document"));
  EXPECT_EQ(
      browser.Evaluate("document.querySelector('" + Control(14, "svg text") + "').textContent"),
      "P")
      << "the owner-drawn picture as SVG";
  // Its pixels as an image the browser decodes at the item's size.
  EXPECT_TRUE(
      browser.WaitFor("(() => { const image = document.querySelector('" + Control(14, "img") +
                      "'); return image !== null && image.complete && "
                      "image.naturalWidth > 0 && "
                      "image.naturalWidth === parseInt(image.parentNode.style.width); })()"))
      << browser.Error();
  ASSERT_TRUE(browser.Click("#sheet-help")) << browser.Error();
  ASSERT_TRUE(browser.WaitFor("document.getElementById('help').textContent !== ''"))
      << browser.Error();
  EXPECT_EQ(browser.Evaluate("document.getElementById('help').textContent"),
            "Help: zrtestuiext.hlp, command 1, topic 100");
  ASSERT_TRUE(browser.Click(Control(11, ".up"))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor("document.querySelector('" + Control(10) + "').value === '2'"))
      << browser.Error();
  ASSERT_TRUE(browser.Press("ArrowUp", 38)) << browser.Error();
  ASSERT_TRUE(browser.WaitFor("document.querySelector('" + Control(10) + "').value === '3'"))
      << browser.Error();
  ASSERT_TRUE(browser.Click(Control(13, "input"))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor("document.querySelector('" + Control(13, "input") + "').checked"))
      << browser.Error();
  EXPECT_EQ(
      browser.Evaluate("document.querySelector('" + Control(14, "svg text") + "').textContent"),
      "L");
  ASSERT_TRUE(CloseSheet(browser, "ok"));
  EXPECT_EQ(browser.Evaluate("document.getElementById('message').textContent"),
            "the document settings were saved in " + environment.DevModeFile().string());

  // The device sheet: the option ticked and applied.
  ASSERT_TRUE(OpenSheet(browser, "device"));
  ASSERT_TRUE(browser.Click(Control(20, "input"))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor("document.querySelector('" + Control(20, "input") + "').checked"))
      << browser.Error();
  ASSERT_TRUE(ApplyAndClose(browser)) << browser.Error();

  Stop(environment, browser);

  std::string bytes, problem;
  ASSERT_TRUE(PrintOffice(environment, true, &bytes, &problem)) << problem;
  EXPECT_EQ(bytes.find("\x1b%-12345X@PJL JOB NAME=\"zrprint sample document\"\r\n"), 0u);
  EXPECT_NE(bytes.find("@PJL SET PAPER=LETTER\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("@PJL ENTER LANGUAGE=PCLXL\r\n"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(ExpectTwoLandscapePages(bytes, 3));

  // The installed option, read back from the printer's data.
  std::unique_ptr<GAttributeComposite> options = InstalledOptions(environment, u"office-uitest");
  ASSERT_NE(options, nullptr);
  auto* tray = dynamic_cast<GStringAttribute*>(options->FindById(315));
  ASSERT_NE(tray, nullptr);
  EXPECT_STREQ(tray->GetValue().data(), "AX211");
}

// The colour of the pixel (x, y) of the image `selector` finds, as the
// browser decoded it: a script expression answering [red, green, blue].
std::string PixelOf(const std::string& selector, int x, int y) {
  return "(() => { const image = document.querySelector('" + selector +
         "'); if (image === null || !image.complete || image.naturalWidth === 0) return null; "
         "const canvas = document.createElement('canvas'); canvas.width = image.naturalWidth; "
         "canvas.height = image.naturalHeight; const context = canvas.getContext('2d'); "
         "context.drawImage(image, 0, 0); const data = context.getImageData(" +
         std::to_string(x) + ", " + std::to_string(y) +
         ", 1, 1).data; return [data[0], data[1], data[2]]; })()";
}

// An owner-drawn button shows the pixels its page drew, and a click into
// them reaches the button with the pointer where the person clicked.
TEST_F(ZrSheetsBrowserTest, AClickIntoAnOwnerDrawnPictureReachesItAtThatPoint) {
  SheetsWebEnvironment environment;
  HeadlessBrowser browser;
  ASSERT_TRUE(Start(environment, browser));
  ASSERT_TRUE(OpenSheet(browser, "document"));
  const std::string image = Control(22, "img");
  ASSERT_TRUE(browser.WaitFor(PixelOf(image, 0, 0) + " !== null")) << browser.Error();
  EXPECT_EQ(browser.Evaluate(PixelOf(image, 3, 30)), Json({255, 0, 0})) << "red on the left";
  EXPECT_EQ(browser.Evaluate(PixelOf(image, 40, 30)), Json({0, 0, 255})) << "blue on the right";

  const struct {
    int x, y;
    const char* heard;
  } clicks[] = {{30, 12, "22 at 30,12"}, {4, 51, "22 at 4,51"}};
  for (const auto& click : clicks) {
    ASSERT_TRUE(browser.ClickAt(Control(22), click.x, click.y)) << browser.Error();
    EXPECT_TRUE(browser.WaitFor("document.querySelector('" + Control(17) + "').textContent === '" +
                                click.heard + "'"))
        << browser.Error() << "; heard "
        << browser.Evaluate("document.querySelector('" + Control(17) + "').textContent");
  }
  ASSERT_TRUE(CloseSheet(browser, "cancel"));
  Stop(environment, browser);
}

// The copies set by a click on the scroll bar and its right arrow key,
// landscape by the down arrow on Portrait: the keys go to the focused
// control through the dialog, and the job carries both.
TEST_F(ZrSheetsBrowserTest, TheScrollBarAndArrowKeysSetWhatIsPrinted) {
  SheetsWebEnvironment environment;
  HeadlessBrowser browser;
  ASSERT_TRUE(Start(environment, browser));
  ASSERT_TRUE(OpenSheet(browser, "document"));

  // A click on the bar's track drops the thumb there: the page takes the
  // position as the copies.
  const std::string bar = "document.querySelector('" + Control(21) + "')";
  const std::string copies = "document.querySelector('" + Control(10) + "').value";
  ASSERT_EQ(browser.Evaluate(bar + ".type"), "range");
  ASSERT_TRUE(browser.Click(Control(21))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor(copies + " !== '1' && " + copies + " === " + bar + ".value"))
      << browser.Error();
  const int dropped = std::stoi(browser.Evaluate(copies).get<std::string>());
  EXPECT_GT(dropped, 1);
  // The right arrow on the bar: one line right, which the page counts.
  ASSERT_TRUE(browser.Press("ArrowRight", 39)) << browser.Error();
  const std::string oneMore = "'" + std::to_string(dropped + 1) + "'";
  ASSERT_TRUE(browser.WaitFor(copies + " === " + oneMore + " && " + bar + ".value === " + oneMore))
      << browser.Error();

  // The down arrow on Portrait: the dialog moves on to Landscape, clicks it,
  // and the focus follows.
  ASSERT_TRUE(browser.Click(Control(12, "input"))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor("document.activeElement.closest('[data-id]').dataset.id === '12'"))
      << browser.Error();
  ASSERT_TRUE(browser.Press("ArrowDown", 40)) << browser.Error();
  ASSERT_TRUE(browser.WaitFor("document.querySelector('" + Control(13, "input") +
                              "').checked && "
                              "document.activeElement.closest('[data-id]').dataset.id === '13'"))
      << browser.Error();
  ASSERT_TRUE(CloseSheet(browser, "ok"));
  browser.Stop();
  EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();

  std::string bytes, problem;
  ASSERT_TRUE(PrintOffice(environment, true, &bytes, &problem)) << problem;
  ASSERT_NO_FATAL_FAILURE(ExpectTwoLandscapePages(bytes, dropped + 1));
}

}  // namespace

namespace {

// The tab texts of the shown sheet, in order.
std::string TabTexts(HeadlessBrowser& browser) {
  const Json tabs = browser.Evaluate(
      "Array.from(document.querySelectorAll('.tabs button')).map(b => b.textContent).join('|')");
  return tabs.is_string() ? tabs.get<std::string>() : "";
}

struct ShippedSheet {
  const char* model;
  std::string documentTabs;
  std::vector<int> helpContexts;
};

// A printer of a shipped model shows the UI extension's pages: the document
// sheet's tabs in order, each page's Help opening that page's topic, the
// device sheet's two pages; OK on the untouched document sheet gives a
// record that prints as the printer's defaults do.
TEST_F(ZrSheetsBrowserTest, ShippedModelsShowTheExtensionsPages) {
  const ShippedSheet sheets[] = {
      {"office-mono", "Finishing|Effects|Paper|Destination|Basics", {300, 500, 200, 400, 100}},
      {"office-colour",
       "Finishing|Effects|Paper|Destination|Basics|Colour",
       {300, 500, 200, 400, 100, 900}},
      {"office-colour-ps",
       "Finishing|Effects|Paper|Destination|PostScript|Basics|Colour",
       {300, 500, 200, 400, 800, 100, 900}},
  };
  for (const ShippedSheet& sheet : sheets) {
    SCOPED_TRACE(sheet.model);
    SheetsWebEnvironment environment;
    HeadlessBrowser browser;
    ASSERT_TRUE(Start(environment, browser, sheet.model));

    ASSERT_TRUE(OpenSheet(browser, "document"));
    EXPECT_EQ(TabTexts(browser), sheet.documentTabs);
    for (size_t page = 0; page < sheet.helpContexts.size(); ++page) {
      const std::string tab = ".tabs button:nth-child(" + std::to_string(page + 1) + ")";
      ASSERT_TRUE(browser.Click(tab)) << browser.Error();
      ASSERT_TRUE(
          browser.WaitFor("document.querySelector('" + tab + "').classList.contains('active')"))
          << browser.Error();
      ASSERT_TRUE(browser.Click("#sheet-help")) << browser.Error();
      const std::string topic = "topic " + std::to_string(sheet.helpContexts[page]);
      EXPECT_TRUE(
          browser.WaitFor("document.getElementById('help').textContent.endsWith('" + topic + "')"))
          << browser.Error();
    }
    ASSERT_TRUE(CloseSheet(browser, "ok"));
    EXPECT_EQ(browser.Evaluate("document.getElementById('message').textContent"),
              "the document settings were saved in " + environment.DevModeFile().string());

    ASSERT_TRUE(OpenSheet(browser, "device"));
    EXPECT_EQ(TabTexts(browser), "Paper Trays|Device Settings");
    ASSERT_TRUE(CloseSheet(browser, "cancel"));
    Stop(environment, browser);

    // The same job with the sheet's record and with the printer's defaults.
    std::string jobs[2];
    for (int withRecord = 0; withRecord < 2; ++withRecord) {
      std::string problem;
      ASSERT_TRUE(PrintOffice(environment, withRecord != 0, &jobs[withRecord], &problem))
          << problem;
    }
    const size_t header = jobs[0].find("@PJL ENTER LANGUAGE=");
    ASSERT_NE(header, std::string::npos);
    EXPECT_EQ(jobs[1].substr(0, header), jobs[0].substr(0, header)) << "the PJL header";
    if (jobs[0].compare(header, 30, "@PJL ENTER LANGUAGE=POSTSCRIPT") == 0) {
      EXPECT_TRUE(jobs[1].substr(header) == jobs[0].substr(header)) << "the PostScript pages";
    } else {
      EXPECT_EQ(ListXLJob(jobs[1].substr(header)), ListXLJob(jobs[0].substr(header)))
          << "the pages";
    }
  }
}

}  // namespace

namespace {

// The element of control `id` in the dialog open over the sheet.
std::string DialogControl(int id, const std::string& inside = "") {
  return ".dialog [data-id=\"" + std::to_string(id) + "\"]" + (inside.empty() ? "" : " " + inside);
}

std::string ValueOf(const std::string& selector) {
  return "document.querySelector('" + selector + "').value";
}

// A dialog and a message box over the test page, worked by clicks and keys:
// the sheet under them takes no input until they are gone; then the shipped
// about dialog, opened from the copies page, shows its logo's pixels.
TEST_F(ZrSheetsBrowserTest, DialogsAndMessageBoxesOverTheSheet) {
  {
    SheetsWebEnvironment environment;
    HeadlessBrowser browser;
    ASSERT_TRUE(Start(environment, browser));
    ASSERT_TRUE(OpenSheet(browser, "document"));

    // The copies dialog: the number typed there is the page's after its OK.
    ASSERT_TRUE(ClickForDialogs(browser, Control(18), 1));
    EXPECT_EQ(browser.Evaluate("document.querySelector('.dialog-frame h3').textContent"), "Copies");
    EXPECT_EQ(browser.Evaluate("document.getElementById('sheet-ok').disabled"), true);
    ASSERT_TRUE(browser.Click(DialogControl(31))) << browser.Error();
    ASSERT_TRUE(
        browser.Evaluate("document.querySelector('" + DialogControl(31) + "').select()").is_null());
    ASSERT_TRUE(browser.Type("42")) << browser.Error();
    ASSERT_TRUE(browser.WaitFor(ValueOf(DialogControl(31)) + " === '42'")) << browser.Error();
    ASSERT_TRUE(ClickForDialogs(browser, DialogControl(1), 0));
    EXPECT_EQ(browser.Evaluate(ValueOf(Control(10))), "42");
    // Escape closes it without a change.
    ASSERT_TRUE(ClickForDialogs(browser, Control(18), 1));
    ASSERT_TRUE(browser.Press("Escape", 27)) << browser.Error();
    ASSERT_TRUE(browser.WaitFor("document.body.dataset.dialogs === '0'")) << browser.Error();
    EXPECT_EQ(browser.Evaluate("document.body.dataset.sheet"), "document");

    // The message box: its Yes sets the copies to 1.
    ASSERT_TRUE(browser.Click(Control(15))) << browser.Error();
    ASSERT_TRUE(browser.WaitFor("document.body.dataset.box === '1'")) << browser.Error();
    EXPECT_EQ(browser.Evaluate("document.querySelector('.box p').textContent"),
              "Set the copies back to 1?");
    ASSERT_TRUE(browser.Click(".box button[data-button=\"6\"]")) << browser.Error();
    ASSERT_TRUE(browser.WaitFor("document.body.dataset.box === '0'")) << browser.Error();
    EXPECT_EQ(browser.Evaluate(ValueOf(Control(10))), "1");

    // Leaving the edit stores what was typed, clamped by the page.
    ASSERT_TRUE(browser.Click(Control(10))) << browser.Error();
    ASSERT_TRUE(browser.Type("5000")) << browser.Error();
    ASSERT_TRUE(browser.WaitFor(ValueOf(Control(10)) + " === '15000'")) << browser.Error();
    ASSERT_TRUE(browser.Click(Control(17))) << browser.Error();
    ASSERT_TRUE(browser.WaitFor(ValueOf(Control(10)) + " === '999'")) << browser.Error();
    // That click reached the page at its point, in the page's pixels.
    EXPECT_TRUE(browser.WaitFor("/^\\d+,\\d+$/.test(document.querySelector('" + Control(17) +
                                "').textContent)"))
        << browser.Error();
    ASSERT_TRUE(CloseSheet(browser, "cancel"));
    Stop(environment, browser);
  }

  SheetsWebEnvironment environment;
  HeadlessBrowser browser;
  ASSERT_TRUE(Start(environment, browser, "office-mono"));
  ASSERT_TRUE(OpenSheet(browser, "document"));
  ASSERT_EQ(TabTexts(browser), "Finishing|Effects|Paper|Destination|Basics");
  ASSERT_TRUE(ShowTab(browser, 5, 1050));
  ASSERT_TRUE(ClickForDialogs(browser, Control(1050), 1));
  EXPECT_EQ(browser.Evaluate("document.querySelector('.dialog-frame h3').textContent"), "About");
  // The logo, drawn through its mask into the item's pixels.
  EXPECT_TRUE(browser.WaitFor("(() => { const image = document.querySelector('" +
                              DialogControl(11525, "img") +
                              "'); return image !== null && image.complete && "
                              "image.naturalWidth === 120 && image.naturalHeight === 80; })()"))
      << browser.Error();
  ASSERT_TRUE(ClickForDialogs(browser, DialogControl(1), 0));
  ASSERT_TRUE(CloseSheet(browser, "cancel"));
  Stop(environment, browser);
}

}  // namespace

namespace {

// Chooses the entry of a list (a <select>) whose text is `text`, as a
// person does from its drop-down.
std::string ChooseByText(const std::string& selector, const std::string& text) {
  return "(() => { const list = document.querySelector('" + selector +
         "'); const option = Array.from(list.options).find(o => o.textContent === '" + text +
         "'); if (!option) return false; list.value = option.value; "
         "list.dispatchEvent(new Event('change')); return true; })()";
}

// A person on office-mono sets 3 copies and landscape turned by 180 degrees
// on the basics page, stores a custom size of 8.5 x 5.5 inches in its dialog and uses it, and
// picks manual feed (the paper-source rule keeps the cassettes to standard
// sizes); on the device sheet the 500-sheet drawer and the duplex
// unit are installed and applied. The printer's data holds them, and the job
// zrprint prints with the sheet's record carries the rest.
TEST_F(ZrSheetsBrowserTest, CopiesOrientationCustomSizeAndTrayChosenOnShippedPagesArePrinted) {
  SheetsWebEnvironment environment;
  HeadlessBrowser browser;
  ASSERT_TRUE(Start(environment, browser, "office-mono"));
  ASSERT_TRUE(OpenSheet(browser, "document"));
  ASSERT_EQ(TabTexts(browser), "Finishing|Effects|Paper|Destination|Basics");

  // Basics: the copies typed, stored when the edit is left for the
  // landscape button; the page turned by 180 degrees.
  ASSERT_TRUE(ShowTab(browser, 5, 1021));
  ASSERT_TRUE(browser.Click(Control(1021))) << browser.Error();
  ASSERT_TRUE(
      browser.Evaluate("document.querySelector('" + Control(1021) + "').select()").is_null());
  ASSERT_TRUE(browser.Type("3")) << browser.Error();
  ASSERT_TRUE(browser.Click(Control(1032, "input"))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor("document.querySelector('" + Control(1032, "input") + "').checked"))
      << browser.Error();
  ASSERT_TRUE(browser.WaitFor(ValueOf(Control(1021)) + " === '3'")) << browser.Error();
  ASSERT_TRUE(browser.Click(Control(1033, "input"))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor("document.querySelector('" + Control(1033, "input") + "').checked"))
      << browser.Error();

  // Paper: the custom size dialog, a size stored under a name and used.
  ASSERT_TRUE(ShowTab(browser, 3, 2016));
  ASSERT_TRUE(ClickForDialogs(browser, Control(2016), 1));
  const auto typeInto = [&](const std::string& selector, const std::string& text) {
    if (!browser.Click(selector)) return false;
    browser.Evaluate("document.querySelector('" + selector + "').select()");
    return browser.Type(text) && browser.WaitFor(ValueOf(selector) + " === '" + text + "'");
  };
  ASSERT_TRUE(typeInto(DialogControl(2050, "input"), "Half Letter")) << browser.Error();
  ASSERT_TRUE(typeInto(DialogControl(11411), "8.50")) << browser.Error();
  ASSERT_TRUE(typeInto(DialogControl(11421), "5.50")) << browser.Error();
  const std::string saveText = "document.querySelector('" + DialogControl(2051) + "').textContent";
  const Json before = browser.Evaluate(saveText);
  ASSERT_TRUE(browser.Click(DialogControl(2051))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor(saveText + " !== " + before.dump()))
      << browser.Error() << " (stored: the action changes)";
  ASSERT_TRUE(ClickForDialogs(browser, DialogControl(8), 0));
  EXPECT_TRUE(browser.WaitFor("(() => { const list = document.querySelector('" + Control(2015) +
                              "'); return list.options[list.selectedIndex].textContent === "
                              "'Half Letter'; })()"))
      << browser.Error();
  ASSERT_EQ(browser.Evaluate(ChooseByText(Control(2020), "Manual feed")), Json(true));
  ASSERT_TRUE(browser.WaitFor("(() => { const list = document.querySelector('" + Control(2020) +
                              "'); return list.options[list.selectedIndex].textContent === "
                              "'Manual feed'; })()"))
      << browser.Error();
  ASSERT_TRUE(CloseSheet(browser, "ok"));

  // The device sheet: the 500-sheet drawer and the duplex unit installed
  // and applied. Without a status agent the update button stays disabled.
  ASSERT_TRUE(OpenSheet(browser, "device"));
  ASSERT_EQ(TabTexts(browser), "Paper Trays|Device Settings");
  ASSERT_TRUE(ShowTab(browser, 2, 7037));
  EXPECT_EQ(browser.Evaluate("document.querySelector('" + Control(7052) + "').disabled"),
            Json(true));
  ASSERT_EQ(browser.Evaluate(ChooseByText(Control(7037), "Tray 3 (500-sheet drawer)")), Json(true));
  ASSERT_TRUE(browser.WaitFor("(() => { const list = document.querySelector('" + Control(7037) +
                              "'); return list.selectedIndex > 0; })()"))
      << browser.Error();
  // The shipped models have the duplex unit installed: cleared and ticked
  // again, it stays so.
  ASSERT_EQ(browser.Evaluate("document.querySelector('" + Control(7023, "input") + "').checked"),
            Json(true));
  for (const char* state : {"!", ""}) {
    ASSERT_TRUE(browser.Click(Control(7023, "input"))) << browser.Error();
    ASSERT_TRUE(browser.WaitFor(std::string(state) + "document.querySelector('" +
                                Control(7023, "input") + "').checked"))
        << browser.Error();
  }
  ASSERT_TRUE(ApplyAndClose(browser)) << browser.Error();
  Stop(environment, browser);

  // The installed options, read back from the printer's data.
  std::unique_ptr<GAttributeComposite> options = InstalledOptions(environment, u"office-mono");
  ASSERT_NE(options, nullptr);
  auto* drawer = dynamic_cast<GStringAttribute*>(options->FindById(315));
  ASSERT_NE(drawer, nullptr);
  EXPECT_STREQ(drawer->GetValue().data(), "AX211");
  auto* duplexUnit = dynamic_cast<GValueAttribute*>(options->FindById(308));
  ASSERT_NE(duplexUnit, nullptr);
  EXPECT_EQ(duplexUnit->GetValue(), 1);

  std::string bytes, printing;
  ASSERT_TRUE(PrintOffice(environment, true, &bytes, &printing)) << printing;
  const size_t language = bytes.find("@PJL ENTER LANGUAGE=PCLXL\r\n");
  ASSERT_NE(language, std::string::npos);
  const std::string header = bytes.substr(0, language);
  EXPECT_NE(header.find("@PJL SET PAPER=CUSTOM\r\n"), std::string::npos) << header;
  XLJob xl = DecodeXL(bytes);
  ASSERT_TRUE(xl.error.empty()) << xl.error;
  int pages = 0;
  for (const XLOperator& op : xl.operators) {
    if (op.code == xl::kBeginPage) {
      ++pages;
      EXPECT_EQ(op.Number(xl::kOrientation), 3) << "reverse landscape";
      // The source goes with the first page; the next ones keep it.
      if (pages == 1) {
        EXPECT_EQ(op.Number(xl::kMediaSource), 2) << "manual feed";
      }
      ASSERT_TRUE(op.Has(xl::kCustomMediaSize)) << "the custom size";
      EXPECT_NEAR(op.Number(xl::kCustomMediaSize, 0), 5.5, 0.01);
      EXPECT_NEAR(op.Number(xl::kCustomMediaSize, 1), 8.5, 0.01);
    }
    if (op.code == xl::kEndPage) {
      EXPECT_EQ(op.Number(xl::kPageCopies), 3) << "copies";
    }
  }
  EXPECT_EQ(pages, 2);
}

}  // namespace

namespace {

// The text of the selected entry of the list `selector` finds.
std::string SelectedText(const std::string& selector) {
  return "(() => { const list = document.querySelector('" + selector +
         "'); return list.selectedIndex < 0 ? '' : "
         "list.options[list.selectedIndex].textContent; })()";
}

std::string IsChecked(const std::string& selector) {
  return "document.querySelector('" + selector + "').checked";
}

// A drawing script of `pages` pages of one bar each, titled `title`.
std::string BarPagesScript(const std::string& title, int pages) {
  std::string script = R"({"title": ")" + title + R"(", "pages": [)";
  for (int page = 0; page < pages; ++page) {
    if (page > 0) script += ",";
    script += R"({"operations": [{"op": "rectangle", "rect": [20, 20, 92, 27], )"
              R"("brush": {"color": "#000000"}}]})";
  }
  return script + "]}";
}

// The logical pages on each sheet of a PCL XL job, and the frames drawn
// round them: a page set at a scale other than 1 is a logical page, a
// rectangle drawn at scale 1 after one is its frame.
struct SheetLayout {
  int pages = 0;
  int frames = 0;
};

std::vector<SheetLayout> SheetLayouts(const XLJob& job) {
  std::vector<SheetLayout> sheets;
  bool scaled = false;
  for (const XLOperator& op : job.operators) {
    if (op.code == xl::kBeginPage) {
      sheets.emplace_back();
      scaled = false;
    } else if (op.code == xl::kSetPageScale && !sheets.empty()) {
      scaled = op.Number(xl::kPageScale, 0) != 1.0;
      if (scaled) ++sheets.back().pages;
    } else if (op.code == xl::kRectanglePath && !sheets.empty() && !scaled &&
               sheets.back().pages > 0) {
      ++sheets.back().frames;
    }
  }
  return sheets;
}

// On office-mono a person keeps the duplex unit, installs the printer's disk
// and the AX205 stapler on the device sheet; on the document sheet prints on
// both sides flipped up (short-edge binding), four pages per sheet (typed
// as three, which a message box says is moved to four) with borders,
// stapled, at 1200 dpi (quality details) as a private held job with a PIN.
// The job's header and its sheets carry all of it. Then "Labels" asks to
// turn two-sided printing off: Cancel keeps the media, OK turns it off and
// the indicator beside two-sided printing says why.
TEST_F(ZrSheetsBrowserTest, FinishingQualityAndPrivateRetentionChosenOnShippedPagesArePrinted) {
  SheetsWebEnvironment environment;
  HeadlessBrowser browser;
  ASSERT_TRUE(Start(environment, browser, "office-mono"));

  // The device sheet: the duplex unit stays, the AX205 stapler is chosen and
  // the disk installed in the options dialog.
  ASSERT_TRUE(OpenSheet(browser, "device"));
  ASSERT_TRUE(ShowTab(browser, 2, 7033));
  EXPECT_EQ(browser.Evaluate(IsChecked(Control(7023, "input"))), Json(true));
  ASSERT_EQ(browser.Evaluate(ChooseByText(Control(7033), "Stapler (500 sheets)")), Json(true));
  ASSERT_TRUE(browser.WaitFor(SelectedText(Control(7033)) + " === 'Stapler (500 sheets)'"))
      << browser.Error();
  ASSERT_TRUE(ClickForDialogs(browser, Control(7049), 1));
  EXPECT_EQ(browser.Evaluate("document.querySelector('.dialog-frame h3').textContent"),
            "More Options");
  ASSERT_TRUE(browser.Click(DialogControl(7046, "input"))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor(IsChecked(DialogControl(7046, "input")) + " && " +
                              IsChecked(DialogControl(7061, "input"))))
      << browser.Error();
  ASSERT_TRUE(ClickForDialogs(browser, DialogControl(1), 0));
  ASSERT_TRUE(ApplyAndClose(browser)) << browser.Error();

  // The document sheet, finishing page: two-sided flipped up, four pages per
  // sheet (typed, stored when the edit is left for the borders), stapled.
  ASSERT_TRUE(OpenSheet(browser, "document"));
  ASSERT_EQ(TabTexts(browser), "Finishing|Effects|Paper|Destination|Basics");
  ASSERT_TRUE(ShowTab(browser, 1, 3011));
  for (int item : {3011, 3012}) {
    ASSERT_TRUE(browser.Click(Control(item, "input"))) << browser.Error();
    ASSERT_TRUE(browser.WaitFor(IsChecked(Control(item, "input")))) << browser.Error();
  }
  ASSERT_TRUE(browser.Click(Control(3015))) << browser.Error();
  ASSERT_TRUE(
      browser.Evaluate("document.querySelector('" + Control(3015) + "').select()").is_null());
  ASSERT_TRUE(browser.Type("3")) << browser.Error();
  // Leaving the edit (for its label) stores the number, three moved to four
  // with a word saying so; the borders box is enabled once a sheet holds
  // more than one page.
  ASSERT_TRUE(browser.Click(Control(3017))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor("document.body.dataset.box === '1'")) << browser.Error();
  EXPECT_EQ(browser.Evaluate("document.querySelector('.box p').textContent"),
            "A sheet holds 1, 2, 4, 6, 9 or 16 pages. The number of pages per sheet is set to 4 "
            "in place of 3.");
  ASSERT_TRUE(browser.Click(".box button[data-button=\"1\"]")) << browser.Error();
  ASSERT_TRUE(browser.WaitFor("document.body.dataset.box === '0'")) << browser.Error();
  ASSERT_TRUE(browser.WaitFor(ValueOf(Control(3015)) + " === '4' && !document.querySelector('" +
                              Control(3019, "input") + "').disabled"))
      << browser.Error();
  ASSERT_TRUE(browser.Click(Control(3019, "input"))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor(IsChecked(Control(3019, "input")))) << browser.Error();
  // Stapling on the long edge of a Letter page bound on its short edge: the
  // stapler's long-edge check asks, OK keeps both.
  ASSERT_TRUE(browser.Click(Control(3027, "input"))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor("document.body.dataset.box === '1'")) << browser.Error();
  EXPECT_EQ(browser.Evaluate("document.querySelector('.box p').textContent"),
            "The output accessory cannot finish two-sided pages of this length bound on this "
            "edge. Choose OK to keep your settings, or Cancel to undo your change.");
  ASSERT_TRUE(browser.Click(".box button[data-button=\"1\"]")) << browser.Error();
  ASSERT_TRUE(browser.WaitFor("document.body.dataset.box === '0'")) << browser.Error();
  ASSERT_TRUE(browser.WaitFor(IsChecked(Control(3027, "input")))) << browser.Error();
  EXPECT_EQ(browser.Evaluate(IsChecked(Control(3012, "input"))), Json(true));

  // The quality details: 1200 dpi.
  ASSERT_TRUE(ClickForDialogs(browser, Control(3034), 1));
  ASSERT_EQ(browser.Evaluate(ChooseByText(DialogControl(9009), "1200 dpi")), Json(true));
  ASSERT_TRUE(browser.WaitFor(SelectedText(DialogControl(9009)) + " === '1200 dpi'"))
      << browser.Error();
  ASSERT_TRUE(ClickForDialogs(browser, DialogControl(1), 0));

  // Destination: a private job with its PIN in the retention dialog.
  ASSERT_TRUE(ShowTab(browser, 4, 4019));
  ASSERT_TRUE(ClickForDialogs(browser, Control(4019), 1));
  ASSERT_TRUE(browser.Click(DialogControl(11007, "input"))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor(IsChecked(DialogControl(11007, "input")) +
                              " && !document.querySelector('" + DialogControl(11011) +
                              "').disabled"))
      << browser.Error();
  ASSERT_TRUE(browser.Click(DialogControl(11011))) << browser.Error();
  ASSERT_TRUE(browser.Evaluate("document.querySelector('" + DialogControl(11011) + "').select()")
                  .is_null());
  ASSERT_TRUE(browser.Type("4711")) << browser.Error();
  ASSERT_TRUE(browser.WaitFor(ValueOf(DialogControl(11011)) + " === '4711'")) << browser.Error();
  ASSERT_TRUE(ClickForDialogs(browser, DialogControl(1), 0));
  ASSERT_TRUE(CloseSheet(browser, "ok"));

  // The job, printed with the sheet's record: its header, and six pages on
  // two sides of four and two, each framed.
  const std::filesystem::path script = environment.Work() / "six.json";
  std::ofstream(script, std::ios::binary) << BarPagesScript("six pages", 6);
  std::string bytes, printing;
  ASSERT_TRUE(PrintOffice(environment, true, &bytes, &printing, script)) << printing;
  const size_t language = bytes.find("@PJL ENTER LANGUAGE=PCLXL\r\n");
  ASSERT_NE(language, std::string::npos);
  const std::string header = bytes.substr(0, language);
  for (const char* line :
       {"DUPLEX=ON", "BINDING=SHORTEDGE", "RET=OFF", "RESOLUTION=1200", "HOLD=ON",
        "HOLDTYPE=PRIVATE", "HOLDKEY=\"4711\"", "FINISH=STAPLE", "STAPLEOPTION=ONE"})
    EXPECT_NE(header.find(std::string("@PJL SET ") + line + "\r\n"), std::string::npos)
        << line << " in\n"
        << header;
  const XLJob xl = DecodeXL(bytes);
  ASSERT_TRUE(xl.error.empty()) << xl.error;
  const std::vector<SheetLayout> sheets = SheetLayouts(xl);
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].pages, 4);
  EXPECT_EQ(sheets[0].frames, 4);
  EXPECT_EQ(sheets[1].pages, 2);
  EXPECT_EQ(sheets[1].frames, 2);

  // Labels on the stapled two-sided job, which lies in the stapler's bin:
  // the bin, two-sided printing and the stapler each ask in turn. Cancel at
  // the first keeps the media; OK to all sends the labels to the standard
  // bin unstapled and one-sided, and the two-sided indicator says why.
  ASSERT_TRUE(OpenSheet(browser, "document"));
  ASSERT_TRUE(ShowTab(browser, 3, 2018));
  const Json media = browser.Evaluate(SelectedText(Control(2018)));
  ASSERT_TRUE(media.is_string());
  ASSERT_NE(media, "Labels");
  const std::string boxText = "document.querySelector('.box p').textContent";
  const char* const questions[] = {
      "The output accessory's bins cannot take this media type. Choose OK to use the standard "
      "output bin, or Cancel to undo your change.",
      "Two-sided printing is not available with this media type. Do you want to turn "
      "two-sided printing off?",
      "The output accessory cannot finish this media type. Choose OK to turn finishing off, or "
      "Cancel to undo your change."};
  for (int answer : {2, 1}) {
    ASSERT_EQ(browser.Evaluate(ChooseByText(Control(2018), "Labels")), Json(true));
    for (const char* question : questions) {
      // The next box takes the answered one's place: wait for its text.
      EXPECT_TRUE(browser.WaitFor("document.body.dataset.box === '1' && " + boxText +
                                  " === " + Json(question).dump()))
          << browser.Error() << "; the box says " << browser.Evaluate(boxText);
      ASSERT_TRUE(browser.Click(".box button[data-button=\"" + std::to_string(answer) + "\"]"))
          << browser.Error();
      if (answer == 2) break;
    }
    ASSERT_TRUE(browser.WaitFor("document.body.dataset.box === '0'")) << browser.Error();
    EXPECT_EQ(browser.Evaluate(SelectedText(Control(2018))), answer == 2 ? media : Json("Labels"));
  }
  ASSERT_TRUE(ShowTab(browser, 1, 3011));
  EXPECT_EQ(browser.Evaluate(IsChecked(Control(3011, "input"))), Json(false));
  ASSERT_TRUE(browser.Click(Control(3013))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor("document.body.dataset.box === '1'")) << browser.Error();
  EXPECT_EQ(browser.Evaluate(boxText),
            "Two-sided printing is not available for the selected media type.");
  ASSERT_TRUE(browser.Click(".box button[data-button=\"1\"]")) << browser.Error();
  ASSERT_TRUE(browser.WaitFor("document.body.dataset.box === '0'")) << browser.Error();
  ASSERT_TRUE(CloseSheet(browser, "cancel"));
  Stop(environment, browser);

  // The installed options, read back from the printer's data.
  std::unique_ptr<GAttributeComposite> options = InstalledOptions(environment, u"office-mono");
  ASSERT_NE(options, nullptr);
  auto* accessory = dynamic_cast<GStringAttribute*>(options->FindById(316));
  ASSERT_NE(accessory, nullptr);
  EXPECT_STREQ(accessory->GetValue().data(), "AX205");
  for (int32_t id : {308, 239, 520}) {
    auto* installed = dynamic_cast<GValueAttribute*>(options->FindById(id));
    ASSERT_NE(installed, nullptr) << id;
    EXPECT_EQ(installed->GetValue(), 1) << id;
  }
}

}  // namespace

namespace {

// The sheet the page preview `selector` shows, walked along its black frame
// from the first black pixel of the picture's middle column: [left, top,
// width, height], or null before the picture is decoded.
std::string PreviewSheet(const std::string& selector) {
  return "(() => { const image = document.querySelector('" + selector +
         "'); if (image === null || !image.complete || image.naturalWidth === 0) return null; "
         "const canvas = document.createElement('canvas'); const w = canvas.width = "
         "image.naturalWidth; const h = canvas.height = image.naturalHeight; "
         "const context = canvas.getContext('2d'); context.drawImage(image, 0, 0); "
         "const data = context.getImageData(0, 0, w, h).data; "
         "const black = (x, y) => { const i = (y * w + x) * 4; "
         "return data[i] === 0 && data[i + 1] === 0 && data[i + 2] === 0; }; "
         "const middle = Math.floor(w / 2); let top = 0; "
         "while (top < h && !black(middle, top)) ++top; if (top === h) return null; "
         "let left = middle; while (left > 0 && black(left - 1, top)) --left; "
         "let right = middle; while (right + 1 < w && black(right + 1, top)) ++right; "
         "let bottom = top; while (bottom + 1 < h && black(left, bottom + 1)) ++bottom; "
         "return [left, top, right - left + 1, bottom - top + 1]; })()";
}

// Keeps the preview's pixels in the page (as window.zrKept) to compare with
// later; true once kept.
std::string KeepPreview(const std::string& selector) {
  return "(() => { const image = document.querySelector('" + selector +
         "'); if (image === null || !image.complete || image.naturalWidth === 0) return false; "
         "const canvas = document.createElement('canvas'); canvas.width = image.naturalWidth; "
         "canvas.height = image.naturalHeight; const context = canvas.getContext('2d'); "
         "context.drawImage(image, 0, 0); window.zrKept = Array.from(context.getImageData(0, 0, "
         "canvas.width, canvas.height).data); return true; })()";
}

// The pixels of the preview that changed since KeepPreview inside the upper
// and the lower half of the sheet [left, top, width, height].
std::string ChangedByHalf(const std::string& selector, const Json& sheet) {
  return "(() => { const image = document.querySelector('" + selector +
         "'); if (image === null || !image.complete || image.naturalWidth === 0) return null; "
         "const canvas = document.createElement('canvas'); const w = canvas.width = "
         "image.naturalWidth; canvas.height = image.naturalHeight; "
         "const context = canvas.getContext('2d'); context.drawImage(image, 0, 0); "
         "const data = context.getImageData(0, 0, w, canvas.height).data; "
         "const sheet = " +
         sheet.dump() +
         "; const counts = [0, 0]; "
         "for (let y = sheet[1] + 1; y < sheet[1] + sheet[3] - 1; ++y) "
         "for (let x = sheet[0] + 1; x < sheet[0] + sheet[2] - 1; ++x) { "
         "const i = (y * w + x) * 4; if (data[i] !== window.zrKept[i] || data[i + 1] !== "
         "window.zrKept[i + 1] || data[i + 2] !== window.zrKept[i + 2]) "
         "++counts[y < sheet[1] + sheet[3] / 2 ? 0 : 1]; } return counts; })()";
}

// The texts drawn on each sheet of a PCL XL job, as their character codes.
std::vector<std::vector<std::vector<double>>> TextsBySheet(const XLJob& job) {
  std::vector<std::vector<std::vector<double>>> sheets;
  for (const XLOperator& op : job.operators) {
    if (op.code == xl::kBeginPage) sheets.emplace_back();
    if (op.code != xl::kText || sheets.empty()) continue;
    const auto found = op.attributes.find(xl::kTextData);
    if (found != op.attributes.end()) sheets.back().push_back(found->second.numbers);
  }
  return sheets;
}

// On office-colour a person installs the AX211 drawer on the device sheet;
// on the document sheet the colour page's preview follows two pages per
// sheet, landscape and a new watermark "DRAFT" (bold, 200 points, at 45
// degrees, made in the watermark dialog) as they are chosen; a click on the
// drawer in the paper page's printer picture selects tray 13 and shows it
// green; the settings are stored as the quick set "Draft 2-up". The job printed with
// the sheet's record has two pages on each sheet and the watermark on each
// page; a new sheet lists the quick set, and choosing it after the factory
// defaults brings those settings back.
TEST_F(ZrSheetsBrowserTest, PreviewWatermarkQuickSetAndDrawerChosenOnShippedPagesArePrinted) {
  SheetsWebEnvironment environment;
  HeadlessBrowser browser;
  ASSERT_TRUE(Start(environment, browser, "office-colour"));

  // The device sheet: the AX211 drawer installed and applied.
  ASSERT_TRUE(OpenSheet(browser, "device"));
  ASSERT_TRUE(ShowTab(browser, 2, 7037));
  ASSERT_EQ(browser.Evaluate(ChooseByText(Control(7037), "Tray 3 (500-sheet drawer)")), Json(true));
  ASSERT_TRUE(browser.WaitFor(SelectedText(Control(7037)) + " === 'Tray 3 (500-sheet drawer)'"))
      << browser.Error();
  ASSERT_TRUE(ApplyAndClose(browser)) << browser.Error();

  ASSERT_TRUE(OpenSheet(browser, "document"));
  ASSERT_EQ(TabTexts(browser), "Finishing|Effects|Paper|Destination|Basics|Colour");
  const std::string preview = Control(1070, "img");
  const std::string sheet = PreviewSheet(preview);
  const std::string tall =
      "(() => { const s = " + sheet + "; return s !== null && s[3] > s[2]; })()";
  const std::string wide =
      "(() => { const s = " + sheet + "; return s !== null && s[2] > s[3]; })()";

  // One portrait page: a tall sheet. Two pages per sheet turn it; landscape
  // turns it back.
  ASSERT_TRUE(ShowTab(browser, 6, 1070));
  ASSERT_TRUE(browser.WaitFor(tall)) << browser.Error() << ": " << browser.Evaluate(sheet);
  ASSERT_TRUE(ShowTab(browser, 1, 3015));
  ASSERT_TRUE(browser.Click(Control(3015))) << browser.Error();
  ASSERT_TRUE(
      browser.Evaluate("document.querySelector('" + Control(3015) + "').select()").is_null());
  ASSERT_TRUE(browser.Type("2")) << browser.Error();
  ASSERT_TRUE(browser.Click(Control(3017))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor(ValueOf(Control(3015)) + " === '2'")) << browser.Error();
  ASSERT_TRUE(ShowTab(browser, 6, 1070));
  EXPECT_TRUE(browser.WaitFor(wide)) << browser.Error() << ": " << browser.Evaluate(sheet);
  ASSERT_TRUE(ShowTab(browser, 5, 1032));
  ASSERT_TRUE(browser.Click(Control(1032, "input"))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor(IsChecked(Control(1032, "input")))) << browser.Error();
  ASSERT_TRUE(ShowTab(browser, 6, 1070));
  EXPECT_TRUE(browser.WaitFor(tall)) << browser.Error() << ": " << browser.Evaluate(sheet);
  const Json landscapeSheet = browser.Evaluate(sheet);
  ASSERT_TRUE(landscapeSheet.is_array());
  ASSERT_EQ(browser.Evaluate(KeepPreview(preview)), Json(true));

  // The watermark dialog: a new watermark "DRAFT", bold, at 45 degrees.
  ASSERT_TRUE(ShowTab(browser, 2, 6013));
  ASSERT_TRUE(ClickForDialogs(browser, Control(6013), 1));
  EXPECT_EQ(browser.Evaluate("document.querySelector('.dialog-frame h3').textContent"),
            "Watermark Details");
  ASSERT_TRUE(browser.Click(DialogControl(5003))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor(ValueOf(DialogControl(5006)) + " !== ''")) << browser.Error();
  ASSERT_TRUE(browser.Click(DialogControl(5006))) << browser.Error();
  ASSERT_TRUE(
      browser.Evaluate("document.querySelector('" + DialogControl(5006) + "').select()").is_null());
  ASSERT_TRUE(browser.Type("DRAFT")) << browser.Error();
  ASSERT_TRUE(browser.WaitFor(ValueOf(DialogControl(5006)) + " === 'DRAFT' && " +
                              SelectedText(DialogControl(5002)) + ".startsWith('DRAFT')"))
      << browser.Error();
  ASSERT_EQ(browser.Evaluate(ChooseByText(DialogControl(5019), "Bold")), Json(true));
  ASSERT_TRUE(browser.WaitFor(SelectedText(DialogControl(5019)) + " === 'Bold'"))
      << browser.Error();
  // Large enough to show round the page numbers on the preview's pages.
  ASSERT_TRUE(browser.Click(DialogControl(5016))) << browser.Error();
  ASSERT_TRUE(
      browser.Evaluate("document.querySelector('" + DialogControl(5016) + "').select()").is_null());
  ASSERT_TRUE(browser.Type("200")) << browser.Error();
  ASSERT_TRUE(browser.Click(DialogControl(5021, "input"))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor(IsChecked(DialogControl(5021, "input")))) << browser.Error();
  ASSERT_TRUE(browser.Click(DialogControl(5022))) << browser.Error();
  ASSERT_TRUE(
      browser.Evaluate("document.querySelector('" + DialogControl(5022) + "').select()").is_null());
  ASSERT_TRUE(browser.Type("45")) << browser.Error();
  // Leaving the field stores the angle.
  ASSERT_TRUE(browser.Click(DialogControl(5910))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor(ValueOf(DialogControl(5022)) + " === '45' && " +
                              IsChecked(DialogControl(5021, "input"))))
      << browser.Error();
  const Json created = browser.Evaluate(SelectedText(DialogControl(5002)));
  ASSERT_TRUE(created.is_string());
  const std::string name = created.get<std::string>();
  ASSERT_TRUE(ClickForDialogs(browser, DialogControl(1), 0));
  if (browser.Evaluate(SelectedText(Control(6011))) != Json(name)) {
    ASSERT_EQ(browser.Evaluate(ChooseByText(Control(6011), name)), Json(true));
  }
  ASSERT_TRUE(browser.WaitFor(SelectedText(Control(6011)) + " === '" + name + "'"))
      << browser.Error();
  // Opened again, the dialog shows what was stored; Cancel keeps it.
  ASSERT_TRUE(ClickForDialogs(browser, Control(6013), 1));
  EXPECT_EQ(browser.Evaluate(SelectedText(DialogControl(5002))), Json(name));
  EXPECT_EQ(browser.Evaluate(ValueOf(DialogControl(5006))), "DRAFT");
  EXPECT_EQ(browser.Evaluate(SelectedText(DialogControl(5019))), "Bold");
  EXPECT_EQ(browser.Evaluate(IsChecked(DialogControl(5021, "input"))), Json(true));
  EXPECT_EQ(browser.Evaluate(ValueOf(DialogControl(5022))), "45");
  EXPECT_EQ(browser.Evaluate(ValueOf(DialogControl(5016))), "200");
  ASSERT_TRUE(ClickForDialogs(browser, DialogControl(2), 0));
  EXPECT_EQ(browser.Evaluate(SelectedText(Control(6011))), Json(name));
  // The preview: the watermark on both pages of the sheet.
  ASSERT_TRUE(ShowTab(browser, 6, 1070));
  const std::string changed = ChangedByHalf(preview, landscapeSheet);
  EXPECT_TRUE(browser.WaitFor("(() => { const c = " + changed +
                              "; return c !== null && c[0] > 20 && c[1] > 20; })()"))
      << browser.Error() << ": " << browser.Evaluate(changed);
  const std::string shown = "document.querySelector('" + preview + "').src";
  const Json watermarked = browser.Evaluate(shown);

  // The printer picture on the paper page: a click on the drawer selects
  // tray 13, and its area turns green.
  ASSERT_TRUE(ShowTab(browser, 3, 2021));
  const std::string picture = Control(2021, "img");
  ASSERT_TRUE(browser.WaitFor(PixelOf(picture, 0, 0) + " !== null")) << browser.Error();
  const Json source = browser.Evaluate(SelectedText(Control(2020)));
  ASSERT_TRUE(browser.ClickAt(Control(2021), 120, 140)) << browser.Error();
  ASSERT_TRUE(browser.WaitFor(SelectedText(Control(2020)) + " !== " + source.dump()))
      << browser.Error();
  const Json tray = browser.Evaluate(SelectedText(Control(2020)));
  EXPECT_EQ(tray, "Tray 3");
  EXPECT_TRUE(browser.WaitFor("JSON.stringify(" + PixelOf(picture, 112, 123) + ") === '[0,255,0]'"))
      << browser.Error() << ": " << browser.Evaluate(PixelOf(picture, 112, 123));

  // The quick set, stored under its name.
  ASSERT_TRUE(browser.Click(Control(1011, "input"))) << browser.Error();
  ASSERT_TRUE(browser.Evaluate("document.querySelector('" + Control(1011, "input") + "').select()")
                  .is_null());
  ASSERT_TRUE(browser.Type("Draft 2-up")) << browser.Error();
  ASSERT_TRUE(browser.Click(Control(1012))) << browser.Error();
  const std::string listed = "Array.from(document.querySelectorAll('" + Control(1011, "option") +
                             "')).some(o => o.textContent === 'Draft 2-up')";
  ASSERT_TRUE(browser.WaitFor(listed)) << browser.Error();
  ASSERT_TRUE(CloseSheet(browser, "ok"));

  // The job: two sheets of two pages, the watermark's text on every page.
  const std::filesystem::path script = environment.Work() / "four.json";
  std::ofstream(script, std::ios::binary) << BarPagesScript("four pages", 4);
  std::string bytes, printing;
  ASSERT_TRUE(PrintOffice(environment, true, &bytes, &printing, script)) << printing;
  const XLJob xl = DecodeXL(bytes);
  ASSERT_TRUE(xl.error.empty()) << xl.error;
  const std::vector<SheetLayout> layouts = SheetLayouts(xl);
  ASSERT_EQ(layouts.size(), 2u);
  for (const SheetLayout& layout : layouts) EXPECT_EQ(layout.pages, 2);
  const auto texts = TextsBySheet(xl);
  ASSERT_EQ(texts.size(), 2u);
  for (size_t at = 0; at < texts.size(); ++at) {
    SCOPED_TRACE("sheet " + std::to_string(at + 1));
    int drafts = 0;
    for (const auto& codes : texts[at])
      if (codes == std::vector<double>{'D', 'R', 'A', 'F', 'T'}) ++drafts;
    EXPECT_EQ(drafts, 2) << ListXLJob(bytes);
  }

  // A new sheet in a new run: the quick set is listed; after the factory
  // defaults, choosing it brings its settings back.
  Stop(environment, browser);
  HeadlessBrowser again;
  std::filesystem::create_directory(environment.Work() / "again");
  ASSERT_TRUE(Start(environment, again, "", false, environment.Work() / "again"));
  ASSERT_TRUE(OpenSheet(again, "document"));
  ASSERT_TRUE(ShowTab(again, 6, 1070));
  ASSERT_TRUE(again.WaitFor(listed)) << again.Error();
  ASSERT_EQ(again.Evaluate(ChooseByText(Control(1011, "select"), "Factory Defaults")), Json(true));
  ASSERT_TRUE(again.WaitFor(tall)) << again.Error();
  ASSERT_TRUE(ShowTab(again, 5, 1032));
  EXPECT_EQ(again.Evaluate(IsChecked(Control(1032, "input"))), Json(false));
  ASSERT_EQ(again.Evaluate(ChooseByText(Control(1011, "select"), "Draft 2-up")), Json(true));
  EXPECT_TRUE(again.WaitFor(IsChecked(Control(1032, "input")))) << again.Error();
  ASSERT_TRUE(ShowTab(again, 1, 3015));
  EXPECT_EQ(again.Evaluate(ValueOf(Control(3015))), "2");
  ASSERT_TRUE(ShowTab(again, 2, 6011));
  EXPECT_EQ(again.Evaluate(SelectedText(Control(6011))), Json(name));
  ASSERT_TRUE(ShowTab(again, 3, 2020));
  EXPECT_EQ(again.Evaluate(SelectedText(Control(2020))), tray);
  // The same preview as the first sheet showed with these settings.
  ASSERT_TRUE(ShowTab(again, 6, 1070));
  EXPECT_TRUE(again.WaitFor(shown + " === " + watermarked.dump())) << again.Error();
  ASSERT_TRUE(CloseSheet(again, "cancel"));
  Stop(environment, again);
}

// Text typed faster than the answers come, into the custom size's name and
// width and into the quick set's name: each answer to an earlier key comes
// while later keys are typed. Every edit ends with exactly the keys typed
// and the caret where they left it; the custom size is stored and printed
// at the size typed, and the quick set under the name typed.
TEST_F(ZrSheetsBrowserTest, TextTypedFasterThanTheAnswersComeStaysAsTyped) {
  SheetsWebEnvironment environment;
  HeadlessBrowser browser;
  ASSERT_TRUE(Start(environment, browser, "office-mono"));
  ASSERT_TRUE(OpenSheet(browser, "document"));
  ASSERT_TRUE(ShowTab(browser, 3, 2016));
  ASSERT_TRUE(ClickForDialogs(browser, Control(2016), 1));

  // Selects the text of the edit `selector` finds, then presses `keys` with
  // the answers held: after each character but the first, one answer is let
  // through, and the rest once all keys are pressed.
  const auto typeAsAnswersCome = [&](const std::string& selector,
                                     const std::vector<std::string>& keys) {
    if (!browser.Click(selector) || !browser.WaitFor("true")) return false;
    browser.Evaluate("document.querySelector('" + selector + "').select()");
    if (!browser.HoldAnswers()) return false;
    bool first = true;
    for (const std::string& key : keys) {
      if (key == "ArrowLeft") {
        if (!browser.Press(key, 37)) return false;
        continue;
      }
      if (!browser.TypeKeys(key) || (!first && !browser.LetAnswerThrough())) return false;
      first = false;
    }
    return browser.LetAnswersFlow();
  };
  // The edit's text and its selection, once the page waits for no answer.
  const auto shown = [&](const std::string& selector) {
    browser.WaitFor("true");
    return browser.Evaluate("(() => { const e = document.querySelector('" + selector +
                            "'); return [e.value, e.selectionStart, e.selectionEnd, "
                            "document.activeElement === e]; })()");
  };

  const std::string name = DialogControl(2050, "input");
  ASSERT_TRUE(typeAsAnswersCome(
      name, {"P", "o", "s", "t", "a", "r", "d", "ArrowLeft", "ArrowLeft", "ArrowLeft", "c"}))
      << browser.Error();
  EXPECT_EQ(shown(name), Json({"Postcard", 5, 5, true}));
  const std::string width = DialogControl(11411);
  ASSERT_TRUE(typeAsAnswersCome(width, {"4", ".", "2", "5"})) << browser.Error();
  EXPECT_EQ(shown(width), Json({"4.25", 4, 4, true}));
  // The height at full speed, the answers as they come.
  const std::string height = DialogControl(11421);
  ASSERT_TRUE(browser.Click(height)) << browser.Error();
  browser.Evaluate("document.querySelector('" + height + "').select()");
  ASSERT_TRUE(browser.TypeKeys("6.00")) << browser.Error();
  EXPECT_EQ(shown(height), Json({"6.00", 4, 4, true}));
  EXPECT_EQ(shown(name)[0], "Postcard");
  EXPECT_EQ(shown(width)[0], "4.25");

  const std::string saveText = "document.querySelector('" + DialogControl(2051) + "').textContent";
  const Json before = browser.Evaluate(saveText);
  ASSERT_TRUE(browser.Click(DialogControl(2051))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor(saveText + " !== " + before.dump())) << browser.Error();
  ASSERT_TRUE(ClickForDialogs(browser, DialogControl(8), 0));
  EXPECT_TRUE(browser.WaitFor(SelectedText(Control(2015)) + " === 'Postcard'"))
      << browser.Error() << ": " << browser.Evaluate(SelectedText(Control(2015)));

  // The quick set's name over the one it shows.
  const std::string quickSet = Control(1011, "input");
  ASSERT_TRUE(typeAsAnswersCome(quickSet, {"M", "y", " ", "c", "a", "r", "d", "s"}))
      << browser.Error();
  EXPECT_EQ(shown(quickSet), Json({"My cards", 8, 8, true}));
  ASSERT_TRUE(browser.Click(Control(1012))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor("Array.from(document.querySelectorAll('" + Control(1011, "option") +
                              "')).some(o => o.textContent === 'My cards')"))
      << browser.Error() << ": "
      << browser.Evaluate("Array.from(document.querySelectorAll('" + Control(1011, "option") +
                          "')).map(o => o.textContent).join('|')");
  ASSERT_TRUE(CloseSheet(browser, "ok"));
  Stop(environment, browser);

  // The job: every page on the custom size typed.
  std::string bytes, printing;
  ASSERT_TRUE(PrintOffice(environment, true, &bytes, &printing)) << printing;
  XLJob xl = DecodeXL(bytes);
  ASSERT_TRUE(xl.error.empty()) << xl.error;
  int pages = 0;
  for (const XLOperator& op : xl.operators) {
    if (op.code != xl::kBeginPage) continue;
    ++pages;
    ASSERT_TRUE(op.Has(xl::kCustomMediaSize)) << "the custom size";
    EXPECT_NEAR(op.Number(xl::kCustomMediaSize, 0), 4.25, 0.01);
    EXPECT_NEAR(op.Number(xl::kCustomMediaSize, 1), 6.0, 0.01);
  }
  EXPECT_EQ(pages, 2);
}

// The driver's Open dialog in the browser: the listing of --files without
// hidden files, a name above the folder refused, two files picked with a
// click and a control-click.
TEST_F(ZrSheetsBrowserTest, TheOpenDialogPicksFilesInsideItsFolder) {
  SheetsWebEnvironment environment;
  namespace fs = std::filesystem;
  const fs::path files = environment.Files();
  fs::create_directories(files / "sub");
  for (const char* name : {"ARIAL.PFM", "times.pfm", ".dot.pfm", "hidden.pfm"})
    std::ofstream(files / name) << name;
  std::ofstream(environment.Work() / "secret.pfm") << "outside";
  fs::create_symlink(environment.Work() / "secret.pfm", files / "link-out.pfm");
  const std::u16string hidden = RWUtf8ToUtf16((files / "hidden.pfm").string());
  ASSERT_TRUE(SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN));

  HeadlessBrowser browser;
  ASSERT_TRUE(Start(environment, browser));
  ASSERT_TRUE(OpenSheet(browser, "device"));
  ASSERT_TRUE(ClickForDialogs(browser, Control(25), 1));
  const std::string options =
      "[...document.querySelectorAll('" + DialogControl(1120, "option") + "')]";
  EXPECT_EQ(browser.Evaluate(options + ".map(o => o.textContent).join('|')"),
            "sub\\|ARIAL.PFM|times.pfm");
  // The list of file types is drawn closed, one line high like the name's
  // edit, not at the height its template gives it open.
  const auto drawnHeight = [&](int id) {
    return browser.Evaluate("document.querySelector('" + DialogControl(id) +
                            "').getBoundingClientRect().height");
  };
  EXPECT_EQ(drawnHeight(1136), drawnHeight(1152));

  // A name above the folder: refused, the dialog stays.
  ASSERT_TRUE(browser.Click(DialogControl(1152))) << browser.Error();
  ASSERT_TRUE(browser.Type("../secret.pfm")) << browser.Error();
  ASSERT_TRUE(browser.WaitFor(ValueOf(DialogControl(1152)) + " === '../secret.pfm'"))
      << browser.Error();
  ASSERT_TRUE(browser.Click(DialogControl(1))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor("document.querySelector('" + DialogControl(1089) +
                              "').textContent === \"'../secret.pfm' is not a file in this "
                              "folder.\""))
      << browser.Error();
  EXPECT_EQ(browser.Evaluate("document.body.dataset.dialogs"), "1");

  // A click and a control-click pick two files; Open hands them to the page.
  ASSERT_TRUE(browser.Click(DialogControl(1120, "option:nth-child(2)"))) << browser.Error();
  ASSERT_TRUE(
      browser.WaitFor(options + ".filter(o => o.selected).map(o => o.value).join() === '1'"))
      << browser.Error();
  ASSERT_TRUE(browser.Click(DialogControl(1120, "option:nth-child(3)"), 2)) << browser.Error();
  ASSERT_TRUE(
      browser.WaitFor(options + ".filter(o => o.selected).map(o => o.value).join() === '1,2'"))
      << browser.Error();
  ASSERT_TRUE(ClickForDialogs(browser, DialogControl(1), 0));
  EXPECT_EQ(browser.Evaluate("document.querySelector('" + Control(26) + "').textContent"),
            fs::canonical(files).string() + "|ARIAL.PFM|times.pfm");
  ASSERT_TRUE(CloseSheet(browser, "cancel"));
  Stop(environment, browser);
}

}  // namespace

namespace {

// The element of control `id` in the topmost dialog.
std::string TopControl(int id, const std::string& inside = "") {
  return ".dialog.top [data-id=\"" + std::to_string(id) + "\"]" +
         (inside.empty() ? "" : " " + inside);
}

constexpr char kTopTitle[] = "[...document.querySelectorAll('.dialog-frame h3')].pop().textContent";

// The texts of the options of the list `selector`, joined by "|".
std::string OptionTexts(const std::string& selector) {
  return "[...document.querySelectorAll('" + selector +
         " option')].map(o => o.textContent).join('|')";
}

// Clicks the option of the list `selector` whose text is `text`.
bool ClickOption(HeadlessBrowser& browser, const std::string& selector, const std::string& text) {
  const Json index =
      browser.Evaluate("[...document.querySelectorAll('" + selector +
                       " option')].findIndex(o => o.textContent === '" + text + "')");
  if (!index.is_number_integer() || index.get<int>() < 0) return false;
  return browser.Click(selector + " option:nth-child(" + std::to_string(index.get<int>() + 1) +
                       ")");
}

uint32_t Read16(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
}
uint32_t Read32(const std::string& bytes, size_t at) {
  return Read16(bytes, at) | Read16(bytes, at + 2) << 16;
}

// A description file's records read by their layout: each face name and
// whether the record's disabled bit (bit 7 of its technology byte) is set.
std::map<std::string, bool> KqdRecords(const std::string& bytes) {
  std::map<std::string, bool> records;
  if (bytes.size() < 36 || bytes.compare(bytes.size() - 3, 3, "KQD") != 0) return records;
  const uint32_t count = Read32(bytes, 28);
  for (uint32_t i = 0; i < count && 32 + 4 * i + 4 <= bytes.size(); ++i) {
    const uint32_t record = Read32(bytes, 32 + 4 * i);
    if (record + 26 > bytes.size()) break;
    const uint32_t name = record + Read32(bytes, record + 6);
    if (name >= bytes.size()) break;
    records[std::string(bytes.c_str() + name)] =
        (static_cast<uint8_t>(bytes[record + 21]) & 0x80) != 0;
  }
  return records;
}

// A person installs two fixture fonts as a new font DIMM from the device
// sheet: the options dialog's font storage opens the manager, New, Browse
// picks both files in the --files folder, Install; the report lists the
// font the screen has no family for. The manager shows the DIMM and its
// fonts; one font disabled and OK sets the disabled bit of its record in the
// DIMM's description file, and the printer's added fonts hold only the
// other one.
TEST_F(ZrSheetsBrowserTest, AFontDimmInstalledAndAFontDisabledInTheManagerReachTheAddedFonts) {
  namespace fs = std::filesystem;
  SheetsWebEnvironment environment;
  // One face the screen has (the stand-in's DejaVu family), one it has not.
  // The model prints PCL XL: each carries its XL selection string.
  pfmbuild::PfmSpec gothic;
  gothic.face = "Zr Fixture Gothic";
  gothic.xlSelection = "!19U!Zr Fixture Gothic!";
  pfmbuild::PfmSpec sans;
  sans.face = "DejaVu Sans";
  sans.xlSelection = "!19U!DejaVu Sans!";
  for (const auto& [name, spec] : {std::pair{"GOTHIC.PFM", gothic}, std::pair{"SANS.PFM", sans}}) {
    const pfmbuild::Bytes bytes = pfmbuild::BuildPfm(spec);
    std::ofstream(environment.Files() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // The converter names the fonts without their point size.
  ASSERT_TRUE(WriteProfileStringA("KQFonts", "AddPtSizeToName", "0"));

  HeadlessBrowser browser;
  ASSERT_TRUE(Start(environment, browser, "office-mono"));
  ASSERT_TRUE(OpenSheet(browser, "device"));
  ASSERT_TRUE(ShowTab(browser, 2, 7049));
  ASSERT_TRUE(ClickForDialogs(browser, Control(7049), 1));
  EXPECT_EQ(browser.Evaluate(kTopTitle), "More Options");

  // Ticking font storage opens the manager, without DIMMs yet.
  ASSERT_TRUE(ClickForDialogs(browser, TopControl(7047, "input"), 2));
  EXPECT_EQ(browser.Evaluate(kTopTitle), "Font DIMMs");
  EXPECT_EQ(browser.Evaluate(OptionTexts(TopControl(7105))), "");

  // New, Browse: both files picked in the Open dialog.
  ASSERT_TRUE(ClickForDialogs(browser, TopControl(7110), 3));
  EXPECT_EQ(browser.Evaluate(kTopTitle), "New Font DIMM");
  EXPECT_EQ(browser.Evaluate(ValueOf(TopControl(7204))), "Font DIMM 1");
  ASSERT_TRUE(ClickForDialogs(browser, TopControl(7201), 4));
  EXPECT_EQ(browser.Evaluate(kTopTitle), "Select Font Files");
  ASSERT_EQ(browser.Evaluate(OptionTexts(TopControl(1120))), "GOTHIC.PFM|SANS.PFM");
  ASSERT_TRUE(browser.Click(TopControl(1120, "option:nth-child(1)"))) << browser.Error();
  ASSERT_TRUE(browser.Click(TopControl(1120, "option:nth-child(2)"), 2)) << browser.Error();
  ASSERT_TRUE(browser.WaitFor("[...document.querySelectorAll('" + TopControl(1120, "option") +
                              "')].filter(o => o.selected).length === 2"))
      << browser.Error();
  ASSERT_TRUE(ClickForDialogs(browser, TopControl(1), 3));
  EXPECT_EQ(browser.Evaluate("document.querySelector('" + TopControl(7205) + "').textContent"),
            fs::canonical(environment.Files()).string());

  // Install: the report lists the font without a screen font, only it.
  ASSERT_TRUE(browser.WaitFor("!document.querySelector('" + TopControl(1) + "').disabled"))
      << browser.Error();
  ASSERT_TRUE(ClickForDialogs(browser, TopControl(1), 4));
  EXPECT_EQ(browser.Evaluate(kTopTitle), "Font Installation Report");
  EXPECT_EQ(browser.Evaluate(OptionTexts(TopControl(7309))), "Zr Fixture Gothic");
  EXPECT_EQ(browser.Evaluate(OptionTexts(TopControl(7303))), "");
  EXPECT_EQ(browser.Evaluate(OptionTexts(TopControl(7306))), "");
  ASSERT_TRUE(ClickForDialogs(browser, TopControl(1), 2));

  // The manager shows the DIMM and, once it is selected, its two fonts.
  EXPECT_EQ(browser.Evaluate(kTopTitle), "Font DIMMs");
  ASSERT_EQ(browser.Evaluate(OptionTexts(TopControl(7105))), "Font DIMM 1");
  ASSERT_TRUE(browser.Click(TopControl(7105, "option:nth-child(1)"))) << browser.Error();
  const std::string fonts = OptionTexts(TopControl(7109));
  ASSERT_TRUE(browser.WaitFor(fonts + ".split('|').sort().join('|') === "
                                      "'DejaVu Sans (Enable)|Zr Fixture Gothic (Enable)'"))
      << browser.Error() << " " << browser.Evaluate(fonts).dump();
  // One font disabled: the button says what it does, the line follows.
  ASSERT_TRUE(ClickOption(browser, TopControl(7109), "Zr Fixture Gothic (Enable)"))
      << browser.Error();
  ASSERT_TRUE(browser.WaitFor("document.querySelector('" + TopControl(7106) +
                              "').textContent === 'Disable Font'"))
      << browser.Error();
  ASSERT_TRUE(browser.Click(TopControl(7106))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor(fonts + ".split('|').sort().join('|') === "
                                      "'DejaVu Sans (Enable)|Zr Fixture Gothic (Disable)'"))
      << browser.Error() << " " << browser.Evaluate(fonts).dump();
  ASSERT_TRUE(ClickForDialogs(browser, TopControl(1), 1));
  EXPECT_EQ(browser.Evaluate(IsChecked(TopControl(7047, "input"))), Json(true));
  ASSERT_TRUE(ClickForDialogs(browser, TopControl(1), 0));
  ASSERT_TRUE(ApplyAndClose(browser)) << browser.Error();
  Stop(environment, browser);

  // The DIMM's description file in the driver directory: the disabled bit
  // set in the one record only.
  const char* drivers = std::getenv("ZR_DRIVER_DIR");
  ASSERT_NE(drivers, nullptr);
  std::vector<fs::path> descriptions;
  for (const fs::directory_entry& entry : fs::directory_iterator(drivers))
    if (entry.path().extension() == ".kqd") descriptions.push_back(entry.path());
  ASSERT_EQ(descriptions.size(), 1u);
  const std::string name = descriptions[0].filename().string();
  EXPECT_TRUE(name.size() == 12 && name.starts_with("kqdim") && name.ends_with("1.kqd")) << name;
  const std::map<std::string, bool> records = KqdRecords(ReadWholeFile(descriptions[0]));
  EXPECT_EQ(records,
            (std::map<std::string, bool>{{"DejaVu Sans", false}, {"Zr Fixture Gothic", true}}));

  // The printer's added fonts: the DIMM's list (source 6) without it.
  std::unique_ptr<GDeviceFontListComposite> added;
  WithOfficeDriver(environment, u"office-mono",
                   [&](GPrinterUIDriverNT40& driver) { added.reset(driver.LoadAddedFonts()); });
  ASSERT_NE(added, nullptr);
  std::vector<std::string> faces;
  for (uint32_t i = 0; i < added->GetCount(); ++i) {
    const GDeviceFontList* list = added->GetList(i);
    ASSERT_NE(list, nullptr);
    for (uint32_t f = 0; f < list->GetCount(); ++f)
      faces.push_back(list->At(f)->GetFaceNames().data());
  }
  EXPECT_EQ(faces, std::vector<std::string>{"DejaVu Sans"});
}

}  // namespace

namespace {

// What the page draws wrong, from the page itself: a text of the top window
// covered at its centre by something else (a frame drawn over it), a dialog
// reaching past the page's edges, a control drawn as another kind than its
// window class and style make, and a control of the page under a dialog that
// shows the dialog's title. A list of problems, empty when all is well. The
// kinds are read from the class and style the page was given, by the
// button, static and combo box styles' own numbers.
constexpr char kDrawingProblems[] = R"js((() => {
  const problems = [];
  const kindOfStyle = (className, style) => {
    if (className === 'button') {
      const type = style & 0xF;
      if (type === 0 || type === 1) return 'push button';
      if (type === 2 || type === 3 || type === 5 || type === 6) return 'check box';
      if (type === 4 || type === 9) return 'radio button';
      if (type === 7) return 'group box';
      if (type === 11) return 'drawn';
      return 'button style ' + type;
    }
    if (className === 'static') {
      const type = style & 0x1F;
      return type === 14 ? 'picture' : type === 13 ? 'drawn' : 'text';
    }
    if (className === 'combobox') return (style & 3) === 1 || (style & 3) === 2 ? 'editable list' : 'list';
    return { edit: 'edit', listbox: 'list', msctls_updown32: 'up-down',
             scrollbar: 'scroll bar' }[className] || 'class ' + className;
  };
  const kindDrawn = (node) => {
    if (node.matches('button')) return 'push button';
    if (node.matches('label')) {
      const box = node.querySelector('input');
      return box && box.type === 'radio' ? 'radio button' : box && box.type === 'checkbox' ? 'check box' : 'label';
    }
    if (node.matches('fieldset')) return 'group box';
    if (node.matches('.drawn')) return 'drawn';
    if (node.matches('.picture')) return 'picture';
    if (node.matches('.editable')) return 'editable list';
    if (node.matches('select')) return 'list';
    if (node.matches('input[type=text]')) return 'edit';
    if (node.matches('input[type=range]')) return 'scroll bar';
    if (node.matches('.updown')) return 'up-down';
    if (node.matches('span')) return 'text';
    return node.tagName;
  };
  for (const node of document.querySelectorAll('.window .control')) {
    const expected = kindOfStyle(node.dataset.className, Number(node.dataset.style));
    const drawn = kindDrawn(node);
    if (drawn !== expected) problems.push(node.dataset.id + ' drawn as ' + drawn + ', its style makes a ' + expected);
  }
  // Hit-testing sees everything while it runs, frames included (through the
  // elements' own styles: the page's policy admits no style sheet of ours).
  const seen = Array.from(document.querySelectorAll('.window .control, .window .control *'));
  const kept = seen.map((node) => node.style ? node.style.pointerEvents : '');
  for (const node of seen) if (node.style) node.style.pointerEvents = 'auto';
  const top = document.querySelector('.window.top');
  for (const node of top ? top.querySelectorAll(':scope > .control') : []) {
    const target = node.matches('fieldset') ? node.querySelector('legend') : node;
    const text = target ? target.textContent.trim() : '';
    if (text === '' || !node.matches('span, label, button, fieldset')) continue;
    const box = target.getBoundingClientRect();
    const x = box.left + box.width / 2, y = box.top + box.height / 2;
    const hit = document.elementFromPoint(x, y);
    if (hit === null || !node.contains(hit)) {
      const by = hit === null ? 'nothing (out of view)' : hit.closest('[data-id]')
        ? 'control ' + hit.closest('[data-id]').dataset.id : hit.tagName + '.' + hit.className;
      problems.push('"' + text + '" (' + node.dataset.id + ') is covered at ' + x + ',' + y +
                    ' by ' + by);
    }
  }
  seen.forEach((node, index) => { if (node.style) node.style.pointerEvents = kept[index]; });
  const width = document.documentElement.clientWidth;
  for (const frame of document.querySelectorAll('.dialog-frame')) {
    const box = frame.getBoundingClientRect();
    const left = box.left + window.scrollX, top = box.top + window.scrollY;
    if (left < 0 || top < 0 || (box.width <= width && left + box.width > width))
      problems.push('dialog "' + frame.querySelector('h3').textContent + '" at ' + left + ',' +
                    top + ' (' + box.width + ' wide) lies outside the page');
    for (const node of document.querySelectorAll('.page .control'))
      if (node.textContent === frame.querySelector('h3').textContent)
        problems.push('the page shows the title of dialog "' + node.textContent + '"');
  }
  return problems;
})())js";

// The bytes of a base64 text; empty when it is not base64.
std::string FromBase64(const std::string& text) {
  std::string bytes;
  uint32_t group = 0;
  int bits = 0;
  for (const char c : text) {
    int value = -1;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    if (c >= '0' && c <= '9') value = c - '0' + 52;
    if (c == '+') value = 62;
    if (c == '/') value = 63;
    if (c == '=') break;
    if (value < 0) return {};
    group = (group << 6) | static_cast<uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((group >> bits) & 0xFF));
    }
  }
  return bytes;
}

// Walks a sheet as a person looking at every part of it: each tab, each
// dialog an enabled "..." button opens (and those opened from there), each
// checked for what the page draws wrong and saved as a screenshot in the
// test's output folder.
class SheetWalk {
 public:
  SheetWalk(HeadlessBrowser& browser, std::filesystem::path folder)
      : browser_(browser), folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
  }

  // Runs after a dialog titled `title` opened, before its own buttons.
  std::map<std::string, std::function<void()>> onDialog;

  // Checks what shows now and saves its picture as `name`.
  void Look(const std::string& name) {
    const Json problems = browser_.Evaluate(kDrawingProblems);
    EXPECT_TRUE(problems.is_array()) << name << ": " << browser_.Error();
    if (problems.is_array()) {
      EXPECT_EQ(problems, Json::array()) << name;
    }
    const Json shot = browser_.Call("Page.captureScreenshot", {{"format", "png"}});
    ASSERT_TRUE(shot.is_object()) << name << ": " << browser_.Error();
    std::string file;
    for (const char c : name) file.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '-');
    std::ofstream(folder_ / (std::to_string(++shots_) + "-" + file + ".png"), std::ios::binary)
        << FromBase64(shot.value("data", ""));
  }

  // Looks at each tab of the open sheet and the dialogs it opens; `onTab`
  // runs on each tab (by its title) before its dialogs are opened.
  void Tabs(const std::string& sheet,
            const std::function<void(const std::string&)>& onTab = nullptr) {
    const Json titles = browser_.Evaluate(
        "Array.from(document.querySelectorAll('.tabs button')).map(b => b.textContent)");
    ASSERT_TRUE(titles.is_array()) << browser_.Error();
    for (size_t tab = 0; tab < titles.size(); ++tab) {
      const std::string selector = ".tabs button:nth-child(" + std::to_string(tab + 1) + ")";
      ASSERT_TRUE(browser_.Click(selector)) << browser_.Error();
      ASSERT_TRUE(browser_.WaitFor("document.querySelector('" + selector +
                                   "').classList.contains('active')"))
          << browser_.Error();
      const std::string title = titles[tab].get<std::string>();
      if (onTab) onTab(title);
      Look(sheet + " " + title);
      Dialogs(sheet + " " + title, 0);
    }
  }

 private:
  // Opens each enabled "..." button of the top window, `depth` dialogs
  // being open, and looks at what it opens.
  void Dialogs(const std::string& where, int depth) {
    const Json ids = browser_.Evaluate(
        "Array.from(document.querySelectorAll('.window.top > button.control'))"
        ".filter(b => !b.disabled && b.textContent.trim().endsWith('...'))"
        ".map(b => b.dataset.id)");
    ASSERT_TRUE(ids.is_array()) << browser_.Error();
    const std::string pictures = "document.querySelectorAll('.page img').length";
    for (const Json& id : ids) {
      const Json picturesBefore = browser_.Evaluate(pictures);
      const std::string opened = std::to_string(depth + 1);
      ASSERT_TRUE(browser_.Click(".window.top > [data-id=\"" + id.get<std::string>() + "\"]"))
          << browser_.Error();
      ASSERT_TRUE(Settled("document.body.dataset.dialogs === '" + opened +
                          "' || document.body.dataset.box === '1'"))
          << browser_.Error();
      if (browser_.Evaluate("document.body.dataset.box") == "1") {
        Close(depth);
        continue;
      }
      const std::string title =
          browser_.Evaluate("document.querySelector('.dialog-frame:last-of-type h3').textContent")
              .get<std::string>();
      EXPECT_EQ(browser_.Evaluate(pictures), picturesBefore)
          << where << " > " << title << ": the page's pictures stay under the dialog";
      Look(where + " - " + title);
      if (onDialog.count(title) != 0) onDialog[title]();
      if (depth < 3) Dialogs(where + " - " + title, depth + 1);
      Close(depth);
    }
  }

  // Escape until `depth` dialogs are left (a box asked on the way is
  // answered by its Cancel, or OK where it has no other button).
  void Close(int depth) {
    const std::string left = "document.body.dataset.dialogs === '" + std::to_string(depth) +
                             "' && document.body.dataset.box === '0'";
    for (int tries = 0; tries < 3 && browser_.Evaluate(left) != Json(true); ++tries) {
      ASSERT_TRUE(browser_.Press("Escape", 27)) << browser_.Error();
      ASSERT_TRUE(Settled(left + " || document.body.dataset.box === '1'")) << browser_.Error();
    }
    ASSERT_TRUE(browser_.WaitFor(left)) << browser_.Error();
  }

  // Waits until `condition` holds. A request that outlasted the server's
  // wait for the sheets (a loaded machine) still takes effect: the page is
  // loaded again to show it, rather than pressed again.
  bool Settled(const std::string& condition) {
    const std::string failed = "document.getElementById('error').textContent !== ''";
    for (int tries = 0; tries < 6; ++tries) {
      if (browser_.WaitFor("(" + condition + ") || " + failed) &&
          browser_.Evaluate(condition) == Json(true))
        return true;
      browser_.Evaluate("location.reload()");
      browser_.WaitFor("document.getElementById('start') !== null");
    }
    return browser_.Evaluate(condition) == Json(true);
  }

  HeadlessBrowser& browser_;
  std::filesystem::path folder_;
  int shots_ = 0;
};

// Every tab of both sheets of each shipped model and every dialog its "..."
// buttons open, drawn as the templates lay them out (see kDrawingProblems),
// each saved as a screenshot under test-output/zrsheets in the build tree.
// On the way a person installs the stapler and the additional drawer and
// then removes the duplex unit: the stapler's modes can be chosen at once,
// the drawer box and the input list agree, the finishing page keeps no empty
// two-sided frame and still shows the stapler's box clear of the layout
// frame's label, and the about box lists the drawer, the stapler and the
// duplex unit only while it is installed.
TEST_F(ZrSheetsBrowserTest, EveryTabAndDialogOfTheShippedModelsIsDrawnAsLaidOut) {
  for (const char* model : {"office-mono", "office-colour", "office-colour-ps"}) {
    SCOPED_TRACE(model);
    SheetsWebEnvironment environment;
    HeadlessBrowser browser;
    ASSERT_TRUE(Start(environment, browser, model));
    ASSERT_FALSE(
        browser
            .Call("Emulation.setDeviceMetricsOverride",
                  {{"width", 900}, {"height", 1000}, {"deviceScaleFactor", 1}, {"mobile", false}})
            .is_null())
        << browser.Error();
    SheetWalk walk(browser, std::filesystem::path(ZR_TEST_OUTPUT_DIR) / "zrsheets" / model);
    const auto selectedText = [&](int id) {
      return browser.Evaluate("(() => { const list = document.querySelector('" + Control(id) +
                              "'); return list.options[list.selectedIndex].textContent; })()");
    };
    // Opening a sheet of a shipped model may outlast the server's wait for
    // the sheets on a loaded machine: the page then shows the sheet once
    // loaded again.
    const auto open = [&](const std::string& sheet) {
      if (!browser.Click("#open-" + sheet)) return false;
      const std::string shown = "document.body.dataset.sheet === '" + sheet + "'";
      for (int tries = 0; tries < 6; ++tries) {
        if (browser.WaitFor(shown + " || document.getElementById('error').textContent !== ''") &&
            browser.Evaluate(shown) == Json(true))
          return true;
        browser.Evaluate("location.reload()");
        browser.WaitFor("document.getElementById('start') !== null");
      }
      return browser.Evaluate(shown) == Json(true);
    };
    const auto checked = [&](int id) {
      return browser.Evaluate("document.querySelector('" + Control(id, "input") + "').checked");
    };

    ASSERT_TRUE(open("device")) << browser.Error();
    EXPECT_EQ(browser.Evaluate("document.querySelector('#sheet h2').textContent"),
              "Office Properties");
    walk.Tabs("device");
    ASSERT_TRUE(ShowTab(browser, 2, 7033));
    ASSERT_EQ(browser.Evaluate(ChooseByText(Control(7033), "Stapler (500 sheets)")), Json(true));
    EXPECT_TRUE(browser.WaitFor("!document.querySelector('" + Control(7035) + "').disabled"))
        << browser.Error() << ": the stapler's modes";
    ASSERT_EQ(checked(7022), Json(false));
    ASSERT_TRUE(browser.Click(Control(7022, "input"))) << browser.Error();
    EXPECT_TRUE(
        browser.WaitFor("document.querySelector('" + Control(7037) + "').selectedIndex > 0"))
        << browser.Error() << ": the drawer box chooses the drawer";
    EXPECT_EQ(selectedText(7037), "Tray 3 (500-sheet drawer)");
    ASSERT_EQ(browser.Evaluate(ChooseByText(Control(7037), "None")), Json(true));
    EXPECT_TRUE(
        browser.WaitFor("!document.querySelector('" + Control(7022, "input") + "').checked"))
        << browser.Error() << ": no input accessory clears the drawer box";
    ASSERT_EQ(browser.Evaluate(ChooseByText(Control(7037), "Tray 3 (500-sheet drawer)")),
              Json(true));
    EXPECT_TRUE(browser.WaitFor("document.querySelector('" + Control(7022, "input") + "').checked"))
        << browser.Error() << ": the drawer ticks the drawer box";
    ASSERT_TRUE(CloseSheet(browser, "ok"));

    ASSERT_TRUE(open("document")) << browser.Error();
    EXPECT_EQ(browser.Evaluate("document.querySelector('#sheet h2').textContent"),
              "Office Properties");
    std::vector<std::string> aboutOptions;
    walk.onDialog["About"] = [&] {
      const Json options =
          browser.Evaluate("Array.from(document.querySelectorAll('" +
                           DialogControl(11522, "option") + "')).map(o => o.textContent)");
      if (options.is_array()) aboutOptions = options.get<std::vector<std::string>>();
    };
    walk.Tabs("document", [&](const std::string& tab) {
      if (tab != "Finishing") return;
      // Stapling on opens the stapler's options to the walk.
      if (browser.Evaluate("(() => { const box = document.querySelector('" +
                           Control(3027, "input") +
                           "'); return box !== null && !box.disabled; })()") == Json(true)) {
        ASSERT_TRUE(browser.Click(Control(3027, "input"))) << browser.Error();
        EXPECT_TRUE(browser.WaitFor("!document.querySelector('" + Control(3029) + "').disabled"))
            << browser.Error();
      }
    });
    const auto lists = [&](const char* option) {
      return std::find(aboutOptions.begin(), aboutOptions.end(), option) != aboutOptions.end();
    };
    for (const char* option : {"Duplex unit", "Tray 3 (500-sheet drawer)", "Stapler (500 sheets)"})
      EXPECT_TRUE(lists(option)) << option << " in the about box's installed options";
    ASSERT_TRUE(CloseSheet(browser, "cancel"));

    // Without the duplex unit, the stapler still installed, the finishing
    // page has no two-sided frame left and lays out the stapler's controls
    // above the layout frame's label; the about box no longer lists the
    // duplex unit.
    ASSERT_TRUE(open("device")) << browser.Error();
    ASSERT_TRUE(ShowTab(browser, 2, 7033));
    ASSERT_EQ(selectedText(7033), "Stapler (500 sheets)");
    ASSERT_TRUE(browser.Click(Control(7023, "input"))) << browser.Error();
    ASSERT_TRUE(
        browser.WaitFor("!document.querySelector('" + Control(7023, "input") + "').checked"))
        << browser.Error();
    ASSERT_TRUE(CloseSheet(browser, "ok"));
    ASSERT_TRUE(open("document")) << browser.Error();
    ASSERT_TRUE(ShowTab(browser, 1, 3010));
    EXPECT_EQ(browser.Evaluate("document.querySelector('" + Control(3901) + "')"), Json())
        << "no two-sided frame without the duplex unit";
    EXPECT_NE(browser.Evaluate("document.querySelector('" + Control(3027) + "')"), Json())
        << "the stapler's box";
    walk.Look("document Finishing without a duplex unit");
    aboutOptions.clear();
    const Json basics = browser.Evaluate(
        "Array.from(document.querySelectorAll('.tabs button')).findIndex(b => b.textContent === "
        "'Basics') + 1");
    ASSERT_TRUE(basics.is_number()) << browser.Error();
    ASSERT_TRUE(ShowTab(browser, basics.get<int>(), 1050));
    ASSERT_TRUE(ClickForDialogs(browser, Control(1050), 1));
    walk.onDialog["About"]();
    EXPECT_FALSE(lists("Duplex unit")) << "the about box lists the duplex unit only when installed";
    for (const char* option : {"Tray 3 (500-sheet drawer)", "Stapler (500 sheets)"})
      EXPECT_TRUE(lists(option)) << option << " in the about box's installed options";
    ASSERT_TRUE(ClickForDialogs(browser, DialogControl(1), 0));
    ASSERT_TRUE(CloseSheet(browser, "cancel"));
    Stop(environment, browser);
  }
}

// A width out of range typed into the custom size dialog and left for "Use
// This Size": leaving the edit shows the width's message box, and the click
// made under it is lost, as under any modal box. The page shows that box
// and nothing else: no refusal of the lost click beside it. Once answered,
// the dialog is still open with the width it had.
TEST_F(ZrSheetsBrowserTest, AWidthOutOfRangeLeftForUseThisSizeShowsOnlyItsBox) {
  SheetsWebEnvironment environment;
  HeadlessBrowser browser;
  ASSERT_TRUE(Start(environment, browser, "office-mono"));
  ASSERT_TRUE(OpenSheet(browser, "document"));
  ASSERT_TRUE(ShowTab(browser, 3, 2016));
  ASSERT_TRUE(ClickForDialogs(browser, Control(2016), 1));
  const std::string width = DialogControl(11411);
  const Json before = browser.Evaluate(ValueOf(width));
  ASSERT_TRUE(browser.Click(width)) << browser.Error();
  browser.Evaluate("document.querySelector('" + width + "').select()");
  ASSERT_TRUE(browser.TypeKeys("99")) << browser.Error();
  ASSERT_TRUE(browser.Click(DialogControl(8))) << browser.Error();
  ASSERT_TRUE(browser.WaitFor("document.body.dataset.box === '1'")) << browser.Error();
  EXPECT_EQ(browser.Evaluate("document.querySelectorAll('.box').length"), 1);
  EXPECT_EQ(browser.Evaluate("document.getElementById('error').textContent"), "");
  EXPECT_EQ(browser.Evaluate("document.querySelector('.box p').textContent.includes('99')"),
            Json(true));

  ASSERT_TRUE(browser.Click(".box button[data-button=\"1\"]")) << browser.Error();
  ASSERT_TRUE(browser.WaitFor("document.body.dataset.box === '0'")) << browser.Error();
  EXPECT_EQ(browser.Evaluate("document.body.dataset.dialogs"), "1") << "the lost click";
  EXPECT_EQ(browser.Evaluate(ValueOf(width)), before);
  EXPECT_EQ(browser.Evaluate("document.getElementById('error').textContent"), "");
  ASSERT_TRUE(ClickForDialogs(browser, DialogControl(2), 0));
  ASSERT_TRUE(CloseSheet(browser, "cancel"));
  Stop(environment, browser);
}

}  // namespace

namespace {

// office-colour with the mailbox installed, in each of its four modes: the
// Destination page offers the bins the mode prints to, and the bin chosen
// there stays shown after a tab switch and is the bin the job printed with
// the saved record asks for. Only the mailbox mode prints to each box; in
// the other modes the printer fills the boxes itself from the mailbox's
// first bin, so the list offers the mailbox as one bin.
TEST_F(ZrSheetsBrowserTest, TheBinShownInEachMailboxModeIsTheBinTheJobAsksFor) {
  SheetsWebEnvironment environment;
  HeadlessBrowser browser;
  ASSERT_TRUE(Start(environment, browser, "office-colour"));

  std::string boxes;
  for (int box = 1; box <= 12; ++box) boxes += "|Mailbox bin " + std::to_string(box);
  struct Mode {
    const char* name;
    std::string offered;
    const char* chosen;
    const char* outputBin;
  };
  const Mode modes[] = {
      {"Mailbox", "Standard bin (face down)" + boxes, "Mailbox bin 12", "OPTIONALOUTBIN13"},
      {"Stacker", "Standard bin (face down)|Mailbox bins", "Mailbox bins", "OPTIONALOUTBIN2"},
      {"Collator", "Standard bin (face down)|Mailbox bins", "Mailbox bins", "OPTIONALOUTBIN2"},
      {"Job separator", "Standard bin (face down)|Mailbox bins", "Mailbox bins", "OPTIONALOUTBIN2"},
  };
  const std::filesystem::path script = environment.Work() / "one.json";
  std::ofstream(script, std::ios::binary) << BarPagesScript("one page", 1);
  const std::string binShown = SelectedText(Control(4022));
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    ASSERT_TRUE(OpenSheet(browser, "device"));
    ASSERT_TRUE(ShowTab(browser, 2, 7033));
    if (browser.Evaluate(SelectedText(Control(7033))) != Json("Mailbox (12 bins)")) {
      ASSERT_EQ(browser.Evaluate(ChooseByText(Control(7033), "Mailbox (12 bins)")), Json(true));
      ASSERT_TRUE(browser.WaitFor(SelectedText(Control(7033)) + " === 'Mailbox (12 bins)'"))
          << browser.Error();
    }
    ASSERT_EQ(browser.Evaluate(ChooseByText(Control(7035), mode.name)), Json(true));
    ASSERT_TRUE(browser.WaitFor(SelectedText(Control(7035)) + " === '" + mode.name + "'"))
        << browser.Error();
    ASSERT_TRUE(ApplyAndClose(browser)) << browser.Error();

    ASSERT_TRUE(OpenSheet(browser, "document"));
    if (&mode == &modes[0]) {
      // A4 first: on Letter paper the mailbox asks to send the job to the
      // standard bin.
      ASSERT_TRUE(ShowTab(browser, 3, 2015));
      ASSERT_EQ(browser.Evaluate(ChooseByText(Control(2015), "A4")), Json(true));
      ASSERT_TRUE(browser.WaitFor(SelectedText(Control(2015)) + " === 'A4'")) << browser.Error();
    }
    ASSERT_TRUE(ShowTab(browser, 4, 4022));
    EXPECT_EQ(browser.Evaluate(OptionTexts(Control(4022))), mode.offered);
    ASSERT_EQ(browser.Evaluate(ChooseByText(Control(4022), mode.chosen)), Json(true));
    const std::string chosen = binShown + " === '" + mode.chosen + "'";
    ASSERT_TRUE(browser.WaitFor(chosen)) << browser.Error();
    // Shown again after the Basics tab: the page and its output-bin picture
    // drawn afresh.
    ASSERT_TRUE(ShowTab(browser, 5, 1021));
    ASSERT_TRUE(ShowTab(browser, 4, 4022));
    EXPECT_TRUE(browser.WaitFor(chosen))
        << browser.Error() << "; shown " << browser.Evaluate(binShown);
    ASSERT_TRUE(CloseSheet(browser, "ok"));

    std::string bytes, problem;
    ASSERT_TRUE(PrintOffice(environment, true, &bytes, &problem, script)) << problem;
    const std::string header = bytes.substr(0, bytes.find("@PJL ENTER LANGUAGE="));
    EXPECT_NE(header.find(std::string("@PJL SET OUTBIN=") + mode.outputBin + "\r\n"),
              std::string::npos)
        << header;
  }
  Stop(environment, browser);
}

}  // namespace
