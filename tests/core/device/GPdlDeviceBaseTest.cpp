// The printer-language device base: the channel and printer memory at
// document start, the raster-operation table, the device font list, the order
// in which a back end and its children see commands, copies and persistence.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GConfiguration.h"
#include "device/GDeviceFontListComposite.h"
#include "device/GPdlDeviceBase.h"
#include "device/GRangeAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GStreamWrappers.h"
#include "graphics/GControlCommands.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GPageCommandBase.h"
#include "tests/core/device/RecordingBackEnd.h"
#include "tests/core/device/TestPort.h"
#include "tests/support/TestRecorder.h"

namespace {

using CommandPtr = std::unique_ptr<GCommandBase>;

// A child of a back end that logs what it processes and passes it on.
class LoggingChild : public GPeripheralBase {
 public:
  // The log is borrowed from the test and has to outlive the child.
  explicit LoggingChild(EventLog* log) : log_(log) {}
  int GetPageHandlingFlags() override { return 0; }
  GCommandBase* ProcessCommand(GCommandBase* command) override {
    // The class number goes into the entry, so a page start shows up as "child:Process 709" and a
    // page end as 710.
    log_->push_back("child:Process " + std::to_string(command->isA()));
    return command;
  }

 private:
  EventLog* log_;
};

// The object is held by address, not copied: the font list test below gets the very pointer it
// passed in. Callers therefore pass heap objects and do not delete them.
GConfiguration* ConfigurationWith(GObjectBase* object) {
  auto* configuration = new GConfiguration(198);
  configuration->AddChild(object);
  return configuration;
}

TEST(GPdlDeviceBase, MapsTwoOperandRasterOperationsToThreeOperandCodes) {
  struct Case {
    int16_t rop2;
    int16_t rop3;
  };
  // The index is the operation minus 1, taken modulo 16: 13 reads entry 12, 0 becomes -1 and wraps
  // to 15, and 17 gives 16 and wraps to 0. In three-operand codes 0xAA stands for the destination
  // and 0xF0 for the pattern.
  const Case cases[] = {
      {1, 0x00},   // black
      {11, 0xAA},  // destination unchanged
      {13, 0xF0},  // copy the pen
      {16, 0xFF},  // white
      {0, 0xFF},   // below the range: index 15
      {17, 0x00},  // above the range wraps to index 0
  };
  RecordingBackEnd device;
  for (const Case& c : cases) EXPECT_EQ(device.MapRop2ToRop3(c.rop2), c.rop3) << c.rop2;
  EXPECT_EQ(device.CheckFontDownload(nullptr), 1);
  // Starts at 99 so that the 0 expected afterwards must have been written by the call.
  int32_t size = 99;
  EXPECT_EQ(device.PrepareFontDownload(nullptr, 1, 2, &size, 3, 4, 5), 1);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(device.HasReservedCharacter("\x1B"), 0);
}

TEST(GPdlDeviceBase, PrinterMemoryIsBookedAgainstTheBudget) {
  RecordingBackEnd device;
  EXPECT_EQ(device.GetPrinterMemory().GetLimit(), 1048576u);
  // Both booking calls answer what is left afterwards, not what was granted: 1048576 - 1048000 =
  // 576.
  EXPECT_EQ(device.ReservePrinterMemory(1048000), 576);
  EXPECT_EQ(device.ReservePrinterMemory(1000), 0) << "more than is left takes the rest";
  EXPECT_EQ(device.GetPrinterMemory().GetUsed(), 1048576u);
  EXPECT_EQ(device.ReleasePrinterMemory(100), 100);
  EXPECT_EQ(device.ReleasePrinterMemory(-5), 100) << "a negative count gives nothing back";
  EXPECT_EQ(device.ReservePrinterMemory(-5), 100) << "a negative count takes nothing";
  // Far more is returned than is in use. Usage stops at 0, so the answer is the whole budget; an
  // unchecked unsigned subtraction would wrap around.
  EXPECT_EQ(device.ReleasePrinterMemory(5000000), 1048576) << "usage never below 0";
}

class GPdlDeviceBaseDocument : public ::testing::Test {
 protected:
  // Plays a document start and keeps its status in the fixture. The command is returned so that it
  // stays alive and the test can look at the object it holds.
  CommandPtr Start(GPdlDeviceBase& device, GJobChannel* carried = nullptr) {
    auto command = std::make_unique<GDocumentStart>(u"Report", u"LPT1:", &recorder, 0);
    if (carried != nullptr) command->SetOwnedObject(carried);
    status = device.PlayDocumentStart(command.get());
    return command;
  }

