// The persistent composite and the association list: depth-first search order,
// removal and replacement, capacity rules, assignment and restore.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/GPersistableNumbers.h"
#include "foundation/GStreamWrappers.h"
#include "foundation/MPersistentComposite.h"

namespace {

// The returned object has no owner yet; the tests hand it to a composite or an association, which
// then holds it. Value and id are set apart so that two objects can share an id and still be told
// apart by value, as 20 and 30 under id 7 are below.
GPersistableLong* Number(int32_t value, int32_t id) {
  auto* n = new GPersistableLong(value);
  n->SetId(id);
  return n;
}

// The cast is unchecked, so the object must be non-null and really a GPersistableLong.
int32_t ValueOf(const GObjectBase* object) {
  return static_cast<const GPersistableLong*>(object)->GetValue();
}

// Storing through the pointer puts a tag and a class number before the object's own data, so a
// caller that wants only the data must skip them. The stream check is non-fatal, so the buffer is
// returned even after a failed write.
std::vector<unsigned char> Save(const GObjectBase& object) {
  std::vector<unsigned char> buffer(object.recursiveStoreSize());
  GStreamWriter writer(buffer.data(), buffer.size(), kStreamBinary);
  *writer.GetStream() << &object;
  EXPECT_TRUE(writer.GetStream()->good());
  return buffer;
}

TEST(MPersistentComposite, NullChildrenAreIgnored) {
  MPersistentComposite composite;
  composite.AddChild(nullptr);
  composite.InsertChildFirst(nullptr);
  EXPECT_EQ(composite.Entries(), 0u);
}

TEST(MPersistentComposite, InsertFirstIntoAFullCompositeGrowsIt) {
  MPersistentComposite composite;
  // Ten children exactly fill the capacity, so the next insertion has to grow the array.
  for (int i = 0; i < 10; ++i) composite.AddChild(Number(i, i));
  EXPECT_EQ(composite.Children().Capacity(), 10u);
  composite.InsertChildFirst(Number(99, 99));
  // Growth from 10 adds 64 rather than doubling, which would give 20.
  EXPECT_EQ(composite.Children().Capacity(), 74u);
  EXPECT_EQ(ValueOf(composite.Children().At(0).Get()), 99);
  // The old last child moves from index 9 to 10, which shows that growing and shifting lost
  // nothing.
  EXPECT_EQ(ValueOf(composite.Children().At(10).Get()), 9);
}

TEST(MPersistentComposite, RemoveByIdSearchesInsideAChildBeforeTheNextChild) {
  MPersistentComposite root;
  root.AddChild(Number(1, 1));
  auto* inner = new MPersistentComposite(2);
  // Id 7 occurs here and again on a later child of the root. Depth-first order reaches 20 first; a
  // search that finished the root's own children first would return 30.
  inner->AddChild(Number(20, 7));
  root.AddChild(inner);
  root.AddChild(Number(30, 7));

  std::unique_ptr<GObjectBase> removed(root.RemoveChildById(7));
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(ValueOf(removed.get()), 20);
  // Only the inner composite loses an entry. The root still has its three: the number 1, the now
  // empty inner composite and the number 30.
  EXPECT_EQ(inner->Entries(), 0u);
  EXPECT_EQ(root.Entries(), 3u);
}

TEST(MPersistentComposite, RemovingASharedChildGivesACopy) {
  auto* shared = Number(5, 5);
  // This second reference keeps the object alive after the removal and makes it shared, so the
  // composite cannot hand over the original.
  GCountedPtr keep(shared);
  MPersistentComposite composite;
  composite.AddChild(shared);
  std::unique_ptr<GObjectBase> removed(composite.RemoveChild(shared));
  ASSERT_NE(removed, nullptr);
  EXPECT_NE(removed.get(), shared);
  EXPECT_EQ(ValueOf(removed.get()), 5);
  // The composite has dropped its reference, so the one left belongs to keep.
  EXPECT_EQ(shared->References(), 1u);
}

TEST(MPersistentComposite, FindsSearchChildrenNotTheCompositeItself) {
  MPersistentComposite composite(3);
  composite.AddChild(Number(1, 4));
  EXPECT_EQ(composite.FindById(3), nullptr);
  EXPECT_NE(composite.FindById(4), nullptr);
  // The search by class id finds no GPersistableULong and gives null rather than an empty list.
  // The search by kind also accepts derived classes, so GObjectBase matches the GPersistableLong
  // child.
  EXPECT_EQ(composite.NewListIfClassId(ClassId::GPersistableULong), nullptr);
  std::unique_ptr<GObjectBase> list(composite.NewListIfKind(ClassId::GObjectBase));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Entries(), 1u);
}

