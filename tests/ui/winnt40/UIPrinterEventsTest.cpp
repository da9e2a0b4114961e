// The spooler's calls outside any job: printer events (installation, point
// and print), DEVMODE conversion and the print query, through the exports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/DevModeLayout.h"
#include "driver/GPrinterDevMode.h"
#include "rw/RWWString.h"
#include "tests/support/ScopedEnvironment.h"
#include "ui/winnt40/UIEntryPoints.h"
#include "ui/winnt40/UIPrintQuery.h"
#include "win32/WinErrors.h"
#include "win32/WinLastError.h"
#include "win32/WinLoader.h"
#include "win32/WinSpooler.h"
#include "win32/WinTime.h"

namespace {

// The driver's whole record: 220 public bytes and 952 of its own.
constexpr LONG kFullSize = 1172;

std::vector<uint8_t> PublicDevMode(int16_t quality = 600, int16_t yResolution = 600) {
  std::vector<uint8_t> record(220, 0);
  record[64] = 0x01;  // dmSpecVersion 0x401
  record[65] = 0x04;
  record[68] = 220;  // dmSize
  // These are the dmFields bits of print quality and y resolution, so both values below count as
  // chosen.
  const uint32_t fields = 0x400 | 0x2000;
  // The mask is written lowest byte first: 0x2400 puts 0x24 in byte 73 and leaves 72, 74 and 75 at
  // 0.
  for (int i = 0; i < 4; ++i) record[72 + i] = static_cast<uint8_t>(fields >> (8 * i));
  // The words are split by hand in the same order: 600 is 0x0258, so byte 90 gets 0x58 and byte 91
  // gets 0x02.
  record[90] = static_cast<uint8_t>(quality);  // dmPrintQuality
  record[91] = static_cast<uint8_t>(quality >> 8);
  record[96] = static_cast<uint8_t>(yResolution);  // dmYResolution
  record[97] = static_cast<uint8_t>(yResolution >> 8);
  return record;
}

// The hook is a plain function pointer and cannot carry state, so the waits are collected in a
// variable of the file, which SetUp empties for each test.
std::vector<DWORD> sleeps;
void RecordSleep(DWORD milliseconds) { sleeps.push_back(milliseconds); }

class UIPrinterEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture's address merely serves as a non-null instance handle; no module is loaded for
    // it.
    ASSERT_TRUE(DllMain(reinterpret_cast<HINSTANCE>(this), DLL_PROCESS_ATTACH, nullptr));
    // While the hook is in place a wait is recorded instead of slept through. The previous
    // function is kept so that TearDown can put it back before the next test.
    previousSleep_ = WinSetSleepForTesting(&RecordSleep);
    sleeps.clear();
  }
  void TearDown() override {
    WinSetSleepForTesting(previousSleep_);
    EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr));
  }
  // The name is taken by value because the record needs a writable pointer to it.
  HANDLE Install(std::u16string name) {
    std::u16string driver = u"office-mono", port = u"FILE:";
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pDriverName = driver.data();
    info.pPortName = port.data();
    return AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  }
  // The first call has no buffer and learns the size; the second fills a buffer of that size and
  // sets the count.
  DWORD FormCount(HANDLE printer) {
    DWORD needed = 0, returned = 0;
    EnumFormsW(printer, 1, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed);
    EnumFormsW(printer, 1, buffer.data(), needed, &needed, &returned);
    return returned;
  }
  // A query without a buffer answers ERROR_MORE_DATA for a value that has contents. A plain
  // success counts only with a size above 0, so an empty value is treated as absent.
  bool HasPrinterData(HANDLE printer, const char16_t* name) {
    DWORD needed = 0;
    const DWORD status = GetPrinterDataW(printer, name, nullptr, nullptr, 0, &needed);
    return status == static_cast<DWORD>(ERROR_MORE_DATA) || (status == 0 && needed > 0);
  }
  // The size of the printer's default record (public part and the driver's
  // own); 0 without one.
  size_t DefaultRecordSize(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    // A size of 0 means that the first call found nothing to measure, and the second is then
    // skipped.
    if (needed == 0 || !GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return 0;
    // The record lies inside the buffer, so it has to be measured before the buffer goes.
    const auto* record = reinterpret_cast<const uint8_t*>(
        reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->pDevMode);
    if (record == nullptr) return 0;
    // For the driver's full record this is 220 + 952 = 1172.
    return size_t{DevModeLayout::ReadU16(record, DevModeLayout::kSize)} +
           DevModeLayout::ReadU16(record, DevModeLayout::kDriverExtra);
  }

  ScopedSettingsRoot root_;
  ScopedEnvironmentVariable models_{"ZR_MODEL_DIR", ZR_MODEL_BUILD_DIR};
  WinSleepFunction previousSleep_ = nullptr;
};

