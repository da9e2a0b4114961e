#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "rw/RWWString.h"
#include "tests/support/ScopedEnvironment.h"
#include "ui/winnt40/UIEntryPoints.h"
#include "win32/WinErrors.h"
#include "win32/WinLastError.h"
#include "win32/WinLoader.h"
#include "win32/WinSpooler.h"

namespace {

// zrui's module state around each test: attached at the start, detached at
// the end, with a settings root of the test's own.
class UIEntryPointsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(DllMain(reinterpret_cast<HINSTANCE>(this), DLL_PROCESS_ATTACH, nullptr));
  }
  void TearDown() override { EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr)); }

  ScopedSettingsRoot root_;
};

TEST_F(UIEntryPointsTest, EveryEntryPointAnswersItsFailureValueForAnUnknownPrinter) {
  char16_t name[] = u"no such printer";
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(name, &printer, nullptr)) << "the spooler opens any name";

  EXPECT_EQ(DrvDeviceCapabilities(printer, name, 1, nullptr, nullptr), 0);
  EXPECT_EQ(DrvDocumentProperties(nullptr, printer, name, nullptr, nullptr, 0), 0);
  EXPECT_EQ(DrvAdvancedDocumentProperties(nullptr, printer, name, nullptr, nullptr), 0);
  EXPECT_EQ(PrinterProperties(nullptr, printer), 0);
  EXPECT_EQ(DrvConvertDevMode(name, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(DrvPrinterEvent(name, 3, 0, 0), 0);
  EXPECT_EQ(DrvDocumentEvent(printer, nullptr, DOCUMENTEVENT_CREATEDCPRE, 0, nullptr, 0, nullptr),
            DOCUMENTEVENT_FAILURE);

  DEVQUERYPRINT_INFO query{};
  query.cbSize = sizeof query;
  query.hPrinter = printer;
  EXPECT_EQ(DevQueryPrintEx(&query), 0);
  EXPECT_EQ(DevQueryPrintEx(nullptr), 0);

  DOCUMENTPROPERTYHEADER document{};
  document.cbSize = sizeof document;
  document.hPrinter = printer;
  PROPSHEETUI_INFO sheet{};
  sheet.lParamInit = reinterpret_cast<LPARAM>(&document);
  EXPECT_EQ(DrvDocumentPropertySheets(&sheet, 0), 0);
  EXPECT_EQ(sheet.UserData, 0u) << "no object is kept for the sheet";
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&document)), 0);

  DEVICEPROPERTYHEADER device{};
  device.cbSize = sizeof device;
  device.hPrinter = printer;
  sheet.lParamInit = reinterpret_cast<LPARAM>(&device);
  EXPECT_EQ(DrvDevicePropertySheets(&sheet, 0), 0);

  char16_t oldDirectory[] = u"old";
  DRIVER_UPGRADE_INFO_1 upgrade{name, oldDirectory};
  EXPECT_EQ(DrvUpgradePrinter(1, reinterpret_cast<BYTE*>(&upgrade)), 0);
  ClosePrinter(printer);
}

TEST_F(UIEntryPointsTest, PropertySheetsWithoutTheirHeaderAnswerMinusOne) {
  PROPSHEETUI_INFO sheet{};
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, 0), -1);
  EXPECT_EQ(DrvDocumentPropertySheets(&sheet, 0), -1);
  EXPECT_EQ(DrvDevicePropertySheets(nullptr, 0), -1);
  EXPECT_EQ(DrvDevicePropertySheets(&sheet, 0), -1);
  // A sheet call after INIT finds its object in UserData; none there is 0.
  DOCUMENTPROPERTYHEADER document{};
  sheet.lParamInit = reinterpret_cast<LPARAM>(&document);
  sheet.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  EXPECT_EQ(DrvDocumentPropertySheets(&sheet, 0), 0);
}

TEST_F(UIEntryPointsTest, UpgradeArgumentsAreCheckedBeforeAnything) {
  char16_t name[] = u"printer";
  char16_t directory[] = u"old";
  DRIVER_UPGRADE_INFO_1 whole{name, directory};
  DRIVER_UPGRADE_INFO_1 noName{nullptr, directory};
  DRIVER_UPGRADE_INFO_1 noDirectory{name, nullptr};
  struct Case {
    const char* edge;
    DWORD level;
    DRIVER_UPGRADE_INFO_1* info;
  };
  const Case cases[] = {
      {"level 2", 2, &whole},
      {"level 0", 0, &whole},
      {"no info", 1, nullptr},
      {"no printer name", 1, &noName},
      {"no old driver directory", 1, &noDirectory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    SetLastError(0);
    EXPECT_EQ(DrvUpgradePrinter(c.level, reinterpret_cast<BYTE*>(c.info)), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

// The shared library, loaded as the spooler loads it: DllMain attaches it.
TEST(UILibraryTest, LoadsThroughTheLoaderAndAnswersAnUnknownPrinter) {
  ScopedSettingsRoot root;
  const std::string directory = std::filesystem::path(ZR_UI_LIBRARY).parent_path().string();
  ScopedEnvironmentVariable driverDirectory("ZR_DRIVER_DIR", directory.c_str());
  const std::u16string file =
      RWUtf8ToUtf16(std::filesystem::path(ZR_UI_LIBRARY).filename().string());
  HMODULE module = LoadLibraryW(file.c_str());
  ASSERT_NE(module, nullptr);
  using Capabilities = int32_t (*)(HANDLE, LPWSTR, WORD, void*, DEVMODEW*);
  auto capabilities = reinterpret_cast<Capabilities>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "DrvDeviceCapabilities")));
  ASSERT_NE(capabilities, nullptr);
  char16_t name[] = u"no such printer";
  EXPECT_EQ(capabilities(nullptr, name, 1, nullptr, nullptr), 0);
  EXPECT_EQ(GetProcAddress(module, "GetUIModuleInstance"), nullptr) << "not exported";
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
