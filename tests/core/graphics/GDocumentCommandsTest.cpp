// Document commands: the document state they carry, the job channel they may
// delete, the document composite's admission rule, equality, and the stored
// driver of a document start.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GState.h"
#include "device/GValueAttribute.h"
#include "foundation/GJobChannel.h"
#include "foundation/GStreamWrappers.h"
#include "graphics/GControlCommands.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GPageCommandBase.h"
#include "tests/core/device/RecordingPeripheral.h"
#include "tests/support/TestRecorder.h"

namespace {

// Writing through the pointer makes the stream store the object polymorphically, which lets
// Restore rebuild it without being told its class. The buffer takes the size the object claims
// plus 16 spare bytes, then shrinks to what was really written. A test that compares the result's
// size with recursiveStoreSize therefore checks the claim itself.
std::vector<unsigned char> Save(const GObjectBase& object) {
  std::vector<unsigned char> buffer(object.recursiveStoreSize() + 16);
  GStreamWriter writer(buffer.data(), buffer.size(), kStreamPortable);
  *writer.GetStream() << &object;
  buffer.resize(writer.GetPosition());
  return buffer;
}

// Reads one polymorphic object and hands ownership to the caller. The stream's state goes to ok
// separately from the pointer, because a damaged field may be noticed only after an object has
// been created. The result is null when nothing was read or when the object is not a T.
template <typename T>
std::unique_ptr<T> Restore(const std::vector<unsigned char>& bytes, bool* ok) {
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  // Starts as null so that a read that fails before creating anything leaves a pointer that the
  // cast and the delete below can handle.
  GObjectBase* restored = nullptr;
  *reader.GetStream() >> restored;
  *ok = reader.GetStream()->good();
  auto* typed = dynamic_cast<T*>(restored);
  // An object of another class would leak here, since the returned pointer only takes over what
  // passed the cast. Deleting null is harmless.
  if (typed == nullptr) delete restored;
  return std::unique_ptr<T>(typed);
}

// Reports its own destruction.
class TrackedChannel : public GJobChannel {
 public:
  // The flag belongs to the test and is written by the destructor, so it has to outlive the
  // channel.
  explicit TrackedChannel(bool* destroyed) : GJobChannel(u"LPT1:"), destroyed_(destroyed) {}
  ~TrackedChannel() override { *destroyed_ = true; }
  // Accepts every byte and reports success, so a channel never fails for reasons unrelated to
  // ownership.
  int16_t Write(const char*, int32_t length, int32_t& written) override {
    written = length;
    return 0;
  }
  int32_t IsUsable() override { return 1; }

 private:
  bool* destroyed_;
};

// Stands for an object that is neither a state nor a command, so that both Attach and AddChild
// have something to refuse.
class TrackedValue : public GValueAttribute {
 public:
  explicit TrackedValue(bool* destroyed) : GValueAttribute(1, 50), destroyed_(destroyed) {}
  ~TrackedValue() override { *destroyed_ = true; }

 private:
  bool* destroyed_;
};

// Any class, reporting its own destruction.
template <typename Base>
class Tracked : public Base {
 public:
  // Default-constructs Base, so it fits only classes that have a default constructor. Deriving
  // from the real class keeps its class ID and kind, which is what the composite judges a child
  // by.
  explicit Tracked(bool* destroyed) : destroyed_(destroyed) {}
  ~Tracked() override { *destroyed_ = true; }

