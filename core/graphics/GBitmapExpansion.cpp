/*
 * Turns a bitmap holding LZW codes into one holding plain samples, by reading the size prefix,
 * decoding the rest in memory and building a new bitmap from the result. Whenever a check fails
 * the input bitmap is returned, so a caller may still get a compressed one.
 */
#include "graphics/GBitmapExpansion.h"

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "foundation/GLZWCodec.h"
#include "foundation/GPaletteTable.h"

GBitmap ExpandedBitmap(const GBitmap& bitmap) {
  if (bitmap.IsNull() || !bitmap.IsCompressed()) return bitmap;
  const uint32_t size = bitmap.GetDataSize();
  const uint8_t* data = bitmap.GetData();
  // The test for 4 bytes also keeps size - 4 below from wrapping round.
  if (data == nullptr || size < 4) return bitmap;
  // Lowest byte first: 10 27 00 00 (hex) gives 0x2710, or 10000.
  const uint32_t expected = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                            static_cast<uint32_t>(data[2]) << 16 |
                            static_cast<uint32_t>(data[3]) << 24;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 4, size - 4));
  std::ostringstream out;
  GLZWCodec codec;
  if (codec.Expand(in, out) != 1) return bitmap;
  const std::string bytes = out.str();
  if (bytes.size() != expected || bytes.empty()) return bitmap;

  GBitmapDescription description;
  description.ownsData = 1;
  // The decoded string ends with this function, so the samples move to a heap block handed over
  // through ownsData.
  description.data = new uint8_t[bytes.size()];
  std::memcpy(description.data, bytes.data(), bytes.size());
  description.dataSize = static_cast<uint32_t>(bytes.size());
  description.rowAlignment = bitmap.GetRowAlignment();
  bitmap.GetBounds(description.bounds);
  description.bitsPerSample = bitmap.GetBitsPerSample();
  description.planes = bitmap.GetPlanes();
  description.colorOrder = bitmap.GetColorOrder();
  description.bottomUp = bitmap.IsBottomUp() ? 1 : 0;
  if (bitmap.HasChannelMasks()) {
    description.masksGiven = 1;
    description.redMask = bitmap.GetRedMask();
    description.greenMask = bitmap.GetGreenMask();
    description.blueMask = bitmap.GetBlueMask();
  }
  if (bitmap.GetPalette() != nullptr) description.palette = new GPaletteTable(*bitmap.GetPalette());
  return GBitmap(description);
}
