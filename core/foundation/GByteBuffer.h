// GByteBuffer: a run of bytes that the buffer either owns or only refers to.
//
// Owned bytes are allocated with new uint8_t[] and freed with delete[] when
// the buffer is destroyed; borrowed bytes (owns = 0) belong to someone else,
// who keeps them alive for the buffer's lifetime. Not copyable: use Clone.
#pragma once

#include <cstdint>

class GByteBuffer {
 public:
  // Takes the pointer without copying. With `owns` nonzero the buffer frees
  // `data` (which must come from new uint8_t[]) when destroyed. `data` may be
  // null only when `length` is 0.
  GByteBuffer(uint8_t* data, uint32_t length, int owns);
  GByteBuffer(const GByteBuffer&) = delete;
  GByteBuffer& operator=(const GByteBuffer&) = delete;
  ~GByteBuffer();

  uint8_t* GetData() { return data_; }
  const uint8_t* GetData() const { return data_; }
  uint32_t GetLength() const { return length_; }
  int IsOwner() const { return owns_; }

  // Bytes the caller then owns (free with delete[]): null when the length is
  // 0 or a copy cannot be allocated; the buffer's own bytes when it owns them
  // (it keeps the pointer but no longer frees it, so the caller must keep the
  // bytes alive while the buffer is used); otherwise a new copy.
  uint8_t* Detach();
  // A new owning buffer, owned by the caller, with a copy of the bytes; this
  // buffer is left as it was. Null when the copy cannot be allocated.
  GByteBuffer* Clone() const;
  // Replaces borrowed bytes by an owned copy. Returns 0 only when the copy
  // cannot be allocated (the buffer is then unchanged), else 1.
  int MakeOwned();

 private:
  uint8_t* data_;
  uint32_t length_;
  int owns_;
};
