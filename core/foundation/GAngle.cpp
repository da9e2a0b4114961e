#include "foundation/GAngle.h"

#include <cmath>

namespace {
constexpr float kFullTurn = 360.0f;
constexpr float kRadiansPerDegree = 0.017453292f;
}  // namespace

float GAngle::Normalize(float degrees) {
  if (!std::isfinite(degrees)) return 0.0f;
  if (degrees >= 0.0f && degrees < kFullTurn) return degrees;  // negative zero stays as it is
  // fmod is exact, so huge values keep their true remainder; a loop of
  // subtractions would never move them.
  float result = std::fmod(degrees, kFullTurn);
  if (result < 0.0f) result += kFullTurn;
  // A remainder just below 0 plus a turn can round up to a whole turn.
  if (result >= kFullTurn) result = 0.0f;
  return result;
}

float GAngle::Sin() const { return std::sin(degrees_ * kRadiansPerDegree); }

float GAngle::Cos() const { return std::cos(degrees_ * kRadiansPerDegree); }
