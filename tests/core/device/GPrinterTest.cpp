// The printer object: how a job's commands reach its two chains, the job
// channel it opens and closes, the states it shares with its chains, chain
// replacement and persistence.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GConfiguration.h"
#include "device/GPrinter.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GStreamWrappers.h"
#include "graphics/GControlCommands.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GGraphicBase.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GPageCommandBase.h"
#include "graphics/GPassThroughCommand.h"
#include "pdl/pcl5e/GPcl5e.h"
#include "pdl/pjl/GPJL.h"
#include "tests/core/device/RecordingBackEnd.h"
#include "tests/core/device/TestPort.h"
#include "tests/support/TestRecorder.h"

namespace {

// A drawing command standing in for the drawing primitives: its play calls the
// reserved device operation (logged as "pl:Drawing").
class TestDrawing : public GGraphicBase {
 public:
  explicit TestDrawing(GGraphicBundle* bundle) : GGraphicBase(bundle, 0) {}
  RWClassID isA() const override { return 32150; }
  int16_t Play(GPeripheralBase* peripheral) override {
    // The status travels back to the printer, which turns a failure into an error command. A null
    // peripheral gives 0, the same as success.
    return peripheral != nullptr ? peripheral->PlayReserved(this) : 0;
  }
};

using CommandPtr = std::unique_ptr<GCommandBase>;

// Gives null when the command is not an error command. The pointer is only borrowed; the
// unique_ptr keeps ownership.
const GErrorCommand* AsError(const CommandPtr& command) {
  return dynamic_cast<const GErrorCommand*>(command.get());
}

// The fixture wires one printer to a logging job-control chain and a logging back end. Commands go
// in through Run, and the tests compare the shared log, whose prefixes tell who acted: port,
// channel, jc for job control, pl for the printer language.
class GPrinterTest : public ::testing::Test {
 protected:
  GPrinterTest() {
    // The printer takes over both children, so the raw pointers are only for looking at them. Job
    // control goes first, and the configuration test relies on that order.
    printer.AddChild(jobControl);
    printer.AddChild(backEnd);
  }

  // Plays a command into the printer as the device tree's root does; the
  // test owns what comes back.
  CommandPtr Run(GCommandBase* command) { return CommandPtr(printer.ProcessCommand(command)); }

  GDocumentStart* NewStart() {
    return new GDocumentStart(u"Report", u"LPT1:", &recorder, AttributeId::kDocumentState);
  }
  // Starts a document and clears the log.
  CommandPtr StartDocument() {
    // The start command is handed back so that the caller decides how long it lives.
    CommandPtr start = Run(NewStart());
    EXPECT_TRUE(printer.IsInDocument());
    log.clear();
    return start;
  }