TEST_F(UIPrinterEventsTest, InitializeStoresTheSettingsAddsTheFormsOnceAndWaits) {
  // The entry points take a writable name, so it is an array and not a literal.
  char16_t name[] = u"Office";
  HANDLE printer = Install(name);
  ASSERT_NE(printer, nullptr);
  const DWORD before = FormCount(printer);
  // Event 3 is the spooler's PRINTER_EVENT_INITIALIZE.
  EXPECT_TRUE(DrvPrinterEvent(name, 3, 0, 0));
  // Exactly one wait is asked for, of 3000 milliseconds.
  EXPECT_EQ(sleeps, std::vector<DWORD>{3000});
  for (const char16_t* value : {u"365", u"366", u"368"})
    EXPECT_TRUE(HasPrinterData(printer, value)) << RWUtf16ToUtf8(value);
  // The record is the printer's default from now on: a driver object made
  // later starts from it rather than write the defaults over that data.
  EXPECT_EQ(DefaultRecordSize(printer), 1172u);
  const DWORD after = FormCount(printer);
  EXPECT_TRUE(DrvPrinterEvent(name, 3, 0, 0));
  EXPECT_EQ(FormCount(printer), after) << "a second installation adds no forms";
  // The comparison allows equality, since the model's forms may all be known to the spooler
  // beforehand.
  EXPECT_GE(after, before);

  struct Case {
    int event;
    BOOL result;
  };
  // Events 1, 2 and 4 to 6 are accepted, while 7 is refused. They run on the printer that was
  // initialized above.
  for (const Case& c :
       {Case{1, TRUE}, Case{2, TRUE}, Case{4, TRUE}, Case{5, TRUE}, Case{6, TRUE}, Case{7, FALSE}})
    EXPECT_EQ(DrvPrinterEvent(name, c.event, 0, 0), c.result) << "event " << c.event;
  ClosePrinter(printer);
}

TEST_F(UIPrinterEventsTest, AConnectionCopiesBareFontFilesFromTheServersShare) {
  ScopedTemporaryDirectory driverDirectory;
  // The copies land in this empty directory, so a file found there was put there by the event.
  ScopedEnvironmentVariable drivers("ZR_DRIVER_DIR", driverDirectory.Path().c_str());
  // Unescaped, the name is \\srv\office; its server part, srv, picks the share directory made
  // below.
  char16_t name[] = u"\\\\srv\\office";
  HANDLE printer = Install(name);
  ASSERT_NE(printer, nullptr);
  const std::filesystem::path share = root_.Path() / "shares/srv/print$/w32x86/2";
  std::filesystem::create_directories(share);
  // Each file holds its own name as its text, so the contents of a copy tell which file it came
  // from.
  for (const char* file : {"dimm.kqd", "elsewhere.kqd"}) std::ofstream(share / file) << file;
  // This lies beside the driver directory, not in it. Joining a directory with an absolute path
  // yields the absolute path alone, so a copy that joined the stored text unchecked would write
  // here. The server does have a file of that name, so a missing source cannot be what prevents
  // the copy.
  const std::filesystem::path outside = driverDirectory.Path().parent_path() / "elsewhere.kqd";
  const std::u16string absolute = RWUtf8ToUtf16(outside.string());
  auto store = [&](const char16_t* value, const std::u16string& text) {
    // Type 1 is a string, and the size is in bytes with the terminator: dimm.kqd has 8 characters,
    // so (8 + 1) * 2 = 18.
    SetPrinterDataW(printer, value, 1, reinterpret_cast<const BYTE*>(text.c_str()),
                    static_cast<DWORD>((text.size() + 1) * 2));
  };
  store(u"DIMMFonts1", u"dimm.kqd");
  store(u"DIMMFonts2", absolute);
  // Two dots contain no separator and yet name a directory, so a check for separators alone would
  // let them through.
  store(u"DIMMFonts3", u"..");

  // Event 1 is the adding of a connection.
  EXPECT_TRUE(DrvPrinterEvent(name, 1, 0, 0));
  std::ifstream copied(driverDirectory.Path() / "dimm.kqd");
  std::stringstream text;
  // Without a copied file nothing is read and the text stays empty, so the comparison below fails
  // rather than the read.
  text << copied.rdbuf();
  EXPECT_EQ(text.str(), "dimm.kqd");
  EXPECT_FALSE(std::filesystem::exists(outside)) << "an absolute path is not the server's";
  ClosePrinter(printer);
}

