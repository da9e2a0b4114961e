/*
 * Turns the advances of a text run into x and y escapement arrays and steps out the extra units
 * that justification adds. A run's advances and angle are rounded and clamped into one or two
 * arrays, which the run object owns, copies deeply and streams; a null array reads as zeros. Size,
 * save and restore have to follow the same layout. The justification steppers are separate state
 * that changes with the calls, so extras have to be asked for once per character and in run order.
 */
#include "fonts/GTextEscapements.h"

#include <cmath>
#include <limits>

#include "foundation/GAngle.h"

G_DEFINE_COLLECTABLE(GTextEscapements)

namespace {

// Saturates instead of wrapping: negating an advance of -32768 gives 32768, which is stored as
// 32767, where a plain cast would turn it back into -32768.
int16_t ClampToInt16(int64_t value) {
  if (value > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  if (value < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(value);
}

GEscapementArray* CopyOf(const GEscapementArray* array) {
  return array == nullptr ? nullptr : new GEscapementArray(*array);
}

// Must match SaveArray byte for byte: a 4-byte flag, then 2 bytes per value, so 3 values take 10
// bytes and an absent array takes 4.
RWspace ArrayStoreSize(const GEscapementArray* array, uint16_t count) {
  return 4 + (array == nullptr ? 0 : 2 * RWspace{count});
}

void SaveArray(RWvostream& stream, const GEscapementArray* array, uint16_t count) {
  stream << int32_t{array != nullptr};
  if (array == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) stream << array->Get(i);
}

// Reads one flagged array of `count` values into `*array` (null when the
// flag is 0). False when the stream failed or cannot hold the values.
bool RestoreArray(RWvistream& stream, uint16_t count, GEscapementArray** array) {
  *array = nullptr;
  int32_t present = 0;
  stream >> present;
  if (stream.fail()) return false;
  if (present == 0) return true;
  if (!stream.canHold(count, 2)) {
    stream.markFailed();
    return false;
  }
  auto* values = new GEscapementArray(count);
  for (uint32_t i = 0; i < count; ++i) {
    int16_t value = 0;
    stream >> value;
    values->Set(i, value);
  }
  if (stream.fail()) {
    delete values;
    return false;
  }
  *array = values;
  return true;
}

bool SameArrays(const GEscapementArray* a, const GEscapementArray* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return *a == *b;
}

}  // namespace

GEscapementArray::GEscapementArray(const int16_t* values, uint32_t count)
    : borrowed_(values), count_(values == nullptr ? 0 : count) {}

GEscapementArray::GEscapementArray(uint32_t count) : owned_(count, 0), count_(count) {}

GEscapementArray::GEscapementArray(const GEscapementArray& other) { *this = other; }

GEscapementArray& GEscapementArray::operator=(const GEscapementArray& other) {
  if (this == &other) return *this;
  const int16_t* data = other.GetData();
  // Copying from a borrowing array also ends in owned storage, so a copy does not depend on the
  // caller's values. An empty source has null data, and the range is then empty as well.
  owned_.assign(data, data + (data == nullptr ? 0 : other.count_));
  borrowed_ = nullptr;
  count_ = static_cast<uint32_t>(owned_.size());
  return *this;
}

const int16_t* GEscapementArray::GetData() const {
  if (count_ == 0) return nullptr;
  return borrowed_ != nullptr ? borrowed_ : owned_.data();
}

int16_t GEscapementArray::Get(uint32_t index) const {
  return index < count_ ? GetData()[index] : 0;
}

void GEscapementArray::Set(uint32_t index, int16_t value) {
  if (index >= count_) return;
  MakeOwned();
  owned_[index] = value;
}

void GEscapementArray::MakeOwned() {
  if (borrowed_ == nullptr) return;
  owned_.assign(borrowed_, borrowed_ + count_);
  borrowed_ = nullptr;
}

void GEscapementArray::Resize(uint32_t count) {
  MakeOwned();
  owned_.resize(count, 0);
  count_ = count;
}

bool GEscapementArray::operator==(const GEscapementArray& other) const {
  if (count_ != other.count_) return false;
  for (uint32_t i = 0; i < count_; ++i) {
    if (Get(i) != other.Get(i)) return false;
  }
  return true;
}

GTextEscapements::GTextEscapements(GEscapementArray* x, GEscapementArray* y, uint16_t count)
    : x_(x), y_(y), count_(count) {
  // GetXEscapements hands out `count` values, so each array must hold them.
  for (GEscapementArray* array : {x_, y_}) {
    if (array != nullptr && array->GetCount() != count) array->Resize(count);
  }
}

GTextEscapements::GTextEscapements(const GAngle& angle, const int16_t* advances, uint16_t count) {
  if (advances == nullptr || count == 0) return;
  count_ = count;
  const float degrees = angle.GetDegrees();
  // A right angle moves along one axis only, so the advances are used as they are, without cosine
  // or sine, and the other array stays absent.
  if (degrees == 0.0f || degrees == 180.0f || degrees == 90.0f || degrees == 270.0f) {
    // 0: x = a; 180: x = -a; 90: y = -a (up the page); 270: y = a.
    const bool negate = degrees == 180.0f || degrees == 90.0f;
    auto* values = new GEscapementArray(count);
    for (uint16_t i = 0; i < count; ++i)
      values->Set(i, ClampToInt16(negate ? -int64_t{advances[i]} : int64_t{advances[i]}));
    (degrees == 0.0f || degrees == 180.0f ? x_ : y_) = values;
    return;
  }
  // Other angles round the position reached so far and store the difference to the previous
  // rounded position. With cosine 0.8 and three advances of 3 the products 2.4, 4.8 and 7.2 round
  // to 2, 5 and 7, stored as 2, 3, 2 with sum 7; rounding each 2.4 alone would give 2, 2, 2 and
  // sum 6.
  const double cosine = angle.Cos();
  const double sine = angle.Sin();
  x_ = new GEscapementArray(count);
  y_ = new GEscapementArray(count);
  int64_t position = 0;
  int64_t previousX = 0;
  int64_t previousY = 0;
  for (uint16_t i = 0; i < count; ++i) {
    position += advances[i];
    const auto x = static_cast<int64_t>(std::trunc(position * cosine + 0.5));
    // Negated because y grows down the page, as in the right-angle case: with sine 0.6 the same
    // run gives -2, -2, -1.
    const auto y = -static_cast<int64_t>(std::trunc(position * sine + 0.5));
    x_->Set(i, ClampToInt16(x - previousX));
    y_->Set(i, ClampToInt16(y - previousY));
    previousX = x;
    previousY = y;
  }
}

GTextEscapements::GTextEscapements(const GTextEscapements& other)
    : GObjectBase(other), x_(CopyOf(other.x_)), y_(CopyOf(other.y_)), count_(other.count_) {}

GTextEscapements& GTextEscapements::operator=(const GTextEscapements& other) {
  if (this == &other) return *this;
  GObjectBase::operator=(other);
  delete x_;
  delete y_;
  x_ = CopyOf(other.x_);
  y_ = CopyOf(other.y_);
  count_ = other.count_;
  return *this;
}

GTextEscapements::~GTextEscapements() {
  delete x_;
  delete y_;
}

int16_t GTextEscapements::GetXEscapement(uint32_t index) const {
  return x_ == nullptr || index >= count_ ? 0 : x_->Get(index);
}

int16_t GTextEscapements::GetYEscapement(uint32_t index) const {
  return y_ == nullptr || index >= count_ ? 0 : y_->Get(index);
}

const int16_t* GTextEscapements::GetXEscapements() const {
  return x_ == nullptr || count_ == 0 ? nullptr : x_->GetData();
}

const int16_t* GTextEscapements::GetYEscapements() const {
  return y_ == nullptr || count_ == 0 ? nullptr : y_->GetData();
}

void GTextEscapements::SetValue(GEscapementArray*& array, uint16_t count, uint32_t index,
                                int16_t value) {
  if (array == nullptr) {
    if (value == 0) return;
    array = new GEscapementArray(count);
  }
  array->Set(index, value);
}

void GTextEscapements::SetXEscapement(uint32_t index, int16_t value) {
  SetValue(x_, count_, index, value);
}

void GTextEscapements::SetYEscapement(uint32_t index, int16_t value) {
  SetValue(y_, count_, index, value);
}

RWspace GTextEscapements::binaryStoreSize() const {
  return GObjectBase::binaryStoreSize() + 4 + 2 + ArrayStoreSize(x_, count_) +
         ArrayStoreSize(y_, count_);
}

void GTextEscapements::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << count_;
  SaveArray(stream, x_, count_);
  SaveArray(stream, y_, count_);
}

void GTextEscapements::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  uint16_t count = 0;
  stream >> count;
  // Both arrays are read into locals first; the members are replaced only after the last read
  // succeeded, so a failure part way keeps the old arrays and count together.
  GEscapementArray* x = nullptr;
  GEscapementArray* y = nullptr;
  if (stream.fail() || !RestoreArray(stream, count, &x)) return;
  if (!RestoreArray(stream, count, &y)) {
    delete x;
    return;
  }
  delete x_;
  delete y_;
  x_ = x;
  y_ = y;
  count_ = count;
}

