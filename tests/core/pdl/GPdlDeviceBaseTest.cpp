// The printer-language device base: the kinds it answers, the channel and
// printer memory at document start, the raster-operation table, the device
// font list, the order in which a back end and its children see commands, the
// attribute prologue, copies and persistence.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GConfiguration.h"
#include "device/GDeviceFontListComposite.h"
#include "device/GEnumAttribute.h"
#include "device/GRangeAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GClassIds.h"
#include "foundation/GStreamWrappers.h"
#include "graphics/GCap.h"
#include "graphics/GControlCommands.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GPageCommandBase.h"
#include "graphics/GPen.h"
#include "pdl/GPdlDeviceBase.h"
#include "tests/core/device/RecordingBackEnd.h"
#include "tests/core/device/TestPort.h"
#include "tests/support/TestRecorder.h"

namespace {

using CommandPtr = std::unique_ptr<GCommandBase>;

// A child of a back end that logs what it processes and passes it on.
class LoggingChild : public GPeripheralBase {
 public:
  explicit LoggingChild(EventLog* log) : log_(log) {}
  int GetPageHandlingFlags() override { return 0; }
  // Logs before it answers, and answers the pointer it was given, so a test can compare the result
  // with its own command to see that nothing replaced it.
  GCommandBase* ProcessCommand(GCommandBase* command) override {
    log_->push_back("child:Process " + std::to_string(command->isA()));
    return command;
  }

 private:
  // Not owned: the tests pass the address of a local log, which has to outlive this child and the
  // back end that holds it.
  EventLog* log_;
};

// The configuration takes the object itself, not a copy: the font list test gets the very pointer
// it added back from the device. Callers pass the result straight to SetConfiguration and keep no
// pointer to it.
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
  // The table index is the two-operand code less one, wrapped to 16 entries: 13 reads index 12, 0
  // becomes -1 and wraps to 15, and 17 gives 16 and wraps to 0.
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
  // Starts at a value the call would not leave there by chance, so the 0 checked below proves that
  // the refusal writes the size.
  int32_t size = 99;
  EXPECT_EQ(device.PrepareFontDownload(nullptr, 1, 2, &size, 3, 4, 5), 1);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(device.HasReservedCharacter("\x1B"), 0);
}

// The device model finds a back end by kind 765 and then calls it through
// GPdlDevice, so every back end must answer that kind and those of the
// composite it is.
TEST(GPdlDeviceBase, AnswersThePrinterLanguageKindAndTheComposites) {
  RecordingBackEnd device;
  for (RWClassID kind : {ClassId::GPdlDeviceBase, ClassId::GPeripheralComposite,
                         ClassId::GPeripheralBase, ClassId::GAttributeBase, ClassId::GObjectBase})
    EXPECT_TRUE(device.IsKindOf(kind)) << kind;
  for (RWClassID kind : {ClassId::GPrinter, ClassId::GOcelin, ClassId::GAttributeComposite})
    EXPECT_FALSE(device.IsKindOf(kind)) << kind;
}

TEST(GPdlDeviceBase, PrinterMemoryIsBookedAgainstTheBudget) {
  RecordingBackEnd device;
  EXPECT_EQ(device.GetPrinterMemory().GetLimit(), 1048576u);
  // Reserving answers what is left, not what was taken: 1048576 - 1048000 = 576.
  EXPECT_EQ(device.ReservePrinterMemory(1048000), 576);
  EXPECT_EQ(device.ReservePrinterMemory(1000), 0) << "more than is left takes the rest";
  EXPECT_EQ(device.GetPrinterMemory().GetUsed(), 1048576u);
  // Releasing also answers what is now free. The budget was full, so giving back 100 leaves
  // exactly 100, and the two negative calls that follow must not move that number.
  EXPECT_EQ(device.ReleasePrinterMemory(100), 100);
  EXPECT_EQ(device.ReleasePrinterMemory(-5), 100) << "a negative count gives nothing back";
  EXPECT_EQ(device.ReservePrinterMemory(-5), 100) << "a negative count takes nothing";
  EXPECT_EQ(device.ReleasePrinterMemory(5000000), 1048576) << "usage never below 0";
}

