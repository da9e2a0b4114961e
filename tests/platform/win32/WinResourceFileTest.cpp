// The resource module: its readable source, the data file's bytes, and the
// loader handing the file out as a module without code whose strings
// LoadStringW reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ScopedEnvironment.h"
#include "win32/WinDib.h"
#include "win32/WinLoader.h"
#include "win32/WinResourceFile.h"

namespace {

// Checks the resource format from three sides: the parser of the readable source, the writer and
// reader of the binary file, and the loader that serves such a file as a module. Source text
// becomes a table keyed by type and ID, the table becomes bytes, and reading those bytes back must
// give an equal table. Refused input must leave the output table empty, and the parser's error
// must start with the faulty line. The module tests write real files into a temporary folder that
// ZR_DRIVER_DIR points to, then go through LoadLibraryW, LoadStringW and FreeLibrary.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int value : values) bytes.push_back(static_cast<uint8_t>(value));
  return bytes;
}

TEST(WinResourceFileTest, SourceBecomesTheDocumentedBytes) {
  // Out of order in the source, in ID order in the file; escapes resolved,
  // the text UTF-16 without a terminator.
  const std::string source =
      "# comment\n"
      "\n"
      "  string 513 \"\xC3\xA9\\n\"\r\n"
      "string 2 \"a\\\"\\\\\\t\"\n";
  WinResourceTable table;
  std::string error;
  ASSERT_TRUE(WinParseResourceSource(source, &table, &error)) << error;
  // Numbers are little-endian: ID 513 is 0x0201, stored as 1, 2. Each record has a type, an ID and
  // a length in bytes, not characters, so the four UTF-16 units of string 2 give 8. The source's
  // UTF-8 pair C3 A9 becomes the single unit 0x00E9.
  const std::vector<uint8_t> expected = Bytes({
      'Z', 'R', 'R', 'S', 1, 0, 0, 0, 2,    0, 0,    0,                    // head, two records
      6,   0,   2,   0,   8, 0, 0, 0, 'a',  0, '"',  0, '\\', 0, '\t', 0,  // string 2
      6,   0,   1,   2,   4, 0, 0, 0, 0xE9, 0, '\n', 0,                    // string 513
  });
  const std::vector<uint8_t> file = WinWriteResourceFile(table);
  EXPECT_EQ(file, expected);

  WinResourceTable read;
  ASSERT_TRUE(WinReadResourceFile(file.data(), file.size(), &read));
  EXPECT_EQ(read, table);
}

// Each source breaks one rule. Where the fault is on a later line, the lines before it are valid,
// which shows that the reported number counts comment lines too.
TEST(WinResourceFileTest, MalformedSourcesNameTheirLine) {
  struct Case {
    const char* edge;
    const char* source;
    const char* line;
  };
  const Case cases[] = {
      {"ID 0", "string 0 \"x\"\n", "line 1"},
      {"ID past 16 bits", "# c\nstring 65536 \"x\"\n", "line 2"},
      {"no ID", "string \"x\"\n", "line 1"},
      {"unclosed text", "string 1 \"x\n", "line 1"},
      {"unknown escape", "string 1 \"\\q\"\n", "line 1"},
      {"text after the quote", "string 1 \"x\" y\n", "line 1"},
      {"another keyword", "dialog 1 \"x\"\n", "line 1"},
      {"an ID twice", "string 7 \"x\"\nstring 7 \"y\"\n", "line 2"},
      {"version part past 16 bits", "version 1.0.65536.0 1.0.0.0 0x0409 1252\n", "line 1"},
      {"version of three parts", "version 1.0.0 1.0.0.0 0x0409 1252\n", "line 1"},
      {"version without a code page", "version 1.0.0.0 1.0.0.0 0x0409\n", "line 1"},
      {"version twice", "version 1.0.0.0 1.0.0.0 0 0\nversion 1.0.0.0 1.0.0.0 0 0\n", "line 2"},
      {"version string before the version", "versionstring \"A\" \"x\"\n", "line 1"},
      {"version string name twice",
       "version 1.0.0.0 1.0.0.0 0 0\nversionstring \"A\" \"x\"\nversionstring \"A\" \"y\"\n",
       "line 3"},
      {"version string without a text", "version 1.0.0.0 1.0.0.0 0 0\nversionstring \"A\"\n",
       "line 2"},
  };
  for (const Case& c : cases) {
    WinResourceTable table;
    std::string error;
    EXPECT_FALSE(WinParseResourceSource(c.source, &table, &error)) << c.edge;
    // rfind with position 0 can match only at the start, so this is a prefix test and the wording
    // after the line number stays free.
    EXPECT_EQ(error.rfind(c.line, 0), 0u) << c.edge << ": " << error;
    // In the repeated-ID case the first line had already parsed, yet nothing of it may remain.
    EXPECT_TRUE(table.empty()) << c.edge;
  }
}

