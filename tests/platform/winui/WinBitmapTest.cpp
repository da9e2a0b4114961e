// Bitmaps of the resource module: BMP files named by the source, kept as
// packed DIBs, loaded by LoadBitmapW and LoadImageW and shown by a static
// picture control. Pillow, an outside library, makes most of the pictures
// and reads back what the control shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestPrograms.h"
#include "win32/WinDib.h"
#include "win32/WinGdi.h"
#include "win32/WinLoader.h"
#include "win32/WinResourceFile.h"
#include "winui/WinWindows.h"

namespace {

// Takes BMP files through the resource compiler and loader and checks the pixels that come out.
// The small picture from NibbleBmp serves all the tests: the fixture writes it to a folder, a text
// source names it, and BuildModule turns the source into a module that LoadLibraryW opens. The
// first test lets an outside script judge the results, the second checks the calls against known
// colours, and the last works on bytes in memory, spoiling one field at a time.
const std::filesystem::path kPython = "/usr/bin/python3";

// Stores the low bytes of the value, lowest first, as BMP fields are: 9000 (0x2328) over four
// bytes becomes 28 23 00 00. The vector does not grow, so at + bytes must lie within it.
void Put(std::vector<uint8_t>* out, size_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) (*out)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A 5 x 3 picture of 4 bits a pixel, stored top row first, with a 108-byte
// info header, three colours and four bytes between the colour table and
// the rows: what the module keeps must be repacked from all of that.
std::vector<uint8_t> NibbleBmp() {
  // Five pixels of 4 bits take 20 bits, so 3 bytes, padded to 4 for each of the 3 rows. The whole
  // file is 14 + 108 + 12 + 4 + 12 = 150 bytes.
  constexpr size_t kInfo = 108, kTable = 3 * 4, kGap = 4, kRows = 3 * 4;
  std::vector<uint8_t> file(14 + kInfo + kTable + kGap + kRows, 0);
  file[0] = 'B';
  file[1] = 'M';
  Put(&file, 2, static_cast<uint32_t>(file.size()), 4);
  // The rows start at byte 138. A reader that ignored this field and went on after the colour
  // table would begin in the gap, at 134.
  Put(&file, 10, 14 + kInfo + kTable + kGap, 4);
  Put(&file, 14, kInfo, 4);
  Put(&file, 18, 5, 4);
  Put(&file, 22, static_cast<uint32_t>(-3), 4);  // top-down
  Put(&file, 26, 1, 2);
  Put(&file, 28, 4, 2);
  // Zero here would mean all 16 colours that 4 bits can name, but the table holds three.
  Put(&file, 46, 3, 4);  // colours used
  const uint8_t table[kTable] = {0x10, 0x20, 0x30, 0, 0xFF, 0x00, 0x80, 0, 0x00, 0xC0, 0xFF, 0};
  std::copy(table, table + kTable, file.begin() + 14 + kInfo);
  // Each byte holds two pixels, the left one in the high half. The first row, 01 21 00, is colours
  // 0 1 2 1 0 with one half unused; the last, 10 02 20, is 1 0 0 2 2.
  const uint8_t rows[kRows] = {0x01, 0x21, 0x00, 0, 0x22, 0x10, 0x10, 0, 0x10, 0x02, 0x20, 0};
  std::copy(rows, rows + kRows, file.begin() + 14 + kInfo + kTable + kGap);
  return file;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  // The stream is a temporary, so it is flushed and closed when this statement ends and the file
  // can be read at once.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Keeps two folders: one for the pictures and what the tests write out, one for the built module.
// TearDown runs before the members are destroyed, so the module is freed while its folder still
// exists.
class WinBitmapTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(pictures_.Path() / "nibble.bmp", NibbleBmp()); }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }

  // Builds the source into pictures.res in the driver directory and loads it.
  HMODULE BuildModule(const std::string& source) {
    // Resolves the names in a source against the picture folder. Answering false for a file that
    // does not open lets the parser report it with its line.
    const auto readFile = [this](const std::string& name, std::vector<uint8_t>* bytes) {
      std::ifstream file(pictures_.Path() / name, std::ios::binary);
      if (!file) return false;
      bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
      return true;
    };
    WinResourceTable table;
    std::string error;
    // An ASSERT macro returns without a value, so it cannot be used in a function that returns a
    // handle. The caller checks the module instead.
    EXPECT_TRUE(WinParseResourceSource(source, &table, &error, readFile)) << error;
    WriteFile(drivers_.Path() / "pictures.res", WinWriteResourceFile(table));
    // The bare name is looked up through ZR_DRIVER_DIR. TearDown frees only the handle kept here,
    // so a test should call this once.
    module_ = LoadLibraryW(u"pictures.res");
    return module_;
  }

  // Runs the reference script; its errors are kept for the failure message.
  int Reference(std::vector<std::string> arguments) {
    // The first string is the program's own name, as argv[0]; the script and its arguments follow.
    arguments.insert(arguments.begin(), {"python3", ZR_BMP_REFERENCE_SCRIPT});
    return RunProgramCapturingErrors(kPython, arguments, pictures_.Path() / "errors");
  }

  ScopedTemporaryDirectory pictures_;
  ScopedTemporaryDirectory drivers_;
  // Must stay below drivers_, because members are initialised in the order they are declared and
  // this one reads its path.
  ScopedEnvironmentVariable driverDirectory_{"ZR_DRIVER_DIR", drivers_.Path().c_str()};
  HMODULE module_ = nullptr;
};