class GPdlDeviceBaseDocument : public ::testing::Test {
 protected:
  // Plays a document start and leaves its answer in status. The command is handed back to the
  // caller because it holds the channel, carried or newly opened, and the tests still look at it
  // there.
  CommandPtr Start(GPdlDeviceBase& device, GJobChannel* carried = nullptr) {
    auto command = std::make_unique<GDocumentStart>(u"Report", u"LPT1:", &recorder, 0);
    if (carried != nullptr) command->SetOwnedObject(carried);
    status = device.PlayDocumentStart(command.get());
    return command;
  }

  EventLog log;
  // Declared after log, whose address it takes: members are built in this order and destroyed in
  // reverse, so the log is there for the port's whole life.
  TestPort port{&log};
  TestRecorder recorder;
  // Neither success nor one of the expected failures, so a start that was never played cannot pass
  // for one that answered 0.
  int16_t status = -1;
};

TEST_F(GPdlDeviceBaseDocument, ACarriedChannelIsUsedAndNothingIsOpened) {
  RecordingBackEnd device;
  auto* carried = new LoggedChannel(u"LPT9:", &log);
  CommandPtr start = Start(device, carried);
  EXPECT_EQ(status, 0);
  // The port and the carried channel share this log, so an empty one shows both that no port was
  // opened and that BeginJob was not called on the channel.
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(device.GetChannel(), carried);
  EXPECT_FALSE(device.OwnsChannel());
  EXPECT_EQ(device.IsDocumentStarted(), 1);
  EXPECT_EQ(device.GetDriver(), &recorder);
  EXPECT_FALSE(device.IsInDocument()) << "the mode is the back ends' to set";
  // The device does not own a carried channel, so the test takes it out of the command and deletes
  // it itself.
  delete static_cast<GDocumentStart*>(start.get())->TakeOwnedObject();
}

TEST_F(GPdlDeviceBaseDocument, WithoutACarriedChannelOneIsOpenedOwnedAndStored) {
  RecordingBackEnd device;
  CommandPtr start = Start(device);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log, (EventLog{"port:open LPT1:", "channel:BeginJob Report pjl 0"}));
  // The context travels as void*, which loses the type. The cast to GCommandRecorder comes first
  // because a base class part can lie at another address than the whole object, and the comparison
  // needs the base's address.
  EXPECT_EQ(port.lastContext, static_cast<void*>(static_cast<GCommandRecorder*>(&recorder)));
  ASSERT_NE(device.GetChannel(), nullptr);
  EXPECT_TRUE(device.OwnsChannel());
  EXPECT_EQ(static_cast<GDocumentStart*>(start.get())->GetOwnedObject(), device.GetChannel());

  // With a port that declines, the start fails with 601 and leaves no channel, yet the document
  // still counts as started.
  port.mode = TestPort::Mode::kDeclines;
  RecordingBackEnd unlucky;
  start = Start(unlucky);
  EXPECT_EQ(status, 601);
  EXPECT_EQ(unlucky.GetChannel(), nullptr);
  EXPECT_EQ(unlucky.IsDocumentStarted(), 1);
}

TEST_F(GPdlDeviceBaseDocument, TheConfiguredPrinterMemorySetsTheLimit) {
  RecordingBackEnd device;
  device.SetConfiguration(ConfigurationWith(new GRangeAttribute(0, 100, 1, 4, 202)));
  // Booked before the start on purpose: the usage of 0 checked below can then only come from the
  // start freeing it.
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
  // Had this start succeeded, the limit would have become 9 x 10485 = 94365 and the usage 0. Both
  // keep their old values, so the budget is set up only after the job has begun.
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
  // Compares pointers: the device keeps its own list while a configured one stands in front of it,
  // and answers the same object again instead of building a new one.
  EXPECT_EQ(device.GetDeviceFontList(), own);
}