 private:
  bool* destroyed_;
};

using DocumentFactory = std::function<GDocumentCommandBase*(GState*)>;

// One factory for each document command class, so that a test can run the same checks on all
// three. Each call returns a new command that the caller owns, built around the state passed in;
// null asks the command to make its own state.
const std::vector<std::pair<const char*, DocumentFactory>>& DocumentClasses() {
  static const std::vector<std::pair<const char*, DocumentFactory>> classes = {
      {"start", [](GState* s) { return new GDocumentStart(u"d", u"o", nullptr, s, 1); }},
      {"end", [](GState* s) { return new GDocumentEnd(u"d", u"o", s, 2); }},
      {"composite", [](GState* s) { return new GDocumentComposite(u"d", u"o", s, 3); }},
  };
  return classes;
}

TEST(GDocumentCommands, CarryADocumentStateWithId246AndAttachOnlyStates) {
  for (const auto& [name, make] : DocumentClasses()) {
    SCOPED_TRACE(name);
    const std::unique_ptr<GDocumentCommandBase> fresh(make(nullptr));
    ASSERT_NE(fresh->GetAttachedObject(), nullptr) << "a new empty state";
    EXPECT_TRUE(fresh->GetAttachedObject()->IsKindOf(ClassId::GState));
    EXPECT_EQ(fresh->GetAttachedObject()->GetId(), AttributeId::kDocumentState);
    EXPECT_TRUE(fresh->IsKindOf(ClassId::GDocumentCommandBase));

    // The ID 17 is there to be overwritten: taking the state renumbers the caller's own object to
    // kDocumentState rather than a copy of it.
    auto* given = new GState(17);
    const std::unique_ptr<GDocumentCommandBase> command(make(given));
    EXPECT_EQ(command->GetAttachedObject(), given);
    EXPECT_EQ(given->GetId(), AttributeId::kDocumentState);

    // The accepted bundle replaces the earlier state. The test does not touch given after this,
    // since the command may have dropped the last reference to it.
    auto* bundle = new GGraphicBundle;  // a bundle is a state
    command->Attach(bundle);
    EXPECT_EQ(command->GetAttachedObject(), bundle);
    EXPECT_EQ(bundle->GetId(), AttributeId::kDocumentState);

    bool destroyed = false;
    // The refusal must leave the command as it was, so the bundle attached above is still expected
    // afterwards.
    command->Attach(new TrackedValue(&destroyed));
    EXPECT_TRUE(destroyed) << "a refused object is destroyed at once";
    EXPECT_EQ(command->GetAttachedObject(), bundle);
  }
  EXPECT_EQ(GDocumentStart().GetAttachedObject()->GetId(), AttributeId::kDocumentState);
}

// The command holds its channel loosely: storing a different channel deletes the old one, while
// copying, assigning and destroying leave channels alone. In the trace, first dies when start
// receives second, and second outlives start and is deleted by hand at the end.
TEST(GDocumentCommands, TheChannelIsDeletedOnlyWhenReplacedAndNeverShared) {
  bool firstGone = false;
  bool secondGone = false;
  auto* first = new TrackedChannel(&firstGone);
  auto* second = new TrackedChannel(&secondGone);
  {
    GDocumentStart start(u"job", u"LPT1:", nullptr, 1);
    EXPECT_EQ(start.GetOwnedObject(), nullptr);
    start.SetOwnedObject(first);
    // Replacing deletes the old channel, so the setter has to notice that old and new are the
    // same. Otherwise it would keep a pointer to a channel it had just deleted.
    start.SetOwnedObject(first);
    EXPECT_FALSE(firstGone) << "storing the same channel again keeps it";

    // Were the pointer copied too, replacing the channel in one command would delete it while the
    // other still held it.
    const GDocumentStart copied(start);
    EXPECT_EQ(copied.GetOwnedObject(), nullptr) << "a copy does not take the channel";
    const std::unique_ptr<GDocumentStart> cloned(static_cast<GDocumentStart*>(start.copy()));
    EXPECT_EQ(cloned->GetOwnedObject(), nullptr);
    GDocumentComposite composite;
    composite.SetOwnedObject(second);
    GDocumentComposite assigned;
    assigned = composite;
    EXPECT_EQ(assigned.GetOwnedObject(), nullptr) << "an assigned command keeps its own";
    // Taking the channel empties the slot without deleting it, so second can move on to start with
    // no other command still pointing at it.
    EXPECT_EQ(composite.TakeOwnedObject(), second);
    EXPECT_EQ(composite.GetOwnedObject(), nullptr);

    start.SetOwnedObject(second);
    EXPECT_TRUE(firstGone) << "the replaced channel is deleted";
  }
  EXPECT_FALSE(secondGone) << "the destructor leaves the channel alone";
  // With start gone nobody owns this channel, so the test frees it. Its destructor still writes
  // secondGone, which is in scope.
  delete second;
}

// Each offered child reports its destruction, which shows both halves of the admission rule: a
// refused child is destroyed during AddChild, and a kept one stays alive and raises the count. The
// expected count stays at 0 for the first three offers and then goes 1, 2, 3.
TEST(GDocumentComposite, KeepsTheDocumentMarkersAndNonCommandsOut) {
  struct Offer {
    const char* name;
    std::function<GObjectBase*(bool*)> make;
    bool kept;
  };
  const std::vector<Offer> offers = {
      {"document start", [](bool* d) { return new Tracked<GDocumentStart>(d); }, false},
      {"document end", [](bool* d) { return new Tracked<GDocumentEnd>(d); }, false},
      {"not a command", [](bool* d) { return new TrackedValue(d); }, false},
      {"page start", [](bool* d) { return new Tracked<GPageStart>(d); }, true},
      {"page composite", [](bool* d) { return new Tracked<GPageComposite>(d); }, true},
      {"job abort", [](bool* d) { return new Tracked<GJobAbort>(d); }, true},
  };
  // Outlives the composite, which destroys what it kept.
  bool gone[8] = {};
  auto document = std::make_unique<GDocumentComposite>(9);
  uint32_t expected = 0;
  for (size_t i = 0; i < offers.size(); ++i) {
    SCOPED_TRACE(offers[i].name);
    document->AddChild(offers[i].make(&gone[i]));
    if (offers[i].kept) ++expected;
    EXPECT_EQ(gone[i], !offers[i].kept);
    EXPECT_EQ(document->Entries(), expected);
  }
  // The page start was the first child kept, so a search by the base class finds it and isA still
  // names the derived class.
  EXPECT_EQ(document->FindByKind(ClassId::GPageCommandBase)->isA(), ClassId::GPageStart);

  // The counted pointer holds its own reference, so the refusal cannot bring the count to zero.
  // Flag 7 lies beyond the six used by the offers, 0 to 5, so this check cannot disturb theirs.
  GCountedPtr shared(new TrackedValue(&gone[7]));
  document->AddChild(shared.Get());
  EXPECT_FALSE(gone[7]) << "a refused object someone shares stays with them";

  // This command lives on the stack and is destroyed before the composite, so a composite that
  // kept it would be left with a dangling child.
  GPageEnd first(4);
  document->InsertChildFirst(&first);
  EXPECT_EQ(document->Entries(), expected) << "InsertChildFirst does nothing";
}

// A command that counts the Retain calls it receives.
class RetainCounter : public GNullCommand {
 public:
  explicit RetainCounter(int* count) : count_(count) {}
  // Counts without calling the base class, so the number shows exactly how often the composite
  // passed the call on.
  void Retain() override { ++*count_; }

