// The driver's start-up and teardown: the engine-version and record checks,
// the function table the engine gets, the singletons built and taken down
// again, and the leak report after a disable, here and in the built driver
// library loaded as the engine loads it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "ddi/DdiHost.h"
#include "ddi/DdiMemory.h"
#include "ddi/DdiPrinter.h"
#include "ddi/DdiSurface.h"
#include "device/GDriverServer.h"
#include "device/GTTFontPoolBase.h"
#include "foundation/GPortRegistry.h"
#include "kernel/KernelMemory.h"
#include "kernel/KernelRuntime.h"
#include "pdl/GReserveNewHandler.h"
#include "pdl/GSpoolerProvider.h"
#include "rw/RWCString.h"
#include "tests/gfx/winnt/KernelServicesFixture.h"
#include "tests/support/DriverLibraryScope.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinLoader.h"
#include "winnt/DrvEntry.h"
#include "winnt/GNTPdevIdentifier.h"
#include "winnt/GNTSpooledDevice.h"
#include "winnt/GOSFactoryNT.h"
#include "winnt/GPdevRecord.h"
#include "winnt/GTTFontPoolNT.h"

namespace {

constexpr ULONG kNt4Engine = 0x20000;
constexpr ULONG kWindows2000Engine = 0x30000;

template <typename Function>
PFN AsEntry(Function function) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(function));
}

// A settings and an engine root of the test's own, and the kernel runtime's
// trace collected. A test that leaves the driver enabled has it disabled.
class DrvEnableDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Trace().clear();
    previousSink_ = SetKernelTraceSink(&Collect);
    servicesBefore_ = GetOSFactory();
  }
  void TearDown() override {
    if (GetModuleDriverServer() != nullptr) DrvDisableDriver();
    SetKernelTraceSink(previousSink_);
  }

  static std::string& Trace() {
    static std::string text;
    return text;
  }
  static void Collect(const char* text) { Trace() += text; }

  static GPortHandler* RegisteredProvider() {
    return GetPortRegistry().FindHandler(RWCString(kSpoolerProviderName));
  }

  ScopedSettingsRoot settingsRoot_;
  ScopedTemporaryDirectory engineRoot_;
  ScopedEnvironmentVariable engineVariable_{"ZR_ENGINE_ROOT", engineRoot_.Path().c_str()};
  GOSFactory* servicesBefore_ = nullptr;

 private:
  KernelTraceSink previousSink_ = nullptr;
};

TEST_F(DrvEnableDriverTest, AcceptsEnginesFromNt4OnAndRecordsThatHoldTheTable) {
  struct Case {
    const char* name;
    ULONG engineVersion;
    ULONG recordSize;
    BOOL expected;
  };
  const Case cases[] = {
      {"engine older than NT 4.0", kNt4Engine - 1, sizeof(DRVENABLEDATA), FALSE},
      {"NT 4.0 engine", kNt4Engine, sizeof(DRVENABLEDATA), TRUE},
      {"Windows 2000 engine", kWindows2000Engine, sizeof(DRVENABLEDATA), TRUE},
      {"record one byte short of the table pointer", kNt4Engine, sizeof(DRVENABLEDATA) - 1, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DRVENABLEDATA data{0xDEAD, 0, nullptr};
    EXPECT_EQ(DrvEnableDriver(c.engineVersion, c.recordSize, &data), c.expected);
    if (c.expected == TRUE) {
      EXPECT_EQ(data.iDriverVersion, 0x20000u) << "the DDI version is NT 4.0's whatever the engine";
      EXPECT_EQ(data.c, 26u);
      EXPECT_NE(data.pdrvfn, nullptr);
    } else {
      EXPECT_EQ(data.iDriverVersion, 0xDEADu) << "a refused record is left alone";
      EXPECT_EQ(GetModuleDriverServer(), nullptr);
    }
    DrvDisableDriver();
  }
  EXPECT_EQ(DrvEnableDriver(kNt4Engine, sizeof(DRVENABLEDATA), nullptr), FALSE) << "no record";
  DrvDisableDriver();
}

TEST_F(DrvEnableDriverTest, FunctionTableHooksTheDriversFunctionsOnceEach) {
  // The engine's function indices and the entry point behind each, in the
  // order the engine is given them.
  const std::pair<ULONG, PFN> expected[] = {
      {0, AsEntry(&DrvEnablePDEV)},      {7, AsEntry(&DrvResetPDEV)},
      {1, AsEntry(&DrvCompletePDEV)},    {2, AsEntry(&DrvDisablePDEV)},
      {3, AsEntry(&DrvEnableSurface)},   {4, AsEntry(&DrvDisableSurface)},
      {35, AsEntry(&DrvStartDoc)},       {34, AsEntry(&DrvEndDoc)},
      {33, AsEntry(&DrvStartPage)},      {32, AsEntry(&DrvSendPage)},
      {12, AsEntry(&DrvRealizeBrush)},   {14, AsEntry(&DrvStrokePath)},
      {15, AsEntry(&DrvFillPath)},       {16, AsEntry(&DrvStrokeAndFillPath)},
      {17, AsEntry(&DrvPaint)},          {18, AsEntry(&DrvBitBlt)},
      {20, AsEntry(&DrvStretchBlt)},     {19, AsEntry(&DrvCopyBits)},
      {23, AsEntry(&DrvTextOut)},        {43, AsEntry(&DrvDestroyFont)},
      {47, AsEntry(&DrvFontManagement)}, {24, AsEntry(&DrvEscape)},
      {25, AsEntry(&DrvDrawEscape)},     {57, AsEntry(&DrvStartBanding)},
      {58, AsEntry(&DrvNextBand)},       {13, AsEntry(&DrvDitherColor)},
  };
  DRVFN* table = nullptr;
  ULONG count = 0;
  EXPECT_EQ(GetDriverFunctionTable(&table, &count), 1);
  ASSERT_EQ(count, std::size(expected));
  std::set<ULONG> seen;
  for (ULONG i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table[i].iFunc, expected[i].first);
    EXPECT_EQ(table[i].pfn, expected[i].second);
    EXPECT_TRUE(seen.insert(table[i].iFunc).second) << "index given twice";
  }
}