  // Declared before the port, which keeps its address; members are destroyed in reverse order, so
  // the log outlives the port.
  EventLog log;
  TestPort port{&log};
  TestRecorder recorder;
  // Not 0, so a status that was never set cannot pass for success.
  int16_t status = -1;
};

TEST_F(GPdlDeviceBaseDocument, ACarriedChannelIsUsedAndNothingIsOpened) {
  RecordingBackEnd device;
  auto* carried = new LoggedChannel(u"LPT9:", &log);
  CommandPtr start = Start(device, carried);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(device.GetChannel(), carried);
  EXPECT_FALSE(device.OwnsChannel());
  EXPECT_EQ(device.IsDocumentStarted(), 1);
  EXPECT_EQ(device.GetDriver(), &recorder);
  EXPECT_FALSE(device.IsInDocument()) << "the mode is the back ends' to set";
  // The device does not own a carried channel, so the test frees it, after detaching it from the
  // command that held it.
  delete static_cast<GDocumentStart*>(start.get())->TakeOwnedObject();
}

TEST_F(GPdlDeviceBaseDocument, WithoutACarriedChannelOneIsOpenedOwnedAndStored) {
  RecordingBackEnd device;
  CommandPtr start = Start(device);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log, (EventLog{"port:open LPT1:", "channel:BeginJob Report pjl 0"}));
  // The port sees the recorder as an untyped pointer. The inner cast selects the GCommandRecorder
  // base first, as its address can differ from that of the whole object.
  EXPECT_EQ(port.lastContext, static_cast<void*>(static_cast<GCommandRecorder*>(&recorder)));
  ASSERT_NE(device.GetChannel(), nullptr);
  EXPECT_TRUE(device.OwnsChannel());
  // Command and device now hold the same channel, but the device is the owner.
  EXPECT_EQ(static_cast<GDocumentStart*>(start.get())->GetOwnedObject(), device.GetChannel());

  port.mode = TestPort::Mode::kDeclines;
  RecordingBackEnd unlucky;
  start = Start(unlucky);
  EXPECT_EQ(status, 601);
  EXPECT_EQ(unlucky.GetChannel(), nullptr);
  // The started flag is set even though no channel could be opened, so it does not prove that
  // there is a channel.
  EXPECT_EQ(unlucky.IsDocumentStarted(), 1);
}

TEST_F(GPdlDeviceBaseDocument, TheConfiguredPrinterMemorySetsTheLimit) {
  RecordingBackEnd device;
  // The fourth argument, 4, is the configured value. The unit 10485 is 1048576 / 100 rounded down,
  // which gives 41940; multiplying before dividing would give 41943.
  device.SetConfiguration(ConfigurationWith(new GRangeAttribute(0, 100, 1, 4, 202)));
  // Booked before the start, so the usage of 0 checked later shows that a new document clears it.
  device.ReservePrinterMemory(1000);
  CommandPtr start = Start(device);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(device.GetPrinterMemory().GetLimit(), 41940u) << "4 x 10485";
  EXPECT_EQ(device.GetPrinterMemory().GetUsed(), 0u);

  // Without the attribute the limit an earlier document set stays; what was
  // in use is freed.
  device.SetConfiguration(new GConfiguration(198));
  device.ReservePrinterMemory(1000);
  start = Start(device);
  EXPECT_EQ(device.GetPrinterMemory().GetLimit(), 41940u);
  EXPECT_EQ(device.GetPrinterMemory().GetUsed(), 0u);

  // A failing job start leaves the budget alone.
  port.mode = TestPort::Mode::kBeginFails;
  // A value of 9 would raise the limit to 94365. Limit and usage both stay as they were, so the
  // budget may be touched only after the job has begun successfully.
  device.SetConfiguration(ConfigurationWith(new GRangeAttribute(0, 100, 1, 9, 202)));
  device.ReservePrinterMemory(1000);
  start = Start(device);
  EXPECT_EQ(status, TestPort::kBeginStatus);
  EXPECT_EQ(device.GetPrinterMemory().GetLimit(), 41940u);
  EXPECT_EQ(device.GetPrinterMemory().GetUsed(), 1000u);
}

