// GScalePair: a horizontal and a vertical scale factor (4-byte floats), the
// identity (1.0, 1.0) by default. A plain value: not persisted on its own;
// the transform attribute and the page filters carry it.
#pragma once

class GScalePair {
 public:
  GScalePair() = default;
  GScalePair(float x, float y) : x_(x), y_(y) {}
  GScalePair(const GScalePair& other) = default;
  GScalePair& operator=(const GScalePair& other) = default;

  // Float equality of both factors (so a NaN factor is never equal).
  bool operator==(const GScalePair& other) const { return x_ == other.x_ && y_ == other.y_; }
  bool operator!=(const GScalePair& other) const { return !(*this == other); }

  void SetX(float x) { x_ = x; }
  void SetY(float y) { y_ = y; }
  void Set(float x, float y) {
    x_ = x;
    y_ = y;
  }
  float GetX() const { return x_; }
  float GetY() const { return y_; }

 private:
  float x_ = 1.0f;
  float y_ = 1.0f;
};
