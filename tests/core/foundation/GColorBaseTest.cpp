// Colour values: conversion, arithmetic, equality and the persisted layout.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

#include "foundation/GColorBase.h"

namespace {

// Reads any kind of colour through its own ToRGB, so that one array comparison serves all of them.
// Grey and XYZ colours come out with a fourth byte of 255 whatever they store; an RGB colour
// passes its own on.
std::array<uint8_t, 4> Rgb(const GColorBase& color) {
  GRGBColor rgb;
  color.ToRGB(rgb);
  return {rgb.GetRed(), rgb.GetGreen(), rgb.GetBlue(), rgb.GetFourthByte()};
}

TEST(GColorBase, ToRGB) {
  EXPECT_EQ(Rgb(GGrayColor(200, 7)), (std::array<uint8_t, 4>{200, 200, 200, 255}));
  EXPECT_EQ(Rgb(GXYZColor(1, 2, 3, 4)), (std::array<uint8_t, 4>{1, 2, 3, 255}));
  EXPECT_EQ(Rgb(GRGBColor(1, 2, 3, 4)), (std::array<uint8_t, 4>{1, 2, 3, 4}));
}

// The result is worked out while the table is being built, so the loop only compares.
struct ArithmeticCase {
  const char* edge;
  GRGBColor result;
  std::array<uint8_t, 4> expected;
};

TEST(GColorBase, ArithmeticWrapsPerByteAndSetsTheFourthByte) {
  const GRGBColor a(250, 10, 7, 9);
  const GRGBColor b(10, 20, 2, 9);
  const GRGBColor zero(0, 0, 0, 9);
  // Each component is computed alone and cut to its low byte, with no carry into the next: 250 +
  // 10 = 260 gives 4, 10 - 20 gives 246, and 250 * 10 = 2500 gives 196. The operands' fourth byte
  // is 9, so the 255 in each result was set by the operator. The compound operators work on a copy
  // because a is used again in later rows.
  const ArithmeticCase cases[] = {
      {"+= wraps at 256", GRGBColor(a) += b, {4, 30, 9, 255}},
      {"- wraps below 0", a - b, {240, 246, 5, 255}},
      {"* keeps the low byte", a * b, {196, 200, 14, 255}},
      {"/ is unsigned division", a / b, {25, 0, 3, 255}},
      {"/ by a zero component gives 0", a / zero, {0, 0, 0, 255}},
      {"colour + number", a + 10, {4, 20, 17, 255}},
      {"number - colour subtracts the component", 5 - a, {11, 251, 254, 255}},
      {"number / colour divides the number", 100 / a, {0, 10, 14, 255}},
      {"*= number", GRGBColor(a) *= 2, {244, 20, 14, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    EXPECT_EQ(Rgb(c.result), c.expected);
  }
  // The other kinds share the arithmetic over their own bytes.
  const GGrayColor gray = GGrayColor(250, 3) + GGrayColor(10, 3);
  // The level is read directly, since the conversion to RGB would report 255 as the fourth byte in
  // any case.
  EXPECT_EQ(gray.GetLevel(), 4);
  EXPECT_EQ(gray.GetFourthByte(), 255);
  const GXYZColor xyz = GXYZColor(1, 2, 3, 4) * 3;
  EXPECT_EQ(Rgb(xyz), (std::array<uint8_t, 4>{3, 6, 9, 255}));
  EXPECT_EQ(xyz.GetFourthByte(), 255);
}

TEST(GColorBase, NegationAndLuminance) {
  // Negation is also modulo 256: 1 becomes 255, 0 stays 0 and 255 becomes 1.
  const GRGBTriple negated = -GRGBColor(1, 0, 255, 9);
  EXPECT_EQ(negated.GetRed(), 255);
  EXPECT_EQ(negated.GetGreen(), 0);
  EXPECT_EQ(negated.GetBlue(), 1);
  EXPECT_EQ(Luminance(255, 255, 255), 255);
  // White keeps 255 and the darkest grey keeps 1, so rounding must not lose a step when the three
  // components are equal.
  EXPECT_EQ(Luminance(1, 1, 1), 1);
  EXPECT_EQ(Luminance(0, 0, 255), 28);
}

TEST(GColorBase, Equality) {
  GRGBColor rgb1(1, 2, 3, 4);
  GRGBColor rgb2(1, 2, 3, 4);
  rgb1.SetId(1);
  rgb2.SetId(2);
  EXPECT_TRUE(rgb1.IsSame(rgb2)) << "RGB equality ignores the root part";
  // The fourth byte takes part in the comparison, although the ids do not.
  EXPECT_FALSE(rgb1.IsSame(GRGBColor(1, 2, 3, 5)));

  GGrayColor gray1(7, 255);
  GGrayColor gray2(7, 255);
  gray2.SetId(2);
  EXPECT_FALSE(gray1.IsSame(gray2)) << "grey equality needs the root comparison";
  // Zero is the id that gray1 still has from its construction, so now both the root parts and the
  // bytes agree.
  gray2.SetId(0);
  EXPECT_TRUE(gray1.IsSame(gray2));
  EXPECT_FALSE(gray1.IsSame(GXYZColor(7, 7, 7, 255)));

  GXYZColor xyz(1, 2, 3, 4);
  xyz.SetId(5);
  const GXYZColor copy(xyz);
  EXPECT_EQ(copy.GetId(), 0) << "an XYZ copy gets a new root part";
  // The bytes are equal but the ids are 0 and 5, so an XYZ copy differs from its source as soon as
  // the source has an id.
  EXPECT_FALSE(copy.IsSame(xyz));
  EXPECT_EQ(GRGBColor(rgb1).GetId(), 1) << "an RGB copy keeps it";

  GXYZColor assigned;
  // Assigning across kinds spreads the grey level over all three components and keeps the stored
  // fourth byte, 8, which the RGB conversion above it hides.
  assigned.Assign(GGrayColor(9, 8));
  EXPECT_EQ(Rgb(assigned), (std::array<uint8_t, 4>{9, 9, 9, 255}));
  EXPECT_EQ(assigned.GetFourthByte(), 8);
}

TEST(GColorBase, KindTestCoversTheChain) {
  const GRGBColor rgb;
  EXPECT_TRUE(rgb.IsKindOf(ClassId::GRGBColor));
  EXPECT_TRUE(rgb.IsKindOf(ClassId::GColorBase));
  EXPECT_TRUE(rgb.IsKindOf(ClassId::GObjectBase));
  EXPECT_FALSE(rgb.IsKindOf(ClassId::GXYZColor));
  // The colour base takes part in kind tests but is not registered for creation by class id.
  EXPECT_FALSE(rwIsInFactory(ClassId::GColorBase));
}

TEST(GColorBase, PersistedLayout) {
  GRGBColor color(1, 2, 3, 4);
  color.SetId(7);
  color.SetSerial(8);
  std::ostringstream out;
  {
    // The stream is destroyed before the text is read, so nothing can still be waiting in it.
    RWpostream stream(out);
    color.saveGuts(stream);
  }
  // Root (version, id, serial), the colour base's version, the RGB version, the bytes.
  const std::string expected("\1\0\0\0\7\0\0\0\x8\0\0\0\1\0\0\0\1\0\0\0\1\2\3\4", 24);
  EXPECT_EQ(out.str(), expected);
  EXPECT_EQ(color.binaryStoreSize(), expected.size());
}

}  // namespace
