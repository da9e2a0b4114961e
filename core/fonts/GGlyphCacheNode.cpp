/*
 * Holds up to two byte blocks for one glyph and, in the bitmap variant, the glyph's metrics as
 * well. Blocks come from GByteBuffer objects, which the constructors consume, from another node by
 * copy or Merge, or from a stream. An absent block has length 0, and the code tests the length to
 * decide whether there is one. Saving writes the base node's blocks first and the bitmap node's
 * own version and metrics after them; restoring reads in the same order.
 */
#include "fonts/GGlyphCacheNode.h"

#include <cstring>
#include <new>

#include "foundation/GByteBuffer.h"

G_DEFINE_COLLECTABLE(GGlyphCacheNode)
G_DEFINE_COLLECTABLE(GBitmapGlyphCacheNode)

namespace {

// The bitmap node's version since its metrics carry the advance; version 1
// (kVersion) is still read.
constexpr uint32_t kMetricsVersion = 2;

// Takes the bytes of `buffer` (null allowed) and deletes it. A block whose
// copy cannot be allocated stays empty.
void TakeBuffer(GByteBuffer* buffer, uint8_t** block, uint32_t* length) {
  *block = nullptr;
  *length = 0;
  if (buffer == nullptr) return;
  // The length is read and the bytes are detached before the buffer is deleted, so the block
  // outlives it.
  const uint32_t size = buffer->GetLength();
  uint8_t* bytes = buffer->Detach();
  delete buffer;
  if (bytes == nullptr) return;
  *block = bytes;
  *length = size;
}

uint8_t* CopyBytes(const uint8_t* bytes, uint32_t length) {
  if (bytes == nullptr || length == 0) return nullptr;
  auto* copy = new (std::nothrow) uint8_t[length];
  if (copy != nullptr) std::memcpy(copy, bytes, length);
  return copy;
}

void SaveBlock(RWvostream& stream, const uint8_t* block, uint32_t length) {
  // An empty block is still written as a length of 0, which RestoreBlock reads back as success
  // with a null block.
  stream << length;
  if (length != 0) stream.put(block, length);
}

// Reads one length-prefixed block; false (stream failed) on a length the
// input cannot hold or when the bytes cannot be allocated.
bool RestoreBlock(RWvistream& stream, uint8_t** block, uint32_t* length) {
  *block = nullptr;
  *length = 0;
  uint32_t size = 0;
  stream >> size;
  if (stream.fail()) return false;
  if (size == 0) return true;
  // Checked before allocating, so a corrupt length cannot ask for far more memory than the input
  // could fill.
  if (!stream.canHold(size, 1)) {
    stream.markFailed();
    return false;
  }
  auto* bytes = new (std::nothrow) uint8_t[size];
  if (bytes == nullptr) {
    stream.markFailed();
    return false;
  }
  stream.get(bytes, size);
  if (stream.fail()) {
    delete[] bytes;
    return false;
  }
  *block = bytes;
  *length = size;
  return true;
}

}  // namespace

GGlyphCacheNode::GGlyphCacheNode(GByteBuffer* block1, GByteBuffer* block2) {
  TakeBuffer(block1, &block1_, &length1_);
  TakeBuffer(block2, &block2_, &length2_);
}

GGlyphCacheNode::GGlyphCacheNode(const GGlyphCacheNode& other) : GObjectBase(other) {
  CopyBlocksFrom(other);
}

GGlyphCacheNode& GGlyphCacheNode::operator=(const GGlyphCacheNode& other) {
  if (this == &other) return *this;
  GObjectBase::operator=(other);
  // CopyBlocksFrom overwrites the pointers without freeing them, so the old blocks must go first.
  // Without the self-check above, this would delete the source.
  Release();
  CopyBlocksFrom(other);
  return *this;
}

GGlyphCacheNode::~GGlyphCacheNode() { Release(); }

void GGlyphCacheNode::Release() {
  delete[] block1_;
  delete[] block2_;
  block1_ = block2_ = nullptr;
  length1_ = length2_ = 0;
}

void GGlyphCacheNode::CopyBlocksFrom(const GGlyphCacheNode& other) {
  block1_ = CopyBytes(other.block1_, other.length1_);
  // The length follows the pointer: when the copy cannot be allocated, the block becomes empty
  // instead of claiming bytes it lacks.
  length1_ = block1_ == nullptr ? 0 : other.length1_;
  block2_ = CopyBytes(other.block2_, other.length2_);
  length2_ = block2_ == nullptr ? 0 : other.length2_;
}

