/*
 * Turns the bytes of an uncompressed BMP into an image whose rows run from the top down. DecodeBmp
 * checks the headers, the palette and the extent of the pixel data in that order, builds the
 * result in a local image and moves it out at the end, so a failure leaves the caller's image as
 * it was. ReadBmpFile puts the reading in front and adds the file's name to the decoder's message.
 */
#include "zrprint/GBmpImage.h"

#include <algorithm>

#include "zrprint/GInputFile.h"
#include "zrprint/GMessageText.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kBiRgb = 0;

// Fields are little-endian: bytes 28 00 (hex) give 40. Neither reader checks `at`, so the caller
// must first prove that the bytes exist.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

}  // namespace

bool DecodeBmp(const std::vector<uint8_t>& file, GBmpImage* image, std::string* error) {
  // The last fixed field read below ends at byte 49, so this check covers them all and keeps
  // `file.size() - kFileHeaderSize` from wrapping.
  if (file.size() < kFileHeaderSize + kInfoHeaderSize) {
    *error = "not a BMP file: " + std::to_string(file.size()) + " bytes is shorter than the " +
             std::to_string(kFileHeaderSize + kInfoHeaderSize) + "-byte headers";
    return false;
  }
  if (file[0] != 'B' || file[1] != 'M') {
    *error = "not a BMP file: it does not start with 'BM'";
    return false;
  }
  const uint32_t dataOffset = U32(file, 10);
  const uint32_t headerSize = U32(file, 14);
  // Longer headers pass and their extra fields are ignored; the palette is looked for after them.
  if (headerSize < kInfoHeaderSize || headerSize > file.size() - kFileHeaderSize) {
    *error = "unsupported BMP header of " + std::to_string(headerSize) + " bytes";
    return false;
  }
  const int32_t width = static_cast<int32_t>(U32(file, 18));
  const int32_t rawHeight = static_cast<int32_t>(U32(file, 22));
  const uint16_t planes = U16(file, 26);
  const uint16_t bits = U16(file, 28);
  const uint32_t compression = U32(file, 30);
  const uint32_t coloursUsed = U32(file, 46);
  if (planes != 1) {
    *error = "BMP with " + std::to_string(planes) + " planes (1 expected)";
    return false;
  }
  if (bits != 1 && bits != 8 && bits != 24) {
    *error = "BMP of " + std::to_string(bits) + " bits per pixel (1, 8 or 24 are read)";
    return false;
  }
  if (compression != kBiRgb) {
    *error = "compressed BMP (compression " + std::to_string(compression) +
             "); only uncompressed images are read";
    return false;
  }
  // A negative height marks rows stored from the top down.
  const bool topDown = rawHeight < 0;
  // Widened before the negation: -2147483648 has no positive int32_t, but here becomes 2147483648
  // and fails the limit below.
  const int64_t height = topDown ? -static_cast<int64_t>(rawHeight) : rawHeight;
  if (width <= 0 || height <= 0 || width > kMaxBmpDimension || height > kMaxBmpDimension) {
    *error = "BMP of " + std::to_string(width) + " x " + std::to_string(height) + " pixels (1 to " +
             std::to_string(kMaxBmpDimension) + " each)";
    return false;
  }

  std::vector<uint32_t> palette;
  if (bits != 24) {
    const uint32_t maximum = 1u << bits;
    const uint32_t entries = coloursUsed == 0 ? maximum : coloursUsed;
    if (entries > maximum) {
      *error = "BMP palette of " + std::to_string(entries) + " colours for " +
               std::to_string(bits) + " bits per pixel";
      return false;
    }
    const size_t paletteAt = kFileHeaderSize + headerSize;
    // The header check keeps paletteAt within the file, so the subtraction cannot wrap.
    if (static_cast<size_t>(entries) * 4 > file.size() - paletteAt) {
      *error =
          "BMP palette of " + std::to_string(entries) + " colours runs past the end of the file";
      return false;
    }
    for (uint32_t i = 0; i < entries; ++i) {
      // An entry is blue, green, red and a byte that is skipped: 10 20 30 00 (hex) becomes
      // 0x302010.
      const size_t at = paletteAt + i * 4;
      palette.push_back(static_cast<uint32_t>(file[at + 2]) << 16 |
                        static_cast<uint32_t>(file[at + 1]) << 8 | file[at]);
    }
    // Indices past a short palette are read as black.
    palette.resize(maximum, 0);
  }

  // 10 pixels of 24 bits are 240 bits, rounded up to 8 words, so 32 bytes with 2 of padding.
  const uint32_t stride = GBmpImage::StrideFor(width, bits);
  const size_t dataBytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
  // The dimension limit is not enough: 30000 x 30000 at 24 bits needs 2,700,000,000 bytes.
  if (dataBytes > kMaxBmpDataBytes) {
    *error = "BMP pixel data of " + std::to_string(dataBytes) + " bytes is too large";
    return false;
  }
  // The first test keeps the subtraction in the second from wrapping.
  if (dataOffset > file.size() || dataBytes > file.size() - dataOffset) {
    *error = "BMP pixel data (" + std::to_string(dataBytes) + " bytes at offset " +
             std::to_string(dataOffset) + ") runs past the end of the " +
             std::to_string(file.size()) + "-byte file";
    return false;
  }

  GBmpImage decoded;
  decoded.width = width;
  decoded.height = static_cast<int32_t>(height);
  decoded.bitsPerPixel = bits;
  decoded.palette = std::move(palette);
  decoded.stride = stride;
  decoded.bits.resize(dataBytes);
  for (int64_t row = 0; row < height; ++row) {
    // A bottom-up file of 3 rows is read in the order 2, 1, 0.
    const int64_t sourceRow = topDown ? row : height - 1 - row;
    const auto from = file.begin() + dataOffset + static_cast<size_t>(sourceRow) * stride;
    std::copy(from, from + stride, decoded.bits.begin() + static_cast<size_t>(row) * stride);
  }
  *image = std::move(decoded);
  return true;
}

bool ReadBmpFile(const std::string& path, GBmpImage* image, std::string* error,
                 std::shared_ptr<const WinHeldFile>* held) {
  std::vector<uint8_t> bytes;
  if (!ReadInputFile("image file", path, &bytes, error, held)) return false;
  std::string problem;
  if (!DecodeBmp(bytes, image, &problem)) {
    *error = "image file '" + Escaped(path) + "': " + problem;
    return false;
  }
  return true;
}
