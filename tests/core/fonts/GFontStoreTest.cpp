// The font store: path values, the switches in printer data, and the font
// description files (.kqd) read into font lists or record by record, built
// here byte by byte; damaged files give an error, never a crash.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "assembly/GOSFactoryUser.h"
#include "device/GDeviceFontDescription.h"
#include "device/GDeviceFontList.h"
#include "device/GDeviceFontListComposite.h"
#include "device/GMassStorageFonts.h"
#include "tests/core/device/TestDriverContexts.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;

// Paths come out of std::filesystem as narrow strings, while the store takes and returns UTF-16,
// so tests convert through here on both the storing and the comparing side.
RWWString Wide(const std::string& text) { return RWWString(RWUtf8ToUtf16(text)); }

// A services object whose driver directory the test chooses.
class StoreServices : public GOSFactoryUser {
 public:
  // Returns whatever the member holds at the time of the call, so a test can change or empty the
  // directory halfway and see the effect on the next path lookup.
  RWWString GetDriverFilePath() override { return driverDirectory; }
  RWWString driverDirectory;
};

// One record of a description file.
struct Record {
  // The defaults describe one valid, visible record. Code 207 maps to symbol set 16 and technology
  // 2 reads back as scalability 1, so a test sets just the fields it is about.
  std::string face = "Serif";
  std::string device = "SERIF-1";
  uint16_t weight = 400;
  uint16_t style = 0;
  uint8_t attributes = 0;
  uint8_t technology = 2;
  int16_t height = 0;
  std::vector<uint16_t> codes = {207};
  bool hidden = false;
};