TEST(MPersistentComposite, ReplaceByIdPutsACloneOfTheReplacement) {
  MPersistentComposite composite;
  auto* inner = new MPersistentComposite(1);
  inner->AddChild(Number(10, 6));
  composite.AddChild(inner);
  // The replacement lives on the stack, so the composite must store a clone; holding this object
  // itself would leave a dangling child.
  GPersistableLong replacement(77);
  EXPECT_EQ(composite.ReplaceById(6, &replacement), 1);
  GObjectBase* now = inner->Children().At(0).Get();
  EXPECT_NE(now, &replacement);
  EXPECT_EQ(ValueOf(now), 77);
  EXPECT_EQ(composite.ReplaceById(123, &replacement), 0);
}

TEST(MPersistentComposite, ClearResetsTheCapacityToSixtyFour) {
  MPersistentComposite composite;
  for (int i = 0; i < 75; ++i) composite.AddChild(Number(i, i));
  // The capacity goes from 10 to 74 and, for the 75th child, to 148. That second step doubles it;
  // adding 64 would give only 138.
  EXPECT_EQ(composite.Children().Capacity(), 148u);
  composite.Clear();
  EXPECT_EQ(composite.Children().Capacity(), 64u);
  EXPECT_EQ(composite.Entries(), 0u);
}

TEST(MPersistentComposite, AssigningAnEqualCompositeChangesNothing) {
  MPersistentComposite a(1);
  MPersistentComposite b(1);
  a.AddChild(Number(1, 1));
  b.AddChild(Number(1, 1));
  // The serial and the child's address reveal whether the assignment touched anything, since the
  // values would look the same either way.
  const int32_t serial = a.GetSerial();
  GObjectBase* child = a.Children().At(0).Get();
  a = b;
  EXPECT_EQ(a.GetSerial(), serial);
  EXPECT_EQ(a.Children().At(0).Get(), child);

  MPersistentComposite c(2);
  c.AddChild(Number(9, 9));
  a = c;
  EXPECT_EQ(a.GetId(), 2);
  EXPECT_EQ(a.Children().At(0).Get(), c.Children().At(0).Get());  // shared
}

TEST(MPersistentComposite, RestoreReplacesTheOldChildren) {
  MPersistentComposite saved;
  for (int i = 0; i < 3; ++i) saved.AddChild(Number(i, i));
  const auto bytes = Save(saved);

  MPersistentComposite target;
  // Five old children against three saved ones: appending would leave eight entries, and
  // overwriting in place could leave two stale ones.
  for (int i = 0; i < 5; ++i) target.AddChild(Number(100 + i, i));
  GStreamReader reader(bytes.data() + 4, bytes.size() - 4, kStreamBinary);  // past tag and class
  target.restoreGuts(*reader.GetStream());
  ASSERT_TRUE(reader.GetStream()->good());
  ASSERT_EQ(target.Entries(), 3u);
  EXPECT_EQ(ValueOf(target.Children().At(2).Get()), 2);
}

