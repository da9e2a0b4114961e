/*
 * Holds colours as bytes, converts them to RGB, compares them and moves them to and from a stream.
 * Each concrete colour keeps its components plus a fourth byte, and ToRGB is the common form
 * through which GXYZColor takes on another colour. Storing runs from base to derived, each colour
 * level writing a version before its own data, and restoring must read in that same order. The
 * store sizes follow the same layers, so a new stored field has to be counted there too.
 */
#include "foundation/GColorBase.h"

G_DEFINE_COLLECTABLE(GRGBColor)
G_DEFINE_COLLECTABLE(GXYZColor)
G_DEFINE_COLLECTABLE(GGrayColor)

namespace {

constexpr uint32_t kColorBaseVersion = 1;

// Reads `count` bytes into `out` only when all of them arrive.
void ReadBytes(RWvistream& stream, uint8_t* out, size_t count) {
  // The local buffer limits `count` to 4. One failure test after the loop is enough because a
  // failed stream stays failed until it is cleared.
  uint8_t bytes[4] = {};
  for (size_t i = 0; i < count; ++i) stream >> bytes[i];
  if (stream.fail()) return;
  for (size_t i = 0; i < count; ++i) out[i] = bytes[i];
}

}  // namespace

// GColorBase

RWspace GColorBase::binaryStoreSize() const { return GObjectBase::binaryStoreSize() + 4; }

void GColorBase::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kColorBaseVersion;
}

void GColorBase::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  GReadVersion(stream, kColorBaseVersion);
}

// GRGBColor

GRGBColor::GRGBColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t fourth)
    : components_{red, green, blue}, fourth_(fourth) {}

GRGBColor::GRGBColor(const GRGBTriple& triple, uint8_t fourth)
    : components_{triple.GetRed(), triple.GetGreen(), triple.GetBlue()}, fourth_(fourth) {}

void GRGBColor::GetComponents(uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& fourth) const {
  red = components_[0];
  green = components_[1];
  blue = components_[2];
  fourth = GetFourthByte();
}

void GRGBColor::Set(uint8_t red, uint8_t green, uint8_t blue, uint8_t fourth) {
  components_[0] = red;
  components_[1] = green;
  components_[2] = blue;
  SetFourthByte(fourth);
}

// Negates each component modulo 256, so adding the result back wraps to 0: 1 becomes 255, 200
// becomes 56 and 0 stays 0. The fourth byte is not part of the result.
GRGBTriple GRGBColor::operator-() const {
  return GRGBTriple(static_cast<uint8_t>(-components_[0]), static_cast<uint8_t>(-components_[1]),
                    static_cast<uint8_t>(-components_[2]));
}

GRGBColor& GRGBColor::ToRGB(GRGBColor& out) const {
  // Unlike the other colours' conversions, this one keeps the fourth byte instead of setting it to
  // 255.
  out.Set(components_[0], components_[1], components_[2], fourth_);
  return out;
}

// The 8 bytes are the version and the four bytes that saveGuts writes after it.
RWspace GRGBColor::binaryStoreSize() const { return GColorBase::binaryStoreSize() + 8; }

void GRGBColor::saveGuts(RWvostream& stream) const {
  GColorBase::saveGuts(stream);
  stream << kVersion << components_[0] << components_[1] << components_[2] << fourth_;
}

void GRGBColor::restoreGuts(RWvistream& stream) {
  GColorBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  // Starts from the current values, so a read that fails part way makes the Set below write back
  // what was there.
  uint8_t bytes[4] = {components_[0], components_[1], components_[2], fourth_};
  ReadBytes(stream, bytes, 4);
  Set(bytes[0], bytes[1], bytes[2], bytes[3]);
}

int GRGBColor::IsSame(const GObjectBase& other) const {
  if (&other == this) return 1;
  // The class IDs must be equal, not merely related, which is what makes the cast below valid.
  if (other.isA() != isA()) return 0;
  const auto& color = static_cast<const GRGBColor&>(other);
  return components_[0] == color.components_[0] && components_[1] == color.components_[1] &&
         components_[2] == color.components_[2] && fourth_ == color.fourth_;
}

// GXYZColor

GXYZColor::GXYZColor(uint8_t x, uint8_t y, uint8_t z, uint8_t fourth)
    : components_{x, y, z}, fourth_(fourth) {}

