/*
 * Converts between uncompressed bitmaps (info header, colour table, pixel rows) and an image of
 * DWORD pixels, top row first, with red in the low byte. ReadLayout checks the header and derives
 * the sizes that both WinDecodeDib and WinDibFromBmpFile rely on. The latter takes a BMP file
 * apart, joins its pieces into one contiguous bitmap and runs the decoder over the result, so a
 * bitmap it hands back is known to decode. WinEncodeBmpFile goes the other way and writes 24-bit
 * rows, bottom row first.
 */
#include "win32/WinDib.h"

#include "win32/WinBytesPriv.h"

namespace {

constexpr uint32_t kUncompressed = 0;

// What an info header says, checked: the picture's size, its depth, and the
// sizes of the colour table and the rows that follow the header.
struct DibLayout {
  int32_t width = 0;
  int32_t height = 0;  // always positive here
  bool topDown = false;
  uint16_t bits = 0;
  uint32_t colours = 0;  // entries of the colour table
  // Bytes from one row to the next, padding included.
  size_t stride = 0;
  size_t rowBytes = 0;  // stride * height
};

bool ReadLayout(const uint8_t* header, size_t headerSize, DibLayout* layout, std::string* why) {
  const auto fail = [&](const std::string& reason) {
    *why = reason;
    return false;
  };
  // headerSize is the number of readable bytes, not the header's own size field. Both must reach
  // 40, or the fixed offsets read below could run past the input.
  if (headerSize < kWinDibHeaderSize || WinGet32(header) < kWinDibHeaderSize)
    return fail("the info header is shorter than 40 bytes");
  const auto width = static_cast<int32_t>(WinGet32(header + 4));
  const auto height = static_cast<int32_t>(WinGet32(header + 8));
  const uint16_t planes = WinGet16(header + 12);
  const uint16_t bits = WinGet16(header + 14);
  const uint32_t compression = WinGet32(header + 16);
  const uint32_t used = WinGet32(header + 32);
  // The height may be negative, which marks rows stored top first. Bounding it on both sides here
  // also keeps the negation below from overflowing.
  if (width < 1 || width > kWinDibMaxSide || height == 0 || height < -kWinDibMaxSide ||
      height > kWinDibMaxSide)
    return fail("a size of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels (1 to " + std::to_string(kWinDibMaxSide) + " a side)");
  if (planes != 1) return fail(std::to_string(planes) + " planes (1 only)");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    return fail(std::to_string(bits) + " bits a pixel (1, 4, 8, 24 or 32)");
  if (compression != kUncompressed)
    return fail("compression " + std::to_string(compression) + " (uncompressed only)");
  const uint32_t full = bits <= 8 ? 1u << bits : 0;
  if (bits <= 8 && used > full)
    return fail(std::to_string(used) + " colours for " + std::to_string(bits) + " bits a pixel");
  layout->width = width;
  layout->height = height < 0 ? -height : height;
  layout->topDown = height < 0;
  layout->bits = bits;
  // A count of 0 means a full table, so 8 bits a pixel gives 256 entries. Above 8 bits the count
  // is kept as given, because a table may still stand before the rows and has to be skipped.
  layout->colours = bits <= 8 ? (used != 0 ? used : full) : used;
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
  // 4 words, so 16 bytes.
  layout->stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  layout->rowBytes = layout->stride * static_cast<size_t>(layout->height);
  return true;
}

}  // namespace

bool WinDecodeDib(const uint8_t* bytes, size_t size, WinDibImage* image, std::string* why) {
  *image = WinDibImage();
  DibLayout layout;
  if (bytes == nullptr || !ReadLayout(bytes, size, &layout, why)) return false;
  const size_t headerSize = WinGet32(bytes);
  if (headerSize != kWinDibHeaderSize) {
    *why = "an info header of " + std::to_string(headerSize) + " bytes (40 only)";
    return false;
  }
  const size_t tableSize = static_cast<size_t>(layout.colours) * 4;
  // The size must match exactly, so surplus bytes are refused as well as missing ones. The reads
  // of table and rows below depend on this check.
  if (size != headerSize + tableSize + layout.rowBytes) {
    *why = std::to_string(size) + " bytes where the header asks for " +
           std::to_string(headerSize + tableSize + layout.rowBytes);
    return false;
  }
  const uint8_t* table = bytes + headerSize;
  const uint8_t* rows = table + tableSize;
  image->width = layout.width;
  image->height = layout.height;
  image->pixels.resize(static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height));
  const auto colour = [](uint8_t blue, uint8_t green, uint8_t red) {
    return static_cast<DWORD>(red) | static_cast<DWORD>(green) << 8 |
           static_cast<DWORD>(blue) << 16;
  };
  for (int32_t y = 0; y < layout.height; ++y) {
    // Bottom-up rows are flipped: with a height of 3, output row 0 comes from stored row 2.
    const int32_t stored = layout.topDown ? y : layout.height - 1 - y;
    const uint8_t* row = rows + static_cast<size_t>(stored) * layout.stride;
    DWORD* out = image->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(layout.width);
    for (int32_t x = 0; x < layout.width; ++x) {
      if (layout.bits >= 24) {
        // Colours are stored blue, green, red; at 32 bits the fourth byte is ignored.
        const uint8_t* pixel = row + static_cast<size_t>(x) * (layout.bits / 8);
        out[x] = colour(pixel[0], pixel[1], pixel[2]);
        continue;
      }
      const size_t bit = static_cast<size_t>(x) * layout.bits;
      // The leftmost pixel sits in the highest bits of its byte. At 4 bits, pixel 3 starts at bit
      // 12, which is byte 1 with a shift of 8 - 4 - 4 = 0, the low half.
      const unsigned shift = 8 - layout.bits - static_cast<unsigned>(bit % 8);
      const uint32_t index = (row[bit / 8] >> shift) & ((1u << layout.bits) - 1);
      // Possible when the table is shorter than the depth allows, such as index 12 with 10 entries
      // at 4 bits. The image is emptied so that no half-decoded picture is left.
      if (index >= layout.colours) {
        *why = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") names colour " +
               std::to_string(index) + " of " + std::to_string(layout.colours);
        *image = WinDibImage();
        return false;
      }
      const uint8_t* entry = table + static_cast<size_t>(index) * 4;
      out[x] = colour(entry[0], entry[1], entry[2]);
    }
  }
  return true;
}