TEST(MPersistentComposite, SharedChildComesBackAsOneObject) {
  MPersistentComposite root;
  auto* left = new MPersistentComposite(1);
  auto* right = new MPersistentComposite(2);
  auto* shared = Number(5, 5);
  left->AddChild(shared);
  right->AddChild(shared);
  root.AddChild(left);
  root.AddChild(right);
  const auto bytes = Save(root);
  EXPECT_EQ(bytes.size(), root.recursiveStoreSize());

  GStreamReader reader(bytes.data(), bytes.size(), kStreamBinary);
  GObjectBase* restored = nullptr;
  *reader.GetStream() >> restored;
  std::unique_ptr<GObjectBase> owned(restored);
  ASSERT_NE(owned, nullptr);
  auto& children = static_cast<MPersistentComposite*>(owned.get())->Children();
  GObjectBase* a = static_cast<MPersistentComposite*>(children.At(0).Get())->Children().At(0).Get();
  GObjectBase* b = static_cast<MPersistentComposite*>(children.At(1).Get())->Children().At(0).Get();
  EXPECT_EQ(a, b);
  // One reference comes from each parent; two separate copies would have one each.
  EXPECT_EQ(a->References(), 2u);
}

TEST(MPersistentComposite, HugeChildCountFailsBeforeAllocating) {
  // tag 2, class 752, root level (version 1, id, serial), version 1, count 0x7FFFFFFF.
  const std::vector<unsigned char> bytes = {2, 0, 0xF0, 0x02, 1, 0, 0, 0, 0,    0,    0,    0,
                                            0, 0, 0,    0,    1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  // The data ends right after the count, so no child could be read. The restore must leave the
  // pointer null and the stream failed.
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  GObjectBase* restored = nullptr;
  *reader.GetStream() >> restored;
  EXPECT_EQ(restored, nullptr);
  EXPECT_TRUE(reader.GetStream()->fail());
}

TEST(MPersistentAssociation, CopyTakesIdZeroAndCopiesKeyAndValue) {
  MPersistentAssociation original(Number(1, 1), Number(2, 2), 9);
  const MPersistentAssociation copy(original);
  EXPECT_EQ(copy.GetId(), 0);
  EXPECT_NE(copy.GetSerial(), original.GetSerial());
  // Different addresses show that the key was cloned, not shared.
  EXPECT_NE(copy.GetKey(), original.GetKey());
  EXPECT_EQ(ValueOf(copy.GetValue()), 2);
}

TEST(MAssociationList, InsertReplacesTheAssociationWithTheSameKey) {
  MAssociationList list;
  list.AddChild(new MPersistentAssociation(Number(1, 1), Number(10, 0)));  // ignored (and freed)
  EXPECT_EQ(list.Entries(), 0u);

  list.Insert(new MPersistentAssociation(Number(1, 1), Number(10, 0)));
  list.Insert(new MPersistentAssociation(Number(2, 2), Number(20, 0)));
  list.Insert(new MPersistentAssociation(Number(1, 1), Number(11, 0)));
  ASSERT_EQ(list.Entries(), 2u);
  // This key keeps its default id, while idKey has the value and the id of the stored key. Key
  // equality needs both.
  const GPersistableLong key(1);
  GPersistableLong idKey(1);
  idKey.SetId(1);
  EXPECT_EQ(list.FindValue(key), nullptr);  // same value, different id
  EXPECT_EQ(ValueOf(list.FindValue(idKey)), 11);
  // The new association went to the end instead of taking the old one's place, so the order is now
  // key 2, then key 1.
  auto* last = static_cast<MPersistentAssociation*>(list.Children().At(1).Get());
  EXPECT_EQ(ValueOf(last->GetValue()), 11);

  // The caller owns the association that comes back. Removing the same key again finds nothing and
  // gives null.
  std::unique_ptr<MPersistentAssociation> removed(list.RemoveKey(idKey));
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(list.Entries(), 1u);
  EXPECT_EQ(list.RemoveKey(idKey), nullptr);
}

}  // namespace