TEST(WinResourceFileTest, DamagedFilesReadAsNothing) {
  WinResourceTable table{{{kWinResourceString, 1}, {'h', 0, 'i', 0}},
                         {{kWinResourceString, 2}, {'o', 0}}};
  // Offsets used below: the head takes bytes 0 to 11, with the version at 4 and the count at 8.
  // Record 1 starts at 12, its length at 16 and its text at 20 to 23; record 2 starts at 24, its
  // ID at 26.
  const std::vector<uint8_t> good = WinWriteResourceFile(table);
  auto with = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> bytes = good;
    bytes[at] = value;
    return bytes;
  };
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
  std::vector<uint8_t> repeated = with(26, 1);  // the second record's ID 2 -> 1
  // Lowering the length to 3 and erasing byte 23 together keeps record 2 right behind the text, so
  // the odd length is the only fault.
  std::vector<uint8_t> odd = good;              // a string of 3 bytes
  odd[16] = 3;
  odd.erase(odd.begin() + 20 + 3);
  const struct {
    const char* edge;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"wrong head", with(0, 'X')},     {"other version", with(4, 2)},
      {"count too large", with(8, 3)},  {"bytes left over", longer},
      {"length past the end", shorter}, {"records out of order", repeated},
      {"string of odd length", odd},
  };
  for (const auto& c : cases) {
    // Starts with a record in it, so that the empty check proves a failed read clears what the
    // caller passed in.
    WinResourceTable read{{{kWinResourceString, 9}, {}}};
    EXPECT_FALSE(WinReadResourceFile(c.bytes.data(), c.bytes.size(), &read)) << c.edge;
    EXPECT_TRUE(read.empty()) << c.edge;
  }
}

TEST(WinResourceFileTest, CursorLinesKeepTheHotSpotBeforeThePicture) {
  // A picture 2 pixels wide and 3 high, handed out by the reader by name.
  WinDibImage picture;
  picture.width = 2;
  picture.height = 3;
  picture.pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
  const std::vector<uint8_t> bmp = WinEncodeBmpFile(picture);
  // Stands in for the disk: any name but hand.bmp fails, which the unreadable file case below
  // relies on.
  const auto reader = [&](const std::string& name, std::vector<uint8_t>* bytes) {
    if (name != "hand.bmp") return false;
    *bytes = bmp;
    return true;
  };
  std::vector<uint8_t> dib;
  std::string why;
  ASSERT_TRUE(WinDibFromBmpFile(bmp, &dib, &why)) << why;

  WinResourceTable table;
  std::string error;
  ASSERT_TRUE(WinParseResourceSource("cursor 11270 \"hand.bmp\" 1 2\n", &table, &error, reader))
      << error;
  // The hot spot comes first as two 16-bit numbers, x = 1 and y = 2, followed by the unchanged
  // DIB.
  std::vector<uint8_t> expected = Bytes({1, 0, 2, 0});
  expected.insert(expected.end(), dib.begin(), dib.end());
  // Must come before the lookup below, since operator[] would insert an empty record for a missing
  // key.
  ASSERT_EQ(table.count({kWinResourceCursor, 11270}), 1u);
  // The inner parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ((table[{kWinResourceCursor, 11270}]), expected);
  const std::vector<uint8_t> file = WinWriteResourceFile(table);
  EXPECT_EQ(file[12], 1) << "record type 1";
  WinResourceTable read;
  ASSERT_TRUE(WinReadResourceFile(file.data(), file.size(), &read));
  EXPECT_EQ(read, table);
  WinCursorResource cursor;
  ASSERT_TRUE(WinDecodeCursor(read[{kWinResourceCursor, 11270}], &cursor));
  EXPECT_EQ(cursor.hotX, 1);
  EXPECT_EQ(cursor.hotY, 2);
  EXPECT_EQ(cursor.dib, dib);

  // Hot spots count from 0, so a picture of 2 by 3 allows x up to 1 and y up to 2; 2 and 3 are the
  // first values refused.
  const struct {
    const char* edge;
    const char* source;
  } refused[] = {
      {"hot spot right of the picture", "cursor 5 \"hand.bmp\" 2 0\n"},
      {"hot spot below the picture", "cursor 5 \"hand.bmp\" 0 3\n"},
      {"no hot spot", "cursor 5 \"hand.bmp\"\n"},
      {"negative hot spot", "cursor 5 \"hand.bmp\" -1 0\n"},
      {"unreadable file", "cursor 5 \"foot.bmp\" 0 0\n"},
      {"an ID twice", "cursor 5 \"hand.bmp\" 0 0\ncursor 5 \"hand.bmp\" 1 1\n"},
  };
  for (const auto& c : refused) {
    WinResourceTable none;
    EXPECT_FALSE(WinParseResourceSource(c.source, &none, &error, reader)) << c.edge;
    EXPECT_EQ(error.rfind(c.edge == refused[5].edge ? "line 2" : "line 1", 0), 0u)
        << c.edge << ": " << error;
    EXPECT_TRUE(none.empty()) << c.edge;
  }

  // A file whose cursor record puts the hot spot outside reads as nothing.
  std::vector<uint8_t> damaged = file;
  // Skips the 12-byte head and the 8-byte record head to reach the low byte of x; 9 lies outside a
  // width of 2.
  damaged[12 + 8] = 9;
  EXPECT_FALSE(WinReadResourceFile(damaged.data(), damaged.size(), &read));
  EXPECT_TRUE(read.empty());
}