TEST_F(DrvEnableDriverTest, EnableBuildsTheSingletonsAndDisableLeavesAnEmptyLeakReport) {
  DRVENABLEDATA data{};
  ASSERT_EQ(DrvEnableDriver(kWindows2000Engine, sizeof data, &data), TRUE);

  ASSERT_NE(GetOSFactory(), nullptr);
  if (servicesBefore_ == nullptr) {
    auto* services = dynamic_cast<GOSFactoryNT*>(GetOSFactory());
    ASSERT_NE(services, nullptr) << "the driver installs the kernel services";
    EXPECT_EQ(services->GetEngineVersion(), kWindows2000Engine);
  }
  ASSERT_NE(GetModuleDriverServer(), nullptr);
  EXPECT_EQ(GetModuleDriverServer(), GetDriverServer());
  ASSERT_NE(GetModuleSpoolerProvider(), nullptr);
  EXPECT_EQ(RegisteredProvider(), GetModuleSpoolerProvider());
  EXPECT_NE(dynamic_cast<GTTFontPoolNT*>(&GTTFontPoolBase::Instance()), nullptr);
  EXPECT_EQ(HoldsReserve(), 1);
  EXPECT_EQ(GetReserveSize(), 1024u);

  DrvDisableDriver();

  EXPECT_EQ(RegisteredProvider(), nullptr);
  EXPECT_EQ(GetModuleSpoolerProvider(), nullptr);
  EXPECT_EQ(GetModuleDriverServer(), nullptr);
  EXPECT_EQ(GetOSFactory(), servicesBefore_) << "the driver's own services object is deleted";
  EXPECT_EQ(HoldsReserve(), 0);
  EXPECT_NE(Trace().find(" Displaying memory leak data!"), std::string::npos) << Trace();
  EXPECT_NE(Trace().find("Tail of linked memory list is NULL!"), std::string::npos) << Trace();
  EXPECT_EQ(Trace().find("--Leak"), std::string::npos) << Trace();
  EXPECT_EQ(KernelLiveBlockCount(), 0);
}

TEST_F(DrvEnableDriverTest, SecondEnableKeepsTheSingletonsOfTheFirst) {
  DRVENABLEDATA data{};
  ASSERT_EQ(DrvEnableDriver(kNt4Engine, sizeof data, &data), TRUE);
  GOSFactory* services = GetOSFactory();
  GDriverServer* server = GetModuleDriverServer();
  GTTFontPoolBase* pool = &GTTFontPoolBase::Instance();
  GSpoolerProvider* provider = GetModuleSpoolerProvider();

  DRVENABLEDATA again{};
  ASSERT_EQ(DrvEnableDriver(kNt4Engine, sizeof again, &again), TRUE);
  EXPECT_EQ(GetOSFactory(), services);
  EXPECT_EQ(GetModuleDriverServer(), server);
  EXPECT_EQ(&GTTFontPoolBase::Instance(), pool);
  EXPECT_EQ(GetModuleSpoolerProvider(), provider);
  EXPECT_EQ(RegisteredProvider(), provider);

  DrvDisableDriver();
  EXPECT_EQ(RegisteredProvider(), nullptr);
  EXPECT_EQ(Trace().find("--Leak"), std::string::npos) << Trace();
}