TEST_F(WinBitmapTest, PicturesComeOutAsAnOutsideDecoderReadsTheirFiles) {
  // Checked first, so that a missing library is reported as such and not as a failing script.
  ASSERT_EQ(RunProgram(kPython, {"python3", "-c", "import PIL"}), 0)
      << "the tests need Debian's python3-pil (scripts/setup.sh installs it)";
  const std::string folder = pictures_.Path().string();
  // The pictures must exist before BuildModule, which reads them while it parses. The fixture has
  // already written nibble.bmp.
  ASSERT_EQ(Reference({"make", folder}), 0) << ReadWholeFile(pictures_.Path() / "errors");
  // Style 0x5000000E is WS_CHILD, WS_VISIBLE and SS_BITMAP; with it the title "#5" names bitmap 5
  // instead of being text.
  HMODULE module = BuildModule(
      "bitmap 1 \"mono.bmp\"\n"
      "bitmap 2 \"palette.bmp\"\n"
      "bitmap 3 \"rgb.bmp\"\n"
      "bitmap 4 \"rgba.bmp\"\n"
      "bitmap 5 \"nibble.bmp\"\n"
      "dialog 10 \"Pictures\" 0 0 100 50\n"
      "control 20 \"static\" 0x5000000E \"#5\" 5 5 20 20\n");
  ASSERT_NE(module, nullptr);

  // After the folder come names in twos, the source and then the picture written from it. They are
  // gathered here so that one run of the script compares all five.
  std::vector<std::string> pairs = {"compare", folder};
  const char* sources[] = {"mono.bmp", "palette.bmp", "rgb.bmp", "rgba.bmp"};
  for (uint16_t id = 1; id <= 4; ++id) {
    HGDIOBJ bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(id));
    ASSERT_NE(bitmap, nullptr) << id;
    WinDibImage image;
    ASSERT_TRUE(WinGetBitmapImage(bitmap, &image));
    const std::string out = "out-" + std::to_string(id) + ".bmp";
    WriteFile(pictures_.Path() / out, WinEncodeBmpFile(image));
    // IDs start at 1 and the array at 0: bitmap 3 pairs rgb.bmp with out-3.bmp.
    pairs.insert(pairs.end(), {sources[id - 1], out});
    EXPECT_TRUE(DeleteObject(bitmap));
  }
  // The picture control shows bitmap 5, which its template names.
  HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(10), nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  WinDibImage shown;
  ASSERT_TRUE(UiGetPicture(GetDlgItem(dialog, 20), &shown));
  WriteFile(pictures_.Path() / "out-5.bmp", WinEncodeBmpFile(shown));
  pairs.insert(pairs.end(), {"nibble.bmp", "out-5.bmp"});
  EXPECT_TRUE(DestroyWindow(dialog));

  EXPECT_EQ(Reference(pairs), 0) << ReadWholeFile(pictures_.Path() / "errors");
}