  // Declared first and so destroyed last: the port, the chains and the channel all hold its
  // address, and a channel still owned by the printer writes to it when deleted.
  EventLog log;
  TestPort port{&log};
  TestRecorder recorder;
  GPrinter printer{"Printer", nullptr, nullptr, AttributeId::kPrinter};
  PlaceholderJobControl* jobControl = new PlaceholderJobControl(&log);
  RecordingBackEnd* backEnd = new RecordingBackEnd(&log);
};

TEST_F(GPrinterTest, ADocumentReachesBothChainsInOrder) {
  ASSERT_EQ(printer.GetJobControlChain(), jobControl);
  ASSERT_EQ(printer.GetPrinterLanguageChain(), backEnd);

  auto* start = NewStart();
  CommandPtr result = Run(start);
  ASSERT_EQ(result.get(), start);
  // The channel is opened and its job begun before either chain hears of the document, so the back
  // end finds a usable channel. Job control comes before the printer language here, the reverse of
  // the order at the end.
  EXPECT_EQ(log, (EventLog{"port:open LPT1:", "channel:BeginJob Report pjl 0", "jc:State 246",
                           "jc:Process 705", "pl:State 246", "pl:DocumentStart"}));
  // The context travels as a bare pointer, so the recorder is first converted to its
  // GCommandRecorder base. With several bases that address can differ from the object's own.
  EXPECT_EQ(port.lastContext, static_cast<void*>(static_cast<GCommandRecorder*>(&recorder)));
  // The printer owns the channel; the command carries it to the back end,
  // which uses it without owning it.
  ASSERT_NE(printer.GetChannel(), nullptr);
  EXPECT_TRUE(printer.OwnsChannel());
  EXPECT_EQ(start->GetOwnedObject(), printer.GetChannel());
  EXPECT_EQ(backEnd->GetChannel(), printer.GetChannel());
  EXPECT_FALSE(backEnd->OwnsChannel());
  EXPECT_TRUE(backEnd->IsDocumentStarted());
  EXPECT_EQ(backEnd->GetDriver(), &recorder);
  EXPECT_TRUE(printer.IsInDocument());

  // Page start, drawing and pass-through go straight to the back end's device
  // operations, after it applied the command's state; the job-control chain
  // sees none of them.
  log.clear();
  Run(new GPageStart(0));
  auto* bundle = new GGraphicBundle;
  // The pen value travels in the drawing's bundle and shows up in the log as value 160, after the
  // bundle's state 244 and before the drawing itself.
  bundle->SetAttribute(new GValueAttribute(3, GGraphicBundle::kPenId));
  Run(new TestDrawing(bundle));
  // A character list adds no terminating zero, so sizeof gives exactly the 4 bytes to pass
  // through.
  static const uint8_t kBytes[] = {'@', 'P', 'J', 'L'};
  Run(new GPassThroughCommand(kBytes, sizeof kBytes, 788));
  // The pass-through command brings no state, so its operation is logged with no state line before
  // it.
  EXPECT_EQ(log, (EventLog{"pl:State 256", "pl:PageStart", "pl:State 244", "pl:Value 160",
                           "pl:Drawing", "pl:PassThrough"}));

  // Page end and document end: the printer-language chain first, then the
  // job-control chain, then the printer's own part (the job ends and the
  // owned channel goes).
  log.clear();
  auto* pageEnd = new GPageEnd(0);
  EXPECT_EQ(Run(pageEnd).get(), pageEnd);
  auto* end = new GDocumentEnd(u"Report", u"LPT1:", 0);
  EXPECT_EQ(Run(end).get(), end);
  // For each command the chains get the state first and then the command. EndJob comes after both
  // chains have finished, because the back end may still need the channel at the document's end.
  EXPECT_EQ(log, (EventLog{"pl:State 256", "pl:PageEnd", "jc:State 256", "jc:Process 710",
                           "pl:State 246", "pl:DocumentEnd", "jc:State 246", "jc:Process 706",
                           "channel:EndJob", "channel:deleted"}));
  EXPECT_EQ(printer.GetChannel(), nullptr);
  EXPECT_FALSE(printer.OwnsChannel());
  EXPECT_FALSE(printer.IsInDocument());
}

// Whatever goes wrong while getting a channel, the caller gets an error command that names the
// start command, and the printer stays outside a document.
TEST_F(GPrinterTest, AChannelFailureComesBackAsAnErrorBothChainsReceive) {
  struct Case {
    const char* name;
    TestPort::Mode mode;
    int16_t number;
    EventLog channelEvents;
  };
  // The rows fail one step later each time: no channel object at all, a channel that exists but is
  // rejected and deleted, and a good channel whose job does not begin. The first two share error
  // 601, while the last passes on the port's own status.
  const Case cases[] = {
      {"no channel", TestPort::Mode::kDeclines, 601, {}},
      {"channel not usable", TestPort::Mode::kUnusable, 601, {"channel:deleted"}},
      {"job cannot begin",
       TestPort::Mode::kBeginFails,
       TestPort::kBeginStatus,
       {"channel:BeginJob Report pjl 0"}},
  };
  // One printer goes through all the rows, so a failed start must also leave it able to try the
  // next one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    port.mode = c.mode;
    // Kept as a raw pointer because Run returns a different command here, and the error must point
    // back to this one.
    auto* start = NewStart();
    CommandPtr result = Run(start);
    ASSERT_NE(AsError(result), nullptr);
    EXPECT_EQ(AsError(result)->GetErrorNumber(), c.number);
    EXPECT_EQ(AsError(result)->GetFailedCommand(), start);
    // Both chains receive the error command; the back end neither plays it
    // nor opens a channel of its own.
    EventLog expected{"port:open LPT1:"};
    expected.insert(expected.end(), c.channelEvents.begin(), c.channelEvents.end());
    // For the unusable channel the full log is five entries: the open, the deletion, state 246 and
    // command 714 at job control, then state 246 at the back end with no operation after it.
    expected.insert(expected.end(), {"jc:State 246", "jc:Process 714", "pl:State 246"});
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(printer.IsInDocument());
  }
}

