// The spooler stand-in: installed printers and their level-2 information,
// driver files, printer data read with the two-call size pattern, and the
// form list.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/ScopedEnvironment.h"
#include "win32/WinErrors.h"
#include "win32/WinLastError.h"
#include "win32/WinRegistry.h"
#include "win32/WinSpooler.h"

namespace {

// A DEVMODE-shaped record of `total` bytes: dmSize and dmDriverExtra set,
// every other byte a pattern.
std::vector<BYTE> DevModeBytes(uint16_t size, uint16_t extra) {
  // size plus extra must come to at least 72, since the four length bytes go to offsets 68 to 71.
  // With 220 and 952 the record is 1172 bytes long.
  std::vector<BYTE> bytes(size + extra);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i * 7);
  // Written after the pattern, which would otherwise overwrite the lengths. Low byte first: 952 is
  // 0x03B8, so offset 70 gets 0xB8 and offset 71 gets 0x03.
  bytes[68] = static_cast<BYTE>(size);
  bytes[69] = static_cast<BYTE>(size >> 8);
  bytes[70] = static_cast<BYTE>(extra);
  bytes[71] = static_cast<BYTE>(extra >> 8);
  return bytes;
}

// gtest builds a new fixture for each test, so root_ is in place before the body runs and printers
// installed by one test are not carried over to the next by the fixture. Handles are not tracked
// here: a test closes the ones it opens.
class WinSpoolerTest : public ::testing::Test {
 protected:
  // Returns the handle AddPrinterW gives, which the caller must close, or nullptr with the reason
  // left in GetLastError. Without devMode the printer is installed with a null pDevMode.
  HANDLE Install(const char16_t* name, const char16_t* driver, const char16_t* port,
                 std::vector<BYTE>* devMode = nullptr) {
    // The record's fields point to writable text, so the literals are copied first. The copies die
    // on return, yet tests read the names back later, so the spooler has to keep its own.
    std::u16string printerName(name), driverName(driver), portName(port);
    PRINTER_INFO_2W info{};
    info.pPrinterName = printerName.data();
    info.pDriverName = driverName.data();
    info.pPortName = portName.data();
    if (devMode != nullptr) info.pDevMode = reinterpret_cast<DEVMODEW*>(devMode->data());
    return AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  }

