// The host's side of a job, against a stand-in driver library that logs the
// calls it gets: the order of the engine's calls, banding, the abort, and
// what is left on disk when the driver fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>

#include "ddi/DdiHost.h"
#include "ddi/DdiObjects.h"
#include "tests/support/Files.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinLoader.h"
#include "zrprint/GPrintJob.h"

namespace {

using ConfigureFunction = void (*)(int failStartPageAt, int writeNothing, int banding, ULONG hooks);
using LogFunction = const char* (*)();
using FailAtFunction = void (*)(const char* call, int page, ULONG error);

// Runs print jobs inside the test process, with settings, an engine root and an output folder of
// the test's own. The members are constructed before SetUp runs, so both environment variables are
// in place when the library is loaded. A test that reads the log calls configure_ first, then Run,
// then Log(): the log holds only the calls since the last configure_, which lets the loops below
// compare it whole in each round.
class PrintJob : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test keeps its own load, so the library and its log outlive the
    // job's load and unload.
    driver_ = LoadLibraryW(kDriverLibraryName);
    // A failed ASSERT here skips the test's body, but GoogleTest still calls TearDown, which
    // therefore has to cope with a null driver_.
    ASSERT_NE(driver_, nullptr);
    // GCC's -Wcast-function-type accepts void (*)() as a go-between for any function type; a
    // direct cast between the two differing signatures would draw the warning.
    configure_ = reinterpret_cast<ConfigureFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(driver_, "FakeDriverConfigure")));
    log_ = reinterpret_cast<LogFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(driver_, "FakeDriverLog")));
    failAt_ = reinterpret_cast<FailAtFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(driver_, "FakeDriverFailAt")));
    ASSERT_NE(configure_, nullptr);
    ASSERT_NE(log_, nullptr);
    ASSERT_NE(failAt_, nullptr);
    options_.output = (out_.Path() / "job.pjl").string();
    document_.title = "Test";
    // Two empty pages: a page's own calls show up in the log without drawing calls, and a failure
    // on page 2 can be told from one at the start.
    document_.pages.resize(2);
    // The counts are not tied to one job, so a test that compares them has to start from zero.
    DdiResetDrawingCalls();
  }
  void TearDown() override {
    if (driver_ != nullptr) FreeLibrary(driver_);
  }

  // Each call makes a new job from options_ and model_ as they are now, so a test changes those
  // before calling. The job is gone on return; what the tests ask of it later is copied into
  // aborted_ and pages_ first.
  int Run(std::string* error) {
    GPrintJob job(options_, model_.string(), {});
    const int code = job.Run(document_, error);
    aborted_ = job.Aborted();
    pages_ = job.PagesSent();
    return code;
  }
  std::string Log() const { return log_(); }
  // Counts the folder's direct entries. The output lies there too, so 1 means the output alone and
  // 0 means that nothing was written or left.
  size_t FilesInOutputFolder() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(out_.Path()),
                                             std::filesystem::directory_iterator()));
  }

  ScopedSettingsRoot settings_;
  // Declared before the variable that takes its path: members are built in this order and
  // destroyed in reverse, so the variable never outlives its folder.
  ScopedTemporaryDirectory engineRoot_;
  ScopedEnvironmentVariable engineVariable_{"ZR_ENGINE_ROOT", engineRoot_.Path().c_str()};
  ScopedEnvironmentVariable driverDirectory_{"ZR_DRIVER_DIR", ZR_FAKE_DRIVER_DIR};
  ScopedTemporaryDirectory out_;
  std::filesystem::path model_ = std::filesystem::path(ZR_MODEL_BUILD_DIR) / "office-mono.zrm";
  HMODULE driver_ = nullptr;
  ConfigureFunction configure_ = nullptr;
  LogFunction log_ = nullptr;
  FailAtFunction failAt_ = nullptr;
  GPrintOptions options_;
  GScriptDocument document_;
  bool aborted_ = false;
  int pages_ = 0;
};

// Every logged call ends in a space here so that the page calls can be appended directly; kDisable
// closes the log and has none.
constexpr char kEnable[] = "EnableDriver EnablePDEV CompletePDEV EnableSurface StartDoc(named) ";
constexpr char kDisable[] = "DisableSurface DisablePDEV DisableDriver";