// The bases are default-constructed, so only the components and the fourth byte come from `other`.
GXYZColor::GXYZColor(const GXYZColor& other)
    : GColorBase(),
      GColorArithmetic<GXYZColor>(),
      components_{other.components_[0], other.components_[1], other.components_[2]},
      fourth_(other.fourth_) {}

GXYZColor& GXYZColor::Assign(const GColorBase& other) {
  GRGBColor rgb;
  other.ToRGB(rgb);
  // The fourth byte is asked of `other` itself, since ToRGB may have replaced it with 255 in
  // `rgb`.
  Set(rgb.GetRed(), rgb.GetGreen(), rgb.GetBlue(), other.GetFourthByte());
  return *this;
}

void GXYZColor::GetComponents(uint8_t& x, uint8_t& y, uint8_t& z, uint8_t& fourth) const {
  x = components_[0];
  y = components_[1];
  z = components_[2];
  fourth = GetFourthByte();
}

void GXYZColor::Set(uint8_t x, uint8_t y, uint8_t z, uint8_t fourth) {
  components_[0] = x;
  components_[1] = y;
  components_[2] = z;
  SetFourthByte(fourth);
}

GRGBColor& GXYZColor::ToRGB(GRGBColor& out) const {
  // The components are copied across unchanged, with no colour-space arithmetic; only the fourth
  // byte is replaced.
  out.Set(components_[0], components_[1], components_[2], 255);
  return out;
}

RWspace GXYZColor::binaryStoreSize() const { return GColorBase::binaryStoreSize() + 8; }

void GXYZColor::saveGuts(RWvostream& stream) const {
  GColorBase::saveGuts(stream);
  stream << kVersion << components_[0] << components_[1] << components_[2] << fourth_;
}

void GXYZColor::restoreGuts(RWvistream& stream) {
  GColorBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  uint8_t bytes[4] = {components_[0], components_[1], components_[2], fourth_};
  ReadBytes(stream, bytes, 4);
  Set(bytes[0], bytes[1], bytes[2], bytes[3]);
}

int GXYZColor::IsSame(const GObjectBase& other) const {
  if (&other == this) return 1;
  // The fourth byte counts too, so two colours with equal components can still differ.
  if (other.isA() != isA() || !GColorBase::IsSame(other)) return 0;
  const auto& color = static_cast<const GXYZColor&>(other);
  return components_[0] == color.components_[0] && components_[1] == color.components_[1] &&
         components_[2] == color.components_[2] && fourth_ == color.fourth_;
}

// GGrayColor

GGrayColor::GGrayColor(uint8_t level, uint8_t fourth) : components_{level}, fourth_(fourth) {}

void GGrayColor::GetComponents(uint8_t& level, uint8_t& fourth) const {
  level = components_[0];
  fourth = GetFourthByte();
}

void GGrayColor::Set(uint8_t level, uint8_t fourth) {
  components_[0] = level;
  SetFourthByte(fourth);
}

GRGBColor& GGrayColor::ToRGB(GRGBColor& out) const {
  // The level is repeated in all three components, so level 128 becomes 128, 128, 128 with a
  // fourth byte of 255.
  out.Set(components_[0], components_[0], components_[0], 255);
  return out;
}

// Two bytes less than the three-component colours, as only the level and the fourth byte follow
// the version.
RWspace GGrayColor::binaryStoreSize() const { return GColorBase::binaryStoreSize() + 6; }

void GGrayColor::saveGuts(RWvostream& stream) const {
  GColorBase::saveGuts(stream);
  stream << kVersion << components_[0] << fourth_;
}

void GGrayColor::restoreGuts(RWvistream& stream) {
  GColorBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  uint8_t bytes[2] = {components_[0], fourth_};
  ReadBytes(stream, bytes, 2);
  Set(bytes[0], bytes[1]);
}

int GGrayColor::IsSame(const GObjectBase& other) const {
  if (&other == this) return 1;
  if (other.isA() != isA() || !GColorBase::IsSame(other)) return 0;
  const auto& color = static_cast<const GGrayColor&>(other);
  return components_[0] == color.components_[0] && fourth_ == color.fourth_;
}

uint8_t Luminance(uint8_t red, uint8_t green, uint8_t blue) {
  // The weights add up to 100, so white gives exactly 255 and the result always fits a byte. The
  // division drops the fraction: pure red is 7650 / 100, which gives 76.
  return static_cast<uint8_t>((30u * red + 59u * green + 11u * blue) / 100u);
}
