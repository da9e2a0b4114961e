// DrvDocumentEvent: the table of open device contexts with zrui's extra load
// of itself, and the events of a job as the driver object answers them (the
// stamped DEVMODE, the plug-in, the watermark on the page).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ScopedEnvironment.h"
#include "tests/ui/winnt40/UiSettingsSamples.h"
#include "ui/winnt40/GPrinterUIDriverNT40.h"
#include "ui/winnt40/UIDocumentEvents.h"
#include "ui/winnt40/UIEntryPoints.h"
#include "win32/WinGdi.h"
#include "win32/WinLoader.h"
#include "win32/WinSpooler.h"
#include "win32/WinTime.h"

namespace {

// A public DEVMODE of 220 bytes, as an application hands one in.
std::vector<uint8_t> PublicDevMode() {
  // Bytes not set here stay zero, so the record has no private part (dmDriverExtra at 70) and
  // marks no field as chosen (dmFields at 72).
  std::vector<uint8_t> record(220, 0);
  record[64] = 0x01;  // dmSpecVersion 0x401
  record[65] = 0x04;
  // The size is a little-endian word; 220 fits its low byte, so byte 69 stays 0.
  record[68] = 220;  // dmSize
  return record;
}

// The members of the level-2 record are non-const pointers, so the texts are held in local strings
// for the time of the call. The caller owns the handle and gives it back with ClosePrinter.
HANDLE Install(const std::u16string& name) {
  std::u16string printer = name, driver = u"office-mono", port = u"FILE:";
  PRINTER_INFO_2W info{};
  info.pPrinterName = printer.data();
  info.pDriverName = driver.data();
  info.pPortName = port.data();
  return AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
}

// The device context comes last here, unlike in DrvDocumentEvent, because most events in these
// tests go without one. Both buffer sizes are passed as 0 even when a pointer is given, so the
// expected answers do not depend on the sizes.
int Event(HANDLE printer, int escape, void* input = nullptr, void* output = nullptr,
          HDC dc = nullptr) {
  return DrvDocumentEvent(printer, dc, escape, 0, input, 0, output);
}

// zrui attached with a module of the driver directory standing in for its
// own library, so that its extra load of itself shows in that module's
// loads; printers of a built model.
class UIDocumentEventsTest : public ::testing::Test {
 protected:
  // The fixture's members are built before SetUp runs, so the driver directory is already set when
  // the module is looked up by its bare name.
  void SetUp() override {
    module_ = LoadLibraryW(u"zrtestaddon.so");
    ASSERT_NE(module_, nullptr);
    ASSERT_TRUE(DllMain(module_, DLL_PROCESS_ATTACH, nullptr));
  }
  // The detach comes before the test's own load is released, so the module is still there while
  // zrui cleans up after itself.
  void TearDown() override {
    EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr));
    if (module_ != nullptr) FreeLibrary(module_);
  }

  // Members are destroyed after TearDown and in reverse order, so the settings root and both
  // directories still hold during the detach.
  ScopedSettingsRoot root_;
  ScopedEnvironmentVariable drivers_{"ZR_DRIVER_DIR", ZR_TEST_ADDON_DIR};
  ScopedEnvironmentVariable models_{"ZR_MODEL_DIR", ZR_MODEL_BUILD_DIR};
  HMODULE module_ = nullptr;
};

