// GRect16: a rectangle of signed 16-bit coordinates.
//
// Laid out as two points: the top-left corner (left, top) followed by the
// bottom-right corner (right, bottom). A rectangle is empty when left equals
// right or top equals bottom, and normalised when left <= right and
// top <= bottom. Offsets, widths and heights wrap at 16 bits.
#pragma once

#include <cstdint>

#include "foundation/GPoint16.h"

class GRect16 {
 public:
  GRect16() = default;
  GRect16(const int16_t& left, const int16_t& top, const int16_t& right, const int16_t& bottom)
      : topLeft_(left, top), bottomRight_(right, bottom) {}
  GRect16(const GPoint16& topLeft, const GPoint16& bottomRight)
      : topLeft_(topLeft), bottomRight_(bottomRight) {}
  GRect16(const GRect16& other) = default;
  GRect16& operator=(const GRect16& other) = default;

  bool operator==(const GRect16& other) const;

  void SetLeft(const int16_t& left) { topLeft_.SetX(left); }
  void SetTop(const int16_t& top) { topLeft_.SetY(top); }
  void SetRight(const int16_t& right) { bottomRight_.SetX(right); }
  void SetBottom(const int16_t& bottom) { bottomRight_.SetY(bottom); }
  void SetTopLeft(const GPoint16& point) { topLeft_ = point; }
  void SetBottomRight(const GPoint16& point) { bottomRight_ = point; }

  int16_t GetLeft() const { return topLeft_.GetX(); }
  int16_t GetTop() const { return topLeft_.GetY(); }
  int16_t GetRight() const { return bottomRight_.GetX(); }
  int16_t GetBottom() const { return bottomRight_.GetY(); }

  // The corners themselves, so a caller can change them in place.
  GPoint16& TopLeft() { return topLeft_; }
  GPoint16& BottomRight() { return bottomRight_; }
  const GPoint16& TopLeft() const { return topLeft_; }
  const GPoint16& BottomRight() const { return bottomRight_; }

  // Moves the rectangle by the point's x and y.
  void Offset(const GPoint16& delta);
  int16_t Width() const;
  int16_t Height() const;
  // Swaps left with right and top with bottom where they are the wrong way round.
  void Normalize();
  bool IsEmpty() const;

  // Stores the common part of this rectangle and `other` in `result` and
  // returns it. When the two do not overlap with a positive area (touching
  // edges included), `result` becomes (0, 0, 0, 0). `result` may be this
  // rectangle or `other`.
  GRect16& Intersect(const GRect16& other, GRect16& result) const;

 private:
  GPoint16 topLeft_;
  GPoint16 bottomRight_;
};
