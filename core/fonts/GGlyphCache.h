// GGlyphCache: the glyphs a font has produced once, as glyph nodes keyed by a
// 16-bit glyph code, so that each is produced once per job and can be saved
// with the font database.
//
// Code c lives in page c >> 8, entry c & 0xFF. A page (256 node pointers) is
// created on first use; lookups never create one. The cache owns its pages
// and nodes.
//
// Persisted form after the root level: uint32 version 1; uint16 page count
// (256); uint16 entries per page (256); uint32 insertion count; then per page
// an int32 presence flag and, for a present page, per entry an int32 presence
// flag followed by the node in the pointer form. Reading takes the counts
// from the stream (at most 256 each; more fails the stream) and creates a
// page when its first node arrives. Bad input fails the stream and leaves the
// cache as it was.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/GObjectBase.h"

class GGlyphCacheNode;

class GGlyphCache : public GObjectBase {
  G_DECLARE_COLLECTABLE(GGlyphCache)

 public:
  static constexpr RWClassID kClassId = ClassId::GGlyphCache;
  static constexpr uint16_t kPageCount = 256;
  static constexpr uint16_t kEntriesPerPage = 256;

  GGlyphCache() = default;
  GGlyphCache(const GGlyphCache& other);
  GGlyphCache& operator=(const GGlyphCache& other);
  ~GGlyphCache() override;

  // Moves every node of `other` whose entry here is empty into this cache
  // (the other's entry becomes null); nodes whose entry here is taken stay
  // with `other`. Pages missing here are created for every page `other` has.
  // The insertion count does not change.
  virtual void Absorb(GGlyphCache& other);

  // Takes ownership of `node` (null is ignored). An empty entry receives it;
  // otherwise the node already there merges it (and deletes it). The
  // insertion count grows by one either way.
  void Insert(uint16_t code, GGlyphCacheNode* node);
  // The node at `code` (still owned by the cache), or null.
  GGlyphCacheNode* Find(uint16_t code) const;
  uint32_t GetInsertCount() const { return insertCount_; }

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;

  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GObjectBase::IsKindOf(classId);
  }
  // Same object; or same class and root part and, over the pages present in
  // both, every entry pair the same pointer or nodes that are the same. The
  // walk stops at the first page present in only one cache and reports the
  // caches as the same: merging callers only need equal contents to match.
  int IsSame(const GObjectBase& other) const override;

 private:
  using Page = std::array<GGlyphCacheNode*, kEntriesPerPage>;
  using PageTable = std::array<Page*, kPageCount>;

  static void DeletePages(PageTable& pages);
  // The page for `index`, created when missing; null when it cannot be
  // allocated.
  Page* PageAt(uint16_t index);

  PageTable pages_{};
  uint32_t insertCount_ = 0;
};
