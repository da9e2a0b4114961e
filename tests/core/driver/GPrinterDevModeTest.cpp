// The DEVMODE record: the default record byte for byte, the test for the
// driver's own records, copies in and out, names cut to their fields, and
// the printer's stored record taken only when it is whole and the driver's.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/core/driver/GPrinterDevModeTestFixture.h"
#include "tests/support/Files.h"
#include "win32/WinErrors.h"
#include "win32/WinRegistry.h"

using namespace devmode_test;
using namespace DevModeLayout;

namespace {

// Gives lines of 16 bytes, each starting with its offset. A record of 1172 bytes makes 73 full
// lines and a last one at 0490 with the remaining 4 bytes.
std::string Hexdump(const uint8_t* bytes, size_t length) {
  std::string text;
  char line[24];
  for (size_t i = 0; i < length; ++i) {
    if (i % 16 == 0) {
      std::snprintf(line, sizeof line, "%04zx:", i);
      text += line;
    }
    std::snprintf(line, sizeof line, " %02x", bytes[i]);
    text += line;
    // The second condition ends a short last line, so the text always closes with a newline unless
    // there are no bytes at all.
    if (i % 16 == 15 || i + 1 == length) text += '\n';
  }
  return text;
}

// The path is taken from the location of this source file, so the working directory does not
// matter, but the source tree must still be in place when the test runs.
std::string ReadFixture(const char* name) {
  return ReadWholeFile(std::filesystem::path(__FILE__).parent_path() / "fixtures" / name);
}

class GPrinterDevModeTest : public DevModeTest {
 protected:
  // A configuration with ICM (method on, intent 0) and a colour selection.
  void ConfigureIcmAndColour() {
    // These values show up in the golden record: method 1 and intent 0 both become 2 there, and
    // with 294 set the colour field depends on the printer's colour class.
    driver_.Configure(Value(298, 1));
    driver_.Configure(Value(350, 1));
    driver_.Configure(Value(351, 0));
    driver_.Configure(Value(294, 1));
  }
};

TEST_F(GPrinterDevModeTest, DefaultRecordMatchesTheGoldenHexdump) {
  ConfigureIcmAndColour();
  GPrinterDevMode record(&driver_);
  ASSERT_EQ(record.GetSize(), 1172u);
  const std::string actual = Hexdump(record.GetBuffer(), record.GetSize());
  // On a mismatch the whole actual dump is printed, ready to be compared with the golden file.
  EXPECT_EQ(actual, ReadFixture("GPrinterDevModeDefault.hex")) << actual;

  // The layout read back at the published offsets, independent of the
  // golden file.
  struct Field {
    const char* name;
    size_t offset;
    size_t width;
    uint32_t value;
  };
  // Several values depend on each other: dmDriverExtra 952 is 1172 - 220, and the capacity 902 is
  // 1172 - 270. In dmFields the colour bit 0x800 is missing because class 0 with a selection is
  // monochrome.
  const std::vector<Field> fields = {
      {"dmSpecVersion", 64, 2, 0x401},
      {"dmDriverVersion", 66, 2, 24},
      {"dmSize", 68, 2, 220},
      {"dmDriverExtra", 70, 2, 952},
      {"dmFields", 72, 4, 0x06011000},
      {"dmPaperSize", 78, 2, 1},
      {"dmScale", 84, 2, 100},
      {"dmColor (class 0: mono)", 92, 2, 1},
      {"dmDuplex", 94, 2, 1},
      {"dmICMMethod", 188, 4, 2},
      {"dmICMIntent", 192, 4, 2},
      {"total size", 220, 2, 1172},
      {"private header size", 222, 2, 46},
      {"application flags", 256, 4, 0},
      {"time-zone bias", 260, 2, 0},
      {"layout version", 262, 2, 4},
      {"settings format version", 264, 2, 50},
      {"used length", 266, 2, 0},
      {"data capacity", 268, 2, 902},
      {"first data byte", 270, 1, 0},
  };
  for (const Field& field : fields) {
    const uint8_t* at = record.GetBuffer() + field.offset;
    const uint32_t value = field.width == 1   ? at[0]
                           : field.width == 2 ? ReadU16(at, 0)
                                              : ReadU32(at, 0);
    EXPECT_EQ(value, field.value) << field.name;
  }
  EXPECT_EQ(record.GetDeviceName(), RWWString(u"DevMode Printer"));
  EXPECT_EQ(record.GetModelName(), RWWString(u"KQ Model 9000"));
  // The private part keeps the model name in single-byte characters at offset 224, unlike the wide
  // device name at the start of the record.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.GetBuffer() + 224)), "KQ Model 9000");
  // Offset 102 is where the form name starts; paper size 1 is Letter.
  EXPECT_EQ(ReadU16(record.GetBuffer(), 102), u'L');
}

TEST_F(GPrinterDevModeTest, DefaultColourFollowsSelectionAndColourClass) {
  struct Case {
    const char* edge;
    bool selection;
    int16_t colorClass;
    int16_t color;
    bool bit;
  };
  const std::vector<Case> cases = {
      {"no colour selection: colour", false, 0, 2, true},
      {"selection, class 1: colour", true, 1, 2, true},
      {"selection, class 2: monochrome", true, 2, 1, false},
  };
  for (const Case& c : cases) {
    // A new driver for each case, as a colour selection configured for one would still be there in
    // the next.
    DevModeTestDriver driver(u"Colour Printer");
    if (c.selection) driver.Configure(Value(294, 1));
    driver.SetColorClass(c.colorClass);
    GPrinterDevMode record(&driver);
    EXPECT_EQ(Held16(record, kColor), c.color) << c.edge;
    // Monochrome differs from colour in the bit as well as the value: the field says 1 and its bit
    // stays clear.
    EXPECT_EQ((Held32(record, kFields) & kColorBit) != 0, c.bit) << c.edge;
  }
}

// Each case changes one field of an otherwise valid record, so a field dropped from the test
// inside IsOwnDevMode makes exactly its own case fail.
TEST_F(GPrinterDevModeTest, IsOwnDevModeNeedsEveryHeaderAndPrivateField) {
  GPrinterDevMode record(&driver_);
  struct Case {
    const char* edge;
    size_t offset;
    uint16_t value;
  };
  const std::vector<Case> cases = {
      {"dmSpecVersion 0x400", 64, 0x400},
      {"dmDriverVersion 23", 66, 23},
      {"dmSize 221", 68, 221},
      {"dmDriverExtra 951", 70, 951},
      {"total size 1171", 220, 1171},
      {"header size 45", 222, 45},
      {"layout version 3", 262, 3},
      {"format version 49", 264, 49},
      {"capacity 901", 268, 901},
  };
  EXPECT_EQ(GPrinterDevMode::IsOwnDevMode(record.GetBuffer()), 1);
  // The cast gives the null a plain pointer type, as opposed to the GDevModeInput used for the cut
  // record below.
  EXPECT_EQ(GPrinterDevMode::IsOwnDevMode(static_cast<const void*>(nullptr)), 0);
  for (const Case& c : cases) {
    Record changed(record.GetBuffer());
    WriteU16(changed.data(), c.offset, c.value);
    EXPECT_EQ(GPrinterDevMode::IsOwnDevMode(changed.Input()), 0) << c.edge;
  }
  // A record that says it is whole but is cut short is not the driver's.
  EXPECT_EQ(GPrinterDevMode::IsOwnDevMode(GDevModeInput(record.GetBuffer(), 1171)), 0);
  // The used length is not part of the test.
  Record used(record.GetBuffer());
  used.Set16(kUsedLength, 12);
  EXPECT_EQ(GPrinterDevMode::IsOwnDevMode(used.Input()), 1);
}

TEST_F(GPrinterDevModeTest, CopyToGivesPublicOnlyRecordUnderTheApplicationFlags) {
  struct Case {
    const char* edge;
    uint32_t flags;
    bool publicOnly;
  };
  const std::vector<Case> cases = {
      {"no flags", 0, false},
      {"0x100", 0x100, true},
      {"0x40000", 0x40000, true},
      {"other flags only", 0x80 | 0x20, false},
  };
  for (const Case& c : cases) {
    // Set before the record is built, so that construction and copy both see the same flags.
    driver_.SetFlags(c.flags);
    GPrinterDevMode record(&driver_);
    // 0xEE marks bytes that CopyTo leaves alone, which shows where a public-only copy stops.
    std::vector<uint8_t> out(1172, 0xEE);
    ASSERT_EQ(record.CopyTo(out.data()), 1) << c.edge;
    if (c.publicOnly) {
      EXPECT_EQ(ReadU16(out.data(), kSize), 220) << c.edge;
      EXPECT_EQ(ReadU16(out.data(), kDriverExtra), 0) << c.edge;
      // Compares from offset 72 because dmDriverExtra at 70 differs on purpose: the copy says 0,
      // the record 952.
      EXPECT_EQ(std::vector<uint8_t>(out.begin() + 72, out.begin() + 220),
                std::vector<uint8_t>(record.GetBuffer() + 72, record.GetBuffer() + 220))
          << c.edge;
      EXPECT_EQ(out[220], 0xEE) << c.edge << ": nothing past the public part";
      EXPECT_EQ(out[1171], 0xEE) << c.edge;
    } else {
      EXPECT_EQ(out, std::vector<uint8_t>(record.GetBuffer(), record.GetBuffer() + 1172)) << c.edge;
    }
  }
  driver_.SetFlags(0);
  GPrinterDevMode record(&driver_);
  EXPECT_EQ(record.CopyTo(nullptr), 0);
}

TEST_F(GPrinterDevModeTest, CopiesKeepTheRecordAndTerminateTheModelName) {
  GPrinterDevMode record(&driver_);
  record.SetCallerAppFlags(0x12345678);
  // A negative bias shows that the 16-bit field is read back with its sign.
  record.SetTimeZoneBias(-90);
  EXPECT_EQ(Held32(record, 256), 0x12345678u);
  EXPECT_EQ(Held16(record, 260), -90);

  const GPrinterDevMode copy(record);
  EXPECT_EQ(std::vector<uint8_t>(copy.GetBuffer(), copy.GetBuffer() + 1172),
            std::vector<uint8_t>(record.GetBuffer(), record.GetBuffer() + 1172));
  EXPECT_EQ(copy.GetTimeZoneBias(), -90);

  // A model name filling all 32 bytes is cut in the copy.
  std::fill(record.GetBuffer() + 224, record.GetBuffer() + 256, 'M');
  GPrinterDevMode assigned(nullptr);
  // The target was built without a driver, so its whole content comes from the assignment. The
  // last name byte, 224 + 31 = 255, is set to 0, leaving 31 characters.
  assigned = record;
  EXPECT_EQ(assigned.GetBuffer()[255], 0);
  EXPECT_EQ(assigned.GetModelName(), RWWString(std::u16string(31, u'M')));
  std::vector<uint8_t> out(1172);
  record.CopyTo(out.data());
  EXPECT_EQ(out[255], 0);
}

TEST_F(GPrinterDevModeTest, LongNamesAreCutTo31Characters) {
  const std::u16string longName(40, u'p');
  DevModeTestDriver driver(longName.c_str());
  GPrinterDevMode record(&driver);
  EXPECT_EQ(record.GetDeviceName(), RWWString(longName.substr(0, 31)));
  // The device name field holds 32 wide characters, so the terminator after 31 of them is at 31 *
  // 2 = 62.
  EXPECT_EQ(ReadU16(record.GetBuffer(), 62), 0);

  class LongModel : public DevModeTestDriver {
   public:
    LongModel() : DevModeTestDriver(u"Long Model Printer") {
      SetNames(u"Other Printer", u"A model name far longer than thirty-two", u"LPT1:");
    }
  } other;
  // Attaching another driver rewrites both names in the existing record. The model name is cut by
  // the same rule, to 31 characters.
  EXPECT_EQ(record.Attach(&other), 1);
  EXPECT_EQ(record.GetModelName(), RWWString(u"A model name far longer than th"));
  EXPECT_EQ(record.GetDeviceName(), RWWString(u"Other Printer"));
  // "Other Printer" has 13 characters, so offset 26 is the first one after it, where the old name
  // had a 'p'.
  EXPECT_EQ(ReadU16(record.GetBuffer(), 2 * 13), 0) << "the rest of the old name is cleared";
}

TEST_F(GPrinterDevModeTest, FreshRecordHoldsNoSettingsUntilDefaults) {
  // Derives from GDevMode directly to look at a record that has not been through the defaults of
  // GPrinterDevMode, which set the capacity to 902.
  class BareDevMode : public GDevMode {
   public:
    using GDevMode::GDevMode;
    int32_t IsUsable() override { return 1; }
    uint16_t GetSpecVersion() const override { return 0x401; }
  } bare(&driver_);
  EXPECT_EQ(ReadU16(bare.GetBuffer(), kCapacity), 0);
  EXPECT_EQ(ReadU16(bare.GetBuffer(), kTotalSizeField), 1172);
  EXPECT_EQ(ReadU16(bare.GetBuffer(), kFormatVersion), 50);
  // A first data byte of 0 is enough for nothing to be restored, so it is made nonzero here; the
  // null then has to come from the empty header fields.
  bare.GetBuffer()[kData] = 1;
  EXPECT_EQ(bare.RestoreSettings(), nullptr);
}

// --- The printer's stored record --------------------------------------------

class GPrinterDevModeStoredTest : public GPrinterDevModeTest {
 protected:
  // Registers a printer under the name driver_ uses, so that its handle leads to a stored record.
  // Closing the handle leaves the printer registered.
  void SetUp() override {
    std::u16string name = u"DevMode Printer";
    std::u16string model = DevModeTestDriver::kModel;
    std::u16string port = u"LPT1:";
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pDriverName = model.data();
    info.pPortName = port.data();
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    ASSERT_NE(printer, nullptr);
    ClosePrinter(printer);
  }

