// The stored pointer form: nil, new objects, back-references, and the limits
// that keep a damaged stream from crashing a restore.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "rw/RWCollectable.h"
#include "rw/RWvstream.h"

namespace {

constexpr RWClassID kNodeId = 60001;

// A test object holding an optional child, shared or owned.
class Node : public RWCollectable {
 public:
  RWClassID isA() const override { return kNodeId; }
  RWCollectable* newSpecies() const override { return new Node; }
  RWspace binaryStoreSize() const override { return 4 + 1 + rwStoreSizeOf(child); }
  void saveGuts(RWvostream& s) const override {
    s << value << static_cast<unsigned char>(shared) << child;
  }
  void restoreGuts(RWvistream& s) override {
    unsigned char sharedFlag = 0;
    s >> value >> sharedFlag;
    shared = sharedFlag != 0;
    RWCollectable::tryRecursiveRestore(s, child,
                                       shared ? RWRestoreSlot::Shared : RWRestoreSlot::Owned);
  }
  ~Node() override {
    if (!shared) delete child;
  }
  using RWCollectable::restoreGuts;
  using RWCollectable::saveGuts;

  uint32_t value = 0;
  bool shared = false;
  RWCollectable* child = nullptr;
};

// Pair of two shared children: lets one object be mentioned twice.
constexpr RWClassID kPairId = 60002;
class Pair : public RWCollectable {
 public:
  RWClassID isA() const override { return kPairId; }
  RWspace binaryStoreSize() const override {
    const RWspace a = rwStoreSizeOf(first);
    return a + rwStoreSizeOf(second);
  }
  void saveGuts(RWvostream& s) const override { s << first << second; }
  void restoreGuts(RWvistream& s) override {
    RWCollectable::tryRecursiveRestore(s, first, RWRestoreSlot::Shared);
    RWCollectable::tryRecursiveRestore(s, second, RWRestoreSlot::Shared);
  }
  using RWCollectable::restoreGuts;
  using RWCollectable::saveGuts;
  RWCollectable* first = nullptr;
  RWCollectable* second = nullptr;
};

// Two shared children, where the restore lets go of the first (as a reader
// refusing it, or keeping a later duplicate, deletes it) before reading the
// second.
constexpr RWClassID kDroppingId = 60003;
class Dropping : public Pair {
 public:
  RWClassID isA() const override { return kDroppingId; }
  void restoreGuts(RWvistream& s) override {
    RWCollectable::tryRecursiveRestore(s, first, RWRestoreSlot::Shared);
    delete first;
    first = nullptr;
    RWCollectable::tryRecursiveRestore(s, second, RWRestoreSlot::Shared);
  }
  using RWCollectable::restoreGuts;
};

class PointerForm : public ::testing::Test {
 protected:
  void SetUp() override {
    rwAddToFactory([]() -> RWCollectable* { return new Node; }, kNodeId, RWStringID("Node"));
    rwAddToFactory([]() -> RWCollectable* { return new Pair; }, kPairId, RWStringID("Pair"));
    rwAddToFactory([]() -> RWCollectable* { return new Dropping; }, kDroppingId,
                   RWStringID("Dropping"));
  }
  void TearDown() override {
    rwRemoveFromFactory(kNodeId);
    rwRemoveFromFactory(RWStringID("Pair"));
    rwRemoveFromFactory(kDroppingId);
  }