TEST(GPdlDeviceBase, TheDeviceFontListIsTheConfiguredOneOrAnEmptyOwnOne) {
  RecordingBackEnd device;
  GDeviceFontListComposite* own = device.GetDeviceFontList();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->GetCount(), 0u);
  auto* configured = new GDeviceFontListComposite(AttributeId::kDeviceFontLists);
  device.SetConfiguration(ConfigurationWith(configured));
  EXPECT_EQ(device.GetDeviceFontList(), configured);
  device.SetConfiguration(new GConfiguration(198));
  // The same address as at the start: the device keeps its own list while a configured one takes
  // precedence, and falls back to it.
  EXPECT_EQ(device.GetDeviceFontList(), own);
}

TEST(GPdlDeviceBase, EndsReachTheChildrenFirstEverythingElseTheBackEndFirst) {
  EventLog log;
  RecordingBackEnd device(&log);
  device.AddChild(new LoggingChild(&log));

  CommandPtr page(new GPageStart(0));
  // The same pointer comes back, so a command that succeeds remains the caller's to free.
  EXPECT_EQ(device.ProcessCommand(page.get()), page.get());
  page.reset(new GPageEnd(0));
  EXPECT_EQ(device.ProcessCommand(page.get()), page.get());
  EXPECT_EQ(log,
            (EventLog{"pl:PageStart", "child:Process 709", "child:Process 710", "pl:PageEnd"}));

  // A failure while playing stops the command before the children; no
  // command and error commands pass untouched.
  log.clear();
  device.statusByOperation["PageStart"] = 4;
  // Left as a raw pointer because the command is handed over: after the failure the returned error
  // command refers to it as the failed one.
  auto* start = new GPageStart(0);
  CommandPtr result(device.ProcessCommand(start));
  const auto* error = dynamic_cast<const GErrorCommand*>(result.get());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->GetErrorNumber(), 4);
  EXPECT_EQ(error->GetFailedCommand(), start);
  GNoCommand none;
  // This command lives on the stack, so it must come back as it is and must not be deleted on the
  // way.
  EXPECT_EQ(device.ProcessCommand(&none), &none);
  EXPECT_EQ(device.ProcessCommand(result.get()), result.get());
  // The single entry is from the failed play. The child saw neither that command nor the two
  // passed through afterwards.
  EXPECT_EQ(log, (EventLog{"pl:PageStart"}));
}

// The four are the started flag, job value, path depth and clip path flag. The auxiliary object
// and the booked memory are set too, to show that they stay behind.
TEST(GPdlDeviceBase, CopiesAndRestoresKeepTheFourValuesOnly) {
  RecordingBackEnd device;
  device.SetDocumentStarted(1);
  device.SetJobValue(42);
  device.SetPathDepth(3);
  device.SetBuildingClipPath(1);
  device.SetAuxiliaryA(new GValueAttribute(1, 2));
  device.ReservePrinterMemory(500);

  RecordingBackEnd copy(device);
  // Equal although the copy has no auxiliary object and no booked memory, so neither takes part in
  // the comparison.
  EXPECT_TRUE(copy.IsSame(device));
  EXPECT_TRUE(copy.IsInsidePath());
  EXPECT_EQ(copy.GetAuxiliaryA(), nullptr);
  EXPECT_EQ(copy.GetPrinterMemory().GetUsed(), 0u);
  copy.SetJobValue(43);
  EXPECT_FALSE(copy.IsSame(device));

  // Sized exactly by binaryStoreSize. The position check after saving ties the two together: a
  // field added to saveGuts but not to the size would break it.
  std::vector<unsigned char> bytes(device.binaryStoreSize());
  {
    GStreamWriter writer(bytes.data(), bytes.size(), kStreamPortable);
    device.saveGuts(*writer.GetStream());
    ASSERT_TRUE(writer.GetStream()->good());
    ASSERT_EQ(writer.GetPosition(), bytes.size());
  }
  RecordingBackEnd target;
  // Given an auxiliary object beforehand, so that the null expected after the restore is a real
  // change.
  target.SetAuxiliaryA(new GValueAttribute(1, 2));
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  target.restoreGuts(*reader.GetStream());
  ASSERT_TRUE(reader.GetStream()->good());
  EXPECT_TRUE(target.IsSame(device));
  EXPECT_EQ(target.GetJobValue(), 42);
  EXPECT_EQ(target.GetPathDepth(), 3);
  EXPECT_EQ(target.GetAuxiliaryA(), nullptr) << "restoring deletes the auxiliary objects";
}

}  // namespace