// Two sources of failure, the printer's own check and a back end operation, must reach the caller
// in the same form: an error command with a number and the failed command.
TEST_F(GPrinterTest, ADrawingFailureAndAPageEndOutsideAJobComeBackWrapped) {
  auto* pageEnd = new GPageEnd(0);
  CommandPtr result = Run(pageEnd);
  ASSERT_NE(AsError(result), nullptr);
  EXPECT_EQ(AsError(result)->GetErrorNumber(), 1);
  EXPECT_EQ(AsError(result)->GetFailedCommand(), pageEnd);
  // The printer's own part runs last, so its failure with number 1 is found only after both chains
  // have handled the page end.
  EXPECT_EQ(log, (EventLog{"pl:State 256", "pl:PageEnd", "jc:State 256", "jc:Process 710"}))
      << "the chains still see the page end";

  CommandPtr start = StartDocument();
  // The key is the operation's name without the log's pl prefix. The status 9 set here must come
  // out unchanged as the error number.
  backEnd->statusByOperation["Drawing"] = 9;
  auto* drawing = new TestDrawing(nullptr);
  result = Run(drawing);
  ASSERT_NE(AsError(result), nullptr);
  EXPECT_EQ(AsError(result)->GetErrorNumber(), 9);
  EXPECT_EQ(AsError(result)->GetFailedCommand(), drawing);
  EXPECT_EQ(log, (EventLog{"pl:Drawing"})) << "no state attached, none applied";
}

TEST_F(GPrinterTest, AJobAbortAndAStatelessDocumentEndCloseTheJobWithoutState) {
  CommandPtr start = StartDocument();
  auto* abort = new GJobAbort(0);
  EXPECT_EQ(Run(abort).get(), abort);
  // An abort closes the channel, and the close itself ends the job, so Close is logged before
  // EndJob. An ordinary document end goes straight to EndJob.
  EXPECT_EQ(log, (EventLog{"pl:JobAbort", "jc:Process 713", "channel:Close", "channel:EndJob",
                           "channel:deleted"}))
      << "closing ends the open job";
  EXPECT_EQ(printer.GetChannel(), nullptr);
  EXPECT_FALSE(printer.IsInDocument());

  // Without an attached state neither chain sees the document end, but the
  // job still ends.
  start = StartDocument();
  auto* end = new GDocumentEnd(u"Report", u"LPT1:", 0);
  // Releasing passes the state to the test, which must delete it, and leaves the command with
  // none.
  delete end->ReleaseAttached();
  EXPECT_EQ(Run(end).get(), end);
  // Only the printer's own part ran: the owned channel must not outlive the document even when the
  // chains are skipped.
  EXPECT_EQ(log, (EventLog{"channel:EndJob", "channel:deleted"}));
  EXPECT_FALSE(printer.OwnsChannel());
}

TEST_F(GPrinterTest, AChannelCarriedByTheCommandIsUsedAndNotOwned) {
  auto* start = NewStart();
  auto* carried = new LoggedChannel(u"LPT9:", &log);
  // With a channel already on the command the printer has no reason to ask the port for one, so
  // the LPT1: name in the command goes unused.
  start->SetOwnedObject(carried);
  CommandPtr result = Run(start);
  EXPECT_EQ(result.get(), start);
  EXPECT_EQ(log, (EventLog{"jc:State 246", "jc:Process 705", "pl:State 246", "pl:DocumentStart"}))
      << "nothing opened, no job begun by the printer";
  EXPECT_EQ(printer.GetChannel(), carried);
  EXPECT_FALSE(printer.OwnsChannel());
  EXPECT_EQ(backEnd->GetChannel(), carried);

  log.clear();
  CommandPtr end = Run(new GDocumentEnd(u"Report", u"LPT1:", 0));
  EXPECT_EQ(log, (EventLog{"pl:State 246", "pl:DocumentEnd", "jc:State 246", "jc:Process 706"}))
      << "the printer neither ends nor deletes a channel it does not own";
  // The printer forgets the channel at the document's end although the object still exists, so a
  // later document cannot pick it up by mistake.
  EXPECT_EQ(printer.GetChannel(), nullptr);
  // The result still holds the start command, so it can be asked for the channel. The test made
  // the channel and deletes it, after taking it out of the command.
  delete start->TakeOwnedObject();
}

