// The root object: identity, kind test, leaf forms of the composite interface,
// cloning, the rules for restoring id and serial number, and restores that
// expect a kind (decided on the stored class before anything is restored).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "foundation/GCountedPtr.h"
#include "foundation/GObjectBase.h"
#include "foundation/GPersistableNumbers.h"
#include "foundation/GStreamWrappers.h"
#include "foundation/MPersistentComposite.h"

namespace {

// Streams the object through a pointer, so the tag and class come before its guts. The 256 bytes
// are only working room; the result is cut to what was written.
std::vector<unsigned char> SaveGuts(const GObjectBase& object) {
  std::vector<unsigned char> buffer(256);
  GStreamWriter writer(buffer.data(), buffer.size(), kStreamPortable);
  *writer.GetStream() << &object;
  buffer.resize(writer.GetPosition());
  return buffer;
}

// Little-endian 32-bit word at `offset`.
void Poke32(std::vector<unsigned char>& bytes, size_t offset, uint32_t value) {
  // The word must lie inside the buffer. The value 7 becomes the bytes 07 00 00 00.
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

// The stream creates the object, and the returned pointer owns it. It starts as null, so a restore
// that delivers nothing can be told apart.
std::unique_ptr<GObjectBase> Restore(const std::vector<unsigned char>& bytes) {
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  GObjectBase* object = nullptr;
  *reader.GetStream() >> object;
  return std::unique_ptr<GObjectBase>(object);
}

// Layout of a saved persistable number: tag(2) class(2) | version(4) id(4) serial(4) | version(4)
// value(4)
constexpr size_t kRootVersionAt = 4;
// Each offset adds up the fields before it: 2 + 2 for tag and class, 4 for the root's version,
// then 4 for the id, which puts the serial at 12.
constexpr size_t kIdAt = 8;
constexpr size_t kSerialAt = 12;

// Serials come from one running counter, so no other object may be created between these
// declarations.
TEST(GObjectBase, NewObjectsTakeIncreasingSerialsAndCopiesKeepThem) {
  GObjectBase a;
  GObjectBase b(5);
  GObjectBase c;
  EXPECT_EQ(b.GetSerial(), a.GetSerial() + 1);
  EXPECT_EQ(c.GetSerial(), b.GetSerial() + 1);
  const GObjectBase copy(b);
  EXPECT_EQ(copy.GetSerial(), b.GetSerial());
  EXPECT_EQ(copy.GetId(), 5);
  EXPECT_EQ(copy.References(), 0u);
  GObjectBase d;
  // One above c although a copy was made in between, so copying uses up no serial.
  EXPECT_EQ(d.GetSerial(), c.GetSerial() + 1);
}

TEST(GObjectBase, KindTestCoversTheWholeChain) {
  MAssociationList list;
  EXPECT_TRUE(list.IsKindOf(ClassId::MAssociationList));
  EXPECT_TRUE(list.IsKindOf(ClassId::MPersistentComposite));
  EXPECT_TRUE(list.IsKindOf(ClassId::GObjectBase));
  EXPECT_FALSE(list.IsKindOf(ClassId::MPersistentAssociation));
  GPersistableLong number;
  EXPECT_TRUE(number.IsKindOf(ClassId::GObjectBase));
  EXPECT_FALSE(number.IsKindOf(ClassId::GPersistableULong));
}

TEST(GObjectBase, LeafFindsAnswerOnlyForThemselves) {
  auto* leaf = new GPersistableLong(3);
  leaf->SetId(5);
  // From here the leaf lives by its reference count, and the test never deletes it.
  GCountedPtr holder(leaf);
  EXPECT_EQ(leaf->FindById(5), leaf);
  EXPECT_EQ(leaf->FindById(6), nullptr);
  EXPECT_EQ(leaf->FindByClassId(ClassId::GPersistableLong), leaf);
  EXPECT_EQ(leaf->FindByKind(ClassId::GObjectBase), leaf);
  GCountedPtr found;
  EXPECT_TRUE(leaf->FindCountedById(found, 6).IsEmpty());
  EXPECT_EQ(leaf->FindCountedById(found, 5).Get(), leaf);
  // One reference is held by `holder` and one by `found`; the failed search before added none.
  EXPECT_EQ(leaf->References(), 2u);
  // A leaf matches its own id when searched, but it has no children, so there is nothing to remove
  // or replace.
  EXPECT_EQ(leaf->RemoveChildById(5), nullptr);
  EXPECT_EQ(leaf->ReplaceById(5, leaf), 0);

  // The caller owns the new list. Locals go in reverse order, so the list is destroyed while
  // `holder` still keeps the leaf alive.
  std::unique_ptr<GObjectBase> list(leaf->NewListIfClassId(ClassId::GPersistableLong));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Entries(), 1u);
  // No match gives null, not an empty list.
  EXPECT_EQ(leaf->NewListIfClassId(ClassId::MPersistentComposite), nullptr);
  EXPECT_EQ(leaf->NewListIfId(6), nullptr);
}

TEST(GObjectBase, CompareToOrdersByAddress) {
  // An array fixes the order of the two addresses; separate locals would have no order to rely on.
  GObjectBase objects[2];
  EXPECT_EQ(objects[0].compareTo(&objects[0]), 0);
  EXPECT_EQ(objects[0].compareTo(&objects[1]), -1);
  EXPECT_EQ(objects[1].compareTo(&objects[0]), 1);
}

TEST(GObjectBase, CloneOfACompositeHasTheIdAFreshSerialAndClonedChildren) {
  MPersistentComposite root(4);
  // Children are allocated with new and handed to a parent, whose counted pointers keep them, so
  // nothing here deletes them.
  auto* child = new MPersistentComposite(8);
  child->AddChild(new GPersistableULong(99));
  root.AddChild(child);
  std::unique_ptr<GObjectBase> clone(root.Clone());
  EXPECT_EQ(clone->GetId(), 4);
  EXPECT_NE(clone->GetSerial(), root.GetSerial());
  // Sameness compares content: the serials differ, as just checked, and the objects still count as
  // the same.
  EXPECT_TRUE(root.IsSame(*clone));
  auto* clonedChild = static_cast<MPersistentComposite*>(clone.get())->Children().At(0).Get();
  EXPECT_NE(clonedChild, child);
  // Only the cloned parent holds the new child; the clone does not share the original's reference
  // count.
  EXPECT_EQ(clonedChild->References(), 1u);

  GPersistableLong leaf(1);
  std::unique_ptr<GObjectBase> leafClone(leaf.Clone());
  EXPECT_TRUE(leaf.IsSame(*leafClone));
}

TEST(GObjectBase, ClearSerialsReachesEveryDescendant) {
  MPersistentComposite root;
  auto* child = new MPersistentComposite;
  auto* leaf = new GPersistableLong(1);
  child->AddChild(leaf);
  root.AddChild(child);
  root.ClearSerials();
  // The raw pointers below stay valid because `root` still holds the whole tree.
  EXPECT_EQ(root.GetSerial(), 0);
  EXPECT_EQ(child->GetSerial(), 0);
  EXPECT_EQ(leaf->GetSerial(), 0);
}

TEST(GObjectBase, RestoredSerialRules) {
  GPersistableLong original(42);
  original.SetId(3);
  auto bytes = SaveGuts(original);

  Poke32(bytes, kSerialAt, 7);
  EXPECT_EQ(Restore(bytes)->GetSerial(), 7);

  // A stored serial of 0 keeps the one handed out on construction.
  Poke32(bytes, kSerialAt, 0);
  // Takes the next serial just before the restore, so an object constructed during the restore
  // must have a higher one.
  GObjectBase before;
  const auto kept = Restore(bytes);
  EXPECT_GT(kept->GetSerial(), before.GetSerial());
  EXPECT_EQ(kept->GetId(), 3);

  // Another version word at the root: id and serial stay as constructed.
  Poke32(bytes, kRootVersionAt, 2);
  // The stored id 3 and serial 0 are both passed over, but the object itself still comes back.
  const auto other = Restore(bytes);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->GetId(), 0);
  EXPECT_NE(other->GetSerial(), 0);
}

