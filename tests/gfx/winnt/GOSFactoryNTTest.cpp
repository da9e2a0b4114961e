/*
 * Checks the services object of the driver's kernel side: its version record, random numbers,
 * local time, stored printer data, files, and the locks, channels and devices it makes. The plain
 * tests create a GOSFactoryNT and delete it themselves, while those on KernelServicesTest go
 * through the fixture's services_. Printer data is written through the services and then looked at
 * directly with ReadRaw, or damaged with WriteRaw, so the stored form is tested along with the
 * round trip. The random seed and the engine's time and module paths live outside the factory, so
 * a test sets the ones it depends on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ddi/DdiHost.h"
#include "ddi/DdiModules.h"
#include "ddi/DdiObjects.h"
#include "ddi/DdiPrinter.h"
#include "device/GDriverContextBase.h"
#include "device/GLockBase.h"
#include "driver/GNTPrinterIdentifier.h"
#include "foundation/GLocaleInfo.h"
#include "runtime/GNTCodePageConverter.h"
#include "runtime/GNTLock.h"
#include "tests/gfx/winnt/KernelServicesFixture.h"
#include "winnt/GNTPdevIdentifier.h"
#include "winnt/GNTSpooledDevice.h"
#include "winnt/GOSFactoryNT.h"
#include "winnt/GOSFactoryNTPriv.h"
#include "winnt/GSpoolerChannelNT.h"

namespace {

using kernelservices::KernelServicesTest;
using kernelservices::KernelTestDevice;
using kernelservices::ReadRaw;
using kernelservices::WriteRaw;

// Fixes the engine's local time for one test.
class ScopedLocalTime {
 public:
  explicit ScopedLocalTime(const TIME_FIELDS& time) { DdiSetLocalTimeForTest(&time); }
  // Null takes the fixed time away, so that it does not leak into later tests.
  ~ScopedLocalTime() { DdiSetLocalTimeForTest(nullptr); }
};

std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  // The values repeat only after 256 bytes, which is more than a chunk of 248. Bytes stored or
  // read back one chunk off therefore do not match.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

std::vector<uint8_t> Dword(uint32_t value) {
  // Lowest byte first, as a REG_DWORD is stored: 0xA1B2C3D4 becomes D4 C3 B2 A1.
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

TEST(GOSFactoryNT, VersionRecordFollowsTheEngineVersion) {
  struct Case {
    uint32_t engine;
    uint32_t version;
  };
  // The answer changes between 0x2FFFF and 0x30000: engine versions below give 0x40000, an unset 0
  // included, and those from there on give 0x50000. The engine's own number is kept unchanged as
  // the build.
  for (const Case c : {Case{0, 0x40000}, Case{0x20000, 0x40000}, Case{0x2FFFF, 0x40000},
                       Case{0x30000, 0x50000}, Case{0x50001, 0x50000}}) {
    SCOPED_TRACE(c.engine);
    auto* factory = new GOSFactoryNT;
    factory->SetEngineVersion(c.engine);
    const GOSVersion record = factory->GetVersionRecord();
    EXPECT_EQ(record.GetPlatform(), 8);
    EXPECT_EQ(record.GetVersion(), c.version);
    EXPECT_EQ(record.GetBuild(), c.engine);
    delete factory;
  }
}

TEST(GOSFactoryNT, RandomFollowsTheLinearCongruentialSequence) {
  // The seed is static, so it can be set before there is a factory, and making the factory must
  // not change it. The fixed answers from seed 0 hold the generator to its sequence.
  GOSFactoryNT::SetRandomSeed(0);
  auto* factory = new GOSFactoryNT;
  EXPECT_EQ(factory->Random(), 0);
  EXPECT_EQ(factory->Random(), 346);
  EXPECT_EQ(factory->Random(), 130);
  // Bit 31 of the state never reaches the answer.
  GOSFactoryNT::SetRandomSeed(0xFFFFFFFFu);
  const int32_t value = factory->Random();
  // Answers are 15 bits wide, from 0 to 32767, even from a state with every bit set.
  EXPECT_GE(value, 0);
  EXPECT_LE(value, 0x7FFF);
  delete factory;
}

TEST(GOSFactoryNT, SeedComesFromTheLocalTime) {
  const ScopedLocalTime time(TIME_FIELDS{2026, 12, 14, 20, 35, 7, 250, 1});
  auto* factory = new GOSFactoryNT;
  factory->SeedRandom();
  // The parts lie side by side without overlapping: milliseconds in the low 10 bits, then 6 bits
  // each for seconds and minutes, and 5 each for the hour and the day. Year, month and weekday
  // play no part.
  EXPECT_EQ(GOSFactoryNT::GetRandomSeed(),
            (14u << 27) | (20u << 22) | (35u << 16) | (7u << 10) | 250u);
  delete factory;
}

TEST(GOSFactoryNT, LocalTimeAndTheShiftedRecord) {
  struct Case {
    const char* name;
    TIME_FIELDS now;
    int16_t bias;
    GTimeRecord shifted;
  };
  // The bias is in minutes and is subtracted, so a positive one gives an earlier time. 00:20 on 1
  // March 2026 less 90 minutes is 22:50 on 28 February, and the weekday steps back from 0 to 6.
  // The bias of 1500 is 25 hours, which takes 01:00 on 1 January to midnight on 31 December of the
  // year before.
  const Case cases[] = {
      {"no bias", {2026, 3, 1, 0, 20, 5, 0, 0}, 0, {2026, 3, 1, 0, 20, 5, 0, 0}},
      {"an hour earlier", {2026, 6, 15, 14, 5, 0, 0, 1}, 60, {2026, 6, 15, 13, 5, 0, 0, 1}},
      {"minutes borrow from the hour",
       {2026, 6, 15, 14, 5, 0, 0, 1},
       90,
       {2026, 6, 15, 12, 35, 0, 0, 1}},
      {"back across midnight into February",
       {2026, 3, 1, 0, 20, 0, 0, 0},
       90,
       {2026, 2, 28, 22, 50, 0, 0, 6}},
      {"back across midnight into a leap day",
       {2024, 3, 1, 0, 20, 0, 0, 5},
       90,
       {2024, 2, 29, 22, 50, 0, 0, 4}},
      {"forward across midnight into a new year",
       {2026, 12, 31, 23, 50, 0, 0, 4},
       -30,
       {2027, 1, 1, 0, 20, 0, 0, 5}},
      {"a bias of more than a day",
       {2026, 1, 1, 1, 0, 0, 0, 4},
       1500,
       {2025, 12, 31, 0, 0, 0, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedLocalTime time(c.now);
    auto* factory = new GOSFactoryNT;
    factory->SetTimeZoneBias(c.bias);
    GTimeRecord local;
    GTimeRecord shifted;
    int16_t bias = 0;
    ASSERT_EQ(factory->GetLocalTime(&local, &shifted, &bias), 1);
    EXPECT_EQ(bias, c.bias);
    // GTimeRecord has the same fields in the same order, but unsigned. The casts are needed
    // because a braced list does not allow the narrowing.
    GTimeRecord expectedLocal{static_cast<uint16_t>(c.now.Year),
                              static_cast<uint16_t>(c.now.Month),
                              static_cast<uint16_t>(c.now.Day),
                              static_cast<uint16_t>(c.now.Hour),
                              static_cast<uint16_t>(c.now.Minute),
                              static_cast<uint16_t>(c.now.Second),
                              0,
                              static_cast<uint16_t>(c.now.Weekday)};
    EXPECT_EQ(local, expectedLocal);
    EXPECT_EQ(shifted, c.shifted);
    delete factory;
  }
}

TEST(GOSFactoryNT, NoRegistryInTheDriver) {
  auto* factory = new GOSFactoryNT;
  // Reads give back the caller's default, so callers need no special case for running without a
  // registry.
  EXPECT_EQ(factory->GetRegistryString(u"SOFTWARE", u"Value", u"fallback"), RWWString(u"fallback"));
  EXPECT_EQ(factory->GetRegistryDword(u"SOFTWARE", u"Value", 17), 17u);
  EXPECT_EQ(factory->RegistryKeyExists(u"SOFTWARE"), 0);
  EXPECT_EQ(factory->CreateUIDriver(GNTPrinterIdentifier()), nullptr);
  delete factory;
}

TEST(GOSFactoryNT, SupportObjectsAreTheKernelOnes) {
  auto* factory = new GOSFactoryNT;
  // The Create calls hand over new objects that the caller must delete, hence the unique_ptr
  // around each.
  std::unique_ptr<GLockBase> lock(factory->CreateLock());
  EXPECT_NE(dynamic_cast<GNTLock*>(lock.get()), nullptr);
  std::unique_ptr<GUnicodeConverterBase> converter(factory->CreateCodePageConverter());
  EXPECT_NE(dynamic_cast<GNTCodePageConverter*>(converter.get()), nullptr);
  std::unique_ptr<GLocaleInfo> locale(factory->CreateLocaleInfo());
  EXPECT_NE(locale, nullptr);
  delete factory;
}

TEST(GOSFactoryNT, InstallKeepsAnInstalledObject) {
  const kernelservices::ScopedKernelServices services;
  // The scope above has already put its own object in place, so the call has to return that one
  // and must not replace it.
  EXPECT_EQ(InstallOSFactoryNT(), &*services);
  EXPECT_EQ(GetOSFactory(), &*services);
}

TEST(GOSFactoryNT, InstallMakesTheServicesObjectAndItsLock) {
  // Uninstalling another object here would let the new one delete it, so
  // this runs only where nothing is installed yet.
  if (GetOSFactory() != nullptr) GTEST_SKIP() << "a services object is installed";
  // The lock already in place is set aside first, because deleting the new services object also
  // deletes the installed lock. It is put back as the last step.
  GLockBase* previousLock = SetOSFactoryLock(nullptr);
  GOSFactory* installed = InstallOSFactoryNT();
  ASSERT_NE(dynamic_cast<GOSFactoryNT*>(installed), nullptr);
  EXPECT_EQ(GetOSFactory(), installed);
  EXPECT_NE(dynamic_cast<GNTLock*>(GetOSFactoryLock()), nullptr);
  delete installed;  // uninstalls it and deletes its lock
  EXPECT_EQ(GetOSFactory(), nullptr);
  EXPECT_EQ(GetOSFactoryLock(), nullptr);
  SetOSFactoryLock(previousLock);
}

// --- Printer data -----------------------------------------------------------

class GOSFactoryNTPrinterData : public KernelServicesTest {
 protected:
  // Opened on the printer that ReadRaw and WriteRaw are given, so that both ways lead to the same
  // stored values.
  KernelTestDevice device_{kPrinter};
};

TEST_F(GOSFactoryNTPrinterData, NumbersAndStringsRoundTrip) {
  EXPECT_EQ(services_->SetPrinterDataDword(&device_, u"Number", 0xA1B2C3D4u), 1);
  EXPECT_EQ(services_->GetPrinterDataDword(&device_, u"Number", 5), 0xA1B2C3D4u);
  const auto number = ReadRaw(kPrinter, u"Number");
  ASSERT_TRUE(number.has_value());
  EXPECT_EQ(number->type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(number->bytes, Dword(0xA1B2C3D4u));

  EXPECT_EQ(services_->SetPrinterDataString(&device_, u"Text", u"C:\\Spool"), 1);
  EXPECT_EQ(services_->GetPrinterDataString(&device_, u"Text", u"none"), RWWString(u"C:\\Spool"));
  const auto text = ReadRaw(kPrinter, u"Text");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->type, static_cast<DWORD>(REG_SZ));
  // Eight characters of two bytes each. With a terminator it would be 18.
  EXPECT_EQ(text->bytes.size(), 16u);  // no terminator

  // Values of another type, or missing, read as the default.
  EXPECT_EQ(services_->GetPrinterDataDword(&device_, u"Text", 5), 5u);
  EXPECT_EQ(services_->GetPrinterDataString(&device_, u"Number", u"none"), RWWString(u"none"));
  EXPECT_EQ(services_->GetPrinterDataString(&device_, u"Missing", u"none"), RWWString(u"none"));
  // The type is right but there are only two of the four bytes, so the value is not used and the
  // default comes back.
  ASSERT_TRUE(WriteRaw(kPrinter, u"Short", REG_DWORD, {1, 2}));
  EXPECT_EQ(services_->GetPrinterDataDword(&device_, u"Short", 5), 5u);
}

TEST_F(GOSFactoryNTPrinterData, WithoutADeviceNothingIsStored) {
  GDriverContextBase plain;  // a context that is no device
  EXPECT_EQ(services_->SetPrinterDataDword(nullptr, u"Number", 1), 0);
  EXPECT_EQ(services_->SetPrinterDataDword(&plain, u"Number", 1), 0);
  EXPECT_EQ(services_->SetPrinterDataString(&plain, u"Text", u"x"), 0);
  const uint8_t byte = 1;
  EXPECT_EQ(services_->SetPrinterDataBinary(&plain, u"Block", &byte, 1), 0);
  EXPECT_EQ(services_->GetPrinterDataDword(&plain, u"Number", 9), 9u);
  EXPECT_EQ(services_->GetPrinterDataString(nullptr, u"Text", u"d"), RWWString(u"d"));
  // A marker that shows the call leaves the size alone when it fails for want of a device.
  uint32_t size = 77;
  EXPECT_EQ(services_->GetPrinterDataBinary(&plain, u"Block", nullptr, 0, &size), 0);
  EXPECT_EQ(size, 77u);
  // Looks behind the services to see that the refused calls stored nothing under the printer.
  EXPECT_FALSE(ReadRaw(kPrinter, u"Number").has_value());
}

TEST_F(GOSFactoryNTPrinterData, ByteBlocksAreStoredIn248ByteChunks) {
  struct Case {
    size_t length;
    std::vector<size_t> chunks;
  };
  // There is always one more chunk than the value fills: the count is length / 248 + 1. So 600
  // bytes give 248, 248 and 104, while 248 bytes fill one chunk and are followed by an empty one.
  // An empty value still has one chunk.
  const Case cases[] = {
      {0, {0}}, {1, {1}}, {247, {247}}, {248, {248, 0}}, {600, {248, 248, 104}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::vector<uint8_t> value = Pattern(c.length);
    ASSERT_EQ(services_->SetPrinterDataBinary(&device_, u"Q", value.data(),
                                              static_cast<uint32_t>(value.size())),
              1);
    const auto count = ReadRaw(kPrinter, u"Q");
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(count->type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(count->bytes, Dword(static_cast<uint32_t>(c.chunks.size())));
    size_t offset = 0;
    for (size_t i = 0; i < c.chunks.size(); ++i) {
      // The value's own name holds the chunk count, and the chunks are stored next to it as Q:0,
      // Q:1 and so on. The single digit made here is enough for the three chunks of the longest
      // case.
      const auto chunk = ReadRaw(kPrinter, u"Q:" + std::u16string(1, u'0' + i));
      ASSERT_TRUE(chunk.has_value()) << "chunk " << i;
      EXPECT_EQ(chunk->type, static_cast<DWORD>(REG_BINARY));
      EXPECT_EQ(chunk->bytes,
                std::vector<uint8_t>(value.begin() + offset, value.begin() + offset + c.chunks[i]));
      offset += c.chunks[i];
    }

    // The size query answers a bound; the read gives the bytes back.
    const uint32_t capacity = static_cast<uint32_t>(c.chunks.size() * 248);
    uint32_t size = 0;
    ASSERT_EQ(services_->GetPrinterDataBinary(&device_, u"Q", nullptr, 0, &size), 1);
    // The bound counts every chunk as full: 744 for the 600 bytes and 496 for the 248. Only the
    // read tells the true length.
    EXPECT_EQ(size, capacity);
    std::vector<uint8_t> read(capacity, 0xEE);
    ASSERT_EQ(services_->GetPrinterDataBinary(&device_, u"Q", read.data(), capacity, &size), 1);
    ASSERT_EQ(size, c.length);
    read.resize(size);
    EXPECT_EQ(read, value);

    // A buffer of the value's own size is enough, even where the last chunk
    // is empty.
    if (c.length == 0) continue;
    // The empty value is left out because a buffer of its exact size has no bytes, and a call with
    // a null buffer is the size query.
    std::vector<uint8_t> exact(c.length, 0xEE);
    size = 0;
    ASSERT_EQ(services_->GetPrinterDataBinary(&device_, u"Q", exact.data(),
                                              static_cast<uint32_t>(exact.size()), &size),
              1);
    EXPECT_EQ(size, c.length);
    EXPECT_EQ(exact, value);
  }
}

TEST_F(GOSFactoryNTPrinterData, DamagedOrShortBlocksAreRefused) {
  const std::vector<uint8_t> value = Pattern(600);
  ASSERT_EQ(services_->SetPrinterDataBinary(&device_, u"Q", value.data(), 600), 1);
  // Room for three full chunks, the bound for 600 bytes, so that the damaged cases below cannot
  // fail merely for lack of space.
  std::vector<uint8_t> buffer(744, 0xEE);
  uint32_t size = 1;

  // Shorter than the chunks before the last: refused with the bound.
  EXPECT_EQ(services_->GetPrinterDataBinary(&device_, u"Q", buffer.data(), 495, &size), 0);
  // The two chunks before the last need 496 bytes, so 495 is too small whatever the last one
  // holds. This refusal does change the size, to tell the caller what to provide.
  EXPECT_EQ(size, 744u);
  // Room for the first two chunks only: the third does not fit.
  size = 1;
  // 500 bytes pass that first check, but after 496 only 4 are left for a chunk of 104. The failure
  // comes while reading, and the size stays as it was.
  EXPECT_EQ(services_->GetPrinterDataBinary(&device_, u"Q", buffer.data(), 500, &size), 0);
  EXPECT_EQ(size, 1u);

  struct Case {
    const char* name;
    const char16_t* value;
    DWORD type;
    std::vector<uint8_t> bytes;
  };
  // Either the count or one chunk is damaged while the rest stays good. The second count is chosen
  // so that 0x01084211 * 248 is 120 more than 32 bits can hold. Cut to 32 bits the capacity would
  // be 120, and the 744-byte buffer would seem large enough.
  const Case cases[] = {
      {"a count past any stored value", u"Q", REG_DWORD, Dword(0xFFFFFFFFu)},
      {"a count whose capacity wraps 32 bits", u"Q", REG_DWORD, Dword(0x01084211u)},
      {"a chunk of another type", u"Q:1", REG_SZ, {'a', 0}},
      {"a chunk longer than a chunk", u"Q:0", REG_BINARY, Pattern(300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Writes the whole value again, since the damage done by the case before is still stored.
    ASSERT_EQ(services_->SetPrinterDataBinary(&device_, u"Q", value.data(), 600), 1);
    ASSERT_TRUE(WriteRaw(kPrinter, c.value, c.type, c.bytes));
    size = 1;
    std::fill(buffer.begin(), buffer.end(), 0xEE);
    EXPECT_EQ(services_->GetPrinterDataBinary(&device_, u"Q", buffer.data(), 744, &size), 0);
    EXPECT_EQ(size, 1u);
  }
  // A missing count reads as nothing stored.
  EXPECT_EQ(services_->GetPrinterDataBinary(&device_, u"Missing", nullptr, 0, &size), 0);
  EXPECT_EQ(size, 1u);
}

TEST_F(GOSFactoryNTPrinterData, TempDirectoryFallsBackToTheSpoolDirectory) {
  // Nothing is stored yet, so the default is returned. A null device has no printer data to read
  // and gets the same directory.
  EXPECT_EQ(services_->GetTempDirectory(&device_),
            RWWString(u"\\SystemRoot\\System32\\Spool\\Printers"));
  EXPECT_EQ(services_->GetTempDirectory(nullptr),
            RWWString(u"\\SystemRoot\\System32\\Spool\\Printers"));
  ASSERT_EQ(services_->SetPrinterDataString(&device_, u"TempDirectoryLocation", u"D:\\Temp"), 1);
  EXPECT_EQ(services_->GetTempDirectory(&device_), RWWString(u"D:\\Temp"));
}

TEST_F(GOSFactoryNTPrinterData, SpoolerChannelTakesTheDevicesHandleAndPort) {
  // The channel is made from a void pointer, which carries no type. The device is converted to
  // GCommandRecorder first because the address of a base can differ from that of the whole object,
  // and the receiver can only cast back to the exact type that was passed.
  GCommandRecorder* recorder = &device_;
  std::unique_ptr<GJobChannel> channel(
      services_->CreateSpoolerChannel(static_cast<void*>(recorder), u"FILE:", 3));
  auto* spooler = dynamic_cast<GSpoolerChannelNT*>(channel.get());
  ASSERT_NE(spooler, nullptr);
  EXPECT_EQ(spooler->GetPrinterHandle(), device_.GetPrinterHandle());
  EXPECT_EQ(spooler->GetPortName(), RWWString(kernelservices::kPort));
}

TEST_F(KernelServicesTest, DevicesAreSpooledDevicesThatAskTheEngineForTheirModel) {
  HDEV hdev = DdiCreateDevice();
  ASSERT_NE(hdev, nullptr);
  DdiSetPrinterDataFileName(hdev, u"C:\\drivers\\office.zrm");
  KernelTestDevice printer(kPrinter);
  // The identifier ties the two sides together: the printer handle leads to the stored printer
  // data, and the engine's device handle is what the model file name is asked with.
  const GNTPdevIdentifier identifier(printer.GetPrinterHandle(), kPrinter, kernelservices::kModel,
                                     kernelservices::kPort, hdev);
  std::unique_ptr<GDriverContextBase> device(services_->CreateGraphicsDevice(identifier));
  auto* spooled = dynamic_cast<GNTSpooledDevice*>(device.get());
  ASSERT_NE(spooled, nullptr);
  EXPECT_EQ(spooled->GetPrinterHandle(), printer.GetPrinterHandle());
  EXPECT_EQ(spooled->GetPortName(), RWWString(kernelservices::kPort));
  EXPECT_EQ(services_->GetModelFileName(spooled), RWWString(u"C:\\drivers\\office.zrm"));
  // Printer data goes to the device's printer.
  EXPECT_EQ(services_->SetPrinterDataDword(spooled, u"Number", 3), 1);
  EXPECT_EQ(services_->GetPrinterDataDword(&printer, u"Number", 0), 3u);

  // This device was opened without an engine device, so there is nobody to ask and the name is
  // empty, just as it is for null.
  EXPECT_EQ(services_->GetModelFileName(&printer), RWWString());  // no engine device
  EXPECT_EQ(services_->GetModelFileName(nullptr), RWWString());
  // The graphics device goes first, because it was made with the engine device's handle.
  device.reset();
  DdiDeleteDevice(hdev);
}

// --- Files ------------------------------------------------------------------

TEST(GOSFactoryNT, DriverDirectoryIsTheModulesDirectoryKeptOnceKnown) {
  // The address of a local serves as a module handle that no real module has. The engine only uses
  // it to look up the path.
  int anchor = 0;
  HANDLE module = &anchor;
  auto* factory = new GOSFactoryNT;
  factory->SetModuleHandle(module);
  // An empty answer is not kept. The next call asks again and finds the path that has been set by
  // then.
  EXPECT_EQ(factory->GetDriverFilePath(), RWWString());  // the engine knows no path yet
  DdiSetModulePath(module, u"\\SystemRoot\\System32\\spool\\DRIVERS\\W32X86\\3\\ZRGFX.DLL");
  EXPECT_EQ(factory->GetDriverFilePath(),
            RWWString(u"\\SystemRoot\\System32\\spool\\DRIVERS\\W32X86\\3"));
  DdiSetModulePath(module, u"\\Elsewhere\\ZRGFX.DLL");
  EXPECT_EQ(factory->GetDriverFilePath(),
            RWWString(u"\\SystemRoot\\System32\\spool\\DRIVERS\\W32X86\\3"));
  delete factory;

  // The directory is remembered in the factory, so a new one is needed to make it ask the engine
  // again.
  factory = new GOSFactoryNT;
  factory->SetModuleHandle(module);
  DdiSetModulePath(module, u"ZRGFX.DLL");
  EXPECT_EQ(factory->GetDriverFilePath(), RWWString());  // no separator
  // Removes the path, since the handle is the address of a local that is about to go.
  DdiSetModulePath(module, nullptr);
  delete factory;
}

TEST_F(KernelServicesTest, FilesAreCreatedOnceAndFoundThroughTheEngine) {
  const RWWString name(u"\\Temp\\ZR01.TMP");
  std::filesystem::create_directories(engineRoot_.Path() / "Temp");
  EXPECT_EQ(services_->FileExists(name), 0);
  // This does more than ask: it creates the file, which is why the name then exists on disk and a
  // second call is refused.
  EXPECT_EQ(services_->FileCreatable(name), 1);
  EXPECT_TRUE(std::filesystem::exists(engineRoot_.Path() / "Temp" / "ZR01.TMP"));
  EXPECT_EQ(services_->FileExists(name), 1);
  // An existing file is never handed out again.
  EXPECT_EQ(services_->FileCreatable(name), 0);
  EXPECT_EQ(services_->FileCreatable(u"\\Missing\\Dir\\A.TMP"), 0);
}

TEST_F(KernelServicesTest, TemporaryNamesAreDistinctFiles) {
  std::filesystem::create_directories(engineRoot_.Path() / "Spool");
  GOSFactoryNT::SetRandomSeed(0);
  std::set<std::u16string> names;
  for (int i = 0; i < 5; ++i) {
    // The same seed each time: the names still differ, as taken ones are
    // skipped.
    GOSFactoryNT::SetRandomSeed(0);
    // Making a name also takes it, so the next round, which starts from the same random numbers,
    // finds it in use and has to go on to another.
    const RWWString name = services_->MakeTemporaryName(u"\\Spool", u"ZR&&.TMP", 1);
    ASSERT_NE(name.length(), 0u);
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // prefix.
    EXPECT_EQ(name.str().rfind(u"\\Spool\\ZR", 0), 0u);
    names.insert(name.str());
  }
  // A set drops duplicates, so five entries mean five different names.
  EXPECT_EQ(names.size(), 5u);
}

}  // namespace