// Numbers in the file are little-endian: 0x1234 is stored as 0x34, 0x12.
void Put16(std::string* out, uint16_t value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>(value >> 8));
}
void Put32(std::string* out, uint32_t value) {
  // The shift binds tighter than the mask, so each round picks byte i of the value, lowest first.
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}
// Overwrites four bytes in place and does not grow the string, so offset + 3 must already lie
// inside it.
void Set32(std::string* out, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*out)[offset + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// A description file as the font installer writes it.
std::string DescriptionFile(uint32_t revision, const std::vector<Record>& records) {
  // The terminating zero is part of the string and so of the stored length: 14 bytes here and 7
  // for the vendor.
  const std::string name = std::string("New Font DIMM") + '\0';
  const std::string vendor = std::string("Vendor") + '\0';
  // A file without records still gets one offset slot, which makes 36 bytes the smallest header.
  const uint32_t slots = records.empty() ? 1 : static_cast<uint32_t>(records.size());
  // 32 fixed bytes, then one 4-byte slot per record, then the two names. With two records that is
  // 32 + 8 + 14 + 7 = 61.
  const uint32_t headerSize = 32 + 4 * slots + static_cast<uint32_t>(name.size() + vendor.size());
  std::string out;
  // The fixed part. By byte offset: 4 header size, 8 revision, 12 and 14 length and offset of the
  // name, 18 and 20 the same for the vendor, 28 record count, 32 the first slot. Other tests patch
  // these offsets directly, so a change of field order or width must be carried over to them.
  Put32(&out, 0);
  Put32(&out, headerSize);
  Put32(&out, revision);
  Put16(&out, static_cast<uint16_t>(name.size()));
  Put32(&out, 32 + 4 * slots);
  Put16(&out, static_cast<uint16_t>(vendor.size()));
  Put32(&out, 32 + 4 * slots + static_cast<uint32_t>(name.size()));
  Put32(&out, 0x10000);
  Put32(&out, static_cast<uint32_t>(records.size()));
  // The slots are zero for now, because a record's offset is known only once everything before it
  // has been written.
  out.append(4 * slots, '\0');
  out += name + vendor;
  for (size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    // The slot gets the record's offset from the start of the file, so this must run before the
    // record's first byte is appended.
    Set32(&out, 32 + 4 * i, static_cast<uint32_t>(out.size()));
    // The length covers the fixed 26 bytes and the codes, not the two strings behind them. It
    // therefore also serves as the face name's offset, counted from the start of the record; one
    // code gives 28.
    const uint32_t length = 26 + 2 * static_cast<uint32_t>(r.codes.size());
    const uint16_t faceLength = static_cast<uint16_t>(r.face.size() + 1);
    Put32(&out, length);
    Put16(&out, faceLength);
    Put32(&out, length);
    Put16(&out, static_cast<uint16_t>(r.device.size() + 1));
    Put32(&out, length + faceLength);
    Put16(&out, r.weight);
    Put16(&out, r.style);
    out.push_back(static_cast<char>(r.attributes));
    // This is byte 21 of the record. Its top bit marks the record as hidden, and the technology
    // sits in the bits below.
    out.push_back(static_cast<char>(r.technology | (r.hidden ? 0x80 : 0)));
    Put16(&out, static_cast<uint16_t>(r.height));
    Put16(&out, static_cast<uint16_t>(r.codes.size()));
    for (const uint16_t code : r.codes) Put16(&out, code);
    out += r.face + '\0' + r.device + '\0';
  }
  // These three closing bytes belong to no record. The 36-byte file in the header test lacks them
  // and is still read.
  return out + "KQD";
}

// Gives each test its own driver directory and printer, with the test services installed as the
// global factory. The destructor body puts the old factory back before the members are destroyed,
// so the global does not point at a dead services_.
class GFontStoreTest : public ::testing::Test {
 protected:
  GFontStoreTest() : previous_(GetOSFactory()) {
    services_.driverDirectory = Wide(driverDirectory_.Path().string());
    SetOSFactory(&services_);
  }
  ~GFontStoreTest() override { SetOSFactory(previous_); }

  // Writes `bytes` into the driver directory and files it as the source's
  // description file.
  void InstallFile(int32_t source, const std::string& bytes,
                   const std::string& name = "fonts.kqd") {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything reads it.
    const fs::path path = driverDirectory_.Path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(SetMassStorageFontPath(&printer_, source, Wide(path.string())), 1);
  }

  // The list read from the source's file, or null.
  std::unique_ptr<GDeviceFontList> ReadList(int32_t source, RWCString* error = nullptr) {
    // Open must succeed before a list is asked for. If it fails, the error string is left
    // untouched. The caller owns the list, and a list and an error can come back together when
    // only some records were readable.
    GFontDescriptionFile file(&printer_, source);
    int32_t attributeId = 0;
    if (file.Open(&attributeId) == nullptr) return nullptr;
    std::unique_ptr<GDeviceFontList> list(file.CreateFontList());
    if (error != nullptr) *error = file.GetError();
    return list;
  }

  uint32_t Dword(const char16_t* name) {
    // The odd default tells a value that was not stored apart from a stored 0.
    return services_.GetPrinterDataDword(&printer_, RWWString(name), 0xDEAD);
  }

  ScopedSettingsRoot root_;
  ScopedTemporaryDirectory driverDirectory_;
  StoreServices services_;
  GOSFactory* previous_;
  TestUIContext printer_{TestIdentifier(1, u"Font Store Printer", u"Model", u"LPT1:")};
};

TEST_F(GFontStoreTest, PathsInTheDriverDirectoryAreStoredAsBareNames) {
  const std::string inside = driverDirectory_.Path().string() + "/dimm.kqd";
  ASSERT_EQ(SetMassStorageFontPath(&printer_, 6, Wide(inside)), 1);
  // Source 6 is the first DIMM entry and source 2, further down, the first disk entry.
  EXPECT_EQ(services_.GetPrinterDataString(&printer_, u"DIMMFonts1", RWWString()),
            RWWString(u"dimm.kqd"));
  EXPECT_EQ(GetMassStorageFontPath(&printer_, 6), Wide(inside));

  const std::string elsewhere = "/elsewhere/disk.kqd";
  ASSERT_EQ(SetMassStorageFontPath(&printer_, 2, Wide(elsewhere)), 1);
  EXPECT_EQ(services_.GetPrinterDataString(&printer_, u"DiskFonts1", RWWString()), Wide(elsewhere));
  EXPECT_EQ(GetMassStorageFontPath(&printer_, 2), Wide(elsewhere));

  // A file in a folder below the driver directory keeps its full path.
  const std::string below = driverDirectory_.Path().string() + "/sub/flash.kqd";
  ASSERT_EQ(SetMassStorageFontPath(&printer_, 4, Wide(below)), 1);
  EXPECT_EQ(GetMassStorageFontPath(&printer_, 4), Wide(below));

  // With no directory the bare name comes back alone, which shows that the directory is joined on
  // reading rather than stored.
  services_.driverDirectory = RWWString();
  EXPECT_EQ(GetMassStorageFontPath(&printer_, 6), RWWString(u"dimm.kqd"));
  // Source numbers run from 0 to 9, so 10 is refused on writing and gives a null string on
  // reading.
  EXPECT_EQ(SetMassStorageFontPath(&printer_, 10, Wide(inside)), 0);
  EXPECT_TRUE(GetMassStorageFontPath(&printer_, 10).isNull());
}

TEST_F(GFontStoreTest, DisabledMaskAndSwitches) {
  // A mask with every bit set is answered once, then reads as 0.
  ASSERT_EQ(SetDisabledMassStorageDevices(&printer_, 0xFFFFFFFFu), 1);
  // The first read changes what the second one sees, so both calls are needed and their order
  // matters.
  EXPECT_EQ(GetDisabledMassStorageDevices(&printer_), 0xFFFFFFFFu);
  EXPECT_EQ(GetDisabledMassStorageDevices(&printer_), 0u);

  // The last argument is 0 to disable and 1 to enable. Another value, such as 2 below, still
  // returns 1 but leaves the bit as it was.
  EXPECT_EQ(SetMassStorageDeviceEnabled(&printer_, 7, 0), 1);
  EXPECT_EQ(IsMassStorageDeviceDisabled(&printer_, 7), 1);
  EXPECT_EQ(SetMassStorageDeviceEnabled(&printer_, 7, 2), 1);  // no change
  EXPECT_EQ(IsMassStorageDeviceDisabled(&printer_, 7), 1);
  EXPECT_EQ(SetMassStorageDeviceEnabled(&printer_, 7, 1), 1);
  EXPECT_EQ(GetDisabledMassStorageDevices(&printer_), 0u);

  EXPECT_EQ(IsMassStorageFontsEnabled(&printer_), 0);
  // The value comes first and the printer second here, unlike in the neighbouring functions. A 5
  // ends up as a stored 0, not as "on".
  SetMassStorageFontsEnabled(5, &printer_);
  EXPECT_EQ(Dword(u"MassStorageFonts"), 0u);
  SetMassStorageFontsEnabled(1, &printer_);
  EXPECT_EQ(IsMassStorageFontsEnabled(&printer_), 1);
}

TEST_F(GFontStoreTest, TheSwitchFollowsTheSourcesThatCount) {
  // Only a disabled DIMM source has a path: not in use, and the stored 1 is
  // rewritten.
  SetMassStorageFontPath(&printer_, 8, u"/x/dimm3.kqd");
  SetMassStorageDeviceEnabled(&printer_, 8, 0);
  SetMassStorageFontsEnabled(1, &printer_);
  // The result tells whether the stored switch had to change: 1 when it goes from 1 to 0, then 0
  // because it already matches.
  EXPECT_EQ(UpdateMassStorageFontsFlag(&printer_), 1);
  EXPECT_EQ(Dword(u"MassStorageFonts"), 0u);
  EXPECT_EQ(UpdateMassStorageFontsFlag(&printer_), 0);

  // The disabled bits do not count for ROM, disk and flash sources.
  SetMassStorageFontPath(&printer_, 1, u"/x/rom2.kqd");
  SetMassStorageDeviceEnabled(&printer_, 1, 0);
  EXPECT_EQ(UpdateMassStorageFontsFlag(&printer_), 1);
  EXPECT_EQ(Dword(u"MassStorageFonts"), 1u);
}

TEST_F(GFontStoreTest, FreeSourcesArePathlessOrDisabled) {
  for (int32_t source = 6; source <= 9; ++source) {
    SetMassStorageFontPath(&printer_, source, u"/x/taken.kqd");
  }
  // With all four sources taken, the source count is returned as "none free"; it is not a valid
  // source number.
  EXPECT_EQ(FindFreeMassStorageSource(&printer_, 6, 9), kMassStorageSourceCount);
  // Source 9 is disabled before 8, so the answer 8 shows that the lowest free source wins, not the
  // one freed first.
  SetMassStorageDeviceEnabled(&printer_, 9, 0);
  SetMassStorageDeviceEnabled(&printer_, 8, 0);
  EXPECT_EQ(FindFreeMassStorageSource(&printer_, 6, 9), 8);
  // An empty path counts as no path, so 7 is now free and comes before 8.
  SetMassStorageFontPath(&printer_, 7, u"");
  EXPECT_EQ(FindFreeMassStorageSource(&printer_, 6, 9), 7);
  EXPECT_EQ(FindFreeMassStorageSource(&printer_, 0, 1), 0);
}

TEST_F(GFontStoreTest, AHeaderNeedsThirtySixBytes) {
  const std::string empty = DescriptionFile(3, {});
  ASSERT_EQ(empty.size(), 36u + 14 + 7 + 3);
  // Exactly 36 bytes: the fixed part and one unused slot.
  std::string exact = empty.substr(0, 36);
  // The uncut header claims 32 + 4 + 14 + 7 = 57 bytes. Left at that, it would reach past the
  // 36-byte file and be rejected.
  Set32(&exact, 4, 36);
  InstallFile(6, exact);
  GFontDescriptionFile file(&printer_, 6);
  int32_t attributeId = -1;
  ASSERT_NE(file.Open(&attributeId), nullptr);
  // The attribute id is 416 plus the source number: 6 gives 422, and source 0 further down gives
  // 416.
  EXPECT_EQ(attributeId, 422);
  EXPECT_NE(file.ReadHeader(&attributeId), nullptr);
  EXPECT_EQ(attributeId, 422);
  EXPECT_EQ(file.GetSaveCount(), 3u);
  std::unique_ptr<GDeviceFontList> list(file.CreateFontList());
  // A valid header with no records gives an empty list, not null.
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetId(), 422);
  EXPECT_EQ(list->GetCount(), 0u);
  EXPECT_EQ(list->GetRevision(), 3u);

  InstallFile(6, exact.substr(0, 35));
  GFontDescriptionFile shorter(&printer_, 6);
  // Open succeeds even on a file that is too short. The size is checked in ReadHeader, which then
  // sets the id back to 0.
  ASSERT_NE(shorter.Open(&attributeId), nullptr);
  EXPECT_EQ(shorter.ReadHeader(&attributeId), nullptr);
  EXPECT_EQ(attributeId, 0);
  EXPECT_EQ(shorter.GetSaveCount(), 0u);
  EXPECT_EQ(shorter.CreateFontList(), nullptr);
  EXPECT_NE(std::string(shorter.GetError().data()).find("35 bytes"), std::string::npos)
      << shorter.GetError().data();

  // No path, or a file that is not there.
  GFontDescriptionFile none(&printer_, 0);
  EXPECT_EQ(none.Open(&attributeId), nullptr);
  // The id is filled in even though Open fails for want of a path.
  EXPECT_EQ(attributeId, 416);
  EXPECT_EQ(none.CreateFontList(), nullptr);
  SetMassStorageFontPath(&printer_, 1, u"/nonexistent/rom.kqd");
  GFontDescriptionFile missing(&printer_, 1);
  EXPECT_EQ(missing.Open(&attributeId), nullptr);
}