TEST(GPdlDeviceBase, EndsReachTheChildrenFirstEverythingElseTheBackEndFirst) {
  EventLog log;
  RecordingBackEnd device(&log);
  device.AddChild(new LoggingChild(&log));

  CommandPtr page(new GPageStart(0));
  EXPECT_EQ(device.ProcessCommand(page.get()), page.get());
  page.reset(new GPageEnd(0));
  EXPECT_EQ(device.ProcessCommand(page.get()), page.get());
  // 709 is the page start and 710 the page end. The back end logs the start before its child does,
  // while the child sees the end before the back end closes the page.
  EXPECT_EQ(log,
            (EventLog{"pl:PageStart", "child:Process 709", "child:Process 710", "pl:PageEnd"}));

  // A failure while playing stops the command before the children; no
  // command and error commands pass untouched.
  log.clear();
  // Makes the recording back end answer 4 for the page start, which ProcessCommand has to turn
  // into an error command.
  device.statusByOperation["PageStart"] = 4;
  // Kept as a plain pointer, unlike the commands above: the answer is a different object, the
  // error command, which refers to this one as its failed command.
  auto* start = new GPageStart(0);
  CommandPtr result(device.ProcessCommand(start));
  const auto* error = dynamic_cast<const GErrorCommand*>(result.get());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->GetErrorNumber(), 4);
  EXPECT_EQ(error->GetFailedCommand(), start);
  GNoCommand none;
  EXPECT_EQ(device.ProcessCommand(&none), &none);
  EXPECT_EQ(device.ProcessCommand(result.get()), result.get());
  // One entry covers all three calls: the child never saw the failed start, and neither the empty
  // command nor the error command was played or passed down.
  EXPECT_EQ(log, (EventLog{"pl:PageStart"}));
}

// The prologue does not look at the ID.
constexpr int32_t kAnyAttributeId = 1;

// A back end whose attribute prologue is the test's: it logs the mode it
// enters and the hooks it runs, and answers 7 for an attribute the prologue
// stops and 5 from a hook.
class PrologueBackEnd : public RecordingBackEnd {
 public:
  AttributePrologue prologue;
  bool canWrite = true;
  std::vector<std::string> calls;

  using GPdlDeviceBase::AttributeKind;
  using GPdlDeviceBase::AttributePrologue;
  using GPdlDeviceBase::ChangedFlags;
  using GPdlDeviceBase::NullAttribute;

 protected:
  // Gives the same prologue for every kind of attribute, so a test sets it once and may use
  // whichever Apply method it likes.
  AttributePrologue PrologueFor(AttributeKind) const override { return prologue; }
  bool CanWriteNow() const override { return canWrite; }
  void EnterDrawingMode() override { calls.push_back("mode"); }
  // Differs from the hooks' 5 and from the default 0, so the status alone tells whether the
  // prologue stopped the attribute or the hook ran.
  int16_t AttributeStatus() override { return 7; }

 private:
  int16_t OnCap(GCap* attribute) override { return Hook("cap", attribute); }
  int16_t OnEnum(GEnumAttribute* attribute) override { return Hook("enum", attribute); }
  // Notes the changed flag as it is while the hook runs. Checking it only after the call could not
  // show whether it was cleared before the hook or after it.
  int16_t Hook(const std::string& name, GAttributeBase* attribute) {
    calls.push_back(name + (attribute == nullptr     ? " null"
                            : attribute->IsChanged() ? " changed"
                                                     : " cleared"));
    return 5;
  }
};