bool WinDibFromBmpFile(const std::vector<uint8_t>& file, std::vector<uint8_t>* dib,
                       std::string* why) {
  dib->clear();
  if (file.size() < kWinBmpFileHeaderSize + kWinDibHeaderSize || file[0] != 'B' || file[1] != 'M') {
    *why = "not a BMP file";
    return false;
  }
  const uint8_t* header = file.data() + kWinBmpFileHeaderSize;
  const size_t available = file.size() - kWinBmpFileHeaderSize;
  DibLayout layout;
  if (!ReadLayout(header, available, &layout, why)) return false;
  const size_t headerSize = WinGet32(header);
  const size_t tableSize = layout.bits <= 8 ? static_cast<size_t>(layout.colours) * 4 : 0;
  // Counted from the start of the file, so there may be a gap between the table and the rows.
  const size_t rowsAt = WinGet32(file.data() + 10);
  // The order matters: each subtraction is reached only after a test has shown that it cannot wrap
  // below zero.
  if (headerSize > available || tableSize > available - headerSize ||
      rowsAt < kWinBmpFileHeaderSize + headerSize + tableSize || rowsAt > file.size() ||
      layout.rowBytes > file.size() - rowsAt) {
    *why = "the file ends before its colour table or pixel rows";
    return false;
  }
  // Only the first 40 bytes of a longer header are kept and the size field is rewritten to 40, the
  // one size WinDecodeDib accepts. The table is still taken from behind the full original header.
  dib->assign(header, header + kWinDibHeaderSize);
  (*dib)[0] = static_cast<uint8_t>(kWinDibHeaderSize);
  (*dib)[1] = (*dib)[2] = (*dib)[3] = 0;
  // The colour count must be cleared along with the dropped table, or the decoder would expect 4
  // more bytes for each entry and refuse the size.
  if (layout.bits > 8)
    for (size_t i = 32; i < 36; ++i) (*dib)[i] = 0;  // no colour table
  dib->insert(dib->end(), header + headerSize, header + headerSize + tableSize);
  dib->insert(dib->end(), file.data() + rowsAt, file.data() + rowsAt + layout.rowBytes);
  WinDibImage check;
  // Decoding also finds pixels that name a missing colour, which the header checks cannot see.
  if (!WinDecodeDib(dib->data(), dib->size(), &check, why)) {
    dib->clear();
    return false;
  }
  return true;
}

// The image's pixels must hold width * height entries; this is not checked here.
std::vector<uint8_t> WinEncodeBmpFile(const WinDibImage& image) {
  const size_t stride = (static_cast<size_t>(image.width) * 3 + 3) / 4 * 4;
  const size_t rowBytes = stride * static_cast<size_t>(image.height);
  const auto offset = static_cast<uint32_t>(kWinBmpFileHeaderSize + kWinDibHeaderSize);
  std::vector<uint8_t> out{'B', 'M'};
  WinPut32(&out, static_cast<uint32_t>(offset + rowBytes));
  WinPut32(&out, 0);
  WinPut32(&out, offset);
  WinPut32(&out, static_cast<uint32_t>(kWinDibHeaderSize));
  WinPut32(&out, static_cast<uint32_t>(image.width));
  WinPut32(&out, static_cast<uint32_t>(image.height));
  WinPut16(&out, 1);
  WinPut16(&out, 24);
  WinPut32(&out, kUncompressed);
  WinPut32(&out, static_cast<uint32_t>(rowBytes));
  WinPut32(&out, 2835);  // 72 dpi, in pixels a metre
  WinPut32(&out, 2835);
  WinPut32(&out, 0);
  WinPut32(&out, 0);
  // The height was written as positive, which means bottom-up, so the last row goes first.
  for (int32_t y = image.height - 1; y >= 0; --y) {
    const size_t rowStart = out.size();
    for (int32_t x = 0; x < image.width; ++x) {
      const DWORD pixel = image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                                       static_cast<size_t>(x)];
      // Red is in the low byte, so 0x00332211 is written as 33 22 11: blue, green, red.
      out.push_back(static_cast<uint8_t>(pixel >> 16));
      out.push_back(static_cast<uint8_t>(pixel >> 8));
      out.push_back(static_cast<uint8_t>(pixel));
    }
    // Fills the row up to its stride with zeros; a width of 5 gives 15 bytes and one of padding.
    out.resize(rowStart + stride, 0);
  }
  return out;
}
