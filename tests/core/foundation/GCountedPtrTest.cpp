// Counted pointers, the pointer vector and the composite iterator.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/GCountedPtr.h"
#include "foundation/GPersistableNumbers.h"
#include "foundation/MPersistentComposite.h"

namespace {

// Both pointers hold the object throughout, so each assignment must add and drop one reference, or
// do nothing, and leave the count at 2.
TEST(GCountedPtr, SelfAssignmentKeepsTheCount) {
  auto* object = new GPersistableLong(1);
  GCountedPtr a(object);
  GCountedPtr b(object);
  EXPECT_EQ(object->References(), 2u);
  GCountedPtr& same = a;
  a = same;
  a = b;
  a = object;
  EXPECT_EQ(object->References(), 2u);
}

TEST(GCountedPtr, ReleaseGivesThePointeeOrACopy) {
  auto* object = new GPersistableLong(17);
  GCountedPtr only(object);
  // The only holder gives up the object itself without deleting it. The count falls to 0 and the
  // caller becomes responsible for it.
  std::unique_ptr<GObjectBase> released(only.Release());
  EXPECT_EQ(released.get(), object);
  EXPECT_TRUE(only.IsEmpty());
  EXPECT_EQ(object->References(), 0u);
  // The unique_ptr has to let go before counted pointers take the object again, or it would be
  // deleted twice.
  released.release();

  GCountedPtr first(object);
  GCountedPtr second(object);
  // With a second holder the object can't be given away, so the caller gets a copy to own and the
  // other holder keeps the original with a count of 1.
  std::unique_ptr<GObjectBase> copy(first.Release());
  EXPECT_NE(copy.get(), object);
  EXPECT_EQ(static_cast<GPersistableLong*>(copy.get())->GetValue(), 17);
  EXPECT_EQ(second.Get(), object);
  EXPECT_EQ(object->References(), 1u);
  EXPECT_EQ(GCountedPtr().Release(), nullptr);
}

TEST(GCountedPtr, EmptyStoredSizeIsSix) { EXPECT_EQ(GCountedPtr().binaryStoreSize(), 6u); }

TEST(GCountedPtrVector, GrowsGeometrically) {
  // A full vector grows by its count, and by 64 at least: appends cost
  // linear time, not the quadratic time of a fixed step.
  GCountedPtrVector vector(10);
  GCountedPtr a(new GPersistableLong(1));
  std::vector<uint32_t> capacities{vector.Capacity()};
  for (int i = 0; i < 1000; ++i) {
    vector.Append(a);
    if (vector.Capacity() != capacities.back()) capacities.push_back(vector.Capacity());
  }
  // The steps are 10 + 64 = 74, then 74 + 74 = 148, and doubling from there until 1184 holds the
  // 1000 entries.
  EXPECT_EQ(capacities, (std::vector<uint32_t>{10, 74, 148, 296, 592, 1184}));
  GCountedPtrVector small(0);
  small.InsertAt(0, a);
  EXPECT_EQ(small.Capacity(), 64u);
  // One reference from a itself, 1000 from the vector and one from the small vector.
  EXPECT_EQ(a->References(), 1002u);
}

TEST(GCountedPtrVector, GrowsAndRemovesInOrder) {
  GCountedPtrVector vector(10);
  GCountedPtr a(new GPersistableLong(1));
  GCountedPtr b(new GPersistableLong(2));
  // Even positions get a and odd ones b, five of each; the append below makes six of a.
  for (int i = 0; i < 10; ++i) vector.Append(i % 2 ? b : a);
  EXPECT_EQ(vector.Capacity(), 10u);
  vector.Append(a);
  EXPECT_EQ(vector.Capacity(), 74u);
  EXPECT_EQ(vector.CountOf(a), 6u);
  EXPECT_EQ(vector.IndexOf(b), 1);

  // Remove takes out just the first match and closes the gap, which brings b to position 0.
  // RemoveAll then finds the other five.
  EXPECT_EQ(vector.Remove(a), 1);
  EXPECT_EQ(vector.Count(), 10u);
  EXPECT_EQ(vector.At(0), b);
  EXPECT_EQ(vector.RemoveAll(a), 5u);
  EXPECT_EQ(vector.Count(), 5u);
  EXPECT_EQ(a->References(), 1u);
  EXPECT_EQ(vector.RemoveAll(a), 0u);
  // Five entries remain, so 5 is the first index out of range, even though the capacity is far
  // larger.
  EXPECT_THROW(vector.At(5), RWBoundsErr);
}

TEST(GCountedPtrVector, KeepsEntriesAndCountsAcrossEveryStorageChange) {
  // A small vector keeps its entries in itself, a grown one in a block:
  // growing, shrinking, inserting in the middle, copying and assigning
  // between the two keep the order and the reference counts.
  std::vector<GCountedPtr> objects;
  for (int i = 0; i < 20; ++i) objects.emplace_back(new GPersistableLong(i));
  auto values = [](const GCountedPtrVector& vector) {
    std::vector<int> read;
    for (uint32_t i = 0; i < vector.Count(); ++i)
      read.push_back(static_cast<GPersistableLong*>(vector.At(i).Get())->GetValue());
    return read;
  };
  // Adds up the counts of all the objects, so a reference leaked or dropped too often anywhere
  // changes the total.
  auto references = [&objects] {
    uint32_t total = 0;
    for (const GCountedPtr& object : objects) total += object->References();
    return total;
  };
  {
    GCountedPtrVector vector(10);
    for (int i = 0; i < 10; ++i) vector.Append(objects[i]);
    vector.InsertAt(3, objects[15]);  // grows into a block
    EXPECT_EQ(vector.Capacity(), 74u);
    EXPECT_EQ(values(vector), (std::vector<int>{0, 1, 2, 15, 3, 4, 5, 6, 7, 8, 9}));
    GCountedPtrVector small(4);
    small.Append(objects[19]);
    // The small vector must let go of object 19 and grow to take eleven entries.
    small = vector;  // a block's entries into a small vector
    EXPECT_EQ(values(small), values(vector));
    vector.Reshape(5);  // back into itself, the rest let go
    EXPECT_EQ(vector.Capacity(), 5u);
    EXPECT_EQ(values(vector), (std::vector<int>{0, 1, 2, 15, 3}));
    const GCountedPtrVector copy(vector);
    EXPECT_EQ(values(copy), values(vector));
    EXPECT_EQ(vector.RemoveAt(3), objects[15]);
    EXPECT_EQ(values(vector), (std::vector<int>{0, 1, 2, 3}));
    vector = small;  // and into a block again
    EXPECT_EQ(vector.Capacity(), 74u);
    EXPECT_EQ(values(vector), values(small));
    // The objects list holds 20 references, vector and small 11 each, and the copy 5. The copy
    // still has object 15, which was removed from vector only after the copy was made.
    EXPECT_EQ(references(), 20u + 11 + 11 + 5);
    small.ReleaseAll();
    EXPECT_EQ(small.Count(), 0u);
  }
  // Leaving the scope destroys the vectors, so only the list's own references remain.
  EXPECT_EQ(references(), 20u);
}

TEST(GCompositeIterator, WalksInsertsAndReplaces) {
  MPersistentComposite empty;
  GCompositeIterator none(empty);
  // An iterator starts before the first child, at cursor -1, so Advance has to succeed before
  // Current may be read.
  EXPECT_EQ(none.Advance(), 0);
  EXPECT_EQ(none.Cursor(), -1);
  EXPECT_THROW(none.Current(), RWBoundsErr);

  MPersistentComposite composite;
  for (int i = 0; i < 3; ++i) composite.AddChild(new GPersistableLong(i));
  GCompositeIterator it(composite);
  int visited = 0;
  while (it.Advance()) {
    EXPECT_EQ(static_cast<GPersistableLong*>(it.Current())->GetValue(), visited);
    ++visited;
  }
  EXPECT_EQ(visited, 3);

  it.Reset();
  it.Advance();
  it.Advance();
  // Reset and two advances put the cursor on index 1. Insert replaces the child there instead of
  // shifting the others, so the composite still has three entries.
  it.Insert(new GPersistableLong(42));
  EXPECT_EQ(composite.Entries(), 3u);
  EXPECT_EQ(static_cast<GPersistableLong*>(composite.Children().At(1).Get())->GetValue(), 42);

  GNullIterator null;
  // Starting with a real object shows that the null iterator returns an empty pointer and not what
  // it was given.
  GCountedPtr out(new GPersistableLong(1));
  EXPECT_TRUE(null.CurrentCounted(out).IsEmpty());
}

}  // namespace