// --- PDEVs on an enabled driver ------------------------------------------------------------

// An installed printer, opened, and an engine device whose printer-data file
// is a built printer model.
class DrvEnablePdevTest : public DrvEnableDriverTest {
 protected:
  void SetUp() override {
    DrvEnableDriverTest::SetUp();
    ASSERT_TRUE(kernelservices::InstallPrinter(kPrinter));
    ASSERT_TRUE(OpenPrinterW(kPrinter, &printer_, nullptr));
    hdev_ = DdiCreateDevice();
    const std::filesystem::path models =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "models";
    std::filesystem::create_directories(engineRoot_.Path() / "c" / "drivers");
    std::filesystem::copy_file(models / "office-mono.zrm",
                               engineRoot_.Path() / "c" / "drivers" / "model.zrm");
    DdiSetPrinterDataFileName(hdev_, u"C:\\drivers\\model.zrm");
  }
  void TearDown() override {
    DrvEnableDriverTest::TearDown();
    if (hdev_ != nullptr) DdiDeleteDevice(hdev_);
    if (printer_ != nullptr) ClosePrinter(printer_);
  }

  static constexpr char16_t kPrinter[] = u"Entry Printer";
  HANDLE printer_ = nullptr;
  HDEV hdev_ = nullptr;
};

// A PDEV the device refuses to enable (the printer model here has no job
// settings to report capabilities from) leaves no record and no device
// registered in the driver server.
TEST_F(DrvEnablePdevTest, RefusedPdevLeavesNoDeviceRegistered) {
  DRVENABLEDATA data{};
  ASSERT_EQ(DrvEnableDriver(kNt4Engine, sizeof data, &data), TRUE);
  GDIINFO gdi{};
  HSURF patterns[6] = {};
  char16_t name[] = u"Entry Printer";
  // No DEVINFO record to fill: the device refuses the PDEV after the driver
  // server has handed it out.
  EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, 6, patterns, sizeof gdi, reinterpret_cast<ULONG*>(&gdi),
                          sizeof(DEVINFO), nullptr, hdev_, name, printer_),
            nullptr);
  // The server handed out its first handle and has the device back in its
  // cache, not registered.
  EXPECT_EQ(GetModuleDriverServer()->FindDevice(1), nullptr);
  EXPECT_EQ(GetModuleDriverServer()->ReleaseCachedObjects(), 1);

  DrvDisableDriver();
  EXPECT_EQ(Trace().find("--Leak"), std::string::npos) << Trace();
}

// A printer device whose PDEV operations throw: enabling it (when asked)
// after it took the record, disabling it always.
class ThrowingPdevDevice : public GNTSpooledDevice {
 public:
  using GNTSpooledDevice::GNTSpooledDevice;
  int32_t EnablePDEV(GPdevRecord* record, DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, GDIINFO*, ULONG,
                     DEVINFO*, HDEV, LPWSTR, HANDLE) override {
    SetPdevRecord(record);
    if (throwOnEnable) throw std::runtime_error("enable failed");
    return 1;
  }
  void DisablePDEV() override { throw std::runtime_error("disable failed"); }

  static inline bool throwOnEnable = true;
};

// Kernel services that make a ThrowingPdevDevice for every PDEV.
class ThrowingPdevServices : public GOSFactoryNT {
 public:
  GDriverContextBase* CreateGraphicsDevice(const GPrinterQueueBase& identifier) override {
    const auto& pdev = dynamic_cast<const GNTPdevIdentifier&>(identifier);
    return new ThrowingPdevDevice(pdev.GetHandle(), pdev.GetPrinterName(), pdev.GetModelName(),
                                  pdev.GetPortName(), pdev.GetEngineDevice());
  }
};

