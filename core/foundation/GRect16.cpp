/*
 * Compares, moves, measures, orders and intersects rectangles through their two corner points.
 * Normalize alone swaps edges; the other functions take them as they stand, so an inverted
 * rectangle can give negative sizes.
 */
#include "foundation/GRect16.h"

#include <algorithm>

static_assert(sizeof(GRect16) == 8, "a rectangle is two points");

bool GRect16::operator==(const GRect16& other) const {
  return this == &other || (topLeft_ == other.topLeft_ && bottomRight_ == other.bottomRight_);
}

void GRect16::Offset(const GPoint16& delta) {
  topLeft_.Set(static_cast<int16_t>(GetLeft() + delta.GetX()),
               static_cast<int16_t>(GetTop() + delta.GetY()));
  bottomRight_.Set(static_cast<int16_t>(GetRight() + delta.GetX()),
                   static_cast<int16_t>(GetBottom() + delta.GetY()));
}

// The subtraction runs in int and the cast wraps it: edges -20000 and 20000 give -25536, not
// 40000.
int16_t GRect16::Width() const { return static_cast<int16_t>(GetRight() - GetLeft()); }

int16_t GRect16::Height() const { return static_cast<int16_t>(GetBottom() - GetTop()); }

void GRect16::Normalize() {
  if (GetRight() < GetLeft()) {
    const int16_t left = GetLeft();
    SetLeft(GetRight());
    SetRight(left);
  }
  if (GetBottom() < GetTop()) {
    const int16_t top = GetTop();
    SetTop(GetBottom());
    SetBottom(top);
  }
}

bool GRect16::IsEmpty() const { return GetLeft() == GetRight() || GetTop() == GetBottom(); }

GRect16& GRect16::Intersect(const GRect16& other, GRect16& result) const {
  // Locals hold all four edges before result is written, since an aliased result would otherwise
  // change the inputs midway.
  const int16_t left = std::max(GetLeft(), other.GetLeft());
  const int16_t top = std::max(GetTop(), other.GetTop());
  const int16_t right = std::min(GetRight(), other.GetRight());
  const int16_t bottom = std::min(GetBottom(), other.GetBottom());
  if (left < right && top < bottom)
    result = GRect16(left, top, right, bottom);
  else
    result = GRect16();
  return result;
}
