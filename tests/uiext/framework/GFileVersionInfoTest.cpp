// The version reader over resource modules: the driver's own zruiext.res,
// modules with hand-made blocks of two translations, and modules whose block
// is missing or does not parse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rw/RWWString.h"
#include "tests/support/ScopedEnvironment.h"
#include "uiext/framework/GFileVersionInfo.h"
#include "win32/WinLoader.h"
#include "win32/WinResourceFile.h"

namespace {

// A node of a version block written for a test: the lengths and padding are
// worked out as the published layout lays them out.
struct Node {
  // ASCII only: Append widens each char to one 16-bit unit.
  std::string key;
  // 1 marks a text value, 0 a binary one.
  uint16_t type = 1;
  std::vector<uint8_t> value;
  // Kept apart from value.size() because the unit depends on the type: characters for text, bytes
  // for binary data. It also lets a test state a length that differs from the bytes present.
  uint16_t valueLength = 0;
  std::vector<Node> children;
};

Node MakeNode(const std::string& key, uint16_t type = 1) {
  Node node;
  node.key = key;
  node.type = type;
  return node;
}

// Low byte first, as the format stores words: 0x04E4 becomes E4 04.
void Put16(std::vector<uint8_t>* out, uint16_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

void Append(std::vector<uint8_t>* out, const Node& node) {
  const size_t start = out->size();
  // Placeholder for the node's length, which is known only once the children are written; the last
  // two statements fill it in.
  Put16(out, 0);
  Put16(out, node.valueLength);
  Put16(out, node.type);
  for (const char c : node.key) Put16(out, static_cast<uint16_t>(c));
  // Ends the key. The padding after it puts the value on a 4-byte boundary.
  Put16(out, 0);
  while (out->size() % 4 != 0) out->push_back(0);
  out->insert(out->end(), node.value.begin(), node.value.end());
  // Padding comes before each child and not after it, so it counts towards the parent's length and
  // not towards the length of the child before.
  for (const Node& child : node.children) {
    while (out->size() % 4 != 0) out->push_back(0);
    Append(out, child);
  }
  (*out)[start] = static_cast<uint8_t>(out->size() - start);
  (*out)[start + 1] = static_cast<uint8_t>((out->size() - start) >> 8);
}

Node Text(const std::string& key, const std::string& text) {
  Node node = MakeNode(key);
  for (const char c : text) Put16(&node.value, static_cast<uint16_t>(c));
  Put16(&node.value, 0);
  node.valueLength = static_cast<uint16_t>(text.size() + 1);
  return node;
}

// Translations 0x0409 / 1252 and 0x0407 / 1252, each with its string table,
// and a fixed record of file version 1.2.3.4.
std::vector<uint8_t> TwoTranslationBlock(std::vector<uint8_t> translations = {
                                             0x09, 0x04, 0xE4, 0x04, 0x07, 0x04, 0xE4, 0x04}) {
  // Type 0, since the root's value is the binary fixed record.
  Node root = MakeNode("VS_VERSION_INFO", 0);
  // Signature, structure version, then the file version in two halves: 1.2 is 0x00010002 and 3.4
  // is 0x00030004.
  for (const uint32_t field : {0xFEEF04BDu, 0x00010000u, 0x00010002u, 0x00030004u}) {
    // Low word first, which with Put16 gives a little-endian 32-bit field: 0xFEEF04BD is stored as
    // BD 04 EF FE.
    Put16(&root.value, static_cast<uint16_t>(field));
    Put16(&root.value, static_cast<uint16_t>(field >> 16));
  }
  // The fixed record is 13 fields of 4 bytes; those not filled above are zero.
  root.value.resize(52, 0);
  root.valueLength = 52;
  Node strings = MakeNode("StringFileInfo");
  // The table's key is the language followed by the code page, in hex: 0409 and 04E4, which is
  // 1252.
  Node english = MakeNode("040904E4");
  english.children = {Text("FileVersion", "1.2.3.4"), Text("ProductName", "Office printer"),
                      Text("Comments", "")};
  // The terminator's bytes stay in the value but the stated length is 0. The reader has to report
  // such a string as found and empty, not as missing.
  english.children.back().valueLength = 0;
  Node german = MakeNode("040704E4");
  german.children = {Text("FileVersion", "1.2.3.4 (de)")};
  strings.children = {english, german};
  Node translation = MakeNode("Translation", 0);
  translation.value = translations;
  // Binary data, so this length is in bytes: 8 for two pairs of language and code page.
  translation.valueLength = static_cast<uint16_t>(translations.size());
  Node vars = MakeNode("VarFileInfo");
  vars.children = {translation};
  // VarFileInfo goes last, which puts the translation table at the very end of the block. The
  // damaged-block test counts back from there.
  root.children = {strings, vars};
  std::vector<uint8_t> block;
  Append(&block, root);
  return block;
}

class GFileVersionInfoTest : public ::testing::Test {
 protected:
  // A resource module holding one string and, when given, the version block.
  RWWString WriteModule(const char* name, const std::vector<uint8_t>* block) {
    WinResourceTable table;
    // Present in every module, so a module without a version block is still a valid, non-empty
    // resource file.
    table[{kWinResourceString, 7}] = {'a', 0};
    if (block != nullptr) table[{kWinResourceVersion, 1}] = *block;
    const std::vector<uint8_t> bytes = WinWriteResourceFile(table);
    const std::filesystem::path path = directory_.Path() / name;
    // The stream is a temporary: it is closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return RWWString(RWUtf8ToUtf16(path.string()));
  }

  static std::string Get(int32_t (GFileVersionInfo::*getter)(RWWString&) const,
                         const GFileVersionInfo& info) {
    RWWString text(u"stale");
    const int32_t found = (info.*getter)(text);
    return (found ? "" : "<none>") + RWUtf16ToUtf8(text.str());
  }

  ScopedTemporaryDirectory directory_;
};

TEST_F(GFileVersionInfoTest, TheDriversResourceModuleIsUsEnglishWithCodePage1252) {
  const std::filesystem::path built = std::filesystem::path(ZR_UIEXT_LIBRARY).parent_path();
  // Set before LoadLibraryW, which is given a bare file name and finds the module through this
  // directory.
  ScopedEnvironmentVariable drivers("ZR_DRIVER_DIR", built.c_str());
  HMODULE module = LoadLibraryW(u"zruiext.res");
  ASSERT_NE(module, nullptr);
  GFileVersionInfo info(module);
  // Freed before the first query: the reader must work from its own copy of the block, not from
  // the mapped module.
  FreeLibrary(module);
  ASSERT_TRUE(info.IsLoaded());
  // Only a module handle was passed in, so the reader has worked out the path from it.
  EXPECT_EQ(RWUtf16ToUtf8(info.GetPath().str()), (built / "zruiext.res").string());
  EXPECT_EQ(info.GetTranslationCount(), 1u);
  EXPECT_EQ(info.GetCurrentTranslation(), GVersionTranslation(0x0409, 1252));
  EXPECT_EQ(info.GetBinaryKind(), GFileVersionInfo::kKind32Bit) << "a module without code";
  EXPECT_TRUE(info.Is32Bit());

  RWWString name;
  EXPECT_EQ(info.GetCurrentTranslation().CodePageName(name), 1);
  EXPECT_EQ(name.str(), u"Windows, Multilingual");
  EXPECT_EQ(info.GetCurrentTranslation().LanguageName(name), 1);
  EXPECT_EQ(name.str(), u"English (United States)");

  VS_FIXEDFILEINFO fixed{};
  ASSERT_EQ(info.GetFixedInfo(fixed), 1);
  EXPECT_EQ(fixed.dwSignature, VS_FFI_SIGNATURE);
  // The pointer and the filled-in copy must describe the same record.
  EXPECT_EQ(info.GetFixedInfoPointer()->dwFileVersionMS, fixed.dwFileVersionMS);
  EXPECT_EQ(Get(&GFileVersionInfo::GetOriginalFilename, info), "zruiext.res");
  EXPECT_EQ(Get(&GFileVersionInfo::GetLegalTrademarks, info), "<none>") << "not in the module";
}

TEST_F(GFileVersionInfoTest, StringsFollowTheSelectedTranslation) {
  const std::vector<uint8_t> block = TwoTranslationBlock();
  GFileVersionInfo info(WriteModule("two.res", &block));
  ASSERT_TRUE(info.IsLoaded());
  EXPECT_EQ(info.GetTranslationCount(), 2u);
  EXPECT_EQ(info.GetCurrentTranslationIndex(), 0u);
  // "\StringFileInfo\040904E4\FileVersion" for 0x0409 / 1252.
  EXPECT_EQ(Get(&GFileVersionInfo::GetFileVersion, info), "1.2.3.4");
  EXPECT_EQ(Get(&GFileVersionInfo::GetProductName, info), "Office printer");
  EXPECT_EQ(Get(&GFileVersionInfo::GetComments, info), "") << "found, of length 0";
  EXPECT_EQ(Get(&GFileVersionInfo::GetSpecialBuild, info), "<none>");

  // At the count, or below 0: refused, the current translation stays.
  EXPECT_EQ(info.SelectTranslation(2), 0);
  EXPECT_EQ(info.SelectTranslation(-1), 0);
  EXPECT_EQ(info.GetCurrentTranslation(), GVersionTranslation(0x0409, 1252));
  EXPECT_EQ(info.SelectTranslation(1), 1);
  EXPECT_EQ(info.GetCurrentTranslationIndex(), 1u);
  EXPECT_EQ(info.GetCurrentTranslation(), GVersionTranslation(0x0407, 1252));
  EXPECT_EQ(Get(&GFileVersionInfo::GetFileVersion, info), "1.2.3.4 (de)");
  // Only the 040904E4 table has a ProductName. A string missing from the selected table is not
  // looked up in another one.
  EXPECT_EQ(Get(&GFileVersionInfo::GetProductName, info), "<none>");

  GVersionTranslation pair;
  EXPECT_EQ(info.GetTranslation(pair, 0), 1);
  EXPECT_EQ(pair, GVersionTranslation(0x0409, 1252));
  // Here -1 means the current translation, whereas SelectTranslation refuses -1.
  EXPECT_EQ(info.GetTranslation(pair, -1), 1) << "the current one";
  EXPECT_EQ(pair, GVersionTranslation(0x0407, 1252));
  EXPECT_EQ(info.GetTranslation(pair, 2), 0);
  EXPECT_EQ(pair, GVersionTranslation(0x0407, 1252)) << "untouched";

  // The record gets the pair asked for and the current translation's strings.
  GVersionStrings record;
  EXPECT_EQ(info.GetAllStrings(record, 0), 1);
  EXPECT_EQ(record.translation, GVersionTranslation(0x0409, 1252));
  EXPECT_EQ(record.fileVersion.str(), u"1.2.3.4 (de)");
  EXPECT_EQ(info.GetAllStrings(record, 2), 0);

  // A copy holds a block of its own.
  GFileVersionInfo copy;
  copy = info;
  // Clearing the source while the copy is in use shows that no block is shared. The selected
  // index, 1, was copied with it.
  info.Clear();
  EXPECT_FALSE(info.IsLoaded());
  ASSERT_TRUE(copy.IsLoaded());
  EXPECT_EQ(copy.GetCurrentTranslationIndex(), 1u);
  EXPECT_EQ(Get(&GFileVersionInfo::GetFileVersion, copy), "1.2.3.4 (de)");
  VS_FIXEDFILEINFO fixed{};
  ASSERT_EQ(copy.GetFixedInfo(fixed), 1);
  EXPECT_EQ(fixed.dwFileVersionLS, 0x00030004u);
  const GFileVersionInfo constructed(copy);
  // The copy constructor has to carry the selection over too, just as the assignment does.
  EXPECT_EQ(constructed.GetCurrentTranslation(), GVersionTranslation(0x0407, 1252));
}

// Without a block, or with one that does not parse, nothing is loaded: the
// current translation is (0, 0), so the watermark font falls back to code
// page 0.
TEST_F(GFileVersionInfoTest, MissingOrDamagedBlocksLoadNothing) {
  std::vector<uint8_t> damaged = TwoTranslationBlock();
  // The table fills the last 8 bytes, with 2 bytes of padding and the key's 2-byte terminator
  // before it. Overwriting the padding here and the terminator at size - 12 makes the key run on
  // into the table, which has no zero word to end it.
  damaged[damaged.size() - 10] = 'x';  // the Translation key loses its terminator
  damaged[damaged.size() - 9] = 0;
  damaged[damaged.size() - 12] = 'x';
  // Two bytes are a language without its code page; a pair takes four.
  const std::vector<uint8_t> shortTable = TwoTranslationBlock({0x09, 0x04});
  const std::vector<uint8_t> noTable = TwoTranslationBlock({});
  struct Case {
    const char* edge;
    RWWString path;
  };
  const Case cases[] = {
      {"module without a version", WriteModule("plain.res", nullptr)},
      {"missing file", RWWString(RWUtf8ToUtf16((directory_.Path() / "none.res").string()))},
      {"translation key without a terminator", WriteModule("damaged.res", &damaged)},
      {"translation table shorter than a pair", WriteModule("short.res", &shortTable)},
      {"empty translation table", WriteModule("empty.res", &noTable)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    GFileVersionInfo info;
    EXPECT_EQ(info.SetPath(c.path), 0);
    EXPECT_FALSE(info.IsLoaded());
    EXPECT_EQ(info.GetTranslationCount(), 0u);
    EXPECT_EQ(info.GetCurrentTranslation(), GVersionTranslation(0, 0));
    EXPECT_EQ(info.GetBinaryKind(), GFileVersionInfo::kKindUnknown);
    EXPECT_EQ(Get(&GFileVersionInfo::GetFileVersion, info), "<none>");
    EXPECT_EQ(info.GetFixedInfoPointer(), nullptr);
    VS_FIXEDFILEINFO fixed{};
    EXPECT_EQ(info.GetFixedInfo(fixed), 0);
    // With a count of 0 even index 0 is out of range.
    EXPECT_EQ(info.SelectTranslation(0), 0);
    GVersionTranslation pair(1, 2);
    EXPECT_EQ(info.GetTranslation(pair, 0), 0);
    GVersionStrings record;
    EXPECT_EQ(info.GetAllStrings(record, 0), 0);
  }
}

TEST(GVersionTranslationTest, CodePagesAndLanguagesAreNamed) {
  struct Case {
    uint16_t codePage;
    int32_t result;
    std::u16string name;
  };
  // Code page 0 has a name of its own, so the (0, 0) translation of an unloaded reader can still
  // be named. 437 and 65001 are valid code pages but not in the list of names.
  const Case cases[] = {
      {1252, 1, u"Windows, Multilingual"},
      {0, 1, u"7-bit ASCII"},
      {1251, 1, u"Windows, Cyrillic (Latin-6?)"},
      {932, 1, u"Windows, Japan (Shift - JIS X-0208)"},
      {437, 0, u""},
      {65001, 0, u""},
  };
  for (const Case& c : cases) {
    // The stale text shows that a failed lookup leaves an empty name behind.
    RWWString name(u"stale");
    EXPECT_EQ(GVersionTranslation(0x0409, c.codePage).CodePageName(name), c.result) << c.codePage;
    EXPECT_EQ(name.str(), c.name) << c.codePage;
  }
  RWWString language;
  EXPECT_EQ(GVersionTranslation(0x0407, 1252).LanguageName(language), 1);
  EXPECT_EQ(language.str(), u"German (Germany)");
  // An unknown language still succeeds, with a neutral name, unlike an unknown code page, which
  // returns 0.
  EXPECT_EQ(GVersionTranslation(0x7777, 1252).LanguageName(language), 1);
  EXPECT_EQ(language.str(), u"Language Neutral");
}

}  // namespace
