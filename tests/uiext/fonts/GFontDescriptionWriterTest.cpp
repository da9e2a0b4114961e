// The description-file writer: new files byte for byte, the record layout,
// save counts, names, enabling and disabling, fresh names for new and
// disabled sources, damaged headers, and files that cannot be written. What
// it writes is read back through the font store's own reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "assembly/GOSFactoryUser.h"
#include "device/GDeviceFontDescription.h"
#include "device/GDeviceFontList.h"
#include "rw/RWWString.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/uiext/UIExtTestSupport.h"
#include "uiext/fonts/GFontDescriptionWriter.h"

namespace {

namespace fs = std::filesystem;

RWWString Wide(const std::string& text) { return RWWString(RWUtf8ToUtf16(text)); }
std::string Utf8(const RWWString& text) { return RWUtf16ToUtf8(text.str()); }

// Reads a little-endian value starting from its highest byte: 41 00 00 00 gives 65. The at() calls
// throw on an offset outside the file, so a file that is too short fails the test instead of
// yielding a stray number.
uint32_t At32(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes.at(offset + i));
  return value;
}
// The low byte comes first here as well: BC 02 gives 700.
uint16_t At16(const std::string& bytes, size_t offset) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes.at(offset)) |
                               static_cast<uint8_t>(bytes.at(offset + 1)) << 8);
}

// A record's fixed part and codes as a caller hands it to AddRecord; the
// length and name fields hold junk the writer must replace.
std::vector<uint8_t> Record(std::vector<uint16_t> codes, uint8_t technology = 2,
                            uint16_t weight = 400) {
  // 26 fixed bytes and two for each code, so three codes make 32. AddRecord gets only a pointer,
  // which leaves the count at offset 24 as the sole usable hint of where the record ends.
  std::vector<uint8_t> bytes(26 + 2 * codes.size(), 0xEE);
  bytes[16] = static_cast<uint8_t>(weight);
  bytes[17] = static_cast<uint8_t>(weight >> 8);
  bytes[18] = 0;
  bytes[19] = 0;
  bytes[20] = 0x11;
  // The low seven bits hold the technology; the top bit, 0x80, marks a disabled record.
  bytes[21] = technology;
  bytes[22] = 0;
  bytes[23] = 0;
  bytes[24] = static_cast<uint8_t>(codes.size());
  bytes[25] = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    bytes[26 + 2 * i] = static_cast<uint8_t>(codes[i]);
    bytes[27 + 2 * i] = static_cast<uint8_t>(codes[i] >> 8);
  }
  return bytes;
}

class GFontDescriptionWriterTest : public ::testing::Test {
 protected:
  // Remembers the current factory before replacing it, so that the destructor can put it back. The
  // paths, the stored names and the driver directory then all come from services_.
  GFontDescriptionWriterTest() : previous_(GetOSFactory()) {
    services_.directory = Wide(directory_.Path().string());
    SetOSFactory(&services_);
  }
  // The body runs before the members are destroyed, so the factory no longer points at services_
  // when that goes away.
  ~GFontDescriptionWriterTest() override { SetOSFactory(previous_); }

