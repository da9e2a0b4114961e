/*
 * Runs real arithmetic through the engine's FLOATOBJ services and builds the trigonometric
 * functions on the class's own operators. Each binary operator works on copies of both operands,
 * so const objects stay unchanged and an expression such as x * x is fine. Comparisons leave the
 * engine float: they fetch single-precision bits with ToBits and order them as integers in
 * OrderKey. The stream and file functions carry the value as a float, converted by its bit pattern
 * alone.
 */
#include "kernel/GKernelReal.h"

#include <bit>

#include "ddi/DdiFloat.h"
#include "rw/RWFile.h"
#include "rw/RWvstream.h"

namespace {

// Single-precision bit patterns of the constants.
constexpr uint32_t kOne = 0x3F800000;
constexpr uint32_t kMinusHalf = 0xBF000000;
constexpr uint32_t kHalfPi = 0x3FC90FDB;
constexpr uint32_t kTwoPi = 0x40C90FDB;
constexpr uint32_t kCosine4 = 0x3D2AAAA3;   // 0.041666638
constexpr uint32_t kCosine6 = 0xBAB6099C;   // -0.0013888362
constexpr uint32_t kCosine8 = 0x37CFB40B;   // 2.4760162e-05
constexpr uint32_t kCosine10 = 0xB48BDCE7;  // -2.6051495e-07
constexpr uint32_t kSixthPi = 0x3F060A92;
constexpr uint32_t kSquareRootThree = 0x3FDDB3D7;
constexpr uint32_t kTangentTwelfthPi = 0x3E8930A3;
constexpr uint32_t kArcTangentTerms[] = {0x3EAAAAAB, 0x3E4CCCCD, 0x3E124925, 0x3DE38E39,
                                         0x3DBA2E8C};  // 1/3, 1/5, 1/7, 1/9, 1/11

// A single-precision value as a number that orders like the real value:
// both zeros give 0. False for a value that is not a number.
bool OrderKey(uint32_t bits, int64_t* key) {
  // With the sign bit masked off, a larger pattern means a larger magnitude, and patterns above
  // 0x7F800000 (infinity) are not numbers. Negating for a set sign bit puts negatives in order:
  // -2.0 (0xC0000000) gives -0x40000000, below the -0x3F800000 of -1.0.
  uint32_t magnitude = bits & 0x7FFFFFFF;
  if (magnitude > 0x7F800000) return false;
  *key = (bits & 0x80000000) != 0 ? -static_cast<int64_t>(magnitude) : magnitude;
  return true;
}

bool IsNegative(const GKernelReal& value) { return value < GKernelReal(); }

// Minus zero is not below zero, so it comes back with its sign bit still set.
GKernelReal Absolute(const GKernelReal& value) { return IsNegative(value) ? -value : value; }

}  // namespace

GKernelReal::GKernelReal() { FLOATOBJ_SetFloat(&value_, 0); }

GKernelReal::GKernelReal(int32_t integer) { FLOATOBJ_SetLong(&value_, integer); }

GKernelReal GKernelReal::FromBits(uint32_t singleBits) {
  GKernelReal result;
  FLOATOBJ_SetFloat(&result.value_, singleBits);
  return result;
}

GKernelReal GKernelReal::FromFloat(float value) { return FromBits(std::bit_cast<uint32_t>(value)); }

uint32_t GKernelReal::ToBits() const {
  FLOATOBJ copy = value_;
  return FLOATOBJ_GetFloat(&copy);
}

float GKernelReal::ToFloat() const { return std::bit_cast<float>(ToBits()); }

int32_t GKernelReal::ToLong() const {
  FLOATOBJ copy = value_;
  return FLOATOBJ_GetLong(&copy);
}

GKernelReal GKernelReal::operator+(const GKernelReal& other) const {
  GKernelReal result = *this;
  FLOATOBJ operand = other.value_;
  FLOATOBJ_Add(&result.value_, &operand);
  return result;
}

GKernelReal GKernelReal::operator-(const GKernelReal& other) const {
  GKernelReal result = *this;
  FLOATOBJ operand = other.value_;
  FLOATOBJ_Sub(&result.value_, &operand);
  return result;
}

GKernelReal GKernelReal::operator*(const GKernelReal& other) const {
  GKernelReal result = *this;
  FLOATOBJ operand = other.value_;
  FLOATOBJ_Mul(&result.value_, &operand);
  return result;
}

GKernelReal GKernelReal::operator/(const GKernelReal& other) const {
  GKernelReal result = *this;
  FLOATOBJ operand = other.value_;
  FLOATOBJ_Div(&result.value_, &operand);
  return result;
}

GKernelReal GKernelReal::operator-() const {
  GKernelReal result = *this;
  FLOATOBJ_Neg(&result.value_);
  return result;
}

// A value that is not a number fails OrderKey, so it is unequal even to itself.
bool GKernelReal::operator==(const GKernelReal& other) const {
  int64_t a, b;
  return OrderKey(ToBits(), &a) && OrderKey(other.ToBits(), &b) && a == b;
}

bool GKernelReal::operator<(const GKernelReal& other) const {
  int64_t a, b;
  return OrderKey(ToBits(), &a) && OrderKey(other.ToBits(), &b) && a < b;
}