TEST_F(PrintJob, DrivesTheDocumentPageByPage) {
  // All zero: no page start fails, output is written, pages are not banded and no drawing call is
  // hooked.
  configure_(0, 0, 0, 0);
  std::string error;
  ASSERT_EQ(Run(&error), kExitSuccess) << error;
  EXPECT_EQ(Log(),
            std::string(kEnable) + "StartPage SendPage StartPage SendPage EndDoc " + kDisable);
  EXPECT_EQ(ReadWholeFile(options_.output), "<doc><page></page><page></page></doc>");
  EXPECT_EQ(FilesInOutputFolder(), 1u) << "the temporary file became the output";
  EXPECT_EQ(pages_, 2);
  EXPECT_FALSE(aborted_);
}

TEST_F(PrintJob, AbortAfterAPageEndsTheDocumentWithAnAbort) {
  configure_(0, 0, 0, 0);
  // Pages count from 1 here: page 1 is still sent, and page 2 never reaches StartPage.
  options_.abortAfterPage = 1;
  std::string error;
  ASSERT_EQ(Run(&error), kExitSuccess) << error;
  EXPECT_EQ(Log(), std::string(kEnable) + "StartPage SendPage EndDoc(abort) " + kDisable);
  // An abort that was asked for is a success, so what the driver wrote up to it still becomes the
  // output, unlike after a failure.
  EXPECT_EQ(ReadWholeFile(options_.output), "<doc><page></page><abort>");
  EXPECT_TRUE(aborted_);
  EXPECT_EQ(pages_, 1);
}

TEST_F(PrintJob, BandedPagesAreDrawnOncePerBand) {
  configure_(0, 0, 1, 0);
  GScriptOperation line;
  line.kind = GOperationKind::kLine;
  line.name = "line";
  line.points = {{0, 0}, {72, 72}};
  // The operation is built by hand, so the pen has to be given; the default pen for shapes without
  // one is added by the script reader, which is not involved here.
  line.pen = GScriptPen();
  document_.pages.resize(1);
  document_.pages[0].operations = {line};
  std::string error;
  ASSERT_EQ(Run(&error), kExitSuccess) << error;
  // StartBanding leads to the first band, the first NextBand to the second, and the second
  // NextBand finds no more: two bands, three calls.
  EXPECT_EQ(Log(), std::string(kEnable) +
                       "StartPage StartBanding NextBand NextBand SendPage EndDoc " + kDisable);
  // Not hooked: the engine strokes it, once in each of the two bands.
  EXPECT_EQ(DdiDrawingCallCount(DdiDrawingCall::kStrokePath), 2u);
}

TEST_F(PrintJob, FailuresLeaveTheOldOutputAndNoTemporaryFile) {
  // failStartPageAt counts from 1, and 0 means no failure. The missing job bytes show only after
  // the last page, so that log ends in a plain EndDoc, without the abort. The resolution is
  // checked against what the driver chose once EnablePDEV has answered, so only the PDEV and the
  // driver are closed again.
  const struct {
    const char* edge;
    int failStartPageAt;
    int writeNothing;
    int16_t resolution;
    int code;
    std::string message;
    std::string log;
  } cases[] = {
      {"page start refused", 2, 0, 600, kExitPrinting,
       "the driver failed to start page 2 (DrvStartPage, engine error 31)",
       std::string(kEnable) + "StartPage SendPage StartPage EndDoc(abort) " + kDisable},
      {"no job bytes", 0, 1, 600, kExitPrinting, "the driver wrote no job output for 2 page(s)",
       std::string(kEnable) + "StartPage SendPage StartPage SendPage EndDoc " + kDisable},
      {"resolution the model lacks", 0, 0, 1200, kExitInput,
       "printer model 'office-mono' does not print at 1200 dpi (the driver chose 600 x 600)",
       "EnableDriver EnablePDEV DisablePDEV DisableDriver"},
  };
  for (const auto& c : cases) {
    // The stream is a temporary, closed at the end of this statement, so "old" is on disk before
    // the job starts. It is written anew for each case.
    std::ofstream(options_.output) << "old";
    configure_(c.failStartPageAt, c.writeNothing, 0, 0);
    options_.resolution = c.resolution;
    std::string error;
    EXPECT_EQ(Run(&error), c.code) << c.edge;
    EXPECT_EQ(error, c.message) << c.edge;
    EXPECT_EQ(Log(), c.log) << c.edge;
    EXPECT_EQ(ReadWholeFile(options_.output), "old") << c.edge;
    // The one file is the old output itself.
    EXPECT_EQ(FilesInOutputFolder(), 1u) << c.edge << ": a temporary file was left";
  }
}

