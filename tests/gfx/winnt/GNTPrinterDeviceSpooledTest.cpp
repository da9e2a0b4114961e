// The spooled device as the kernel services make it through the driver
// server (model file asked of the engine, identifiers, re-attaching a cached
// device, the abort check), and the error device that stands in for another.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ddi/DdiHost.h"
#include "ddi/DdiPrinter.h"
#include "device/GDriverServer.h"
#include "tests/gfx/winnt/KernelServicesFixture.h"
#include "winnt/GNTErrorDevice.h"
#include "winnt/GNTPdevIdentifier.h"
#include "winnt/GNTSpooledDevice.h"

namespace {

using D = GNTPrinterDevice;
using kernelservices::KernelServicesTest;

// The printer models the build made, beside the test program's folder.
std::filesystem::path ModelFile() {
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
  return program.parent_path().parent_path() / "models" / "office-mono.zrm";
}

class SpooledDeviceTest : public KernelServicesTest {
 protected:
  void SetUp() override {
    KernelServicesTest::SetUp();
    ASSERT_TRUE(OpenPrinterW(kPrinter, &printer_, nullptr));
    hdev_ = DdiCreateDevice();
    // The model file where the engine says the printer's data file is.
    std::filesystem::create_directories(engineRoot_.Path() / "c" / "drivers");
    std::filesystem::copy_file(ModelFile(), engineRoot_.Path() / "c" / "drivers" / "model.zrm");
    DdiSetPrinterDataFileName(hdev_, kModelPath);
  }
  void TearDown() override {
    server_.reset();
    DdiSetAbort(FALSE);
    DdiDeleteDevice(hdev_);
    ClosePrinter(printer_);
  }

  GNTSpooledDevice* Acquire(HDEV hdev, uint32_t* handle) {
    GCommandRecorder* device =
        server_->AcquireDevice(new GNTPdevIdentifier(printer_, kPrinter, hdev), handle);
    return dynamic_cast<GNTSpooledDevice*>(device);
  }

