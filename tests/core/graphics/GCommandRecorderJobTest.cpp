// The command recorder driving whole jobs through a device tree (a root
// composite holding the printer object with a job-control chain and a
// recording back end): document and page starts, drawing, pass-through,
// failures turned into job aborts, job flags, copies, paths and clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GPeripheralComposite.h"
#include "device/GPrinter.h"
#include "device/GState.h"
#include "device/GValueAttribute.h"
#include "fonts/GFontDatabase.h"
#include "foundation/GPrinterQueueBase.h"
#include "foundation/GStatusCodes.h"
#include "graphics/GCap.h"
#include "graphics/GClipBase.h"
#include "graphics/GCommandRecorder.h"
#include "graphics/GControlCommands.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GJoint.h"
#include "graphics/GPageCommandBase.h"
#include "graphics/GPassThroughBuffer.h"
#include "graphics/GPathGraphic.h"
#include "graphics/GPointListGraphicBase.h"
#include "tests/core/device/RecordingBackEnd.h"
#include "tests/core/device/TestPort.h"

namespace {

// The recording back end, also logging the rectangles it draws
// ("pl:Rectangle"), answering statusByOperation["Rectangle"].
class DrawingBackEnd : public RecordingBackEnd {
 public:
  explicit DrawingBackEnd(EventLog* log) : RecordingBackEnd(log) {}
  int16_t PlayRectangle(GRectangleGraphic*) override {
    log->push_back("pl:Rectangle");
    const auto found = statusByOperation.find("Rectangle");
    return found == statusByOperation.end() ? int16_t{0} : found->second;
  }
};

// A recorder as the kernel-mode device derives it: a real font database,
// the device tree as its printer, optional job settings.
class JobRecorder : public GCommandRecorder {
 public:
  explicit JobRecorder(EventLog* log) : backEnd(new DrawingBackEnd(log)) {
    auto* root = new GPeripheralComposite("Root", nullptr, nullptr, 353, 0, 6, 2);
    auto* printer = new GPrinter("Printer", nullptr, nullptr, AttributeId::kPrinter);
    printer->AddChild(new PlaceholderJobControl(log));
    printer->AddChild(backEnd);
    root->AddChild(printer);
    SetPrinter(root);
  }

  uint32_t GetDeviceHandle() override { return 0x4A; }
  int16_t CheckJobState() override { return blockStatus; }
  int16_t PlayPath(int32_t value) override {
    playedPaths.push_back(value);
    return 0;
  }
  int32_t IsNestedPathClosed(int32_t value) override { return value == 2; }
  int32_t GetPathDepth() override { return GetRecordedPathDepth(); }
  int32_t IsClosedRenderMode(const int16_t* mode) override { return *mode == 2; }
  GAttributeBase* BuildJobSettings() override { return settings.release(); }
  using GDriverContextBase::SetAppFlags;

  DrawingBackEnd* backEnd;  // the printer's
  int16_t blockStatus = 0;
  std::vector<int32_t> playedPaths;
  std::unique_ptr<GAttributeBase> settings;
};

// The log without the state and value applications, which depend on what the
// states hold.
EventLog Operations(const EventLog& log) {
  EventLog kept;
  for (const std::string& event : log) {
    if (event.find(":State ") == std::string::npos && event.find(":Value ") == std::string::npos)
      kept.push_back(event);
  }
  return kept;
}

GGraphicBundle* PenBundle() {
  auto* bundle = new GGraphicBundle;
  bundle->SetAttribute(new GValueAttribute(3, GGraphicBundle::kPenId));
  return bundle;
}

class GCommandRecorderJobTest : public ::testing::Test {
 protected:
  void StartJob() {
    recorder.ResetForJob();
    recorder.SetDocumentPending(u"Report", u"LPT1:");
    ASSERT_EQ(recorder.StartDocumentIfPending(0), 0);
    recorder.SetPagePending(1);
  }

