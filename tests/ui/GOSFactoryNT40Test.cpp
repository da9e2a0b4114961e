// The user interface's services object: printer data in its stored layout,
// read and written through the UI driver object's own handle.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device/GDriverServer.h"
#include "device/GOSFactory.h"
#include "driver/GNTPrinterIdentifier.h"
#include "tests/support/ScopedEnvironment.h"
#include "ui/winnt40/GOSFactoryNT40.h"
#include "ui/winnt40/GPrinterUIDriverNT40.h"
#include "ui/winnt40/UIEntryPoints.h"
#include "ui/winnt40/UIModule.h"
#include "win32/WinErrors.h"
#include "win32/WinRegistry.h"
#include "win32/WinSpooler.h"

namespace {

// Checks how the services object stores printer data and finds a printer's model file. SetUp
// attaches the module, which puts the services object in place, and adds the printer Office, whose
// handle stays in installer_; TearDown closes that handle before detaching. The tests go through
// services_ with a driver object that carries its own handle, and use Stored to look at the raw
// value through installer_, so the layout is checked apart from the code that reads it back.
class GOSFactoryNT40Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(DllMain(reinterpret_cast<HINSTANCE>(this), DLL_PROCESS_ATTACH, nullptr));
    services_ = dynamic_cast<GOSFactoryNT40*>(GetOSFactory());
    ASSERT_NE(services_, nullptr) << "zrui installs its own services object";
    std::u16string name = u"Office", driver = u"office-mono", port = u"FILE:";
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pDriverName = driver.data();
    info.pPortName = port.data();
    installer_ = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    ASSERT_NE(installer_, nullptr);
  }
  void TearDown() override {
    ClosePrinter(installer_);
    EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr));
  }

  // The value as the spooler keeps it: its type and bytes; type 0 when it
  // is missing.
  std::pair<DWORD, std::vector<BYTE>> Stored(const char16_t* name) {
    DWORD type = 0, needed = 0;
    // The first call has no buffer and is there to learn the size, so a complaint about too little
    // room is expected and passed over; the second call must succeed.
    if (GetPrinterDataW(installer_, name, &type, nullptr, 0, &needed) == ERROR_FILE_NOT_FOUND)
      return {0, {}};
    std::vector<BYTE> bytes(needed);
    EXPECT_EQ(GetPrinterDataW(installer_, name, &type, bytes.data(), needed, &needed), 0u);
    return {type, bytes};
  }

  // As a member it is in place before SetUp adds the printer and goes after TearDown has closed
  // it.
  ScopedSettingsRoot root_;
  GOSFactoryNT40* services_ = nullptr;
  HANDLE installer_ = nullptr;
};

TEST_F(GOSFactoryNT40Test, BinaryValuesGoInChunksOf248Bytes) {
  GPrinterUIDriverNT40 driver(installer_, RWWString(u"Office"), RWWString(u"office-mono"),
                              RWWString(u"FILE:"));
  std::vector<uint8_t> data(248);
  // Multiplying by 13 and keeping the low byte gives 248 different values, so a byte out of place
  // shows: byte 19 is 247, byte 20 is 260 - 256 = 4.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13);
  ASSERT_EQ(services_->SetPrinterDataBinary(&driver, RWWString(u"Q"), data.data(), 248), 1);
  // The value under the plain name is the number of chunks. Exactly 248 bytes give 2, a full chunk
  // and an empty one after it; no data gives 1, as E shows below.
  EXPECT_EQ(Stored(u"Q"), (std::pair<DWORD, std::vector<BYTE>>{REG_DWORD, {2, 0, 0, 0}}));
  EXPECT_EQ(Stored(u"Q:0"), (std::pair<DWORD, std::vector<BYTE>>{REG_BINARY, data}));
  EXPECT_EQ(Stored(u"Q:1"), (std::pair<DWORD, std::vector<BYTE>>{REG_BINARY, {}}));
  EXPECT_EQ(Stored(u"Q:2").first, 0u);

  uint32_t total = 0;
  // With no buffer given, total matches the chunk count times the chunk size, 2 * 248 = 496,
  // though 248 bytes are stored.
  EXPECT_EQ(services_->GetPrinterDataBinary(&driver, RWWString(u"Q"), nullptr, 0, &total), 1);
  EXPECT_EQ(total, 496u) << "the size query answers an upper bound";
  std::vector<uint8_t> read(248);
  EXPECT_EQ(services_->GetPrinterDataBinary(&driver, RWWString(u"Q"), read.data(), 248, &total), 1);
  EXPECT_EQ(total, 248u);
  EXPECT_EQ(read, data);
  total = 0;
  // One byte of room too few fails and puts the bound, not the true size, in total; zeroing it
  // first shows that the call wrote it.
  EXPECT_EQ(services_->GetPrinterDataBinary(&driver, RWWString(u"Q"), read.data(), 247, &total), 0);
  EXPECT_EQ(total, 496u);

  ASSERT_EQ(services_->SetPrinterDataBinary(&driver, RWWString(u"E"), nullptr, 0), 1);
  EXPECT_EQ(Stored(u"E"), (std::pair<DWORD, std::vector<BYTE>>{REG_DWORD, {1, 0, 0, 0}}));
  EXPECT_EQ(Stored(u"E:0"), (std::pair<DWORD, std::vector<BYTE>>{REG_BINARY, {}}));

  // A chunk gone: the value reads as failure.
  ASSERT_EQ(services_->SetPrinterDataDword(&driver, RWWString(u"Q"), 3), 1);
  // The count now says 3 while Q:0 and Q:1 are all there is. Room for 3 * 248 = 744 bytes rules
  // out lack of space as the cause, and the 7 shows that this failure leaves total alone.
  total = 7;
  std::vector<uint8_t> room(744);
  EXPECT_EQ(services_->GetPrinterDataBinary(&driver, RWWString(u"Q"), room.data(), 744, &total), 0);
  EXPECT_EQ(total, 7u);
}

