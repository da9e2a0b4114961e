// GTextEscapements: the advance of every glyph of a text run, kept as
// separate x and y components in device units, so that a back end can place
// each glyph whether the run is horizontal, turned by a right angle or at any
// other angle. An absent component array means all its values are 0.
//
// Persisted form after the root level: uint32 version 1; uint16 count n;
// int32 flag 1 when the x array is present, then n int16 x values; the same
// for y. A version other than 1 leaves the object unread; a count the input
// cannot hold fails the stream and leaves the object as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/GObjectBase.h"

class GAngle;

// One component array of signed 16-bit values. It may refer to values it
// does not own; it copies them into its own storage before its first change.
class GEscapementArray {
 public:
  GEscapementArray() = default;
  // Refers to `values` (owned by the caller, alive while this array is used
  // unchanged). Null `values` with a non-zero count gives an empty array.
  GEscapementArray(const int16_t* values, uint32_t count);
  // Owns `count` zeros.
  explicit GEscapementArray(uint32_t count);
  GEscapementArray(const GEscapementArray& other);
  GEscapementArray& operator=(const GEscapementArray& other);

  uint32_t GetCount() const { return count_; }
  int32_t IsOwner() const { return borrowed_ == nullptr; }
  // Null when the array is empty.
  const int16_t* GetData() const;
  // The value at `index`, 0 past the end.
  int16_t Get(uint32_t index) const;
  // Stores `value` at `index` when it is below the count.
  void Set(uint32_t index, int16_t value);
  // Owns exactly `count` values afterwards: cut, or extended with zeros.
  void Resize(uint32_t count);
  bool operator==(const GEscapementArray& other) const;

 private:
  void MakeOwned();

  const int16_t* borrowed_ = nullptr;
  std::vector<int16_t> owned_;
  uint32_t count_ = 0;
};

class GTextEscapements : public GObjectBase {
  G_DECLARE_COLLECTABLE(GTextEscapements)

 public:
  static constexpr RWClassID kClassId = ClassId::GTextEscapements;

  GTextEscapements() = default;
  // Takes the two arrays (either may be null); each is cut to `count`.
  GTextEscapements(GEscapementArray* x, GEscapementArray* y, uint16_t count);
  // From a run's `count` advances along its baseline and its angle. Right
  // angles give one exact array; other angles work from cumulative positions
  // so that rounding does not add up along the run. Null `advances` gives an
  // empty object.
  GTextEscapements(const GAngle& angle, const int16_t* advances, uint16_t count);
  GTextEscapements(const GTextEscapements& other);
  GTextEscapements& operator=(const GTextEscapements& other);
  ~GTextEscapements() override;

  uint16_t GetCount() const { return count_; }
  // The value, or 0 when the array is absent or the index is past the end.
  int16_t GetXEscapement(uint32_t index) const;
  int16_t GetYEscapement(uint32_t index) const;
  // The values (owned by this object), or null when absent or empty.
  const int16_t* GetXEscapements() const;
  const int16_t* GetYEscapements() const;
  // Setting a non-zero value creates an absent array (count zeros); setting
  // 0 where the array is absent changes nothing. Indexes past the count are
  // ignored.
  void SetXEscapement(uint32_t index, int16_t value);
  void SetYEscapement(uint32_t index, int16_t value);

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;

  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GObjectBase::IsKindOf(classId);
  }
  // Same class, same root part, same count, and for each array either both
  // absent or equal values.
  int IsSame(const GObjectBase& other) const override;

 private:
  static void SetValue(GEscapementArray*& array, uint16_t count, uint32_t index, int16_t value);

  GEscapementArray* x_ = nullptr;
  GEscapementArray* y_ = nullptr;
  uint16_t count_ = 0;
};

// One stepping rule of text justification: hands out `base` per call, one
// more whenever the accumulator, lowered by `decrement` each call, reaches 0
// or below (it then rises by `reload`), for `remaining` calls.
struct GTextStepper {
  int16_t base = 0;
  int16_t accumulator = 0;
  int16_t decrement = 0;
  int16_t remaining = 0;
  int16_t reload = 0;
};

// Spreads the extra space of text justification (at break characters) and
// of character spacing (at every glyph) over a run with integer steps, so
// that the totals come out exact. Not persisted.
class GTextJustification {
 public:
  // Both steppers (0, 1, 0, 0, 0), repeat flag 1, mode 1.
  GTextJustification();
  // With the repeat flag set the character stepper keeps its base and gets
  // (accumulator 1, decrement 0, remaining 1, reload 1): the same extra for
  // every glyph.
  GTextJustification(const GTextStepper& character, const GTextStepper& breaks, int32_t repeat,
                     int32_t mode);
  virtual ~GTextJustification();

  // Character extra of the next glyph; with the repeat flag the stepper's
  // remaining count is given back.
  virtual int16_t NextCharacterExtra();
  // Break extra of the next break character, plus the character extra in
  // mode 1.
  virtual int16_t NextBreakExtra();
  // One step of `stepper`. Its remaining count goes down on every call, also
  // below 0 (then it steps again); callers step at most `remaining` times.
  virtual int16_t Step(GTextStepper& stepper);

  // 1 when either stepper has calls left and a non-zero base or decrement.
  int32_t IsTextOffsetActive() const;
  const GTextStepper& GetCharacterStepper() const { return character_; }
  const GTextStepper& GetBreakStepper() const { return break_; }

 private:
  GTextStepper break_;
  GTextStepper character_;
  int32_t repeat_ = 1;
  int32_t mode_ = 1;
};
