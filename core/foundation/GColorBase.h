// Colour values: the abstract GColorBase and its three kinds, GRGBColor (the
// colour that travels everywhere), GXYZColor and GGrayColor, plus the plain
// three-byte GRGBTriple.
//
// Every colour has its colour bytes and a fourth byte. The fourth byte means
// nothing here beyond being stored, compared and persisted; colours built
// elsewhere set it to 255, and so does every arithmetic operation below.
//
// Persisted form of each kind: the root part, the GColorBase level (version
// word only), then the kind's version word and its bytes in the order of its
// constructor's arguments.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/GObjectBase.h"

class GRGBColor;

// Red, green and blue without an object around them.
class GRGBTriple {
 public:
  GRGBTriple() = default;
  GRGBTriple(uint8_t red, uint8_t green, uint8_t blue) : red_(red), green_(green), blue_(blue) {}
  GRGBTriple(const GRGBTriple& other) = default;
  GRGBTriple& operator=(const GRGBTriple& other) = default;

  uint8_t GetRed() const { return red_; }
  uint8_t GetGreen() const { return green_; }
  uint8_t GetBlue() const { return blue_; }

 private:
  uint8_t red_ = 0;
  uint8_t green_ = 0;
  uint8_t blue_ = 0;
};

class GColorBase : public GObjectBase {
 public:
  static constexpr RWClassID kClassId = ClassId::GColorBase;

  GColorBase() = default;
  GColorBase(const GColorBase& other) = default;
  GColorBase& operator=(const GColorBase& other) = default;

  // Returns the byte stored.
  virtual uint8_t SetFourthByte(uint8_t fourth) = 0;
  virtual uint8_t GetFourthByte() const = 0;
  // Stores this colour's bytes as an RGB colour in `out` (out's root part is
  // left alone) and returns `out`.
  virtual GRGBColor& ToRGB(GRGBColor& out) const = 0;

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GObjectBase::IsKindOf(classId);
  }
};

// Arithmetic shared by the colour kinds, over their colour bytes (not the
// fourth byte): component by component with a colour of the same kind, or with
// a number applied to every component; modulo 256, unsigned division; the
// result's fourth byte is 255. Division by zero gives 0 and does not trap.
// With a number on the left, `-` and `/` compute number - component and
// number / component.
template <typename Color>
class GColorArithmetic {
 public:
  Color& operator+=(const Color& other) { return Combine(other, &Add); }
  Color& operator-=(const Color& other) { return Combine(other, &Subtract); }
  Color& operator*=(const Color& other) { return Combine(other, &Multiply); }
  Color& operator/=(const Color& other) { return Combine(other, &Divide); }
  Color& operator+=(uint8_t number) { return CombineNumber(number, &Add); }
  Color& operator-=(uint8_t number) { return CombineNumber(number, &Subtract); }
  Color& operator*=(uint8_t number) { return CombineNumber(number, &Multiply); }
  Color& operator/=(uint8_t number) { return CombineNumber(number, &Divide); }

  friend Color operator+(const Color& a, const Color& b) { return Color(a) += b; }
  friend Color operator-(const Color& a, const Color& b) { return Color(a) -= b; }
  friend Color operator*(const Color& a, const Color& b) { return Color(a) *= b; }
  friend Color operator/(const Color& a, const Color& b) { return Color(a) /= b; }
  friend Color operator+(const Color& a, uint8_t number) { return Color(a) += number; }
  friend Color operator-(const Color& a, uint8_t number) { return Color(a) -= number; }
  friend Color operator*(const Color& a, uint8_t number) { return Color(a) *= number; }
  friend Color operator/(const Color& a, uint8_t number) { return Color(a) /= number; }
  friend Color operator+(uint8_t number, const Color& a) { return Color(a) += number; }
  friend Color operator*(uint8_t number, const Color& a) { return Color(a) *= number; }
  friend Color operator-(uint8_t number, const Color& a) {
    return Color(a).CombineNumberLeft(number, &Subtract);
  }
  friend Color operator/(uint8_t number, const Color& a) {
    return Color(a).CombineNumberLeft(number, &Divide);
  }

 private:
  using Operation = uint8_t (*)(uint8_t, uint8_t);
  static uint8_t Add(uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + b); }
  static uint8_t Subtract(uint8_t a, uint8_t b) { return static_cast<uint8_t>(a - b); }
  static uint8_t Multiply(uint8_t a, uint8_t b) { return static_cast<uint8_t>(a * b); }
  static uint8_t Divide(uint8_t a, uint8_t b) { return b == 0 ? 0 : static_cast<uint8_t>(a / b); }

  Color& Self() { return static_cast<Color&>(*this); }
  Color& Finish() {
    Self().fourth_ = 255;
    return Self();
  }
  Color& Combine(const Color& other, Operation operation) {
    for (size_t i = 0; i < Color::kComponents; ++i)
      Self().components_[i] = operation(Self().components_[i], other.components_[i]);
    return Finish();
  }
  Color& CombineNumber(uint8_t number, Operation operation) {
    for (size_t i = 0; i < Color::kComponents; ++i)
      Self().components_[i] = operation(Self().components_[i], number);
    return Finish();
  }
  Color& CombineNumberLeft(uint8_t number, Operation operation) {
    for (size_t i = 0; i < Color::kComponents; ++i)
      Self().components_[i] = operation(number, Self().components_[i]);
    return Finish();
  }
};

