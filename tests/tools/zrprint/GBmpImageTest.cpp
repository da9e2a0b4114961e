// The BMP reader: pixel rows come out top-down with the file's stride and
// palette; anything but a complete uncompressed 1-, 8- or 24-bit image is
// refused with a message that names the numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinHostProcess.h"
#include "zrprint/GBmpImage.h"
#include "zrprint/GImageCache.h"
#include "zrprint/GPrintScript.h"

namespace {

// A BMP file built field by field: the headers, `palette` (0x00RRGGBB each)
// and the rows as given (already padded, in file order).
std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, uint16_t bits,
                             const std::vector<uint32_t>& palette, const std::vector<uint8_t>& rows,
                             uint32_t compression = 0, uint32_t coloursUsed = 0) {
  std::vector<uint8_t> file(54);
  auto put = [&file](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  const uint32_t offset = 54 + static_cast<uint32_t>(palette.size()) * 4;
  put(2, offset + static_cast<uint32_t>(rows.size()), 4);
  put(10, offset, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(width), 4);
  put(22, static_cast<uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, bits, 2);
  put(30, compression, 4);
  put(46, coloursUsed, 4);
  for (uint32_t colour : palette) {
    file.push_back(static_cast<uint8_t>(colour));
    file.push_back(static_cast<uint8_t>(colour >> 8));
    file.push_back(static_cast<uint8_t>(colour >> 16));
    file.push_back(0);
  }
  file.insert(file.end(), rows.begin(), rows.end());
  return file;
}

TEST(BmpImage, TwentyFourBitRowsComeOutTopDown) {
  // 2 x 2, bottom-up in the file: the first row stored is the bottom one.
  const std::vector<uint8_t> rows = {
      0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0,  // bottom row, padded to 8
      0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0, 0,  // top row
  };
  GBmpImage image;
  std::string error;
  ASSERT_TRUE(DecodeBmp(MakeBmp(2, 2, 24, {}, rows), &image, &error)) << error;
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.bitsPerPixel, 24);
  EXPECT_EQ(image.stride, 8u);
  EXPECT_TRUE(image.palette.empty());
  const std::vector<uint8_t> expected = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0, 0,
                                         0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0};
  EXPECT_EQ(image.bits, expected);
}

TEST(BmpImage, EightBitTopDownWithShortPalette) {
  // A negative height: rows already top-down. Two colours used of 256.
  const std::vector<uint8_t> rows = {0, 1, 1, 0, 1, 0, 0, 1};
  GBmpImage image;
  std::string error;
  ASSERT_TRUE(DecodeBmp(MakeBmp(3, -2, 8, {0xFF0000, 0x00FF00}, rows, 0, 2), &image, &error))
      << error;
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.stride, 4u);
  EXPECT_EQ(image.bits, rows);
  ASSERT_EQ(image.palette.size(), 256u);
  EXPECT_EQ(image.palette[0], 0xFF0000u);
  EXPECT_EQ(image.palette[1], 0x00FF00u);
  EXPECT_EQ(image.palette[2], 0u) << "indices past a short palette read as black";
}

TEST(BmpImage, OneBitStrideCoversThirtyThreePixels) {
  // 33 pixels of 1 bit need 5 bytes, padded to 8.
  std::vector<uint8_t> rows(8, 0);
  rows[0] = 0x80;
  rows[4] = 0x80;  // pixel 32
  GBmpImage image;
  std::string error;
  ASSERT_TRUE(DecodeBmp(MakeBmp(33, 1, 1, {0x000000, 0xFFFFFF}, rows), &image, &error)) << error;
  EXPECT_EQ(image.stride, 8u);
  EXPECT_EQ(image.bits, rows);
  EXPECT_EQ(image.palette.size(), 2u);
}

TEST(BmpImage, RefusesWhatItCannotRead) {
  const std::vector<uint8_t> row24 = {1, 2, 3, 0};
  std::vector<uint8_t> truncatedData = MakeBmp(1, 2, 24, {}, row24);  // needs 8 bytes
  std::vector<uint8_t> badMagic = MakeBmp(1, 1, 24, {}, row24);
  badMagic[0] = 'X';
  std::vector<uint8_t> twoPlanes = MakeBmp(1, 1, 24, {}, row24);
  twoPlanes[26] = 2;
  const struct {
    const char* edge;
    std::vector<uint8_t> file;
    const char* message;
  } cases[] = {
      {"empty", {}, "not a BMP file: 0 bytes is shorter than the 54-byte headers"},
      {"magic", badMagic, "not a BMP file: it does not start with 'BM'"},
      {"planes", twoPlanes, "BMP with 2 planes (1 expected)"},
      {"16 bits", MakeBmp(1, 1, 16, {}, row24), "BMP of 16 bits per pixel (1, 8 or 24 are read)"},
      {"run-length", MakeBmp(1, 1, 8, {0}, row24, 1),
       "compressed BMP (compression 1); only uncompressed images are read"},
      {"zero width", MakeBmp(0, 1, 24, {}, row24), "BMP of 0 x 1 pixels (1 to 30000 each)"},
      {"huge height", MakeBmp(1, 40000, 24, {}, row24),
       "BMP of 1 x 40000 pixels (1 to 30000 each)"},
      {"palette larger than the depth", MakeBmp(1, 1, 1, {0, 0, 0}, row24, 0, 3),
       "BMP palette of 3 colours for 1 bits per pixel"},
      {"palette past the end", MakeBmp(1, 1, 8, {}, {}, 0, 200),
       "BMP palette of 200 colours runs past the end of the file"},
      {"pixels past the end", truncatedData,
       "BMP pixel data (8 bytes at offset 54) runs past the end of the 58-byte file"},
  };
  for (const auto& c : cases) {
    GBmpImage image;
    image.width = 77;
    std::string error;
    EXPECT_FALSE(DecodeBmp(c.file, &image, &error)) << c.edge;
    EXPECT_EQ(error, c.message) << c.edge;
    EXPECT_EQ(image.width, 77) << c.edge << ": image changed on failure";
  }
}