// Fills only the blocks this node lacks, then deletes `other`. With 20 bytes in block 1 here and
// blocks of 30 and 8 bytes there, this node keeps its 20 and gains the 8, while the 30 are deleted
// with `other`.
void GGlyphCacheNode::Merge(GGlyphCacheNode* other) {
  if (other == nullptr || other == this) return;
  if (length1_ == 0 && other->length1_ != 0) {
    delete[] block1_;
    block1_ = other->block1_;
    length1_ = other->length1_;
    // Cleared so that deleting `other` below does not free the bytes just taken over.
    other->block1_ = nullptr;
    other->length1_ = 0;
  }
  if (length2_ == 0 && other->length2_ != 0) {
    delete[] block2_;
    block2_ = other->block2_;
    length2_ = other->length2_;
    other->block2_ = nullptr;
    other->length2_ = 0;
  }
  delete other;
}

GByteBuffer* GGlyphCacheNode::GetBlock1() const {
  return length1_ == 0 ? nullptr : new GByteBuffer(block1_, length1_, 0);
}

GByteBuffer* GGlyphCacheNode::GetBlock2() const {
  return length2_ == 0 ? nullptr : new GByteBuffer(block2_, length2_, 0);
}

RWspace GGlyphCacheNode::binaryStoreSize() const {
  // Version, then a length word and the bytes of each block: a 20-byte block 1 and an empty block
  // 2 add 32 to the root part.
  return GObjectBase::binaryStoreSize() + 4 + 4 + length1_ + 4 + length2_;
}

void GGlyphCacheNode::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion;
  SaveBlock(stream, block1_, length1_);
  SaveBlock(stream, block2_, length2_);
}

void GGlyphCacheNode::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  uint8_t* block1 = nullptr;
  uint8_t* block2 = nullptr;
  uint32_t length1 = 0;
  uint32_t length2 = 0;
  if (!RestoreBlock(stream, &block1, &length1)) return;
  if (!RestoreBlock(stream, &block2, &length2)) {
    delete[] block1;
    return;
  }
  // Both blocks have been read by now, so input that ends early does not cost the node its old
  // ones.
  Release();
  block1_ = block1;
  length1_ = length1;
  block2_ = block2;
  length2_ = length2;
}

int GGlyphCacheNode::IsSame(const GObjectBase& other) const {
  if (&other == this) return 1;
  if (other.isA() != isA() || !GObjectBase::IsSame(other)) return 0;
  const auto& theirs = static_cast<const GGlyphCacheNode&>(other);
  if (theirs.length1_ != length1_) return 0;
  // The lengths are equal here, so memcmp stays inside both blocks.
  return length1_ == 0 || std::memcmp(theirs.block1_, block1_, length1_) == 0;
}

GBitmapGlyphCacheNode::GBitmapGlyphCacheNode(GByteBuffer* bitmap, const GGlyphMetrics& metrics)
    : GGlyphCacheNode(bitmap, nullptr), metrics_(metrics) {}

GBitmapGlyphCacheNode::~GBitmapGlyphCacheNode() = default;

void GBitmapGlyphCacheNode::GetMetrics(GGlyphMetrics* out) const {
  if (out != nullptr) *out = metrics_;
}

RWspace GBitmapGlyphCacheNode::binaryStoreSize() const {
  // The version word and five 16-bit metrics add 14 bytes.
  return GGlyphCacheNode::binaryStoreSize() + 4 + 5 * 2;
}

void GBitmapGlyphCacheNode::saveGuts(RWvostream& stream) const {
  GGlyphCacheNode::saveGuts(stream);
  stream << kMetricsVersion << metrics_.xOrigin << metrics_.yOrigin << metrics_.width
         << metrics_.height << metrics_.advance;
}

void GBitmapGlyphCacheNode::restoreGuts(RWvistream& stream) {
  GGlyphCacheNode::restoreGuts(stream);
  if (stream.fail()) return;
  uint32_t version = 0;
  stream >> version;
  if (!stream.good()) return;
  if (version != kVersion && version != kMetricsVersion) {
    stream.markFailed();
    return;
  }
  GGlyphMetrics metrics;
  stream >> metrics.xOrigin >> metrics.yOrigin >> metrics.width >> metrics.height;
  // A version 1 record has no advance, so that field keeps the value a new GGlyphMetrics starts
  // with.
  if (version == kMetricsVersion) stream >> metrics.advance;
  if (stream.good()) metrics_ = metrics;
}

int GBitmapGlyphCacheNode::IsSame(const GObjectBase& other) const {
  if (&other == this) return 1;
  if (other.isA() != isA() || !GObjectBase::IsSame(other)) return 0;
  if (static_cast<const GBitmapGlyphCacheNode&>(other).metrics_ != metrics_) return 0;
  return GGlyphCacheNode::IsSame(other);
}
