// The integer value of a setting, the one reader every consumer of the
// settings model uses.
//
// Three attribute classes hold an integer: GValueAttribute (signed 16-bit),
// GRangeAttribute (signed 16-bit, kept within its bounds) and
// GValue32Attribute (signed 32-bit). The model files and the DEVMODE
// conversion may hold a setting in any of the three, so a reader that asks
// for an integer takes each of them, the 32-bit one with all its bits;
// every other object (a string, a composite, a medium) has no integer value.
// A reader that stores the value in 16 bits narrows it itself.
#pragma once

#include <cstdint>
#include <optional>

class GObjectBase;

// The integer value of `attribute`; nothing for a null pointer or an object
// of another class.
std::optional<int32_t> IntegerValue(const GObjectBase* attribute);

// The integer value of the attribute with `id` found in `composite` (the
// composite's FindById, which searches its descendants depth-first); nothing
// when `composite` is null, holds no such attribute, or the attribute has no
// integer value.
std::optional<int32_t> IntegerValueIn(GObjectBase* composite, int32_t id);

// The same, with `fallback` for nothing.
inline int32_t IntegerValueIn(GObjectBase* composite, int32_t id, int32_t fallback) {
  return IntegerValueIn(composite, id).value_or(fallback);
}

// The integer value of `attribute` narrowed to the 16 bits a DEVMODE field or
// a driver context keeps; false, with `*value` unchanged, when it has none.
inline bool ReadValue16(const GObjectBase* attribute, int16_t* value) {
  const std::optional<int32_t> found = IntegerValue(attribute);
  if (!found) return false;
  *value = static_cast<int16_t>(*found);
  return true;
}

// Sets the integer value of `attribute` by the same rule: a GValueAttribute
// and a GRangeAttribute take the low 16 bits (a range clamps them to its
// bounds), a GValue32Attribute all 32. False, with nothing changed, for a
// null pointer or an object of another class. The changed flag is left to the
// caller.
bool SetIntegerValue(GObjectBase* attribute, int32_t value);