bool GKernelReal::operator>(const GKernelReal& other) const {
  int64_t a, b;
  return OrderKey(ToBits(), &a) && OrderKey(other.ToBits(), &b) && a > b;
}

GKernelReal RealTrunc(const GKernelReal& a) { return GKernelReal(a.ToLong()); }

GKernelReal RealRemainder(const GKernelReal& a, const GKernelReal& b) {
  return a - RealTrunc(a / b) * b;
}

GKernelReal RealMod(const GKernelReal& a, const GKernelReal& b) { return RealRemainder(a, b); }

GKernelReal RealSubtractInt(const GKernelReal& a, uint8_t n) { return a - GKernelReal(n); }

// Splits the angle into a quarter-turn number and a fraction f, folds that onto x within pi/2 of
// zero, and restores the sign last. For 2*pi/3, u is 4/3, quarter 1 and f 1/3, so x is pi/3, the
// sum about 0.5 and the result about -0.5.
GKernelReal RealCos(const GKernelReal& a) {
  const GKernelReal halfPi = GKernelReal::FromBits(kHalfPi);
  // Cosine is even, so the remainder's sign can be dropped; the unsigned quarter number needs
  // that.
  GKernelReal t = Absolute(RealMod(a, GKernelReal::FromBits(kTwoPi)));
  GKernelReal u = t / halfPi;
  auto quarter = static_cast<uint8_t>(u.ToLong());
  GKernelReal f = RealSubtractInt(u, quarter);
  const GKernelReal one = GKernelReal::FromBits(kOne);
  GKernelReal x;
  // Quarters 1 and 3 measure back from pi and 2*pi. The negative x of quarter 3 does no harm,
  // since only its square is used.
  switch (quarter) {
    case 0:
    case 2:
      x = f * halfPi;
      break;
    case 1:
      x = (one - f) * halfPi;
      break;
    case 3:
      x = (f - one) * halfPi;
      break;
    default:
      break;  // x stays 0
  }
  GKernelReal s = x * x;
  GKernelReal p2 = GKernelReal::FromBits(kMinusHalf) * s;
  GKernelReal p4 = (GKernelReal::FromBits(kCosine4) * s) * s;
  GKernelReal p6 = ((GKernelReal::FromBits(kCosine6) * s) * s) * s;
  GKernelReal p8 = (((GKernelReal::FromBits(kCosine8) * s) * s) * s) * s;
  GKernelReal p10 = ((((GKernelReal::FromBits(kCosine10) * s) * s) * s) * s) * s;
  GKernelReal sum = ((((one + p2) + p4) + p6) + p8) + p10;
  return quarter == 1 || quarter == 2 ? -sum : sum;
}

// The shifted angle may be negative, which RealCos accepts.
GKernelReal RealSin(const GKernelReal& a) { return RealCos(a - GKernelReal::FromBits(kHalfPi)); }

GKernelReal RealArcTangent(const GKernelReal& a) {
  // atan(-a) = -atan(a); atan(a) = pi/2 - atan(1/a) above 1; and
  // atan(x) = pi/6 + atan((x*sqrt(3) - 1) / (x + sqrt(3))) above tan(pi/12),
  // which leaves an argument small enough for five terms of the series.
  const GKernelReal one = GKernelReal::FromBits(kOne);
  bool negative = IsNegative(a);
  GKernelReal x = Absolute(a);
  // Strictly above, so 1 is not inverted: the shift turns it into about 0.268, whose arc tangent
  // 0.2618 plus pi/6 is about 0.7854, or pi/4.
  bool inverted = x > one;
  if (inverted) x = one / x;
  bool shifted = x > GKernelReal::FromBits(kTangentTwelfthPi);
  if (shifted) {
    const GKernelReal root3 = GKernelReal::FromBits(kSquareRootThree);
    x = (x * root3 - one) / (x + root3);
  }
  GKernelReal square = x * x;
  GKernelReal power = x;
  GKernelReal result = x;
  bool subtract = true;
  // Each pass raises the power by x squared, giving x - x^3/3 + x^5/5 and so on to x^11/11. Odd
  // powers keep the sign, so a negative shifted argument works too.
  for (uint32_t term : kArcTangentTerms) {
    power = power * square;
    GKernelReal part = power * GKernelReal::FromBits(term);
    result = subtract ? result - part : result + part;
    subtract = !subtract;
  }
  // The reductions are undone in reverse order: shift, inversion, sign. For 2, x became 0.5 and
  // then about -0.06; adding pi/6 gives about 0.4636, and pi/2 less that is about 1.1071.
  if (shifted) result = result + GKernelReal::FromBits(kSixthPi);
  if (inverted) result = GKernelReal::FromBits(kHalfPi) - result;
  return negative ? -result : result;
}

RWvostream& operator<<(RWvostream& stream, const GKernelReal& value) {
  return stream << value.ToFloat();
}

RWvistream& operator>>(RWvistream& stream, GKernelReal& value) {
  float stored = 0;
  stream >> stored;
  value = GKernelReal::FromFloat(stored);
  return stream;
}

bool RealWrite(RWFile& file, const GKernelReal& value) { return file.Write(value.ToFloat()); }

bool RealRead(RWFile& file, GKernelReal* value) {
  float stored = 0;
  // Reading into a local first keeps the caller's value intact on failure.
  if (!file.Read(stored)) return false;
  *value = GKernelReal::FromFloat(stored);
  return true;
}
