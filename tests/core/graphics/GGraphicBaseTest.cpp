// Drawing commands: the bundle they carry (attribute ID 244), the graphic
// composite's admission rule, iterator, Retain and copies, and a peripheral
// walking a graphic composite.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GState.h"
#include "device/GValueAttribute.h"
#include "graphics/GGraphicBase.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GPageCommandBase.h"
#include "tests/core/device/RecordingPeripheral.h"

namespace {

// A drawing primitive for the tests: plays through the reserved operation and
// counts the Retain calls it receives.
class FakeDrawing : public GGraphicBase {
 public:
  // Both pointers may be null: without a bundle nothing is attached, and without a counter Retain
  // does nothing. The counter is borrowed.
  FakeDrawing(GGraphicBundle* bundle, const int32_t& id, int* retained = nullptr)
      : GGraphicBase(bundle, id), retained_(retained) {}
  void Retain() override {
    if (retained_ != nullptr) ++*retained_;
  }
  // Playing through the reserved operation leaves a name that a recording peripheral can report.
  int16_t Play(GPeripheralBase* peripheral) override { return peripheral->PlayReserved(this); }

 private:
  int* retained_;
};

// Any class, reporting its own destruction.
template <typename Base>
class Tracked : public Base {
 public:
  // Arguments are taken by value with their own types, so a literal nullptr stays a null pointer
  // constant and still converts to the bundle parameter of Base.
  template <typename... Args>
  explicit Tracked(bool* destroyed, Args... args) : Base(args...), destroyed_(destroyed) {}
  ~Tracked() override { *destroyed_ = true; }

