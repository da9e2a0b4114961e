// The web view's request handler (zrsheets) with a sheet open: each input's
// first byte picks the sheet to open (even: the document sheet, odd: the
// device sheet), the rest is the body of a request, handed to the session as
// the server hands it a parsed body, between the sheet's opening and its
// cancelling. The session runs the driver's user interface and the tests'
// UI extension over the test printer model, installed under a settings root
// of the target's own.
// Seeds: each action with good fields, and with fields of the wrong types.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "tests/support/Files.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinSpooler.h"
#include "zrprint/GInstalledPrinter.h"
#include "zrsheets/GSheetSession.h"

namespace {

constexpr auto kWait = std::chrono::seconds(60);

class GSheetsFixture {
 public:
  GSheetsFixture() : driverDirectory_("ZR_DRIVER_DIR", drivers_.Path().c_str()) {
    const std::filesystem::path lib = std::filesystem::path(ZR_UI_LIBRARY).parent_path();
    std::filesystem::create_symlink(ZR_UI_LIBRARY, drivers_.Path() / "libzrui.so");
    std::filesystem::create_symlink(lib / "zruiext.res", drivers_.Path() / "zruiext.res");
    std::filesystem::create_symlink(ZR_TEST_UIEXT_LIBRARY, drivers_.Path() / "libzrtestuiext.so");
    std::filesystem::copy_file(ZR_TEST_UIEXT_LIBRARY, drivers_.Path() / "zrtestuiext-second.so");
    std::filesystem::create_symlink(ZR_TEST_UIEXT_RESOURCES, drivers_.Path() / "testuiext.res");
    std::string error;
    const std::string model = std::string(ZR_UITEST_MODEL_DIR) + "/office-uitest.zrm";
    std::string driver, modelFile;
    if (!InstallPrinter("Office", model, &error) ||
        !OpenInstalledPrinter("Office", &printer_, &driver, &modelFile, &error)) {
      std::fprintf(stderr, "zrfuzz_sheets: %s\n", error.c_str());
      std::abort();
    }
    session_ =
        std::make_unique<GSheetSession>(printer_, "Office", std::string(), std::vector<uint8_t>());
    if (!session_->Load(&error)) {
      std::fprintf(stderr, "zrfuzz_sheets: %s\n", error.c_str());
      std::abort();
    }
  }

  ~GSheetsFixture() {
    session_.reset();
    ClosePrinter(printer_);
  }

  // Opens the sheet `kind`, hands over `action` and cancels the sheet, the
  // session serving all three on this thread as zrsheets' main thread does.
  void Run(const char* kind, nlohmann::json action) {
    requests_.Submit({{"action", "open"}, {"sheet", kind}});
    requests_.Submit(std::move(action));
    std::future<GSheetAnswer> closed = requests_.Submit({{"action", "cancel"}});
    session_->Run(requests_, [&] {
      return closed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
  }

 private:
  ScopedSettingsRoot root_;
  ScopedTemporaryDirectory drivers_;
  ScopedEnvironmentVariable driverDirectory_;
  ScopedEnvironmentVariable modes_{"ZR_TEST_UIEXT", "zrtestuiext-second.so=0"};
  HANDLE printer_ = nullptr;
  GSheetRequests requests_;
  std::unique_ptr<GSheetSession> session_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GSheetsFixture fixture;
  if (size == 0) return 0;
  nlohmann::json action =
      nlohmann::json::parse(reinterpret_cast<const char*>(data) + 1,
                            reinterpret_cast<const char*>(data) + size, nullptr, false);
  if (action.is_discarded()) return 0;
  fixture.Run((data[0] & 1) != 0 ? "device" : "document", std::move(action));
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  const char* bodies[] = {
      R"({"action":"state"})",
      R"({"action":"open","sheet":"device"})",
      R"({"action":"open","sheet":5})",
      R"({"action":"click","page":0,"control":20})",
      R"({"action":"click","page":0,"control":13})",
      R"({"action":"click","page":"0","control":13.5})",
      R"({"action":"type","page":0,"control":10,"text":"12"})",
      R"({"action":"type","page":0,"control":10,"text":7})",
      R"({"action":"select","page":0,"control":10,"index":-1})",
      R"({"action":"spin","page":0,"control":11,"delta":1})",
      R"({"action":"spin","page":0,"control":11,"delta":null})",
      R"({"action":"click","page":0,"control":15})",
      R"({"action":"click","page":0,"control":18})",
      R"({"action":"click","dialog":0,"control":1})",
      R"({"action":"click","page":0,"dialog":0,"control":1})",
      R"({"action":"answer","button":6})",
      R"({"action":"answer","button":"6"})",
      R"({"action":"clickat","page":0,"x":13,"y":27})",
      R"({"action":"move","page":0,"x":-1,"y":70000})",
      R"({"action":"leave","page":0,"control":10})",
      R"({"action":"page","page":0})",
      R"({"action":"page","page":-1})",
      R"({"action":"help"})",
      R"({"action":"apply"})",
      R"({"action":"ok"})",
      R"({"action":"cancel"})",
      R"([{"action":"ok"}])",
      R"({"action":5})",
  };
  std::vector<std::string> seeds;
  for (const char* body : bodies) {
    seeds.push_back(std::string("\x00", 1) + body);
    seeds.push_back(std::string("\x01", 1) + body);
  }
  return seeds;
}