TEST_F(UIPrinterEventsTest, ConvertDevModeChecksItsArguments) {
  char16_t name[] = u"Office";
  HANDLE printer = Install(name);
  // A record with a public part alone, which the driver does not take for its own.
  std::vector<uint8_t> foreign = PublicDevMode();
  std::vector<uint8_t> out(kFullSize, 0);
  // Errors only where a failure sets one: the spooler's own calls on the way
  // leave theirs otherwise.
  constexpr DWORD kAnyError = 0xFFFFFFFF;
  struct Case {
    const char* edge;
    DWORD mode;
    LONG needed;
    BOOL result;
    DWORD error;
  };
  // Mode 1 converts the input record and mode 4 asks for the driver's default. The default into a
  // full buffer stands last, as the record it writes is examined after the loop.
  const Case cases[] = {
      {"default into 220 bytes", 4, 220, FALSE, ERROR_INSUFFICIENT_BUFFER},
      {"a foreign record to convert", 1, kFullSize, FALSE, ERROR_INVALID_PARAMETER},
      {"unknown mode", 3, kFullSize, FALSE, kAnyError},
      {"the driver's default", 4, kFullSize, TRUE, kAnyError},
  };
  for (const Case& c : cases) {
    // The error is cleared so that a code left by the previous case cannot pass for this one's.
    SetLastError(0);
    // The size goes in as the room available and comes out as the room needed, so each case works
    // on a copy.
    LONG needed = c.needed;
    EXPECT_EQ(DrvConvertDevMode(name, reinterpret_cast<DEVMODEW*>(foreign.data()),
                                reinterpret_cast<DEVMODEW*>(out.data()), &needed, c.mode),
              c.result)
        << c.edge;
    if (c.error != kAnyError) {
      EXPECT_EQ(GetLastError(), c.error) << c.edge;
    }
    // The full size is reported on failure as well: the first case goes in with 220 and comes back
    // with 1172.
    EXPECT_EQ(needed, kFullSize) << c.edge;
  }
  EXPECT_EQ(GPrinterDevMode::IsOwnDevMode(out.data()), 1) << "the default is the driver's own";
  ClosePrinter(printer);
}

TEST_F(UIPrinterEventsTest, PrintQuery) {
  char16_t name[] = u"Office";
  HANDLE printer = Install(name);
  DEVQUERYPRINT_INFO query{};
  query.cbSize = sizeof query;
  query.Level = 1;
  query.hPrinter = printer;
  EXPECT_TRUE(DevQueryPrintEx(&query)) << "no DEVMODE: nothing to refuse";

  // 1234 is no resolution of this model, in either direction.
  std::vector<uint8_t> bad = PublicDevMode(1234, 1234);
  query.pDevMode = reinterpret_cast<DEVMODEW*>(bad.data());
  char16_t message[8];
  // The filler shows whether the call wrote to the buffer at all.
  std::fill(std::begin(message), std::end(message), u'#');
  query.pszErrorStr = message;
  query.cchErrorStr = 0;
  EXPECT_FALSE(DevQueryPrintEx(&query));
  // The needed length is reported even when there is no room for the message.
  EXPECT_GE(query.cchNeeded, 1u);
  EXPECT_EQ(message[0], u'#') << "an empty buffer gets nothing";
  query.cchErrorStr = 8;
  EXPECT_FALSE(DevQueryPrintEx(&query));
  // With room for 8 characters the message is cut to 7 and still terminated; without the
  // terminator this length would run past the array.
  EXPECT_LE(std::char_traits<char16_t>::length(message), 7u);

  // Both resolutions refused (fields 0x2400): the resolution string of the
  // resource module that configuration string 401 names.
  HMODULE strings = LoadLibraryW(u"zruiext.res");
  ASSERT_NE(strings, nullptr);
  char16_t expected[256];
  // LoadStringW copies the text into the local buffer, so the module can be freed before the
  // comparison.
  const int32_t length = LoadStringW(strings, 12002, expected, 256);
  FreeLibrary(strings);
  ASSERT_GT(length, 0);
  char16_t whole[256] = {};
  query.pszErrorStr = whole;
  query.cchErrorStr = 256;
  EXPECT_FALSE(DevQueryPrintEx(&query));
  EXPECT_EQ(std::u16string(whole), std::u16string(expected));
  // LoadStringW leaves the terminator out of its length, while the needed count includes it.
  EXPECT_EQ(query.cchNeeded, static_cast<DWORD>(length + 1));

  query.cbSize = sizeof query - 1;
  EXPECT_FALSE(DevQueryPrintEx(&query));
  ClosePrinter(printer);
}