 private:
  // Borrowed: the flag must outlive the object, wherever ownership of the object ends up.
  bool* destroyed_;
};

TEST(GGraphicBase, AttachesOnlyABundleAs244) {
  struct Case {
    const char* name;
    // A factory per class sends primitives and composites through the same checks, each with a
    // fresh command.
    std::function<GCommandBase*(GGraphicBundle*)> make;
  };
  const std::vector<Case> classes = {
      {"primitive", [](GGraphicBundle* b) { return new FakeDrawing(b, 1); }},
      {"composite", [](GGraphicBundle* b) { return new GGraphicComposite(b, 2); }},
  };
  for (const Case& c : classes) {
    SCOPED_TRACE(c.name);
    auto* bundle = new GGraphicBundle(7);
    // An ID other than 244 is set first, so that the check below shows the constructor overwriting
    // it.
    bundle->SetId(12);
    const std::unique_ptr<GCommandBase> command(c.make(bundle));
    EXPECT_EQ(command->GetAttachedObject(), bundle);
    EXPECT_EQ(bundle->GetId(), AttributeId::kGraphicsState);

    auto* other = new GGraphicBundle;
    other->SetId(99);
    // Attaching a second bundle replaces the first and rewrites its ID from 99 in the same way.
    command->Attach(other);
    EXPECT_EQ(command->GetAttachedObject(), other);
    EXPECT_EQ(other->GetId(), AttributeId::kGraphicsState);

    bool destroyed = false;
    // Attach takes ownership even of an object it refuses, so the caller must not use or delete
    // the state afterwards.
    command->Attach(new Tracked<GState>(&destroyed, 9));
    EXPECT_TRUE(destroyed) << "a plain state is destroyed at once";
    EXPECT_EQ(command->GetAttachedObject(), other) << "the bundle stays";
    destroyed = false;
    command->Attach(new Tracked<GValueAttribute>(&destroyed, int16_t{1}, 50));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(command->GetAttachedObject(), other);

    // A null bundle stays null. Page commands differ here, as they make a state of their own.
    const std::unique_ptr<GCommandBase> bare(c.make(nullptr));
    EXPECT_EQ(bare->GetAttachedObject(), nullptr);
    EXPECT_TRUE(bare->IsKindOf(ClassId::GGraphicBase));
  }
}

TEST(GGraphicComposite, AcceptsOnlyDrawingCommands) {
  bool gone[4] = {};  // outlives the composite
  GGraphicComposite composite(new GGraphicBundle, 1);
  composite.AddChild(new Tracked<FakeDrawing>(&gone[0], nullptr, 10));
  composite.AddChild(new Tracked<GPageStart>(&gone[1], 11));
  composite.AddChild(new Tracked<GState>(&gone[2], 12));
  composite.AddChild(new Tracked<GGraphicComposite>(&gone[3], 13));
  composite.AddChild(new FakeDrawing(nullptr, 14));
  EXPECT_FALSE(gone[0]);
  EXPECT_TRUE(gone[1]) << "a page command is destroyed";
  EXPECT_TRUE(gone[2]) << "a non-command is destroyed";
  EXPECT_FALSE(gone[3]) << "a nested graphic composite is a drawing command";
  // The children with IDs 10, 13 and 14 were kept, and 11 and 12 were refused.
  EXPECT_EQ(composite.Entries(), 3u);
  // The composite's own Play does nothing and returns 0, even without a peripheral. Its children
  // are played by the peripheral that walks it.
  EXPECT_EQ(composite.Play(nullptr), 0);

  // This object lives on the stack, which works only because InsertChildFirst ignores it. Had the
  // composite kept it, it would later delete an object that was never allocated with new.
  FakeDrawing first(nullptr, 15);
  composite.InsertChildFirst(&first);
  EXPECT_EQ(composite.Entries(), 3u) << "InsertChildFirst does nothing";
  EXPECT_EQ(composite.FindById(13)->isA(), ClassId::GGraphicComposite);

  // Copies share the children and the bundle.
  const GGraphicComposite copied(composite);
  // The copy does not take over the root ID 1, and that alone makes it differ from its source,
  // although children and bundle are the very same objects.
  EXPECT_EQ(copied.GetId(), 0);
  EXPECT_EQ(copied.GetAttachedObject(), composite.GetAttachedObject());
  EXPECT_EQ(copied.Children().Children().At(0).Get(), composite.Children().Children().At(0).Get());
  EXPECT_FALSE(copied.IsSame(composite)) << "root IDs differ";
}

// A composite that hides its children from its iterator.
class HidingComposite : public GGraphicComposite {
 public:
  // Makes Retain distinguishable: if it went through this iterator, it would reach no child.
  GIteratorBase* CreateIterator() override { return new GNullCommandIterator; }
};

TEST(GGraphicComposite, IteratesAndRetainsEveryChild) {
  GGraphicComposite empty;
  const std::unique_ptr<GIteratorBase> none(empty.CreateIterator());
  // Even an empty composite returns a real command iterator rather than null, so callers can
  // advance it without a check.
  ASSERT_NE(dynamic_cast<GCommandIteratorBase*>(none.get()), nullptr);
  EXPECT_EQ(none->Advance(), 0);

  int retained = 0;
  HidingComposite hiding;
  hiding.AddChild(new FakeDrawing(nullptr, 1, &retained));
  hiding.AddChild(new FakeDrawing(nullptr, 2, &retained));
  GGraphicComposite outer;
  outer.AddChild(new FakeDrawing(nullptr, 3, &retained));
  hiding.Retain();
  // The third drawing belongs to the other composite, which was not retained, so the count is 2
  // and not 3.
  EXPECT_EQ(retained, 2) << "Retain walks the children, not CreateIterator";

  const std::unique_ptr<GIteratorBase> it(outer.CreateIterator());
  // A new iterator stands before the first child, so Advance must succeed once before Current is
  // read.
  ASSERT_EQ(it->Advance(), 1);
  EXPECT_EQ(it->Current()->GetId(), 3);
  EXPECT_EQ(it->Advance(), 0);
  // Reset goes back to before the first child, so the next Advance succeeds again.
  it->Reset();
  EXPECT_EQ(it->Advance(), 1);
}

TEST(GGraphicComposite, APeripheralPlaysTheChildrenNotTheComposite) {
  auto* bundle = new GGraphicBundle;
  bundle->SetAttribute(new GValueAttribute(3, GGraphicBundle::kPenId));
  GGraphicComposite composite(bundle, 1);
  // The bundle is shared by the composite and its first child. Both hold it by reference count, so
  // neither deletes it while the other needs it.
  composite.AddChild(new FakeDrawing(bundle, 2));
  composite.AddChild(new FakeDrawing(nullptr, 3));  // no bundle: still plays
  RecordingPeripheral device;
  // The composite is returned as the processed command, yet only its two children are recorded as
  // played.
  EXPECT_EQ(device.ProcessCommand(&composite), &composite);
  ASSERT_EQ(device.commands.size(), 2u);
  EXPECT_EQ(device.commands[0].operation, "PlayReserved");
  EXPECT_EQ(device.commands[1].operation, "PlayReserved");
}

}  // namespace