TEST_F(UIDocumentEventsTest, DeviceContextsShareOneSelfReferenceUntilTheLastIsDeleted) {
  HANDLE first = Install(u"First");
  HANDLE second = Install(u"Second");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  DOCEVENT_CREATEDCPRE create{nullptr, nullptr, nullptr, FALSE};
  // The output starts as a non-null pointer, so finding null after the call proves that the event
  // wrote it.
  void* stamped = &create;
  EXPECT_EQ(Event(first, DOCUMENTEVENT_CREATEDCPRE, &create, &stamped), 1);
  EXPECT_EQ(stamped, nullptr) << "no DEVMODE: none handed back";
  // The same create record on another printer opens a second entry: the count goes to 2 while the
  // extra load is taken a single time.
  EXPECT_EQ(Event(second, DOCUMENTEVENT_CREATEDCPRE, &create, &stamped), 1);
  EXPECT_EQ(OpenDeviceContextCount(), 2u);
  EXPECT_TRUE(HoldsSelfReference());

  // Deleting answers 0, not the 1 of CREATEDCPRE. It removes the entry of this printer alone, so
  // the count goes from 2 to 1 and the extra load stays.
  EXPECT_EQ(Event(first, DOCUMENTEVENT_DELETEDC), 0);
  EXPECT_EQ(OpenDeviceContextCount(), 1u);
  EXPECT_TRUE(HoldsSelfReference());
  // With its entry gone the first printer gets -1, although its handle is still open and the
  // second printer's context still lives.
  EXPECT_EQ(Event(first, DOCUMENTEVENT_STARTPAGE), -1) << "deleted";
  EXPECT_EQ(Event(second, DOCUMENTEVENT_DELETEDC), 0);
  EXPECT_EQ(OpenDeviceContextCount(), 0u);
  EXPECT_FALSE(HoldsSelfReference());

  // The module holds the test's own load only: the extra one was taken once
  // and given back.
  EXPECT_TRUE(FreeLibrary(module_));
  // The first FreeLibrary gave back the last load, so a second one has nothing to release. A
  // leaked extra load would make it succeed.
  EXPECT_FALSE(FreeLibrary(module_));
  // Null tells TearDown that the test has already given its load back.
  module_ = nullptr;
  ClosePrinter(first);
  ClosePrinter(second);
}

TEST_F(UIDocumentEventsTest, EventsWithoutCreateDcPreFail) {
  HANDLE printer = Install(u"Lonely");
  // The printer handle is good, so the failure comes from the absent table entry. DELETEDC fails
  // too, having nothing to remove.
  for (int escape : {DOCUMENTEVENT_STARTDOC, DOCUMENTEVENT_ENDPAGE, DOCUMENTEVENT_DELETEDC})
    EXPECT_EQ(Event(printer, escape), -1) << escape;
  // A refused event must not leave an entry behind.
  EXPECT_EQ(OpenDeviceContextCount(), 0u);
  ClosePrinter(printer);
}

TEST_F(UIDocumentEventsTest, AJobWithoutPluginOrWatermark) {
  // In a POSIX TZ value the sign counts westward, so this zone is 5 hours 30 minutes ahead of UTC
  // whatever the machine's own zone is.
  ScopedEnvironmentVariable zone("TZ", "IST-5:30");
  HANDLE printer = Install(u"Office");
  std::vector<uint8_t> devMode = PublicDevMode();
  DOCEVENT_CREATEDCPRE create{nullptr, nullptr, reinterpret_cast<DEVMODEW*>(devMode.data()), FALSE};
  void* stamped = nullptr;
  ASSERT_EQ(Event(printer, DOCUMENTEVENT_CREATEDCPRE, &create, &stamped), 1);
  ASSERT_NE(stamped, nullptr);
  const auto* bytes = static_cast<const uint8_t*>(stamped);
  EXPECT_EQ(bytes[68], 220);
  // This little-endian word lies 40 bytes into the driver's part, which begins at 220. It follows
  // the zone set above, in minutes: 5 * 60 + 30 = 330, stored as 0x4A and 0x01.
  EXPECT_EQ(bytes[260] | bytes[261] << 8, 330);
  // The input is the address of the DEVMODE pointer that CREATEDCPRE handed back, not the record
  // itself.
  EXPECT_EQ(Event(printer, DOCUMENTEVENT_CREATEDCPOST, &stamped), 1);

  DOCINFOW document{static_cast<int>(sizeof(DOCINFOW)), u"Report", nullptr, nullptr, 0};
  // STARTDOC takes the address of a DOCINFOW pointer, hence the extra variable.
  DOCINFOW* pointer = &document;
  EXPECT_EQ(Event(printer, DOCUMENTEVENT_STARTDOC, &pointer), 1);
  // Two answers mean that the job goes on: 1 for STARTDOC, STARTPAGE and ENDPAGE, and 0 for
  // STARTDOCPOST, ENDDOC, ENDDOCPOST and DELETEDC. Failure is -1.
  EXPECT_EQ(Event(printer, DOCUMENTEVENT_STARTDOCPOST), 0);
  EXPECT_EQ(Event(printer, DOCUMENTEVENT_STARTPAGE), 1);
  EXPECT_EQ(Event(printer, DOCUMENTEVENT_ENDPAGE), 1);
  EXPECT_EQ(Event(printer, DOCUMENTEVENT_ENDDOC), 0);
  EXPECT_EQ(Event(printer, DOCUMENTEVENT_ENDDOCPOST), 0);
  EXPECT_EQ(Event(printer, DOCUMENTEVENT_DELETEDC), 0);
  ClosePrinter(printer);
}

