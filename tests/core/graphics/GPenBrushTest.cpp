/*
 * Checks pens, brushes, caps and joints: the class and family they report, the device operation
 * they trigger, their defaults, equality, shared paints and stored forms. The table test applies
 * them to a recording peripheral, another puts them in a bundle, and Save and Restore pass them
 * through string streams. Paints are counted references: a holder adds one and the last to let go
 * deletes the paint, so a test may use a raw paint pointer just as long as some holder lives. The
 * failure cases alter stored bytes and check that the target keeps what it had.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "foundation/GColorBase.h"
#include "graphics/GBrush.h"
#include "graphics/GCap.h"
#include "graphics/GColorPaint.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GJoint.h"
#include "graphics/GPen.h"
#include "rw/RWvstream.h"
#include "tests/core/graphics/AttributeRecordingPeripheral.h"

namespace {

std::string Save(const GObjectBase& object) {
  std::ostringstream out;
  RWpostream writer(out);
  object.saveGuts(writer);
  EXPECT_EQ(out.str().size(), object.binaryStoreSize());
  return out.str();
}

// Restores `bytes` into `object`; true when the stream is still good.
bool Restore(const std::string& bytes, GObjectBase& object) {
  std::istringstream in(bytes);
  RWpistream reader(in);
  object.restoreGuts(reader);
  return reader.good();
}

// The caller has to pass the result to a pen or brush, since the pointer itself holds no
// reference: the count is 1 once the first brush has it.
GColorPaint* Paint(uint8_t red) { return new GColorPaint(new GRGBColor(red, 0, 0, 255)); }

struct FamilyCase {
  const char* name;
  std::function<GGraphicAttributeBase*()> make;
  RWClassID classId;
  // Classes of one family share a slot in a bundle, which is why a dashed pen, class 203, reports
  // the family 201 of a plain pen.
  RWClassID family;
  const char* operation;
};

TEST(GPenBrushCapJoint, ClassIdsFamiliesKindsAndDeviceOperations) {
  const FamilyCase cases[] = {
      {"pen", [] { return new GPen; }, 201, 201, "Pen"},
      {"no pen", [] { return new GNoPen; }, 202, 201, "NoPen"},
      {"dashed pen", [] { return new GDashedPen; }, 203, 201, "DashedPen"},
      {"brush", [] { return new GBrush; }, 251, 251, "Brush"},
      {"no brush", [] { return new GNoBrush; }, 252, 251, "NoBrush"},
      {"cap", [] { return new GCap; }, 301, 301, "Cap"},
      {"joint", [] { return new GJoint; }, 351, 351, "Joint"},
      {"miter joint", [] { return new GMiterJoint; }, 352, 351, "MiterJoint"},
  };
  for (const FamilyCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<GGraphicAttributeBase> attribute(c.make());
    EXPECT_EQ(attribute->isA(), c.classId);
    EXPECT_EQ(attribute->GetClassId(), c.family);
    EXPECT_TRUE(attribute->IsKindOf(c.family));
    EXPECT_TRUE(attribute->IsKindOf(754));
    EXPECT_TRUE(attribute->IsKindOf(753));
    // A family that is not the attribute's own: 251 for the pens, 201 for the rest.
    EXPECT_FALSE(attribute->IsKindOf(c.family == 201 ? 251 : 201));
    EXPECT_EQ(attribute->GetId(), 0);
    EXPECT_EQ(attribute->IsChanged(), 1);

    AttributeRecordingPeripheral device;
    // Keyed by ID, and a default attribute has ID 0, so this status of 7 is what ApplyTo has to
    // return.
    device.statusById[0] = 7;
    EXPECT_EQ(attribute->ApplyTo(&device), 7);
    ASSERT_EQ(device.calls.size(), 1u);
    EXPECT_EQ(device.calls[0].operation, c.operation);
    EXPECT_EQ(attribute->ApplyTo(nullptr), 0);
  }
}

TEST(GPenBrushCapJoint, DefaultsAndConstructors) {
  EXPECT_EQ(GPen().GetWidth(), 1);
  EXPECT_EQ(GNoPen().GetWidth(), 0);
  GNoPen identified(7);
  // The constructor taking an ID sets width 1 where the default one sets 0.
  EXPECT_EQ(identified.GetWidth(), 1);
  EXPECT_EQ(identified.GetId(), 7);
  EXPECT_FALSE(GNoPen().IsSame(identified));
  EXPECT_EQ(GDashedPen().GetWidth(), 0);
  EXPECT_EQ(GCap().GetStyle(), GCap::kSquare);
  EXPECT_EQ(GJoint().GetStyle(), GJoint::kDefault);

  GJoint joint(0, 172);
  EXPECT_EQ(joint.GetStyle(), 3) << "a miter style given to a plain join becomes the default";
  // SetStyle stores 0 as given; the replacement by 3 happens in the constructor.
  joint.SetStyle(0);
  EXPECT_EQ(joint.GetStyle(), 0);

  GMiterJoint miter(2.5f, 172);
  EXPECT_EQ(miter.GetStyle(), 0);
  EXPECT_FLOAT_EQ(miter.GetMiterLimit(), 2.5f);
  EXPECT_EQ(GMiterJoint().GetStyle(), 0);
}

TEST(GPenBrushCapJoint, PaintsAreSharedByCountAndReleasedWithTheLastHolder) {
  GColorPaint* paint = Paint(255);
  {
    GBrush brush(paint, 154);
    EXPECT_EQ(paint->References(), 1u);
    GBrush copy(brush);
    EXPECT_EQ(copy.GetPaint(), paint);
    EXPECT_EQ(paint->References(), 2u);
    GPen pen(2, paint, 160);
    EXPECT_EQ(paint->References(), 3u);
    pen.SetPaint(nullptr);
    EXPECT_EQ(pen.GetPaint(), nullptr);
    EXPECT_EQ(paint->References(), 2u);
  }
  // Both brushes gone: the paint went with the last reference (the
  // sanitizer reports a leak or a double free otherwise).
}

TEST(GPenBrushCapJoint, Equality) {
  GPen bare(2, nullptr, 160);
  GPen painted(2, Paint(255), 160);
  EXPECT_FALSE(bare.IsSame(painted));
  EXPECT_FALSE(painted.IsSame(bare));
  EXPECT_TRUE(bare.IsSame(GPen(2, nullptr, 160)));
  EXPECT_TRUE(painted.IsSame(GPen(2, Paint(255), 160)));
  EXPECT_FALSE(painted.IsSame(GPen(2, Paint(254), 160)));
  EXPECT_FALSE(bare.IsSame(GPen(3, nullptr, 160)));
  EXPECT_FALSE(bare.IsSame(GPen(2, nullptr, 161)));
  EXPECT_FALSE(bare.IsSame(GDashedPen(nullptr, 0, 2, nullptr, 0, 160))) << "classes differ";

  EXPECT_TRUE(GNoPen(160).IsSame(GNoPen(160)));
  GColorPaint* shared = Paint(1);
  GNoPen paintedNoPen(160);
  paintedNoPen.SetPaint(shared);
  GNoPen samePaint(160);
  samePaint.SetPaint(shared);
  EXPECT_FALSE(paintedNoPen.IsSame(samePaint)) << "an invisible pen with a paint";
  // Identity is enough for a painted invisible pen to equal itself, although two such pens with
  // the same paint are unequal.
  EXPECT_TRUE(paintedNoPen.IsSame(paintedNoPen));

  // Each comparison after the first changes one thing: a dash length, the dash offset, then the
  // number of dashes.
  GDashedPen dashed(new int16_t[2]{3, 1}, 2, 1, nullptr, 0, 160);
  EXPECT_TRUE(dashed.IsSame(GDashedPen(new int16_t[2]{3, 1}, 2, 1, nullptr, 0, 160)));
  EXPECT_FALSE(dashed.IsSame(GDashedPen(new int16_t[2]{3, 2}, 2, 1, nullptr, 0, 160)));
  EXPECT_FALSE(dashed.IsSame(GDashedPen(new int16_t[2]{3, 1}, 2, 1, nullptr, 1, 160)));
  EXPECT_FALSE(dashed.IsSame(GDashedPen(new int16_t[1]{3}, 1, 1, nullptr, 0, 160)));

  EXPECT_TRUE(GBrush(nullptr, 154).IsSame(GBrush(nullptr, 154)));
  EXPECT_FALSE(GBrush(nullptr, 154).IsSame(GBrush(Paint(3), 154)));
  EXPECT_TRUE(GNoBrush(154).IsSame(GNoBrush(154)));
  EXPECT_FALSE(GNoBrush(154).IsSame(GNoBrush(155)));
  EXPECT_FALSE(GNoBrush(154).IsSame(GBrush(nullptr, 154)));

  EXPECT_FALSE(GCap(0, 166).IsSame(GCap(1, 166)));
  EXPECT_FALSE(GJoint(1, 172).IsSame(GJoint(1, 173)));
  EXPECT_TRUE(GMiterJoint(3.0f, 172).IsSame(GMiterJoint(3.0f, 172)));
  EXPECT_FALSE(GMiterJoint(3.0f, 172).IsSame(GMiterJoint(4.0f, 172)));
  // Built with style 1 and changed afterwards, because the constructor would turn 0 into 3.
  GJoint plainMiterStyle(1, 172);
  plainMiterStyle.SetStyle(0);
  EXPECT_FALSE(GMiterJoint(0.0f, 172).IsSame(plainMiterStyle)) << "classes differ";
}

TEST(GPenBrushCapJoint, InABundleADashedPenReplacesAPlainPenInPlace) {
  GGraphicBundle bundle;
  bundle.SetBrush(new GBrush);
  bundle.SetPen(new GPen(1, nullptr, 0));
  bundle.SetJoint(new GJoint(1, 0));
  // Takes the slot of the plain pen, as the miter joint takes that of the plain joint: five calls
  // leave three entries.
  bundle.SetPen(new GDashedPen(new int16_t[1]{4}, 1, 1, nullptr, 0, 0));
  bundle.SetJoint(new GMiterJoint(1.5f, 0));
  EXPECT_EQ(bundle.Entries(), 3u);
  EXPECT_EQ(bundle.GetPen()->isA(), ClassId::GDashedPen);
  EXPECT_EQ(bundle.GetJoint()->isA(), ClassId::GMiterJoint);
}

TEST(GPenBrushCapJoint, DashedPenOwnsItsDashesAndCopiesDuplicateThem) {
  GDashedPen none(nullptr, 5, 1, nullptr, 0, 160);
  EXPECT_EQ(none.GetDashCount(), 0u) << "no array: no dashes, whatever the count";
  EXPECT_EQ(none.GetDashArray(), nullptr);
  const std::string bytes = Save(none);
  GDashedPen restoredNone;
  ASSERT_TRUE(Restore(bytes, restoredNone));
  EXPECT_EQ(restoredNone.GetDashCount(), 0u);

  GDashedPen pen(new int16_t[3]{5, -2, 9}, 3, 4, Paint(9), 2, 160);
  GDashedPen copy(pen);
  ASSERT_NE(copy.GetDashArray(), pen.GetDashArray());
  EXPECT_EQ(copy.GetDashArray()[2], 9);
  EXPECT_TRUE(copy.IsSame(pen));
  GDashedPen assigned;
  assigned = pen;
  EXPECT_TRUE(assigned.IsSame(pen));
  // The paint is shared by pointer, unlike the dashes, which the copy above duplicates.
  EXPECT_EQ(assigned.GetPaint(), pen.GetPaint());
}

TEST(GPenBrushCapJoint, StoredFormsRestoreAndFailCleanly) {
  GDashedPen pen(new int16_t[3]{5, -2, 9}, 3, 4, Paint(9), 2, 160);
  const std::string bytes = Save(pen);
  GDashedPen restored;
  ASSERT_TRUE(Restore(bytes, restored));
  EXPECT_TRUE(restored.IsSame(pen));
  EXPECT_EQ(restored.GetWidth(), 4);
  EXPECT_EQ(restored.GetDashOffset(), 2);

  // The dashed level is the last 4 + 2 + 4 + 6 bytes: its count sits 10
  // bytes from the end. A count the stream cannot hold fails before any
  // allocation and keeps the pen's dashes.
  std::string huge = bytes;
  // The count takes 4 bytes and the three dashes 2 each, 4 + 6 = 10. The bytes written below,
  // lowest first, make 0x7FFFFFFF, or 2147483647 dashes.
  const size_t countAt = huge.size() - 10;
  huge[countAt] = '\xFF';
  huge[countAt + 1] = '\xFF';
  huge[countAt + 2] = '\xFF';
  huge[countAt + 3] = '\x7F';
  GDashedPen kept(new int16_t[1]{8}, 1, 1, nullptr, 3, 0);
  EXPECT_FALSE(Restore(huge, kept));
  ASSERT_EQ(kept.GetDashCount(), 1u);
  EXPECT_EQ(kept.GetDashArray()[0], 8);
  EXPECT_EQ(kept.GetDashOffset(), 3);

  // A pen level whose version word is not 1 keeps width and paint.
  GPen plain(6, Paint(4), 160);
  std::string other = Save(plain);
  // The pen level ends the stored form with a 4-byte version, a 2-byte width and the paint, so the
  // version word starts that many bytes before the end. The recursive size covers the paint with
  // everything it stores.
  const size_t versionAt = other.size() - (4 + 2 + plain.GetPaint()->recursiveStoreSize());
  other[versionAt] = 2;
  GColorPaint* held = Paint(77);
  GPen target(3, held, 0);
  // The result is ignored: just the kept width and paint matter here.
  Restore(other, target);
  EXPECT_EQ(target.GetWidth(), 3);
  EXPECT_EQ(target.GetPaint(), held);

  // A paint slot holding something that is not a paint fails the stream
  // and keeps the held paint.
  GBrush brush(nullptr, 154);
  GCap cap(0, 1);
  std::ostringstream out;
  RWpostream writer(out);
  // The qualified call writes the stored form up to the attribute level, without the brush's part.
  // The next line supplies that part by hand, with a valid version so that the reader gets as far
  // as the paint slot, where it finds a cap.
  brush.GGraphicAttributeBase::saveGuts(writer);
  writer << GObjectBase::kVersion << static_cast<const RWCollectable*>(&cap);
  GColorPaint* mine = Paint(5);
  GBrush target2(mine, 154);
  EXPECT_FALSE(Restore(out.str(), target2));
  EXPECT_EQ(target2.GetPaint(), mine);
}

}  // namespace