TEST_F(GFontStoreTest, RecordsBecomeDescriptions) {
  struct Case {
    const char* edge;
    Record record;
    int32_t symbolSet;
    std::vector<int32_t> symbolSets;
    int32_t technology;
    int32_t flag;
    int32_t typefaceClass;
  };
  auto make = [](std::vector<uint16_t> codes, uint8_t attributes, uint8_t technology) {
    Record r;
    r.codes = std::move(codes);
    r.attributes = attributes;
    r.technology = technology;
    return r;
  };
  // Codes map to symbol sets: 5 to 3, 101 and 102 to 4, 207 to 16, unknown ones to 0. With {101,
  // 102} the second is not 3, so the font's set becomes 16 and 16 is added to the list, giving {4,
  // 4, 16}; duplicates stay. Technologies 1, 2, 3 and 4 read back as 0, 1, 2 and 5.
  const std::vector<Case> cases = {
      {"one code: its symbol set", make({5}, 0, 2), 3, {3}, 1, 0, 0},
      {"second code maps to 3: the first's", make({101, 5}, 0, 2), 4, {4, 3}, 1, 0, 0},
      {"second code not 3: 16 appended", make({101, 102}, 0, 2), 16, {4, 4, 16}, 1, 0, 0},
      {"code 207 listed: 16 not appended", make({101, 207}, 0, 2), 16, {4, 16}, 1, 0, 0},
      {"unknown code maps to 0", make({999}, 0, 2), 0, {0}, 1, 0, 0},
      {"attribute 0x31: class 0x30, flag 1", make({207}, 0x31, 3), 16, {16}, 2, 1, 0x30},
      {"attribute 0x65: class 0, flag 1", make({207}, 0x65, 3), 16, {16}, 2, 1, 0},
      {"technology 4 gives 5", make({207}, 0x20, 4), 16, {16}, 5, 0, 0x20},
      {"technology 1: fixed size, flag forced", make({207}, 0x20, 1), 16, {16}, 0, 1, 0x20},
  };
  for (const Case& c : cases) {
    Record record = c.record;
    record.face = "Face A,Face B";
    record.device = "DEV";
    record.weight = 700;
    record.style = 2;
    // A negative height checks the sign: it is written as the unsigned 0xFFF4 and must be read
    // back as -12.
    record.height = -12;
    InstallFile(2, DescriptionFile(1, {record}));
    std::unique_ptr<GDeviceFontList> list = ReadList(2);
    ASSERT_NE(list, nullptr) << c.edge;
    ASSERT_EQ(list->GetCount(), 1u) << c.edge;
    const GDeviceFontDescription& font = *list->At(0);
    EXPECT_EQ(font.GetSymbolSet(), c.symbolSet) << c.edge;
    EXPECT_EQ(font.GetSymbolSets().Values(), c.symbolSets) << c.edge;
    EXPECT_EQ(font.GetScalability(), c.technology) << c.edge;
    EXPECT_EQ(font.GetFlag(), c.flag) << c.edge;
    EXPECT_EQ(font.GetTypefaceClass(), c.typefaceClass) << c.edge;
    EXPECT_EQ(font.GetFaceNames(), RWCString("Face A,Face B")) << c.edge;
    EXPECT_EQ(font.GetDeviceName(), RWCString("DEV")) << c.edge;
    EXPECT_EQ(font.GetWeight(), 700) << c.edge;
    EXPECT_EQ(font.GetStyle(), 2) << c.edge;
    EXPECT_EQ(font.GetHeight(), -12) << c.edge;
    EXPECT_EQ(font.GetFontNumber(), 0) << c.edge;
    EXPECT_EQ(font.GetSourceKind(), GDeviceFontDescription::kSourceDisk) << c.edge;
  }
}