// The engine error the driver leaves behind names the reason: a drawing the
// driver lost (it answered TRUE) fails the job at that operation, a page call
// that failed says what it was doing.
TEST_F(PrintJob, DriverFailuresAreReportedWithTheirReason) {
  GScriptOperation line;
  line.kind = GOperationKind::kLine;
  line.name = "line";
  line.points = {{0, 0}, {72, 72}};
  line.pen = GScriptPen();
  // Both pages hold the same line, so page 1 shows the calls of a page that works and the failure
  // set for page 2 shows where they stop.
  for (auto& page : document_.pages) page.operations = {line};
  const std::string firstPage = std::string(kEnable) + "StartPage StrokePath SendPage ";
  // A lost drawing ends the page before SendPage; a failed SendPage is logged itself and followed
  // by the abort. The messages end in the numeric value of engineError, for instance 112 for
  // ERROR_DISK_FULL.
  const struct {
    const char* edge;
    const char* call;
    ULONG engineError;
    std::string message;
    std::string log;
  } cases[] = {
      {"drawing lost for want of memory", "StrokePath", ERROR_OUTOFMEMORY,
       "page 2, operation 1 (\"line\"): out of memory while drawing it (engine error 14)",
       firstPage + "StartPage StrokePath EndDoc(abort) " + kDisable},
      {"drawing lost to a general failure", "StrokePath", ERROR_GEN_FAILURE,
       "page 2, operation 1 (\"line\"): the driver failed to draw it (engine error 31)",
       firstPage + "StartPage StrokePath EndDoc(abort) " + kDisable},
      {"page sent without memory", "SendPage", ERROR_OUTOFMEMORY,
       "out of memory while sending page 2 (DrvSendPage, engine error 14)",
       firstPage + "StartPage StrokePath SendPage EndDoc(abort) " + kDisable},
      {"page sent onto a full disk", "SendPage", ERROR_DISK_FULL,
       "disk full while sending page 2 (DrvSendPage, engine error 112)",
       firstPage + "StartPage StrokePath SendPage EndDoc(abort) " + kDisable},
  };
  for (const auto& c : cases) {
    // Without the hook the engine would stroke the path itself, as in the banding test, and the
    // driver's StrokePath would never be called to fail.
    configure_(0, 0, 0, HOOK_STROKEPATH);
    failAt_(c.call, 2, c.engineError);
    std::string error;
    EXPECT_EQ(Run(&error), kExitPrinting) << c.edge;
    EXPECT_EQ(error, c.message) << c.edge;
    EXPECT_EQ(Log(), c.log) << c.edge;
    EXPECT_FALSE(std::filesystem::exists(options_.output)) << c.edge;
  }
}

// Pages handed on from a document until page `failAt` (from 0), whose
// reading throws `failure`.
template <typename Failure>
class GThrowingPages : public GPageSource {
 public:
  // The document is held by reference and must outlive this object. The failure is copied with its
  // own type, so that throwing it gives a std::bad_alloc and not a sliced std::exception.
  GThrowingPages(const GScriptDocument& document, size_t failAt, Failure failure)
      : document_(document), failAt_(failAt), failure_(failure) {}
  const std::string& Title() const override { return document_.title; }
  size_t PageCount() const override { return document_.pages.size(); }
  // Leaves the error text alone and returns true even when the handler asked to stop: the
  // exception is the one way this source fails.
  bool ReadPages(const PageFunction& page, std::string*) override {
    for (size_t p = 0; p < document_.pages.size(); ++p) {
      if (p == failAt_) throw failure_;
      if (!page(p, document_.pages[p])) break;
    }
    return true;
  }

 private:
  const GScriptDocument& document_;
  size_t failAt_;
  Failure failure_;
};

// A failure that ends a page's reading mid-job ends the job by its own
// words, the document aborted and the driver closed, with no file left.
TEST_F(PrintJob, APageSourcesFailureEndsTheJobByItsOwnWords) {
  // Page 2 is thrown before it is handed on, so the log has no second StartPage.
  const std::string log = std::string(kEnable) + "StartPage SendPage EndDoc(abort) " + kDisable;
  // Takes the base class because each failure type makes a class of its own. The job is run here
  // directly, since the fixture's Run takes only document_.
  const auto check = [&](GPageSource& pages, const std::string& message) {
    configure_(0, 0, 0, 0);
    GPrintJob job(options_, model_.string(), {});
    std::string error;
    EXPECT_EQ(job.Run(pages, &error), kExitPrinting) << message;
    EXPECT_EQ(error, message);
    EXPECT_EQ(Log(), log) << message;
    EXPECT_EQ(FilesInOutputFolder(), 0u) << message;
  };
  GThrowingPages memory(document_, 1, std::bad_alloc());
  check(memory, "out of memory while printing page 2");
  GThrowingPages other(document_, 1, std::runtime_error("the page's\nfile went away"));
  // The line break inside the exception's text comes out as a backslash and an n, which keeps the
  // message on one line.
  check(other, "page 2 could not be printed: the page's\\nfile went away");
}