  // GetPrinterW level 2 with the two calls; empty on failure.
  std::vector<BYTE> Level2(HANDLE printer) {
    DWORD needed = 0;
    // The size query counts only if it fails with exactly ERROR_INSUFFICIENT_BUFFER. The error is
    // read straight after the failing call, before another call can replace it, so a test can
    // still look at it when the result is empty.
    if (GetPrinterW(printer, 2, nullptr, 0, &needed) ||
        GetLastError() != static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER))
      return {};
    // The buffer holds the record together with the strings and DEVMODE its pointers lead to. A
    // caller must keep the vector alive while it reads through them, and must fetch the record
    // pointer again after assigning a new answer.
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return {};
    return buffer;
  }

  // Returns copies of the records, but their pName pointers still lead into *storage. The storage
  // must outlive the result, and a second call with the same storage makes the names of an earlier
  // result unusable.
  std::vector<FORM_INFO_1W> Forms(HANDLE printer, std::vector<BYTE>* storage) {
    DWORD needed = 0;
    DWORD returned = 0;
    EXPECT_FALSE(EnumFormsW(printer, 1, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    storage->assign(needed, 0);
    EXPECT_TRUE(EnumFormsW(printer, 1, storage->data(), needed, &needed, &returned));
    const auto* records = reinterpret_cast<const FORM_INFO_1W*>(storage->data());
    // The record count has to come from `returned`: `needed` also covers the text behind the
    // records, so dividing it by the record size would give too many.
    return std::vector<FORM_INFO_1W>(records, records + returned);
  }

  // Settings folder of the running test. Tests also use its path to compare the files below it or
  // to swap its "registry" folder.
  ScopedSettingsRoot root_;
};

TEST_F(WinSpoolerTest, InstalledPrinterAnswersLevel2WithItsOwnNameAndDevMode) {
  std::vector<BYTE> devMode = DevModeBytes(220, 952);
  HANDLE installed = Install(u"Office Laser", u"KQ Model 5", u"LPT1:", &devMode);
  ASSERT_NE(installed, nullptr);
  // The installing handle is closed first, so what is read below comes from the stored settings
  // found by name and not from state held by that handle.
  ASSERT_TRUE(ClosePrinter(installed));

  // Opened under another letter case, the printer reports the installed name.
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"office LASER", &printer, nullptr));
  std::vector<BYTE> answer = Level2(printer);
  ASSERT_FALSE(answer.empty());
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(answer.data());
  EXPECT_EQ(std::u16string(info->pPrinterName), u"Office Laser");
  EXPECT_EQ(std::u16string(info->pDriverName), u"KQ Model 5");
  EXPECT_EQ(std::u16string(info->pPortName), u"LPT1:");
  EXPECT_EQ(info->pServerName, nullptr);
  // An ASSERT, because the memcmp that follows would read through a null pointer if the test went
  // on.
  ASSERT_NE(info->pDevMode, nullptr);
  EXPECT_EQ(std::memcmp(info->pDevMode, devMode.data(), devMode.size()), 0);
  // Every pointer lies inside the caller's buffer.
  const BYTE* end = answer.data() + answer.size();
  const auto* devModeEnd = reinterpret_cast<const BYTE*>(info->pDevMode) + devMode.size();
  EXPECT_LE(devModeEnd, end);

  // SetPrinterW replaces the DEVMODE by one of another size and the port.
  std::vector<BYTE> smaller = DevModeBytes(220, 0);
  // Both records follow the same pattern, so their first 220 bytes differ only in the extra length
  // at offsets 70 and 71. The pattern's first byte is 0; changing it to 0xAB makes the new record
  // plainly distinct from the old one.
  smaller[0] = 0xAB;
  // Fields left null mean "keep what is there": the update names no driver, and the driver name is
  // expected unchanged below.
  PRINTER_INFO_2W update{};
  std::u16string port(u"USB001");
  update.pDevMode = reinterpret_cast<DEVMODEW*>(smaller.data());
  update.pPortName = port.data();
  ASSERT_TRUE(SetPrinterW(printer, 2, reinterpret_cast<BYTE*>(&update), 0));
  answer = Level2(printer);
  // The assignment above released the buffer the old info pointed into, so the pointer is taken
  // again.
  info = reinterpret_cast<const PRINTER_INFO_2W*>(answer.data());
  EXPECT_EQ(std::u16string(info->pPortName), u"USB001");
  EXPECT_EQ(std::u16string(info->pDriverName), u"KQ Model 5");
  EXPECT_EQ(std::memcmp(info->pDevMode, smaller.data(), smaller.size()), 0);

  // A buffer one byte short is refused and reports the size again.
  DWORD needed = 0;
  EXPECT_FALSE(
      GetPrinterW(printer, 2, answer.data(), static_cast<DWORD>(answer.size() - 1), &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, answer.size());
  // Level 1 is refused as a level, before the missing buffer matters: the error is
  // ERROR_INVALID_LEVEL and not the one for a short buffer.
  EXPECT_FALSE(GetPrinterW(printer, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
  ClosePrinter(printer);
}

// Opening does not check that the printer is installed; the lack shows at the first call that
// needs its settings. The test also covers a handle used after closing and a name installed twice.
TEST_F(WinSpoolerTest, UnknownPrintersOpenButCannotBeDescribed) {
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Nowhere", &printer, nullptr));
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(printer, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  PRINTER_INFO_2W update{};
  EXPECT_FALSE(SetPrinterW(printer, 2, reinterpret_cast<BYTE*>(&update), 0));
  ClosePrinter(printer);

  // The variable still holds the old value after ClosePrinter, so this call checks that a closed
  // handle is recognised and gets a different error from an unknown name.
  EXPECT_FALSE(GetPrinterW(printer, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  HANDLE again = Install(u"Twice", u"Model", u"LPT1:");
  ASSERT_NE(again, nullptr);
  // Only the letter case of the name and the port differ from the first printer. The refusal shows
  // that names are compared without case and that another port does not make another printer.
  EXPECT_EQ(Install(u"TWICE", u"Model", u"LPT2:"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_ALREADY_EXISTS));
  ClosePrinter(again);
}

// The server name is not passed in; it is derived from the printer name. From \\print-host\Floor 2
// the part before the last backslash is kept, giving \\print-host, while a plain local name gives
// a null pServerName.
TEST_F(WinSpoolerTest, ConnectionsNameTheirServer) {
  HANDLE printer = Install(u"\\\\print-host\\Floor 2", u"Model", u"\\\\print-host\\Floor 2");
  ASSERT_NE(printer, nullptr);
  const std::vector<BYTE> answer = Level2(printer);
  ASSERT_FALSE(answer.empty());
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(answer.data());
  ASSERT_NE(info->pServerName, nullptr);
  EXPECT_EQ(std::u16string(info->pServerName), u"\\\\print-host");
  EXPECT_EQ(info->pDevMode, nullptr);
  ClosePrinter(printer);
}

TEST_F(WinSpoolerTest, DriverFilesComeFromTheRegisteredDriver) {
  HANDLE printer = Install(u"Laser", u"KQ Model 5", u"LPT1:");
  ASSERT_NE(printer, nullptr);
  DWORD needed = 0;
  // A printer may be installed with a driver name that nobody has registered. The query then fails
  // for the driver, not for the buffer, although no buffer is given.
  EXPECT_FALSE(GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));

  std::u16string name(u"KQ Model 5"), driver(u"zrgfx.dll"), data(u"model5.zrm"),
      config(u"zrui.dll");
  // Filled by position: version, name, environment, driver path, data file, configuration file.
  // Swapping two of the files would still compile, which is why each is read back by its field
  // name below.
  DRIVER_INFO_2W files{3, name.data(), nullptr, driver.data(), data.data(), config.data()};
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<BYTE*>(&files)));
  // The same call as before the registration now gets as far as the size, so the driver is looked
  // up by name at the time of the query and not fixed when the printer was installed.
  EXPECT_FALSE(GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed));
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  EXPECT_EQ(std::u16string(info->pName), u"KQ Model 5");
  EXPECT_EQ(std::u16string(info->pDataFile), u"model5.zrm");
  EXPECT_EQ(std::u16string(info->pDriverPath), u"zrgfx.dll");
  EXPECT_EQ(std::u16string(info->pConfigFile), u"zrui.dll");
  ClosePrinter(printer);
}

TEST_F(WinSpoolerTest, PrinterDataAsksForMoreRoomThenCopies) {
  HANDLE printer = nullptr;
  // This name was never installed, yet data can be stored and read under it; only the level-2
  // information needs an installed printer.
  ASSERT_TRUE(OpenPrinterW(u"Data Printer", &printer, nullptr));
  const BYTE bytes[] = {1, 2, 3, 4, 5};
  ASSERT_EQ(SetPrinterDataW(printer, u"Blob", REG_BINARY, bytes, sizeof(bytes)),
            static_cast<DWORD>(ERROR_SUCCESS));
  DWORD type = 0;
  DWORD needed = 0;
  BYTE small[2] = {};
  // The data calls return their status directly, unlike the calls above that return FALSE and set
  // the last error. Two bytes of room for a five-byte value give ERROR_MORE_DATA, with the full
  // size 5 in needed.
  EXPECT_EQ(GetPrinterDataW(printer, u"Blob", &type, small, sizeof(small), &needed),
            static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(needed, sizeof(bytes));
  std::vector<BYTE> buffer(needed);
  ASSERT_EQ(GetPrinterDataW(printer, u"Blob", &type, buffer.data(), needed, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(std::vector<BYTE>(bytes, bytes + sizeof(bytes)), buffer);
  EXPECT_EQ(GetPrinterDataW(printer, u"Missing", &type, buffer.data(), needed, &needed),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  ClosePrinter(printer);
}

// Every file under the folder, by its path, with its bytes.
std::map<std::string, std::string> FilesUnder(const std::filesystem::path& folder) {
  // A map sorts by path, so two snapshots compare equal whatever order the directory iterator
  // delivers.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    // Folders are recorded with a marker, so even an empty folder created between two snapshots
    // makes them differ. Files are read in binary, so a changed byte is not hidden by newline
    // translation.
    files[entry.path().string()] =
        entry.is_regular_file()
            ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())
            : std::string("(folder)");
  }
  return files;
}

// The printer data value as a string of its bytes; "missing" when there is
// none.
std::string DataOf(HANDLE printer, const char16_t* name) {
  // Values up to 64 bytes fit. A longer one is not cut short but comes back as "error 234", the
  // number of ERROR_MORE_DATA.
  BYTE bytes[64] = {};
  DWORD needed = 0;
  const DWORD status = GetPrinterDataW(printer, name, nullptr, bytes, sizeof(bytes), &needed);
  if (status == static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) return "missing";
  if (status != static_cast<DWORD>(ERROR_SUCCESS)) return "error " + std::to_string(status);
  // Built with the reported length, because the values stored by these tests carry no terminator.
  return std::string(reinterpret_cast<const char*>(bytes), needed);
}

// The calls made through one printer handle read the printer's settings in
// the registry folder as its first call opened and checked it, so a job's
// many calls open and check the folder once: a folder put in that one's
// place since is not read through the handle (a handle opened afterwards
// reads it).
TEST_F(WinSpoolerTest, AHandleReadsThroughTheFolderItsFirstCallChecked) {
  HANDLE installed = Install(u"Office", u"KQ Model 5", u"LPT1:");
  ASSERT_NE(installed, nullptr);
  const BYTE tray[] = {'7'};
  ASSERT_EQ(SetPrinterDataW(installed, u"Tray", REG_BINARY, tray, sizeof(tray)),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_TRUE(ClosePrinter(installed));
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Office", &printer, nullptr));
  // More than a check of the value: as the first call on this handle it fixes the folder the
  // handle reads. Without it, the reads after the swap would be the first ones and would find the
  // empty folder.
  EXPECT_EQ(DataOf(printer, u"Tray"), "7");

  const std::filesystem::path registry = root_.Path() / "registry";
  // The folder is moved aside, not deleted, so its contents still exist for the handle that has it
  // open, while the path now leads to a new, empty folder.
  std::filesystem::rename(registry, root_.Path() / "registry.before");
  std::filesystem::create_directory(registry);
  EXPECT_EQ(DataOf(printer, u"Tray"), "7");
  EXPECT_FALSE(Level2(printer).empty());
  HANDLE later = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Office", &later, nullptr));
  // This handle makes its first call after the swap, so it finds neither the data nor the printer
  // itself.
  EXPECT_EQ(DataOf(later, u"Tray"), "missing");
  EXPECT_TRUE(Level2(later).empty());
  ClosePrinter(later);
  ClosePrinter(printer);
}

// A printer a process adds for itself lives in its memory: its information,
// printer data and default DEVMODE are its own, every handle of the process
// opened by its name (in any letter case) reaches it, and nothing of it
// reaches the settings root, so the printer installed there under the same
// name is neither read nor changed, and is there again once it goes.
TEST_F(WinSpoolerTest, AProcessPrinterIsThisProcesssAloneAndWritesNothingUnderTheRoot) {
  HANDLE installed = Install(u"Office", u"Laser 4000", u"LPT1:");
  ASSERT_NE(installed, nullptr);
  ASSERT_EQ(
      SetPrinterDataW(installed, u"Kept", REG_BINARY, reinterpret_cast<const BYTE*>("yes"), 3),
      static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_TRUE(ClosePrinter(installed));
  // Taken after the installed printer is complete and its handle closed, so that a later
  // difference can only come from what follows.
  const std::map<std::string, std::string> before = FilesUnder(root_.Path());

  std::u16string name = u"OFFICE", driver = u"Colour 9", port = u"FILE:";
  PRINTER_INFO_2W info{};
  info.pPrinterName = name.data();
  info.pDriverName = driver.data();
  info.pPortName = port.data();
  HANDLE own = WinAddProcessPrinterW(2, reinterpret_cast<BYTE*>(&info));
  ASSERT_NE(own, nullptr);
  std::vector<BYTE> answer = Level2(own);
  ASSERT_FALSE(answer.empty());
  auto* level2 = reinterpret_cast<const PRINTER_INFO_2W*>(answer.data());
  EXPECT_EQ(std::u16string(level2->pDriverName), u"Colour 9");
  EXPECT_EQ(std::u16string(level2->pPortName), u"FILE:");
  EXPECT_EQ(level2->pDevMode, nullptr) << "no default DEVMODE until one is set";
  EXPECT_EQ(DataOf(own, u"Kept"), "missing") << "the installed printer's data is not read";
  ASSERT_EQ(SetPrinterDataW(own, u"Job", REG_BINARY, reinterpret_cast<const BYTE*>("A4"), 2),
            static_cast<DWORD>(ERROR_SUCCESS));
  std::vector<BYTE> devMode = DevModeBytes(220, 952);
  PRINTER_INFO_2W withDevMode{};
  withDevMode.pDevMode = reinterpret_cast<DEVMODEW*>(devMode.data());
  ASSERT_TRUE(SetPrinterW(own, 2, reinterpret_cast<BYTE*>(&withDevMode), 0));

  // Another handle of the process, as a module opens it by name.
  HANDLE other = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"office", &other, nullptr));
  // Stored as "Job" and read as "JOB": value names ignore letter case, as printer names do.
  EXPECT_EQ(DataOf(other, u"JOB"), "A4");
  answer = Level2(other);
  ASSERT_FALSE(answer.empty());
  level2 = reinterpret_cast<const PRINTER_INFO_2W*>(answer.data());
  ASSERT_NE(level2->pDevMode, nullptr);
  EXPECT_EQ(std::memcmp(level2->pDevMode, devMode.data(), devMode.size()), 0);
  ASSERT_TRUE(ClosePrinter(other));
  EXPECT_TRUE(FilesUnder(root_.Path()) == before) << "nothing written under the root";

  // Added again: a printer of its own afresh, without the data of before.
  HANDLE again = WinAddProcessPrinterW(2, reinterpret_cast<BYTE*>(&info));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(DataOf(again, u"Job"), "missing");
  ASSERT_TRUE(DeletePrinter(again));
  ASSERT_TRUE(ClosePrinter(again));
  DWORD needed = 0;
  // The first handle outlives its printer. It fails with the error for an unknown name, not for an
  // invalid handle, and still has to be closed.
  EXPECT_FALSE(GetPrinterW(own, 2, nullptr, 0, &needed)) << "a handle of the printer deleted";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  ASSERT_TRUE(ClosePrinter(own));

  // The installed printer as it was.
  ASSERT_TRUE(OpenPrinterW(u"Office", &installed, nullptr));
  answer = Level2(installed);
  ASSERT_FALSE(answer.empty());
  EXPECT_EQ(std::u16string(reinterpret_cast<const PRINTER_INFO_2W*>(answer.data())->pDriverName),
            u"Laser 4000");
  EXPECT_EQ(DataOf(installed, u"Kept"), "yes");
  ASSERT_TRUE(ClosePrinter(installed));
  EXPECT_TRUE(FilesUnder(root_.Path()) == before);
}

TEST_F(WinSpoolerTest, FormsListBuiltInsFirstThenAddedFormsInOrder) {
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Forms Printer", &printer, nullptr));
  std::vector<BYTE> storage;
  std::vector<FORM_INFO_1W> forms = Forms(printer, &storage);
  // The checks below index up to forms[8], so fewer than nine forms must stop the test here.
  ASSERT_GE(forms.size(), 9u);
  // Also the index at which added forms begin, so the checks hold however many built-in forms
  // there are.
  const size_t builtIns = forms.size();
  EXPECT_EQ(std::u16string(forms[0].pName), u"Letter");
  // Form sizes are in thousandths of a millimetre: 215900 is 215.9 mm or 8.5 inches, and 279400 is
  // 279.4 mm or 11 inches.
  EXPECT_EQ(forms[0].Size.cx, 215900);
  EXPECT_EQ(forms[0].Size.cy, 279400);
  EXPECT_EQ(std::u16string(forms[8].pName), u"A4");
  for (const FORM_INFO_1W& form : forms) EXPECT_EQ(form.Flags, FORM_BUILTIN);

  // Adds a form whose imageable area is the whole sheet. The name is copied because the record
  // needs writable text, and the copy lasts only for the call.
  const auto add = [&](const char16_t* name, DWORD flags, LONG cx, LONG cy) {
    std::u16string text(name);
    FORM_INFO_1W form{flags, text.data(), {cx, cy}, {0, 0, cx, cy}};
    return AddFormW(printer, 1, reinterpret_cast<BYTE*>(&form));
  };
  ASSERT_TRUE(add(u"Card", FORM_USER, 100000, 150000));
  ASSERT_TRUE(add(u"Banner", FORM_PRINTER, 210000, 900000));
  // The size differs from the first "Card", so the refusal rests on the name alone, compared
  // without letter case.
  EXPECT_FALSE(add(u"CARD", FORM_USER, 1, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_FALSE(add(u"Fake", FORM_BUILTIN, 1, 1));
  EXPECT_FALSE(add(u"Empty", FORM_USER, 0, 10));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_SIZE));

  forms = Forms(printer, &storage);
  // Exactly two more: the three refused forms must leave no trace in the list.
  ASSERT_EQ(forms.size(), builtIns + 2);
  EXPECT_EQ(std::u16string(forms[builtIns].pName), u"Card");
  EXPECT_EQ(forms[builtIns].Flags, FORM_USER);
  EXPECT_EQ(std::u16string(forms[builtIns + 1].pName), u"Banner");
  EXPECT_EQ(forms[builtIns + 1].Flags, FORM_PRINTER);

  // Resizing keeps the place and the flags; built-in forms stay as they are.
  std::u16string card(u"Card");
  // The four edges of the imageable area all differ, so a mix-up between them would show when
  // bottom is read back as 4.
  FORM_INFO_1W resized{FORM_USER, card.data(), {120000, 160000}, {1, 2, 3, 4}};
  ASSERT_TRUE(SetFormW(printer, u"card", 1, reinterpret_cast<BYTE*>(&resized)));
  // The record is the one just accepted for "card", so the built-in target is what gets it
  // refused.
  EXPECT_FALSE(SetFormW(printer, u"Letter", 1, reinterpret_cast<BYTE*>(&resized)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(DeleteFormW(printer, u"A4"));
  EXPECT_FALSE(DeleteFormW(printer, u"No Such Form"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_NAME));

  DWORD needed = 0;
  EXPECT_FALSE(GetFormW(printer, u"Card", 1, nullptr, 0, &needed));
  std::vector<BYTE> one(needed);
  ASSERT_TRUE(GetFormW(printer, u"Card", 1, one.data(), needed, &needed));
  const auto* form = reinterpret_cast<const FORM_INFO_1W*>(one.data());
  EXPECT_EQ(form->Size.cx, 120000);
  EXPECT_EQ(form->ImageableArea.bottom, 4);

  ASSERT_TRUE(DeleteFormW(printer, u"Card"));
  forms = Forms(printer, &storage);
  ASSERT_EQ(forms.size(), builtIns + 1);
  // Banner moves up from builtIns + 1 to builtIns, since deleting a form closes the gap and keeps
  // the order of the rest.
  EXPECT_EQ(std::u16string(forms[builtIns].pName), u"Banner");
  ClosePrinter(printer);
}

TEST_F(WinSpoolerTest, RestrictedPrinterDataIsWrittenOnlyWithFullAccess) {
  HANDLE installer = Install(u"Locked", u"KQ Model 5", u"LPT1:");
  ASSERT_NE(installer, nullptr);
  // A printer that is not installed cannot be restricted, so a mistyped name shows up as a
  // failure.
  EXPECT_FALSE(WinRestrictPrinterData(u"Not Installed", TRUE));
  ASSERT_TRUE(WinRestrictPrinterData(u"Locked", TRUE));
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  PRINTER_DEFAULTSW none{nullptr, nullptr, 0};
  // Four ways to open the same printer: no defaults at all, use access, an access of 0, and full
  // access. The first three count as use only, so leaving the access out does not grant more.
  HANDLE plain = nullptr, user = nullptr, zero = nullptr, full = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Locked", &plain, nullptr));
  ASSERT_TRUE(OpenPrinterW(u"locked", &user, &use));
  ASSERT_TRUE(OpenPrinterW(u"Locked", &zero, &none));
  ASSERT_TRUE(OpenPrinterW(u"Locked", &full, &all));
  const BYTE value[] = {7};
  for (HANDLE refused : {plain, user, zero})
    EXPECT_EQ(SetPrinterDataW(refused, u"Test", REG_BINARY, value, 1),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
  DWORD needed = 0;
  EXPECT_EQ(GetPrinterDataW(plain, u"Test", nullptr, nullptr, 0, &needed),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND))
      << "nothing was written";
  EXPECT_EQ(SetPrinterDataW(installer, u"Test", REG_BINARY, value, 1),
            static_cast<DWORD>(ERROR_SUCCESS))
      << "the installer's handle administers the printer";
  EXPECT_EQ(SetPrinterDataW(full, u"Test", REG_BINARY, value, 1),
            static_cast<DWORD>(ERROR_SUCCESS));
  // Starts at 0 so that the 7 compared below must have come from the call.
  BYTE read = 0;
  EXPECT_EQ(GetPrinterDataW(plain, u"Test", nullptr, &read, 1, &needed),
            static_cast<DWORD>(ERROR_SUCCESS))
      << "reading needs no more than use";
  EXPECT_EQ(read, 7);

  // The plain handle was opened while the restriction held and is not reopened. Its write now
  // succeeds, so the restriction is looked up at each write and not fixed on opening.
  ASSERT_TRUE(WinRestrictPrinterData(u"Locked", FALSE));
  EXPECT_EQ(SetPrinterDataW(plain, u"Test", REG_BINARY, value, 1),
            static_cast<DWORD>(ERROR_SUCCESS));
  for (HANDLE handle : {installer, plain, user, zero, full}) ClosePrinter(handle);
}

TEST_F(WinSpoolerTest, DriverDirectoryIsTheLoadersWithItsSize) {
  ScopedEnvironmentVariable drivers("ZR_DRIVER_DIR", "/opt/zr/drivers");
  const std::u16string expected = u"/opt/zr/drivers";
  // In bytes, with the terminator: the path has 15 characters, so (15 + 1) * 2 = 32.
  const DWORD size = static_cast<DWORD>((expected.size() + 1) * 2);
  DWORD needed = 0;
  SetLastError(0);
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, size);
  // Four bytes longer than needed and filled with 0xEE, so that a write into a refused buffer or
  // past the 32 bytes becomes visible.
  std::vector<BYTE> buffer(size + 4, 0xEE);
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, buffer.data(), size - 1, &needed));
  EXPECT_EQ(buffer[0], 0xEE) << "nothing written into a short buffer";
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, buffer.data(), size, &needed));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer.data())), expected);
  EXPECT_EQ(buffer[size], 0xEE);
  SetLastError(0);
  // The buffer is large enough this time, which leaves the level as the only reason to fail.
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 2, buffer.data(), size, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

}  // namespace
