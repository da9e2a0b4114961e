// GFontFileKey: the key under which the TrueType font-file pool finds an open
// font file: a font ID. The kernel build derives a richer key from it. Not
// persisted.
#pragma once

#include <cstdint>

class GFontFileKey {
 public:
  explicit GFontFileKey(const int32_t& fontId) : fontId_(fontId) {}
  GFontFileKey(const GFontFileKey& other) = default;
  GFontFileKey& operator=(const GFontFileKey& other) = default;
  virtual ~GFontFileKey();

  int32_t GetId() const { return fontId_; }
  // The same object, or one with the same font ID.
  bool IsEqual(const GFontFileKey& other) const {
    return this == &other || other.fontId_ == fontId_;
  }

 private:
  int32_t fontId_;
};
