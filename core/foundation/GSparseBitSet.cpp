/*
 * Splits a number into a chunk base, a byte and a mask, and finds the chunk by walking an
 * ascending list. Set adds chunks and Clear, which the destructor also runs, frees them; the other
 * methods work on the chunks that exist.
 */
#include "foundation/GSparseBitSet.h"

namespace {
constexpr uint32_t kChunkBits = 128;
// Clearing the low seven bits gives the chunk's base: 300 has base 256, and its offset 44 lands in
// byte 5 under mask 0x10.
constexpr uint32_t kBaseMask = ~(kChunkBits - 1);

// Byte and mask of a bit inside its chunk, least significant bit first.
uint32_t ByteIndex(uint32_t bit) { return (bit / 8) % 16; }
uint8_t BitMask(uint32_t bit) { return static_cast<uint8_t>(1u << (bit % 8)); }
}  // namespace

GSparseBitSet::~GSparseBitSet() { Clear(); }

GSparseBitSet::Chunk* GSparseBitSet::FindChunk(uint32_t base) const {
  for (Chunk* chunk = head_; chunk && chunk->base <= base; chunk = chunk->next)
    if (chunk->base == base) return chunk;
  return nullptr;
}

void GSparseBitSet::Set(uint32_t bit) {
  const uint32_t base = bit & kBaseMask;
  // Holding the link rather than the chunk makes inserting at the head, in the middle and at the
  // end the same step, and keeps the ascending order that lets FindChunk stop early.
  Chunk** link = &head_;
  while (*link && (*link)->base < base) link = &(*link)->next;
  if (!*link || (*link)->base != base) {
    Chunk* chunk = new Chunk;
    chunk->base = base;
    chunk->next = *link;
    *link = chunk;
  }
  (*link)->bits[ByteIndex(bit)] |= BitMask(bit);
}

// An emptied chunk stays in the list and still counts in GetChunkCount.
void GSparseBitSet::Reset(uint32_t bit) {
  if (Chunk* chunk = FindChunk(bit & kBaseMask))
    chunk->bits[ByteIndex(bit)] &= static_cast<uint8_t>(~BitMask(bit));
}

int GSparseBitSet::Test(uint32_t bit) const {
  const Chunk* chunk = FindChunk(bit & kBaseMask);
  return chunk && (chunk->bits[ByteIndex(bit)] & BitMask(bit)) ? 1 : 0;
}

int GSparseBitSet::ForEach(Callback callback, void* user) const {
  int result = 0;
  for (const Chunk* chunk = head_; chunk; chunk = chunk->next) {
    for (uint32_t offset = 0; offset < kChunkBits; ++offset) {
      const uint32_t bit = chunk->base + offset;
      if (chunk->bits[ByteIndex(bit)] & BitMask(bit)) result = callback(bit, user);
    }
  }
  return result;
}

void GSparseBitSet::Clear() {
  while (head_) {
    Chunk* next = head_->next;
    delete head_;
    head_ = next;
  }
}

uint32_t GSparseBitSet::GetChunkCount() const {
  uint32_t count = 0;
  for (const Chunk* chunk = head_; chunk; chunk = chunk->next) ++count;
  return count;
}