TEST_F(GFontStoreTest, HiddenRecordsAreListedOnlyToTheCallback) {
  Record shown;
  Record hidden;
  hidden.face = "Hidden";
  hidden.hidden = true;
  Record last;
  last.face = "Last";
  InstallFile(7, DescriptionFile(4, {shown, hidden, last}));
  std::unique_ptr<GDeviceFontList> list = ReadList(7);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 2u);
  // The third record sits at index 1, because hidden records leave no gap in the list.
  EXPECT_EQ(list->At(1)->GetFaceNames(), RWCString("Last"));
  EXPECT_EQ(list->At(0)->GetSourceKind(), GDeviceFontDescription::kSourceDimm);
  EXPECT_EQ(list->GetId(), 423);

  GFontDescriptionFile file(&printer_, 7);
  int32_t attributeId = 0;
  ASSERT_NE(file.Open(&attributeId), nullptr);
  std::vector<std::string> seen;
  // The callback is a plain function pointer, so the lambda cannot capture and reaches the vector
  // through the user argument.
  auto collect = [](const char* face, const char* device, const uint8_t* record,
                    void* user) -> int32_t {
    static_cast<std::vector<std::string>*>(user)->push_back(std::string(face) + "/" + device);
    return (record[21] & 0x80) != 0 ? 10 : 1;
  };
  // The callback's results are added up: 1 + 10 + 1. The 10 shows that the hidden record was
  // passed on with its top bit intact.
  EXPECT_EQ(file.EnumerateFonts(collect, &seen), 12);
  EXPECT_EQ(seen, (std::vector<std::string>{"Serif/SERIF-1", "Hidden/SERIF-1", "Last/SERIF-1"}));
}