TEST_F(GOSFactoryNT40Test, StringsAndNumbers) {
  GPrinterUIDriverNT40 driver(installer_, RWWString(u"Office"), RWWString(u"office-mono"),
                              RWWString(u"FILE:"));
  ASSERT_EQ(services_->SetPrinterDataString(&driver, RWWString(u"S"), RWWString(u"abc")), 1);
  EXPECT_EQ(Stored(u"S"), (std::pair<DWORD, std::vector<BYTE>>{REG_SZ, {'a', 0, 'b', 0, 'c', 0}}))
      << "no terminator";
  EXPECT_EQ(services_->GetPrinterDataString(&driver, RWWString(u"S"), RWWString(u"d")).str(),
            u"abc");
  EXPECT_EQ(services_->GetPrinterDataString(&driver, RWWString(u"T"), RWWString(u"d")).str(), u"d");
  ASSERT_EQ(services_->SetPrinterDataDword(&driver, RWWString(u"D"), 0x01020304), 1);
  EXPECT_EQ(Stored(u"D"), (std::pair<DWORD, std::vector<BYTE>>{REG_DWORD, {4, 3, 2, 1}}));
  EXPECT_EQ(services_->GetPrinterDataDword(&driver, RWWString(u"D"), 9), 0x01020304u);
  // S is stored as REG_SZ, so the default 9 comes back, as it would for a missing value.
  EXPECT_EQ(services_->GetPrinterDataDword(&driver, RWWString(u"S"), 9), 9u) << "not a number";
}

TEST_F(GOSFactoryNT40Test, WritesGoThroughTheObjectsHandle) {
  // With the restriction on, the handle opened below with null defaults can read but not write;
  // installer_ still serves to look at the stored bytes.
  ASSERT_TRUE(WinRestrictPrinterData(u"Office", TRUE));
  HANDLE user = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Office", &user, nullptr));
  GPrinterUIDriverNT40 driver(user, RWWString(u"Office"), RWWString(u"office-mono"),
                              RWWString(u"FILE:"));
  const RWWString name(u"Probe");
  EXPECT_EQ(services_->SetPrinterDataDword(&driver, name, 5), 0) << "an ordinary user's handle";
  EXPECT_EQ(Stored(u"Probe").first, 0u);

  ASSERT_EQ(driver.EnsureWriteAccess(), 1) << "through a handle opened with full access";
  EXPECT_EQ(driver.IsUsingWriteHandle(), 1);
  EXPECT_EQ(services_->SetPrinterDataDword(&driver, name, 5), 1);
  EXPECT_EQ(Stored(u"Probe").second, (std::vector<BYTE>{5, 0, 0, 0}));
  // The test never sets this value itself; it is left behind by gaining write access through the
  // driver object.
  EXPECT_EQ(Stored(u"RegWriteTest").second, (std::vector<BYTE>{1, 0, 0, 0}));
  driver.CloseForWrite();
  EXPECT_EQ(services_->SetPrinterDataDword(&driver, name, 6), 0);
  EXPECT_EQ(services_->GetPrinterDataDword(&driver, name, 0), 5u) << "reading needs no more";
  ClosePrinter(user);

  // An object without a handle neither reads nor writes.
  ASSERT_TRUE(WinRestrictPrinterData(u"Office", FALSE));
  // The restriction is lifted first, so the null handle alone makes the write fail. Probe still
  // holds 5, so a 0 read here is the default.
  GPrinterUIDriverNT40 named(nullptr, RWWString(u"Office"), RWWString(u"office-mono"),
                             RWWString(u"FILE:"));
  EXPECT_EQ(services_->SetPrinterDataDword(&named, name, 7), 0);
  EXPECT_EQ(services_->GetPrinterDataDword(&named, name, 0), 0u);
  EXPECT_EQ(services_->GetPrinterDataDword(nullptr, name, 0), 0u);
}

