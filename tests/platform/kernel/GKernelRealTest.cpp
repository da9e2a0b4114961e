/*
 * Holds a number kept as the bits of a 4-byte float against the host's float arithmetic. The
 * curved functions may differ from the standard library by 2e-6, while quarter turns, remainders
 * and comparisons must match exactly. The last test writes values through a file and a stream and
 * reads them back, so both stored forms are checked in both directions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <type_traits>

#include "kernel/GKernelReal.h"
#include "rw/RWFile.h"
#include "rw/RWvstream.h"
#include "tests/platform/kernel/KernelHostFiles.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

// The nearest floats to pi, pi/2 and 2 pi. They share the fraction bits 0x490FDB and differ only
// in the exponent, so dividing one by another leaves no rounding error.
constexpr uint32_t kPi = 0x40490FDB;
constexpr uint32_t kHalfPi = 0x3FC90FDB;
constexpr uint32_t kTwoPi = 0x40C90FDB;

GKernelReal Real(float value) { return GKernelReal::FromFloat(value); }

// A float converting through the integer constructor would lose its fraction
// without a word; only integers convert implicitly.
static_assert(std::is_convertible_v<int32_t, GKernelReal>);
static_assert(!std::is_convertible_v<float, GKernelReal>);
static_assert(!std::is_convertible_v<double, GKernelReal>);

TEST(GKernelRealTest, CosineAndSineAreExactAtTheQuarterTurns) {
  struct Case {
    const char* edge;
    GKernelReal angle;
    float expected;
    bool sine;
  } cases[] = {
      {"cos 0: x = 0", GKernelReal(), 1.0f, false},
      {"cos pi: u = 2, q = 2, negated", GKernelReal::FromBits(kPi), -1.0f, false},
      {"cos -pi: the sign of the angle is dropped", -GKernelReal::FromBits(kPi), -1.0f, false},
      {"cos 2pi: the remainder is 0", GKernelReal::FromBits(kTwoPi), 1.0f, false},
      {"sin pi/2: cos 0", GKernelReal::FromBits(kHalfPi), 1.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    GKernelReal result = c.sine ? RealSin(c.angle) : RealCos(c.angle);
    EXPECT_EQ(result.ToFloat(), c.expected);
  }
}

TEST(GKernelRealTest, CosineFollowsTheProcessorOverWholeTurns) {
  for (int step = -200; step <= 200; ++step) {
    // Covers -10 to 10 radians, a little over one and a half turns each way. Multiplying the step
    // afresh keeps rounding errors from adding up along the loop.
    float angle = static_cast<float>(step) * 0.05f;
    SCOPED_TRACE(angle);
    EXPECT_NEAR(RealCos(Real(angle)).ToFloat(), std::cos(angle), 2e-6);
    EXPECT_NEAR(RealSin(Real(angle)).ToFloat(), std::sin(angle), 2e-6);
    EXPECT_EQ(RealCos(Real(-angle)).ToBits(), RealCos(Real(angle)).ToBits()) << "cos is even";
  }
}

TEST(GKernelRealTest, ArcTangentStaysWithinAHalfTurn) {
  // The values lie on both sides of 1 and reach 1e6, where the result is about 1e-6 short of pi/2.
  for (float value :
       {0.0f, 0.1f, 0.25f, 0.3f, 0.5f, 1.0f, 1.5f, 3.0f, 100.0f, 1e6f, -0.7f, -42.0f}) {
    SCOPED_TRACE(value);
    EXPECT_NEAR(RealArcTangent(Real(value)).ToFloat(), std::atan(value), 2e-6);
  }
}

TEST(GKernelRealTest, TruncationRemaindersAndComparisons) {
  EXPECT_EQ(RealTrunc(Real(2.7f)).ToFloat(), 2.0f);
  EXPECT_EQ(RealTrunc(Real(-2.7f)).ToFloat(), -2.0f);
  EXPECT_EQ(RealRemainder(GKernelReal(7), GKernelReal(2)).ToFloat(), 1.0f);
  // The quotient is cut towards zero, so the remainder takes the dividend's sign: -7 is -3 times
  // 2, less 1.
  EXPECT_EQ(RealRemainder(GKernelReal(-7), GKernelReal(2)).ToFloat(), -1.0f);
  EXPECT_EQ(RealMod(GKernelReal(-7), GKernelReal(2)).ToFloat(), -1.0f);
  EXPECT_EQ(RealSubtractInt(Real(3.5f), 3).ToFloat(), 0.5f);
  EXPECT_EQ(Real(-2.9f).ToLong(), -2) << "the fraction goes towards zero";
  EXPECT_EQ((GKernelReal(1) / GKernelReal(4)).ToFloat(), 0.25f);
  EXPECT_EQ((Real(1.5f) * GKernelReal(-2) + GKernelReal(1)).ToFloat(), -2.0f);

  // Negative floats order the opposite way to their bit patterns, so comparing the bits as
  // integers would fail here.
  EXPECT_TRUE(GKernelReal(-2) < GKernelReal(-1));
  EXPECT_FALSE(GKernelReal(-1) < GKernelReal(-2));
  EXPECT_TRUE(GKernelReal(3) > Real(2.5f));
  // The two zeros differ in the sign bit yet must compare equal.
  EXPECT_TRUE(Real(0.0f) == Real(-0.0f));
  EXPECT_FALSE(Real(0.0f) < Real(-0.0f));
  GKernelReal notANumber = GKernelReal::FromBits(0x7FC00000);
  EXPECT_FALSE(notANumber == notANumber);
  EXPECT_FALSE(notANumber < GKernelReal(1) || notANumber > GKernelReal(1));
}

TEST(GKernelRealTest, StoredFormIsTheFourByteFloat) {
  ScopedKernelHostFiles hostFiles;  // the file is named by a host path
  ScopedTemporaryDirectory directory;
  std::string path = (directory.Path() / "real.bin").string();
  {
    RWFile file(path.c_str(), "wb");
    ASSERT_TRUE(RealWrite(file, Real(1.5f)));
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  // 1.5 is 0x3FC00000, stored low byte first. The explicit length 4 is needed because the text
  // starts with zero bytes.
  EXPECT_EQ(bytes, std::string("\x00\x00\xC0\x3F", 4));
  {
    RWFile file(path.c_str(), "rb");
    GKernelReal value;
    ASSERT_TRUE(RealRead(file, &value));
    EXPECT_EQ(value.ToFloat(), 1.5f);
    // A failed read must leave the earlier value in place.
    EXPECT_FALSE(RealRead(file, &value)) << "nothing more";
    EXPECT_EQ(value.ToFloat(), 1.5f);
  }

  std::stringstream buffer;
  {
    RWbostream out(buffer);
    out << Real(-0.75f);
  }
  RWbistream back(buffer);
  GKernelReal value;
  back >> value;
  EXPECT_EQ(value.ToFloat(), -0.75f);
}

}  // namespace
