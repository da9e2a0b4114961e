// The attribute composite: depth-first search by attribute ID, application of
// changed children, the AddChild, removal, replacement, assignment and collect
// rules, and restore of shared children. Also the kind tests of the whole
// settings-model family.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GCapabilities.h"
#include "device/GConfiguration.h"
#include "device/GDisplayString.h"
#include "device/GPeripheralComposite.h"
#include "device/GState.h"
#include "foundation/GPersistableNumbers.h"
#include "foundation/GStreamWrappers.h"
#include "graphics/GControlCommands.h"
#include "tests/core/device/RecordingPeripheral.h"

namespace {

// Exercises trees of reference-counted settings objects and checks both the answers and which
// object comes back. The small helpers build value leaves, read a leaf's value or changed flag
// through a base pointer, and pass an object through the binary stream into a buffer and back. The
// fixture supplies a fresh tree with duplicate IDs, so the order of a search decides its result;
// the remaining tests build their own objects or walk tables of cases. Adding a child hands it to
// the composite, while what a removal, clone or restore returns belongs to the test.
GValueAttribute* Value(int16_t value, int32_t id) { return new GValueAttribute(value, id); }

// The cast is to a reference, so an object of another class throws std::bad_cast and fails the
// test instead of yielding a null pointer to read through. The object itself must not be null.
int16_t ValueOf(const GObjectBase* object) {
  return dynamic_cast<const GValueAttribute&>(*object).GetValue();
}

bool ChangedFlag(const GObjectBase* object) {
  return dynamic_cast<const GAttributeBase&>(*object).IsChanged() != 0;
}

// The buffer gets exactly the number of bytes that recursiveStoreSize() reports, so the reported
// size and the written form have to agree.
std::vector<unsigned char> Save(const GObjectBase& object) {
  std::vector<unsigned char> buffer(object.recursiveStoreSize());
  GStreamWriter writer(buffer.data(), buffer.size(), kStreamBinary);
  *writer.GetStream() << &object;
  EXPECT_TRUE(writer.GetStream()->good());
  return buffer;
}

// Must read in the same mode that Save writes in. The stream creates the object and sets the
// pointer; the unique_ptr then takes ownership.
template <typename T>
std::unique_ptr<T> Restore(const std::vector<unsigned char>& bytes) {
  GStreamReader reader(bytes.data(), bytes.size(), kStreamBinary);
  T* restored = nullptr;
  *reader.GetStream() >> restored;
  EXPECT_TRUE(reader.GetStream()->good());
  return std::unique_ptr<T>(restored);
}

// One class under test: a maker whose result the caller must delete, the class IDs the object must
// answer to, and some it must refuse.
struct KindCase {
  const char* name;
  std::function<GObjectBase*()> make;
  std::vector<RWClassID> is;
  std::vector<RWClassID> isNot;
};

// Kinds hold upwards only: a GState answers to 757, the plain composite's ID, but the plain
// composite refuses 758, the state's. Every row shares 751, and 753 separates the attributes from
// the rest.
TEST(SettingsModelKinds, EachClassAnswersItsWholeChainOfAncestors) {
  const std::vector<KindCase> cases = {
      {"state", [] { return new GState; }, {758, 757, 753, 751}, {759, 764, 752}},
      {"attribute composite", [] { return new GAttributeComposite; }, {757, 753, 751}, {758}},
      {"choice list", [] { return new GEnumAttribute; }, {764, 757, 753, 751}, {758, 763}},
      {"value", [] { return new GValueAttribute; }, {763, 753, 751}, {757, 789}},
      {"32-bit value", [] { return new GValue32Attribute; }, {789, 753, 751}, {763}},
      {"range", [] { return new GRangeAttribute; }, {762, 753, 751}, {763}},
      {"string", [] { return new GStringAttribute; }, {776, 753, 751}, {757}},
      {"display string attribute",
       [] { return new GDisplayStringAttribute; },
       {787, 753, 751},
       {786}},
      {"display string (not an attribute)",
       [] { return new GDisplayString; },
       {786, 751},
       {753, 787}},
      {"configuration (not an attribute)",
       [] { return new GConfiguration; },
       {759, 752, 751},
       {753, 757}},
      {"capabilities (not an attribute)", [] { return new GCapabilities; }, {1003, 751}, {753}},
      {"peripheral", [] { return new RecordingPeripheral; }, {760, 753, 751}, {757, 758}},
      {"command (not an attribute)", [] { return new GNullCommand; }, {751}, {753}},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<GObjectBase> object(c.make());
    for (RWClassID id : c.is) EXPECT_TRUE(object->IsKindOf(id)) << id;
    for (RWClassID id : c.isNot) EXPECT_FALSE(object->IsKindOf(id)) << id;
    // The kind bits answer the drawing path's casts as dynamic_cast does, for
    // the object and for its copies.
    std::unique_ptr<GObjectBase> clone(object->Clone());
    for (GObjectBase* each : {object.get(), clone.get()}) {
      EXPECT_EQ(GAsKind<GAttributeBase>(each), dynamic_cast<GAttributeBase*>(each));
      EXPECT_EQ(GAsKind<GAttributeComposite>(each), dynamic_cast<GAttributeComposite*>(each));
      EXPECT_EQ(GAsKind<GPeripheralBase>(each), dynamic_cast<GPeripheralBase*>(each));
      EXPECT_EQ(GAsKind<GCommandBase>(each), dynamic_cast<GCommandBase*>(each));
      const GObjectBase* constant = each;
      EXPECT_EQ(GAsKind<const GAttributeBase>(constant),
                dynamic_cast<const GAttributeBase*>(constant));
    }
  }
  // A null object gives null, as dynamic_cast does.
  EXPECT_EQ(GAsKind<GAttributeBase>(static_cast<GObjectBase*>(nullptr)), nullptr);
}

// root(1): A(5){ B(7), D(9) }, C(7), E(9) — B and C share ID 7.
class CompositeTree : public ::testing::Test {
 protected:
  // The order of the AddChild calls is the order in which searches visit the nodes, and the tests
  // depend on it. The values 70 and 71, 90 and 91 tell apart the leaves that share an ID.
  void SetUp() override {
    a = new GAttributeComposite(5);
    b = Value(70, 7);
    d = Value(90, 9);
    a->AddChild(b);
    a->AddChild(d);
    c = Value(71, 7);
    e = Value(91, 9);
    root.AddChild(a);
    root.AddChild(c);
    root.AddChild(e);
  }
  GAttributeComposite root{1};
  // Borrowed pointers: the tree owns these nodes, and a test that takes one out becomes
  // responsible for what it gets back.
  GAttributeComposite* a = nullptr;
  GValueAttribute* b = nullptr;
  GValueAttribute* c = nullptr;
  GValueAttribute* d = nullptr;
  GValueAttribute* e = nullptr;
};

TEST_F(CompositeTree, SearchesAreDepthFirstAndNeverMatchTheCompositeItself) {
  EXPECT_EQ(root.FindById(7), b);  // inside A before the next sibling C
  EXPECT_EQ(root.FindById(5), a);
  EXPECT_EQ(root.FindById(1), nullptr);
  EXPECT_EQ(root.FindById(8), nullptr);
  EXPECT_EQ(root.FindByClassId(ClassId::GValueAttribute), b);
  EXPECT_EQ(root.FindByClassId(ClassId::GAttributeComposite), a);
  // The root is of this kind as well but is not considered. A is returned before B, which also
  // matches, because a node is tested before its own children.
  EXPECT_EQ(root.FindByKind(ClassId::GAttributeBase), a);

  // FindSame: the very object, or a leaf that IsSame; a composite only by identity.
  GValueAttribute equalToC(71, 7);
  // B is passed over although it shares ID 7, because its value is 70 and not 71.
  EXPECT_EQ(root.FindSame(&equalToC), c);
  GAttributeComposite equalToA(5);
  EXPECT_EQ(root.FindSame(&equalToA), nullptr);
  EXPECT_EQ(root.FindSame(a), a);
  // CountObjects includes the root and all levels: the root, A, B, D, C and E make 6. Entries
  // counts direct children only.
  EXPECT_EQ(root.CountObjects(), 6u);
  EXPECT_EQ(root.Entries(), 3u);
}

TEST_F(CompositeTree, SearchesAskPeripheralsInsideAndMatchPlainAttributesThemselves) {
  // A peripheral composite among the children answers from the peripherals
  // it holds; the plain attributes around it are still found by their own id,
  // class and kind.
  auto* peripherals = new GPeripheralComposite;
  peripherals->SetId(60);
  auto* inner = new GPeripheralComposite;
  inner->SetId(61);
  peripherals->AddChild(inner);
  // The new composite becomes the fourth child, behind A, C and E, so the plain attributes are
  // searched before it.
  root.AddChild(peripherals);
  EXPECT_EQ(root.FindById(61), inner);
  EXPECT_EQ(root.FindById(60), peripherals);
  EXPECT_EQ(root.FindById(9), d);
  EXPECT_EQ(root.FindByClassId(ClassId::GPeripheralComposite), peripherals);
  EXPECT_EQ(root.FindByKind(ClassId::GPeripheralBase), peripherals);
  EXPECT_EQ(root.FindByClassId(ClassId::GValueAttribute), b);
}

// The first match for ID 7 is B, which sits inside A, so A loses an entry and the root keeps its
// three. With B gone the same search reaches C. An unknown ID or a null child removes nothing and
// gives null.
TEST_F(CompositeTree, RemoveTakesTheFirstDescendantOutOfItsParent) {
  std::unique_ptr<GObjectBase> removed(root.RemoveChildById(7));
  EXPECT_EQ(removed.get(), b);  // A held its last reference: the object itself
  EXPECT_EQ(a->Entries(), 1u);
  EXPECT_EQ(root.FindById(7), c);
  EXPECT_EQ(root.RemoveChildById(42), nullptr);
  EXPECT_EQ(root.RemoveChild(nullptr), nullptr);
}

// C has two holders here, so the caller cannot be given C itself to delete. It receives an equal
// copy, and the root merely drops its reference.
TEST_F(CompositeTree, RemovingASharedChildGivesACopyAndLeavesTheOtherHolder) {
  GAttributeComposite other(2);
  other.AddChild(c);
  std::unique_ptr<GObjectBase> removed(root.RemoveChild(c));
  ASSERT_NE(removed, nullptr);
  EXPECT_NE(removed.get(), c);
  EXPECT_EQ(ValueOf(removed.get()), 71);
  EXPECT_EQ(other.Children().At(0).Get(), c);
  // Two references, the root's and the other composite's, less the root's.
  EXPECT_EQ(c->References(), 1u);
}

TEST_F(CompositeTree, ReplacePutsACloneInTheParentAndLeavesTheArgumentWithTheCaller) {
  // The replacement lives on the stack, so the tree must never keep the object itself; it would be
  // deleted twice or left dangling.
  GValueAttribute replacement(-1, 9);
  EXPECT_EQ(root.ReplaceById(9, &replacement), 1);
  GObjectBase* placed = a->Children().At(1).Get();  // D's slot inside A
  EXPECT_NE(placed, &replacement);
  EXPECT_EQ(ValueOf(placed), -1);
  EXPECT_EQ(root.Children().At(2).Get(), e);  // only the first match

  GPersistableLong notAnAttribute(3);
  // Each refusal, whether for a non-attribute, a null or an ID that is not found, returns 0 and
  // must leave the tree as it was. The last check finds B still in its place.
  EXPECT_EQ(root.ReplaceById(7, &notAnAttribute), 0);
  EXPECT_EQ(root.ReplaceById(7, nullptr), 0);
  EXPECT_EQ(root.ReplaceById(42, &replacement), 0);
  EXPECT_EQ(root.FindById(7), b);
}

TEST_F(CompositeTree, CollectAddsMatchingLeavesOnlyAndSharesThem) {
  GAttributeComposite list;
  root.CollectById(9, &list);
  ASSERT_EQ(list.Entries(), 2u);
  EXPECT_EQ(list.Children().At(0).Get(), d);
  EXPECT_EQ(list.Children().At(1).Get(), e);
  // One reference from A and one from the list; collecting makes no copies.
  EXPECT_EQ(d->References(), 2u);

  // When nothing matches, the result is null and not an empty list, so callers have to test it
  // before use.
  std::unique_ptr<GObjectBase> composites(root.NewListIfClassId(ClassId::GAttributeComposite));
  EXPECT_EQ(composites, nullptr);  // A is searched, never collected
  std::unique_ptr<GObjectBase> values(root.NewListIfKind(ClassId::GValueAttribute));
  ASSERT_NE(values, nullptr);
  // B, D, C and E: the leaves of both levels.
  EXPECT_EQ(values->Entries(), 4u);
  EXPECT_EQ(root.CollectById(9, nullptr), nullptr);
}

TEST_F(CompositeTree, ChangedFlagsReachDirectChildrenOnly) {
  root.ClearAllChanged();
  EXPECT_FALSE(root.IsChanged());
  EXPECT_FALSE(a->IsChanged());
  EXPECT_FALSE(c->IsChanged());
  // Attributes start out changed, and clearing stopped at the root's direct children, so B still
  // has its first flag.
  EXPECT_TRUE(b->IsChanged());  // grandchild
  root.MarkAllChanged();
  // B kept its flag through the clearing, so the first MarkAllChanged tells nothing about it.
  // Lowering the flag by hand lets the second call show that marking does not reach a grandchild
  // either.
  b->ClearChanged();
  root.MarkAllChanged();
  EXPECT_TRUE(root.IsChanged());
  EXPECT_TRUE(a->IsChanged());
  EXPECT_FALSE(b->IsChanged());
}

TEST_F(CompositeTree, CopySharesChildrenAndCloneDuplicatesThem) {
  std::unique_ptr<GAttributeComposite> copy(static_cast<GAttributeComposite*>(root.copy()));
  EXPECT_EQ(copy->Children().At(0).Get(), a);
  std::unique_ptr<GObjectBase> clone(root.Clone());
  ASSERT_TRUE(root.IsSame(*clone));
  // B is a grandchild, so a different object here shows that Clone duplicates every level and not
  // just A.
  EXPECT_NE(clone->FindById(7), b);
  EXPECT_EQ(clone->GetId(), 1);
}

TEST_F(CompositeTree, RestoreKeepsOrderAndSharedChildrenStayOneObject) {
  root.AddChild(b);  // B now also a direct child of the root
  const auto restored = Restore<GAttributeComposite>(Save(root));
  ASSERT_NE(restored, nullptr);
  ASSERT_TRUE(root.IsSame(*restored));
  // Reaches B by way of the restored A, to compare it with the root's fourth child. Had the stream
  // stored B twice, these would be two equal objects with one reference each.
  GObjectBase* innerB = restored->FindById(5)->FindById(7);
  EXPECT_EQ(restored->Children().At(3).Get(), innerB);
  EXPECT_EQ(innerB->References(), 2u);
}

// `statuses` holds what the device answers for each child and `changed` the child's flag before
// the call. Both are indexed together and must have the same length. `calls` is how many calls the
// device should record.
struct ApplyCase {
  const char* name;
  std::vector<int16_t> statuses;  // one child each, attribute ID = position + 1
  std::vector<bool> changed;
  int16_t expected;
  size_t calls;
};

TEST(AttributeCompositeApply, AppliesChangedChildrenAndKeepsTheLastNonzeroStatus) {
  const std::vector<ApplyCase> cases = {
      {"no children", {}, {}, 0, 0},
      {"3 then 0 keeps 3", {3, 0}, {true, true}, 3, 2},
      {"3 then 9 gives 9", {3, 9}, {true, true}, 9, 2},
      {"an unchanged child is not sent", {3, 9}, {true, false}, 3, 1},
      {"all unchanged", {3, 9}, {false, false}, 0, 0},
  };
  for (const ApplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingPeripheral device;
    GAttributeComposite composite(50);
    for (size_t i = 0; i < c.statuses.size(); ++i) {
      const int32_t id = static_cast<int32_t>(i + 1);
      auto* child = Value(0, id);
      // A new child is already flagged as changed, so only the other case needs a step.
      if (!c.changed[i]) child->ClearChanged();
      composite.AddChild(child);
      device.statusById[id] = c.statuses[i];
    }
    EXPECT_EQ(composite.ApplyTo(&device), c.expected);
    EXPECT_EQ(device.calls.size(), c.calls);
    // The composite's own flag is down afterwards even in the rows where no child was sent.
    EXPECT_FALSE(composite.IsChanged());
    for (size_t i = 0; i < c.changed.size(); ++i) {
      // A value attribute leaves its own flag as it was.
      EXPECT_EQ(ChangedFlag(composite.Children().At(static_cast<uint32_t>(i)).Get()), c.changed[i]);
    }
  }
}

TEST(AttributeCompositeAddChild, RefusesWhatIsNotAnAttribute) {
  GAttributeComposite composite;
  composite.AddChild(new GPersistableLong(1));  // handed over: deleted (no leak)
  auto* kept = new GPersistableLong(2);
  GCountedPtr caller(kept);  // the caller still shares it: it stays alive
  composite.AddChild(kept);
  composite.AddChild(nullptr);
  EXPECT_EQ(composite.Entries(), 0u);
  // The one reference left is the caller's: the refused add kept none.
  EXPECT_EQ(kept->References(), 1u);
}

TEST(AttributeCompositeAssign, SameClassAndIdAppendsCopiesOfTheChildrenElseOneCopy) {
  GAttributeComposite target(8);
  GAttributeComposite same(8);
  same.AddChild(Value(1, 1));
  same.AddChild(Value(2, 2));
  EXPECT_EQ(target.Assign(&same), 1);
  ASSERT_EQ(target.Entries(), 2u);
  EXPECT_NE(target.Children().At(0).Get(), same.Children().At(0).Get());
  EXPECT_EQ(ValueOf(target.Children().At(1).Get()), 2);

  // With another ID the source is not merged: it goes in whole, as a copy, and becomes the third
  // child beside the two copied before.
  GAttributeComposite other(9);
  other.AddChild(Value(3, 3));
  target.Assign(&other);
  ASSERT_EQ(target.Entries(), 3u);
  EXPECT_TRUE(target.Children().At(2)->IsSame(other));
  EXPECT_NE(target.Children().At(2).Get(), &other);
  EXPECT_EQ(target.Assign(nullptr), 0);
}

TEST(AttributeAssign, LeafCopiesIdentityAndFlagButNoValue) {
  GValueAttribute target(5, 1);
  GValueAttribute source(6, 2);
  source.ClearChanged();
  EXPECT_EQ(target.Assign(&source), 1);
  EXPECT_EQ(target.GetId(), 2);
  EXPECT_EQ(target.GetSerial(), source.GetSerial());
  EXPECT_FALSE(target.IsChanged());
  EXPECT_EQ(target.GetValue(), 5);
  // The target now has value 5 and ID 2, so this source equals it. Its raised flag shows that an
  // equal source is skipped entirely, flag included.
  GValueAttribute equal(5, 2);
  equal.MarkChanged();
  EXPECT_EQ(target.Assign(&equal), 0);  // IsSame: nothing changes
  EXPECT_FALSE(target.IsChanged());
}

}  // namespace