TEST(BmpImage, ReadFileNamesTheFile) {
  GBmpImage image;
  std::string error;
  EXPECT_FALSE(ReadBmpFile("/nonexistent/picture.bmp", &image, &error));
  EXPECT_EQ(error, "image file '/nonexistent/picture.bmp' does not exist");
}

// A 24-bit BMP of `width` x 4 pixels written to `path`; its decoded bytes.
size_t WriteBmp(const std::filesystem::path& path, int32_t width) {
  const uint32_t stride = GBmpImage::StrideFor(width, 24);
  const std::vector<uint8_t> file = MakeBmp(width, 4, 24, {}, std::vector<uint8_t>(stride * 4, 7));
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return stride * 4;
}

// One file, whatever the spelling of its path, is read and decoded once
// while anything holds its image, even by a cache that keeps nothing
// between pages; once nobody holds it, its bytes are no longer counted.
TEST(ImageCache, AFileIsDecodedOnceHoweverManyOperationsAndSpellingsNameIt) {
  ScopedTemporaryDirectory folder;
  std::filesystem::create_directories(folder.Path() / "sub");
  const size_t bytes = WriteBmp(folder.Path() / "a.bmp", 30);
  GImageCache cache(0);
  std::vector<std::shared_ptr<const GBmpImage>> held;
  std::string error;
  for (int i = 0; i < 30; ++i) {
    const std::filesystem::path spelling = i % 3 == 0   ? folder.Path() / "a.bmp"
                                           : i % 3 == 1 ? folder.Path() / "." / "a.bmp"
                                                        : folder.Path() / "sub" / ".." / "a.bmp";
    held.push_back(cache.Get(spelling.string(), &error));
    ASSERT_NE(held.back(), nullptr) << error;
    EXPECT_EQ(held.back(), held.front());
  }
  EXPECT_EQ(cache.Decodes(), 1u);
  EXPECT_EQ(cache.HeldBytes(), bytes);
  held.clear();
  EXPECT_EQ(cache.HeldBytes(), 0u);
}

// The decoded bytes held at once have a limit: images only the cache keeps
// give way first, and an image the page's holders would take past it is
// refused naming the file and the numbers.
TEST(ImageCache, DecodedBytesHeldAtOnceHaveALimit) {
  ScopedTemporaryDirectory folder;
  const size_t bytes = WriteBmp(folder.Path() / "a.bmp", 100);
  WriteBmp(folder.Path() / "b.bmp", 100);
  WriteBmp(folder.Path() / "c.bmp", 100);
  GImageCache cache(4, size_t{1} << 20, 2 * bytes);
  std::string error;
  // Kept by the cache only: gives way to the images of the next page.
  ASSERT_NE(cache.Get((folder.Path() / "a.bmp").string(), &error), nullptr) << error;
  EXPECT_EQ(cache.HeldBytes(), bytes);
  auto b = cache.Get((folder.Path() / "b.bmp").string(), &error);
  auto c = cache.Get((folder.Path() / "c.bmp").string(), &error);
  ASSERT_TRUE(b && c) << error;
  EXPECT_EQ(cache.HeldBytes(), 2 * bytes);
  // Held by operations: a third image is refused.
  const std::string a = (folder.Path() / "a.bmp").string();
  EXPECT_EQ(cache.Get(a, &error), nullptr);
  EXPECT_EQ(error, "image file '" + a + "': its " + std::to_string(bytes) +
                       " decoded bytes with the " + std::to_string(2 * bytes) +
                       " bytes of the images held already are more than the " +
                       std::to_string(2 * bytes) + " bytes of images a page may hold");
  c.reset();
  EXPECT_NE(cache.Get(a, &error), nullptr) << error;
}