class WinResourceModuleTest : public ::testing::Test {
 protected:
  void Write(const char* name, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary, so it is flushed and closed when the statement ends, before a
    // test loads the file.
    std::ofstream(directory_.Path() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // Must be declared before drivers_, whose initializer uses its path; destruction runs in
  // reverse, so the variable goes first.
  ScopedTemporaryDirectory directory_;
  ScopedEnvironmentVariable drivers_{"ZR_DRIVER_DIR", directory_.Path().c_str()};
};

TEST_F(WinResourceModuleTest, LoadStringReadsTheModulesStringsCutToTheBuffer) {
  WinResourceTable table;
  std::string error;
  ASSERT_TRUE(WinParseResourceSource("string 12001 \"Hello\"\nstring 5 \"\"\n", &table, &error));
  Write("strings.res", WinWriteResourceFile(table));
  HMODULE module = LoadLibraryW(u"strings.res");
  ASSERT_NE(module, nullptr);
  // This second load also counts, which is why two FreeLibrary calls are needed below.
  EXPECT_EQ(LoadLibraryW(u"strings.res"), module) << "one module for one file";
  EXPECT_EQ(GetProcAddress(module, "DllMain"), nullptr) << "no code";

  char16_t buffer[8];
  EXPECT_EQ(LoadStringW(module, 12001, buffer, 8), 5);
  EXPECT_EQ(std::u16string(buffer), u"Hello");
  EXPECT_EQ(LoadStringW(module, 12001, buffer, 4), 3) << "cut to size - 1 and terminated";
  EXPECT_EQ(std::u16string(buffer), u"Hel");
  // A marker that shows a missing string still writes a terminator instead of leaving old text.
  buffer[0] = u'#';
  EXPECT_EQ(LoadStringW(module, 12002, buffer, 8), 0) << "missing";
  EXPECT_EQ(buffer[0], u'\0');
  // Returns 0 just as a missing string does, so the result alone cannot tell the two apart.
  EXPECT_EQ(LoadStringW(module, 5, buffer, 8), 0) << "empty";
  EXPECT_EQ(LoadStringW(module, 12001, buffer, 0), 0);
  EXPECT_EQ(LoadStringW(nullptr, 12001, buffer, 8), 0);

  std::vector<char16_t> path(512);
  const DWORD length = GetModuleFileNameW(module, path.data(), 512);
  EXPECT_EQ(std::filesystem::path(std::u16string(path.data(), length)),
            directory_.Path() / "strings.res");

  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(LoadStringW(module, 12001, buffer, 8), 5) << "one load is still held";
  EXPECT_TRUE(FreeLibrary(module));
  // The count is already used up, so a further release must report failure.
  EXPECT_FALSE(FreeLibrary(module));
  EXPECT_EQ(LoadStringW(module, 12001, buffer, 8), 0) << "released";
}

TEST_F(WinResourceModuleTest, ADamagedFileDoesNotLoad) {
  std::vector<uint8_t> bytes = WinWriteResourceFile({{{kWinResourceString, 1}, {'x', 0}}});
  // The count in the head still says one record, so this byte is left over and the whole file is
  // refused.
  bytes.push_back(0);
  Write("damaged.res", bytes);
  EXPECT_EQ(LoadLibraryW(u"damaged.res"), nullptr);
}

}  // namespace