// Red, green, blue and the fourth byte. Equality compares the four bytes only
// (not the id); copies keep the root part.
class GRGBColor : public GColorBase, public GColorArithmetic<GRGBColor> {
  G_DECLARE_COLLECTABLE(GRGBColor)

 public:
  static constexpr RWClassID kClassId = ClassId::GRGBColor;
  static constexpr uint32_t kVersion = 1;

  GRGBColor() = default;
  GRGBColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t fourth);
  GRGBColor(const GRGBTriple& triple, uint8_t fourth);
  GRGBColor(const GRGBColor& other) = default;
  GRGBColor& operator=(const GRGBColor& other) = default;

  uint8_t GetRed() const { return components_[0]; }
  uint8_t GetGreen() const { return components_[1]; }
  uint8_t GetBlue() const { return components_[2]; }
  void SetRed(uint8_t red) { components_[0] = red; }
  void SetGreen(uint8_t green) { components_[1] = green; }
  void SetBlue(uint8_t blue) { components_[2] = blue; }
  void GetComponents(uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& fourth) const;
  void Set(uint8_t red, uint8_t green, uint8_t blue, uint8_t fourth);
  // The negated components, modulo 256.
  GRGBTriple operator-() const;

  uint8_t SetFourthByte(uint8_t fourth) override { return fourth_ = fourth; }
  uint8_t GetFourthByte() const override { return fourth_; }
  GRGBColor& ToRGB(GRGBColor& out) const override;

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GColorBase::IsKindOf(classId);
  }
  int IsSame(const GObjectBase& other) const override;

 private:
  friend class GColorArithmetic<GRGBColor>;
  static constexpr size_t kComponents = 3;
  uint8_t components_[kComponents] = {0, 0, 0};
  uint8_t fourth_ = 0;
};

// X, Y, Z and the fourth byte; ToRGB maps X, Y, Z to red, green, blue with
// fourth byte 255. Equality needs the root comparison as well as the bytes.
// Unlike the other kinds, a copy gets a new root part (id 0, a fresh serial).
class GXYZColor : public GColorBase, public GColorArithmetic<GXYZColor> {
  G_DECLARE_COLLECTABLE(GXYZColor)

 public:
  static constexpr RWClassID kClassId = ClassId::GXYZColor;
  static constexpr uint32_t kVersion = 1;

  GXYZColor() = default;
  GXYZColor(uint8_t x, uint8_t y, uint8_t z, uint8_t fourth);
  GXYZColor(const GXYZColor& other);
  GXYZColor& operator=(const GXYZColor& other) = default;
  // Takes over the three colour bytes (as ToRGB gives them) and the fourth
  // byte of any colour.
  GXYZColor& Assign(const GColorBase& other);

  uint8_t GetX() const { return components_[0]; }
  uint8_t GetY() const { return components_[1]; }
  uint8_t GetZ() const { return components_[2]; }
  void SetX(uint8_t x) { components_[0] = x; }
  void SetY(uint8_t y) { components_[1] = y; }
  void SetZ(uint8_t z) { components_[2] = z; }
  void GetComponents(uint8_t& x, uint8_t& y, uint8_t& z, uint8_t& fourth) const;
  void Set(uint8_t x, uint8_t y, uint8_t z, uint8_t fourth);

  uint8_t SetFourthByte(uint8_t fourth) override { return fourth_ = fourth; }
  uint8_t GetFourthByte() const override { return fourth_; }
  GRGBColor& ToRGB(GRGBColor& out) const override;

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GColorBase::IsKindOf(classId);
  }
  int IsSame(const GObjectBase& other) const override;

 private:
  friend class GColorArithmetic<GXYZColor>;
  static constexpr size_t kComponents = 3;
  uint8_t components_[kComponents] = {0, 0, 0};
  uint8_t fourth_ = 0;
};

// A grey level and the fourth byte; ToRGB gives red = green = blue = level with
// fourth byte 255. Equality needs the root comparison as well as the bytes.
class GGrayColor : public GColorBase, public GColorArithmetic<GGrayColor> {
  G_DECLARE_COLLECTABLE(GGrayColor)

 public:
  static constexpr RWClassID kClassId = ClassId::GGrayColor;
  static constexpr uint32_t kVersion = 1;

  GGrayColor() = default;
  GGrayColor(uint8_t level, uint8_t fourth);
  GGrayColor(const GGrayColor& other) = default;
  GGrayColor& operator=(const GGrayColor& other) = default;

  uint8_t GetLevel() const { return components_[0]; }
  void SetLevel(uint8_t level) { components_[0] = level; }
  void GetComponents(uint8_t& level, uint8_t& fourth) const;
  void Set(uint8_t level, uint8_t fourth);

  uint8_t SetFourthByte(uint8_t fourth) override { return fourth_ = fourth; }
  uint8_t GetFourthByte() const override { return fourth_; }
  GRGBColor& ToRGB(GRGBColor& out) const override;

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GColorBase::IsKindOf(classId);
  }
  int IsSame(const GObjectBase& other) const override;

 private:
  friend class GColorArithmetic<GGrayColor>;
  static constexpr size_t kComponents = 1;
  uint8_t components_[kComponents] = {0};
  uint8_t fourth_ = 0;
};

// The grey level of a colour: (30 red + 59 green + 11 blue) / 100, truncated.
uint8_t Luminance(uint8_t red, uint8_t green, uint8_t blue);
