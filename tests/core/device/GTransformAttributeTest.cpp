// The page transform: composition, equality and how it reaches a peripheral.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "device/GState.h"
#include "device/GTransformAttribute.h"
#include "tests/core/device/RecordingPeripheral.h"

namespace {

// A plain aggregate, so that the case table can write inputs and expected results in the same
// braces.
struct Transform {
  int16_t rotation;
  int16_t x;
  int16_t y;
  float scaleX;
  float scaleY;

  GTransformAttribute Make() const {
    return GTransformAttribute(rotation, GPoint16(x, y), GScalePair(scaleX, scaleY));
  }
};

// Scales are compared exactly, which works because the table's finite scales and their products,
// such as 0.5 * 0.5 = 0.25, have exact binary forms. Two equal infinities also compare equal.
void ExpectTransform(const GTransformAttribute& actual, const Transform& expected) {
  GPoint16 offset;
  GScalePair scale;
  actual.GetOffset(&offset);
  actual.GetScale(&scale);
  EXPECT_EQ(actual.GetRotation(), expected.rotation);
  EXPECT_EQ(offset.GetX(), expected.x);
  EXPECT_EQ(offset.GetY(), expected.y);
  EXPECT_EQ(scale.GetX(), expected.scaleX);
  EXPECT_EQ(scale.GetY(), expected.scaleY);
}

struct ComposeCase {
  const char* edge;
  Transform outer;
  Transform inner;
  Transform expected;
};

// Rotations add, scales multiply, and the inner offset is scaled by the outer scale before the
// outer offset is added; the outer rotation does not turn it. In the first case x is 100 + 30 *
// 0.5 = 115 and y is 200 + 41 * 0.5 = 220.5, cut to 220.
TEST(GTransformAttribute, ComposesTheInnerTransformInsideTheOuterFrame) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // clang-format off
  const std::vector<ComposeCase> cases = {
      {"two N-up steps", {90, 100, 200, 0.5f, 0.5f}, {90, 30, 41, 0.5f, 2.0f},
       {180, 115, 220, 0.25f, 1.0f}},
      {"identity outside", {0, 0, 0, 1.0f, 1.0f}, {270, -30, 41, 0.75f, 2.0f},
       {270, -30, 41, 0.75f, 2.0f}},
      {"identity inside", {45, 7, -8, 3.0f, 0.5f}, {0, 0, 0, 1.0f, 1.0f},
       {45, 7, -8, 3.0f, 0.5f}},
      {"products truncate toward zero", {0, 0, 0, 0.5f, 0.5f}, {0, -3, 3, 1.0f, 1.0f},
       {0, -1, 1, 0.5f, 0.5f}},
      {"sums wrap at 16 bits", {32000, 32000, -32000, 1.0f, 1.0f}, {1000, 1000, -1000, 1.0f, 1.0f},
       {-32536, -32536, 32536, 1.0f, 1.0f}},
      {"an infinite scale takes the 32-bit limit before wrapping", {0, 0, 0, kInf, 1.0f},
       {0, 1, 0, 1.0f, 1.0f}, {0, -1, 0, kInf, 1.0f}},
  };
  // clang-format on
  for (const ComposeCase& c : cases) {
    SCOPED_TRACE(c.edge);
    // Limits from the table: -3 * 0.5 = -1.5 becomes -1; 32000 + 1000 = 33000 wraps to 33000 -
    // 65536 = -32536; and 1 times infinity is held at 2147483647, whose low 16 bits read as -1.
    const GTransformAttribute composed =
        GTransformAttribute::Compose(c.outer.Make(), c.inner.Make());
    ExpectTransform(composed, c.expected);
    EXPECT_EQ(composed.GetId(), 0);
  }
  // A default transform is the identity: scales of 1, not 0.
  ExpectTransform(GTransformAttribute(), {0, 0, 0, 1.0f, 1.0f});
}

TEST(GTransformAttribute, SameMeansSameIdRotationScalesAndOffsets) {
  const GTransformAttribute base = Transform{90, 10, 20, 0.5f, 2.0f}.Make();
  GTransformAttribute otherOffset = Transform{90, 10, 21, 0.5f, 2.0f}.Make();
  GTransformAttribute otherScale = Transform{90, 10, 20, 0.5f, 2.5f}.Make();
  GTransformAttribute otherId = base;
  otherId.SetId(5);
  // The changed flag differs here and must not affect equality, unlike the ID set just above.
  GTransformAttribute changedFlag = base;
  changedFlag.ClearChanged();
  EXPECT_TRUE(base.IsSame(Transform{90, 10, 20, 0.5f, 2.0f}.Make()));
  EXPECT_TRUE(base.IsSame(changedFlag));
  EXPECT_FALSE(base.IsSame(otherOffset));
  EXPECT_FALSE(base.IsSame(otherScale));
  EXPECT_FALSE(base.IsSame(otherId));
  // NaN never equals itself, so code that uses IsSame to detect a change sees such a transform as
  // different each time.
  const GTransformAttribute notANumber = Transform{0, 0, 0, std::nanf(""), 1.0f}.Make();
  EXPECT_FALSE(notANumber.IsSame(notANumber)) << "float equality, even for the same object";
}

// Keeps the pointer it receives and answers 7, which differs from the 0 that ApplyTo gives without
// a device.
class TransformPeripheral : public RecordingPeripheral {
 public:
  int16_t ApplyTransform(GTransformAttribute* attribute) override {
    applied = attribute;
    return 7;
  }
  GTransformAttribute* applied = nullptr;
};

TEST(GTransformAttribute, AppliesThroughApplyTransformAndIsFoundByClass) {
  TransformPeripheral peripheral;
  GTransformAttribute transform;
  EXPECT_EQ(transform.ApplyTo(&peripheral), 7);
  // The same address shows that the attribute itself reaches the device, not a copy.
  EXPECT_EQ(peripheral.applied, &transform);
  EXPECT_EQ(transform.ApplyTo(nullptr), 0);

  GState page(256);
  page.SetAttribute(new GTransformAttribute(Transform{90, 1, 2, 1.0f, 1.0f}.Make()));
  // The search by class ID returns a more general type, so the cast both checks the class and
  // gives access to the rotation.
  auto* found = dynamic_cast<GTransformAttribute*>(page.FindByClassId(103));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetRotation(), 90);
}

}  // namespace