TEST(GPdlDeviceBase, TheAttributePrologueDoesWhatTheBackEndDeclaresBeforeTheHook) {
  using Back = PrologueBackEnd;
  using N = Back::NullAttribute;
  using F = Back::ChangedFlags;
  // The prologue, whether the back end can write, whether the cap is null;
  // then the answer, the calls and the cap's changed flag after.
  struct Case {
    const char* name;
    // The values stand for, in order: what to do with a null attribute, whether to stop while the
    // back end cannot write, what happens to the changed flag, and whether the drawing mode is
    // entered first.
    Back::AttributePrologue prologue;
    bool canWrite;
    bool null;
    int16_t status;
    std::vector<std::string> calls;
    // Stays 1 in the null cases too, because there the cap is never handed to the back end.
    int32_t changedAfter;
  };
  // clang-format off
  const Case cases[] = {
      {"cleared, the mode, the hook", {N::kAsserted, false, F::kCleared, true}, true, false,
       5, {"mode", "cap cleared"}, 0},
      {"flags kept, no mode", {N::kAsserted, false, F::kKept, false}, true, false,
       5, {"cap changed"}, 1},
      {"no output yet: stopped, flag kept", {N::kAsserted, true, F::kCleared, true}, false, false,
       7, {}, 1},
      {"output there", {N::kAsserted, true, F::kCleared, false}, true, false,
       5, {"cap cleared"}, 0},
      {"null skipped: no mode, no hook", {N::kSkipped, false, F::kCleared, true}, true, true,
       7, {}, 1},
      {"null handed on after the mode", {N::kHandedOn, false, F::kCleared, true}, true, true,
       5, {"mode", "cap null"}, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Back backEnd;
    backEnd.prologue = c.prologue;
    backEnd.canWrite = c.canWrite;
    // A new attribute starts out changed, which is why a 1 afterwards means the flag was left
    // alone.
    GCap cap(0, kAnyAttributeId);
    EXPECT_EQ(backEnd.ApplyCap(c.null ? nullptr : &cap), c.status);
    // Compares the whole sequence, so the mode has to come before the hook, and a stopped
    // attribute must not have entered the mode either.
    EXPECT_EQ(backEnd.calls, c.calls);
    EXPECT_EQ(cap.IsChanged(), c.changedAfter);
  }
}

TEST(GPdlDeviceBase, TheAttributePrologueClearsAnEnumerationsChoicesOnlyWhenAskedTo) {
  for (const auto flags :
       {PrologueBackEnd::ChangedFlags::kCleared, PrologueBackEnd::ChangedFlags::kAllCleared}) {
    PrologueBackEnd backEnd;
    backEnd.prologue = {PrologueBackEnd::NullAttribute::kAsserted, false, flags, false};
    GEnumAttribute choices(kAnyAttributeId);
    // The pointer is kept after AddChild so that the choice's own flag can be read once the
    // enumeration has been applied.
    auto* choice = new GValueAttribute(1, kAnyAttributeId);
    choices.AddChild(choice);
    EXPECT_EQ(backEnd.ApplyEnum(&choices), 5);
    EXPECT_EQ(choices.IsChanged(), 0);
    // The enumeration's own flag is cleared both times; its choice's flag goes to 0 only with
    // kAllCleared and stays 1 with kCleared.
    EXPECT_EQ(choice->IsChanged(), flags == PrologueBackEnd::ChangedFlags::kAllCleared ? 0 : 1);
  }
}

TEST(GPdlDeviceBase, ByDefaultANullAttributeIsAnsweredAndFlagsAreKept) {
  RecordingBackEnd backEnd;
  GCap cap(0, kAnyAttributeId);
  EXPECT_EQ(backEnd.ApplyCap(&cap), 0);
  EXPECT_EQ(cap.IsChanged(), 1);
  EXPECT_EQ(backEnd.ApplyValue(nullptr), 0);
}

TEST(GPdlDeviceBase, CopiesAndRestoresKeepTheFourValuesOnly) {
  RecordingBackEnd device;
  device.SetDocumentStarted(1);
  device.SetJobValue(42);
  device.SetPathDepth(3);
  device.SetBuildingClipPath(1);
  // This object and the memory booked below are not among the four values; they are set so that
  // the checks on the copy can show they stay behind.
  device.SetAuxiliaryA(new GValueAttribute(1, 2));
  device.ReservePrinterMemory(500);

  RecordingBackEnd copy(device);
  EXPECT_TRUE(copy.IsSame(device));
  EXPECT_TRUE(copy.IsInsidePath());
  EXPECT_EQ(copy.GetAuxiliaryA(), nullptr);
  EXPECT_EQ(copy.GetPrinterMemory().GetUsed(), 0u);
  // Changing a single one of the four values is enough to make the two devices differ.
  copy.SetJobValue(43);
  EXPECT_FALSE(copy.IsSame(device));

  std::vector<unsigned char> bytes(device.binaryStoreSize());
  {
    GStreamWriter writer(bytes.data(), bytes.size(), kStreamPortable);
    device.saveGuts(*writer.GetStream());
    ASSERT_TRUE(writer.GetStream()->good());
    // The size announced by binaryStoreSize must match what saveGuts writes to the byte. A value
    // added to one and not to the other fails here or in the stream check above.
    ASSERT_EQ(writer.GetPosition(), bytes.size());
  }
  RecordingBackEnd target;
  // Gives the target something to lose, so that the null checked at the end comes from restoring
  // and not from a fresh device.
  target.SetAuxiliaryA(new GValueAttribute(1, 2));
  // Reads in the same portable mode the bytes were written in; the two have to agree for the
  // values to come back.
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  target.restoreGuts(*reader.GetStream());
  ASSERT_TRUE(reader.GetStream()->good());
  EXPECT_TRUE(target.IsSame(device));
  EXPECT_EQ(target.GetJobValue(), 42);
  EXPECT_EQ(target.GetPathDepth(), 3);
  EXPECT_EQ(target.GetAuxiliaryA(), nullptr) << "restoring deletes the auxiliary objects";
}

}  // namespace
