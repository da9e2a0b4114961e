// The driver object base and the printer identifier as the graphics driver
// builds them: the engine's form and printer calls, no form changes, the
// application flags and time-zone bias from the DEVMODE, no printer-data
// writes of the device-wide settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ddi/DdiPrinter.h"
#include "device/GAttributeComposite.h"
#include "device/GCustomMediaSize.h"
#include "device/GState.h"
#include "driver/DevModeLayout.h"
#include "driver/GNTDriverBase.h"
#include "driver/GNTPrinterIdentifier.h"
#include "driver/GPrinterDevMode.h"
#include "tests/gfx/winnt/KernelServicesFixture.h"
#include "win32/WinSpooler.h"

namespace {

using kernelservices::KernelServicesTest;
using kernelservices::KernelTestDevice;
using kernelservices::ReadRaw;

// Runs the driver object base against a test printer and checks what it takes from the engine and
// what it leaves alone. One device opened on the fixture's printer serves the form, settings and
// DEVMODE tests. RebuildDevMode with a record brings the application flags into the device and the
// time-zone bias into the shared services, whose local time then shifts. Remote printers and
// printer identifiers are checked on objects of their own.
class GNTDriverBaseKernelTest : public KernelServicesTest {
 protected:
  void SetUp() override {
    KernelServicesTest::SetUp();
    device_ = std::make_unique<KernelTestDevice>(kPrinter);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the device
    // and its handle without checking them.
    ASSERT_NE(device_->GetPrinterHandle(), nullptr);
  }

