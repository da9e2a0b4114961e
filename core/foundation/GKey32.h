// GKey32: a 32-bit value used as the key of hashed collections.
#pragma once

#include <cstdint>

class GKey32 {
 public:
  GKey32() = default;
  explicit GKey32(uint32_t value) : value_(value) {}
  GKey32(const GKey32& other) = default;
  GKey32& operator=(const GKey32& other) = default;

  bool operator==(const GKey32& other) const = default;

  uint32_t GetValue() const { return value_; }

  // Folds the two halves together: the low 16 bits of (value >> 16) ^ value.
  static uint32_t Hash(const GKey32& key) { return ((key.value_ >> 16) ^ key.value_) & 0xFFFFu; }

 private:
  uint32_t value_ = 0;
};
