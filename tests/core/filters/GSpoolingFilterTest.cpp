// The spooling page filters (reverse order, manual duplex) and the spool
// steps they share: what reaches the next stage, and what is left on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GLockBase.h"
#include "device/GMedia.h"
#include "device/GPeripheralComposite.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"
#include "filters/GBookletFilter.h"
#include "filters/GManualDuplexFilter.h"
#include "filters/GReverseFilter.h"
#include "filters/GSpoolingFilter.h"
#include "fonts/GFontDatabase.h"
#include "graphics/GControlCommands.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GPageCommandBase.h"
#include "graphics/GPassThroughCommand.h"
#include "tests/core/device/TestDriverContexts.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestRecorder.h"

namespace fs = std::filesystem;

namespace {

// The stage after the filter: one line per command it plays.
class TraceStage : public GPeripheralBase {
 public:
  int GetPageHandlingFlags() override { return 0; }
  int16_t PlayDocumentStart(GDocumentStart* c) override {
    GObjectBase* state = c->GetAttachedObject();
    lines.push_back("start duplex=" + Value(state, AttributeId::kDuplex) +
                    (state->FindById(AttributeId::kNupSettings) != nullptr ? " nup" : ""));
    return 0;
  }
  int16_t PlayPageStart(GPageStart* c) override {
    GObjectBase* state = c->GetAttachedObject();
    lines.push_back("page source=" + Value(state, AttributeId::kPaperSource) +
                    " orientation=" + Value(state, AttributeId::kOrientation));
    return 0;
  }
  int16_t PlayPassThrough(GPassThroughCommand* c) override {
    lines.emplace_back(reinterpret_cast<const char*>(c->GetData()), c->GetLength());
    return 0;
  }
  int16_t PlayPageEnd(GPageEnd*) override {
    lines.emplace_back("page end");
    return 0;
  }
  int16_t PlayDocumentEnd(GDocumentEnd* c) override {
    auto* message = dynamic_cast<GStringAttribute*>(
        c->GetAttachedObject()->FindById(AttributeId::kMessageText));
    lines.push_back(
        "end message=" + std::string(message != nullptr ? message->GetValue().data() : "none") +
        " kind=" + Value(c->GetAttachedObject(), AttributeId::kMessageKind));
    return 0;
  }

  std::vector<std::string> lines;

 private:
  static std::string Value(GObjectBase* state, int32_t id) {
    const std::optional<int32_t> value = IntegerValueIn(state, id);
    return value ? std::to_string(*value) : "-";
  }
};

// A job of `pages` pages, each a page start and the pass-through text
// "<label>page k", played through `filter` into `next`. The settings go into the
// document's state. The first failing status stops the job.
struct JobResult {
  int16_t status = 0;
  // Commands that came back unchanged (the filter left the job alone).
  int passedUnchanged = 0;
};

class SpoolJob {
 public:
  SpoolJob(TestRecorder* recorder, GPeripheralBase* filter, GPeripheralBase* next,
           std::string label = "")
      : recorder_(recorder), filter_(filter), next_(next), label_(std::move(label)) {}

  // Plays one command; the result, when it is not held, goes on to `next`.
  int16_t Play(GCommandBase* command) {
    const GCountedPtr held(command);
    const GCountedPtr result(filter_->ProcessCommand(command));
    if (result.IsEmpty()) return 0;
    if (result.Get() == command) ++result_.passedUnchanged;
    if (auto* error = dynamic_cast<GErrorCommand*>(result.Get())) return error->GetErrorNumber();
    if (result->isA() != ClassId::GNoCommand)
      next_->ProcessCommand(static_cast<GCommandBase*>(result.Get()));
    return 0;
  }

  int16_t Start(const std::vector<std::pair<int32_t, int16_t>>& settings) {
    auto* state = new GState(AttributeId::kDocumentState);
    for (const auto& [id, value] : settings) state->AddChild(new GValueAttribute(value, id));
    return Play(new GDocumentStart(u"job", u"out", recorder_, state, 0));
  }
  int16_t StartPage() {
    auto* state = new GState(AttributeId::kPageState);
    state->AddChild(new GValueAttribute(7, AttributeId::kPaperSource));
    state->AddChild(new GValueAttribute(0, AttributeId::kOrientation));
    return Play(new GPageStart(state, 0));
  }
  // The bytes are borrowed for the call only.
  int16_t Draw(int page) {
    const std::string text = label_ + "page " + std::to_string(page);
    return Play(new GPassThroughCommand(reinterpret_cast<const uint8_t*>(text.data()),
                                        static_cast<uint16_t>(text.size()), 767));
  }
  int16_t EndPage() { return Play(new GPageEnd(new GState(AttributeId::kPageState), 0)); }
  int16_t End() { return Play(new GDocumentEnd(u"job", u"out", 0)); }