int GTextEscapements::IsSame(const GObjectBase& other) const {
  if (other.isA() != isA() || !GObjectBase::IsSame(other)) return 0;
  const auto& theirs = static_cast<const GTextEscapements&>(other);
  if (theirs.count_ != count_) return 0;
  return SameArrays(x_, theirs.x_) && SameArrays(y_, theirs.y_) ? 1 : 0;
}

// With base 0, decrement 0 and accumulator 1 every step yields 0, whatever the remaining count
// does, so a default object adds no space.
GTextJustification::GTextJustification() : break_{0, 1, 0, 0, 0}, character_{0, 1, 0, 0, 0} {}

GTextJustification::GTextJustification(const GTextStepper& character, const GTextStepper& breaks,
                                       int32_t repeat, int32_t mode)
    : break_(breaks), character_(character), repeat_(repeat), mode_(mode) {
  // An accumulator of 1 with decrement 0 never reaches 0, so the extra unit is never added and
  // each step returns the plain base.
  if (repeat_ != 0) character_ = GTextStepper{character.base, 1, 0, 1, 1};
}

GTextJustification::~GTextJustification() = default;

// To spread 10 units over 4 calls, base 2, accumulator 4, decrement 2, remaining 4 and reload 4
// give 2, 3, 2, 3: the accumulator goes 4, 2, 0 (one unit more, reloaded to 4), 2, 0.
int16_t GTextJustification::Step(GTextStepper& stepper) {
  int16_t result = 0;
  if (stepper.remaining != 0) {
    result = stepper.base;
    stepper.accumulator = static_cast<int16_t>(stepper.accumulator - stepper.decrement);
    if (stepper.accumulator <= 0) {
      result = static_cast<int16_t>(result + 1);
      stepper.accumulator = static_cast<int16_t>(stepper.accumulator + stepper.reload);
    }
  }
  stepper.remaining = static_cast<int16_t>(stepper.remaining - 1);
  return result;
}

int16_t GTextJustification::NextCharacterExtra() {
  const int16_t extra = Step(character_);
  // Undoes the countdown in Step, so the remaining count stays where it was and the stepper does
  // not run out.
  if (repeat_ != 0) character_.remaining = static_cast<int16_t>(character_.remaining + 1);
  return extra;
}

int16_t GTextJustification::NextBreakExtra() {
  int16_t extra = Step(break_);
  // In mode 1 a break also uses up one character step, so the character stepper's remaining count
  // has to include the breaks; in other modes it covers the other characters only.
  if (mode_ == 1) extra = static_cast<int16_t>(extra + NextCharacterExtra());
  return extra;
}

int32_t GTextJustification::IsTextOffsetActive() const {
  const auto active = [](const GTextStepper& s) {
    return s.remaining != 0 && (s.base != 0 || s.decrement != 0);
  };
  return active(character_) || active(break_) ? 1 : 0;
}
