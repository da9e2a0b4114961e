// Raster graphics: clipping a transfer to a clip's rectangle, the pre-scaled
// variant, Retain of the pixels, equality and the stored form.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/GBitmap.h"
#include "graphics/GClipBase.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GRasterGraphic.h"
#include "tests/core/device/RecordingPeripheral.h"

namespace {

// Both bitmaps stay empty because these cases look at the rectangles alone.
GRasterGraphic Transfer(const GRect16& source, const GRect16& destination) {
  return GRasterGraphic(GBitmap(), source, destination, GBitmap(), nullptr, 0);
}

// The clip is intersected with the destination, and the result is mapped back to the source. In
// the offset case the scale is 2: left 1100 lies 100 into the destination, so the source starts at
// 10 + 50 = 60, and bottom 1050 gives 20 + 25 = 45. The clip's top of 900 lies above the
// destination, so the top stays.
TEST(GRasterGraphic, ClipTransfer) {
  struct Case {
    const char* name;
    GRect16 source, destination;
    // Clip rectangle and region; no clip when `clipped` is false.
    bool clipped;
    GRect16 clip;
    int32_t region;
    GRect16 expectedSource, expectedDestination;
    // 0 is expected where the trimmed destination still reaches past the clip. In the rounding
    // case, clip edge 5 maps to 1.5 in the source, which goes up to 2, and 2 maps back to 6.67,
    // cut to 6. That is beyond 5.
    int32_t result;
  };
  // clang-format off
  const std::vector<Case> cases = {
      // name, source, destination, clipped, clip rectangle, region,
      // expected source, expected destination, result
      {"no clip", {0, 0, 100, 100}, {0, 0, 200, 200}, false, {}, 0,
       {0, 0, 100, 100}, {0, 0, 200, 200}, 1},
      {"the middle of a 2x enlargement", {0, 0, 100, 100}, {0, 0, 200, 200}, true,
       {50, 50, 150, 150}, 0, {25, 25, 75, 75}, {50, 50, 150, 150}, 1},
      {"source edges rounded outward", {0, 0, 3, 3}, {0, 0, 10, 10}, true, {0, 0, 5, 5}, 0,
       {0, 0, 2, 2}, {0, 0, 6, 6}, 0},
      {"region 1 does not trim", {0, 0, 3, 3}, {0, 0, 10, 10}, true, {0, 0, 5, 5}, 1,
       {0, 0, 3, 3}, {0, 0, 10, 10}, 1},
      {"a clip that misses the destination", {0, 0, 3, 3}, {0, 0, 10, 10}, true,
       {20, 20, 30, 30}, 0, {}, {}, 1},
      {"a clip holding the whole destination", {0, 0, 3, 3}, {0, 0, 10, 10}, true,
       {-5, -5, 50, 50}, 0, {0, 0, 3, 3}, {0, 0, 10, 10}, 1},
      {"an empty source draws nothing", {4, 4, 4, 9}, {0, 0, 10, 10}, false, {}, 0, {}, {}, 1},
      {"an empty destination draws nothing", {0, 0, 3, 3}, {0, 7, 10, 7}, true, {0, 0, 5, 5}, 0,
       {}, {}, 1},
      {"offset source and destination", {10, 20, 110, 120}, {1000, 1000, 1200, 1200}, true,
       {1100, 900, 1300, 1050}, 0, {60, 20, 110, 45}, {1100, 1000, 1200, 1050}, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GRasterGraphic raster = Transfer(c.source, c.destination);
    // Built for each row, even for those that pass null instead, and it stays alive for the call
    // that takes its address.
    const GClipToSingleRectangle clip(c.clip, c.region, 0, 177);
    // Both outputs start with values that no row expects, so a call that returns without writing
    // them fails, also in the rows that expect empty rectangles.
    GRect16 source(9, 9, 9, 9);
    GRect16 destination(9, 9, 9, 9);
    EXPECT_EQ(raster.ClipTransfer(c.clipped ? &clip : nullptr, source, destination), c.result);
    EXPECT_EQ(source, c.expectedSource);
    EXPECT_EQ(destination, c.expectedDestination);
  }
}

// A 16 x 2 one-bit bitmap over the caller's bytes (borrowed).
GBitmap Borrowing(uint8_t* bytes) {
  GBitmapDescription description;
  description.data = bytes;
  // Sixteen one-bit pixels fill two bytes, and two rows make four. The callers' arrays must have
  // at least this size and outlive the borrowing.
  description.dataSize = 4;
  description.bounds = GRect16(0, 0, 16, 2);
  description.bitsPerSample = 1;
  return GBitmap(description);
}

// Both bitmaps start out borrowed. After Retain the first has its own pixels, but the creator must
// still keep the bytes of the second alive.
TEST(GRasterGraphic, RetainOwnsTheFirstBitmapOnly) {
  uint8_t first[4] = {1, 2, 3, 4};
  uint8_t second[4] = {5, 6, 7, 8};
  GRasterGraphic raster(Borrowing(first), GRect16(0, 0, 16, 2), GRect16(0, 0, 32, 4),
                        Borrowing(second), nullptr, 0);
  raster.Retain();
  GBitmap bitmap;
  raster.GetBitmap(bitmap);
  EXPECT_NE(bitmap.GetData(), first);
  // Changed only after Retain. The bitmap must go on reading the old 1, which proves a real copy
  // and not just another address.
  first[0] = 0xFF;
  EXPECT_EQ(bitmap.GetData()[0], 1);
  raster.GetSecondBitmap(bitmap);
  EXPECT_EQ(bitmap.GetData(), second) << "the second bitmap still shares the creator's bytes";
}

// Gives the raw stored bytes. They contain zeros, so callers work with the string's size.
std::string Save(const GObjectBase& object) {
  std::ostringstream out;
  RWpostream writer(out);
  object.saveGuts(writer);
  return out.str();
}

TEST(GRasterGraphic, PreScaledDiffersOnlyInItsClass) {
  uint8_t bytes[4] = {1, 2, 3, 4};
  const GRect16 source(0, 0, 16, 2);
  const GRect16 destination(5, 6, 37, 10);
  GRasterGraphic plain(Borrowing(bytes), source, destination, GBitmap(), nullptr, 3);
  GPreScaledRasterGraphic scaled(Borrowing(bytes), source, destination, GBitmap(), nullptr, 3);
  EXPECT_EQ(plain.IsPreScaled(), 0);
  EXPECT_EQ(scaled.IsPreScaled(), 1);
  // The pre-scaled class counts as a kind of the plain one, yet the next check shows that equality
  // asks for the same class and not just a related one.
  EXPECT_TRUE(scaled.IsKindOf(ClassId::GRasterGraphic));
  EXPECT_FALSE(plain.IsSame(scaled));
  // The same stored form: the plain graphic's bytes restore a pre-scaled one.
  const std::string plainBytes = Save(plain);
  EXPECT_EQ(plainBytes.size(), scaled.binaryStoreSize());
  std::istringstream in(plainBytes);
  RWpistream reader(in);
  GPreScaledRasterGraphic restored;
  restored.restoreGuts(reader);
  ASSERT_TRUE(reader.good());
  // Nothing may be left over: a field belonging to one class alone would show up here or as a
  // failed read.
  EXPECT_EQ(reader.bytesRemaining(), 0u);
  EXPECT_TRUE(restored.IsSame(scaled));

  // The pre-scaled raster goes to the device through PlayRaster. A device has to ask IsPreScaled
  // if it wants to treat the two differently.
  RecordingPeripheral device;
  scaled.Play(&device);
  ASSERT_EQ(device.commands.size(), 1u);
  EXPECT_EQ(device.commands[0].operation, "PlayRaster");
}

TEST(GRasterGraphic, EqualityAndRestore) {
  uint8_t bytes[4] = {1, 2, 3, 4};
  uint8_t other[4] = {1, 2, 3, 5};
  const GRect16 source(0, 0, 16, 2);
  const GRect16 destination(5, 6, 37, 10);
  // A second bitmap, a bundle and an ID other than 0 are all present, so the round trip at the end
  // covers the optional parts as well.
  GRasterGraphic raster(Borrowing(bytes), source, destination, Borrowing(bytes), new GGraphicBundle,
                        3);
  // Unlike a copy of a point-list primitive, which keeps its ID, this copy starts again at 0, and
  // that alone makes it unequal to its source.
  const GRasterGraphic copy(raster);
  EXPECT_EQ(copy.GetId(), 0);
  EXPECT_FALSE(copy.IsSame(raster)) << "a copy is a new command with ID 0";
  EXPECT_TRUE(
      GRasterGraphic(Borrowing(bytes), source, destination, GBitmap(), nullptr, 1)
          .IsSame(GRasterGraphic(Borrowing(bytes), source, destination, GBitmap(), nullptr, 1)))
      << "bitmaps with equal pixels are the same";
  // One side has no second bitmap and the other has one; the rest is the same.
  EXPECT_FALSE(GRasterGraphic(Borrowing(bytes), source, destination, GBitmap(), nullptr, 1)
                   .IsSame(GRasterGraphic(Borrowing(bytes), source, destination, Borrowing(other),
                                          nullptr, 1)))
      << "the second bitmap counts";
  // The source rectangle is passed again as the destination, so the two differ in the destination
  // alone.
  EXPECT_FALSE(
      GRasterGraphic(Borrowing(bytes), source, destination, GBitmap(), nullptr, 1)
          .IsSame(GRasterGraphic(Borrowing(bytes), source, source, GBitmap(), nullptr, 1)));

  const std::string stored = Save(raster);
  ASSERT_EQ(stored.size(), raster.binaryStoreSize());
  std::istringstream in(stored);
  RWpistream reader(in);
  GRasterGraphic restored;
  restored.restoreGuts(reader);
  ASSERT_TRUE(reader.good());
  EXPECT_TRUE(restored.IsSame(raster));
  // The same variable serves both calls. Each check uses the returned value at once, before the
  // next call writes to the variable again.
  GRect16 rectangle;
  EXPECT_EQ(restored.GetDestinationRectangle(rectangle), destination);
  EXPECT_EQ(restored.GetSourceRectangle(rectangle), source);
}

}  // namespace
