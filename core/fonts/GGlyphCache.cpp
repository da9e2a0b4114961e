/*
 * Keeps glyph nodes in a two-level table, where the high byte of a code picks a page and the low
 * byte an entry. Insert, Absorb, assignment and restoring obtain pages through PageAt, which
 * creates them on demand, while Find only reads. The table owns its nodes, so Absorb and
 * restoreGuts clear the place a node was moved from; otherwise two caches would delete it.
 * DeletePages frees the pages together with their nodes.
 */
#include "fonts/GGlyphCache.h"

#include <new>

#include "fonts/GGlyphCacheNode.h"

G_DEFINE_COLLECTABLE(GGlyphCache)

GGlyphCache::GGlyphCache(const GGlyphCache& other) : GObjectBase(other) { *this = other; }

GGlyphCache& GGlyphCache::operator=(const GGlyphCache& other) {
  if (this == &other) return *this;
  GObjectBase::operator=(other);
  // The old nodes go before the copying starts, so the entries filled below are empty and no node
  // is overwritten undeleted.
  DeletePages(pages_);
  insertCount_ = other.insertCount_;
  for (uint16_t p = 0; p < kPageCount; ++p) {
    const Page* source = other.pages_[p];
    if (source == nullptr) continue;
    Page* page = PageAt(p);
    if (page == nullptr) continue;
    for (uint16_t e = 0; e < kEntriesPerPage; ++e) {
      if ((*source)[e] != nullptr) (*page)[e] = static_cast<GGlyphCacheNode*>((*source)[e]->copy());
    }
  }
  return *this;
}

GGlyphCache::~GGlyphCache() { DeletePages(pages_); }

void GGlyphCache::DeletePages(PageTable& pages) {
  for (Page*& page : pages) {
    if (page == nullptr) continue;
    for (GGlyphCacheNode* node : *page) delete node;
    delete page;
    // Assignment refills the same table through PageAt, which would otherwise hand out the deleted
    // page.
    page = nullptr;
  }
}

GGlyphCache::Page* GGlyphCache::PageAt(uint16_t index) {
  Page*& page = pages_[index];
  // The braces set all 256 entries to null, which is how the other methods recognize an empty
  // entry.
  if (page == nullptr) page = new (std::nothrow) Page{};
  return page;
}

void GGlyphCache::Insert(uint16_t code, GGlyphCacheNode* node) {
  if (node == nullptr) return;
  // Code 0x0141 goes to page 1, entry 0x41 (65).
  Page* page = PageAt(code >> 8);
  if (page == nullptr) {
    // The node belongs to the cache from the call on, so it is deleted when there is no page to
    // hold it; the count stays unchanged.
    delete node;
    return;
  }
  GGlyphCacheNode*& entry = (*page)[code & 0xFF];
  if (entry == nullptr) {
    entry = node;
  } else {
    // Merge deletes the node passed in, so a caller must not use its pointer after Insert.
    entry->Merge(node);
  }
  ++insertCount_;
}

GGlyphCacheNode* GGlyphCache::Find(uint16_t code) const {
  const Page* page = pages_[code >> 8];
  return page == nullptr ? nullptr : (*page)[code & 0xFF];
}

void GGlyphCache::Absorb(GGlyphCache& other) {
  if (&other == this) return;
  for (uint16_t p = 0; p < kPageCount; ++p) {
    Page* source = other.pages_[p];
    if (source == nullptr) continue;
    Page* page = PageAt(p);
    if (page == nullptr) continue;
    for (uint16_t e = 0; e < kEntriesPerPage; ++e) {
      if ((*page)[e] != nullptr || (*source)[e] == nullptr) continue;
      (*page)[e] = (*source)[e];
      (*source)[e] = nullptr;
    }
  }
}

RWspace GGlyphCache::binaryStoreSize() const {
  // Version, two page dimensions, insertion count and one presence flag per page: an empty cache
  // adds 1036 bytes to the root part. The sum has to match what saveGuts writes.
  RWspace size = GObjectBase::binaryStoreSize() + 4 + 2 + 2 + 4 + 4 * kPageCount;
  for (const Page* page : pages_) {
    if (page == nullptr) continue;
    size += 4 * kEntriesPerPage;
    for (const GGlyphCacheNode* node : *page) {
      if (node != nullptr) size += rwStoreSizeOf(node);
    }
  }
  return size;
}

void GGlyphCache::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << kPageCount << kEntriesPerPage << insertCount_;
  for (const Page* page : pages_) {
    stream << int32_t{page != nullptr};
    if (page == nullptr) continue;
    for (const GGlyphCacheNode* node : *page) {
      stream << int32_t{node != nullptr};
      if (node != nullptr) stream << static_cast<const RWCollectable*>(node);
    }
  }
}

void GGlyphCache::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  uint16_t pageCount = 0;
  uint16_t entriesPerPage = 0;
  uint32_t insertCount = 0;
  stream >> pageCount >> entriesPerPage >> insertCount;
  if (stream.fail()) return;
  // A page takes at least its 4-byte flag, so a page count that the remaining input cannot cover
  // is refused before the loop.
  if (pageCount > kPageCount || entriesPerPage > kEntriesPerPage || !stream.canHold(pageCount, 4)) {
    stream.markFailed();
    return;
  }
  // Built aside and swapped in at the end, so a failure leaves the cache as
  // it was.
  GGlyphCache restored;
  for (uint16_t p = 0; p < pageCount && stream.good(); ++p) {
    int32_t pagePresent = 0;
    stream >> pagePresent;
    if (stream.fail() || pagePresent == 0) continue;
    if (!stream.canHold(entriesPerPage, 4)) {
      stream.markFailed();
      break;
    }
    for (uint16_t e = 0; e < entriesPerPage && stream.good(); ++e) {
      int32_t nodePresent = 0;
      stream >> nodePresent;
      if (stream.fail() || nodePresent == 0) continue;
      GGlyphCacheNode* node = nullptr;
      GRestoreOwned(stream, node);
      if (node == nullptr) continue;
      Page* page = restored.PageAt(p);
      if (page == nullptr) {
        delete node;
        stream.markFailed();
        break;
      }
      (*page)[e] = node;
    }
  }
  if (stream.fail()) return;
  DeletePages(pages_);
  // Only the page pointers are copied, so the temporary must forget them or its destructor would
  // delete the nodes now held here.
  pages_ = restored.pages_;
  restored.pages_ = {};
  insertCount_ = insertCount;
}

int GGlyphCache::IsSame(const GObjectBase& other) const {
  if (&other == this) return 1;
  if (other.isA() != isA() || !GObjectBase::IsSame(other)) return 0;
  const auto& theirs = static_cast<const GGlyphCache&>(other);
  for (uint16_t p = 0; p < kPageCount; ++p) {
    const Page* mine = pages_[p];
    const Page* page = theirs.pages_[p];
    if (mine == page) continue;
    if (mine == nullptr || page == nullptr) return 1;
    for (uint16_t e = 0; e < kEntriesPerPage; ++e) {
      const GGlyphCacheNode* a = (*mine)[e];
      const GGlyphCacheNode* b = (*page)[e];
      // Equal pointers include two empty entries.
      if (a == b) continue;
      if (a == nullptr || b == nullptr || !a->IsSame(*b)) return 0;
    }
  }
  return 1;
}