  static std::string Save(const RWCollectable* object) {
    std::ostringstream out;
    {
      RWpostream stream(out);
      stream << object;
    }
    return out.str();
  }
  static RWCollectable* Restore(const std::string& bytes, bool* ok,
                                RWRestoreSlot slot = RWRestoreSlot::Owned) {
    std::istringstream in(bytes);
    RWpistream stream(in);
    RWCollectable* out = nullptr;
    RWCollectable::tryRecursiveRestore(stream, out, slot);
    *ok = stream.good();
    return out;
  }
};

TEST_F(PointerForm, NilIsExactlySixBytes) {
  EXPECT_EQ(Save(nullptr), std::string(6, '\0'));
  EXPECT_EQ(rwStoreSizeOf(nullptr), 6u);
  bool ok = false;
  EXPECT_EQ(Restore(std::string(6, '\0'), &ok), nullptr);
  EXPECT_TRUE(ok);
}

TEST_F(PointerForm, NewObjectIsTagClassIdThenGuts) {
  Node node;
  node.value = 0x01020304;
  const std::string bytes = Save(&node);
  const std::string expected(
      "\x02\x00\x61\xEA\x04\x03\x02\x01\x00"
      "\x00\x00\x00\x00\x00\x00",
      15);
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(node.recursiveStoreSize(), bytes.size());
}

TEST_F(PointerForm, SharedObjectIsWrittenOnceAndRestoredAsOne) {
  Node leaf;
  leaf.value = 9;
  Pair pair;
  pair.first = &leaf;
  pair.second = &leaf;
  const std::string bytes = Save(&pair);
  EXPECT_EQ(bytes.size(), pair.recursiveStoreSize());
  // The second mention is a back-reference to object 2 (the pair is object 1).
  EXPECT_EQ(bytes.substr(bytes.size() - 6), std::string("\x01\x00\x02\x00\x00\x00", 6));

  bool ok = false;
  std::unique_ptr<RWCollectable> restored(Restore(bytes, &ok));
  ASSERT_TRUE(ok);
  auto* back = static_cast<Pair*>(restored.get());
  ASSERT_NE(back->first, nullptr);
  EXPECT_EQ(back->first, back->second);
  EXPECT_EQ(static_cast<Node*>(back->first)->value, 9u);
  delete back->first;
}

TEST_F(PointerForm, BackReferenceIntoAnOwnedSlotIsRefused) {
  // A node owning a child that refers back to the node itself.
  const std::string bytes(
      "\x02\x00\x61\xEA"
      "\x01\x00\x00\x00"
      "\x00"
      "\x01\x00\x01\x00\x00\x00",
      15);
  bool ok = true;
  EXPECT_EQ(Restore(bytes, &ok), nullptr);
  EXPECT_FALSE(ok);
}

TEST_F(PointerForm, ReferenceToAnIncompleteObjectIsRefused) {
  // A shared-slot node whose child is a reference to itself (a cycle).
  const std::string bytes(
      "\x02\x00\x61\xEA"
      "\x01\x00\x00\x00"
      "\x01"
      "\x01\x00\x01\x00\x00\x00",
      15);
  bool ok = true;
  EXPECT_EQ(Restore(bytes, &ok, RWRestoreSlot::Shared), nullptr);
  EXPECT_FALSE(ok);
}

TEST_F(PointerForm, BadInputsFail) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"unknown tag", std::string("\x07\x00\x00\x00\x00\x00", 6)},
      {"nil with a nonzero word", std::string("\x00\x00\x01\x00\x00\x00", 6)},
      {"unknown class", std::string("\x02\x00\x39\x30", 4)},
      {"reference outside any save", std::string("\x01\x00\x05\x00\x00\x00", 6)},
      {"truncated guts", std::string("\x02\x00\x61\xEA\x01\x00", 6)},
  };
  for (const auto& c : cases) {
    bool ok = true;
    EXPECT_EQ(Restore(c.bytes, &ok, RWRestoreSlot::Shared), nullptr) << c.name;
    EXPECT_FALSE(ok) << c.name;
  }
}

// A back-reference to an object deleted earlier in the same restore fails
// the stream; it never hands out (or asks anything of) the deleted object.
TEST_F(PointerForm, AReferenceToAnObjectDeletedDuringTheRestoreFails) {
  Node leaf;
  leaf.value = 5;
  Dropping dropping;
  dropping.first = &leaf;
  dropping.second = &leaf;
  const std::string bytes = Save(&dropping);
  dropping.first = dropping.second = nullptr;
  bool ok = true;
  std::unique_ptr<RWCollectable> restored(Restore(bytes, &ok));
  EXPECT_FALSE(ok);
  EXPECT_EQ(restored, nullptr);
}

TEST_F(PointerForm, NestingIsLimited) {
  // 1000 nested nodes: deeper than the restore allows.
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += std::string("\x02\x00\x61\xEA\x00\x00\x00\x00\x00", 9);
  bytes += std::string(6, '\0');
  bool ok = true;
  EXPECT_EQ(Restore(bytes, &ok), nullptr);
  EXPECT_FALSE(ok);

  // A chain within the limit restores.
  std::string shallow;
  for (int i = 0; i < 50; ++i) shallow += std::string("\x02\x00\x61\xEA\x00\x00\x00\x00\x00", 9);
  shallow += std::string(6, '\0');
  std::unique_ptr<RWCollectable> restored(Restore(shallow, &ok));
  EXPECT_TRUE(ok);
  EXPECT_NE(restored, nullptr);
}

TEST_F(PointerForm, FactoryCreatesByClassId) {
  std::unique_ptr<RWCollectable> node(rwCreateFromFactory(kNodeId));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->isA(), kNodeId);
  EXPECT_STREQ(rwFactoryClassName(kNodeId), "Node");
  rwRemoveFromFactory(RWStringID("Node"));
  EXPECT_FALSE(rwIsInFactory(kNodeId));
  EXPECT_EQ(rwCreateFromFactory(kNodeId), nullptr);
}

}  // namespace
