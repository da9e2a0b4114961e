/*
 * Checks version reporting at three levels: the reported system version, version blocks held in
 * memory, and version data read from files. System queries start from defaults that registry
 * values override. Block tests compare the encoder and the resource-source parser with a block
 * laid out by hand, then query that block intact and with single faults. The same block is written
 * into resource modules for the file queries, so its offsets and lengths underlie most of the
 * later expectations. The remaining tests cover program type detection and language names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rw/RWWString.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinErrors.h"
#include "win32/WinLastError.h"
#include "win32/WinRegistry.h"
#include "win32/WinResourceFile.h"
#include "win32/WinVersion.h"

namespace {

class WinVersionTest : public ::testing::Test {
 protected:
  // Stores one DWORD under the key the version calls read their overrides from. The ASSERT macros
  // return only from this helper, so a failed write is reported but the calling test goes on.
  void Override(const char16_t* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZrStandIn\\Version", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // googletest builds a new fixture for each test, so this member is set up before the body runs
  // and destroyed after it.
  ScopedSettingsRoot root_;
};

TEST_F(WinVersionTest, ReportsWindows2000ByDefault) {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(info.dwMajorVersion, 5u);
  EXPECT_EQ(info.dwMinorVersion, 0u);
  EXPECT_EQ(info.dwBuildNumber, 2195u);
  // The packed form holds the build in the high word, the minor version in the next byte and the
  // major version in the lowest: 2195 is 0x0893, then 00, then 05.
  EXPECT_EQ(GetVersion(), 0x08930005u);
}

TEST_F(WinVersionTest, RefusesOtherRecordSizes) {
  // The buffer really is 552 bytes long, so the refusal rests on the size field alone. It starts
  // zeroed, so a major version of 0 afterwards shows that the field was not filled in.
  alignas(OSVERSIONINFOW) unsigned char large[552] = {};
  auto* info = reinterpret_cast<OSVERSIONINFOW*>(large);
  info->dwOSVersionInfoSize = 552;
  EXPECT_FALSE(GetVersionExW(info));
  EXPECT_EQ(info->dwMajorVersion, 0u);
  EXPECT_FALSE(GetVersionExW(nullptr));
}

TEST_F(WinVersionTest, RegistryOverridesTheReportedSystem) {
  Override(u"PlatformId", VER_PLATFORM_WIN32_WINDOWS);
  Override(u"MajorVersion", 4);
  Override(u"MinorVersion", 10);
  // The build number carries 4 and 10 (0x04, 0x0A) in its high word. GetVersionExW must hand back
  // the whole value, not just the low word.
  Override(u"BuildNumber", 0x40A0B22);
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
  EXPECT_EQ(info.dwBuildNumber, 0x40A0B22u);
  // Minor 10 is 0x0A and major 4 is 0x04, giving 0x0A04 in the low word.
  EXPECT_EQ(GetVersion(), 0x80000A04u) << "not NT: top bit set, no build";

  // A nonzero value makes the call fail even though the record size is right and the other
  // overrides are still in place.
  Override(u"VersionExFails", 1);
  EXPECT_FALSE(GetVersionExW(&info));
}

}  // namespace

namespace {

// Little-endian bytes written field by field, the way the published layout
// describes a version block; lengths and padding are given by hand.
class BlockBytes {
 public:
  // Emits the low byte first whatever the host's byte order. Returning the object lets a node be
  // written as one chain.
  BlockBytes& Word(uint16_t value) {
    bytes_.push_back(static_cast<uint8_t>(value));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
    return *this;
  }
  // The low word goes first, so 0x00010002 becomes 02 00 01 00.
  BlockBytes& Dword(uint32_t value) { return Word(static_cast<uint16_t>(value)).Word(value >> 16); }
  // An ASCII key as UTF-16 with its terminating zero.
  BlockBytes& Key(const char* key) {
    for (const char* c = key; *c != 0; ++c) Word(static_cast<uint16_t>(*c));
    return Word(0);
  }
  // Nothing is aligned automatically: the caller gives the number of zero bytes that brings the
  // next item to a multiple of four.
  BlockBytes& Pad(size_t count) {
    bytes_.insert(bytes_.end(), count, 0);
    return *this;
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// File version 1.2.3.4, product version 5.6.7.8, translation 0x0409 / 1252
// and one string, FileVersion "1.2". Offsets: root 0, StringFileInfo 92,
// string table 128, string 152, VarFileInfo 192, Translation 224, end 260.
std::vector<uint8_t> HandBuiltBlock() {
  // Each node opens with three words: its whole length, its value's length and its type, 1 for
  // text or 0 for binary. A length includes the node's children, so StringFileInfo's 100 runs from
  // 92 to 192. Adding or resizing a node means correcting the lengths of all its parents, the
  // padding and the offsets used by the tests below.
  BlockBytes b;
  b.Word(260).Word(52).Word(0).Key("VS_VERSION_INFO").Pad(2);  // root, fixed record at 40
  // The fixed record is 13 dwords, which gives the 52 bytes named in the root's head and ends at
  // 92.
  b.Dword(0xFEEF04BD).Dword(0x00010000);                       // signature, record version
  b.Dword(0x00010002).Dword(0x00030004);                       // file version
  b.Dword(0x00050006).Dword(0x00070008);                       // product version
  b.Dword(0x3F).Dword(0).Dword(0x00040004).Dword(2).Dword(0);  // flags, NT 32-bit, library
  b.Dword(0).Dword(0);                                         // no date
  b.Word(100).Word(0).Word(1).Key("StringFileInfo").Pad(0);    // 92, children at 128
  b.Word(64).Word(0).Word(1).Key("040904E4");                  // 128, children at 152
  // The value length 4 counts UTF-16 units, "1.2" and its zero, which take 8 bytes. The 4 in the
  // Translation node below counts bytes.
  b.Word(40).Word(4).Word(1).Key("FileVersion").Pad(2);        // 152, value at 184
  b.Word('1').Word('.').Word('2').Word(0);                     // ends at 192
  b.Word(68).Word(0).Word(1).Key("VarFileInfo").Pad(2);        // 192, children at 224
  b.Word(36).Word(4).Word(0).Key("Translation").Pad(2);        // 224, value at 256
  // The language comes before the code page, and 0x04E4 is 1252. The string table's key 040904E4
  // spells the same pair in hexadecimal.
  b.Word(0x0409).Word(0x04E4);                                 // ends at 260
  return b.Bytes();
}

// The encoder's input for the block above. The two describe the same content and must be changed
// together, because the encoder's output is compared byte for byte.
WinVersionResource HandBuiltResource() {
  WinVersionResource resource;
  const uint16_t file[4] = {1, 2, 3, 4}, product[4] = {5, 6, 7, 8};
  std::copy(file, file + 4, resource.fileVersion);
  std::copy(product, product + 4, resource.productVersion);
  resource.language = 0x0409;
  resource.codePage = 1252;
  resource.strings = {{u"FileVersion", u"1.2"}};
  return resource;
}

std::u16string QueryText(const std::vector<uint8_t>& block, const char16_t* path) {
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), path, &value, &length)) return u"<none>";
  return std::u16string(static_cast<const char16_t*>(value));
}

TEST(WinVersionBlockTest, EncoderWritesThePublishedLayout) {
  // Checks the hand count first, so that a slip in the fixture is not taken for an encoder error.
  ASSERT_EQ(HandBuiltBlock().size(), 260u);
  EXPECT_EQ(WinEncodeVersionBlock(HandBuiltResource()), HandBuiltBlock());

  // A source line makes the same record, as resource type 16, ID 1.
  WinResourceTable table;
  std::string error;
  ASSERT_TRUE(WinParseResourceSource(
      "version 1.2.3.4 5.6.7.8 0x0409 1252\nversionstring \"FileVersion\" \"1.2\"\n", &table,
      &error))
      << error;
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.at({16, 1}), HandBuiltBlock());
}

TEST(WinVersionBlockTest, QueriesReachEachValue) {
  // Exactly the block's size, so a read past it is an address error.
  const std::vector<uint8_t> block = HandBuiltBlock();
  void* value = nullptr;
  UINT length = 0;

  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
  // The answer points into the caller's block instead of to a copy, so tests can check it as an
  // offset. It is valid only as long as the block is.
  EXPECT_EQ(static_cast<uint8_t*>(value) - block.data(), 40);
  EXPECT_EQ(length, 52u);
  VS_FIXEDFILEINFO fixed;
  // Copying the record out avoids reading it through a pointer into a byte vector.
  std::memcpy(&fixed, value, sizeof fixed);
  EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed.dwProductVersionLS, 0x00070008u);

  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
  EXPECT_EQ(static_cast<uint8_t*>(value) - block.data(), 256);
  EXPECT_EQ(length, 4u) << "bytes for a binary value";

  ASSERT_TRUE(
      VerQueryValueW(block.data(), u"\\StringFileInfo\\040904E4\\FileVersion", &value, &length));
  EXPECT_EQ(static_cast<uint8_t*>(value) - block.data(), 184);
  EXPECT_EQ(length, 4u) << "units for a text value, its terminator included";

  struct Case {
    const char* edge;
    const char16_t* path;
    std::u16string text;
  };
  // A path is matched one whole component at a time: empty components are skipped, case is
  // ignored, and a component that matches no child, or goes on below a string, ends the search.
  const Case cases[] = {
      {"keys ignore ASCII case", u"\\stringfileinfo\\040904e4\\FILEVERSION", u"1.2"},
      {"repeated separators", u"\\\\StringFileInfo\\040904E4\\\\FileVersion", u"1.2"},
      {"no leading separator", u"StringFileInfo\\040904E4\\FileVersion", u"1.2"},
      {"missing string", u"\\StringFileInfo\\040904E4\\ProductName", u"<none>"},
      {"other translation", u"\\StringFileInfo\\040704E4\\FileVersion", u"<none>"},
      {"a key's prefix", u"\\StringFileInfo\\040904E4\\File", u"<none>"},
      {"past a leaf", u"\\StringFileInfo\\040904E4\\FileVersion\\x", u"<none>"},
  };
  for (const Case& c : cases) EXPECT_EQ(QueryText(block, c.path), c.text) << c.edge;
}

TEST(WinVersionBlockTest, EmptyStringsAndTheEncodersLimits) {
  WinVersionResource resource = HandBuiltResource();
  // The empty string comes first, so the look-up of ProductName has to step over a node without
  // text to reach the next one.
  resource.strings = {{u"Comments", u""}, {u"ProductName", u"Office printer driver"}};
  const std::vector<uint8_t> block = WinEncodeVersionBlock(resource);
  void* value = nullptr;
  // A start value other than 0 shows that the call itself stored the zero length.
  UINT length = 7;
  ASSERT_TRUE(
      VerQueryValueW(block.data(), u"\\StringFileInfo\\040904E4\\Comments", &value, &length));
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(*static_cast<const char16_t*>(value), u'\0') << "an empty text, inside the block";
  EXPECT_EQ(QueryText(block, u"\\StringFileInfo\\040904E4\\ProductName"), u"Office printer driver");

  // 40000 units are 80000 bytes, more than the 65535 a length word can hold. The encoder answers
  // with an empty vector instead of a block with wrapped lengths.
  resource.strings = {{u"Comments", std::u16string(40000, u'x')}};
  EXPECT_TRUE(WinEncodeVersionBlock(resource).empty()) << "lengths are 16 bits";
}

// Each fault is made in the hand-built block; the look-up answers FALSE and
// leaves the caller's outputs alone (address errors would stop the test).
TEST(WinVersionBlockTest, MalformedBlocksAreRefused) {
  // `bytes` overwrite the block from `offset` on, and `path` is a query that has to meet the
  // damage.
  struct Case {
    const char* edge;
    size_t offset;
    std::vector<uint8_t> bytes;
    const char16_t* path;
  };
  const char16_t* kString = u"\\StringFileInfo\\040904E4\\FileVersion";
  const char16_t* kTranslation = u"\\VarFileInfo\\Translation";
  // Offsets are those of the hand-built block. A string length of 48 at 152 ends at 200, past its
  // table's end at 192; a table length of 0xC8 at 92 ends at 292, past 260. A text length of 20
  // units needs 40 bytes from 184, and a binary length of 5 runs from 256 to 261. The x units at
  // 252 replace the key's zero and the padding, and no zero unit follows before the end. In the
  // last row the search must step over StringFileInfo, whose length of 3 is shorter than a head.
  const Case cases[] = {
      {"string length past its table's end", 152, {48, 0}, kString},
      {"table length past the root's end", 92, {0xC8, 0}, kString},
      {"root length below a head", 0, {4, 0}, kString},
      {"odd node length", 152, {41, 0}, kString},
      {"text value past its node", 154, {20, 0}, kString},
      {"text value without a terminator", 190, {'x', 0}, kString},
      {"key without a terminator", 252, {'x', 0, 'x', 0}, kTranslation},
      {"unknown value type", 156, {2, 0}, kString},
      {"binary value past its node", 226, {5, 0}, kTranslation},
      {"root key is not the version root", 6, {'W', 0}, kTranslation},
      {"fixed record without its signature", 40, {0xBE, 0x04}, u"\\"},
      {"fixed record of another size", 2, {48, 0}, u"\\"},
      {"sibling before the wanted one is damaged", 92, {3, 0}, kTranslation},
  };
  for (const Case& c : cases) {
    // A fresh block for each row keeps the faults from adding up.
    std::vector<uint8_t> block = HandBuiltBlock();
    std::copy(c.bytes.begin(), c.bytes.end(), block.begin() + static_cast<ptrdiff_t>(c.offset));
    // Recognisable start values: if either one changes, the refused call wrote to its outputs.
    void* value = &block;
    UINT length = 99;
    EXPECT_FALSE(VerQueryValueW(block.data(), c.path, &value, &length)) << c.edge;
    EXPECT_EQ(value, &block) << c.edge;
    EXPECT_EQ(length, 99u) << c.edge;
  }
}

class WinVersionFileTest : public ::testing::Test {
 protected:
  // The temporary stream is destroyed at the end of its statement, which flushes and closes the
  // file before the path is handed to a reader.
  std::u16string Write(const char* name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path path = directory_.Path() / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return RWUtf8ToUtf16(path.string());
  }
  // Every module gets a string resource, so one written with a null `version` is still a module
  // with content and only its version record is absent.
  std::u16string WriteModule(const char* name, const std::vector<uint8_t>* version) {
    WinResourceTable table;
    table[{kWinResourceString, 7}] = {'a', 0};
    if (version != nullptr) table[{kWinResourceVersion, 1}] = *version;
    return Write(name, WinWriteResourceFile(table));
  }
  ScopedTemporaryDirectory directory_;
};

TEST_F(WinVersionFileTest, ReadsTheBlockOfAResourceModule) {
  const std::vector<uint8_t> block = HandBuiltBlock();
  const std::u16string path = WriteModule("module.res", &block);
  // Starts at 5 to show that the call sets the handle to 0.
  DWORD handle = 5;
  ASSERT_EQ(GetFileVersionInfoSizeW(path.c_str(), &handle), 260u);
  EXPECT_EQ(handle, 0u);

  // One byte less than the block needs. The 0xAA fill would reveal a partial copy.
  std::vector<uint8_t> copy(259, 0xAA);
  SetLastError(0);
  EXPECT_FALSE(GetFileVersionInfoW(path.c_str(), 0, 259, copy.data())) << "short buffer";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(copy[0], 0xAA) << "nothing copied";
  copy.assign(260, 0);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, 260, copy.data()));
  EXPECT_EQ(copy, block);
  EXPECT_EQ(QueryText(copy, u"\\StringFileInfo\\040904E4\\FileVersion"), u"1.2");
}

TEST_F(WinVersionFileTest, FilesWithoutABlockAnswerZeroWithAReason) {
  std::vector<uint8_t> tooLong = HandBuiltBlock();
  tooLong[0] = 5;  // root length 261 of 260 bytes
  tooLong[1] = 1;
  struct Case {
    const char* edge;
    std::u16string path;
    LONG error;
  };
  const Case cases[] = {
      {"missing file", RWUtf8ToUtf16((directory_.Path() / "missing.res").string()),
       ERROR_FILE_NOT_FOUND},
      {"not a resource module", Write("text.txt", {'h', 'i'}), ERROR_RESOURCE_DATA_NOT_FOUND},
      {"a module without a version", WriteModule("plain.res", nullptr),
       ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"root longer than the record", WriteModule("long.res", &tooLong), ERROR_INVALID_DATA},
  };
  // Both calls must give the same reason. The last error is cleared before each, so the second
  // cannot pass on what the first left behind.
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(c.path.c_str(), nullptr), 0u) << c.edge;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << c.edge;
    // 300 bytes would hold the 260-byte block, so a short buffer cannot be the cause of these
    // failures.
    uint8_t data[300] = {};
    SetLastError(0);
    EXPECT_FALSE(GetFileVersionInfoW(c.path.c_str(), 0, sizeof data, data)) << c.edge;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << c.edge;
  }
}

TEST_F(WinVersionFileTest, BinaryTypeNamesProgramsOnly) {
  DWORD type = 99;
  ASSERT_TRUE(GetBinaryTypeW(RWUtf8ToUtf16(ZR_LAUNCH_PROGRAM).c_str(), &type));
  EXPECT_EQ(type, SCS_64BIT_BINARY);

  struct Case {
    const char* edge;
    std::u16string path;
    LONG error;
  };
  const std::vector<uint8_t> block = HandBuiltBlock();
  // The shared library is an ELF file too, so the ELF signature alone must not be enough to count
  // as a program. The six-byte file has the signature but ends before the rest of the header.
  const Case cases[] = {
      {"shared library", RWUtf8ToUtf16(ZR_TEST_ADDON_DIR "/zrtestaddon.so"), ERROR_BAD_EXE_FORMAT},
      {"resource module", WriteModule("module.res", &block), ERROR_BAD_EXE_FORMAT},
      {"ELF head alone", Write("head.bin", {0x7F, 'E', 'L', 'F', 2, 1}), ERROR_BAD_EXE_FORMAT},
      {"missing file", RWUtf8ToUtf16((directory_.Path() / "missing").string()),
       ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // Set again for each row, so the check for 99 shows that a refused call leaves the type alone.
    type = 99;
    SetLastError(0);
    EXPECT_FALSE(GetBinaryTypeW(c.path.c_str(), &type)) << c.edge;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << c.edge;
    EXPECT_EQ(type, 99u) << c.edge;
  }
}

TEST(WinVersionLanguageTest, NamesLanguagesAndCutsToTheBuffer) {
  char16_t buffer[64];
  // On success the count leaves out the terminator: the name has 23 characters.
  EXPECT_EQ(VerLanguageNameW(0x0409, buffer, 64), 23u);
  EXPECT_EQ(std::u16string(buffer), u"English (United States)");
  EXPECT_EQ(VerLanguageNameW(0x0407, buffer, 64), 16u);
  EXPECT_EQ(std::u16string(buffer), u"German (Germany)");
  // 0x10409 has the known language 0x0409 in its low 16 bits, so this row fails if the identifier
  // is cut to a word before the look-up.
  for (const DWORD unknown : {0x0000u, 0x1234u, 0x10409u}) {
    EXPECT_EQ(VerLanguageNameW(unknown, buffer, 64), 16u) << unknown;
    EXPECT_EQ(std::u16string(buffer), u"Language Neutral") << unknown;
  }
  // Eight units hold the seven letters of "English" and a zero. When the name is cut, the answer
  // is 24, the 23 characters plus the terminator, so a caller can tell truncation by a result
  // larger than its buffer.
  EXPECT_EQ(VerLanguageNameW(0x0409, buffer, 8), 24u) << "the size the whole name needs";
  EXPECT_EQ(std::u16string(buffer), u"English");
  // A null buffer of size 0 asks only for the needed size.
  EXPECT_EQ(VerLanguageNameW(0x0409, nullptr, 0), 24u);
}

}  // namespace
