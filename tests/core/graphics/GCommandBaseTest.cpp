// The command part shared by every command: the attach protocol, release and
// sharing of the attached state, copies, equality and persistence.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GValueAttribute.h"
#include "foundation/GStreamWrappers.h"
#include "graphics/GControlCommands.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GPageCommandBase.h"

namespace {

// Commands whose attach rule belongs to base classes built elsewhere: drawing
// commands take only a graphic bundle (ID 244), document commands only a state
// (ID 246). Both use the shared rule AttachIfKind, as the real bases do.
class BundleCommand : public GNullCommand {
 public:
  // Hands the object on with the class it must be and the ID it takes once accepted. The table
  // below checks both outcomes: a bundle ends up attached under 244, a plain state is destroyed.
  void Attach(GObjectBase* object) override {
    AttachIfKind(object, ClassId::GGraphicBundle, AttributeId::kGraphicsState);
  }
};

// Unlike BundleCommand this tests for the wider kind GState, so a plain state is enough.
class DocumentCommand : public GNullCommand {
 public:
  void Attach(GObjectBase* object) override {
    AttachIfKind(object, ClassId::GState, AttributeId::kDocumentState);
  }
};

// A state that reports its own destruction.
class TrackedState : public GState {
 public:
  // The flag is borrowed, not owned. The destructor writes through it, so it must outlive the
  // state and whichever command comes to hold it.
  TrackedState(int32_t id, bool* destroyed) : GState(id), destroyed_(destroyed) {}
  ~TrackedState() override { *destroyed_ = true; }

 private:
  bool* destroyed_;
};

// A bundle is also a state by kind, so it can be offered both to commands that want a bundle and
// to page commands that want any state.
class TrackedBundle : public GGraphicBundle {
 public:
  explicit TrackedBundle(bool* destroyed) : destroyed_(destroyed) {}
  ~TrackedBundle() override { *destroyed_ = true; }

 private:
  bool* destroyed_;
};

// The kind that is no state. The second constructor argument is the attribute ID, so an accepted
// object that is not renumbered still answers 50.
class TrackedValue : public GValueAttribute {
 public:
  explicit TrackedValue(bool* destroyed) : GValueAttribute(1, 50), destroyed_(destroyed) {}
  ~TrackedValue() override { *destroyed_ = true; }