TEST_F(WinBitmapTest, LoadImageAndThePictureControlFollowTheirRules) {
  // Control 21 names a bitmap that the module lacks. Control 22 has no SS_BITMAP in its style, so
  // its "#5" is plain text.
  HMODULE module = BuildModule(
      "bitmap 5 \"nibble.bmp\"\n"
      "dialog 10 \"Pictures\" 0 0 100 50\n"
      "control 20 \"static\" 0x5000000E \"#5\" 5 5 20 20\n"
      "control 21 \"static\" 0x5000000E \"#6\" 5 30 20 20\n"
      "control 22 \"static\" 0x50000000 \"#5\" 30 5 20 20\n");
  ASSERT_NE(module, nullptr);
  HGDIOBJ bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(5));
  ASSERT_NE(bitmap, nullptr);
  BITMAP info{};
  EXPECT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 5);
  EXPECT_EQ(info.bmHeight, 3);
  // The file has 4 bits a pixel; the loaded bitmap has 32 whatever its source had.
  EXPECT_EQ(info.bmBitsPixel, 32);
  // One byte too little gives 0, not a partly filled structure.
  EXPECT_EQ(GetObjectW(bitmap, sizeof info - 1, &info), 0);
  WinDibImage image;
  ASSERT_TRUE(WinGetBitmapImage(bitmap, &image));
  // Top row: colours 0 1 2 1 0; the colour table is blue, green, red.
  EXPECT_EQ(image.pixels[0], RGB(0x30, 0x20, 0x10));
  // Colour 1 is stored as FF 00 80, so blue is FF, green 00 and red 80.
  EXPECT_EQ(image.pixels[1], RGB(0x80, 0x00, 0xFF));
  EXPECT_EQ(image.pixels[2], RGB(0xFF, 0xC0, 0x00));
  // Index 14 is row 2, column 4 (2 * 5 + 4), the last pixel of 1 0 0 2 2.
  EXPECT_EQ(image.pixels[14], RGB(0xFF, 0xC0, 0x00)) << "bottom right";
  // A memory device context selects it and draws from it.
  HDC memory = CreateCompatibleDC(nullptr);
  // The replaced bitmap is kept so that it can be put back before the contexts and bitmaps are
  // deleted.
  HGDIOBJ stock = SelectObject(memory, bitmap);
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(GetPixel(memory, 4, 2), RGB(0xFF, 0xC0, 0x00));
  HDC copy = CreateCompatibleDC(nullptr);
  // Two columns wider than the picture, so a copy placed at x = 2 fills columns 2 to 6 and leaves
  // 0 and 1 alone. Column 3 then shows the picture's column 1.
  HGDIOBJ wide = CreateBitmap(7, 3, 1, 32, nullptr);
  HGDIOBJ copyStock = SelectObject(copy, wide);
  EXPECT_TRUE(BitBlt(copy, 2, 0, 5, 3, memory, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(copy, 3, 0), RGB(0x80, 0x00, 0xFF)) << "its second pixel";
  EXPECT_EQ(GetPixel(copy, 1, 0), RGB(0, 0, 0)) << "left of it";
  // Both bitmaps are deselected before anything is deleted, since GDI does not delete a bitmap
  // that a context still holds.
  SelectObject(copy, copyStock);
  SelectObject(memory, stock);
  DeleteObject(wide);
  DeleteDC(copy);
  DeleteDC(memory);

  // Sizes of 0 without LR_DEFAULTSIZE ask for the picture's own size, so the last rows fail for
  // their flag, type or ID and not for the size. Type 1 is IMAGE_ICON.
  const struct {
    const char* edge;
    uint16_t id;
    UINT type;
    int cx, cy;
    UINT flags;
    bool loads;
  } images[] = {
      {"its own size", 5, IMAGE_BITMAP, 5, 3, LR_CREATEDIBSECTION, true},
      {"the default size", 5, IMAGE_BITMAP, 0, 0, LR_DEFAULTSIZE, true},
      {"another size: not scaled", 5, IMAGE_BITMAP, 10, 6, 0, false},
      {"shared: never deleted, so refused", 5, IMAGE_BITMAP, 0, 0, LR_SHARED, false},
      {"from a file", 5, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE, false},
      {"an icon", 5, 1, 0, 0, 0, false},
      {"a missing bitmap", 6, IMAGE_BITMAP, 0, 0, 0, false},
  };
  for (const auto& c : images) {
    HANDLE loaded = LoadImageW(module, MAKEINTRESOURCEW(c.id), c.type, c.cx, c.cy, c.flags);
    EXPECT_EQ(loaded != nullptr, c.loads) << c.edge;
    if (loaded != nullptr) DeleteObject(reinterpret_cast<HGDIOBJ>(loaded));
  }

  HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(10), nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  HWND picture = GetDlgItem(dialog, 20);
  const auto shown =
      reinterpret_cast<HGDIOBJ>(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(UiGetPicture(GetDlgItem(dialog, 21), &image)) << "no bitmap 6";
  EXPECT_FALSE(UiGetPicture(GetDlgItem(dialog, 22), &image)) << "not a picture control";
  // A picture set by the program replaces the template's, which the control
  // still deletes; the program's stays the program's.
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP,
                                                   reinterpret_cast<LPARAM>(bitmap))),
            shown);
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0)),
            bitmap);
  EXPECT_TRUE(DestroyWindow(dialog));
  // Succeeds only if destroying the dialog left the program's bitmap alone.
  EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(WinDibTest, BadPicturesAndBitmapLinesAreRefusedWithTheirReason) {
  // Each row overwrites one field of a fresh NibbleBmp and names a part of the message expected
  // for it. The pixel edit hits byte 138, the first of the rows: 0x03 is colours 0 and 3, while
  // the table ends at 2. The last edit moves the rows to 139, so 12 bytes would end at 151 in a
  // file of 150.
  const struct {
    const char* edge;
    size_t at;
    uint32_t value;
    int bytes;
    const char* reason;
  } edits[] = {
      {"not a BMP file", 0, 'X', 1, "not a BMP file"},
      {"16 bits a pixel", 28, 16, 2, "16 bits a pixel"},
      {"run-length compressed", 30, 2, 4, "compression 2"},
      {"no columns", 18, 0, 4, "0 x -3 pixels"},
      {"too tall", 22, 9000, 4, "5 x 9000 pixels"},
      {"two planes", 26, 2, 2, "2 planes"},
      {"more colours than 4 bits name", 46, 17, 4, "17 colours"},
      {"a pixel naming a fourth colour", 14 + 108 + 12 + 4, 0x03, 1, "names colour 3 of 3"},
      {"rows past the end", 10, 14 + 108 + 12 + 5, 4, "ends before"},
  };
  for (const auto& c : edits) {
    std::vector<uint8_t> file = NibbleBmp();
    Put(&file, c.at, c.value, c.bytes);
    // Starts with one byte in it, so that finding it empty shows the failing call cleared it.
    std::vector<uint8_t> dib{1};
    std::string why;
    EXPECT_FALSE(WinDibFromBmpFile(file, &dib, &why)) << c.edge;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.edge << ": " << why;
    EXPECT_TRUE(dib.empty()) << c.edge;
  }
  std::vector<uint8_t> file = NibbleBmp();
  // The byte removed is only padding of the last row, yet the row counts as incomplete without it.
  file.pop_back();
  std::vector<uint8_t> dib;
  std::string why;
  EXPECT_FALSE(WinDibFromBmpFile(file, &dib, &why)) << "one byte short";

  // Serves two files from memory; other names fail as a file that cannot be read would.
  const auto reader = [](const std::string& name, std::vector<uint8_t>* bytes) {
    if (name == "nibble.bmp") *bytes = NibbleBmp();
    if (name == "text.bmp") *bytes = {'h', 'i'};
    return name == "nibble.bmp" || name == "text.bmp";
  };
  // In the first row a valid string comes before the bad line. The table must still be empty
  // afterwards, so a failure leaves no half-parsed source behind.
  const struct {
    const char* source;
    const char* error;
  } lines[] = {
      {"string 1 \"a\"\nbitmap 2 \"missing.bmp\"\n", "line 2: cannot read the bitmap file"},
      {"bitmap 2 \"text.bmp\"\n", "line 1: text.bmp: not a BMP file"},
      {"bitmap 0 \"nibble.bmp\"\n", "line 1: expected bitmap ID"},
      {"bitmap 2 nibble.bmp\n", "line 1: expected bitmap ID"},
      {"bitmap 2 \"nibble.bmp\"\nbitmap 2 \"nibble.bmp\"\n", "line 2: bitmap 2 is given twice"},
  };
  WinResourceTable table;
  std::string error;
  for (const auto& c : lines) {
    EXPECT_FALSE(WinParseResourceSource(c.source, &table, &error, reader)) << c.source;
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the expected text.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_TRUE(table.empty());
  }
  EXPECT_FALSE(WinParseResourceSource("bitmap 2 \"nibble.bmp\"\n", &table, &error))
      << "without a file reader";

  // The file keeps the packed DIB; a record that does not decode makes the
  // file damaged.
  ASSERT_TRUE(WinParseResourceSource("bitmap 2 \"nibble.bmp\"\n", &table, &error, reader));
  const std::vector<uint8_t>& kept = table.at({kWinResourceBitmap, 2});
  // That is 64 bytes: the long header has shrunk from 108 to 40 and the gap is gone.
  EXPECT_EQ(kept.size(), 40u + 3 * 4 + 3 * 4) << "a 40-byte header, the table and the rows";
  std::vector<uint8_t> bytes = WinWriteResourceFile(table);
  WinResourceTable read;
  ASSERT_TRUE(WinReadResourceFile(bytes.data(), bytes.size(), &read));
  EXPECT_EQ(read, table);
  // The same record without its last byte, 63 instead of 64. It is written without complaint, and
  // reading it back is what must fail.
  WinResourceTable damaged{{{kWinResourceBitmap, 2}, {kept.begin(), kept.end() - 1}}};
  bytes = WinWriteResourceFile(damaged);
  EXPECT_FALSE(WinReadResourceFile(bytes.data(), bytes.size(), &read));
}

}  // namespace
