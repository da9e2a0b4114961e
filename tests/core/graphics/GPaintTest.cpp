/*
 * Checks colour and raster paints: which device operation a paint calls, what it owns or shares,
 * how it compares, and whether its stored form comes back equal. A recording back end takes the
 * device's place in the first test; the later ones compare paints directly or send them through
 * string streams. A colour paint holds a colour of its own, while copied raster paints share one
 * implementation, so a tag set through one shows in the other. Two tests count on the sanitizer to
 * report a wrong delete.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/GColorBase.h"
#include "foundation/GPaletteTable.h"
#include "foundation/MPersistentComposite.h"
#include "graphics/GBitmap.h"
#include "graphics/GBrush.h"
#include "graphics/GColorPaint.h"
#include "graphics/GPen.h"
#include "graphics/GRasterPaint.h"
#include "rw/RWvstream.h"
#include "tests/core/device/RecordingBackEnd.h"

namespace {

// A back end that records which paint operation a paint calls.
class PaintRecordingBackEnd : public RecordingBackEnd {
 public:
  int16_t SetPenRasterPaint(GRasterPaint* p) override { return Note("SetPenRasterPaint", p); }
  int16_t SetPenColor(GColorPaint* p) override { return Note("SetPenColor", p); }
  int16_t SetBrushRasterPaint(GRasterPaint* p) override { return Note("SetBrushRasterPaint", p); }
  int16_t SetBrushColor(GColorPaint* p) override { return Note("SetBrushColor", p); }

  std::vector<std::string> operations;
  const void* lastPaint = nullptr;

 private:
  // Returns 5, which differs from the 0 a paint gives for a null device, so a test can tell that
  // the device's result was passed on.
  int16_t Note(const char* operation, const void* paint) {
    operations.push_back(operation);
    lastPaint = paint;
    return 5;
  }
};

// Writes the object's state without the class information that inserting a pointer would add. The
// byte count is compared with binaryStoreSize, so a size that disagrees with saveGuts fails in
// whichever test stores the object.
std::string Save(const GObjectBase& object) {
  std::ostringstream out;
  RWpostream writer(out);
  object.saveGuts(writer);
  EXPECT_EQ(out.str().size(), object.binaryStoreSize());
  return out.str();
}

bool Restore(const std::string& bytes, GObjectBase& object) {
  std::istringstream in(bytes);
  RWpistream reader(in);
  object.restoreGuts(reader);
  return reader.good();
}

// An 8 by 2 bitmap at one bit per pixel: a row takes one byte, hence two bytes of data. The array
// comes from new[] and is not deleted here; ownsData hands it to the bitmap. Just the first byte
// varies, so two patterns can differ in their pixels alone.
GBitmap Pattern(uint8_t first) {
  GBitmapDescription description;
  description.ownsData = 1;
  description.data = new uint8_t[2]{first, 0x55};
  description.dataSize = 2;
  description.bounds = GRect16(0, 0, 8, 2);
  description.bitsPerSample = 1;
  return GBitmap(description);
}

TEST(GPaint, EachPaintCallsTheDeviceOperationOfItsKindAndRole) {
  PaintRecordingBackEnd device;
  GColorPaint color(new GRGBColor(1, 2, 3, 255));
  GRasterPaint raster(Pattern(0xAA), 0, 0);
  EXPECT_EQ(color.ApplyAsPen(&device), 5);
  color.ApplyAsBrush(&device);
  raster.ApplyAsPen(&device);
  raster.ApplyAsBrush(&device);
  EXPECT_EQ(device.operations,
            (std::vector<std::string>{"SetPenColor", "SetBrushColor", "SetPenRasterPaint",
                                      "SetBrushRasterPaint"}));
  EXPECT_EQ(device.lastPaint, &raster);
  // Without a device the paint returns 0 instead of calling through the pointer.
  EXPECT_EQ(color.ApplyAsPen(nullptr), 0);
  EXPECT_TRUE(color.IsKindOf(151));
  EXPECT_TRUE(raster.IsKindOf(151));
  EXPECT_FALSE(raster.IsKindOf(152));
}

TEST(GPaint, ColorPaintOwnsItsColorAndComparesIt) {
  GColorPaint none;
  GColorPaint red(new GRGBColor(255, 0, 0, 255));
  EXPECT_TRUE(none.IsSame(red)) << "a paint without a colour matches any of equal ID";
  EXPECT_FALSE(red.IsSame(GColorPaint(new GRGBColor(0, 255, 0, 255))));
  EXPECT_TRUE(red.IsSame(GColorPaint(new GRGBColor(255, 0, 0, 255))));

  GColorPaint copy(red);
  ASSERT_NE(copy.GetColor(), nullptr);
  // A different address with an equal value: the copy duplicates the colour, since each paint
  // deletes the one it owns.
  EXPECT_NE(copy.GetColor(), red.GetColor());
  EXPECT_TRUE(copy.GetColor()->IsSame(*red.GetColor()));

  // Saved without a colour: the size of a nil pointer, restored without one.
  const std::string bytes = Save(none);
  EXPECT_EQ(bytes.size(), GObjectBase().binaryStoreSize() + 4 + 4 + 6);
  // Starts with a colour so that restoring the empty form has something to clear; the next restore
  // then goes from no colour back to one.
  GColorPaint restored(new GRGBColor(9, 9, 9, 255));
  ASSERT_TRUE(Restore(bytes, restored));
  EXPECT_EQ(restored.GetColor(), nullptr);
  ASSERT_TRUE(Restore(Save(red), restored));
  EXPECT_TRUE(restored.IsSame(red));
}

TEST(GPaint, AColourHeldInsideThePaintBehavesAsAnOwnedOne) {
  GColorPaint inside(GRGBColor(255, 0, 0, 255));
  GColorPaint owned(new GRGBColor(255, 0, 0, 255));
  ASSERT_NE(inside.GetColor(), nullptr);
  EXPECT_TRUE(inside.IsSame(owned));
  // Where the colour is held does not change the stored size. Below, the form saved from an owned
  // colour is restored into a paint holding one inside.
  EXPECT_EQ(Save(inside).size(), Save(owned).size());
  GColorPaint copy(inside);
  EXPECT_NE(copy.GetColor(), inside.GetColor());
  EXPECT_TRUE(copy.IsSame(inside));
  // Replaced, restored over and assigned: the inside colour is never
  // deleted as a block (the sanitizer would say so).
  inside.SetColor(new GRGBColor(0, 0, 255, 255));
  EXPECT_FALSE(inside.IsSame(owned));
  GColorPaint restored(GRGBColor(9, 9, 9, 255));
  ASSERT_TRUE(Restore(Save(owned), restored));
  EXPECT_TRUE(restored.IsSame(owned));
  GColorPaint assigned(GRGBColor(1, 1, 1, 255));
  assigned = owned;
  EXPECT_TRUE(assigned.IsSame(owned));
}

TEST(GPaint, RasterPaintsShareTheirImplementationAndTag) {
  GRasterPaint paint(Pattern(0xAA), 2, 1);
  EXPECT_EQ(paint.GetPatternStyle(), 2);
  // Style 2 and a last argument of 1 read back as flags 3; the hatch paints below, with 0 and 1,
  // give 1.
  EXPECT_EQ(paint.GetPatternFlags(), 3);
  // On the heap so that it can be deleted while the first paint still uses the shared
  // implementation.
  auto* other = new GRasterPaint(paint);
  other->SetPatternTag(7);
  EXPECT_EQ(paint.GetPatternTag(), 7);
  EXPECT_TRUE(paint.IsSame(*other));
  EXPECT_EQ(other->GetPatternStyle(), 2);
  delete other;
  // The survivor's pattern is intact (the sanitizer catches a use after free).
  EXPECT_EQ(paint.GetPattern().GetData()[0], 0xAA);
  EXPECT_EQ(paint.GetPatternTag(), 7);

  GRasterPaint assigned(Pattern(0x11), 0, 0);
  assigned = paint;
  EXPECT_EQ(assigned.GetPatternTag(), 7);
  EXPECT_EQ(assigned.GetPatternFlags(), 3);

  GRasterPaint empty;
  EXPECT_EQ(empty.GetPatternTag(), 0);
  empty.SetPatternTag(4);
  EXPECT_EQ(empty.GetPatternTag(), 0) << "no implementation: nothing to tag";
  // Reading the pattern has a side effect: it creates the implementation, so the same
  // SetPatternTag(4) that was lost above now sticks. Moving this line would change the result of
  // the next check.
  EXPECT_TRUE(empty.GetPattern().IsNull());
  empty.SetPatternTag(4);
  EXPECT_EQ(empty.GetPatternTag(), 4) << "GetPattern made an implementation";

  EXPECT_TRUE(GRasterPaint().IsSame(GRasterPaint()));
  EXPECT_FALSE(GRasterPaint().IsSame(paint));
  EXPECT_FALSE(paint.IsSame(GRasterPaint(Pattern(0xAB), 2, 1)));
  EXPECT_FALSE(paint.IsSame(GRasterPaint(Pattern(0xAA), 0, 0))) << "tags differ (7 and 0)";
}

TEST(GPaint, PaintsSavedTogetherRestoreSharingOneImplementation) {
  GRasterPaint* paint = new GRasterPaint(Pattern(0xAA), 0, 1);
  paint->SetPatternTag(3);
  MPersistentComposite holder(1);
  holder.AddChild(new GPen(1, paint, 160));
  // A second paint object over the same implementation, so the sharing checked after the restore
  // has to come from the implementation and not from one paint held twice.
  holder.AddChild(new GBrush(new GRasterPaint(*paint), 154));

  std::ostringstream out;
  RWpostream writer(out);
  // Pen and brush go out under one insertion, through an RWCollectable pointer, so that class
  // information is written and the reader can create the right classes.
  writer << static_cast<const RWCollectable*>(&holder);
  std::istringstream in(out.str());
  RWpistream reader(in);
  GObjectBase* restored = nullptr;
  reader >> restored;
  ASSERT_NE(restored, nullptr);
  std::unique_ptr<GObjectBase> owner(restored);
  auto* pen = dynamic_cast<GPen*>(restored->FindById(160));
  auto* brush = dynamic_cast<GBrush*>(restored->FindById(154));
  ASSERT_NE(pen, nullptr);
  ASSERT_NE(brush, nullptr);
  auto* penPaint = dynamic_cast<GRasterPaint*>(pen->GetPaint());
  auto* brushPaint = dynamic_cast<GRasterPaint*>(brush->GetPaint());
  ASSERT_NE(penPaint, nullptr);
  ASSERT_NE(brushPaint, nullptr);
  EXPECT_EQ(brushPaint->GetPatternTag(), 3);
  penPaint->SetPatternTag(8);
  EXPECT_EQ(brushPaint->GetPatternTag(), 8) << "one implementation behind both paints";
  // Releasing the pen's paint leaves the brush's pattern in place.
  pen->SetPaint(nullptr);
  EXPECT_EQ(brushPaint->GetPattern().GetData()[0], 0xAA);
}

TEST(GPaint, HatchPatternsAsPaints) {
  struct Case {
    int32_t style;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {0, {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {1, {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}},
      {2, {0x3F, 0x9F, 0xCF, 0xE7, 0xF3, 0xF9, 0xFC, 0x7E}},
      {3, {0xFC, 0xF9, 0xF3, 0xE7, 0xCF, 0x9F, 0x3F, 0x7E}},
      {4, {0x27, 0x8F, 0x8F, 0x27, 0x72, 0xF8, 0xF8, 0x72}},
      {5, {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}},
      {9, {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}},
  };
  const GRGBColor line(255, 0, 0, 255);
  const GRGBColor background(0, 0, 255, 255);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    GRasterPaint paint(GHatchPattern(c.style, line, background), 0, 1);
    EXPECT_EQ(paint.GetPatternFlags(), 1);
    const GBitmap& pattern = paint.GetPattern();
    ASSERT_FALSE(pattern.IsNull());
    // Asserted, not expected, because the next line reads eight bytes: 8 rows of 8 pixels at one
    // bit each.
    ASSERT_EQ(pattern.GetDataSize(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(pattern.GetData(), pattern.GetData() + 8), c.bytes);
    GRect16 bounds;
    pattern.GetBounds(bounds);
    EXPECT_EQ(bounds.GetRight(), 8);
    EXPECT_EQ(bounds.GetBottom(), 8);
    EXPECT_EQ(pattern.GetBitsPerPixel(), 1u);
    ASSERT_NE(pattern.GetPalette(), nullptr);
    ASSERT_EQ(pattern.GetPalette()->Entries(), 2u);
    EXPECT_TRUE(pattern.GetPalette()->At(0)->IsSame(line));
    EXPECT_TRUE(pattern.GetPalette()->At(1)->IsSame(background));
  }
}

}  // namespace
