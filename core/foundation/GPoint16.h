// GPoint16 and GPointTriple16: points of signed 16-bit coordinates.
//
// Plain value classes without virtual operations. Coordinates are device
// units; arithmetic on them wraps at 16 bits.
#pragma once

#include <cstdint>

class GPoint16 {
 public:
  GPoint16() = default;
  GPoint16(const int16_t& x, const int16_t& y) : x_(x), y_(y) {}
  // From a packed 32-bit value: x in the low half, y in the high half, each
  // half taken as a signed 16-bit number.
  explicit GPoint16(const uint32_t& packed)
      : x_(static_cast<int16_t>(packed & 0xFFFFu)), y_(static_cast<int16_t>(packed >> 16)) {}
  GPoint16(const GPoint16& other) = default;
  GPoint16& operator=(const GPoint16& other) = default;

  bool operator==(const GPoint16& other) const = default;

  // The setters return the (first) value they stored.
  int16_t SetX(const int16_t& x) { return x_ = x; }
  int16_t SetY(const int16_t& y) { return y_ = y; }
  int16_t Set(const int16_t& x, const int16_t& y) {
    y_ = y;
    return x_ = x;
  }

  int16_t GetX() const { return x_; }
  int16_t GetY() const { return y_; }

 private:
  int16_t x_ = 0;
  int16_t y_ = 0;
};

// Three points in a row, as the three-point figures of the graphics code use them.
class GPointTriple16 {
 public:
  GPointTriple16() = default;
  GPointTriple16(const GPoint16& first, const GPoint16& second, const GPoint16& third)
      : points_{first, second, third} {}
  GPointTriple16(const GPointTriple16& other) = default;
  GPointTriple16& operator=(const GPointTriple16& other) = default;

  GPoint16& First() { return points_[0]; }
  GPoint16& Second() { return points_[1]; }
  GPoint16& Third() { return points_[2]; }
  const GPoint16& First() const { return points_[0]; }
  const GPoint16& Second() const { return points_[1]; }
  const GPoint16& Third() const { return points_[2]; }

 private:
  GPoint16 points_[3];
};
