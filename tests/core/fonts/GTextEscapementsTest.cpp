/*
 * Checks how text advances become rounded x and y escapements at an angle, how those arrays are
 * changed, compared and stored, and how justification spreads extra space over breaks and
 * characters. An axis without movement has no array at all, and much of the code turns on telling
 * that apart from an array of zeros. Values turns an absent array into an empty vector so that
 * tables can express it, and Save produces the bytes that the storage tests read back or damage.
 * The justification steppers keep state, so the order of the calls on one object decides the
 * values.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fonts/GTextEscapements.h"
#include "foundation/GAngle.h"
#include "foundation/GStreamWrappers.h"

namespace {

std::vector<int16_t> Values(const int16_t* values, uint16_t count) {
  if (values == nullptr) return {};
  return {values, values + count};
}

// EXPECT is used because ASSERT needs a function returning void. Writing through the pointer puts
// a header before the object's own data, which BadStoredFieldsLeaveTheObjectAsItWas has to skip.
std::vector<unsigned char> Save(const GObjectBase& object) {
  std::vector<unsigned char> buffer(object.recursiveStoreSize());
  GStreamWriter writer(buffer.data(), buffer.size(), kStreamPortable);
  *writer.GetStream() << &object;
  EXPECT_EQ(writer.GetPosition(), buffer.size());
  return buffer;
}

// The running position is rounded and the escapements are the differences, so rounding errors do
// not pile up. At 30 degrees x runs 9, 17, 22 and gives 9, 8, 5, where rounding the advances one
// by one would give 9, 9, 4. Y grows downwards, so text at 90 degrees has negative y values.
TEST(GTextEscapementsTest, EscapementsFromAdvancesAtEachAngle) {
  const int16_t advances[] = {10, 10, 5};
  struct Case {
    float degrees;
    std::vector<int16_t> x, y;  // empty: the array is absent
  } const cases[] = {
      {0, {10, 10, 5}, {}},
      {90, {}, {-10, -10, -5}},
      {180, {-10, -10, -5}, {}},
      {270, {}, {10, 10, 5}},
      // Cumulative 7.07, 14.14, 17.68 round to 7, 14, 18.
      {45, {7, 7, 4}, {-7, -7, -4}},
      // cos 30: 8.66, 17.32, 21.65 -> 9, 17, 22; sin 30: 5, 10, 12.5 -> 5, 10, 13.
      {30, {9, 8, 5}, {-5, -5, -3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    GTextEscapements escapements(GAngle(c.degrees), advances, 3);
    EXPECT_EQ(escapements.GetCount(), 3);
    EXPECT_EQ(Values(escapements.GetXEscapements(), 3), c.x);
    EXPECT_EQ(Values(escapements.GetYEscapements(), 3), c.y);
    // Index 3 is one past the count and must read as 0, as does any index of an absent array.
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(escapements.GetXEscapement(i), i < c.x.size() ? c.x[i] : 0);
      EXPECT_EQ(escapements.GetYEscapement(i), i < c.y.size() ? c.y[i] : 0);
    }
  }
  const int16_t two[] = {10, 10};
  GTextEscapements diagonal(GAngle(45.0f), two, 2);
  EXPECT_EQ(Values(diagonal.GetXEscapements(), 2), (std::vector<int16_t>{7, 7}));
  EXPECT_EQ(Values(diagonal.GetYEscapements(), 2), (std::vector<int16_t>{-7, -7}));
  // Without advances the requested count of 5 is dropped to 0.
  GTextEscapements none(GAngle(0.0f), nullptr, 5);
  EXPECT_EQ(none.GetCount(), 0);
}

TEST(GTextEscapementsTest, SettingCreatesAnArrayOnlyForNonZeroValues) {
  int16_t shared[] = {1, 2, 3};
  // The GEscapementArray object is handed over, but its values stay in the caller's 'shared'.
  GTextEscapements escapements(new GEscapementArray(shared, 3), nullptr, 3);
  escapements.SetYEscapement(1, 0);
  EXPECT_EQ(escapements.GetYEscapements(), nullptr);
  escapements.SetYEscapement(1, -4);
  EXPECT_EQ(Values(escapements.GetYEscapements(), 3), (std::vector<int16_t>{0, -4, 0}));
  escapements.SetYEscapement(3, 9);  // past the count: ignored

  // A change copies borrowed values first: the caller's array is untouched.
  escapements.SetXEscapement(0, 7);
  EXPECT_EQ(shared[0], 1);
  EXPECT_EQ(Values(escapements.GetXEscapements(), 3), (std::vector<int16_t>{7, 2, 3}));

  // Arrays shorter than the count read as zeros past their end.
  GTextEscapements padded(new GEscapementArray(shared, 1), nullptr, 3);
  // shared[1] is 2 but lies beyond the array's own count of 1, so 0 is expected there.
  EXPECT_EQ(Values(padded.GetXEscapements(), 3), (std::vector<int16_t>{1, 0, 0}));
}

// 'a' holds two zeros and 'b' no array; both read as 0 everywhere, yet they are not the same.
// Changing 'c' must leave 'a' alone, since a copy has its own array.
TEST(GTextEscapementsTest, SamenessTellsAbsentFromZeroArrays) {
  GTextEscapements a(nullptr, new GEscapementArray(2), 2);
  GTextEscapements b(nullptr, nullptr, 2);
  GTextEscapements c(a);
  EXPECT_TRUE(a.IsSame(c));
  EXPECT_FALSE(a.IsSame(b));
  c.SetYEscapement(1, 1);
  EXPECT_FALSE(a.IsSame(c));
}

TEST(GTextEscapementsTest, RoundTripOfAYOnlyObjectKeepsXAbsent) {
  const int16_t advances[] = {12, -3, 400};
  GTextEscapements escapements(GAngle(270.0f), advances, 3);
  // Root + 14, plus 2 per value of the one present array.
  GTextEscapements empty;
  // 6 is three y values of 2 bytes; the absent x array adds nothing.
  EXPECT_EQ(escapements.binaryStoreSize(), empty.binaryStoreSize() + 6);
  const std::vector<unsigned char> bytes = Save(escapements);
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  GObjectBase* restored = nullptr;
  *reader.GetStream() >> restored;
  std::unique_ptr<GObjectBase> owned(restored);
  ASSERT_TRUE(reader.GetStream()->good());
  auto* copy = dynamic_cast<GTextEscapements*>(restored);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsSame(escapements));
  EXPECT_EQ(copy->GetXEscapements(), nullptr);
  EXPECT_EQ(Values(copy->GetYEscapements(), 3), (std::vector<int16_t>{12, -3, 400}));
}

TEST(GTextEscapementsTest, BadStoredFieldsLeaveTheObjectAsItWas) {
  const int16_t advances[] = {1, 2};
  const std::vector<unsigned char> good = Save(GTextEscapements(GAngle(0.0f), advances, 2));
  // Pointer header (4), root level (12), version (4), count (2).
  constexpr size_t kGuts = 4;
  constexpr size_t kVersionAt = kGuts + 12;
  constexpr size_t kCountAt = kVersionAt + 4;
  // Fields are stored low byte first. Writing 0x40 to the second count byte turns 2 into 0x4002 =
  // 16386, far more values than follow, so the stream fails. An unknown version is skipped without
  // a failure.
  struct Case {
    const char* edge;
    size_t at;
    unsigned char value;
    bool fails;
  } const cases[] = {
      {"count larger than the values left", kCountAt + 1, 0x40, true},
      {"version 2: the level is left unread", kVersionAt, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    std::vector<unsigned char> bytes = good;
    bytes[c.at] = c.value;
    const int16_t mine[] = {5};
    // One value of -5 differs from the stored 1 and 2, so even a partly restored object would
    // show.
    GTextEscapements target(GAngle(90.0f), mine, 1);
    GStreamReader reader(bytes.data() + kGuts, bytes.size() - kGuts, kStreamPortable);
    target.restoreGuts(*reader.GetStream());
    EXPECT_EQ(reader.GetStream()->fail(), c.fails);
    EXPECT_EQ(target.GetCount(), 1);
    EXPECT_EQ(target.GetYEscapement(0), -5);
  }
}

// The rows work out if the second number falls by the third at each break and, on reaching 0, adds
// one unit and grows by the fifth; the fourth counts the breaks. For {2, 2, 1, 4, 2}: 2 to 1 gives
// 2, 1 to 0 gives 3 and resets to 2, and the pair repeats.
TEST(GTextJustificationTest, SteppersSpreadTheExtraSpaceExactly) {
  struct Case {
    const char* edge;
    GTextStepper breaks;
    std::vector<int16_t> sequence;
  } const cases[] = {
      {"one unit over three breaks", {0, 2, 1, 3, 3}, {0, 1, 0}},
      {"base 2 plus 2 units over 4 breaks", {2, 2, 1, 4, 2}, {2, 3, 2, 3}},
      {"count exhausted: then 0", {5, 1, 0, 1, 1}, {5, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    GTextJustification justification(GTextStepper{}, c.breaks, 0, 0);
    std::vector<int16_t> sequence;
    for (size_t i = 0; i < c.sequence.size(); ++i)
      sequence.push_back(justification.NextBreakExtra());
    EXPECT_EQ(sequence, c.sequence);
  }
}

TEST(GTextJustificationTest, RepeatedCharacterExtraAndModeOne) {
  // Repeat: every glyph gets the base, however many are asked for.
  GTextJustification justification(GTextStepper{3, 0, 0, 0, 0}, GTextStepper{0, 2, 1, 3, 3}, 1, 1);
  EXPECT_EQ(justification.IsTextOffsetActive(), 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(justification.NextCharacterExtra(), 3);
  // Mode 1: a break gets its own step plus the character extra.
  EXPECT_EQ(justification.NextBreakExtra(), 3);
  // The break stepper yields 0 and then 1, to which the character extra of 3 is added: 3, then 4.
  EXPECT_EQ(justification.NextBreakExtra(), 4);

  // Without repeat the character stepper runs out after its count.
  GTextJustification once(GTextStepper{1, 1, 0, 2, 1}, GTextStepper{}, 0, 0);
  EXPECT_EQ(once.NextCharacterExtra(), 1);
  EXPECT_EQ(once.NextCharacterExtra(), 1);
  EXPECT_EQ(once.NextCharacterExtra(), 0);
  EXPECT_EQ(once.IsTextOffsetActive(), 1) << "the count went below 0";

  GTextJustification idle;
  EXPECT_EQ(idle.IsTextOffsetActive(), 0);
  EXPECT_EQ(idle.NextBreakExtra(), 0);
  EXPECT_EQ(idle.GetCharacterStepper().remaining, 0);  // given back by repeat
  // A count of 4 is left in both steppers, but a count alone does not make the offset active.
  GTextJustification zero(GTextStepper{0, 1, 0, 4, 0}, GTextStepper{0, 1, 0, 4, 0}, 0, 1);
  EXPECT_EQ(zero.IsTextOffsetActive(), 0) << "no base and no decrement";
}

}  // namespace