  static constexpr char16_t kModelPath[] = u"C:\\drivers\\model.zrm";
  HANDLE printer_ = nullptr;
  HDEV hdev_ = nullptr;
  std::unique_ptr<GDriverServer> server_ = std::make_unique<GDriverServer>();
};

TEST_F(SpooledDeviceTest, LoadsTheModelTheEngineNamesForThePdev) {
  uint32_t handle = 0;
  GNTSpooledDevice* device = Acquire(hdev_, &handle);
  ASSERT_NE(device, nullptr);
  EXPECT_NE(handle, 0u);
  EXPECT_NE(device->GetPrinter(), nullptr);
  EXPECT_NE(device->GetDeviceConfiguration(), nullptr);
  EXPECT_EQ(device->GetPrinterDataFileName(), RWWString(kModelPath));
  EXPECT_EQ(device->GetPrinterHandle(), printer_);
  EXPECT_EQ(device->GetModelName(), RWWString(kernelservices::kModel));
  EXPECT_EQ(device->GetPortName(), RWWString(kernelservices::kPort));
  EXPECT_EQ(device->GetJobState(), D::kJobNotEnabled);

  // Another engine device names no model file: no device.
  HDEV other = DdiCreateDevice();
  uint32_t otherHandle = 0;
  EXPECT_EQ(Acquire(other, &otherHandle), nullptr);
  EXPECT_EQ(otherHandle, 0u);
  DdiDeleteDevice(other);
  EXPECT_EQ(server_->ReleaseDevice(handle), 0);
}

TEST_F(SpooledDeviceTest, IdentifiersCompareTheEngineDevice) {
  GNTSpooledDevice device(printer_, kPrinter, kernelservices::kModel, kernelservices::kPort, hdev_);
  std::unique_ptr<GPrinterQueueBase> own(device.CreateIdentifier());
  ASSERT_NE(own, nullptr);
  GNTPdevIdentifier same(printer_, kPrinter, hdev_);
  GNTPdevIdentifier otherDevice(printer_, kPrinter, nullptr);
  GNTPrinterIdentifier plain(printer_, kPrinter);
  EXPECT_TRUE(same.IsEqual(*own));
  EXPECT_TRUE(own->IsEqual(same));
  EXPECT_FALSE(otherDevice.IsEqual(*own));
  // A PDEV's identifier never equals one that names no engine device.
  EXPECT_FALSE(own->IsEqual(plain));
  // The model comparison ignores the engine device.
  EXPECT_TRUE(otherDevice.IsSameModel(*own));
}

TEST_F(SpooledDeviceTest, ACachedDeviceIsReattachedToAnEqualPdev) {
  uint32_t handle = 0;
  GNTSpooledDevice* device = Acquire(hdev_, &handle);
  ASSERT_NE(device, nullptr);
  device->SetWatermark(1, 0x123456);
  device->GetVdpFormState().currentFormKey = 9;
  SURFOBJ page{};
  device->StartPage(&page);  // refused, but the page surface is kept
  EXPECT_EQ(device->GetPageSurface(), &page);
  ASSERT_EQ(server_->ReleaseDevice(handle), 0);

  uint32_t again = 0;
  GNTSpooledDevice* reused = Acquire(hdev_, &again);
  ASSERT_EQ(reused, device);
  EXPECT_EQ(reused->GetWatermarkMode(), 0);
  EXPECT_EQ(reused->GetPageSurface(), nullptr);
  EXPECT_EQ(reused->GetVdpFormState().currentFormKey, 0u);
  EXPECT_EQ(reused->GetVdpFormState().formsAvailable, -1);
  EXPECT_EQ(reused->GetPrinterHandle(), printer_);
  EXPECT_EQ(reused->GetIdentifierDevice(), hdev_);
  EXPECT_NE(reused->GetFontDatabase(), nullptr);
  EXPECT_EQ(server_->ReleaseDevice(again), 0);
}

TEST_F(SpooledDeviceTest, AbortIsAskedOfTheEngineOnlyWithAPageSurface) {
  GNTSpooledDevice device(printer_, kPrinter, kernelservices::kModel, kernelservices::kPort, hdev_);
  DdiSetAbort(TRUE);
  EXPECT_EQ(device.IsAborted(), 0);
  SURFOBJ page{};
  device.StartPage(&page);
  EXPECT_EQ(device.IsAborted(), 1);
  DdiSetAbort(FALSE);
  EXPECT_EQ(device.IsAborted(), 0);
  // The recorder's own flag answers first.
  device.SetAborted();
  EXPECT_EQ(device.IsAborted(), 1);
}

// A spooled device whose application flags the test sets.
class FlaggedSpooledDevice : public GNTSpooledDevice {
 public:
  using GDriverContextBase::SetAppFlags;
  using GNTSpooledDevice::GNTSpooledDevice;
};

TEST_F(SpooledDeviceTest, RasterModesStayRasterModes) {
  for (uint32_t flags : {0x200000u, 0x400000u}) {
    FlaggedSpooledDevice device(printer_, kPrinter, kernelservices::kModel, kernelservices::kPort,
                                hdev_);
    ASSERT_NE(server_->LoadPrinterModel(&device), 0);
    device.SetAppFlags(flags);
    device.GCommandRecorder::ResetForJob();
    EXPECT_GE(device.GetGraphicsMode(), 2) << flags;  // what the job asks for
    const int32_t asked = device.GetGraphicsMode();
    device.ResetForJob();
    EXPECT_EQ(device.GetGraphicsMode(), asked) << flags;
  }
}

// --- The error device -------------------------------------------------------------------

class WrappedDevice : public GNTPrinterDevice {
 public:
  WrappedDevice() : GNTPrinterDevice(nullptr, u"Printer", u"Model", u"LPT1:") {}
  using GNTPrinterDevice::SetSurfaceState;
};

TEST(ErrorDevice, RefusesWithOutOfMemoryAndForwardsTheClosingCalls) {
  WrappedDevice wrapped;
  GPdevRecord record{31, &wrapped};
  wrapped.SetPdevRecord(&record);
  GNTErrorDevice error(&wrapped);

  EXPECT_EQ(error.GetPrinterName(), RWWString(u"Error Device Name"));
  EXPECT_EQ(error.GetModelName(), RWWString(u"Error Model Name"));
  EXPECT_EQ(error.GetPortName(), RWWString(u"Error Port Name"));
  EXPECT_EQ(error.GetFontObjectRegistry(), nullptr);
  EXPECT_EQ(error.GetFontDatabase(), nullptr);
  EXPECT_EQ(error.GetDeviceHandle(), 31u);
  EXPECT_EQ(error.CheckJobState(), 3);
  EXPECT_EQ(error.CreateIdentifier(), nullptr);

  EngSetLastError(0);
  EXPECT_EQ(error.StrokePath(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0), -1);
  EXPECT_EQ(EngGetLastError(), static_cast<ULONG>(ERROR_OUTOFMEMORY));
  EngSetLastError(0);
  EXPECT_EQ(error.FillPath(nullptr, nullptr, nullptr, nullptr, 0, 0), -1);
  EXPECT_EQ(EngGetLastError(), static_cast<ULONG>(ERROR_OUTOFMEMORY));
  EngSetLastError(0);
  EXPECT_EQ(error.StartDoc(nullptr, 1), FALSE);
  EXPECT_EQ(EngGetLastError(), static_cast<ULONG>(ERROR_OUTOFMEMORY));
  EngSetLastError(0);
  EXPECT_EQ(error.Escape(QUERYESCSUPPORT, 0, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(EngGetLastError(), static_cast<ULONG>(ERROR_OUTOFMEMORY));
  // Enabling a surface fails without an error of its own.
  EngSetLastError(0);
  EXPECT_EQ(error.EnableSurface(), nullptr);
  EXPECT_EQ(EngGetLastError(), 0u);

  // Ending a document goes to the wrapped device (a document without pages
  // ends well there), then reports the error all the same.
  wrapped.SetJobState(D::kJobEnabled);
  wrapped.SetSurfaceState(D::kSurfaceEnabled);
  ASSERT_TRUE(wrapped.StartDoc(nullptr, 1));
  EngSetLastError(0);
  EXPECT_EQ(error.EndDoc(0), TRUE);
  EXPECT_EQ(wrapped.GetJobState(), D::kJobEnabled);
  EXPECT_EQ(EngGetLastError(), static_cast<ULONG>(ERROR_OUTOFMEMORY));
}

}  // namespace
