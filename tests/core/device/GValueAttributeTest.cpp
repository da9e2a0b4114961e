// Value attributes: range clamping, flags and strings, equality without the
// changed flag, and which device operation each class applies through.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/GDisplayString.h"
#include "tests/core/device/RecordingPeripheral.h"

namespace {

// One step on a range: act runs on a copy of start, and the four numbers are the state expected
// afterwards. An empty act tests the constructor alone.
struct RangeCase {
  const char* name;
  std::function<void(GRangeAttribute&)> act;
  GRangeAttribute start;
  int16_t minimum, maximum, step, value;
};

// Constructor arguments are minimum, maximum, step, value. Stepping up clamps, as in 98 + 5 = 103
// to 100, but the sum wraps first: 32760 + 10 becomes -32766 in 16 bits and is then raised to the
// minimum, -10. Moving a bound does not move the value, so after SetMinimum(200) the value 50 lies
// below the new minimum of 100 until it is set again.
TEST(GRangeAttribute, ClampsAndKeepsItsBounds) {
  const std::vector<RangeCase> cases = {
      {"maximum below minimum is raised, value clamped, step 0 becomes 1", [](auto&) {},
       GRangeAttribute(10, 5, 0, 20), 10, 10, 1, 10},
      {"value below minimum is raised", [](auto&) {}, GRangeAttribute(-5, 5, 1, -9), -5, 5, 1, -5},
      {"increment stops at the maximum", [](auto& r) { r.Increment(); },
       GRangeAttribute(0, 100, 5, 98), 0, 100, 5, 100},
      {"a second increment stays at the maximum",
       [](auto& r) {
         r.Increment();
         r.Increment();
       },
       GRangeAttribute(0, 100, 5, 98), 0, 100, 5, 100},
      {"decrement from the minimum stays", [](auto& r) { r.Decrement(); },
       GRangeAttribute(0, 100, 5, 0), 0, 100, 5, 0},
      {"SetMinimum above the maximum stops at it, value unmoved",
       [](auto& r) { r.SetMinimum(200); }, GRangeAttribute(0, 100, 1, 50), 100, 100, 1, 50},
      {"SetMaximum below the minimum stops at it, value unmoved", [](auto& r) { r.SetMaximum(-3); },
       GRangeAttribute(0, 100, 1, 50), 0, 0, 1, 50},
      {"SetStep(0) is stored and increment then does nothing",
       [](auto& r) {
         // Unlike the constructor, which turns step 0 into 1, SetStep keeps the 0, so the value
         // stays at 7.
         r.SetStep(0);
         r.Increment();
       },
       GRangeAttribute(0, 100, 5, 7), 0, 100, 0, 7},
      {"SetValue clamps both ways",
       [](auto& r) {
         r.SetValue(-400);
         // The first call has clamped -400 to -300, so this one passes 700, which is cut to 300.
         // The cast is needed because the sum is an int.
         r.SetValue(static_cast<int16_t>(r.GetValue() + 1000));
       },
       GRangeAttribute(-300, 300, 1, 0), -300, 300, 1, 300},
      {"the sum wraps in 16 bits before the clamp", [](auto& r) { r.Increment(); },
       GRangeAttribute(-10, 32767, 10, 32760), -10, 32767, 10, -10},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The table entry is const, so the action works on a copy.
    GRangeAttribute range = c.start;
    c.act(range);
    EXPECT_EQ(range.GetMinimum(), c.minimum);
    EXPECT_EQ(range.GetMaximum(), c.maximum);
    EXPECT_EQ(range.GetStep(), c.step);
    EXPECT_EQ(range.GetValue(), c.value);
  }
  // Both bounds count as inside the range.
  GRangeAttribute range(-2, 2, 1, 0);
  EXPECT_TRUE(range.IsInRange(-2));
  EXPECT_TRUE(range.IsInRange(2));
  EXPECT_FALSE(range.IsInRange(3));
}

TEST(GValueAttribute, SetBoolStoresOneForAnyNonzeroFlag) {
  GValueAttribute value(0, 1);
  // The flag is normalised, not stored as given: 5 becomes 1, so GetValue can be compared with 1
  // afterwards.
  value.SetBool(5);
  EXPECT_EQ(value.GetValue(), 1);
  EXPECT_TRUE(value.IsTrue());
  EXPECT_FALSE(value.IsFalse());
  value.SetBool(0);
  EXPECT_TRUE(value.IsFalse());
}

TEST(GStringAttribute, NullTextStoresTheEmptyString) {
  GStringAttribute text("Letter", 7);
  // A null pointer is accepted and clears the earlier "Letter"; the result equals an attribute
  // made from an empty string with the same ID.
  text.SetValue(static_cast<const char*>(nullptr));
  EXPECT_EQ(text.GetValue().length(), 0u);
  EXPECT_TRUE(text.IsSame(GStringAttribute(RWCString(), 7)));
  GStringAttribute fromNull(static_cast<const char*>(nullptr), 7);
  EXPECT_TRUE(fromNull.GetValue().isNull());
  // Byte for byte: an embedded NUL counts.
  EXPECT_FALSE(GStringAttribute(RWCString(std::string("a\0b", 3)), 7)
                   .IsSame(GStringAttribute(RWCString("a"), 7)));
}

TEST(ValueAttributeEquality, ComparesClassIdAndValueButNeverTheChangedFlag) {
  GValueAttribute flagged(2, 101);
  GValueAttribute cleared(2, 101);
  cleared.ClearChanged();
  EXPECT_TRUE(flagged.IsSame(cleared));
  EXPECT_FALSE(flagged.IsSame(GValueAttribute(3, 101)));
  EXPECT_FALSE(flagged.IsSame(GValueAttribute(2, 102)));
  // Value and ID match here, so only the class differs: equal numbers in a 16-bit and a 32-bit
  // attribute are not the same attribute.
  EXPECT_FALSE(flagged.IsSame(GValue32Attribute(2, 101)));
  // The ranges differ only in step, 1 against 2, so equality covers the bounds' settings and not
  // just the current value.
  EXPECT_FALSE(GRangeAttribute(0, 9, 1, 2, 5).IsSame(GRangeAttribute(0, 9, 2, 2, 5)));
  EXPECT_TRUE(GRangeAttribute(0, 9, 1, 2, 5).IsSame(GRangeAttribute(0, 9, 1, 2, 5)));

  GDisplayStringAttribute shown(4, 1201, "Tray 2", "zrui");
  GDisplayStringAttribute other(4, 1201, "Tray 2", "zrui");
  // Both display strings get the same ID first, which leaves the module name as the only
  // difference when the last comparison fails.
  other.GetDisplayString()->SetId(shown.GetDisplayString()->GetId());
  EXPECT_TRUE(shown.IsSame(other));
  other.GetDisplayString()->SetModuleName("zruiext");
  EXPECT_FALSE(shown.IsSame(other));
  // Null text and a null module name are allowed and read back as null strings.
  GDisplayString empty(0, nullptr, nullptr);
  EXPECT_TRUE(empty.GetText().isNull());
  EXPECT_TRUE(empty.GetModuleName().isNull());
}

// The make function returns a new object that the caller owns; the test calls it once per case and
// holds the result in a unique_ptr.
struct ApplyCase {
  const char* name;
  std::function<GAttributeBase*()> make;
  const char* operation;  // null: no device operation is called
};

TEST(ValueAttributeApply, EachClassCallsItsOwnDeviceOperation) {
  const std::vector<ApplyCase> cases = {
      {"value", [] { return new GValueAttribute(1, 11); }, "Value"},
      {"range", [] { return new GRangeAttribute(0, 5, 1, 1, 11); }, "Range"},
      {"string", [] { return new GStringAttribute("x", 11); }, "String"},
      {"choice list", [] { return new GEnumAttribute(11); }, "Enum"},
      {"32-bit value", [] { return new GValue32Attribute(1, 11); }, nullptr},
      {"display string", [] { return new GDisplayStringAttribute(11, 1, "a", "b"); }, nullptr},
  };
  for (const ApplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<GAttributeBase> attribute(c.make());
    // A fresh device for each case, so its call list holds only what this attribute caused.
    RecordingPeripheral device;
    // Files a status under ID 11, the one the attributes carry. A class with its own operation
    // must pass 601 back, while a 0 from the others shows that they did not ask the device.
    device.statusById[11] = 601;
    const int16_t status = attribute->ApplyTo(&device);
    if (c.operation == nullptr) {
      EXPECT_EQ(status, 0);
      EXPECT_TRUE(device.calls.empty());
    } else {
      EXPECT_EQ(status, 601);
      // ASSERT stops the test here, because the next line reads the first call and would run past
      // an empty list.
      ASSERT_EQ(device.calls.size(), 1u);
      EXPECT_EQ(device.calls[0].operation, c.operation);
    }
    // Without a device, ApplyTo returns 0 for each class, including those that have an operation.
    EXPECT_EQ(attribute->ApplyTo(nullptr), 0);
  }
}

}  // namespace