// An image that would not fit even with every image only the cache holds
// given up is refused with the cache left as it was: the images the pages
// hold stay kept for the pages after.
TEST(ImageCache, AnImageThatWouldNotFitLeavesTheCacheAsItWas) {
  ScopedTemporaryDirectory folder;
  const size_t bytes = WriteBmp(folder.Path() / "a.bmp", 100);
  WriteBmp(folder.Path() / "b.bmp", 100);
  WriteBmp(folder.Path() / "c.bmp", 100);
  GImageCache cache(4, size_t{1} << 20, 2 * bytes);
  std::string error;
  auto b = cache.Get((folder.Path() / "b.bmp").string(), &error);
  auto c = cache.Get((folder.Path() / "c.bmp").string(), &error);
  ASSERT_TRUE(b && c) << error;
  EXPECT_EQ(cache.Get((folder.Path() / "a.bmp").string(), &error), nullptr);
  // The page lets go of c: the cache still keeps it.
  c.reset();
  EXPECT_EQ(cache.HeldBytes(), 2 * bytes);
  EXPECT_NE(cache.Get((folder.Path() / "c.bmp").string(), &error), nullptr) << error;
  EXPECT_EQ(cache.Decodes(), 3u) << "b, c and the refused a; c not again";
}

// A file deleted while its image is held and another made under its name
// at once (of the same size, within one tick of the file system's clock) is
// read afresh from the next page on; within a page each spelling is asked
// about at most once. A file whose metadata alone changed (its mode, a hard
// link added and removed) is the same file: not read again.
TEST(ImageCache, AFileIsKnownByWhatItHolds) {
  ScopedTemporaryDirectory folder;
  const std::filesystem::path path = folder.Path() / "a.bmp";
  WriteBmp(path, 30);
  GImageCache cache;
  std::string error;
  const uint64_t asked = WinIdentifyFileCalls();
  std::shared_ptr<const GBmpImage> old;
  for (int i = 0; i < 20; ++i) {
    old = cache.Get((i % 2 == 0 ? path : folder.Path() / "." / "a.bmp").string(), &error);
    ASSERT_NE(old, nullptr) << error;
  }
  EXPECT_LE(WinIdentifyFileCalls() - asked, 2u) << "at most once per spelling";
  cache.EndPage();
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  std::filesystem::create_hard_link(path, folder.Path() / "b.bmp");
  std::filesystem::remove(folder.Path() / "b.bmp");
  EXPECT_EQ(cache.Get(path.string(), &error), old) << "metadata changed only";
  EXPECT_EQ(cache.Decodes(), 1u);

  std::filesystem::remove(path);
  const uint32_t stride = GBmpImage::StrideFor(30, 24);
  const std::vector<uint8_t> file = MakeBmp(30, 4, 24, {}, std::vector<uint8_t>(stride * 4, 200));
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  EXPECT_EQ(cache.Get(path.string(), &error), old) << "the same page";
  cache.EndPage();
  const auto fresh = cache.Get(path.string(), &error);
  ASSERT_NE(fresh, nullptr) << error;
  EXPECT_NE(fresh, old);
  EXPECT_EQ(fresh->bits.front(), 200);
  EXPECT_EQ(old->bits.front(), 7);
  EXPECT_EQ(cache.Decodes(), 2u);
}

// A job holding more files than the process keeps descriptors for still
// reads each (those past the bound known by their times as well), and the
// descriptors go with the images.
TEST(ImageCache, HeldDescriptorsHaveABound) {
  ScopedTemporaryDirectory folder;
  const size_t before = WinHeldDescriptors();
  GImageCache cache(0);
  std::vector<std::shared_ptr<const GBmpImage>> held;
  std::string error;
  for (size_t i = 0; i < WinMaxHeldDescriptors() + 20; ++i) {
    const std::filesystem::path path = folder.Path() / (std::to_string(i) + ".bmp");
    WriteBmp(path, 2);
    held.push_back(cache.Get(path.string(), &error));
    ASSERT_NE(held.back(), nullptr) << i << ": " << error;
  }
  EXPECT_EQ(WinHeldDescriptors(), WinMaxHeldDescriptors());
  cache.EndPage();
  // Past the bound, the file read last is still the same file.
  EXPECT_EQ(cache.Get((folder.Path() / "0.bmp").string(), &error), held.front());
  EXPECT_EQ(
      cache.Get((folder.Path() / (std::to_string(held.size() - 1) + ".bmp")).string(), &error),
      held.back());
  EXPECT_EQ(cache.Decodes(), held.size());
  held.clear();
  EXPECT_EQ(WinHeldDescriptors(), before);
}

// A script whose page places one file through many operations and
// spellings decodes it once while the page is checked.
TEST(ImageCache, AScriptsPageDecodesEachFileOnce) {
  ScopedTemporaryDirectory folder;
  WriteBmp(folder.Path() / "a.bmp", 30);
  std::string operations;
  for (int i = 0; i < 40; ++i) {
    operations += std::string(i == 0 ? "" : ",") + R"({"op": "bitmap", "file": ")" +
                  (i % 2 == 0 ? "a.bmp" : "./a.bmp") + R"(", "at": [0, 0]})";
  }
  const std::filesystem::path script = folder.Path() / "s.json";
  std::ofstream(script) << R"({"pages": [{"operations": [)" << operations << "]}]}";
  GScriptReader reader(0);
  std::string error;
  ASSERT_TRUE(reader.Open(script.string(), &error)) << error;
  EXPECT_EQ(reader.Images().Decodes(), 1u);
}

}  // namespace
