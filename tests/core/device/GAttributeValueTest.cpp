// The one reader and writer of a setting's integer value: which attribute
// classes hold one, how many bits each keeps, and how the value is found in a
// composite.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "device/GAttributeComposite.h"
#include "device/GAttributeValue.h"
#include "device/GRangeAttribute.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"

namespace {

TEST(AttributeValue, EachIntegerClassIsReadWithItsOwnWidth) {
  const GValueAttribute value(-5, 1);
  const GRangeAttribute range(0, 100, 1, 42, 2);
  const GValue32Attribute wide(70000, 3);
  const GValue32Attribute negative(-70000, 4);
  const GStringAttribute text("12", 5);
  const GState composite(6);
  EXPECT_EQ(IntegerValue(&value), -5);
  EXPECT_EQ(IntegerValue(&range), 42);
  EXPECT_EQ(IntegerValue(&wide), 70000);  // all 32 bits, not the low 16
  EXPECT_EQ(IntegerValue(&negative), -70000);
  EXPECT_EQ(IntegerValue(&text), std::nullopt);
  EXPECT_EQ(IntegerValue(&composite), std::nullopt);
  EXPECT_EQ(IntegerValue(nullptr), std::nullopt);
}

TEST(AttributeValue, FoundAnywhereBelowTheComposite) {
  GState settings(360);
  auto* group = new GAttributeComposite(249);
  group->AddChild(new GValue32Attribute(1200, 323));
  group->AddChild(new GRangeAttribute(1, 4, 1, 2, 325));
  settings.AddChild(group);
  settings.AddChild(new GStringAttribute("name", 261));
  EXPECT_EQ(IntegerValueIn(&settings, 323), 1200);
  EXPECT_EQ(IntegerValueIn(&settings, 325), 2);
  EXPECT_EQ(IntegerValueIn(group, 323), 1200);
  EXPECT_EQ(IntegerValueIn(&settings, 261), std::nullopt);  // not an integer
  EXPECT_EQ(IntegerValueIn(&settings, 261, -1), -1);
  EXPECT_EQ(IntegerValueIn(&settings, 999, 7), 7);
  EXPECT_EQ(IntegerValueIn(nullptr, 323, 3), 3);
}

TEST(AttributeValue, SetByTheSameRule) {
  GValueAttribute value(0, 1);
  GRangeAttribute range(1, 99, 1, 1, 2);
  GValue32Attribute wide(0, 3);
  GStringAttribute text("unchanged", 4);
  EXPECT_TRUE(SetIntegerValue(&value, 0x12345));
  EXPECT_EQ(value.GetValue(), 0x2345);  // the low 16 bits
  EXPECT_TRUE(SetIntegerValue(&range, 500));
  EXPECT_EQ(range.GetValue(), 99);  // clamped to the range
  EXPECT_TRUE(SetIntegerValue(&wide, 0x12345));
  EXPECT_EQ(wide.GetValue(), 0x12345);
  EXPECT_FALSE(SetIntegerValue(&text, 1));
  EXPECT_EQ(std::string(text.GetValue().data()), "unchanged");
  EXPECT_FALSE(SetIntegerValue(nullptr, 1));
}

}  // namespace