// The root stores version, id and serial, 3 * 4 = 12. The number adds its own version and value
// for 20, and the tag and class in front make 24.
TEST(GObjectBase, StoredSizeOfTheRootIsTwelve) {
  EXPECT_EQ(GObjectBase().binaryStoreSize(), 12u);
  EXPECT_EQ(GPersistableLong(1).binaryStoreSize(), 20u);
  EXPECT_EQ(GPersistableLong(1).recursiveStoreSize(), 24u);
  EXPECT_EQ(SaveGuts(GPersistableLong(1)).size(), 24u);
  (void)kIdAt;
}

// A registered leaf that counts its instances and the restores it runs.
class CountingObject : public GObjectBase {
 public:
  // The two test classes need different identifiers, since the stored class is what picks the
  // factory on restore.
  static constexpr RWClassID kTestClassId = 30001;
  static inline int alive = 0;
  static inline int restores = 0;

  CountingObject() { ++alive; }
  // Copies must be counted too, or the destructor would take `alive` below the true number.
  CountingObject(const CountingObject& other) : GObjectBase(other) { ++alive; }
  ~CountingObject() override { --alive; }
  RWClassID isA() const override { return kTestClassId; }
  // Answers for its own class first and leaves the rest of the chain to the base.
  int IsKindOf(RWClassID classId) const override {
    return classId == kTestClassId || GObjectBase::IsKindOf(classId);
  }
  // Counts the call before any reading, so even a restore that fails midway shows up. The using
  // declaration below brings back the base's other overloads, which this override would hide.
  void restoreGuts(RWvistream& stream) override {
    ++restores;
    GObjectBase::restoreGuts(stream);
  }
  using GObjectBase::restoreGuts;
  static RWCollectable* Create() { return new CountingObject; }
};