// A missing file gives an empty list, as the first getline fails, so callers assert the number of
// lines before they index them.
std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Two jobs on one device context of a driver object whose job settings
// choose a first-page watermark: each job's first page gets it, and the
// plug-in hears both jobs with their pages.
TEST_F(UIDocumentEventsTest, WatermarkAndPluginFollowTheJobsOfADeviceContext) {
  ScopedTemporaryDirectory temporary;
  const std::filesystem::path log = temporary.Path() / "keys.log";
  ScopedEnvironmentVariable keysLog("ZR_TEST_KEYS_LOG", log.c_str());
  // This hides the fixture's driver directory until the test ends.
  ScopedEnvironmentVariable keys("ZR_DRIVER_DIR", ZR_TEST_KEYS_FULL_DIR);
  // The driver object is made directly with a null printer handle and passed to DocumentEventOf.
  // The table of open contexts is not involved, so no CREATEDCPRE is needed.
  GPrinterUIDriverNT40 driver(nullptr, RWWString(u"Office"), RWWString(u"office-mono"),
                              RWWString(u"LPT1:"));
  GWatermarkSample sample;
  // The release gives up the test's ownership of the settings; from here on it must not free them.
  driver.ReplaceJobSettings(WatermarkSettings(sample.name, 1, {sample}, 2).release());
  WinRecordingGdiSink sink(4800, 6600, 600, 600);
  // The device context draws into the sink by address, so the sink is declared first and the
  // context is deleted before the sink goes away.
  HDC dc = WinCreateDeviceContext(&sink);
  DOCINFOW document{static_cast<int>(sizeof(DOCINFOW)), u"Report", nullptr, nullptr, 0};
  DOCINFOW* pointer = &document;
  auto event = [&](int escape, void* input = nullptr) {
    return DocumentEventOf(driver, nullptr, dc, escape, 0, input, 0, nullptr);
  };
  // Both jobs run without a DELETEDC between them, so the page count behind the first-page choice
  // has to start again with each job.
  for (int job = 0; job < 2; ++job) {
    EXPECT_EQ(event(DOCUMENTEVENT_STARTDOC, &pointer), 1);
    EXPECT_EQ(event(DOCUMENTEVENT_STARTDOCPOST), 0);
    for (int page = 1; page <= 2; ++page) {
      // Clearing here makes the count below that of a single page.
      sink.Clear();
      EXPECT_EQ(event(DOCUMENTEVENT_STARTPAGE), 1);
      EXPECT_EQ(event(DOCUMENTEVENT_ENDPAGE), 1);
      // The watermark takes 3 recorded calls on page 1; page 2 must get none.
      EXPECT_EQ(sink.Calls().size(), page == 1 ? 3u : 0u) << "job " << job << " page " << page;
    }
    EXPECT_EQ(event(DOCUMENTEVENT_ENDDOCPOST), 0);
  }
  DeleteDC(dc);
  const std::vector<std::string> lines = ReadLines(log);
  // Two jobs of one begin line, two page lines and one end line make 8. The loop below reads up to
  // index 7, so a shorter log must stop the test here.
  ASSERT_EQ(lines.size(), 8u);
  for (size_t i : {0u, 4u}) {
    EXPECT_EQ(lines[i].rfind("ksBeginJobEx app=Application doc=Report printer=Office out=LPT1:", 0),
              0u)
        << lines[i];
    EXPECT_EQ(lines[i + 1].rfind("ksEndPage job=42", 0), 0u);
    EXPECT_EQ(lines[i + 2].rfind("ksEndPage job=42", 0), 0u);
    EXPECT_EQ(lines[i + 3], "ksEndJob job=42 aborted=0");
  }
}