  std::unique_ptr<KernelTestDevice> device_;
};

TEST_F(GNTDriverBaseKernelTest, FormsAreReadThroughTheEngine) {
  GNTFormList forms;
  ASSERT_TRUE(device_->EnumForms(&forms));
  ASSERT_FALSE(forms.empty());
  EXPECT_TRUE(forms.front().IsBuiltIn());
  GNTForm form;
  // The first listed form serves as the sample, so the test rests on no particular form name or
  // size.
  ASSERT_TRUE(device_->GetForm(forms.front().name, &form));
  EXPECT_EQ(form.width, forms.front().width);
  EXPECT_FALSE(device_->GetForm(u"No Such Form", &form));
  EXPECT_NE(EngGetLastError(), 0u);
}

TEST_F(GNTDriverBaseKernelTest, FormsAreNeverChanged) {
  GNTFormList before;
  ASSERT_TRUE(device_->EnumForms(&before));
  GCustomMediaSize size(0x4000, "Kernel Custom", GCustomMediaSize::kUnitMicrometre, 100000, 150000,
                        0);
  EXPECT_EQ(device_->AddOrUpdateForm(size, 0, 1), 0);
  EXPECT_EQ(device_->AddCustomForm(&size, nullptr), 0);
  EXPECT_EQ(device_->AddCustomMediaSize(&size, nullptr), 0);

  // A form added behind the driver's back is not deleted by it either.
  std::u16string name(u"Kernel Custom");
  FORM_INFO_1W added{FORM_USER, name.data(), {100000, 150000}, {0, 0, 100000, 150000}};
  ASSERT_TRUE(AddFormW(device_->GetPrinterHandle(), 1, reinterpret_cast<BYTE*>(&added)));
  // The form just added has the same name, so there is something to delete; 0 says it was left in
  // place.
  EXPECT_EQ(device_->DeleteCustomForm(&size, nullptr, nullptr), 0);
  GNTFormList after;
  ASSERT_TRUE(device_->EnumForms(&after));
  // Exactly one more than at the start, the test's own form: the adding calls made none and the
  // deleting call removed none.
  EXPECT_EQ(after.size(), before.size() + 1);
}

TEST_F(GNTDriverBaseKernelTest, RebuildTakesFlagsAndBiasFromTheDevMode) {
  ASSERT_EQ(device_->RebuildDevMode(nullptr), 1);
  // The record is copied out at its full size, changed and handed back, so the fields not written
  // below stay as built.
  std::vector<uint8_t> record(device_->GetDevMode()->GetSize());
  ASSERT_EQ(device_->GetDevMode()->CopyTo(record.data()), 1);
  // Little-endian private fields, written as the user interface writes them.
  record[DevModeLayout::kAppFlags + 3] = 0x02;  // 0x2000000: raster pages in one band
  // 60 fits in the low byte, so the byte above it is left as copied.
  record[DevModeLayout::kTimeZoneBias] = 60;

  ASSERT_EQ(device_->RebuildDevMode(record.data()), 1);
  EXPECT_EQ(device_->GetAppFlags(), 0x2000000u);
  EXPECT_EQ(services_->GetTimeZoneBias(), 60);

  const TIME_FIELDS now{2026, 12, 14, 21, 10, 0, 0, 1};
  DdiSetLocalTimeForTest(&now);
  GTimeRecord local;
  GTimeRecord shifted;
  int16_t bias = 0;
  ASSERT_EQ(services_->GetLocalTime(&local, &shifted, &bias), 1);
  DdiSetLocalTimeForTest(nullptr);
  EXPECT_EQ(bias, 60);
  EXPECT_EQ(local.hour, 21);
  // The bias counts minutes and is subtracted: 21:10 less 60 is 20:10, while the local record
  // keeps hour 21.
  EXPECT_EQ(shifted.hour, 20);
  EXPECT_EQ(shifted.minute, 10);

  // Without a DEVMODE of its own the flags go back to those of the record.
  ASSERT_EQ(device_->RebuildDevMode(nullptr), 1);
  EXPECT_EQ(device_->GetAppFlags(), device_->GetDevMode()->GetCallerAppFlags());
  device_->LoadAppFlags();
  EXPECT_EQ(device_->GetAppFlags(), 0u);
}

TEST_F(GNTDriverBaseKernelTest, AppliedSettingsStayOutOfPrinterData) {
  ASSERT_EQ(device_->RebuildDevMode(nullptr), 1);
  GAttributeComposite settings(360);
  settings.AddChild(new GState(365));
  settings.AddChild(new GState(366));
  EXPECT_EQ(device_->ApplySettings(&settings, 1), 1);
  // The setting ids double as printer-data names. 368 is not among the children added above, so
  // finding it afterwards means ApplySettings put it into the composite.
  for (const char16_t* name : {u"365", u"366", u"368"}) {
    SCOPED_TRACE(std::string(name, name + 3));
    EXPECT_FALSE(ReadRaw(kPrinter, name).has_value());
    EXPECT_NE(settings.FindById(std::stoi(std::string(name, name + 3))), nullptr);
  }
}

TEST_F(GNTDriverBaseKernelTest, RemotePrinterIsOneWithAServer) {
  EXPECT_EQ(device_->IsRemotePrinter(), 0);
  const std::u16string remote(u"\\\\server\\queue");
  ASSERT_TRUE(kernelservices::InstallPrinter(remote));
  KernelTestDevice connection(remote);
  EXPECT_EQ(connection.IsRemotePrinter(), 1);
  KernelTestDevice unknown(u"Not Installed");
  // A name with no installed printer behind it counts as local.
  EXPECT_EQ(unknown.IsRemotePrinter(), 0);
}

TEST_F(GNTDriverBaseKernelTest, IdentifierAsksTheEngineOnlyThroughAHandle) {
  // The name passed is spelled differently from kPrinter, so getting kPrinter back shows that the
  // handle's answer wins over the argument.
  const GNTPrinterIdentifier withHandle(device_->GetPrinterHandle(), u"kernel printer");
  EXPECT_EQ(withHandle.GetPrinterName(), RWWString(kPrinter));  // the queue's own spelling
  EXPECT_EQ(withHandle.GetModelName(), RWWString(kernelservices::kModel));
  EXPECT_EQ(withHandle.GetPortName(), RWWString(kernelservices::kPort));

  const GNTPrinterIdentifier byName(nullptr, kPrinter);
  // Without a handle the name is kept as given, and model and port stay empty.
  EXPECT_EQ(byName.GetPrinterName(), RWWString(kPrinter));
  EXPECT_EQ(byName.GetModelName(), RWWString());
  EXPECT_EQ(byName.GetPortName(), RWWString());
}

}  // namespace
