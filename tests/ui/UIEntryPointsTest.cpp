/*
 * Calls the printer driver UI's entry points directly and checks what each answers when it can't
 * do its work. One fixture attaches the module through DllMain and asks about a printer name
 * nobody installed. A second puts a factory in place whose driver objects throw, then follows the
 * object an entry point acquires: given back after a single call, or kept from a sheet's INIT to
 * its DESTROY and from CREATEDCPRE to DELETEDC. The last test goes through the loader instead, so
 * there DllMain isn't called by hand.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>

#include "device/GDriverServer.h"
#include "device/GOSFactory.h"
#include "driver/GNTPrinterIdentifier.h"
#include "rw/RWWString.h"
#include "tests/support/ScopedEnvironment.h"
#include "ui/winnt40/GOSFactoryNT40.h"
#include "ui/winnt40/GPrinterUIDriverNT40.h"
#include "ui/winnt40/UIDocumentEvents.h"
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
    // The fixture's own address serves as a non-null instance handle. If the attach fails, the
    // assertion skips the test body, but TearDown still runs.
    ASSERT_TRUE(DllMain(reinterpret_cast<HINSTANCE>(this), DLL_PROCESS_ATTACH, nullptr));
  }
  void TearDown() override { EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr)); }

  // As a member it is built before SetUp and destroyed after TearDown, so both the attach and the
  // detach run under this settings root.
  ScopedSettingsRoot root_;
};

// The handle is a real one, opened under a name with no printer behind it, so these failures come
// from a printer that can't be resolved and not from a null handle.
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
  // Document events have a failure code of their own, where the other entry points here answer 0.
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
  // The header travels in lParamInit when there is a sheet info. With a null sheet info, as in the
  // last call of this group, lParam itself carries it.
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

// A missing header gives -1, while a header that is present but can't be served gives 0, so a
// caller can tell the two apart.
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

// Each case spoils one argument of an otherwise whole call. The return value alone proves little,
// since a well-formed upgrade of an unknown printer also answers 0; the last error shows that the
// arguments were refused.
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
    // Cleared for each case, or the error left by the previous one would satisfy the check below.
    SetLastError(0);
    EXPECT_EQ(DrvUpgradePrinter(c.level, reinterpret_cast<BYTE*>(c.info)), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

// A driver object whose entry-point bodies throw: out of memory or another
// failure. CREATEDCPRE is answered, so that a device context opens.
class GThrowingUIDriver : public GPrinterUIDriverNT40 {
 public:
  enum class Failure { kOutOfMemory, kOther };
  // Static because the entry points create the object themselves and a test can't hand it a
  // setting. It is read at the moment of throwing, so a change also affects objects that already
  // exist.
  static inline Failure failure = Failure::kOther;
  static inline GPrinterUIDriverNT40* last = nullptr;

  GThrowingUIDriver(void* handle, const RWWString& printer, const RWWString& model,
                    const RWWString& port)
      : GPrinterUIDriverNT40(handle, printer, model, port) {
    last = this;
  }
  ~GThrowingUIDriver() override {
    // Clears the pointer only if it still names this object; destroying an older object must not
    // lose track of a newer one.
    if (last == this) last = nullptr;
  }

  int32_t DeviceCapabilities(HANDLE, LPWSTR, uint16_t, void*, DEVMODEW*) override { Throw(); }
  LONG DocumentPropertySheets(PROPSHEETUI_INFO*, LPARAM) override { Throw(); }
  int DocumentEvent(HANDLE, HDC, int escape, ULONG, void*, ULONG, void*) override {
    // The event is in the low 16 bits of the escape: 0x00050001, for example, is compared as 1.
    if ((escape & 0xFFFF) == DOCUMENTEVENT_CREATEDCPRE) return DOCUMENTEVENT_SUCCESS;
    Throw();
  }

 private:
  // Being noreturn lets the overrides above end without a return value.
  [[noreturn]] static void Throw() {
    if (failure == Failure::kOutOfMemory) throw std::bad_alloc();
    throw std::runtime_error("the sheet's page failed");
  }
};

class GThrowingUIServices : public GOSFactoryNT40 {
 public:
  GDriverContextBase* CreateUIDriver(const GPrinterQueueBase& identifier) override {
    // A reference cast, so an identifier of another type throws std::bad_cast instead of yielding
    // null.
    const auto& printer = dynamic_cast<const GNTPrinterIdentifier&>(identifier);
    return new GThrowingUIDriver(printer.GetHandle(), printer.GetPrinterName(),
                                 printer.GetModelName(), printer.GetPortName());
  }
};

// zrui attached over services whose driver objects throw, with a printer of
// a built model.
class UIEntryPointFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = GetOSFactory();
    // Set before the attach and restored after the detach, so these services are in place for as
    // long as the module is attached.
    SetOSFactory(&services_);
    ASSERT_TRUE(DllMain(reinterpret_cast<HINSTANCE>(this), DLL_PROCESS_ATTACH, nullptr));
    // PRINTER_INFO_2W takes pointers to writable text, so these strings have to outlive the
    // AddPrinterW call.
    std::u16string name = u"Throwing", driver = u"office-mono", port = u"FILE:";
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pDriverName = driver.data();
    info.pPortName = port.data();
    printer_ = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    ASSERT_NE(printer_, nullptr);
  }
  void TearDown() override {
    // Null when SetUp stopped before or at adding the printer.
    if (printer_ != nullptr) ClosePrinter(printer_);
    EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr));
    SetOSFactory(previous_);
    SetLastError(0);
  }

  // True while the driver server keeps the last driver object registered
  // (handed out and not given back).
  static bool LastObjectIsHeld() {
    uint32_t handle = 0;
    // A destroyed object has already cleared `last`, so it counts as not held without asking the
    // server.
    return GThrowingUIDriver::last != nullptr &&
           GetDriverServer()->FindDriverObjectHandle(&handle, GThrowingUIDriver::last) != 0;
  }

  ScopedSettingsRoot root_;
  ScopedEnvironmentVariable models_{"ZR_MODEL_DIR", ZR_MODEL_BUILD_DIR};
  GThrowingUIServices services_;
  GOSFactory* previous_ = nullptr;
  HANDLE printer_ = nullptr;
};

// What an entry point's driver object throws is the thread's last error;
// the entry point answers its failure value and gives the object back.
TEST_F(UIEntryPointFailureTest, AThrownFailureIsTheLastErrorAndTheObjectGoesBack) {
  const struct {
    const char* thrown;
    GThrowingUIDriver::Failure failure;
    DWORD lastError;
  } cases[] = {
      {"std::bad_alloc", GThrowingUIDriver::Failure::kOutOfMemory, ERROR_OUTOFMEMORY},
      {"another exception", GThrowingUIDriver::Failure::kOther, ERROR_GEN_FAILURE},
  };
  char16_t name[] = u"Throwing";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.thrown);
    GThrowingUIDriver::failure = c.failure;

    SetLastError(0);
    EXPECT_EQ(DrvDeviceCapabilities(printer_, name, 1, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), c.lastError) << "a call on an object for one call";
    EXPECT_FALSE(LastObjectIsHeld());

    // A sheet keeps its object from INIT; DESTROY gives it back even when
    // the sheet's operation throws.
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer_;
    PROPSHEETUI_INFO sheet{};
    sheet.lParamInit = reinterpret_cast<LPARAM>(&header);
    sheet.Reason = PROPSHEETUI_REASON_INIT;
    SetLastError(0);
    EXPECT_EQ(DrvDocumentPropertySheets(&sheet, 0), 0);
    EXPECT_EQ(GetLastError(), c.lastError) << "a sheet's INIT";
    // Fatal on failure, because the DESTROY call below finds its object through this same
    // structure's UserData.
    ASSERT_NE(sheet.UserData, 0u);
    EXPECT_TRUE(LastObjectIsHeld());
    sheet.Reason = PROPSHEETUI_REASON_DESTROY;
    SetLastError(0);
    EXPECT_EQ(DrvDocumentPropertySheets(&sheet, 0), 0);
    EXPECT_EQ(GetLastError(), c.lastError) << "a sheet's DESTROY";
    EXPECT_FALSE(LastObjectIsHeld());

    // DELETEDC ends the device context even when its operation throws.
    DOCEVENT_CREATEDCPRE create{nullptr, nullptr, nullptr, FALSE};
    void* stamped = nullptr;
    // Succeeds because the throwing driver answers this one event; without an open device context
    // the events below would have nothing to act on.
    ASSERT_EQ(
        DrvDocumentEvent(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, 0, &create, 0, &stamped),
        DOCUMENTEVENT_SUCCESS);
    SetLastError(0);
    EXPECT_EQ(DrvDocumentEvent(printer_, nullptr, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr),
              DOCUMENTEVENT_FAILURE);
    EXPECT_EQ(GetLastError(), c.lastError) << "a document event";
    // A failed STARTPAGE must not close the context, or DELETEDC would find no object to give
    // back.
    EXPECT_EQ(OpenDeviceContextCount(), 1u) << "the device context stays open";
    SetLastError(0);
    EXPECT_EQ(DrvDocumentEvent(printer_, nullptr, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr),
              DOCUMENTEVENT_FAILURE);
    EXPECT_EQ(GetLastError(), c.lastError) << "DELETEDC";
    EXPECT_EQ(OpenDeviceContextCount(), 0u);
    EXPECT_FALSE(LastObjectIsHeld());
  }
}

// The shared library, loaded as the spooler loads it: DllMain attaches it.
TEST(UILibraryTest, LoadsThroughTheLoaderAndAnswersAnUnknownPrinter) {
  ScopedSettingsRoot root;
  const std::string directory = std::filesystem::path(ZR_UI_LIBRARY).parent_path().string();
  // LoadLibraryW below gets a bare file name, so the library's directory is supplied through this
  // variable.
  ScopedEnvironmentVariable driverDirectory("ZR_DRIVER_DIR", directory.c_str());
  const std::u16string file =
      RWUtf8ToUtf16(std::filesystem::path(ZR_UI_LIBRARY).filename().string());
  HMODULE module = LoadLibraryW(file.c_str());
  ASSERT_NE(module, nullptr);
  using Capabilities = int32_t (*)(HANDLE, LPWSTR, WORD, void*, DEVMODEW*);
  // The step through void (*)() avoids the compiler's warning about casting between unlike
  // function types. The pointer is valid only until FreeLibrary.
  auto capabilities = reinterpret_cast<Capabilities>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "DrvDeviceCapabilities")));
  ASSERT_NE(capabilities, nullptr);
  char16_t name[] = u"no such printer";
  EXPECT_EQ(capabilities(nullptr, name, 1, nullptr, nullptr), 0);
  EXPECT_EQ(GetProcAddress(module, "GetUIModuleInstance"), nullptr) << "not exported";
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
