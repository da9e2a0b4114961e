// Custom media sizes: the unit conversions (rounding half up, wrapping in 32
// bits), the letter round trip, sizes from pixels and to pixels, and equality
// across units.
#include <gtest/gtest.h>

#include <vector>

#include "device/GCustomMediaSize.h"
#include "tests/core/device/RecordingPeripheral.h"

namespace {

// Checks lengths in four units, first as a table on the static ConvertLength and then through
// objects that store a width and a height in one unit. Those are switched to another unit, asked
// for their size in one, built from pixels at a resolution and turned back into pixels. The later
// expectations rest on the rounding the table fixes, so a change there shows up in several tests.
// Sizes are compared exactly: one that has been rounded no longer equals its origin.
constexpr int32_t kInch100 = GCustomMediaSize::kUnitHundredthInch;
constexpr int32_t kMm = GCustomMediaSize::kUnitMillimetre;
constexpr int32_t kInch10000 = GCustomMediaSize::kUnitTenThousandthInch;
constexpr int32_t kMicrometre = GCustomMediaSize::kUnitMicrometre;

// `edge` names the rounding or range limit that the row sits on and is printed when the row fails.
struct ConversionCase {
  const char* edge;
  uint32_t value;
  int32_t from;
  int32_t to;
  uint32_t expected;
};

// The multiplication comes before the division, in 32 bits. In the wrapping row 400000 * 25400 is
// 10160000000, which leaves 1570065408 after the wrap, and divided by 100 gives 15700654.
// Micrometres to 1/10000 inch is a factor of 50 / 127: 47 gives 2350, or 18 with remainder 64, so
// 19. An odd divisor has no exact half, hence the rows on either side of it.
TEST(GCustomMediaSize, ConvertsBetweenUnitsRoundingHalfUp) {
  const std::vector<ConversionCase> cases = {
      {"1/100 in to mm: 215.9 rounds up", 850, kInch100, kMm, 216},
      {"1/100 in to mm: 279.4 rounds down", 1100, kInch100, kMm, 279},
      {"1/100 in to 1/10000 in: exact", 850, kInch100, kInch10000, 85000},
      {"1/100 in to micrometres: exact", 850, kInch100, kMicrometre, 215900},
      {"1/100 in to micrometres: the product wraps at 32 bits", 400000, kInch100, kMicrometre,
       15700654},
      {"mm to 1/100 in: 850.39 rounds down", 216, kMm, kInch100, 850},
      {"mm to 1/100 in: 1098.43 rounds down", 279, kMm, kInch100, 1098},
      {"mm to 1/10000 in: 82677.17 rounds down", 210, kMm, kInch10000, 82677},
      {"mm to micrometres: exact", 210, kMm, kMicrometre, 210000},
      {"1/10000 in to 1/100 in: remainder 49 of 100 rounds down", 85049, kInch10000, kInch100, 850},
      {"1/10000 in to 1/100 in: remainder exactly half rounds up", 85050, kInch10000, kInch100,
       851},
      {"1/10000 in to mm: 209.9996 rounds up", 82677, kInch10000, kMm, 210},
      {"1/10000 in to micrometres: 2.54 rounds up", 1, kInch10000, kMicrometre, 3},
      {"micrometres to 1/100 in: remainder 6350 of 12700 rounds up", 127, kMicrometre, kInch100, 1},
      {"micrometres to 1/100 in: remainder 6300 rounds down", 126, kMicrometre, kInch100, 0},
      {"micrometres to mm: exact", 210000, kMicrometre, kMm, 210},
      {"micrometres to mm: remainder 500 rounds up", 210500, kMicrometre, kMm, 211},
      {"micrometres to mm: remainder 499 rounds down", 210499, kMicrometre, kMm, 210},
      {"micrometres to 1/10000 in: remainder 64 of 127 rounds up", 47, kMicrometre, kInch10000, 19},
      {"micrometres to 1/10000 in: remainder 63 of 127 rounds down", 80, kMicrometre, kInch10000,
       31},
      {"same unit: unchanged", 1234, kMm, kMm, 1234},
      {"unknown source unit: unchanged", 1234, 4, kMm, 1234},
      {"negative target unit: unchanged", 1234, kMm, -1, 1234},
  };
  for (const ConversionCase& c : cases) {
    EXPECT_EQ(GCustomMediaSize::ConvertLength(c.value, c.from, c.to), c.expected) << c.edge;
  }
}

TEST(GCustomMediaSize, LetterLosesTwoHundredthsOfAnInchThroughMillimetres) {
  GCustomMediaSize letter(1, "Letter", kInch100, 850, 1100, 775);
  // SetUnit rewrites the stored numbers, so the rounding stays. The width goes from 850 to 216 and
  // back to 850, but the height goes from 1100 to 279 and returns as 1098.
  letter.SetUnit(kMm);
  GCustomSizePair size;
  letter.GetSize(&size);
  EXPECT_EQ(size, (GCustomSizePair{216, 279}));
  EXPECT_EQ(letter.GetUnit(), kMm);
  letter.SetUnit(kInch100);
  letter.GetSize(&size);
  EXPECT_EQ(size, (GCustomSizePair{850, 1098}));

  // GetSizeInUnit converts without changing the stored size; SetSizeAndUnit
  // and an unknown unit store without converting.
  letter.GetSizeInUnit(&size, kMicrometre);
  // 1098 * 254 is 278892: the conversion starts from the stored height, not from the 1100 of the
  // constructor.
  EXPECT_EQ(size, (GCustomSizePair{215900, 278892}));
  letter.SetSizeAndUnit(kMicrometre, GCustomSizePair{1, 2});
  // Nothing can be converted to an unknown unit, so the numbers stay and the unit is recorded all
  // the same.
  letter.SetUnit(9);
  letter.GetSize(&size);
  EXPECT_EQ(size, (GCustomSizePair{1, 2}));
  EXPECT_EQ(letter.GetUnit(), 9);
}

TEST(GCustomMediaSize, ConvertsFromAndToDevicePixels) {
  GCustomSizePair size;
  // Each direction has its own resolution: 5100 pixels at 600 are 8.5 inches and 3300 at 300 are
  // 11.
  const GCustomMediaSize fromPixels(2, "Scan", 600, 300, kInch100, 5100, 3300, 775);
  fromPixels.GetSize(&size);
  EXPECT_EQ(size, (GCustomSizePair{850, 1100}));
  const GCustomMediaSize inMillimetres(2, "Scan", 600, 600, kMm, 5100, 6600, 775);
  inMillimetres.GetSize(&size);
  EXPECT_EQ(size, (GCustomSizePair{216, 279})) << "converted after the division";
  // 5105 * 100 / 600 is 850.83, and the result is 850: sizes from pixels are cut off, where
  // ConvertLength would round up.
  const GCustomMediaSize truncated(3, "Odd", 600, 600, kInch100, 5105, 0, 775);
  truncated.GetSize(&size);
  EXPECT_EQ(size, (GCustomSizePair{850, 0}));
  // A resolution of 0 gives a length of 0 in that direction instead of a division by zero; the
  // other direction is still computed.
  const GCustomMediaSize noResolution(3, "Odd", 0, 600, kInch100, 5100, 6600, 775);
  noResolution.GetSize(&size);
  EXPECT_EQ(size, (GCustomSizePair{0, 1100}));

  // A4 in millimetres at 600 by 300 dpi: 82677 x 116929 ten-thousandths.
  const GCustomMediaSize a4(4, "A4", kMm, 210, 297, 775);
  // Goes through ten-thousandths of an inch and cuts off: 82677 * 600 / 10000 is 4960.62 and
  // 116929 * 300 / 10000 is 3507.87.
  a4.GetDeviceSize(&size, 600, 300);
  EXPECT_EQ(size, (GCustomSizePair{4960, 3507}));
}

TEST(GCustomMediaSize, EqualSizesInOtherUnitsAreTheSame) {
  const GCustomMediaSize hundredths(1, "Letter", kInch100, 850, 1100, 775);
  struct Case {
    const char* what;
    GCustomMediaSize other;
    bool same;
  };
  const std::vector<Case> cases = {
      {"the same size in micrometres",
       GCustomMediaSize(1, "Letter", kMicrometre, 215900, 279400, 775), true},
      {"one micrometre taller", GCustomMediaSize(1, "Letter", kMicrometre, 215900, 279401, 775),
       false},
      {"another name", GCustomMediaSize(1, "Letter2", kMicrometre, 215900, 279400, 775), false},
      {"another index", GCustomMediaSize(2, "Letter", kInch100, 850, 1100, 775), false},
      {"another attribute ID", GCustomMediaSize(1, "Letter", kInch100, 850, 1100, 776), false},
      {"the rounded millimetres are not the same",
       GCustomMediaSize(1, "Letter", kMm, 216, 279, 775), false},
  };
  // Asked both ways round, because the answer must not depend on which of the two sizes has its
  // unit converted.
  for (const Case& c : cases) {
    EXPECT_EQ(hundredths.IsSame(c.other) != 0, c.same) << c.what;
    EXPECT_EQ(c.other.IsSame(hundredths) != 0, c.same) << c.what;
  }
}

TEST(GCustomMediaSize, ApplyToCallsNothing) {
  RecordingPeripheral peripheral;
  GCustomMediaSize size(1, "Letter", kInch100, 850, 1100, 775);
  EXPECT_EQ(size.ApplyTo(&peripheral), 0);
  EXPECT_TRUE(peripheral.calls.empty());
}

}  // namespace