// A page whose watermark cannot be drawn (a mode without a record) fails its
// ENDPAGE, and the plug-in still hears of the page.
TEST_F(UIDocumentEventsTest, EndPageFailsWhenTheWatermarkCannotBeDrawn) {
  ScopedTemporaryDirectory temporary;
  const std::filesystem::path log = temporary.Path() / "keys.log";
  ScopedEnvironmentVariable keysLog("ZR_TEST_KEYS_LOG", log.c_str());
  ScopedEnvironmentVariable keys("ZR_DRIVER_DIR", ZR_TEST_KEYS_FULL_DIR);
  GPrinterUIDriverNT40 driver(nullptr, RWWString(u"Office"), RWWString(u"office-mono"),
                              RWWString(u"LPT1:"));
  WinRecordingGdiSink sink(4800, 6600, 600, 600);
  HDC dc = WinCreateDeviceContext(&sink);
  DOCINFOW document{static_cast<int>(sizeof(DOCINFOW)), u"Report", nullptr, nullptr, 0};
  DOCINFOW* pointer = &document;
  auto event = [&](int escape, void* input = nullptr) {
    return DocumentEventOf(driver, nullptr, dc, escape, 0, input, 0, nullptr);
  };
  EXPECT_EQ(event(DOCUMENTEVENT_STARTDOC, &pointer), 1);
  EXPECT_EQ(event(DOCUMENTEVENT_STARTDOCPOST), 0);
  // The state belongs to the driver object and is changed in the middle of the job, after the
  // start events, to bring about a mode that has nothing to draw.
  GWatermarkPrinter& watermark = driver.GetDocumentEventState().Watermark();
  ASSERT_EQ(watermark.GetRecord(), nullptr);
  watermark.SetMode(GWatermarkPrinter::kEveryPage);
  // STARTPAGE still succeeds. The watermark is drawn at ENDPAGE, so that is where the failure
  // shows.
  EXPECT_EQ(event(DOCUMENTEVENT_STARTPAGE), 1);
  EXPECT_EQ(event(DOCUMENTEVENT_ENDPAGE), -1);
  EXPECT_TRUE(sink.Calls().empty()) << "nothing drawn";
  // With the mode taken back, the next page of the same job succeeds: one failed page does not
  // spoil the job.
  watermark.SetMode(GWatermarkPrinter::kNone);
  EXPECT_EQ(event(DOCUMENTEVENT_STARTPAGE), 1);
  EXPECT_EQ(event(DOCUMENTEVENT_ENDPAGE), 1);
  EXPECT_EQ(event(DOCUMENTEVENT_ENDDOCPOST), 0);
  DeleteDC(dc);
  const std::vector<std::string> lines = ReadLines(log);
  // One begin line, two pages and one end line; the failed page counts like the good one.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].rfind("ksEndPage job=42", 0), 0u) << "the failed page is reported";
  EXPECT_EQ(lines[2].rfind("ksEndPage job=42", 0), 0u);
  // A failed watermark does not turn the job into an aborted one.
  EXPECT_EQ(lines[3], "ksEndJob job=42 aborted=0");
}

}  // namespace