TEST_F(GFontStoreTest, DamagedFilesGiveAnErrorNeverACrash) {
  Record first;
  Record second;
  second.face = "Second";
  const std::string good = DescriptionFile(2, {first, second});
  const size_t headerSize = 32 + 8 + 14 + 7;
  const size_t firstRecord = headerSize;
  // 61 + 28 + 6 + 8 = 103: the first record with its one code, then "Serif" and "SERIF-1" with
  // their zeros. The check below catches a layout change that would make the patches hit the wrong
  // bytes.
  const size_t secondRecord = firstRecord + 28 + 6 + 8;
  ASSERT_EQ(good[secondRecord + 28], 'S');

  struct Case {
    const char* edge;
    std::string bytes;
    int listed;  // -1: no list at all
  };
  auto with = [&](size_t offset, uint32_t value) {
    std::string bytes = good;
    Set32(&bytes, offset, value);
    return bytes;
  };
  auto with16 = [&](size_t offset, uint16_t value) {
    std::string bytes = good;
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>(value >> 8);
    return bytes;
  };
  // A bad header gives no list. A bad record offset ends the reading, so a bad first slot loses
  // the intact second record too, while a bad code count skips just that record. 0x40000000
  // records times 4 bytes is 2^32, which wraps to 0 in 32 bits. Sixteen codes in the second record
  // would end at 103 + 26 + 32 = 161, but the file has 149 bytes.
  const std::vector<Case> cases = {
      {"intact", good, 2},
      {"header size past the end", with(4, static_cast<uint32_t>(good.size() + 1)), -1},
      {"header size below the fixed part", with(4, 20), -1},
      {"record count beyond the header", with(28, 1000), -1},
      {"record count that wraps the table size", with(28, 0x40000000), -1},
      {"second record past the end", with(36, static_cast<uint32_t>(good.size())), 1},
      {"first record past the end: nothing read", with(32, 0xFFFFFFF0u), 0},
      {"face-name offset past the end", with(secondRecord + 6, 0x7FFFFFFF), 1},
      {"no symbol sets: record skipped", with16(firstRecord + 24, 0), 1},
      {"17 symbol sets: record skipped", with16(firstRecord + 24, 17), 1},
      {"16 codes that run past the end", with16(secondRecord + 24, 16), 1},
      {"cut inside the second record", good.substr(0, secondRecord + 10), 1},
  };
  for (const Case& c : cases) {
    InstallFile(3, c.bytes);
    RWCString error;
    std::unique_ptr<GDeviceFontList> list = ReadList(3, &error);
    if (c.listed < 0) {
      EXPECT_EQ(list, nullptr) << c.edge;
    } else {
      ASSERT_NE(list, nullptr) << c.edge;
      EXPECT_EQ(list->GetCount(), static_cast<uint32_t>(c.listed)) << c.edge;
      EXPECT_EQ(list->GetRevision(), 2u) << c.edge;
    }
    // An error is expected whenever fewer than both records were listed, even if a list came back.
    EXPECT_EQ(error.isNull(), c.listed == 2) << c.edge << ": " << error.data();
  }

  // Random damage: each read ends cleanly (the sanitizers watch).
  InstallFile(3, good);
  // The same name as InstallFile's default, so the stored path stays valid and each round only has
  // to replace the bytes.
  const fs::path path = driverDirectory_.Path() / "fonts.kqd";
  // The fixed seed repeats the same damage on each run, so a failing round can be reproduced.
  std::mt19937 random(1234);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = good;
    for (int hits = 0; hits < 4; ++hits) {
      bytes[random() % bytes.size()] = static_cast<char>(random());
    }
    // Every third round also cuts the file to somewhere between 0 bytes and one less than its full
    // size.
    if (round % 3 == 0) bytes.resize(random() % bytes.size());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    GFontDescriptionFile file(&printer_, 3);
    int32_t attributeId = 0;
    ASSERT_NE(file.Open(&attributeId), nullptr);
    // The result may be null, which delete accepts.
    delete file.CreateFontList();
    file.EnumerateFonts([](const char*, const char*, const uint8_t*, void*) { return 1; }, nullptr);
  }
}

