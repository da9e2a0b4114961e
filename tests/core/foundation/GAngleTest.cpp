/*
 * Checks that an angle given in degrees, by constructor or by assignment, is brought into the
 * range from 0 up to but not including 360, and that sine and cosine work from that value. Exact
 * results are checked first, then the bounds for inputs where float rounding could produce 360
 * itself, then the trigonometry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/GAngle.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(GAngleTest, NormalisesIntoOneTurn) {
  struct Case {
    const char* edge;
    float input;
    float expected;
  };
  // Negative input wraps upwards: -725 + 3 * 360 = 355. The largest float is (2^24 - 1) * 2^104,
  // and 2^24 - 1 = 45 * 372827, so it is a multiple of 360 and gives 0. Infinities and NaN have no
  // remainder and must give 0 too.
  const Case cases[] = {
      {"zero", 0.0f, 0.0f},
      {"negative zero", -0.0f, 0.0f},
      {"inside the range", 359.5f, 359.5f},
      {"more than two turns", 725.0f, 5.0f},
      {"a full turn", 360.0f, 0.0f},
      {"two full turns", 720.0f, 0.0f},
      {"small negative", -30.0f, 330.0f},
      {"a negative turn", -360.0f, 0.0f},
      {"more than two negative turns", -725.0f, 355.0f},
      // 1e30f is exactly 1000000015047466219876688855040, which is 120 mod 360.
      {"huge", 1e30f, 120.0f},
      {"huge negative", -1e30f, 240.0f},
      {"largest float", std::numeric_limits<float>::max(), 0.0f},
      {"infinity", kInf, 0.0f},
      {"negative infinity", -kInf, 0.0f},
      {"NaN", kNaN, 0.0f},
      {"tiny negative rounds to a full turn", -1e-10f, 0.0f},
      {"negative denormal", -std::numeric_limits<float>::denorm_min(), 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    EXPECT_EQ(GAngle(c.input).GetDegrees(), c.expected);
    // Starting from 123 shows that the assignment replaces the old angle.
    GAngle assigned(123.0f);
    assigned = c.input;
    EXPECT_EQ(assigned.GetDegrees(), c.expected);
  }
}

TEST(GAngleTest, StaysBelowAFullTurnNearTheWrap) {
  // Floats just below 360 are about 3.05e-5 apart, so 360 - 1e-5 rounds to 360, which must not
  // come out as the result.
  const float inputs[] = {-1e-3f,     -1e-4f,      -3e-5f,      -1.5e-5f,     -1e-5f,  359.99997f,
                          719.99994f, -359.99997f, 1e7f + 0.5f, -16777216.0f, 3.4e38f, -3.4e38f};
  for (float input : inputs) {
    SCOPED_TRACE(input);
    const float degrees = GAngle(input).GetDegrees();
    EXPECT_GE(degrees, 0.0f);
    EXPECT_LT(degrees, 360.0f);
  }
}

TEST(GAngleTest, SineAndCosineUseTheNormalisedDegrees) {
  EXPECT_EQ(GAngle().GetDegrees(), 0.0f);
  EXPECT_FLOAT_EQ(GAngle(90.0f).Sin(), 1.0f);
  EXPECT_NEAR(GAngle(90.0f).Cos(), 0.0f, 1e-6f);
  EXPECT_NEAR(GAngle(30.0f).Sin(), 0.5f, 1e-6f);
  // -270 degrees becomes 90 and 540 becomes 180. The tolerances allow for pi not being exact in
  // floating point.
  EXPECT_NEAR(GAngle(-270.0f).Sin(), 1.0f, 1e-6f);
  EXPECT_NEAR(GAngle(540.0f).Cos(), -1.0f, 1e-6f);
}

}  // namespace
