// GSparseBitSet: a set of unsigned 32-bit numbers, stored sparsely.
//
// The set is a singly linked list of 128-bit chunks in ascending order of
// their base (a multiple of 128); a chunk exists only once a number in its
// range has been set. The font code and the back ends use it to remember which
// character codes they have already handled. Not copyable: the set owns its
// chunks.
#pragma once

#include <cstdint>

class GSparseBitSet {
 public:
  // Called with each set bit and the user value given to ForEach.
  using Callback = int (*)(uint32_t bit, void* user);

  GSparseBitSet() = default;
  GSparseBitSet(const GSparseBitSet&) = delete;
  GSparseBitSet& operator=(const GSparseBitSet&) = delete;
  ~GSparseBitSet();

  // Sets the bit, creating its chunk when needed.
  void Set(uint32_t bit);
  // Clears the bit; creates no chunk when the bit's chunk does not exist.
  void Reset(uint32_t bit);
  // 1 when the bit is set, else 0.
  int Test(uint32_t bit) const;
  // Calls `callback` for every set bit in ascending order, whatever each call
  // returns; answers the last call's result, or 0 when no bit is set. The
  // callback must not change this set.
  int ForEach(Callback callback, void* user) const;
  // Frees every chunk.
  void Clear();

  uint32_t GetChunkCount() const;

 private:
  struct Chunk {
    Chunk* next = nullptr;
    uint32_t base = 0;
    uint8_t bits[16] = {};
  };

  Chunk* FindChunk(uint32_t base) const;

  Chunk* head_ = nullptr;
};
