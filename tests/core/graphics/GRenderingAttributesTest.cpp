/*
 * Checks four drawing attributes: fill mode, raster operation, color map and halftone. Their
 * defaults, class IDs and device calls are tested through the common base pointer, then equality,
 * storage in a bundle and the stored form of a raster operation. The last test looks selectors up
 * in a small settings tree that Settings builds. The tests share no objects, so they can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "device/GState.h"
#include "device/GValueAttribute.h"
#include "foundation/GCountedPtr.h"
#include "foundation/MPersistentComposite.h"
#include "graphics/GColorMap.h"
#include "graphics/GFillMode.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GHalftone.h"
#include "graphics/GRasterOperation.h"
#include "rw/RWvstream.h"
#include "tests/core/graphics/AttributeRecordingPeripheral.h"

namespace {

// Also checks that binaryStoreSize agrees with what was written. The check is not fatal, so the
// bytes are returned even when it fails.
std::string Save(const GObjectBase& object) {
  std::ostringstream out;
  RWpostream writer(out);
  object.saveGuts(writer);
  EXPECT_EQ(out.str().size(), object.binaryStoreSize());
  return out.str();
}

TEST(GRenderingAttributes, DefaultsKindsAndDeviceOperations) {
  GFillMode fill;
  GRasterOperation rop;
  GColorMap colorMap;
  GHalftone halftone;
  EXPECT_EQ(fill.GetMode(), 2);
  EXPECT_EQ(rop.GetRop(), 0);
  EXPECT_EQ(rop.GetMode(), 2);
  EXPECT_EQ(colorMap.GetSelector(), 15);
  EXPECT_EQ(halftone.GetSelector(), 40);

  struct Case {
    GGraphicAttributeBase* attribute;
    RWClassID classId;
    const char* operation;
  };
  const Case cases[] = {{&fill, 102, "FillMode"},
                        {&rop, 401, "RasterOperation"},
                        {&colorMap, 791, "ColorMap"},
                        {&halftone, 790, "Halftone"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    EXPECT_EQ(c.attribute->isA(), c.classId);
    EXPECT_EQ(c.attribute->GetClassId(), c.classId);
    EXPECT_TRUE(c.attribute->IsKindOf(754));
    EXPECT_EQ(c.attribute->GetId(), 0);
    // A new recorder for each row, so the single call counted below can only come from this
    // attribute.
    AttributeRecordingPeripheral device;
    c.attribute->ApplyTo(&device);
    ASSERT_EQ(device.calls.size(), 1u);
    EXPECT_EQ(device.calls[0].operation, c.operation);
  }
}

// The ID tells where an attribute is kept, not what it does, so IDs 0 and 182 with the same mode
// are equal. Code and mode of a raster operation both count.
TEST(GRenderingAttributes, EqualityIgnoresTheAttributeId) {
  EXPECT_TRUE(GFillMode(1, 0).IsSame(GFillMode(1, 182)));
  EXPECT_FALSE(GFillMode(1, 0).IsSame(GFillMode(0, 0)));
  EXPECT_TRUE(GRasterOperation(240, 0, 0).IsSame(GRasterOperation(240, 0, 183)));
  EXPECT_FALSE(GRasterOperation(240, 0, 0).IsSame(GRasterOperation(240, 1, 0)));
  EXPECT_FALSE(GColorMap(3, 0).IsSame(GHalftone(3, 0))) << "classes differ";
  EXPECT_TRUE(GHalftone(3, 0).IsSame(GHalftone(3, 9)));
}

TEST(GRenderingAttributes, BundleFindsAFillModeOnlyUnderItsOwnId) {
  GGraphicBundle bundle;
  // Stored under ID 0, so the fill-mode lookup does not find it. SetFillMode below files its
  // attribute under 182, whatever ID it came with.
  bundle.SetAttribute(new GFillMode(1, 0));
  EXPECT_EQ(bundle.GetFillMode(), nullptr);
  bundle.SetFillMode(new GFillMode(0, 9));
  ASSERT_NE(bundle.GetFillMode(), nullptr);
  EXPECT_EQ(bundle.GetFillMode()->GetId(), 182);
}

TEST(GRenderingAttributes, RasterOperationCodeIsUnsignedWhenStored) {
  // 0xA5CC is 42444, above the 32767 of a signed 16-bit value. Read back with a sign it would
  // become -23092.
  GRasterOperation rop(0xA5CC, 1, 183);
  std::istringstream in(Save(rop));
  RWpistream reader(in);
  GRasterOperation restored;
  restored.restoreGuts(reader);
  ASSERT_TRUE(reader.good());
  EXPECT_EQ(restored.GetRop(), 0xA5CC);
  EXPECT_EQ(restored.GetMode(), 1);
  EXPECT_EQ(restored.GetId(), 183);
}

// Settings holding a mapping under `mappingId` from selectors 1, 2, 3 to
// device values 11, 12, 13.
GCountedPtr Settings(int32_t mappingId) {
  auto* mapping = new MAssociationList(mappingId);
  for (int16_t key = 1; key <= 3; ++key) {
    mapping->Insert(new MPersistentAssociation(new GValueAttribute(key, 0),
                                               new GValueAttribute(key + 10, 0), key));
  }
  auto* settings = new MPersistentComposite(362);
  // The extra level forces the lookup to go down into children instead of checking the top one
  // alone.
  auto* nested = new MPersistentComposite(363);
  nested->AddChild(mapping);
  settings->AddChild(nested);
  return GCountedPtr(settings);
}

TEST(GRenderingAttributes, MapSelectorThroughTheSettings) {
  // The color map finds its mapping under 537 and the halftone under 533, so one does not pick up
  // the other's values.
  const GCountedPtr colorSettings = Settings(537);
  EXPECT_EQ(GColorMap(2, 0).MapSelector(colorSettings), 12) << "found depth-first";
  EXPECT_EQ(GColorMap(4, 0).MapSelector(colorSettings), 0) << "no such key";
  EXPECT_EQ(GHalftone(2, 0).MapSelector(colorSettings), 0) << "no halftone mapping";
  EXPECT_EQ(GHalftone(3, 0).MapSelector(Settings(533)), 13);
  // With null or with an object that is no settings tree the answer is 0, the same as for a key
  // that is not found.
  EXPECT_EQ(GColorMap(2, 0).MapSelector(GCountedPtr()), 0);
  EXPECT_EQ(GColorMap(2, 0).MapSelector(GCountedPtr(new GState(1))), 0);
}

}  // namespace