  std::string Directory() const { return directory_.Path().string(); }
  std::string StoredPath(int32_t source) { return Utf8(GetMassStorageFontPath(&printer_, source)); }
  // Reads unformatted bytes, so zeros and whitespace survive. A file that cannot be opened gives
  // an empty string, which the size and offset checks then expose.
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void WriteFile(const std::string& path, const std::string& bytes) {
    // Opening truncates, so nothing of a longer earlier file remains behind the new bytes.
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // The records of the source's file as the font store enumerates them:
  // "name/device" with "-" appended for disabled records.
  std::vector<std::string> Enumerate(int32_t source, uint32_t* revision = nullptr) {
    // Returns an empty list when the source has no file to open, and in that case leaves the
    // revision untouched.
    GFontDescriptionFile file(&printer_, source);
    int32_t attributeId = 0;
    if (file.Open(&attributeId) == nullptr) return {};
    std::vector<std::string> seen;
    file.EnumerateFonts(
        [](const char* name, const char* device, const uint8_t* record, void* user) {
          // The callback captures nothing, so that it can be passed as a plain function pointer;
          // the list travels through the user argument instead.
          static_cast<std::vector<std::string>*>(user)->push_back(
              std::string(name) + "/" + device + ((record[21] & 0x80) != 0 ? "-" : ""));
          return 1;
        },
        &seen);
    if (revision != nullptr) *revision = file.GetSaveCount();
    return seen;
  }

  ScopedSettingsRoot root_;
  ScopedTemporaryDirectory directory_;
  uiext_test::DirectoryServices services_;
  GOSFactory* previous_;
  uiext_test::FakeDriver printer_;
};

TEST_F(GFontDescriptionWriterTest, ANewSourceGetsAFreshNameAndAnEmptyFileByteForByte) {
  GFontDescriptionWriter writer(&printer_, 6);
  // Starts at -1 so that the 0 expected below must have been set by ReadHeader.
  int32_t attributeId = -1;
  const uint8_t* header = writer.ReadHeader(&attributeId);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(attributeId, 0);  // nothing was read from a file
  EXPECT_EQ(writer.GetAuthor(), RWWString(u"KQ Tarrant Lab"));
  EXPECT_EQ(writer.GetDescription(), RWWString(u"New Font DIMM"));

  const std::string path = Utf8(writer.GetPath());
  // The directory is escaped first, because a dot or plus in its path would otherwise act as a
  // pattern. Two characters of the file name vary, and the 1 after them is the same number as in
  // DIMMFonts1, the value under which source 6 is stored.
  const std::regex name(
      std::regex_replace(Directory(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
      "/kqdim[0-9A-Z]{2}1\\.kqd");
  EXPECT_TRUE(std::regex_match(path, name)) << path;
  EXPECT_TRUE(StoredPath(6).empty()) << "stored only once written";

  ASSERT_EQ(writer.Save(), 1);
  // Both lengths are given explicitly since the bytes contain zeros. The fixed fields take 32
  // bytes and the unused slot 4, so the description starts at 36. With 13 letters and a zero it
  // ends at 50, and the author's 15 bytes bring the header to 65. The closing "KQD" is not part of
  // the header size.
  const std::string expected = std::string(
                                   "\x00\x00\x00\x00"   // reserved
                                   "\x41\x00\x00\x00"   // header size 65
                                   "\x01\x00\x00\x00"   // save count 1
                                   "\x0E\x00"           // description length 14
                                   "\x24\x00\x00\x00"   // description offset 36
                                   "\x0F\x00"           // author length 15
                                   "\x32\x00\x00\x00"   // author offset 50
                                   "\x00\x00\x01\x00"   // version 0x10000
                                   "\x00\x00\x00\x00"   // record count 0
                                   "\x00\x00\x00\x00",  // the unused offset slot
                                   36) +
                               std::string("New Font DIMM\0KQ Tarrant Lab\0KQD", 32);
  EXPECT_EQ(Contents(path), expected);
  // Stored as a bare name, found again through the driver directory.
  EXPECT_EQ(Utf8(services_.GetPrinterDataString(&printer_, u"DIMMFonts1", RWWString())),
            fs::path(path).filename().string());
  EXPECT_EQ(StoredPath(6), path);
}

TEST_F(GFontDescriptionWriterTest, RecordsAreLaidOutAndReadBackByTheFontStore) {
  {
    GFontDescriptionWriter writer(&printer_, 7);
    int32_t attributeId = 0;
    writer.ReadHeader(&attributeId);
    // The record is a temporary that is gone after this statement, so the writer must have copied
    // its bytes by the time AddRecord returns. Commit writes them only later.
    ASSERT_EQ(writer.AddRecord(u"Alpha", u"ALPHA-DEV", Record({207}).data()), 1);
    ASSERT_EQ(writer.AddRecord(u"Beta", u"B", Record({5, 19, 207}, 2, 700).data()), 1);
    ASSERT_EQ(writer.AddRecord(u"Gamma", u"G", Record({207}).data()), 1);
    ASSERT_EQ(writer.SetRecordEnabled(u"Gamma", 0), 1);
    ASSERT_EQ(writer.Commit(), 1);
    EXPECT_FALSE(writer.IsDirty());
  }
  const std::string bytes = Contents(StoredPath(7));
  // Three records: a 44-byte fixed part, the strings right after it.
  EXPECT_EQ(At32(bytes, 4), 44u + 14 + 15);
  // One 4-byte offset for each of three records follows the 32 bytes of fixed fields: 32 + 12 =
  // 44. The unused slot of an empty file does not come on top of these.
  EXPECT_EQ(At32(bytes, 14), 44u);
  EXPECT_EQ(At32(bytes, 20), 44u + 14);
  EXPECT_EQ(At32(bytes, 28), 3u);
  EXPECT_EQ(bytes.substr(bytes.size() - 3), "KQD");

  // Written from the most recently added: Gamma, Beta, Alpha.
  const uint32_t gamma = At32(bytes, 32);
  const uint32_t beta = At32(bytes, 36);
  const uint32_t alpha = At32(bytes, 40);
  // The first record starts right after the header: 44 + 14 + 15 = 73.
  EXPECT_EQ(gamma, 73u);
  // Gamma has one code, so 28 bytes, then "Gamma" and "G" with their zeros: 73 + 36 = 109. Beta
  // takes 32 + 5 + 2 = 39, which puts Alpha at 148.
  EXPECT_EQ(beta, gamma + 28 + 6 + 2);
  EXPECT_EQ(alpha, beta + 32 + 5 + 2);
  // Beta has three codes: size 32, name at 32, device name after it.
  EXPECT_EQ(At32(bytes, beta), 32u);
  EXPECT_EQ(At16(bytes, beta + 4), 5u);
  EXPECT_EQ(At32(bytes, beta + 6), 32u);
  EXPECT_EQ(At16(bytes, beta + 10), 2u);
  EXPECT_EQ(At32(bytes, beta + 12), 37u);
  EXPECT_EQ(At16(bytes, beta + 16), 700u);
  // The third code lies at 26 + 2 * 2 = 30.
  EXPECT_EQ(At16(bytes, beta + 30), 207u);
  EXPECT_EQ(bytes.substr(beta + 32, 7), std::string("Beta\0B\0", 7));
  // Technology 2 with the disabled bit: 0x80 | 0x02. The record stays in the file and is only
  // marked.
  EXPECT_EQ(static_cast<uint8_t>(bytes[gamma + 21]), 0x82);

  uint32_t revision = 0;
  EXPECT_EQ(Enumerate(7, &revision),
            (std::vector<std::string>{"Gamma/G-", "Beta/B", "Alpha/ALPHA-DEV"}));
  EXPECT_EQ(revision, 1u);
  GFontDescriptionFile file(&printer_, 7);
  int32_t attributeId = 0;
  ASSERT_NE(file.Open(&attributeId), nullptr);
  // Unlike the enumeration above, the font list leaves out the disabled Gamma, so two of the three
  // records remain, in file order.
  std::unique_ptr<GDeviceFontList> list(file.CreateFontList());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 2u);
  EXPECT_EQ(list->At(0)->GetFaceNames(), RWCString("Beta"));
  EXPECT_EQ(list->At(1)->GetFaceNames(), RWCString("Alpha"));
  EXPECT_EQ(list->GetRevision(), 1u);
}

TEST_F(GFontDescriptionWriterTest, EditsFollowNamesExactly) {
  GFontDescriptionWriter writer(&printer_, 6);
  int32_t attributeId = 0;
  writer.ReadHeader(&attributeId);
  // This record is the target for the name checks that follow: the same name is refused, another
  // spelling is a new record. A record needs at least 1 and at most 16 symbol sets, so 0 and 17
  // fail.
  ASSERT_EQ(writer.AddRecord(u"Times", u"T", Record({207}).data()), 1);
  EXPECT_EQ(writer.AddRecord(u"Times", u"T2", Record({207}).data()), 0) << "duplicate";
  EXPECT_EQ(writer.AddRecord(u"TIMES", u"T3", Record({207}).data()), 1) << "case differs";
  EXPECT_EQ(writer.AddRecord(u"None", u"N", Record({}).data()), 0) << "no symbol set";
  EXPECT_EQ(writer.AddRecord(u"Many", u"M", Record(std::vector<uint16_t>(17, 207)).data()), 0)
      << "17 symbol sets";
  EXPECT_EQ(writer.AddRecord(u"Max", u"M", Record(std::vector<uint16_t>(16, 207)).data()), 1);
  // Times, TIMES and Max; the refused calls have added nothing.
  EXPECT_EQ(writer.RecordCount(), 3u);
  EXPECT_EQ(writer.Contains(u"times"), 0);

  struct Case {
    int32_t mode;
    bool disabled;
  };
  // Each mode works on what the one before it left. Mode 1 enables the record so that mode 2 has
  // something to disable, and -1 then leaves it disabled. Of these four values only 1 enables.
  for (const Case c : {Case{0, true}, Case{1, false}, Case{2, true}, Case{-1, true}}) {
    ASSERT_EQ(writer.SetRecordEnabled(u"Times", c.mode), 1) << c.mode;
    // The lookup is dereferenced unchecked, which is allowed because SetRecordEnabled has just
    // returned 1 for this name.
    const auto& entry = *std::find_if(writer.GetEntries().begin(), writer.GetEntries().end(),
                                      [](const auto& e) { return e.name == RWWString(u"Times"); });
    EXPECT_EQ((entry.record[21] & 0x80) != 0, c.disabled) << "mode " << c.mode;
    EXPECT_EQ(entry.record[21] & 0x7F, 2) << "technology kept, mode " << c.mode;
  }
  EXPECT_EQ(writer.SetRecordEnabled(u"Unknown", 1), 0);
  EXPECT_EQ(writer.RemoveRecord(u"TIMES"), 1);
  // A second removal finds nothing and returns 0, and Times, which differs only in case, must
  // survive both calls.
  EXPECT_EQ(writer.RemoveRecord(u"TIMES"), 0);
  EXPECT_EQ(writer.Contains(u"Times"), 1);
  EXPECT_EQ(writer.RecordCount(), 2u);
}

TEST_F(GFontDescriptionWriterTest, WritersInTurnRaiseTheSaveCountAndReverseTheRecords) {
  {
    GFontDescriptionWriter writer(&printer_, 8);
    int32_t attributeId = 0;
    writer.ReadHeader(&attributeId);
    writer.SetDescription(u"Office fonts");
    writer.SetAuthor(u"IT");
    writer.AddRecord(u"One", u"1", Record({207}).data());
    writer.AddRecord(u"Two", u"2", Record({207}).data());
    writer.AddRecord(u"Three", u"3", Record({207}).data());
    ASSERT_EQ(writer.Commit(), 1);
  }
  // Records are written from the newest to the oldest, so the file has them in the reverse of the
  // order added.
  EXPECT_EQ(Enumerate(8), (std::vector<std::string>{"Three/3", "Two/2", "One/1"}));
  {
    // The first Contains reads the header and the records.
    GFontDescriptionWriter writer(&printer_, 8);
    // No ReadHeader call comes first: Contains has to load the file by itself, and the two strings
    // below are read from it.
    ASSERT_EQ(writer.Contains(u"Two"), 1);
    EXPECT_EQ(writer.GetDescription(), RWWString(u"Office fonts"));
    EXPECT_EQ(writer.GetAuthor(), RWWString(u"IT"));
    EXPECT_FALSE(writer.IsDirty()) << "loading changes nothing";
    // A commit without changes succeeds but must not write. If it did, the save count at the end
    // would be 3 instead of 2.
    EXPECT_EQ(writer.Commit(), 1);  // nothing to write
    ASSERT_EQ(writer.SetRecordEnabled(u"Two", 0), 1);
    ASSERT_EQ(writer.Commit(), 1);
  }
  uint32_t revision = 0;
  // The records were loaded in file order and written from the last one back, so a second save
  // restores the order in which they were first added. The disabled mark stays with Two.
  EXPECT_EQ(Enumerate(8, &revision), (std::vector<std::string>{"One/1", "Two/2-", "Three/3"}));
  EXPECT_EQ(revision, 2u);
}

TEST_F(GFontDescriptionWriterTest, ADisabledSourceStartsANewFileAndLeavesTheOldOne) {
  {
    GFontDescriptionWriter writer(&printer_, 9);
    int32_t attributeId = 0;
    writer.ReadHeader(&attributeId);
    writer.AddRecord(u"Old", u"O", Record({207}).data());
    ASSERT_EQ(writer.Commit(), 1);
  }
  // Both the path and the bytes are kept now, because the next commit stores another name for this
  // source.
  const std::string oldPath = StoredPath(9);
  const std::string oldBytes = Contents(oldPath);
  SetMassStorageDeviceEnabled(&printer_, 9, 0);

  GFontDescriptionWriter writer(&printer_, 9);
  int32_t attributeId = -1;
  // With the source disabled, its stored file is not read: the header shows the defaults, the path
  // is a fresh one, and the old record is unknown.
  writer.ReadHeader(&attributeId);
  EXPECT_EQ(attributeId, 0);
  EXPECT_NE(Utf8(writer.GetPath()), oldPath);
  EXPECT_EQ(writer.GetDescription(), RWWString(u"New Font DIMM"));
  EXPECT_EQ(writer.Contains(u"Old"), 0);
  writer.AddRecord(u"New", u"N", Record({207}).data());
  ASSERT_EQ(writer.Commit(), 1);

  // The old file is neither changed nor deleted; the source merely points to another one from now
  // on.
  EXPECT_EQ(Contents(oldPath), oldBytes);
  EXPECT_NE(StoredPath(9), oldPath);
  // The save count is at offset 8. Carrying on from the old file would give 2 here.
  EXPECT_EQ(At32(Contents(StoredPath(9)), 8), 1u) << "a new file counts from 1";
}

TEST_F(GFontDescriptionWriterTest, HeaderStringsOutsideTheHeaderReadAsEmpty) {
  // A good file with one record, then damaged header strings.
  {
    GFontDescriptionWriter writer(&printer_, 6);
    int32_t attributeId = 0;
    writer.ReadHeader(&attributeId);
    writer.AddRecord(u"Kept", u"K", Record({207}).data());
    ASSERT_EQ(writer.Commit(), 1);
  }
  const std::string path = StoredPath(6);
  const std::string good = Contents(path);
  const uint32_t headerSize = At32(good, 4);
  // Overwrites four bytes of a copy, low byte first, so every case starts from the undamaged file
  // and has a single fault.
  auto with = [&](size_t offset, uint32_t value) {
    std::string bytes = good;
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  struct Case {
    const char* edge;
    std::string bytes;
    const char16_t* description;
    const char16_t* author;
  };
  std::string noNul = good;
  // The author is the last string of the header, so its zero is the header's last byte, at index
  // 64 of 65. Without it the string would run on into the first record.
  noNul[headerSize - 1] = 'x';  // the author's zero becomes a letter
  // An offset equal to the header size is already outside, although the file goes on with record
  // bytes there. Each fault empties just the string it touches, and the other one must still be
  // read.
  const std::vector<Case> cases = {
      {"description offset at the header's end", with(14, headerSize), u"", u"KQ Tarrant Lab"},
      {"author offset far outside", with(20, 0xFFFFFFF0u), u"New Font DIMM", u""},
      {"author's zero beyond the header", noNul, u"New Font DIMM", u""},
  };
  for (const Case& c : cases) {
    WriteFile(path, c.bytes);
    GFontDescriptionWriter writer(&printer_, 6);
    // The record is still found, so a damaged string does not make the whole file unreadable.
    EXPECT_EQ(writer.Contains(u"Kept"), 1) << c.edge;
    EXPECT_EQ(writer.GetDescription(), RWWString(c.description)) << c.edge;
    EXPECT_EQ(writer.GetAuthor(), RWWString(c.author)) << c.edge;
  }
}

TEST_F(GFontDescriptionWriterTest, AFileThatCannotBeWrittenIsReported) {
  // A name is drawn in a missing directory (nothing is created until the
  // file is saved), where the file then cannot be written.
  services_.directory = Wide(Directory() + "/missing");
  GFontDescriptionWriter writer(&printer_, 6);
  int32_t attributeId = 0;
  writer.ReadHeader(&attributeId);
  // The name is already drawn although nothing can be created there, since ReadHeader does not
  // touch the disk for a new source.
  const std::string drawn = Utf8(writer.GetPath());
  // rfind with position 0 matches only at the very start, so this tests the prefix.
  EXPECT_EQ(drawn.rfind(Directory() + "/missing/kqdim", 0), 0u) << drawn;
  // Succeeds because the record is only kept in memory; the missing directory shows first in
  // Commit.
  ASSERT_EQ(writer.AddRecord(u"Lost", u"L", Record({207}).data()), 1);
  EXPECT_EQ(writer.Commit(), 0);
  // The failed commit clears the dirty mark as well, so its return value is the only sign that the
  // file was not written.
  EXPECT_FALSE(writer.IsDirty());
  // The file name is stored only after a successful write, so the source does not end up pointing
  // to a file that does not exist.
  EXPECT_TRUE(services_.GetPrinterDataString(&printer_, u"DIMMFonts1", RWWString()).isNull());
}

}  // namespace