 private:
  bool* destroyed_;
};

// Each row attaches a bundle first and then offers a tracked object. The row then checks which of
// the two the command holds and whether the offered one is still alive.
TEST(GCommandBaseAttach, EachClassTakesItsKindOfStateAndDestroysTheRest) {
  // Both functions are factories, because each row uses up its objects: the command is deleted at
  // the end of the pass, and the offered object is either owned by it or destroyed. The 0 in the
  // refusing rows is filler, since idAfter is read only when accepted is true.
  struct Case {
    const char* name;
    std::function<GCommandBase*()> command;
    std::function<GObjectBase*(bool*)> offer;
    bool accepted;
    int32_t idAfter;  // the offered object's attribute ID when accepted
  };
  const std::vector<Case> cases = {
      {"any command takes anything, ID unchanged", [] { return new GNullCommand; },
       [](bool* d) { return new TrackedValue(d); }, true, 50},
      {"page command takes a state as 256", [] { return new GPageStart; },
       [](bool* d) { return new TrackedState(9, d); }, true, AttributeId::kPageState},
      {"page command takes a bundle (a state) as 256", [] { return new GPageEnd; },
       [](bool* d) { return new TrackedBundle(d); }, true, AttributeId::kPageState},
      {"page command refuses an attribute", [] { return new GPageComposite; },
       [](bool* d) { return new TrackedValue(d); }, false, 0},
      {"drawing command takes a bundle as 244", [] { return new BundleCommand; },
       [](bool* d) { return new TrackedBundle(d); }, true, AttributeId::kGraphicsState},
      {"drawing command refuses a plain state", [] { return new BundleCommand; },
       [](bool* d) { return new TrackedState(9, d); }, false, 0},
      {"document command takes a state as 246", [] { return new DocumentCommand; },
       [](bool* d) { return new TrackedState(9, d); }, true, AttributeId::kDocumentState},
      {"document command refuses an attribute", [] { return new DocumentCommand; },
       [](bool* d) { return new TrackedValue(d); }, false, 0},
      {"no-op command refuses even a state", [] { return new GNoCommand; },
       [](bool* d) { return new TrackedState(9, d); }, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Before the command, which writes it when it destroys what it holds.
    bool destroyed = false;
    std::unique_ptr<GCommandBase> command(c.command());
    // Something attached before, to see what a refusal keeps.
    auto* before = new GGraphicBundle;
    // The qualified call bypasses the override and uses the base rule, which takes anything.
    // Otherwise GNoCommand would refuse this bundle too, and there would be nothing for its
    // refusal to keep.
    command->GCommandBase::Attach(before);
    GObjectBase* offered = c.offer(&destroyed);
    // The offered object arrives with no reference of its own, so this call settles its ownership.
    // After a refusal the pointer dangles, which is why the refusing branch looks only at the flag
    // and never at the object.
    command->Attach(offered);
    if (c.accepted) {
      EXPECT_FALSE(destroyed);
      EXPECT_EQ(command->GetAttachedObject(), offered);
      EXPECT_EQ(offered->GetId(), c.idAfter);
      // The command's reference is the only one, so the object dies with the command.
      EXPECT_EQ(offered->References(), 1u);
    } else {
      EXPECT_TRUE(destroyed) << "a refused object is destroyed at once";
      EXPECT_EQ(command->GetAttachedObject(), before);
    }
  }
}

TEST(GCommandBaseAttach, RefusingAnObjectSomeoneSharesLeavesItAlone) {
  GPageStart page;
  GObjectBase* state = page.GetAttachedObject();
  bool destroyed = false;
  // This pointer holds a reference, so the refusal must not delete the object. In the table above
  // the refused objects have no holder and are destroyed.
  GCountedPtr shared(new TrackedValue(&destroyed));
  page.Attach(shared.Get());
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(page.GetAttachedObject(), state);
  // Null is not a state either: a page command ignores it, while the plain command below drops
  // what it had.
  page.Attach(nullptr);
  EXPECT_EQ(page.GetAttachedObject(), state) << "a page command keeps its state";
  GNullCommand plain(new GState, 0);
  plain.Attach(nullptr);
  EXPECT_EQ(plain.GetAttachedObject(), nullptr) << "the base rule attaches none";
}

TEST(GCommandBaseAttached, ReleaseSetAndGet) {
  GJobAbort empty;
  // Both ways of asking tolerate a command that never had a state: a null pointer here, an empty
  // counted pointer from GetAttached.
  EXPECT_EQ(empty.ReleaseAttached(), nullptr);
  EXPECT_TRUE(empty.GetAttached().IsEmpty());

  // Only reference: handed over with a count of 0, not deleted.
  GPageStart page(4);
  // The caller now has a raw pointer that nobody counts and must attach it again or delete it, or
  // it leaks.
  GObjectBase* state = page.ReleaseAttached();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->References(), 0u);
  EXPECT_EQ(page.GetAttachedObject(), nullptr);
  // Moved to another page command, as the filters do.
  GPageEnd end;
  // A page command is built with a state of its own, so this replaces that one, and the count of
  // the moved state goes from 0 back to 1.
  end.Attach(state);
  EXPECT_EQ(end.GetAttachedObject(), state);
  {
    // GetAttached answers a counted pointer, so the count is 2 (command and local) until the block
    // ends, then 1 again.
    const GCountedPtr counted = end.GetAttached();
    EXPECT_EQ(state->References(), 2u);
  }
  EXPECT_EQ(state->References(), 1u);

  // SetAttached shares without a kind test; the caller keeps its reference.
  GCountedPtr value(new GValueAttribute(3, 3));
  GJobAbort abort;
  abort.SetAttached(value);
  EXPECT_EQ(abort.GetAttachedObject(), value.Get());
  // One reference belongs to the local pointer and one to the command.
  EXPECT_EQ(value->References(), 2u);

  // A no-op command gives up the reference it is handed.
  GNoCommand none;
  GCountedPtr last(new GState);
  none.SetAttached(last);
  // SetAttached empties the caller's own pointer here, so code that still needs the object after
  // handing it to a no-op command must keep a second reference.
  EXPECT_TRUE(last.IsEmpty());
  EXPECT_EQ(none.GetAttachedObject(), nullptr);
}

TEST(GCommandBase, CopyIsANewCommandSharingTheState) {
  GPageStart page(12);
  const GPageStart copy(page);
  // The ID 12 is not carried over, and the serial number differs as well; only the attached state
  // is common to both.
  EXPECT_EQ(copy.GetId(), 0);
  EXPECT_NE(copy.GetSerial(), page.GetSerial());
  EXPECT_EQ(copy.GetAttachedObject(), page.GetAttachedObject());
  EXPECT_EQ(page.GetAttachedObject()->References(), 2u);
  // copy() makes a new object that the caller owns. Its reference to the state is the third, after
  // those of page and the first copy.
  std::unique_ptr<GObjectBase> viaCopy(static_cast<GObjectBase*>(page.copy()));
  EXPECT_EQ(page.GetAttachedObject()->References(), 3u);
  EXPECT_EQ(page.GetCommandFlag(), 1);
  std::unique_ptr<GIteratorBase> children(page.CreateIterator());
  // A plain command has no children, so the first Advance already answers 0.
  EXPECT_EQ(children->Advance(), 0);
}

TEST(GCommandBase, SameWhenIdsMatchAndStatesAreSame) {
  GState* shared = new GState(256);
  // Starts without a reference; the three commands built on it each add one, so the state lives
  // until the last of them is gone.
  GNullCommand a(shared, 1);
  GNullCommand sameObject(shared, 1);
  GNullCommand equalState(new GState(256), 1);
  // Differs from equalState only in the ID of the state, 257 against 256, which is enough to make
  // the commands differ.
  GNullCommand otherState(new GState(257), 1);
  GNullCommand otherId(shared, 2);
  GNullCommand bareA(5);
  GNullCommand bareB(5);
  GJobAbort otherClass(5);
  EXPECT_TRUE(a.IsSame(sameObject));
  EXPECT_TRUE(a.IsSame(equalState));
  EXPECT_FALSE(a.IsSame(otherState));
  EXPECT_FALSE(a.IsSame(otherId));
  EXPECT_FALSE(a.IsSame(bareA)) << "one without a state";
  EXPECT_TRUE(bareA.IsSame(bareB));
  // Both have ID 5 and no state, so only the class tells them apart.
  EXPECT_FALSE(bareA.IsSame(otherClass));
}

// Writes through a pointer, so the bytes begin with the pointer header and Restore can create the
// right class from them. The buffer is allocated larger than the computed size and cut to the
// writer's position afterwards.
std::vector<unsigned char> Save(const GObjectBase& object) {
  std::vector<unsigned char> buffer(object.recursiveStoreSize() + 16);
  GStreamWriter writer(buffer.data(), buffer.size(), kStreamPortable);
  *writer.GetStream() << &object;
  buffer.resize(writer.GetPosition());
  return buffer;
}

// The pointer stays null when the stream cannot deliver an object, so callers test it before use.
// A restored object belongs to the caller.
std::unique_ptr<GObjectBase> Restore(const std::vector<unsigned char>& bytes) {
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  GObjectBase* restored = nullptr;
  *reader.GetStream() >> restored;
  return std::unique_ptr<GObjectBase>(restored);
}

TEST(GCommandBasePersistence, AnotherVersionWordKeepsTheState) {
  GNullCommand command(new GState(256), 3);
  auto bytes = Save(command);
  // Pointer header (tag and class ID, 4), root level (12): the command
  // level's version word.
  ASSERT_EQ(bytes[16], 1);
  // The offset is 4 + 12 = 16. The assertion before it guards the layout: if an earlier part
  // changed size, this would alter some other byte.
  bytes[16] = 2;
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  RWvistream& stream = *reader.GetStream();
  uint16_t tag = 0;
  RWClassID classId = 0;
  // restoreGuts reads only the contents, so the pointer header has to be consumed by hand first.
  stream >> tag >> classId;
  GPageStart target(9);
  GObjectBase* before = target.GetAttachedObject();
  target.restoreGuts(stream);
  EXPECT_EQ(target.GetId(), 3) << "the root part is read";
  // The attached state is still the very object the target was built with, not a restored one.
  EXPECT_EQ(target.GetAttachedObject(), before);
}

TEST(GCommandBasePersistence, StatesSharedBeforeTheSaveAreSharedAfterIt) {
  GPageComposite page(1);
  // Page and children point to one state object before the save, three references in all.
  page.AddChild(new GNullCommand(page.GetAttachedObject(), 2));
  page.AddChild(new GNullCommand(page.GetAttachedObject(), 3));
  const auto restored = Restore(Save(page));
  ASSERT_NE(restored, nullptr);
  auto& copy = dynamic_cast<GPageComposite&>(*restored);
  ASSERT_EQ(copy.Entries(), 2u);
  GObjectBase* state = copy.GetAttachedObject();
  ASSERT_NE(state, nullptr);
  for (uint32_t i = 0; i < 2; ++i) {
    auto* child = dynamic_cast<GCommandBase*>(copy.Children().Children().At(i).Get());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetAttachedObject(), state);
  }
  // One reference each from the page and its two children. Three separate copies would each have a
  // count of 1.
  EXPECT_EQ(state->References(), 3u);
}

TEST(GCommandBasePersistence, AnAttachedObjectThatIsNoStateFailsTheStream) {
  // The base rule attaches any object, so such a command can be built and saved; only reading it
  // back fails.
  GNullCommand command(new GValueAttribute(1, 2), 3);
  const auto bytes = Save(command);
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  GObjectBase* restored = nullptr;
  *reader.GetStream() >> restored;
  EXPECT_EQ(restored, nullptr);
  EXPECT_TRUE(reader.GetStream()->fail());
}

}  // namespace