  JobResult Run(const std::vector<std::pair<int32_t, int16_t>>& settings, int pages) {
    result_.status = Start(settings);
    for (int page = 1; page <= pages && result_.status == 0; ++page) {
      result_.status = StartPage();
      if (result_.status == 0) result_.status = Draw(page);
      if (result_.status == 0) result_.status = EndPage();
    }
    if (result_.status == 0) result_.status = End();
    return result_;
  }

 private:
  TestRecorder* recorder_;
  GPeripheralBase* filter_;
  GPeripheralBase* next_;
  std::string label_;
  JobResult result_;
};

// Everything left under `folder`, relative names.
std::vector<std::string> FilesUnder(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.push_back(fs::relative(entry.path(), folder).string());
  return names;
}

class SpoolingFilterTest : public ::testing::Test {
 protected:
  SpoolingFilterTest() { recorder_.fontDatabase = fonts_.get(); }
  ~SpoolingFilterTest() override { recorder_.fontDatabase = nullptr; }

  fs::path SpoolDirectory() const { return root_.Path() / "spool"; }
  // The spool lock is free when this thread does not hold it and a release
  // from here is refused.
  static bool SpoolLockFree() {
    return !IsSpoolLockHeldHere() && GetSpoolLock()->Release() == GLockBase::kReleaseFailed;
  }