// A registered collectable that is not a GObjectBase.
class PlainCollectable : public RWCollectable {
 public:
  static constexpr RWClassID kTestClassId = 30002;
  static inline int alive = 0;

  PlainCollectable() { ++alive; }
  ~PlainCollectable() override { --alive; }
  RWClassID isA() const override { return kTestClassId; }
  static RWCollectable* Create() { return new PlainCollectable; }
};

// Takes the wider base class because PlainCollectable cannot be passed to SaveGuts.
std::vector<unsigned char> SaveAny(const RWCollectable& object) {
  std::vector<unsigned char> buffer(256);
  GStreamWriter writer(buffer.data(), buffer.size(), kStreamPortable);
  *writer.GetStream() << &object;
  buffer.resize(writer.GetPosition());
  return buffer;
}

TEST(GObjectBaseRestore, AnUnexpectedClassIsNeverRestoredAndWhatIsRefusedIsGone) {
  // The registrations let a stream create the classes from their identifiers, so both have to
  // exist before the first restore.
  const GClassRegistration counting(&CountingObject::Create, CountingObject::kTestClassId,
                                    "CountingObject");
  const GClassRegistration plain(&PlainCollectable::Create, PlainCollectable::kTestClassId,
                                 "PlainCollectable");
  std::vector<unsigned char> countingBytes;
  {
    // The saved object dies with this block, so it does not show in the live counts checked later.
    const CountingObject object;
    countingBytes = SaveAny(object);
  }
  std::vector<unsigned char> plainBytes;
  {
    const PlainCollectable object;
    plainBytes = SaveAny(object);
  }
  MPersistentComposite holder;
  // This child lives as long as `holder` and is the one live instance expected in each case.
  holder.AddChild(new CountingObject);
  const std::vector<unsigned char> holderBytes = SaveAny(holder);
  CountingObject::restores = 0;

  struct Case {
    const char* name;
    // A reference to one of the buffers above, which must therefore outlive the list of cases.
    const std::vector<unsigned char>& bytes;
    std::function<bool(RWvistream&)> restore;  // true when something came back
  };
  const std::vector<Case> cases = {
      {"an owned composite expected, a leaf stored", countingBytes,
       [](RWvistream& stream) {
         // Starts as null so the result tells whether something was delivered; deleting null does
         // nothing.
         MPersistentComposite* composite = nullptr;
         GRestoreOwned(stream, composite);
         delete composite;
         return composite != nullptr;
       }},
      {"an object expected, a plain collectable stored", plainBytes,
       [](RWvistream& stream) {
         GObjectBase* object = nullptr;
         stream >> object;
         delete object;
         return object != nullptr;
       }},
      {"a counted pointer's target is a plain collectable", plainBytes,
       [](RWvistream& stream) {
         GCountedPtr pointer;
         pointer.restoreGuts(stream);
         return !pointer.IsEmpty();
       }},
      {"a composite child while its kind is refused", holderBytes,
       [](RWvistream& stream) {
         // Lasts only for this lambda. The composite itself is allowed, but a refused child makes
         // the whole restore fail.
         const GRefusedKindScope refused(CountingObject::kTestClassId);
         GObjectBase* object = nullptr;
         stream >> object;
         delete object;
         return object != nullptr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh reader for each case, since a failed stream stays failed.
    GStreamReader reader(c.bytes.data(), c.bytes.size(), kStreamPortable);
    EXPECT_FALSE(c.restore(*reader.GetStream()));
    EXPECT_TRUE(reader.GetStream()->fail());
    // Still 0: the refusal comes before restoreGuts, not after reading the object.
    EXPECT_EQ(CountingObject::restores, 0);
    // Counts back at their starting values show that whatever a refused restore had built was
    // deleted again.
    EXPECT_EQ(CountingObject::alive, 1);  // the holder's child
    EXPECT_EQ(PlainCollectable::alive, 0);
  }

  // Outside the refusing scope the same bytes restore.
  const std::unique_ptr<GObjectBase> restored(Restore(holderBytes));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->Entries(), 1u);
  // One restore for the single child, and the first one since the count was reset.
  EXPECT_EQ(CountingObject::restores, 1);
}

}  // namespace