// The mask is matched as a whole, not bit by bit. Paper size 0x2 and length 0x4 each give 12003
// alone, and so do length and width together (0xC), but 0x6 falls to the general 12001. Both
// resolution bits together (0x2400) keep the 12002 that each gives alone.
TEST(QueryPrintMessageTest, RefusedFieldsChooseTheirString) {
  struct Case {
    uint32_t fields;
    uint32_t string;
  };
  const Case cases[] = {{0x2, 12003},     {0x4, 12003},    {0x8, 12003},    {0xC, 12003},
                        {0x10000, 12003}, {0x200, 12004},  {0x400, 12002},  {0x2000, 12002},
                        {0x2400, 12002},  {0x1000, 12005}, {0x8000, 12006}, {0x6, 12001},
                        {0x1, 12001}};
  for (const Case& c : cases) EXPECT_EQ(QueryPrintMessageId(c.fields), c.string) << c.fields;
}

// The printer's stored default DEVMODE, from its level-2 information.
std::vector<uint8_t> StoredDevMode(HANDLE printer) {
  // The result is a copy because the record lies inside the local buffer. It is empty when the
  // printer has no default record.
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  if (needed == 0 || !GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  if (info->pDevMode == nullptr) return {};
  const auto* bytes = reinterpret_cast<const uint8_t*>(info->pDevMode);
  // The two little-endian words are dmSize and dmDriverExtra. The inner parentheses are needed,
  // since + binds more tightly than the | that joins the bytes.
  const size_t size = (bytes[68] | bytes[69] << 8) + (bytes[70] | bytes[71] << 8);
  return std::vector<uint8_t>(bytes, bytes + size);
}

TEST_F(UIPrinterEventsTest, UpgradeRenewsTheSettingsAndKeepsTheOldRecordsChoices) {
  char16_t name[] = u"Office";
  // The old driver's record: landscape, 3 copies.
  std::vector<uint8_t> old = PublicDevMode();
  // Orientation is 0x1 and copies 0x100. The mask replaces the one PublicDevMode wrote, so the
  // resolution values stay in the record but no longer count as chosen.
  const uint32_t fields = 0x1 | 0x100;
  for (int i = 0; i < 4; ++i) old[72 + i] = static_cast<uint8_t>(fields >> (8 * i));
  old[76] = 2;  // dmOrientation
  old[86] = 3;  // dmCopies
  std::u16string driver = u"office-mono", port = u"FILE:";
  PRINTER_INFO_2W info{};
  info.pPrinterName = name;
  info.pDriverName = driver.data();
  info.pPortName = port.data();
  // The printer starts with a default record of just 220 bytes, as one without this driver's own
  // part.
  info.pDevMode = reinterpret_cast<DEVMODEW*>(old.data());
  HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  ASSERT_NE(printer, nullptr);
  // None of the settings may exist yet, or finding them after the upgrade would prove nothing.
  ASSERT_FALSE(HasPrinterData(printer, u"365"));

  char16_t directory[] = u"old";
  DRIVER_UPGRADE_INFO_1 upgrade{name, directory};
  EXPECT_TRUE(DrvUpgradePrinter(1, reinterpret_cast<BYTE*>(&upgrade)));
  for (const char16_t* value : {u"365", u"366", u"368"})
    EXPECT_TRUE(HasPrinterData(printer, value)) << RWUtf16ToUtf8(value);
  const std::vector<uint8_t> stored = StoredDevMode(printer);
  // The record has grown from 220 to 1172 bytes. A shorter one must stop the test, as fixed
  // offsets are read next.
  ASSERT_EQ(stored.size(), static_cast<size_t>(kFullSize));
  EXPECT_EQ(GPrinterDevMode::IsOwnDevMode(stored.data()), 1) << "the driver's own record now";
  EXPECT_EQ(stored[76], 2) << "landscape kept";
  EXPECT_EQ(stored[86], 3) << "copies kept";

  // A second upgrade finds the record current and changes nothing.
  const char16_t* probe = u"365";
  // One binary byte replaces the stored settings as a marker; an upgrade that wrote them again
  // would overwrite it.
  SetPrinterDataW(printer, probe, 3, reinterpret_cast<const BYTE*>("x"), 1);
  EXPECT_TRUE(DrvUpgradePrinter(1, reinterpret_cast<BYTE*>(&upgrade)));
  EXPECT_EQ(StoredDevMode(printer), stored);
  DWORD type = 0, needed = 0;
  BYTE byte = 0;
  // The one-byte buffer is a check in itself: a larger value would answer with an error instead of
  // 0.
  EXPECT_EQ(GetPrinterDataW(printer, probe, &type, &byte, 1, &needed), 0u);
  EXPECT_EQ(byte, 'x') << "the stored settings are left alone";
  ClosePrinter(printer);
}

}  // namespace