  ScopedSettingsRoot root_;
  ScopedTestServices services_{nullptr};
  TestRecorder recorder_{0x5A10};
  std::unique_ptr<GFontDatabase> fonts_ = std::make_unique<GFontDatabase>(&recorder_);
  TraceStage next_;
};

// What a three-page job in reverse order looks like after the filter.
std::vector<std::string> Reversed(const std::string& label = "") {
  std::vector<std::string> lines = {"start duplex=-"};
  for (int page = 3; page >= 1; --page) {
    lines.insert(lines.end(), {"page source=7 orientation=0",
                               label + "page " + std::to_string(page), "page end"});
  }
  lines.emplace_back("end message=none kind=-");
  return lines;
}

TEST_F(SpoolingFilterTest, ReverseOrderReleasesTheLastPageFirstWithItsPassThroughData) {
  GReverseFilter filter(1109);
  const JobResult job =
      SpoolJob(&recorder_, &filter, &next_).Run({{AttributeId::kReverseOrder, 1}}, 3);
  EXPECT_EQ(job.status, 0);
  EXPECT_EQ(next_.lines, Reversed());
  // Once the pages have been played and let go, nothing is left on disk.
  EXPECT_EQ(FilesUnder(SpoolDirectory()), std::vector<std::string>{});
  EXPECT_TRUE(SpoolLockFree());
}

TEST_F(SpoolingFilterTest, ReverseOrderLeavesOtherJobsAlone) {
  const std::optional<int16_t> cases[] = {std::nullopt, 0, 2, -1};
  for (const std::optional<int16_t>& value : cases) {
    SCOPED_TRACE(value ? std::to_string(*value) : "missing");
    GReverseFilter filter(1109);
    TraceStage next;
    std::vector<std::pair<int32_t, int16_t>> settings;
    if (value) settings.emplace_back(AttributeId::kReverseOrder, *value);
    SpoolJob job(&recorder_, &filter, &next);
    EXPECT_EQ(job.Start(settings), 0);
    EXPECT_FALSE(filter.IsEnabled());
    EXPECT_EQ(FilesUnder(SpoolDirectory()), std::vector<std::string>{});
  }
}

TEST_F(SpoolingFilterTest, ManualDuplexSendsOddPagesThenEvenPagesDescending) {
  struct Case {
    const char* name;
    int16_t duplex;
    std::vector<std::string> expected;
  };
  // Five pages, manual duplex asked for. The parity selector is 3 (no output
  // bin), so the even pages come from the turn tray (the first page's source,
  // 7); short-edge binding also turns them.
  const Case cases[] = {
      {"long edge",
       AttributeId::kDuplexLongEdge,
       {"start duplex=0", "page source=7 orientation=0", "page 1", "page end",
        "page source=7 orientation=0", "page 3", "page end", "page source=7 orientation=0",
        "page 5", "page end", "end message=TURN STACK, PRESS GO kind=1", "start duplex=0",
        "page source=7 orientation=0", "page 4", "page end", "page source=7 orientation=0",
        "page 2", "page end", "end message=TURN STACK, PRESS GO kind=1"}},
      {"short edge",
       AttributeId::kDuplexShortEdge,
       {"start duplex=0", "page source=7 orientation=0", "page 1", "page end",
        "page source=7 orientation=0", "page 3", "page end", "page source=7 orientation=0",
        "page 5", "page end", "end message=TURN STACK, PRESS GO kind=1", "start duplex=0",
        "page source=7 orientation=180", "page 4", "page end", "page source=7 orientation=180",
        "page 2", "page end", "end message=TURN STACK, PRESS GO kind=1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GManualDuplexFilter filter(0, 1110);
    TraceStage next;
    const JobResult job =
        SpoolJob(&recorder_, &filter, &next)
            .Run({{AttributeId::kDuplex, c.duplex}, {AttributeId::kManualDuplex, 1}}, 5);
    EXPECT_EQ(job.status, 0);
    EXPECT_EQ(next.lines, c.expected);
    EXPECT_EQ(filter.GetParitySelector(), 3);
    EXPECT_EQ(FilesUnder(SpoolDirectory()), std::vector<std::string>{});
    EXPECT_TRUE(SpoolLockFree());
  }
}

TEST_F(SpoolingFilterTest, ManualDuplexStaysOutOfJobsItCannotHelp) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, int16_t>> settings;
  };
  // Without a device configuration the device counts as duplexing.
  const Case cases[] = {
      {"one-sided job", {{AttributeId::kDuplex, 0}, {AttributeId::kManualDuplex, 1}}},
      {"no duplex setting", {{AttributeId::kManualDuplex, 1}}},
      {"the device duplexes", {{AttributeId::kDuplex, 2}}},
      {"the device duplexes, no manual request",
       {{AttributeId::kDuplex, 2}, {AttributeId::kManualDuplex, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GManualDuplexFilter filter(0, 1110);
    TraceStage next;
    SpoolJob job(&recorder_, &filter, &next);
    EXPECT_EQ(job.Start(c.settings), 0);
    EXPECT_FALSE(filter.IsEnabled());
  }
}

TEST_F(SpoolingFilterTest, ManualDuplexOfOnePageSendsAnEmptySecondJob) {
  GManualDuplexFilter filter(0, 1110);
  const JobResult job = SpoolJob(&recorder_, &filter, &next_)
                            .Run({{AttributeId::kDuplex, 2}, {AttributeId::kManualDuplex, 1}}, 1);
  EXPECT_EQ(job.status, 0);
  EXPECT_EQ(next_.lines, (std::vector<std::string>{
                             "start duplex=0", "page source=7 orientation=0", "page 1", "page end",
                             "end message=TURN STACK, PRESS GO kind=1", "start duplex=0",
                             "end message=TURN STACK, PRESS GO kind=1"}));
}

TEST_F(SpoolingFilterTest, ManualDuplexTakesTheReversedJobPageByPage) {
  // Both filters in one device tree: the manual-duplex filter receives the
  // reverse filter's spooled pages (5, 4, 3, 2, 1) and sends the first,
  // third and fifth of them, then the fourth and the second.
  GPeripheralComposite root("filters", nullptr, nullptr, AttributeId::kDeviceTree, 64, 6, 2);
  root.AddChild(new GReverseFilter(1109));
  root.AddChild(new GManualDuplexFilter(0, 1110));
  auto* trace = new TraceStage;
  root.AddChild(trace);
  TraceStage unused;
  const JobResult job = SpoolJob(&recorder_, &root, &unused)
                            .Run({{AttributeId::kReverseOrder, 1},
                                  {AttributeId::kDuplex, AttributeId::kDuplexLongEdge},
                                  {AttributeId::kManualDuplex, 1}},
                                 5);
  EXPECT_EQ(job.status, 0);
  std::vector<std::string> pages;
  for (const std::string& line : trace->lines) {
    if (line.rfind("page ", 0) == 0 && line.rfind("page source", 0) != 0 && line != "page end")
      pages.push_back(line);
    if (line.rfind("start", 0) == 0) pages.push_back("start");
  }
  EXPECT_EQ(pages, (std::vector<std::string>{"start", "page 5", "page 3", "page 1", "start",
                                             "page 2", "page 4"}));
  EXPECT_EQ(FilesUnder(SpoolDirectory()), std::vector<std::string>{});
  EXPECT_TRUE(SpoolLockFree());
}

TEST(BookletFilter, PutsThePagesInBookletOrder) {
  struct Case {
    int32_t pages;
    int16_t sheetOrder;
    int16_t mode;
    std::vector<int32_t> order;
  };
  const Case cases[] = {
      {8, 1, 1, {6, 3, 4, 5, 8, 1, 2, 7}},  // innermost sheet first
      {8, 0, 1, {8, 1, 2, 7, 6, 3, 4, 5}},  // outermost sheet first
      {8, 1, 2, {3, 6, 5, 4, 1, 8, 7, 2}},  // the pages of every pair swapped
      {8, 0, 2, {1, 8, 7, 2, 3, 6, 5, 4}},
      {4, 1, 1, {4, 1, 2, 3}},
      {4, 5, 1, {4, 1, 2, 3}},  // any order but 1 is outermost first
      {0, 1, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pages) + " pages, order " + std::to_string(c.sheetOrder) +
                 ", mode " + std::to_string(c.mode));
    EXPECT_EQ(GBookletFilter::BookletOrder(c.pages, c.sheetOrder, c.mode), c.order);
  }
}

// Five pages become a booklet of eight: blank pages with the first page's
// state fill the last sheet, the pass-through data of every page arrives with
// its page, and the job asks for long-edge duplex without the N-up settings.
// (Without a medium the inner N-up leaves the pages whole.)
TEST_F(SpoolingFilterTest, BookletPadsFivePagesToEightInBookletOrder) {
  GBookletFilter filter(1105);
  const JobResult job =
      SpoolJob(&recorder_, &filter, &next_).Run({{AttributeId::kBookletMode, 1}}, 5);
  EXPECT_EQ(job.status, 0);
  EXPECT_EQ(filter.GetPageHandlingFlags(), GBookletFilter::kBookletFlags);
  std::vector<std::string> expected = {"start duplex=2"};
  for (const int page : {8, 1, 2, 7, 6, 3, 4, 5}) {
    expected.emplace_back("page source=7 orientation=0");
    if (page <= 5) expected.push_back("page " + std::to_string(page));
    expected.emplace_back("page end");
  }
  expected.emplace_back("end message=none kind=-");
  EXPECT_EQ(next_.lines, expected);
  EXPECT_EQ(FilesUnder(SpoolDirectory()), std::vector<std::string>{});
  EXPECT_TRUE(SpoolLockFree());
}

// With the job's medium the inner N-up puts two pages on each side: of the
// eight pages of a five-page booklet, four page starts and four page ends
// reach the next stage, the pass-through data of every page in booklet
// order.
TEST_F(SpoolingFilterTest, BookletImposesTwoPagesOnEachSide) {
  GBookletFilter filter(1105);
  std::vector<GCountedPtr> held;
  auto play = [&](GCommandBase* command) {
    held.emplace_back(command);
    GCommandBase* result = filter.ProcessCommand(command);
    held.emplace_back(result);
    ASSERT_NE(result->isA(), ClassId::GErrorCommand);
    if (result->isA() != ClassId::GNoCommand) next_.ProcessCommand(result);
  };
  auto* document = new GState(AttributeId::kDocumentState);
  document->SetAttribute(new GMedia("Letter", GPoint16(5100, 6600), GPoint16(4900, 6400),
                                    GPoint16(100, 100), 0, 1, 600, 600, AttributeId::kMedia, 1,
                                    nullptr, nullptr));
  document->AddChild(new GValueAttribute(0, AttributeId::kOrientation));
  document->AddChild(new GValueAttribute(1, AttributeId::kBookletMode));
  play(new GDocumentStart(u"job", u"out", &recorder_, document, 0));
  for (int page = 1; page <= 5; ++page) {
    auto* state = new GState(AttributeId::kPageState);
    state->SetAttribute(new GMedia("Letter", GPoint16(5100, 6600), GPoint16(4900, 6400),
                                   GPoint16(100, 100), 0, 1, 600, 600, AttributeId::kMedia, 1,
                                   nullptr, nullptr));
    state->AddChild(new GValueAttribute(0, AttributeId::kOrientation));
    state->AddChild(new GValueAttribute(7, AttributeId::kPaperSource));
    play(new GPageStart(state, 0));
    const std::string text = "page " + std::to_string(page);
    play(new GPassThroughCommand(reinterpret_cast<const uint8_t*>(text.data()),
                                 static_cast<uint16_t>(text.size()), 767));
    play(new GPageEnd(new GState(AttributeId::kPageState), 0));
  }
  play(new GDocumentEnd(u"job", u"out", 0));
  held.clear();
  // Each side turned to landscape, which makes the booklet's long-edge
  // duplex a short-edge one; the N-up settings gone.
  EXPECT_EQ(next_.lines,
            (std::vector<std::string>{"start duplex=1", "page source=7 orientation=90", "page 1",
                                      "page end", "page source=7 orientation=90", "page 2",
                                      "page end", "page source=7 orientation=90", "page 3",
                                      "page end", "page source=7 orientation=90", "page 4",
                                      "page 5", "page end", "end message=none kind=-"}));
  EXPECT_EQ(FilesUnder(SpoolDirectory()), std::vector<std::string>{});
  EXPECT_TRUE(SpoolLockFree());
}

TEST_F(SpoolingFilterTest, BookletLeavesOtherJobsAlone) {
  for (const bool present : {false, true}) {
    SCOPED_TRACE(present ? "booklet mode 0" : "no booklet mode");
    GBookletFilter filter(1105);
    TraceStage next;
    std::vector<std::pair<int32_t, int16_t>> settings;
    if (present) settings.emplace_back(AttributeId::kBookletMode, 0);
    const JobResult job = SpoolJob(&recorder_, &filter, &next).Run(settings, 2);
    EXPECT_EQ(job.status, 0);
    EXPECT_FALSE(filter.IsEnabled());
    EXPECT_EQ(filter.GetPageHandlingFlags(), 0);
    EXPECT_EQ(next.lines.front(), "start duplex=-");
    EXPECT_EQ(next.lines.size(), 8u);
  }
}

TEST_F(SpoolingFilterTest, AnAbortedJobLeavesNoFileAndTheLockFree) {
  // Aborted inside a page (the reverse filter holds the lock from page start
  // to page end) and between pages.
  for (const bool insidePage : {true, false}) {
    SCOPED_TRACE(insidePage ? "inside a page" : "between pages");
    GReverseFilter filter(1109);
    SpoolJob job(&recorder_, &filter, &next_);
    ASSERT_EQ(job.Start({{AttributeId::kReverseOrder, 1}}), 0);
    ASSERT_EQ(job.StartPage(), 0);
    ASSERT_EQ(job.Draw(1), 0);
    ASSERT_EQ(job.EndPage(), 0);
    ASSERT_EQ(job.StartPage(), 0);
    if (!insidePage) {
      ASSERT_EQ(job.EndPage(), 0);
    }
    const fs::path folder = RWUtf16ToUtf8(filter.GetSpoolFolder().str());
    // Page and font files of each spooled page.
    EXPECT_EQ(FilesUnder(folder).size(), 4u);
    EXPECT_EQ(IsSpoolLockHeldHere(), insidePage);
    EXPECT_EQ(job.Play(new GJobAbort), 0);
    EXPECT_EQ(FilesUnder(SpoolDirectory()), std::vector<std::string>{});
    EXPECT_TRUE(SpoolLockFree());
    EXPECT_FALSE(filter.IsEnabled());
  }
  {
    SCOPED_TRACE("a booklet aborted inside a page");
    GBookletFilter filter(1105);
    SpoolJob job(&recorder_, &filter, &next_);
    ASSERT_EQ(job.Start({{AttributeId::kBookletMode, 1}}), 0);
    ASSERT_EQ(job.StartPage(), 0);
    ASSERT_EQ(job.Draw(1), 0);
    EXPECT_TRUE(IsSpoolLockHeldHere());
    EXPECT_EQ(job.Play(new GJobAbort), 0);
    EXPECT_EQ(FilesUnder(SpoolDirectory()), std::vector<std::string>{});
    EXPECT_TRUE(SpoolLockFree());
    EXPECT_FALSE(filter.IsEnabled());
  }
}

TEST_F(SpoolingFilterTest, SpoolFailuresFailTheJobAndLeaveNothingBehind) {
  {
    SCOPED_TRACE("the spool directory cannot be made");
    std::ofstream(SpoolDirectory()) << "not a directory";
    GReverseFilter filter(1109);
    SpoolJob job(&recorder_, &filter, &next_);
    EXPECT_EQ(job.Start({{AttributeId::kReverseOrder, 1}}), GSpoolingFilter::kSpoolFailure);
    EXPECT_FALSE(filter.IsEnabled());
    fs::remove(SpoolDirectory());
  }
  {
    SCOPED_TRACE("a page file damaged before it is replayed");
    GReverseFilter filter(1109);
    SpoolJob job(&recorder_, &filter, &next_);
    ASSERT_EQ(job.Start({{AttributeId::kReverseOrder, 1}}), 0);
    for (int page = 1; page <= 2; ++page) {
      ASSERT_EQ(job.StartPage(), 0);
      ASSERT_EQ(job.Draw(page), 0);
      ASSERT_EQ(job.EndPage(), 0);
    }
    const fs::path folder = RWUtf16ToUtf8(filter.GetSpoolFolder().str());
    // Page 2's file: stem 0x5A10 ^ 2.
    ASSERT_TRUE(fs::exists(folder / "5a12.rpg"));
    std::ofstream(folder / "5a12.rpg", std::ios::binary | std::ios::trunc) << "damaged";
    EXPECT_EQ(job.End(), GSpoolingFilter::kSpoolFailure);
    EXPECT_FALSE(filter.IsEnabled());
    EXPECT_TRUE(next_.lines.empty());
  }
  {
    SCOPED_TRACE("the font database cannot be saved");
    recorder_.fontDatabase = nullptr;
    GManualDuplexFilter filter(0, 1110);
    SpoolJob job(&recorder_, &filter, &next_);
    ASSERT_EQ(job.Start({{AttributeId::kDuplex, 2}, {AttributeId::kManualDuplex, 1}}), 0);
    ASSERT_EQ(job.StartPage(), 0);
    EXPECT_EQ(job.EndPage(), GSpoolingFilter::kSpoolFailure);
    EXPECT_FALSE(filter.IsEnabled());
    recorder_.fontDatabase = fonts_.get();
  }
  EXPECT_EQ(FilesUnder(SpoolDirectory()), std::vector<std::string>{});
  EXPECT_TRUE(SpoolLockFree());
}

TEST_F(SpoolingFilterTest, TwoJobsAtOnceKeepTheirOwnPages) {
  // The handles make the stems of the two jobs' pages coincide (0x10 ^ 1 ==
  // 0x13 ^ 2): only folders of their own keep the pages apart.
  TestRecorder otherRecorder(0x13);
  auto otherFonts = std::make_unique<GFontDatabase>(&otherRecorder);
  otherRecorder.fontDatabase = otherFonts.get();
  TestRecorder firstRecorder(0x10);
  auto firstFonts = std::make_unique<GFontDatabase>(&firstRecorder);
  firstRecorder.fontDatabase = firstFonts.get();

  GReverseFilter firstFilter(1109);
  GReverseFilter otherFilter(1109);
  TraceStage firstNext;
  TraceStage otherNext;
  JobResult first;
  JobResult other;
  std::thread a([&] {
    first = SpoolJob(&firstRecorder, &firstFilter, &firstNext, "A ")
                .Run({{AttributeId::kReverseOrder, 1}}, 3);
  });
  std::thread b([&] {
    other = SpoolJob(&otherRecorder, &otherFilter, &otherNext, "B ")
                .Run({{AttributeId::kReverseOrder, 1}}, 3);
  });
  a.join();
  b.join();
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(other.status, 0);
  EXPECT_EQ(firstNext.lines, Reversed("A "));
  EXPECT_EQ(otherNext.lines, Reversed("B "));
  EXPECT_EQ(FilesUnder(SpoolDirectory()), std::vector<std::string>{});
  firstRecorder.fontDatabase = nullptr;
  otherRecorder.fontDatabase = nullptr;
}

}  // namespace
