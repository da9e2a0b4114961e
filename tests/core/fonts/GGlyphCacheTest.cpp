#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fonts/GGlyphCache.h"
#include "fonts/GGlyphCacheNode.h"
#include "foundation/GByteBuffer.h"
#include "foundation/GStreamWrappers.h"

namespace {

GByteBuffer* Bytes(std::vector<uint8_t> bytes) {
  auto* data = new uint8_t[bytes.size()];
  std::copy(bytes.begin(), bytes.end(), data);
  return new GByteBuffer(data, static_cast<uint32_t>(bytes.size()), 1);
}

std::vector<uint8_t> Block1(const GGlyphCacheNode& node) {
  std::unique_ptr<GByteBuffer> block(node.GetBlock1());
  if (!block) return {};
  return {block->GetData(), block->GetData() + block->GetLength()};
}

std::vector<unsigned char> Save(const GObjectBase& object) {
  std::vector<unsigned char> buffer(object.recursiveStoreSize() + 16);
  GStreamWriter writer(buffer.data(), buffer.size(), kStreamPortable);
  *writer.GetStream() << &object;
  buffer.resize(writer.GetPosition());
  return buffer;
}

std::unique_ptr<GObjectBase> Restore(const std::vector<unsigned char>& bytes, bool* ok) {
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  GObjectBase* restored = nullptr;
  *reader.GetStream() >> restored;
  *ok = reader.GetStream()->good();
  return std::unique_ptr<GObjectBase>(restored);
}

TEST(GGlyphCacheNodeTest, TakesBorrowedAndOwnedBuffersAndMergesMissingBlocks) {
  uint8_t borrowed[] = {1, 2, 3};
  GGlyphCacheNode node(new GByteBuffer(borrowed, 3, 0), nullptr);
  borrowed[0] = 9;  // the node copied the borrowed bytes
  EXPECT_EQ(Block1(node), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(node.GetBlock2(), nullptr);

  node.Merge(new GGlyphCacheNode(Bytes({7}), Bytes({4, 5})));
  EXPECT_EQ(Block1(node), (std::vector<uint8_t>{1, 2, 3}));  // kept: it had one
  ASSERT_EQ(node.GetBlock2Length(), 2u);
  std::unique_ptr<GByteBuffer> block2(node.GetBlock2());
  EXPECT_EQ(block2->IsOwner(), 0);
  EXPECT_EQ(block2->GetData()[1], 5);
}

TEST(GGlyphCacheNodeTest, SamenessComparesBlock1AndMetricsOnly) {
  GGlyphCacheNode a(Bytes({1, 2}), Bytes({3}));
  GGlyphCacheNode b(Bytes({1, 2}), Bytes({4, 4}));
  GGlyphCacheNode c(Bytes({1, 3}), nullptr);
  EXPECT_TRUE(a.IsSame(b));
  EXPECT_FALSE(a.IsSame(c));

  GBitmapGlyphCacheNode bitmap(Bytes({1, 2}), GGlyphMetrics{0, 5, 32, 1});
  GBitmapGlyphCacheNode moved(Bytes({1, 2}), GGlyphMetrics{1, 5, 32, 1});
  EXPECT_FALSE(bitmap.IsSame(moved));
  EXPECT_FALSE(bitmap.IsSame(a));  // another class
  GGlyphMetrics metrics;
  bitmap.GetMetrics(&metrics);
  EXPECT_EQ(metrics, (GGlyphMetrics{0, 5, 32, 1}));
}

// A bitmap node keeps its glyph's advance through a store and a restore, and
// still reads the form stored before it had one (version 1, four metrics):
// the advance is then 0.
TEST(GGlyphCacheNodeTest, BitmapNodesKeepTheAdvanceAndReadTheFormerForm) {
  const GBitmapGlyphCacheNode node(Bytes({0xF0, 0, 0, 0}), GGlyphMetrics{-1, 7, 32, 1, 9});
  std::vector<unsigned char> bytes = Save(node);
  EXPECT_EQ(bytes.size(), node.recursiveStoreSize());
  bool ok = false;
  std::unique_ptr<GObjectBase> restored = Restore(bytes, &ok);
  ASSERT_TRUE(ok);
  ASSERT_NE(restored, nullptr);
  GGlyphMetrics metrics;
  static_cast<GBitmapGlyphCacheNode&>(*restored).GetMetrics(&metrics);
  EXPECT_EQ(metrics, (GGlyphMetrics{-1, 7, 32, 1, 9}));

  // The former form: the node's version word 1 and no advance. The version
  // word precedes the five metrics at the end.
  ASSERT_GE(bytes.size(), 14u);
  std::vector<unsigned char> former(bytes.begin(), bytes.end() - 2);
  const size_t version = former.size() - 8 - 4;
  ASSERT_EQ(former[version], 2);
  former[version] = 1;
  restored = Restore(former, &ok);
  ASSERT_TRUE(ok);
  ASSERT_NE(restored, nullptr);
  static_cast<GBitmapGlyphCacheNode&>(*restored).GetMetrics(&metrics);
  EXPECT_EQ(metrics, (GGlyphMetrics{-1, 7, 32, 1, 0}));

  // A later version is refused.
  former[version] = 3;
  restored = Restore(former, &ok);
  EXPECT_FALSE(ok);
}

// Where each code lands and what a lookup creates.
TEST(GGlyphCacheTest, CodesLandInTheirPageAndEntry) {
  struct Case {
    const char* edge;
    uint16_t code;
    uint16_t neighbour;  // a code in another page: stays absent
  };
  const Case cases[] = {
      {"last code of page 0", 0x00FF, 0x0100},
      {"first code of page 1", 0x0100, 0x00FF},
      {"page 255, entry 255", 0xFFFF, 0xFEFF},
      {"code 0", 0x0000, 0x8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    GGlyphCache cache;
    cache.Insert(c.code, new GGlyphCacheNode(Bytes({0x11}), nullptr));
    ASSERT_NE(cache.Find(c.code), nullptr);
    EXPECT_EQ(cache.Find(c.neighbour), nullptr);
    // Only the one page exists: a cache with nothing at the code's page
    // saves 4 x 256 bytes fewer.
    GGlyphCache empty;
    EXPECT_EQ(cache.binaryStoreSize() - empty.binaryStoreSize(),
              4u * 256 + rwStoreSizeOf(cache.Find(c.code)));
  }
}

TEST(GGlyphCacheTest, FindDoesNotCreatePages) {
  GGlyphCache cache;
  const RWspace before = cache.binaryStoreSize();
  EXPECT_EQ(cache.Find(0x1234), nullptr);
  EXPECT_EQ(cache.binaryStoreSize(), before);
}

TEST(GGlyphCacheTest, SecondInsertOfACodeMergesAndStillCounts) {
  GGlyphCache cache;
  cache.Insert(65, new GGlyphCacheNode(nullptr, Bytes({9})));
  cache.Insert(65, new GGlyphCacheNode(Bytes({1, 2}), Bytes({8})));
  cache.Insert(66, nullptr);  // ignored
  EXPECT_EQ(cache.GetInsertCount(), 2u);
  const GGlyphCacheNode* node = cache.Find(65);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(Block1(*node), (std::vector<uint8_t>{1, 2}));
  std::unique_ptr<GByteBuffer> block2(node->GetBlock2());
  EXPECT_EQ(block2->GetData()[0], 9);  // the first node's block 2 stays
}

TEST(GGlyphCacheTest, AbsorbMovesOnlyNodesWhoseEntryIsEmpty) {
  GGlyphCache mine;
  mine.Insert(1, new GGlyphCacheNode(Bytes({1}), nullptr));
  GGlyphCache other;
  other.Insert(1, new GGlyphCacheNode(Bytes({2}), nullptr));
  other.Insert(0x0202, new GGlyphCacheNode(Bytes({3}), nullptr));
  const GGlyphCacheNode* moved = other.Find(0x0202);

  mine.Absorb(other);
  EXPECT_EQ(mine.Find(0x0202), moved);
  EXPECT_EQ(other.Find(0x0202), nullptr);
  EXPECT_EQ(Block1(*mine.Find(1)), std::vector<uint8_t>{1});
  EXPECT_EQ(Block1(*other.Find(1)), std::vector<uint8_t>{2});  // occupied here: stays
  EXPECT_EQ(mine.GetInsertCount(), 1u);
  EXPECT_EQ(other.GetInsertCount(), 2u);
}

TEST(GGlyphCacheTest, SamenessWalksSharedPages) {
  GGlyphCache a;
  a.Insert(0x0010, new GGlyphCacheNode(Bytes({1}), nullptr));
  GGlyphCache b(a);
  EXPECT_TRUE(a.IsSame(b));
  b.Insert(0x0011, new GGlyphCacheNode(Bytes({2}), nullptr));
  EXPECT_FALSE(a.IsSame(b)) << "a null entry against a node";
  GGlyphCache c(a);
  c.Insert(0x0010, new GGlyphCacheNode(Bytes({5}), nullptr));  // merges nothing
  EXPECT_TRUE(a.IsSame(c));
  GGlyphCache d;
  d.Insert(0x0010, new GGlyphCacheNode(Bytes({7}), nullptr));
  EXPECT_FALSE(a.IsSame(d)) << "different block 1 at the same code";
  // A page present on one side only ends the walk: reported the same.
  GGlyphCache e(a);
  e.Insert(0x0500, new GGlyphCacheNode(Bytes({1}), nullptr));
  EXPECT_TRUE(a.IsSame(e));
}

TEST(GGlyphCacheTest, RoundTripKeepsNodesAtTheirCodes) {
  GGlyphCache cache;
  cache.Insert(0x00FF, new GGlyphCacheNode(Bytes({1, 2, 3}), Bytes({4})));
  cache.Insert(0xFFFF, new GBitmapGlyphCacheNode(Bytes({0x80, 0, 0, 0}), {2, 3, 32, 1}));
  bool ok = false;
  std::unique_ptr<GObjectBase> restored = Restore(Save(cache), &ok);
  ASSERT_TRUE(ok);
  ASSERT_NE(restored, nullptr);
  EXPECT_TRUE(cache.IsSame(*restored));
  auto* copy = static_cast<GGlyphCache*>(restored.get());
  EXPECT_EQ(copy->GetInsertCount(), 2u);
  ASSERT_NE(copy->Find(0xFFFF), nullptr);
  EXPECT_TRUE(copy->Find(0xFFFF)->IsKindOf(ClassId::GBitmapGlyphCacheNode));
  EXPECT_EQ(copy->Find(0x0100), nullptr);
}

// Header fields that claim more than the input holds or the table has.
TEST(GGlyphCacheTest, BadCountsFailTheRestoreAndKeepTheCache) {
  GGlyphCache sample;
  sample.Insert(7, new GGlyphCacheNode(Bytes({1}), nullptr));
  const std::vector<unsigned char> good = Save(sample);
  // Pointer header (4), root level (12), the cache's version (4), then the
  // page count and the entries per page.
  constexpr size_t kGuts = 4;
  constexpr size_t at = kGuts + 12 + 4;
  ASSERT_EQ(good[at + 1], 0x01);
  struct Case {
    const char* edge;
    uint16_t pages;
    uint16_t entries;
  };
  const Case cases[] = {
      {"page count above 256", 257, 256},
      {"entries above 256", 256, 0xFFFF},
      {"more pages than bytes left", 256, 256},  // with the input cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    std::vector<unsigned char> bytes = good;
    bytes[at] = static_cast<unsigned char>(c.pages);
    bytes[at + 1] = static_cast<unsigned char>(c.pages >> 8);
    bytes[at + 2] = static_cast<unsigned char>(c.entries);
    bytes[at + 3] = static_cast<unsigned char>(c.entries >> 8);
    if (c.pages == 256 && c.entries == 256) bytes.resize(at + 20);
    GGlyphCache target;
    target.Insert(1, new GGlyphCacheNode(Bytes({5}), nullptr));
    GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
    RWCollectable* restored = nullptr;
    RWCollectable::tryRecursiveRestore(*reader.GetStream(), restored);
    EXPECT_FALSE(reader.GetStream()->good());
    delete restored;
    // Restoring in place over an existing cache leaves it as it was.
    GStreamReader inPlace(bytes.data() + kGuts, bytes.size() - kGuts, kStreamPortable);
    target.restoreGuts(*inPlace.GetStream());
    EXPECT_FALSE(inPlace.GetStream()->good());
    EXPECT_NE(target.Find(1), nullptr);
    EXPECT_EQ(target.GetInsertCount(), 1u);
  }
}

}  // namespace