 private:
  int* count_;
};

// The two counters sit between a page start and a page end, so Retain has to pass over children of
// different classes to reach both.
TEST(GDocumentComposite, RetainReachesEveryChildAndAPeripheralWalksThem) {
  GDocumentComposite document(u"d", u"o", nullptr, 1);
  int retained = 0;
  document.AddChild(new GPageStart(1));
  document.AddChild(new RetainCounter(&retained));
  document.AddChild(new RetainCounter(&retained));
  document.AddChild(new GPageEnd(2));
  document.Retain();
  EXPECT_EQ(retained, 2);

  // Playing the composite directly needs no peripheral and reports success; its children are
  // played when a peripheral processes it, as below.
  EXPECT_EQ(document.Play(nullptr), 0);
  RecordingPeripheral device;
  EXPECT_EQ(device.ProcessCommand(&document), &document);
  // Four children go in and two operations come out, in the order of adding: the counters are null
  // commands and leave no entry in the device's log.
  ASSERT_EQ(device.commands.size(), 2u);
  EXPECT_EQ(device.commands[0].operation, "PlayPageStart");
  EXPECT_EQ(device.commands[1].operation, "PlayPageEnd");
}

// Each case changes one thing against base, so a wrong answer points at one comparison. The name
// "dog" has the length of "doc" and differs in its last character, while "docs" would pass a
// comparison that stopped at the shorter name.
TEST(GDocumentCommands, IsSameComparesClassDriverAndBothNames) {
  TestRecorder recorder;
  // Every document start and end here carries this one state, so no difference can come from it.
  // The base command holds it throughout, which keeps it alive while the other commands come and
  // go.
  GState* shared = new GState;
  const GDocumentStart base(u"doc", u"LPT1:", &recorder, shared, 5);
  struct Case {
    const char* name;
    std::function<GDocumentCommandBase*()> make;
    bool same;
  };
  const std::vector<Case> cases = {
      {"equal", [&] { return new GDocumentStart(u"doc", u"LPT1:", &recorder, shared, 5); }, true},
      {"output name differs",
       [&] { return new GDocumentStart(u"doc", u"LPT2:", &recorder, shared, 5); }, false},
      {"document name differs",
       [&] { return new GDocumentStart(u"dog", u"LPT1:", &recorder, shared, 5); }, false},
      {"document name longer",
       [&] { return new GDocumentStart(u"docs", u"LPT1:", &recorder, shared, 5); }, false},
      {"no driver", [&] { return new GDocumentStart(u"doc", u"LPT1:", nullptr, shared, 5); },
       false},
      {"another class", [&] { return new GDocumentEnd(u"doc", u"LPT1:", shared, 5); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<GDocumentCommandBase> other(c.make());
    EXPECT_EQ(base.IsSame(*other) != 0, c.same);
    // Asked in both directions because the two classes may answer with different code; a start and
    // an end must reject each other either way.
    EXPECT_EQ(other->IsSame(base) != 0, c.same);
  }
}

TEST(GDocumentStart, StoresTheDriverByDeviceHandleAndFindsItOnlyWhenAsked) {
  // The handle's four bytes all differ, so the stored tail shows their order without doubt.
  TestRecorder recorder(0x00C0FFEE);
  const GDocumentStart withDriver(u"job", u"FILE:", &recorder, 1);
  const GDocumentStart withoutDriver(u"job", u"FILE:", nullptr, 1);
  const auto stored = Save(withDriver);
  EXPECT_EQ(stored.size(), withDriver.recursiveStoreSize());
  // Both commands store the driver flag, and only the one with a driver adds the four-byte handle
  // after it.
  EXPECT_EQ(Save(withoutDriver).size() + 4, stored.size());
  // The handle is the last field, little-endian.
  ASSERT_GE(stored.size(), 4u);
  const std::vector<unsigned char> tail(stored.end() - 4, stored.end());
  EXPECT_EQ(tail, (std::vector<unsigned char>{0xEE, 0xFF, 0xC0, 0x00}));

  bool ok = false;
  const auto restored = Restore<GDocumentStart>(stored, &ok);
  ASSERT_TRUE(ok);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetDriver(), nullptr) << "the driver server lists no such device";
  // The restore only keeps the handle (looked up when the driver is asked
  // for), so the command saves the same bytes again.
  EXPECT_EQ(Save(*restored), stored);
  // Both names must survive the round trip, even though the driver itself cannot be found.
  EXPECT_EQ(restored->GetDocumentName(), RWWString(u"job"));
  EXPECT_EQ(restored->GetOutputName(), RWWString(u"FILE:"));

  auto damaged = stored;
  // The handle takes the last four bytes and the flag the four before it, so size - 8 is the
  // flag's low byte. It changes from 1 to 2.
  damaged[damaged.size() - 8] = 2;  // the driver flag
  // The returned object is dropped at once; what counts is that the stream was marked as failed.
  Restore<GDocumentStart>(damaged, &ok);
  EXPECT_FALSE(ok) << "a driver flag other than 0 or 1";
}

}  // namespace