TEST_F(PrintJob, MissingDriverLibraryIsNamed) {
  ScopedTemporaryDirectory empty;
  // Replaces the fixture's folder for this test. The library the test itself holds stays loaded,
  // and the job must fail all the same.
  ScopedEnvironmentVariable directory("ZR_DRIVER_DIR", empty.Path().c_str());
  std::string error;
  EXPECT_EQ(Run(&error), kExitPrinting);
  EXPECT_EQ(error, "the driver library 'libzrgfx.so' cannot be loaded from '" +
                       empty.Path().string() + "'");
  EXPECT_EQ(FilesInOutputFolder(), 0u);
}

TEST_F(PrintJob, ModelFileThatDoesNotLoadIsNamedBeforeTheDriverLoads) {
  // Starts an empty log, so the empty log below proves that the job made no driver call.
  configure_(0, 0, 0, 0);
  // Kept out of the output folder, whose files are counted below.
  model_ = engineRoot_.Path() / "broken.zrm";
  std::ofstream(model_) << "not a model";
  std::string error;
  EXPECT_EQ(Run(&error), kExitInput);
  EXPECT_EQ(error, "printer model file '" + model_.string() + "' cannot be loaded");
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(FilesInOutputFolder(), 0u);
}

TEST_F(PrintJob, UnwritableOutputIsNamedBeforeTheDriverLoads) {
  configure_(0, 0, 0, 0);
  // No file or folder can be created under /proc, not even by root, so this fails whoever runs the
  // tests.
  options_.output = "/proc/zrprint-none/job.pjl";
  std::string error;
  EXPECT_EQ(Run(&error), kExitPrinting);
  EXPECT_EQ(error, "the job file '/proc/zrprint-none/job.pjl' cannot be written");
  EXPECT_EQ(Log(), "");
}

TEST(PublicDevMode, CarriesTheOptions) {
  GPrintOptions options;
  options.copies = 3;
  options.orientation = GPrintOrientation::kLandscape;
  options.paperCode = 9;
  options.resolution = 1200;
  options.duplex = GPrintDuplex::kLongEdge;
  const std::vector<uint8_t> record = BuildPublicDevMode(options, u"Printer");
  // The size of a DEVMODEW without private driver data; the offsets below are those of its fields.
  ASSERT_EQ(record.size(), 220u);
  // Reads a little-endian 16-bit value: the bytes 0x01, 0x04 at offset 64 give 0x401.
  auto u16 = [&record](size_t at) { return record[at] | record[at + 1] << 8; };
  EXPECT_EQ(u16(0), 'P');
  EXPECT_EQ(u16(64), 0x401) << "dmSpecVersion";
  EXPECT_EQ(u16(68), 220) << "dmSize";
  EXPECT_EQ(u16(70), 0) << "dmDriverExtra";
  // A 32-bit field read as two halves. Its bits are DM_ORIENTATION, DM_PAPERSIZE, DM_COPIES,
  // DM_PRINTQUALITY, DM_DUPLEX and DM_YRESOLUTION, 0x3503 together: exactly the fields checked
  // below.
  EXPECT_EQ(u16(72) | u16(74) << 16, 0x1 | 0x2 | 0x100 | 0x400 | 0x1000 | 0x2000) << "dmFields";
  EXPECT_EQ(u16(76), 2) << "dmOrientation";
  EXPECT_EQ(u16(78), 9) << "dmPaperSize";
  EXPECT_EQ(u16(86), 3) << "dmCopies";
  EXPECT_EQ(u16(90), 1200) << "dmPrintQuality";
  // Long-edge binding of landscape sheets: DMDUP_HORIZONTAL.
  EXPECT_EQ(u16(94), 3) << "dmDuplex";
  EXPECT_EQ(u16(96), 1200) << "dmYResolution";
}

}  // namespace
