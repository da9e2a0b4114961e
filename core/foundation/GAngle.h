// GAngle: an angle in degrees, kept in 0 <= degrees < 360.
//
// A plain value class holding a 4-byte float. Every value given to it is
// brought into range by adding or subtracting whole turns; values that have no
// meaningful position on the circle (NaN, +/-infinity) become 0. The result is
// never 360, even where single-precision rounding of a tiny negative angle
// plus a turn would give it.
#pragma once

class GAngle {
 public:
  GAngle() = default;
  explicit GAngle(float degrees) : degrees_(Normalize(degrees)) {}
  GAngle(const GAngle& other) = default;
  GAngle& operator=(const GAngle& other) = default;
  GAngle& operator=(float degrees) {
    degrees_ = Normalize(degrees);
    return *this;
  }

  float GetDegrees() const { return degrees_; }
  // Sine and cosine of the angle, converted to radians with 0.017453292.
  float Sin() const;
  float Cos() const;

  // The value in 0 <= result < 360 that is equal to `degrees` modulo 360;
  // 0 for NaN and infinities.
  static float Normalize(float degrees);

 private:
  float degrees_ = 0.0f;
};
