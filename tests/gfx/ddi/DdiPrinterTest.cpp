// The engine's printer services: job output into the host's file, printer
// information, printer data and forms through the spooler with the engine's
// own error code, and the small run-time services.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ddi/DdiHost.h"
#include "ddi/DdiModules.h"
#include "ddi/DdiPrinter.h"
#include "tests/support/Files.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinLastError.h"
#include "win32/WinSpooler.h"

namespace {

class DdiPrinterTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Runs for tests that named no job output or have closed it already. TearDown comes before the
    // members are destroyed, so the file is closed while root_ still exists.
    DdiCloseJobOutput(printer_);
    if (installed_ != nullptr) ClosePrinter(installed_);
  }

  // The spooler structure takes writable strings, hence the local copies. They are gone once this
  // returns, so names read back later must come from the spooler's own storage. Call it once per
  // test: TearDown closes only the handle stored last.
  HANDLE Install() {
    std::u16string name(u"Office"), driver(u"Model 9"), port(u"LPT1:");
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pDriverName = driver.data();
    info.pPortName = port.data();
    installed_ = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    return installed_;
  }

  // Must stay ahead of settings_, which takes its value from this path; members are built in the
  // order of their declaration.
  ScopedTemporaryDirectory root_;
  ScopedEnvironmentVariable settings_{"ZR_SETTINGS_ROOT", root_.Path().c_str()};
  int printerObject_ = 0;
  // Any distinct address will do as the handle here, because job output is looked up by handle and
  // needs no installed printer.
  HANDLE printer_ = &printerObject_;
  HANDLE installed_ = nullptr;
};

TEST_F(DdiPrinterTest, WritePrinterAppendsToTheJobFile) {
  const auto path = root_.Path() / "job.prn";
  ASSERT_TRUE(DdiSetJobOutput(printer_, path.c_str()));
  DWORD written = 99;
  char first[] = "\x1B%-12345X@PJL", second[] = "abc";
  // The escape byte, the eight characters up to X and the four of @PJL make 13; the terminating
  // zero is not sent.
  EXPECT_TRUE(EngWritePrinter(printer_, first, 13, &written));
  EXPECT_EQ(written, 13u);
  EXPECT_TRUE(EngWritePrinter(printer_, second, 3, &written));
  // Null data is accepted when the count is 0. With a count of 10 the same pointer is refused as
  // an invalid parameter in the next test.
  EXPECT_TRUE(EngWritePrinter(printer_, nullptr, 0, &written));
  EXPECT_EQ(written, 0u);
  // Read while the output is still open, so written bytes have to reach the file without waiting
  // for the close.
  EXPECT_EQ(ReadWholeFile(path), "\x1B%-12345X@PJLabc");

  // Naming the output again starts the file over.
  ASSERT_TRUE(DdiSetJobOutput(printer_, path.c_str()));
  EXPECT_TRUE(EngWritePrinter(printer_, second, 3, &written));
  DdiCloseJobOutput(printer_);
  EXPECT_EQ(ReadWholeFile(path), "abc");
}

