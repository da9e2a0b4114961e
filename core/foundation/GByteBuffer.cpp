/*
 * Carries bytes together with a flag saying who must free them, and lets a holder change that
 * ownership. Detach hands an owner's block over as it is, while borrowed bytes, Clone and
 * MakeOwned go through one copying helper whose null result means failure. An empty buffer is
 * never copied.
 */
#include "foundation/GByteBuffer.h"

#include <cassert>
#include <cstring>
#include <new>

namespace {
// A new[] copy of the bytes, or null when it cannot be allocated.
uint8_t* CopyBytes(const uint8_t* data, uint32_t length) {
  uint8_t* copy = new (std::nothrow) uint8_t[length];
  if (copy && length != 0) std::memcpy(copy, data, length);
  return copy;
}
}  // namespace

GByteBuffer::GByteBuffer(uint8_t* data, uint32_t length, int owns)
    : data_(data), length_(length), owns_(owns ? 1 : 0) {
  assert((data || length == 0) && "a byte buffer with a length needs its bytes");
}

GByteBuffer::~GByteBuffer() {
  if (owns_) delete[] data_;
}

uint8_t* GByteBuffer::Detach() {
  if (length_ == 0) return nullptr;
  if (!owns_) return CopyBytes(data_, length_);
  // With the flag cleared the destructor skips these bytes, and a second Detach returns a copy.
  owns_ = 0;
  return data_;
}

GByteBuffer* GByteBuffer::Clone() const {
  if (length_ == 0) return new (std::nothrow) GByteBuffer(nullptr, 0, 1);
  uint8_t* copy = CopyBytes(data_, length_);
  if (!copy) return nullptr;
  GByteBuffer* clone = new (std::nothrow) GByteBuffer(copy, length_, 1);
  // No clone exists to take the bytes over, so they would leak.
  if (!clone) delete[] copy;
  return clone;
}

int GByteBuffer::MakeOwned() {
  if (owns_ || length_ == 0) return 1;
  uint8_t* copy = CopyBytes(data_, length_);
  if (!copy) return 0;
  data_ = copy;
  owns_ = 1;
  return 1;
}