// The engine never gets a PDEV whose enabling threw, and never calls again
// for one it disabled: in both cases the device goes back to the driver
// server and forgets the record, which is freed.
TEST_F(DrvEnablePdevTest, ThrowingPdevOperationsLeaveNoDeviceRegistered) {
  // The test's services are the installed ones while the driver runs.
  struct ScopedServices {
    ScopedServices() { SetOSFactory(&services); }
    ~ScopedServices() {
      if (GetModuleDriverServer() != nullptr) DrvDisableDriver();
      SetOSFactory(previous);
    }
    GOSFactory* previous = GetOSFactory();
    ThrowingPdevServices services;
  } scope;
  DRVENABLEDATA data{};
  ASSERT_EQ(DrvEnableDriver(kNt4Engine, sizeof data, &data), TRUE);
  GDriverServer* server = GetModuleDriverServer();
  GDIINFO gdi{};
  DEVINFO devInfo{};
  HSURF patterns[6] = {};
  char16_t name[] = u"Entry Printer";
  auto enablePdev = [&] {
    return DrvEnablePDEV(nullptr, nullptr, 6, patterns, sizeof gdi, reinterpret_cast<ULONG*>(&gdi),
                         sizeof devInfo, &devInfo, hdev_, name, printer_);
  };

  ThrowingPdevDevice::throwOnEnable = true;
  EXPECT_EQ(enablePdev(), nullptr);
  auto* device = dynamic_cast<ThrowingPdevDevice*>(server->FindDevice(1));
  EXPECT_EQ(device, nullptr) << "the device of a failed enable stays registered";
  if (device != nullptr) device->SetPdevRecord(nullptr);
  EXPECT_EQ(server->ReleaseCachedObjects(), 1) << "the device is back in the server's cache";

  ThrowingPdevDevice::throwOnEnable = false;
  DHPDEV pdev = enablePdev();
  ASSERT_NE(pdev, nullptr);
  const uint32_t handle = static_cast<GPdevRecord*>(pdev)->deviceHandle;
  device = dynamic_cast<ThrowingPdevDevice*>(server->FindDevice(handle));
  ASSERT_NE(device, nullptr);
  DrvDisablePDEV(pdev);
  EXPECT_EQ(server->FindDevice(handle), nullptr)
      << "the device of a disabled PDEV stays registered";
  EXPECT_EQ(device->GetPdevRecord(), nullptr);
  EXPECT_EQ(server->ReleaseCachedObjects(), 1);

  ThrowingPdevDevice::throwOnEnable = true;
}

// --- The built driver library ---------------------------------------------------------------

// Loads the library as the engine does, enables and disables the driver in
// it and exits with 0 when no block of the driver's pool tag is left, after
// the disable and after unloading the library, else
// with a code naming the step that failed. Runs in a child process: the
// library brings its own class library, whose registrations must not
// outlive it in this one.
[[noreturn]] void EnableAndDisableInLibrary(const std::u16string& fileName) {
  const int32_t beforeLoad = DdiLiveAllocations(kKernelPoolTag);
  HMODULE library = LoadLibraryW(fileName.c_str());
  if (library == nullptr) std::_Exit(2);
  // Entry points come untyped; void (*)() converts to the real type.
  auto enable = reinterpret_cast<BOOL (*)(ULONG, ULONG, DRVENABLEDATA*)>(
      reinterpret_cast<void (*)()>(GetProcAddress(library, "DrvEnableDriver")));
  auto disable = reinterpret_cast<void (*)()>(GetProcAddress(library, "DrvDisableDriver"));
  if (enable == nullptr || disable == nullptr) std::_Exit(3);
  if (GetProcAddress(library, "KernelMalloc") != nullptr) std::_Exit(4);  // only Drv* leaves it

  const int32_t before = DdiLiveAllocations(kKernelPoolTag);
  DRVENABLEDATA data{};
  if (enable(kNt4Engine, sizeof data, &data) != TRUE || data.c != 26) std::_Exit(5);
  if (DdiLiveAllocations(kKernelPoolTag) <= before) std::_Exit(6);  // its objects are kernel blocks
  disable();
  const int32_t left = DdiLiveAllocations(kKernelPoolTag) - before;
  if (left != 0) {
    std::fprintf(stderr, "%d kernel blocks left after DrvDisableDriver\n", left);
    std::_Exit(7);
  }
  // What the library made when it was loaded goes when it is unloaded.
  FreeLibrary(library);
  const int32_t leftByModule = DdiLiveAllocations(kKernelPoolTag) - beforeLoad;
  if (leftByModule != 0) {
    std::fprintf(stderr, "%d kernel blocks left after unloading the library\n", leftByModule);
    std::_Exit(8);
  }
  std::_Exit(0);
}

TEST(DriverLibraryTest, EnableThenDisableLeavesNoKernelBlock) {
  const std::filesystem::path path(ZR_GFX_LIBRARY);
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  ScopedDriverLibraryRun run(path);
  EXPECT_EXIT(EnableAndDisableInLibrary(path.filename().u16string()), ::testing::ExitedWithCode(0),
              "");
}

}  // namespace