TEST_F(GFontStoreTest, AddedFontsFollowTheFilesRevisions) {
  Record record;
  InstallFile(6, DescriptionFile(1, {record}), "dimm1.kqd");
  std::unique_ptr<GDeviceFontListComposite> fonts(printer_.LoadAddedFonts());
  ASSERT_NE(fonts, nullptr);
  // The list is found by its id, 416 + 6, and belongs to the composite. Each reset below destroys
  // it, so the pointer has to be fetched again.
  auto* list = dynamic_cast<GDeviceFontList*>(fonts->FindList(422));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetRevision(), 1u);
  // The test did not set the switch itself; it came on because a usable source has a path.
  EXPECT_EQ(IsMassStorageFontsEnabled(&printer_), 1);

  // Stored under "AddedFonts": the same revision reads nothing new; a newer
  // file replaces the list.
  Record renamed;
  renamed.face = "Renamed";
  // The new face name under the old revision makes the two outcomes distinguishable: "Serif" means
  // the stored list was kept.
  InstallFile(6, DescriptionFile(1, {renamed}), "dimm1.kqd");
  fonts.reset(printer_.LoadAddedFonts());
  ASSERT_NE(fonts, nullptr);
  list = dynamic_cast<GDeviceFontList*>(fonts->FindList(422));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->At(0)->GetFaceNames(), RWCString("Serif"));
  InstallFile(6, DescriptionFile(2, {renamed}), "dimm1.kqd");
  fonts.reset(printer_.LoadAddedFonts());
  list = dynamic_cast<GDeviceFontList*>(fonts->FindList(422));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->At(0)->GetFaceNames(), RWCString("Renamed"));

  // A disabled source's list is dropped.
  SetMassStorageDeviceEnabled(&printer_, 6, 0);
  fonts.reset(printer_.LoadAddedFonts());
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(fonts->FindList(422), nullptr);
  // Source 6 was the only one with a path, so disabling it turns the whole switch off as well.
  EXPECT_EQ(IsMassStorageFontsEnabled(&printer_), 0);
}

}  // namespace