  EventLog log;
  TestPort port{&log};
  JobRecorder recorder{&log};
};

TEST_F(GCommandRecorderJobTest, AWholeJobReachesTheBackEndThroughThePrinter) {
  StartJob();
  EXPECT_EQ(recorder.IsDocumentOpen(), 1);
  EXPECT_EQ(recorder.IsDocumentStarted(), 1);
  EXPECT_EQ(recorder.IsDocumentPending(), 0);
  EXPECT_EQ(recorder.backEnd->GetDriver(), &recorder);
  ASSERT_NE(recorder.GetFontDatabase(), nullptr);

  // The first drawing command starts the pending page.
  EXPECT_EQ(recorder.SubmitCommand(new GRectangleGraphic(GRect16(1, 2, 30, 40), PenBundle())), 0);
  EXPECT_EQ(recorder.IsPageStarted(), 1);
  EXPECT_EQ(recorder.IsPagePending(), 0);
  static const uint8_t kBytes[] = {0x1B, 'E'};
  EXPECT_EQ(recorder.SendPassThrough(kBytes, sizeof kBytes, 788, 0, 0, 1), 0);
  EXPECT_EQ(recorder.SubmitCommand(recorder.CreatePageEnd()), 0);
  // A second page.
  recorder.SetPagePending(1);
  EXPECT_EQ(recorder.SubmitCommand(new GRectangleGraphic(GRect16(0, 0, 5, 5), PenBundle())), 0);
  EXPECT_EQ(recorder.SubmitCommand(recorder.CreatePageEnd()), 0);
  EXPECT_EQ(recorder.PlayCommand(recorder.CreateDocumentEnd()), 0);

  EXPECT_EQ(recorder.GetPageCount(), 2);
  EXPECT_EQ(recorder.GetJobState(), 0);
  EXPECT_EQ(
      Operations(log),
      (EventLog{"port:open LPT1:", "channel:BeginJob Report pjl 0", "jc:Process 705",
                "pl:DocumentStart", "pl:PageStart", "pl:Rectangle", "pl:PassThrough", "pl:PageEnd",
                "jc:Process 710", "pl:PageStart", "pl:Rectangle", "pl:PageEnd", "jc:Process 710",
                "pl:DocumentEnd", "jc:Process 706", "channel:EndJob", "channel:deleted"}));
}

TEST_F(GCommandRecorderJobTest, ABackEndFailureBecomesAPlayedJobAbort) {
  StartJob();
  recorder.backEnd->statusByOperation["Rectangle"] = 77;
  log.clear();
  EXPECT_EQ(recorder.SubmitCommand(new GRectangleGraphic(GRect16(1, 2, 30, 40), PenBundle())), 77);
  EXPECT_EQ(recorder.GetJobState(), GCommandRecorder::kJobStateFailed);
  const EventLog operations = Operations(log);
  ASSERT_GE(operations.size(), 3u);
  EXPECT_EQ(operations[0], "pl:PageStart");
  EXPECT_EQ(operations[1], "pl:Rectangle");
  // The abort reaches both chains, and the printer ends the job.
  EXPECT_NE(std::find(operations.begin(), operations.end(), "pl:JobAbort"), operations.end());
  EXPECT_NE(std::find(operations.begin(), operations.end(), "jc:Process 713"), operations.end());

  // A failed document start also leaves job state 3.
  recorder.backEnd->statusByOperation["DocumentStart"] = 12;
  recorder.ResetForJob();
  recorder.SetDocumentPending(u"Again", u"LPT1:");
  EXPECT_EQ(recorder.StartDocumentIfPending(0), 12);
  EXPECT_EQ(recorder.GetJobState(), GCommandRecorder::kJobStateFailed);
}

TEST_F(GCommandRecorderJobTest, CommandsThatCannotBePlayedAreNotPlayed) {
  // Nothing pending: 403 and job state 3.
  EXPECT_EQ(recorder.StartDocumentIfPending(0), Status::kJobFailed);
  EXPECT_EQ(recorder.GetJobState(), GCommandRecorder::kJobStateFailed);
  // A blocked submission is dropped without starting the pending page.
  StartJob();
  log.clear();
  recorder.blockStatus = 5;
  EXPECT_EQ(recorder.SubmitCommand(new GRectangleGraphic(GRect16(1, 2, 3, 4), PenBundle())), 5);
  EXPECT_EQ(recorder.IsPagePending(), 1);
  EXPECT_TRUE(log.empty());
}

TEST_F(GCommandRecorderJobTest, BufferedPassThroughDataIsPlayedBeforeTheNextCommand) {
  StartJob();
  GForwardingStage& stage = recorder.GetCommandStage();
  ASSERT_EQ(stage.Offer(ClassId::GPassThroughCommand), GForwardingStage::kOfferNeedsStage);
  stage.Attach(new GPassThroughBuffer, &recorder);
  static const uint8_t kBytes[] = {'@', 'P', 'J', 'L'};
  ASSERT_EQ(stage.Write(kBytes, sizeof kBytes, 788, 0), 0);
  log.clear();
  // The page start flushes the buffer first; the flushed command is held, so
  // it does not flush again, and the page starts once.
  EXPECT_EQ(recorder.SubmitCommand(new GRectangleGraphic(GRect16(1, 2, 3, 4), PenBundle())), 0);
  EXPECT_EQ(Operations(log), (EventLog{"pl:PassThrough", "pl:PageStart", "pl:Rectangle"}));
  EXPECT_EQ(stage.GetHeldCommand(), nullptr);
  // Nothing buffered: nothing more is played.
  log.clear();
  EXPECT_EQ(recorder.SubmitCommand(recorder.CreatePageEnd()), 0);
  EXPECT_EQ(Operations(log), (EventLog{"pl:PageEnd", "jc:Process 710"}));
}

TEST_F(GCommandRecorderJobTest, ResetForJobDerivesTheGraphicsMode) {
  struct Case {
    uint32_t appFlags;
    int16_t setting;  // 0: none
    int16_t mode;
  };
  const Case cases[] = {{0, 0, 1},        {0x200000, 0, 3}, {0x400000, 0, 2},
                        {0x200000, 2, 2}, {0, 3, 3},        {0x400000, 7, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appFlags);
    JobRecorder fresh(&log);
    auto* settings = new GAttributeComposite(1);
    auto* job = new GAttributeComposite(AttributeId::kJobOptions);
    if (c.setting != 0) job->AddChild(new GValueAttribute(c.setting, 255));
    settings->AddChild(job);
    fresh.settings.reset(settings);
    fresh.SetAppFlags(c.appFlags);
    fresh.ResetForJob();
    EXPECT_EQ(fresh.GetGraphicsMode(), c.mode);
    EXPECT_EQ(fresh.TestGraphicsMode(0), c.mode == 3 || c.mode == 2 ? 1 : 0);
    EXPECT_EQ(fresh.TestGraphicsMode(1), c.mode == 3 ? 1 : 0);
  }
}

TEST_F(GCommandRecorderJobTest, CopiesGoToTheDocumentOrThePages) {
  auto* settings = new GAttributeComposite(1);
  auto* document = new GState(AttributeId::kDocumentTemplate);
  auto* page = new GState(AttributeId::kPageTemplate);
  auto* job = new GAttributeComposite(AttributeId::kJobOptions);
  auto* installed = new GAttributeComposite(AttributeId::kInstalledOptions);
  job->AddChild(new GValueAttribute(2, 291));
  settings->AddChild(document);
  settings->AddChild(page);
  settings->AddChild(job);
  settings->AddChild(installed);
  recorder.settings.reset(settings);

  int32_t applied = 0;
  EXPECT_EQ(recorder.SetCopies(-5, &applied), 2);
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(recorder.SetCopies(4, &applied), 1);
  EXPECT_EQ(applied, 4);
  // Without device collation the pages carry the copies.
  auto value = [](GObjectBase* in, int32_t id) {
    auto* found = dynamic_cast<GValueAttribute*>(in->FindById(id));
    return found != nullptr ? found->GetValue() : -1;
  };
  EXPECT_EQ(value(document, 247), 1);
  EXPECT_EQ(value(page, 257), 4);
  // With it (365.310 and 364.292) the document does.
  installed->AddChild(new GValueAttribute(1, 310));
  job->AddChild(new GValueAttribute(1, 292));
  recorder.SetCopies(3, &applied);
  EXPECT_EQ(value(document, 247), 3);
  EXPECT_EQ(value(page, 257), 1);
  EXPECT_EQ(value(document, 291), 3);

  // The page end carries the page copies; the document start the job value.
  std::unique_ptr<GPageEnd> end(recorder.CreatePageEnd());
  EXPECT_EQ(value(end->GetAttachedObject(), 257), 1);
  recorder.SetJobValue(9);
  std::unique_ptr<GDocumentStart> start(recorder.CreateDocumentStart(u"D", u"O"));
  EXPECT_EQ(value(start->GetAttachedObject(), 600), 9);
  // No watermark selected: the settings say so.
  GObjectBase* watermark = start->GetAttachedObject()->FindById(379);
  ASSERT_NE(watermark, nullptr);
  EXPECT_EQ(value(watermark, 382), 2);
}

TEST_F(GCommandRecorderJobTest, NestedPathsJoinTheirParentAndClipsFollowThePath) {
  EXPECT_EQ(recorder.BeginPath(), 1);
  GPathGraphic* outer = recorder.GetCurrentPath();
  EXPECT_EQ(recorder.BeginPath(), 2);
  EXPECT_NE(recorder.GetCurrentPath(), outer);
  // Depth 2 -> 1: the finished path is marked closed and joins its parent.
  EXPECT_EQ(recorder.EndPath(2), 1);
  EXPECT_EQ(recorder.GetCurrentPath(), outer);
  ASSERT_EQ(outer->Entries(), 1u);
  EXPECT_TRUE(recorder.playedPaths.empty());
  EXPECT_EQ(recorder.EndPath(5), 0);
  EXPECT_EQ(recorder.playedPaths, (std::vector<int32_t>{5}));

  // Clipping to the recorded path: the clip keeps a copy and the path goes.
  EXPECT_EQ(recorder.SetClip(0, 7), 0);
  EXPECT_EQ(recorder.SetClip(0, 2), 1);
  auto* clip = dynamic_cast<GClipToPath*>(recorder.GetCurrentClip());
  ASSERT_NE(clip, nullptr);
  ASSERT_NE(clip->GetPath(), nullptr);
  EXPECT_EQ(clip->GetPath()->Entries(), 1u);
  EXPECT_EQ(recorder.GetCurrentPath(), nullptr);
  GGraphicBundle* bundle = recorder.GetBundle();
  (void)bundle;

  // Save, clip to the page (no path), restore: the saved clip comes back.
  recorder.SetClip(0, 0);
  EXPECT_EQ(recorder.GetSavedStateCount(), 1u);
  recorder.SetClip(0, 3);
  EXPECT_EQ(recorder.GetCurrentClip(), nullptr);
  recorder.SetClip(0, 1);
  EXPECT_NE(dynamic_cast<GClipToPath*>(recorder.GetCurrentClip()), nullptr);
  // Restoring with nothing saved clips to the page.
  recorder.RestoreState();
  EXPECT_EQ(recorder.GetCurrentClip(), nullptr);
}

TEST_F(GCommandRecorderJobTest, ReusableObjectsAreSharedUntilTheyChange) {
  GGraphicBundle* bundle = recorder.GetBundle();
  EXPECT_EQ(recorder.GetBundle(), bundle);  // nobody else holds it: reused
  const GCountedPtr held(bundle);
  EXPECT_NE(recorder.GetBundle(), bundle);  // a command holds it: a new one
  GCap* cap = recorder.BuildCap(2);
  ASSERT_NE(cap, nullptr);
  EXPECT_EQ(recorder.BuildCap(2), nullptr);  // already in the bundle
  GJoint* miter = recorder.BuildJoin(0, 4.0F);
  ASSERT_NE(miter, nullptr);
  EXPECT_NE(dynamic_cast<GMiterJoint*>(miter), nullptr);
  EXPECT_EQ(recorder.BuildJoin(0, 4.0F), nullptr);
  EXPECT_NE(recorder.BuildJoin(1, 4.0F), nullptr);
}

TEST_F(GCommandRecorderJobTest, AReusedDeviceGetsAFreshFontDatabase) {
  EXPECT_EQ(recorder.GetDevice(), &recorder);
  EXPECT_EQ(recorder.GetUIDriverContext(), nullptr);
  StartJob();
  recorder.ReleaseJobResources();
  EXPECT_EQ(recorder.GetFontDatabase(), nullptr);
  EXPECT_EQ(recorder.GetJobState(), 0);
  class Identifier : public GPrinterQueueBase {
   public:
    int IsEqual(const GPrinterQueueBase&) const override { return 1; }
    int IsSameModel(const GPrinterQueueBase&) const override { return 1; }
  } identifier;
  recorder.SetAborted();
  recorder.ResetCachedState(identifier);
  EXPECT_NE(recorder.GetFontDatabase(), nullptr);
  EXPECT_EQ(recorder.IsAborted(), 0);
  EXPECT_EQ(recorder.IsDocumentOpen(), 0);
  EXPECT_EQ(recorder.IsDocumentStarted(), 0);
}

}  // namespace
