// The library's real number in the driver: one engine float (FLOATOBJ),
// computed only with the engine's float services, so the driver itself runs
// no floating-point arithmetic. Constants are loaded from their IEEE-754
// single-precision bit patterns.
//
// Comparisons take both values at single precision and compare them as real
// numbers (0.0 equals -0.0; a value that is not a number compares false).
// Stored form: 4 bytes, the single-precision value, as the user-mode build
// stores its float.
#pragma once

#include <cstdint>

#include "ddi/DdiTypes.h"

class RWFile;
class RWvistream;
class RWvostream;

class GKernelReal {
 public:
  GKernelReal();  // 0.0
  // Implicit, as the number type it stands in for converts from integers.
  GKernelReal(int32_t integer);  // NOLINT(google-explicit-constructor)
  // A float or double would otherwise convert through the integer
  // constructor and lose its fraction; FromFloat (RealFromFloat) says which
  // value is meant.
  GKernelReal(float) = delete;
  GKernelReal(double) = delete;
  static GKernelReal FromBits(uint32_t singleBits);
  static GKernelReal FromFloat(float value);

  // The single-precision bit pattern and value.
  uint32_t ToBits() const;
  float ToFloat() const;
  // The integer portion; the fraction is dropped towards zero.
  int32_t ToLong() const;

  GKernelReal operator+(const GKernelReal& other) const;
  GKernelReal operator-(const GKernelReal& other) const;
  GKernelReal operator*(const GKernelReal& other) const;
  // Division by zero gives what the engine gives (0 with the stand-in).
  GKernelReal operator/(const GKernelReal& other) const;
  GKernelReal operator-() const;
  GKernelReal& operator+=(const GKernelReal& other) { return *this = *this + other; }
  GKernelReal& operator-=(const GKernelReal& other) { return *this = *this - other; }
  GKernelReal& operator*=(const GKernelReal& other) { return *this = *this * other; }
  GKernelReal& operator/=(const GKernelReal& other) { return *this = *this / other; }

  bool operator==(const GKernelReal& other) const;
  bool operator<(const GKernelReal& other) const;
  bool operator>(const GKernelReal& other) const;
  bool operator!=(const GKernelReal& other) const { return !(*this == other); }
  bool operator<=(const GKernelReal& other) const { return *this < other || *this == other; }
  bool operator>=(const GKernelReal& other) const { return *this > other || *this == other; }

 private:
  FLOATOBJ value_;
};

// The integer portion of `a`.
GKernelReal RealTrunc(const GKernelReal& a);
// a - RealTrunc(a / b) * b: the sign of `a`.
GKernelReal RealRemainder(const GKernelReal& a, const GKernelReal& b);
// The same value as RealRemainder.
GKernelReal RealMod(const GKernelReal& a, const GKernelReal& b);
GKernelReal RealSubtractInt(const GKernelReal& a, uint8_t n);
// Cosine and sine of an angle in radians, by a polynomial of degree 10 on the
// argument reduced to a quarter turn; RealCos(pi) is exactly -1.
GKernelReal RealCos(const GKernelReal& a);
GKernelReal RealSin(const GKernelReal& a);
// The arc tangent in radians, between -pi/2 and pi/2.
GKernelReal RealArcTangent(const GKernelReal& a);

RWvostream& operator<<(RWvostream& stream, const GKernelReal& value);
RWvistream& operator>>(RWvistream& stream, GKernelReal& value);
// The 4-byte stored form in a file; false when the file fails (the value is
// then unchanged).
bool RealWrite(RWFile& file, const GKernelReal& value);
bool RealRead(RWFile& file, GKernelReal* value);
