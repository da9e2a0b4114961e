/*
 * Checks the clip classes on their own and then the two places that apply them: a stage that cuts
 * pixel rows to a clip's bounds, and the transfer rectangles of a raster graphic. Save and Restore
 * work on an object's contents in an existing object, so a failed restore can be checked for what
 * the object still holds. The stage tests feed rows from a test source through SetSource, Prepare
 * and Fetch, in that order, and compare them with rows cut bit by bit by a simple helper.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/GBitmap.h"
#include "graphics/GClipBase.h"
#include "graphics/GClipBoundsStage.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GPathGraphic.h"
#include "graphics/GPointListGraphicBase.h"
#include "graphics/GRasterGraphic.h"
#include "rw/RWvstream.h"
#include "tests/core/foundation/RasterTestSource.h"
#include "tests/core/graphics/AttributeRecordingPeripheral.h"

namespace {

std::string Save(const GObjectBase& object) {
  std::ostringstream out;
  RWpostream writer(out);
  object.saveGuts(writer);
  // Also holds the announced size to the bytes really written, for whatever a test saves. It has
  // to be an EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a
  // value.
  EXPECT_EQ(out.str().size(), object.binaryStoreSize());
  return out.str();
}

// Reads into an object the caller already has and returns the stream's state, so the caller can
// look at the object after a failure too.
bool Restore(const std::string& bytes, GObjectBase& object) {
  std::istringstream in(bytes);
  RWpistream reader(in);
  object.restoreGuts(reader);
  return reader.good();
}

void ExpectRect(const GRect16& rect, const GRect16& expected) {
  EXPECT_EQ(rect.GetLeft(), expected.GetLeft());
  EXPECT_EQ(rect.GetTop(), expected.GetTop());
  EXPECT_EQ(rect.GetRight(), expected.GetRight());
  EXPECT_EQ(rect.GetBottom(), expected.GetBottom());
}

// The callers hand the path to a GClipToPath and do not delete it. The ID matters in the equality
// test, where a copied path comes back with ID 0.
GPathGraphic* Triangle(int32_t id = 1) {
  const GPoint16 points[] = {{5, 6}, {40, 10}, {15, 30}};
  auto* path = new GPathGraphic(id);
  path->AddChild(new GPolygonGraphic(GPointArray::CopyOf(points, 3), nullptr, 2));
  return path;
}

TEST(GClip, KindsFamilyDefaultsAndDeviceOperations) {
  struct Case {
    GClipBase* clip;
    RWClassID classId;
    const char* operation;
  };
  const Case cases[] = {
      {new GClipToPage, 503, "ClipToPage"},
      {new GClipToPath, 502, "ClipToPath"},
      {new GClipToRectangle, 501, "ClipToRectangle"},
      {new GClipToSingleRectangle, 504, "ClipToSingleRectangle"},
  };
  for (const Case& c : cases) {
    // Takes over the raw pointer from the table, so the clip is freed at the end of its turn.
    std::unique_ptr<GClipBase> clip(c.clip);
    SCOPED_TRACE(c.operation);
    EXPECT_EQ(clip->isA(), c.classId);
    // The four kinds answer isA with their own number but share one family number here.
    EXPECT_EQ(clip->GetClassId(), 756);
    EXPECT_TRUE(clip->IsKindOf(756));
    EXPECT_TRUE(clip->IsKindOf(754));
    AttributeRecordingPeripheral device;
    clip->ApplyTo(&device);
    ASSERT_EQ(device.calls.size(), 1u);
    EXPECT_EQ(device.calls[0].operation, c.operation);
    // The page clip has different defaults, which are checked after the loop.
    if (c.classId == 503) continue;
    EXPECT_EQ(clip->GetClipMode(), 2);
    EXPECT_EQ(clip->GetClipRegion(), 2);
    EXPECT_EQ(clip->GetId(), 0);
  }

  GClipToPage page;
  // Recognisable values: a clip without bounds must return 0 and leave the caller's rectangle as
  // it was.
  GRect16 untouched(1, 2, 3, 4);
  EXPECT_EQ(page.GetClipRegion(), 0);
  EXPECT_EQ(page.GetClipMode(), 1);
  EXPECT_EQ(page.GetId(), 177);
  EXPECT_EQ(page.GetBounds(untouched), 0);
  ExpectRect(untouched, GRect16(1, 2, 3, 4));
}

TEST(GClip, Bounds) {
  GClipToRectangle rectangles(std::vector<GRect16>{{10, 10, 20, 20}, {0, 30, 5, 40}}, 0, 0, 177);
  GRect16 bounds;
  EXPECT_EQ(rectangles.GetBounds(bounds), 1);
  // The smallest rectangle around both: left 0 and bottom 40 come from the second, top 10 and
  // right 20 from the first.
  ExpectRect(bounds, GRect16(0, 10, 20, 40));
  // An index past the end gives an empty rectangle and not an error.
  ExpectRect(rectangles.GetRectangle(5), GRect16(0, 0, 0, 0));
  ExpectRect(rectangles.GetRectangle(1), GRect16(0, 30, 5, 40));
  EXPECT_EQ(GClipToRectangle().GetBounds(bounds), 0);

  GClipToSingleRectangle single(GRect16(-5, 1, 7, 9), 0, 0, 177);
  EXPECT_EQ(single.GetBounds(bounds), 1);
  ExpectRect(bounds, GRect16(-5, 1, 7, 9));

  GClipToPath path(Triangle(), 0, 1, 177);
  EXPECT_EQ(path.GetBounds(bounds), 1);
  GRect16 box;
  ExpectRect(bounds, path.GetPath()->GetBoundingBox(box));
  EXPECT_EQ(GClipToPath().GetBounds(bounds), 0);
}

TEST(GClip, Equality) {
  const GRect16 r(1, 2, 3, 4);
  // The comparisons that follow change one thing at a time against this clip: the rectangle, each
  // of the three numbers, the class, and finally the number of rectangles.
  EXPECT_TRUE(GClipToSingleRectangle(r, 0, 1, 177).IsSame(GClipToSingleRectangle(r, 0, 1, 177)));
  EXPECT_FALSE(GClipToSingleRectangle(r, 0, 1, 177)
                   .IsSame(GClipToSingleRectangle(GRect16(1, 2, 3, 5), 0, 1, 177)));
  EXPECT_FALSE(GClipToSingleRectangle(r, 0, 1, 177).IsSame(GClipToSingleRectangle(r, 1, 1, 177)));
  EXPECT_FALSE(GClipToSingleRectangle(r, 0, 1, 177).IsSame(GClipToSingleRectangle(r, 0, 0, 177)));
  EXPECT_FALSE(GClipToSingleRectangle(r, 0, 1, 177).IsSame(GClipToSingleRectangle(r, 0, 1, 0)));
  EXPECT_FALSE(GClipToSingleRectangle(r, 0, 1, 177).IsSame(GClipToRectangle(r, 0, 1, 177)));
  EXPECT_FALSE(GClipToRectangle(r, 0, 1, 177)
                   .IsSame(GClipToRectangle(std::vector<GRect16>{r, r}, 0, 1, 177)));

  GClipToPath withPath(Triangle(), 0, 0, 177);
  GClipToPath withoutPath(nullptr, 0, 0, 177);
  // Asked from both sides, because either object may be the one without a path. Two clips without
  // a path count as equal.
  EXPECT_FALSE(withPath.IsSame(withoutPath));
  EXPECT_FALSE(withoutPath.IsSame(withPath));
  EXPECT_TRUE(withoutPath.IsSame(GClipToPath(nullptr, 0, 0, 177)));

  // A copy of a path clip holds its own copy of the path (a command copy:
  // ID 0, the same pieces).
  GClipToPath original(Triangle(0), 0, 0, 177);
  GClipToPath copy(original);
  EXPECT_NE(copy.GetPath(), original.GetPath());
  EXPECT_TRUE(copy.IsSame(original));
  EXPECT_FALSE(GClipToPath(withPath).IsSame(withPath)) << "the path's copy has ID 0";
}

TEST(GClip, RestoresCheckTheRectangleCountAndKeepWhatTheyHad) {
  GClipToRectangle clip(std::vector<GRect16>{{10, 10, 20, 20}, {0, 30, 5, 40}}, 0, 1, 177);
  const std::string bytes = Save(clip);
  GClipToRectangle restored;
  ASSERT_TRUE(Restore(bytes, restored));
  EXPECT_TRUE(restored.IsSame(clip));
  EXPECT_EQ(restored.GetRectangleCount(), 2u);

  // The count sits right before the 16 bytes of rectangles.
  std::string huge = bytes;
  // Two rectangles of four 16-bit edges take 16 bytes, and the count takes the 4 bytes before
  // them.
  const size_t countAt = huge.size() - 16 - 4;
  huge.replace(countAt, 4, "\xFF\xFF\xFF\x0F", 4);
  // Starts with a rectangle of its own, so the checks can tell a restore that failed before
  // changing anything from one that had already cleared or resized the list.
  GClipToRectangle kept(GRect16(1, 1, 2, 2), 0, 0, 177);
  EXPECT_FALSE(Restore(huge, kept));
  ASSERT_EQ(kept.GetRectangleCount(), 1u);
  ExpectRect(kept.GetRectangle(0), GRect16(1, 1, 2, 2));

  // One rectangle short of the count.
  GClipToRectangle truncated;
  // Drops the 8 bytes of the last rectangle while the count still says 2. The one complete
  // rectangle must not be kept either.
  EXPECT_FALSE(Restore(bytes.substr(0, bytes.size() - 8), truncated));
  EXPECT_EQ(truncated.GetRectangleCount(), 0u);

  GClipToPath path(Triangle(), 1, 0, 177);
  GClipToPath restoredPath;
  ASSERT_TRUE(Restore(Save(path), restoredPath));
  EXPECT_TRUE(restoredPath.IsSame(path));
}

// Rows of a 1-bit source 20 pixels wide.
std::vector<TestRow> OneBitRows() {
  // The number after the bytes is how many times the row repeats, so these four entries stand for
  // 1 + 1 + 3 + 1 = 6 rows. Twenty pixels fill two and a half bytes, and the low nibble of the
  // third is unused.
  return {
      {{0xFF, 0xFF, 0xF0}, 1},
      {{0xB3, 0x55, 0xF0}, 1},
      {{0x12, 0x34, 0x50}, 3},
      {{0xFF, 0xFF, 0xF0}, 1},
  };
}

// Pixels first .. first + count - 1 of a 1-bit row, packed from the top bit.
std::vector<uint8_t> Bits(const std::vector<uint8_t>& row, int first, int count) {
  // Works pixel by pixel so that the expectation does not share the shifting under test. 17 pixels
  // need 3 bytes with 7 zero bits at the end; from pixel 3 of 0xB3 0x55 0xF0 they are 0x9A 0xAF
  // 0x80.
  std::vector<uint8_t> packed((count + 7) / 8, 0);
  for (int p = 0; p < count; ++p) {
    const int source = first + p;
    if ((row[source / 8] >> (7 - source % 8)) & 1) packed[p / 8] |= 0x80 >> (p % 8);
  }
  return packed;
}

TEST(GClipBoundsStage, CutsRowsToTheClipBitExactly) {
  GClipToSingleRectangle clip(GRect16(3, 1, 30, 3), 0, 0, 177);
  TestRowSource source(OneBitRows(), 20, 1);
  GClipBoundsStage stage(&clip);
  stage.SetSource(&source);
  ASSERT_EQ(stage.Prepare(), 1);
  // The stage asks for 4 bytes although the cut rows have 3, so a caller must size its buffer by
  // this value and not by the length that Fetch reports.
  EXPECT_EQ(stage.GetBufferSize(), 4u);
  GRect16 rect;
  // The clip reaches to column 30 but the source ends at 20, so the stage works on the overlap: 17
  // columns and 2 rows.
  ExpectRect(stage.GetRect(rect), GRect16(3, 1, 20, 3));

  const std::vector<TestRow> rows = OneBitRows();
  for (int expectedRow = 0; expectedRow < 2; ++expectedRow) {
    uint8_t buffer[4] = {0, 0, 0, 0};
    int16_t rowNumber = -1;
    uint32_t length = 0;
    uint8_t repeat = 0;
    uint8_t step = 0;
    stage.Fetch(buffer, rowNumber, length, repeat, step);
    SCOPED_TRACE(expectedRow);
    // Row numbers count from the top of the cut, so source row 1 is delivered as row 0.
    EXPECT_EQ(rowNumber, expectedRow);
    ASSERT_EQ(length, 3u);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 3), Bits(rows[expectedRow + 1].bytes, 3, 17));
    // The second row repeats 3 times in the source, but only one row of the
    // clip is left below it.
    EXPECT_EQ(repeat, 1);
  }
  // Entries 0 and 3 lie outside the clip and are not fetched.
  EXPECT_EQ(source.fetched, (std::vector<size_t>{1, 2}));
}

TEST(GClipBoundsStage, StaysOutWhenItWouldCutNothing) {
  TestRowSource source(OneBitRows(), 20, 1);
  // Prepare returns 0 when the stage has nothing to do. The temporary clips passed in live until
  // the whole expectation has been evaluated, so the stage's pointer stays valid during the call.
  auto prepared = [&](const GClipBase& clip) {
    GClipBoundsStage stage(&clip);
    stage.SetSource(&source);
    return stage.Prepare();
  };
  EXPECT_EQ(prepared(GClipToSingleRectangle(GRect16(3, 1, 30, 3), 1, 0, 177)), 0)
      << "outside region";
  EXPECT_EQ(prepared(GClipToSingleRectangle(GRect16(-5, -5, 30, 30), 0, 0, 177)), 0)
      << "bounds contain the source";
  EXPECT_EQ(prepared(GClipToSingleRectangle(GRect16(40, 40, 50, 50), 0, 0, 177)), 0)
      << "no overlap";
  EXPECT_EQ(prepared(GClipToPage()), 0) << "no bounds";
  GClipBoundsStage withoutSource(nullptr);
  EXPECT_EQ(withoutSource.Prepare(), 0);

  // Byte-aligned cut of an 8-bit source: a plain move, no mask.
  TestRowSource bytes({{{1, 2, 3, 4, 5, 6}, 1}}, 6, 8);
  // Columns 2 to 4 of an 8-bit row are the bytes 3, 4 and 5.
  GClipToSingleRectangle clip(GRect16(2, 0, 5, 1), 0, 0, 177);
  GClipBoundsStage stage(&clip);
  stage.SetSource(&bytes);
  ASSERT_EQ(stage.Prepare(), 1);
  uint8_t buffer[7] = {};
  int16_t rowNumber = 0;
  uint32_t length = 0;
  uint8_t repeat = 0;
  uint8_t step = 0;
  stage.Fetch(buffer, rowNumber, length, repeat, step);
  ASSERT_EQ(length, 3u);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 3), (std::vector<uint8_t>{3, 4, 5}));
}

TEST(GClip, ClipTransferOfARasterGraphic) {
  struct Case {
    const char* name;
    GRect16 source;
    GRect16 destination;
    const GClipBase* clip;
    int32_t result;
    GRect16 clippedSource;
    GRect16 clippedDestination;
  };
  // The second number selects the region: 0 keeps what is inside the rectangle and 1 what is
  // outside, where ClipTransfer leaves both rectangles whole.
  const GClipToSingleRectangle middle(GRect16(50, 50, 150, 150), 0, 0, 177);
  const GClipToSingleRectangle corner(GRect16(0, 0, 5, 5), 0, 0, 177);
  const GClipToSingleRectangle cornerOutside(GRect16(0, 0, 5, 5), 1, 0, 177);
  const GClipToSingleRectangle elsewhere(GRect16(500, 500, 600, 600), 0, 0, 177);
  const Case cases[] = {
      {"no clip", {0, 0, 3, 3}, {0, 0, 10, 10}, nullptr, 1, {0, 0, 3, 3}, {0, 0, 10, 10}},
      {"exact scale",
       {0, 0, 100, 100},
       {0, 0, 200, 200},
       &middle,
       1,
       {25, 25, 75, 75},
       {50, 50, 150, 150}},
      {"edges rounded outward",
       {0, 0, 3, 3},
       {0, 0, 10, 10},
       &corner,
       0,
       {0, 0, 2, 2},
       {0, 0, 6, 6}},
      {"outside region",
       {0, 0, 3, 3},
       {0, 0, 10, 10},
       &cornerOutside,
       1,
       {0, 0, 3, 3},
       {0, 0, 10, 10}},
      {"clip misses", {0, 0, 3, 3}, {0, 0, 10, 10}, &elsewhere, 1, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GRasterGraphic raster(GBitmap(), c.source, c.destination, GBitmap(), nullptr);
    // Filled with 9s so that a result the call failed to write would not pass, not even where an
    // empty rectangle is expected.
    GRect16 source(9, 9, 9, 9);
    GRect16 destination(9, 9, 9, 9);
    // In the rounded case 10 destination pixels show 3 source pixels, so the clip edge 5 is source
    // 1.5, rounded out to 2. Mapped back that is 20 / 3, cut to 6, one past the clip, and the
    // result is 0. At exact scale 50 maps to 25 and back without loss, and the result is 1.
    EXPECT_EQ(raster.ClipTransfer(c.clip, source, destination), c.result);
    ExpectRect(source, c.clippedSource);
    ExpectRect(destination, c.clippedDestination);
  }
}

}  // namespace