TEST_F(GPrinterTest, ChildrenShareTheStatesAndReportTheirConfigurations) {
  GState* state = printer.GetState();
  ASSERT_NE(state, nullptr);
  // These compare addresses, not contents: with one shared object, an attribute added through one
  // chain is seen by the printer and the other chain.
  EXPECT_EQ(jobControl->GetState(), state);
  EXPECT_EQ(backEnd->GetState(), state);
  EXPECT_EQ(jobControl->GetDefaultState(), printer.GetDefaultState());
  EXPECT_EQ(backEnd->GetDefaultState(), printer.GetDefaultState());
  const auto* name =
      dynamic_cast<GStringAttribute*>(state->FindById(AttributeId::kPrinterLanguageName));
  ASSERT_NE(name, nullptr) << "the back end's name, added to its state";
  EXPECT_EQ(name->GetValue().str(), "Recording back end");
  // Own configuration, then each child's.
  GConfiguration* reported = printer.GetConfiguration();
  ASSERT_EQ(reported->Entries(), 3u);
  // Position 0 is the printer's own configuration; positions 1 and 2 follow the order in which the
  // fixture added the children.
  EXPECT_EQ(reported->Children().At(0).Get(), printer.GetOwnConfiguration());
  EXPECT_EQ(reported->Children().At(1).Get(), jobControl->GetConfiguration());
  EXPECT_EQ(reported->Children().At(2).Get(), backEnd->GetConfiguration());

  // The attribute carries the printer-language chain's id, so a check by id alone would let it
  // replace the back end.
  printer.AddChild(new GValueAttribute(1, AttributeId::kPrinterLanguageChain));
  EXPECT_EQ(printer.Entries(), 2u) << "only peripherals are taken";
  EXPECT_EQ(printer.GetPrinterLanguageChain(), backEnd);

  // Removal hands ownership back to the caller. The back end therefore stays valid for the checks
  // below until the unique_ptr goes.
  std::unique_ptr<GObjectBase> removed(printer.RemoveChild(backEnd));
  ASSERT_EQ(removed.get(), backEnd);
  // The name came in with the back end and must leave with it, or the shared state would describe
  // a back end the printer no longer has.
  EXPECT_EQ(printer.GetState()->FindById(AttributeId::kPrinterLanguageName), nullptr);
  EXPECT_EQ(printer.GetPrinterLanguageChain(), nullptr);
  EXPECT_EQ(backEnd->ListenerCount(), 0u);
  // An object on the stack that was never added: the printer must answer null and leave it alone.
  GValueAttribute notAChild(1, 5);
  EXPECT_EQ(printer.RemoveChild(&notAChild), nullptr);
}

TEST_F(GPrinterTest, AppliedBackEndsAndJobControlLayersReplaceTheChainsWithCopies) {
  GState* before = printer.GetState();
  // Keeps the old state alive. If it were freed, the new state could land on the same address and
  // the comparison below would fail for no reason.
  const GCountedPtr keep(before);
  // Both applied objects live on the stack, so the printer cannot take them over and has to put
  // copies in its chains.
  GPcl5e pcl("PCL 5e", nullptr, nullptr, AttributeId::kPrinterLanguageChain, 0, 6, 2);
  EXPECT_EQ(printer.Apply(&pcl), 0);
  GPJL pjl("PJL", nullptr, nullptr, AttributeId::kJobControlChain, 0, 6, 2);
  EXPECT_EQ(printer.Apply(&pjl), 0);

  uint32_t languageChains = 0;
  // Counting by id shows that the new back end took the old one's place; one that was merely added
  // would give 2.
  for (uint32_t i = 0; i < printer.ConfiguredChildren().Children().Count(); ++i) {
    const GObjectBase* child = printer.ConfiguredChildren().Children().At(i).Get();
    if (child->GetId() == AttributeId::kPrinterLanguageChain) ++languageChains;
  }
  EXPECT_EQ(languageChains, 1u);
  // The chains are looked up afresh, because the fixture's jobControl and backEnd pointers no
  // longer name the printer's chains.
  GPeripheralBase* language = printer.GetPrinterLanguageChain();
  ASSERT_NE(language, nullptr);
  EXPECT_NE(language, &pcl);
  EXPECT_EQ(language->isA(), GPcl5e::kClassId);
  GPeripheralBase* jobControlChain = printer.GetJobControlChain();
  ASSERT_NE(jobControlChain, nullptr);
  EXPECT_NE(jobControlChain, &pjl);
  EXPECT_EQ(jobControlChain->isA(), GPJL::kClassId);
  EXPECT_EQ(printer.Entries(), 2u);

  // One new state, shared by the printer and both new chains, naming the new
  // back end.
  GState* state = printer.GetState();
  EXPECT_NE(state, before);
  EXPECT_EQ(language->GetState(), state);
  EXPECT_EQ(jobControlChain->GetState(), state);
  const auto* name =
      dynamic_cast<GStringAttribute*>(state->FindById(AttributeId::kPrinterLanguageName));
  ASSERT_NE(name, nullptr);
  // The fixture's back end had put "Recording back end" here, so the name must follow the
  // replacement.
  EXPECT_EQ(name->GetValue().str(), "PCL 5e");
  EXPECT_EQ(pcl.ListenerCount(), 0u) << "the applied object stays as it was";
}

