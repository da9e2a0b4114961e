// Glyph cache nodes: the data of one glyph as two owned byte blocks, and the
// node of a rendered bitmap glyph that also carries the bitmap's metrics.
//
// Persisted form after the root level: uint32 version 1; uint32 block 1
// length and its bytes; uint32 block 2 length and its bytes. The bitmap node
// adds its own version, 2, and five int16 metrics (x origin, y origin, width,
// height, advance); a node of version 1 has the first four, its advance is
// read as 0. Stored lengths are checked against the input before allocating;
// bad input fails the stream and leaves the node as it was.
#pragma once

#include <cstdint>

#include "foundation/GObjectBase.h"

class GByteBuffer;

// Metrics of a glyph bitmap (1 bit per pixel, rows padded to 32 bits, first
// row at the top, most significant bit leftmost). The width is the padded
// row's width in pixels; the y origin is the distance from the baseline up to
// the top row; the advance is the distance in pixels along x from the glyph's
// pen position to the next glyph's (0 where the renderer does not give one).
struct GGlyphMetrics {
  int16_t xOrigin = 0;
  int16_t yOrigin = 0;
  int16_t width = 0;
  int16_t height = 0;
  int16_t advance = 0;

  bool operator==(const GGlyphMetrics&) const = default;
};

class GGlyphCacheNode : public GObjectBase {
  G_DECLARE_COLLECTABLE(GGlyphCacheNode)

 public:
  static constexpr RWClassID kClassId = ClassId::GGlyphCacheNode;

  GGlyphCacheNode() = default;
  // Either buffer may be null. The node takes each buffer's bytes (its own
  // bytes when the buffer owned them, else a copy) and deletes the buffer.
  GGlyphCacheNode(GByteBuffer* block1, GByteBuffer* block2);
  GGlyphCacheNode(const GGlyphCacheNode& other);
  GGlyphCacheNode& operator=(const GGlyphCacheNode& other);
  ~GGlyphCacheNode() override;

  // Moves into this node each block it lacks (length 0) and `other` has,
  // then deletes `other` (which may be null).
  virtual void Merge(GGlyphCacheNode* other);
  // A new buffer, owned by the caller, that borrows the block (valid while
  // the node lives and is unchanged); null when the block is empty.
  virtual GByteBuffer* GetBlock1() const;
  virtual uint32_t GetBlock1Length() const { return length1_; }
  virtual GByteBuffer* GetBlock2() const;
  virtual uint32_t GetBlock2Length() const { return length2_; }

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;

  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GObjectBase::IsKindOf(classId);
  }
  // Same object, or same class, same root part and equal block 1 (block 2 is
  // not compared).
  int IsSame(const GObjectBase& other) const override;

 private:
  void Release();
  void CopyBlocksFrom(const GGlyphCacheNode& other);

  uint8_t* block1_ = nullptr;
  uint32_t length1_ = 0;
  uint8_t* block2_ = nullptr;
  uint32_t length2_ = 0;
};

class GBitmapGlyphCacheNode : public GGlyphCacheNode {
  G_DECLARE_COLLECTABLE(GBitmapGlyphCacheNode)

 public:
  static constexpr RWClassID kClassId = ClassId::GBitmapGlyphCacheNode;

  GBitmapGlyphCacheNode() = default;
  // Block 1 takes the bitmap buffer as the base constructor does; block 2 is
  // not used.
  GBitmapGlyphCacheNode(GByteBuffer* bitmap, const GGlyphMetrics& metrics);
  GBitmapGlyphCacheNode(const GBitmapGlyphCacheNode& other) = default;
  GBitmapGlyphCacheNode& operator=(const GBitmapGlyphCacheNode& other) = default;
  ~GBitmapGlyphCacheNode() override;

  void GetMetrics(GGlyphMetrics* out) const;

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GGlyphCacheNode::restoreGuts;
  using GGlyphCacheNode::saveGuts;

  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GGlyphCacheNode::IsKindOf(classId);
  }
  // Same object, or same class, same root part, equal metrics and the node
  // part the same.
  int IsSame(const GObjectBase& other) const override;

 private:
  GGlyphMetrics metrics_;
};