// The printer model file is the data file the spooler registered for the
// printer's driver, taken from the driver directory; a printer whose driver
// registered none has its model found by the model's name.
TEST_F(GOSFactoryNT40Test, ModelFileIsTheDriversDataFileInTheDriverDirectory) {
  // Two separate directories, so that the path returned tells which of the two variables was used.
  ScopedTemporaryDirectory drivers, models;
  ScopedEnvironmentVariable driverDirectory("ZR_DRIVER_DIR", drivers.Path().c_str());
  ScopedEnvironmentVariable modelDirectory("ZR_MODEL_DIR", models.Path().c_str());
  GPrinterUIDriverNT40 driver(nullptr, RWWString(u"Office"), RWWString(u"office-mono"),
                              RWWString(u"FILE:"));
  const auto path = [](const std::filesystem::path& file) { return RWUtf8ToUtf16(file.string()); };
  EXPECT_EQ(services_->GetModelFileName(&driver).str(), path(models.Path() / "office-mono.zrm"))
      << "no driver registered: by the model's name";

  // Each call replaces the data file registered for office-mono, so the next lookup sees the
  // newest one.
  const auto registerDataFile = [](std::u16string dataFile) {
    std::u16string name = u"office-mono", empty;
    DRIVER_INFO_2W files{};
    files.pName = name.data();
    files.pDriverPath = empty.data();
    files.pConfigFile = empty.data();
    files.pDataFile = dataFile.data();
    return AddPrinterDriverW(nullptr, 2, reinterpret_cast<BYTE*>(&files));
  };
  // The last part of the registered path is kept and its directory replaced by ZR_DRIVER_DIR. The
  // file is not there yet, so the lookup gives the name without asking that it exist.
  ASSERT_TRUE(registerDataFile(u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\2\\renamed.zrm"));
  EXPECT_EQ(services_->GetModelFileName(&driver).str(), path(drivers.Path() / "renamed.zrm"));

  // The driver server loads the printer's model from there.
  std::filesystem::copy_file(std::filesystem::path(ZR_MODEL_BUILD_DIR) / "office-mono.zrm",
                             drivers.Path() / "renamed.zrm");
  uint32_t handle = 0;
  GUIDriverContext* loaded = GetUIModuleDriverServer()->AcquireDriverObject(
      new GNTPrinterIdentifier(nullptr, RWWString(u"Office")), &handle);
  ASSERT_NE(loaded, nullptr);
  EXPECT_NE(GPrinterUIDriverNT40::FromContext(loaded)->GetDeviceConfiguration(), nullptr);
  GetUIModuleDriverServer()->ReleaseDriverObject(handle);

  // The last parts are "..", nothing at all, and a name with a colon. Each gives an empty result,
  // not the path built from the model's name that an unregistered driver gets.
  for (const char16_t* dataFile : {u"C:\\drivers\\..", u"C:\\drivers\\", u"renamed:zrm"}) {
    ASSERT_TRUE(registerDataFile(dataFile));
    EXPECT_EQ(services_->GetModelFileName(&driver).str(), u"") << "names no plain file";
  }
  ASSERT_TRUE(registerDataFile(u"renamed.zrm"));
  EXPECT_EQ(services_->GetModelFileName(&driver).str(), path(drivers.Path() / "renamed.zrm"));
}

}  // namespace
