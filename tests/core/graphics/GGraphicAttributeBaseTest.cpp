// The graphic attribute root: its kind test, the IsSame rule families start
// from (attribute ID only) and its stored level.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "device/GValueAttribute.h"
#include "graphics/GGraphicAttributeBase.h"
#include "rw/RWvstream.h"
#include "tests/core/graphics/FakeGraphicAttribute.h"

namespace {

TEST(GGraphicAttributeBase, KindTestCoversItsAncestorsOnly) {
  const FakeGraphicAttribute pen(201, "pen");
  EXPECT_TRUE(pen.IsKindOf(754));
  EXPECT_TRUE(pen.IsKindOf(753));
  EXPECT_TRUE(pen.IsKindOf(751));
  // 753 and 751 are ancestors that a graphic bundle has too, but 757 belongs to the bundle's line
  // and not to this one.
  EXPECT_FALSE(pen.IsKindOf(757));
  EXPECT_FALSE(pen.IsKindOf(760));
}

TEST(GGraphicAttributeBase, SameWhenTheAttributeIdsAreEqual) {
  const FakeGraphicAttribute pen(201, "pen", 1, 160);
  const struct {
    const char* name;
    // The references bind to temporaries inside a braced aggregate, which extends their life to
    // that of the array. Storing the cases in a vector would leave them dangling.
    const GObjectBase& other;
    int same;
  } cases[] = {
      {"another family and value, same ID", FakeGraphicAttribute(251, "brush", 7, 160), 1},
      {"same family and value, other ID", FakeGraphicAttribute(201, "pen", 1, 154), 0},
      {"an attribute that is no graphic attribute", GValueAttribute(1, 160), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The qualified call bypasses virtual dispatch, so the base rule is tested whatever the fake
    // class does.
    EXPECT_EQ(pen.GGraphicAttributeBase::IsSame(c.other), c.same);
  }
}

TEST(GGraphicAttributeBase, StoresAVersionWordAfterTheAttributeLevel) {
  FakeGraphicAttribute original(201, "pen", 0, 160);
  original.ClearChanged();
  std::ostringstream out;
  RWpostream writer(out);
  original.saveGuts(writer);
  const std::string bytes = out.str();
  ASSERT_EQ(bytes.size(), original.binaryStoreSize());
  // The last four bytes are the number 1, low byte first. The explicit length 4 is needed because
  // the literal contains zero bytes.
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\x01\x00\x00\x00", 4));

  std::istringstream in(bytes);
  RWpistream reader(in);
  // Built without the ID 160, so finding it later proves that it came from the stream.
  FakeGraphicAttribute restored(201, "pen");
  restored.restoreGuts(reader);
  EXPECT_TRUE(reader.good());
  EXPECT_EQ(restored.GetId(), 160);
  EXPECT_FALSE(restored.IsChanged());
  EXPECT_EQ(reader.bytesRemaining(), 0u);
}

}  // namespace