TEST(GPrinterPersistence, RoundTripKeepsTheModeAndFindsTheChainsAgain) {
  // Lets the stream build a RecordingBackEnd from its class id when reading. It must be in place
  // before the read below.
  const GClassRegistration registration(&RecordingBackEnd::Create, RecordingBackEnd::kTestClassId,
                                        "RecordingBackEnd");
  GPrinter printer("Printer", nullptr, nullptr, AttributeId::kPrinter);
  printer.SetPrinterMode(1);
  // A plain composite is enough here, since the printer finds its chain by the id and not by the
  // class.
  printer.AddChild(
      new GPeripheralComposite("PJL", nullptr, nullptr, AttributeId::kJobControlChain, 0, 6, 2));
  // No log is needed, as no command is played. The fields set next only have to survive the round
  // trip, and -7 shows that the sign does too.
  auto* backEnd = new RecordingBackEnd(nullptr, "PCL XL");
  backEnd->SetDocumentStarted(1);
  backEnd->SetJobValue(-7);
  backEnd->SetPathDepth(2);
  backEnd->SetBuildingClipPath(1);
  printer.AddChild(backEnd);

  // This size must cover the printer and its children together, and the position check after
  // writing proves that it matches the bytes written.
  std::vector<unsigned char> bytes(printer.recursiveStoreSize());
  {
    GStreamWriter writer(bytes.data(), bytes.size(), kStreamPortable);
    *writer.GetStream() << &printer;
    ASSERT_TRUE(writer.GetStream()->good());
    ASSERT_EQ(writer.GetPosition(), bytes.size());
  }
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  GObjectBase* object = nullptr;
  *reader.GetStream() >> object;
  // Ownership is taken before the assertions, since one that fails leaves the test at once and the
  // object would leak.
  std::unique_ptr<GObjectBase> owned(object);
  ASSERT_TRUE(reader.GetStream()->good());
  auto* restored = dynamic_cast<GPrinter*>(object);
  ASSERT_NE(restored, nullptr);
  EXPECT_TRUE(restored->IsPrinterModeOne());
  EXPECT_TRUE(restored->IsSame(printer));
  ASSERT_NE(restored->GetJobControlChain(), nullptr);
  EXPECT_EQ(restored->GetJobControlChain()->GetName().str(), "PJL");
  // The cast succeeds only if reading rebuilt the registered class and not just some peripheral
  // with the right id.
  auto* language = dynamic_cast<RecordingBackEnd*>(restored->GetPrinterLanguageChain());
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(language->GetName().str(), "PCL XL");
  EXPECT_EQ(language->IsDocumentStarted(), 1);
  EXPECT_EQ(language->GetJobValue(), -7);
  EXPECT_EQ(language->GetPathDepth(), 2);
  EXPECT_EQ(language->IsBuildingClipPath(), 1);
  EXPECT_EQ(language->ListenerAt(0), restored) << "linked to its new parent";
  // A restored chain holding its own equal copy of the state would fail here, because the pointers
  // are compared.
  EXPECT_EQ(language->GetState(), restored->GetState()) << "the shared state is shared again";
}

}  // namespace