  // Stores `bytes` as the printer's default DEVMODE, as they are.
  void Store(const std::vector<uint8_t>& bytes) {
    // Writes the registry value directly, so a damaged or shortened record can be stored, whatever
    // sizes it claims.
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                        u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\DevMode Printer", 0,
                        nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"Default DevMode", 0, REG_BINARY, bytes.data(),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
};

TEST_F(GPrinterDevModeStoredTest, TakesTheDriversOwnStoredRecord) {
  Record stored(GPrinterDevMode(&driver_).GetBuffer());
  // 7 copies differs from the defaults, so the comparison at the end cannot be met by a record
  // that fell back to them.
  stored.Fields(Held32(GPrinterDevMode(&driver_), kFields) | kCopiesBit).Set16(kCopies, 7);
  stored.Set16(kUsedLength, 0);
  // Through the spooler's own call, which stores dmSize + dmDriverExtra bytes.
  PRINTER_INFO_2W info{};
  info.pDevMode = reinterpret_cast<DEVMODEW*>(stored.data());
  ASSERT_EQ(SetPrinterW(driver_.GetPrinterHandle(), 2, reinterpret_cast<BYTE*>(&info), 0), TRUE);

  // Passing the printer handle makes the constructor look for a stored record; the one-argument
  // form used above builds the defaults.
  GPrinterDevMode record(&driver_, driver_.GetPrinterHandle());
  EXPECT_EQ(record.IsFromPrinter(), 1);
  EXPECT_EQ(std::vector<uint8_t>(record.GetBuffer(), record.GetBuffer() + 1172), stored.bytes());
}

// A refused record must leave no trace: the result equals the defaults in all 1172 bytes. A used
// length of 903 is refused here, although IsOwnDevMode does not look at that field.
TEST_F(GPrinterDevModeStoredTest, DamagedOrForeignStoredRecordsGiveTheDefaults) {
  const GPrinterDevMode defaults(&driver_);
  const std::vector<uint8_t> expected(defaults.GetBuffer(), defaults.GetBuffer() + 1172);
  struct Case {
    const char* edge;
    size_t offset;
    uint16_t value;
    size_t storedLength;
  };
  const std::vector<Case> cases = {
      {"driver version 23", 66, 23, 1172},     {"dmSpecVersion 0x400", 64, 0x400, 1172},
      {"layout version 5", 262, 5, 1172},      {"format version 51", 264, 51, 1172},
      {"capacity 901", 268, 901, 1172},        {"used length past the capacity", 266, 903, 1172},
      {"total size 1100", 220, 1100, 1172},    {"value cut to 600 bytes", 266, 0, 600},
      {"value cut to the header", 266, 0, 40},
  };
  for (const Case& c : cases) {
    Record stored(defaults.GetBuffer());
    // Marks the stored record, so any part taken over from it would show up as 99 copies.
    stored.Set16(kCopies, 99);
    WriteU16(stored.data(), c.offset, c.value);
    // The two shortened cases write 0 to the used length, the value it already has, so the missing
    // bytes are all that is wrong with them.
    Store(std::vector<uint8_t>(stored.bytes().begin(), stored.bytes().begin() + c.storedLength));
    GPrinterDevMode record(&driver_, driver_.GetPrinterHandle());
    EXPECT_EQ(record.IsFromPrinter(), 0) << c.edge;
    EXPECT_EQ(std::vector<uint8_t>(record.GetBuffer(), record.GetBuffer() + 1172), expected)
        << c.edge;
  }
}

// SetUp has added the printer but no default record was stored for it, so the handle is valid and
// the lookup finds nothing to take.
TEST_F(GPrinterDevModeStoredTest, PrinterWithoutStoredRecordGetsTheDefaults) {
  GPrinterDevMode record(&driver_, driver_.GetPrinterHandle());
  EXPECT_EQ(record.IsFromPrinter(), 0);
  EXPECT_EQ(GPrinterDevMode::IsOwnDevMode(record.GetBuffer()), 1);
}

}  // namespace