TEST_F(DdiPrinterTest, WritePrinterFaultsAndRefusals) {
  const auto path = root_.Path() / "job.prn";
  ASSERT_TRUE(DdiSetJobOutput(printer_, path.c_str()));
  char data[] = "0123456789";
  DWORD written = 99;

  DdiSetNextWriteFault(DdiWriteFault::kShort);
  // A short write still answers TRUE: only the written count, 5 of 10, tells the caller that bytes
  // are left over.
  EXPECT_TRUE(EngWritePrinter(printer_, data, 10, &written));
  EXPECT_EQ(written, 5u);

  DdiSetNextWriteFault(DdiWriteFault::kFail);
  // Cleared first, so that the code read below can only come from the failing write.
  EngSetLastError(0);
  EXPECT_FALSE(EngWritePrinter(printer_, data, 10, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(EngGetLastError(), static_cast<ULONG>(ERROR_GEN_FAILURE));

  // The fault applies once.
  EXPECT_TRUE(EngWritePrinter(printer_, data, 2, &written));
  // The short write left 01234, the failed one nothing, and the last one added 01.
  EXPECT_EQ(ReadWholeFile(path), "0123401");

  int other = 0;
  EXPECT_FALSE(EngWritePrinter(&other, data, 10, &written));
  EXPECT_EQ(EngGetLastError(), static_cast<ULONG>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(EngWritePrinter(printer_, nullptr, 10, &written));
  EXPECT_EQ(EngGetLastError(), static_cast<ULONG>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(DdiSetJobOutput(printer_, (root_.Path() / "missing" / "x").c_str()));

  // A device that refuses the bytes for want of space: a failure, not a
  // success, with the disk-full error; the output keeps the cause and counts
  // no bytes.
  if (DdiSetJobOutput(printer_, "/dev/full")) {
    written = 99;
    EXPECT_FALSE(EngWritePrinter(printer_, data, 10, &written));
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(EngGetLastError(), static_cast<ULONG>(ERROR_DISK_FULL));
    EXPECT_EQ(DdiJobOutputFailure(printer_), static_cast<ULONG>(ERROR_DISK_FULL));
    EXPECT_EQ(DdiJobOutputBytes(printer_), 0u);
  }
}

TEST_F(DdiPrinterTest, PrinterDataWithTheTwoCallPattern) {
  HANDLE printer = Install();
  ASSERT_NE(printer, nullptr);
  std::u16string name(u"Model Settings");
  BYTE value[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(EngSetPrinterData(printer, name.data(), REG_BINARY, value, 6), 0u);

  DWORD type = 0, needed = 0;
  // These calls return the error code itself instead of a BOOL. Asking with no buffer answers
  // ERROR_MORE_DATA and the size, which the second call then passes in.
  EXPECT_EQ(EngGetPrinterData(printer, name.data(), &type, nullptr, 0, &needed),
            static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(needed, 6u);
  std::vector<BYTE> buffer(needed);
  EXPECT_EQ(EngGetPrinterData(printer, name.data(), &type, buffer.data(), needed, &needed), 0u);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(buffer, std::vector<BYTE>(value, value + 6));

  std::u16string missing(u"Nothing");
  EXPECT_EQ(EngGetPrinterData(printer, missing.data(), &type, buffer.data(), 6, &needed),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(DdiPrinterTest, PrinterInformationAndFormsSetTheEngineError) {
  HANDLE printer = Install();
  ASSERT_NE(printer, nullptr);
  DWORD needed = 0;
  EngSetLastError(0);
  // Unlike the printer data calls, these answer FALSE and leave the reason in the engine's error
  // code.
  EXPECT_FALSE(EngGetPrinter(printer, 2, nullptr, 0, &needed));
  EXPECT_EQ(EngGetLastError(), static_cast<ULONG>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EngGetPrinter(printer, 2, buffer.data(), needed, &needed));
  // The structure's string pointers are good only while buffer keeps its contents; info must not
  // be used after the buffer is refilled for the forms below.
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  EXPECT_EQ(std::u16string(info->pDriverName), u"Model 9");
  EXPECT_EQ(std::u16string(info->pPortName), u"LPT1:");

  DWORD returned = 0;
  EXPECT_FALSE(EngEnumForms(printer, 1, nullptr, 0, &needed, &returned));
  EXPECT_EQ(EngGetLastError(), static_cast<ULONG>(ERROR_INSUFFICIENT_BUFFER));
  buffer.assign(needed, 0);
  ASSERT_TRUE(EngEnumForms(printer, 1, buffer.data(), needed, &needed, &returned));
  ASSERT_GT(returned, 0u);
  EXPECT_EQ(std::u16string(reinterpret_cast<FORM_INFO_1W*>(buffer.data())->pName), u"Letter");

  std::u16string letter(u"letter"), unknown(u"No Such Form");
  buffer.assign(512, 0);
  ASSERT_TRUE(EngGetForm(printer, letter.data(), 1, buffer.data(), 512, &needed));
  // Form sizes are in thousandths of a millimetre: 8.5 inches of 25.4 mm are 215.9 mm. The lookup
  // by "letter" finds "Letter", so case does not matter.
  EXPECT_EQ(reinterpret_cast<FORM_INFO_1W*>(buffer.data())->Size.cx, 215900);
  EXPECT_FALSE(EngGetForm(printer, unknown.data(), 1, buffer.data(), 512, &needed));
  EXPECT_EQ(EngGetLastError(), static_cast<ULONG>(ERROR_INVALID_FORM_NAME));
}

TEST_F(DdiPrinterTest, EngineErrorIsPerThreadAndApartFromWin32) {
  EngSetLastError(ERROR_CANCELLED);
  SetLastError(5);
  EXPECT_EQ(EngGetLastError(), static_cast<ULONG>(ERROR_CANCELLED));
  // Starts at 1 so that the 0 must come from the new thread, whose error code is its own and
  // starts clear. The join makes the read below safe from a race.
  ULONG seen = 1;
  std::thread([&] { seen = EngGetLastError(); }).join();
  EXPECT_EQ(seen, 0u);
}

TEST(DdiRuntimeTest, MulDivRoundsAndReportsFailure) {
  // Halves round away from zero: 7 / 2 gives 4 and -7 / 2 gives -4. A zero divisor or a result
  // beyond 32 bits gives -1, which callers cannot tell from a true -1. The product needs more than
  // 32 bits on the way, as INT_MAX * INT_MAX / INT_MAX shows.
  struct Case {
    LONG a, b, c, result;
  } cases[] = {
      {10, 3, 2, 15},
      {7, 1, 2, 4},
      {-7, 1, 2, -4},
      {7, -1, 2, -4},
      {7, 1, -2, -4},
      {5, 1, 3, 2},
      {600, 25400, 600, 25400},
      {1, 1, 0, -1},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {INT_MAX, 2, 1, -1},
      {INT_MIN, 1, 1, INT_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EngMulDiv(c.a, c.b, c.c), c.result) << c.a << " * " << c.b << " / " << c.c;
  }
}

TEST(DdiRuntimeTest, DevicesAnswerTheNamesTheHostSet) {
  HDEV device = DdiCreateDevice();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(EngGetPrinterDataFileName(device), nullptr);
  DdiSetPrinterDataFileName(device, u"C:\\drivers\\model9.zpm");
  DdiSetDriverName(device, u"zrgfx.dll");
  EXPECT_EQ(std::u16string(EngGetPrinterDataFileName(device)), u"C:\\drivers\\model9.zpm");
  EXPECT_EQ(std::u16string(EngGetDriverName(device)), u"zrgfx.dll");
  // A null name clears the earlier one, and the query answers null again, as it did before any
  // name was set.
  DdiSetPrinterDataFileName(device, nullptr);
  EXPECT_EQ(EngGetPrinterDataFileName(device), nullptr);
  DdiDeleteDevice(device);
  EXPECT_EQ(EngGetDriverName(nullptr), nullptr);

  EXPECT_FALSE(EngCheckAbort(nullptr));
  DdiSetAbort(TRUE);
  EXPECT_TRUE(EngCheckAbort(nullptr));
  // The abort flag belongs to no device, so it would stay set for later tests in the same process.
  DdiSetAbort(FALSE);
}

TEST(DdiRuntimeTest, LocalTimeFixedForTestsOrFromTheClock) {
  // The last field is the weekday, counted from Sunday as 0, so 1 is a Monday. The record is eight
  // 16-bit fields without padding, which is why memcmp can compare it.
  const TIME_FIELDS fixed{2026, 12, 14, 20, 35, 7, 250, 1};
  DdiSetLocalTimeForTest(&fixed);
  TIME_FIELDS now{};
  EngQueryLocalTime(&now);
  EXPECT_EQ(std::memcmp(&now, &fixed, sizeof now), 0);
  DdiSetLocalTimeForTest(nullptr);
  EngQueryLocalTime(&now);
  EXPECT_GE(now.Year, 2024);
  EXPECT_TRUE(now.Month >= 1 && now.Month <= 12);
  EXPECT_TRUE(now.Weekday >= 0 && now.Weekday <= 6);
}

TEST(DdiRuntimeTest, FilePathOfModules) {
  ScopedTemporaryDirectory root;
  ScopedEnvironmentVariable engineRoot("ZR_ENGINE_ROOT", root.Path().c_str());
  std::filesystem::create_directories(root.Path() / "c" / "drv");
  std::ofstream(root.Path() / "c" / "drv" / "model.zpm") << "x";
  HANDLE module = EngLoadModule(u"C:\\drv\\model.zpm");
  ASSERT_NE(module, nullptr);
  WCHAR path[260];
  ASSERT_TRUE(EngGetFilePath(module, &path));
  // The module answers with the path it was loaded by, not with the host file below the temporary
  // root.
  EXPECT_EQ(std::u16string(path), u"C:\\drv\\model.zpm");
  EngFreeModule(module);

  int self = 0;
  EXPECT_FALSE(EngGetFilePath(&self, &path));
  DdiSetModulePath(&self, u"C:\\drivers\\zrgfx.dll");
  ASSERT_TRUE(EngGetFilePath(&self, &path));
  EXPECT_EQ(std::u16string(path), u"C:\\drivers\\zrgfx.dll");
  // 260 characters and the terminating zero need 261 places, one more than the buffer has, so the
  // call fails rather than cutting the path.
  const std::u16string tooLong(260, u'a');
  DdiSetModulePath(&self, tooLong.c_str());
  EXPECT_FALSE(EngGetFilePath(&self, &path));
  // Removes the entry before self goes out of scope; otherwise a later object at the same address
  // would inherit the path.
  DdiSetModulePath(&self, nullptr);
}

}  // namespace
