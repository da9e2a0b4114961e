// Round-trip samples of the bitmap classes.
#include <cstring>
#include <vector>

#include "foundation/GColorBase.h"
#include "foundation/GPaletteTable.h"
#include "graphics/GBitmap.h"
#include "tests/support/PersistableSamples.h"

namespace {

// Builds one small, fully populated object for each of three bitmap classes and registers a
// factory for each with its class name and ClassId. The registration object is set up during
// static initialisation, and every factory call allocates a new object. The pixel bytes go into a
// new[] array that is handed over through a description with ownsData set.
uint8_t* OwnedBytes(const std::vector<uint8_t>& bytes) {
  auto* data = new uint8_t[bytes.size()];
  std::memcpy(data, bytes.data(), bytes.size());
  return data;
}

GPaletteTable* TwoColors() {
  GRGBColor red(200, 10, 20, 255);
  GRGBColor blue(5, 6, 250, 255);
  // Both colours are locals, so the table has to take their values during construction and not
  // keep the pointers.
  return new GPaletteTable(std::vector<GColorBase*>{&red, &blue});
}

// An 8-bit bottom-up bitmap of 3 x 2 pixels with 4-byte rows and a palette.
GBitmap* IndexedBitmap() {
  GBitmapDescription description;
  description.ownsData = 1;
  // Three one-byte indices and a 0xEE pad byte make each 4-byte row, and two rows give the 8 in
  // dataSize. Indices stay at 0 or 1 because the palette has two entries.
  description.data = OwnedBytes({0, 1, 0, 0xEE, 1, 1, 0, 0xEE});
  description.dataSize = 8;
  description.rowAlignment = 4;
  description.bounds = GRect16(0, 0, 3, 2);
  description.bitsPerSample = 8;
  description.palette = TwoColors();
  description.bottomUp = 1;
  auto* bitmap = new GBitmap(description);
  bitmap->SetId(41);
  return bitmap;
}

// A 16-bit store with given channel masks (5-6-5) and a cached working size.
GBitmapImp* MaskedStore() {
  GBitmapDescription description;
  description.ownsData = 1;
  // Two 16-bit pixels: read low byte first they are 0xF81F (red and blue full) and 0x07E0 (green
  // full), so together they touch all three masks.
  description.data = OwnedBytes({0x1F, 0xF8, 0xE0, 0x07});
  description.dataSize = 4;
  description.bounds = GRect16(0, 0, 2, 1);
  description.bitsPerSample = 16;
  description.masksGiven = 1;
  description.redMask = 0xF800;
  description.greenMask = 0x07E0;
  description.blueMask = 0x001F;
  description.bandOffset = 7;
  auto* store = new GBitmapImp(description);
  store->SetId(42);
  return store;
}

GHatchPattern* Hatch() {
  auto* hatch = new GHatchPattern(2, GRGBColor(0, 128, 0, 255), GRGBColor(255, 255, 255, 255));
  hatch->SetId(43);
  return hatch;
}

const PersistableSampleRegistration registration({
    {"GBitmap", ClassId::GBitmap, [] { return IndexedBitmap(); }},
    {"GBitmapImp", ClassId::GBitmapImp, [] { return MaskedStore(); }},
    {"GHatchPattern", ClassId::GHatchPattern, [] { return Hatch(); }},
});

}  // namespace
