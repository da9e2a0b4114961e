// The device operations' defaults: every one answers 0, and the document and
// page operations move the mode. Also the non-virtual entries and the null
// peripheral iterator.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GConfiguration.h"
#include "device/GPeripheralComposite.h"
#include "device/GState.h"
#include "foundation/GJobChannel.h"
#include "foundation/GStreamWrappers.h"
#include "foundation/MPersistentComposite.h"
#include "graphics/GControlCommands.h"
#include "graphics/GPageCommandBase.h"
#include "graphics/GPassThroughCommand.h"
#include "tests/core/device/RecordingPeripheral.h"

namespace {

// Overrides only what a peripheral must: every device operation is the base's.
class PlainPeripheral : public GPeripheralBase {
 public:
  int GetPageHandlingFlags() override { return 0; }
};

// The rows run in order against one device, so each expectation builds on the mode the row before
// it left. Two flags describe three modes: idle is neither, and document and page exclude each
// other, which is why a page start turns the document flag off and a page end turns it back on.
TEST(GPeripheralBaseDefaults, DocumentAndPageOperationsDriveTheMode) {
  struct Step {
    const char* name;
    std::function<int16_t(GPeripheralBase&)> play;
    bool inDocument;
    bool inPage;
  };
  // Row order is part of the test. The drawing row expects page mode only because the page start
  // row precedes it, and the late page start, played from idle, reaches page mode without a
  // document start. The operations get null because the base versions work on the device's mode
  // alone and do not read the command.
  const std::vector<Step> steps = {
      {"document start", [](auto& p) { return p.PlayDocumentStart(nullptr); }, true, false},
      {"page start", [](auto& p) { return p.PlayPageStart(nullptr); }, false, true},
      {"a drawing operation leaves the mode", [](auto& p) { return p.PlayPath(nullptr); }, false,
       true},
      {"page end", [](auto& p) { return p.PlayPageEnd(nullptr); }, true, false},
      {"document end", [](auto& p) { return p.PlayDocumentEnd(nullptr); }, false, false},
      {"page start while idle (order is not checked)",
       [](auto& p) { return p.PlayPageStart(nullptr); }, false, true},
      {"job abort", [](auto& p) { return p.PlayJobAbort(nullptr); }, false, false},
  };
  PlainPeripheral device;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(step.play(device), 0);
    // The queries return integers, so they are reduced to true or false before being compared with
    // the table's flags.
    EXPECT_EQ(device.IsInDocument() != 0, step.inDocument);
    EXPECT_EQ(device.IsInPage() != 0, step.inPage);
  }
  // The source must be out of idle when it is copied. From an idle device the check below would
  // hold even if the copy took over the mode.
  device.EnterPage();
  PlainPeripheral copy(device);
  EXPECT_FALSE(copy.IsInPage());  // a copy starts idle
}

TEST(GPeripheralBaseDefaults, EveryOtherOperationAnswersZero) {
  PlainPeripheral device;
  // The lambdas capture one device by reference, so the mode check after the loop covers them
  // together: had one of them entered a document, it would show there.
  const std::vector<std::function<int16_t()>> operations = {
      [&] { return device.PlayArc(nullptr); },
      [&] { return device.PlayRaster(nullptr); },
      [&] { return device.PlayText(nullptr); },
      [&] { return device.PlayReserved(nullptr); },
      [&] { return device.PlayError(nullptr); },
      [&] { return device.ApplyBrush(nullptr); },
      [&] { return device.ApplyValue(nullptr); },
      [&] { return device.ApplyEnum(nullptr); },
      [&] { return device.ApplyTray(nullptr); },
      [&] { return device.ApplyTransform(nullptr); },
      [&] { return device.ApplyPcl5eBackEnd(nullptr); },
      [&] { return device.ApplyJobControlLayer(nullptr); },
  };
  for (const auto& operation : operations) EXPECT_EQ(operation(), 0);
  EXPECT_FALSE(device.IsInDocument());
}

TEST(GPeripheralBaseEntries, PickTheOperationByArgumentType) {
  RecordingPeripheral device;
  GValueAttribute value(1, 3);
  GRangeAttribute range(0, 4, 1, 2, 4);
  GStringAttribute text("a", 5);
  GEnumAttribute choices(6);
  // Only the range attribute carries ID 4; the plain value has ID 3. Apply therefore answers 0 for
  // the first and 17 for the second, which shows that the status of the chosen operation is handed
  // back and not replaced by a fixed 0.
  device.statusById[4] = 17;
  EXPECT_EQ(device.Apply(&value), 0);
  EXPECT_EQ(device.Apply(&range), 17);
  device.Apply(&text);
  device.Apply(&choices);
  // This stops the test if the count is wrong, since the lines below index the recorded calls
  // directly.
  ASSERT_EQ(device.calls.size(), 4u);
  EXPECT_EQ(device.calls[0].operation, "Value");
  EXPECT_EQ(device.calls[1].operation, "Range");
  EXPECT_EQ(device.calls[2].operation, "String");
  EXPECT_EQ(device.calls[3].operation, "Enum");
  EXPECT_EQ(device.calls[3].attributeId, 6);
}

TEST(GNullPeripheralIterator, IteratesOverNothing) {
  GNullPeripheralIterator iterator;
  PlainPeripheral device;
  // The insert has no effect: after it there is still nothing to advance to and no current
  // peripheral. The device lives on the stack, so an iterator that took it over and deleted it
  // would corrupt the test.
  iterator.Insert(&device);
  EXPECT_EQ(iterator.Advance(), 0);
  EXPECT_EQ(iterator.Current(), nullptr);
  iterator.Reset();
  EXPECT_EQ(iterator.Advance(), 0);
}

// The chain side: states, command processing, listeners, channel, copies and
// persistence.

GState* StateWith(int32_t id, std::initializer_list<GAttributeBase*> attributes) {
  // The state is returned with nobody holding it yet. Callers pass it straight to a command, a
  // device or another state, which takes it over, and the attributes created in the argument list
  // go along with it.
  auto* state = new GState(id);
  for (GAttributeBase* attribute : attributes) state->SetAttribute(attribute);
  return state;
}

// One page start shows the three steps of ProcessCommand. The command's attribute is merged into
// the page sub-state, the changed attribute is applied (one "Value" call for ID 300), and the
// command is played, which moves the mode to page. The command itself comes back, so a caller can
// pass it on along a chain.
TEST(GPeripheralBaseChain, ProcessCommandMergesAppliesAndPlays) {
  RecordingPeripheral device;
  auto* value = new GValueAttribute(1, 300);
  // The state's own ID of 17 plays no part in where the attribute lands: a page start merges into
  // the sub-state stored under kPageState.
  GPageStart page(StateWith(17, {value}), 1);
  EXPECT_EQ(device.ProcessCommand(&page), &page);
  ASSERT_EQ(device.calls.size(), 1u);
  EXPECT_EQ(device.calls[0].operation, "Value");
  EXPECT_EQ(device.calls[0].attributeId, 300);
  ASSERT_EQ(device.commands.size(), 1u);
  EXPECT_EQ(device.commands[0].operation, "PlayPageStart");
  EXPECT_TRUE(device.IsInPage());
  GState* pageState = device.GetStateFor(AttributeId::kPageState);
  // The merge puts the same attribute object into the device's sub-state, so the pointers are
  // equal. Changing the attribute through either state would be seen by both.
  EXPECT_EQ(pageState->FindById(300), value) << "the page sub-state shares the merged value";
  EXPECT_EQ(device.GetState()->FindById(AttributeId::kPageState), pageState);
}

TEST(GPeripheralBaseChain, WhatProcessCommandLeavesAlone) {
  RecordingPeripheral device;
  EXPECT_EQ(device.ProcessCommand(nullptr), nullptr);

  // Error and no-op commands travel back to the caller: no merge, no play.
  GErrorCommand error(5, nullptr, 1);
  // The error gets a page state with an attribute so that a merge would leave a trace: a page
  // sub-state would appear in the device.
  error.Attach(StateWith(AttributeId::kPageState, {new GValueAttribute(1, 300)}));
  EXPECT_EQ(device.ProcessCommand(&error), &error);
  GNoCommand none;
  EXPECT_EQ(device.ProcessCommand(&none), &none);
  // The lookup must be FindById. GetStateFor makes a sub-state it does not find, so asking through
  // it would create the very entry whose absence is checked here.
  EXPECT_EQ(device.GetState()->FindById(AttributeId::kPageState), nullptr);

  // A disabled peripheral passes everything on untouched.
  device.Disable();
  // A nonzero status is planted for the page start, so that a play by the disabled device could
  // not pass for a quiet success. The command returns unchanged, nothing is recorded and the mode
  // stays put.
  device.statusByOperation["PlayPageStart"] = 9;
  GPageStart page(StateWith(0, {new GValueAttribute(1, 301)}), 2);
  EXPECT_EQ(device.ProcessCommand(&page), &page);
  EXPECT_TRUE(device.calls.empty());
  EXPECT_TRUE(device.commands.empty());
  EXPECT_FALSE(device.IsInPage());
}

// Sub-states are created on first request and stored as entries of the current state. Two requests
// for the graphics state leave one entry, and a request for the document state adds a second.
TEST(GPeripheralBaseChain, SubStatesAreFoundOrMadeOnceInTheCurrentState) {
  RecordingPeripheral device;
  GState* graphics = device.GetStateFor(AttributeId::kGraphicsState);
  ASSERT_NE(graphics, nullptr);
  EXPECT_EQ(graphics->GetId(), AttributeId::kGraphicsState);
  EXPECT_EQ(device.GetStateFor(AttributeId::kGraphicsState), graphics);
  EXPECT_EQ(device.GetState()->Entries(), 1u);
  GState* document = device.GetStateFor(AttributeId::kDocumentState);
  EXPECT_NE(document, graphics);
  EXPECT_EQ(device.GetState()->Entries(), 2u);
  // 100 is not the ID of a sub-state, and the request then gets the current state itself. It
  // creates no entry and does not answer null.
  EXPECT_EQ(device.GetStateFor(100), device.GetState());

  // A state that already holds a page sub-state: found, not made.
  GState* page = new GState(AttributeId::kPageState);
  EXPECT_EQ(device.SetState(StateWith(5, {page})), 0);
  // SetState renumbers the state it is given: it arrived with ID 5 and now answers to
  // kPeripheralState. The page sub-state inside keeps its identity, so the lookup below returns
  // the very object that was put in.
  EXPECT_EQ(device.GetState()->GetId(), AttributeId::kPeripheralState);
  EXPECT_EQ(device.GetStateFor(AttributeId::kPageState), page);
  GState* fresh = device.GetStateFor(AttributeId::kGraphicsState);
  EXPECT_NE(fresh, graphics);
  EXPECT_EQ(device.GetState()->FindById(AttributeId::kGraphicsState), fresh);

  // Without a current state there is nowhere to keep a sub-state, so the lookup answers null and
  // creates nothing. Applying the device as an attribute then has nothing to send and reports 0.
  device.SetState(nullptr);
  EXPECT_EQ(device.GetStateFor(AttributeId::kGraphicsState), nullptr);
  EXPECT_EQ(device.ApplyTo(&device), 0);
}

// A changed transform in the graphics state goes out first, whatever its position, and the other
// attributes follow even when their flags are clear. Here the state holds 10, the transform and 12
// with only the transform changed, and the device receives the transform, 10 and 12.
TEST(GPeripheralBaseChain, ANewTransformIsSentFirstAndEverythingAgainAfterIt) {
  RecordingPeripheral device;
  GState* graphics = device.GetStateFor(AttributeId::kGraphicsState);
  auto* before = new GValueAttribute(1, 10);
  auto* transform = new GTransformAttribute;
  transform->SetId(11);
  auto* after = new GValueAttribute(1, 12);
  graphics->SetAttribute(before);
  graphics->SetAttribute(transform);
  graphics->SetAttribute(after);
  // Attributes arrive marked as changed, so the flags are cleared by hand. Otherwise 10 and 12
  // would be sent for their own sake, and the test could not tell that the transform caused it.
  before->ClearChanged();
  after->ClearChanged();
  device.ApplyStateFor(AttributeId::kGraphicsState);
  ASSERT_EQ(device.calls.size(), 3u);
  EXPECT_EQ(device.calls[0].operation, "Transform");
  EXPECT_EQ(device.calls[1].attributeId, 10);
  EXPECT_EQ(device.calls[2].attributeId, 12);
  // Sending clears the flag. If it stayed set, the next apply would send the whole graphics state
  // again.
  EXPECT_FALSE(transform->IsChanged());

  // Elsewhere, only the changed attributes go, in order; a transform has no
  // precedence.
  device.calls.clear();
  GState* page = device.GetStateFor(AttributeId::kPageState);
  page->SetAttribute(new GValueAttribute(1, 20));
  auto* pageTransform = new GTransformAttribute;
  pageTransform->SetId(21);
  page->SetAttribute(pageTransform);
  page->SetAttribute(new GValueAttribute(1, 22));
  // The page state now holds 20 and the transform, both changed, and 22, cleared. Two calls
  // result, 20 and then the transform: the transform keeps its place in the order and does not
  // drag 22 along.
  static_cast<GAttributeBase*>(page->FindById(22))->ClearChanged();
  device.ApplyStateFor(AttributeId::kPageState);
  ASSERT_EQ(device.calls.size(), 2u);
  EXPECT_EQ(device.calls[0].attributeId, 20);
  EXPECT_EQ(device.calls[1].operation, "Transform");
}

// Swallows pass-through commands after playing them, as a filter that holds
// nothing and drops them would.
class DroppingPeripheral : public RecordingPeripheral {
 public:
  // The command is played, and so recorded, before it is replaced. A result other than the command
  // itself, such as an error, is passed on untouched, and so is a command of another class. Only a
  // pass-through that played without trouble turns into a new no-op, which the caller takes over.
  GCommandBase* PlayCommand(GCommandBase* command) override {
    GCommandBase* result = RecordingPeripheral::PlayCommand(command);
    if (result != command || command->isA() != ClassId::GPassThroughCommand) return result;
    return new GNoCommand;
  }
};

// The result of each played child replaces that child in the composite, and only an error ends the
// walk. Children 10 and 11 become no-ops, child 12 fails with status 5 and stays where it is, and
// child 13 is not reached.
TEST(GPeripheralBaseChain, ACompositeIsWalkedUntilAnErrorComesBack) {
  DroppingPeripheral device;
  device.statusByOperation["PlayJobAbort"] = 5;
  GPageComposite page(1);
  page.AddChild(new GPassThroughCommand(nullptr, 0, 788, 10));
  page.AddChild(new GPassThroughCommand(nullptr, 0, 788, 11));
  page.AddChild(new GJobAbort(12));
  page.AddChild(new GPassThroughCommand(nullptr, 0, 788, 13));
  // The composite comes back as the result even though a child failed, so this return value alone
  // does not tell a caller about the failure.
  EXPECT_EQ(device.ProcessCommand(&page), &page);
  ASSERT_EQ(device.commands.size(), 3u) << "the fourth child is never played";
  const GCountedPtrVector& children = page.Children().Children();
  ASSERT_EQ(children.Count(), 4u);
  EXPECT_EQ(children.At(0)->isA(), ClassId::GNoCommand) << "a no-op result does not stop";
  EXPECT_EQ(children.At(1)->isA(), ClassId::GNoCommand);
  EXPECT_EQ(children.At(2)->GetId(), 12) << "the failed child stays in place";
  EXPECT_EQ(children.At(3)->GetId(), 13);
}

// Taking a state gives the caller an object to delete, hence the unique_ptr. If the device is the
// only holder, the object itself changes hands; if someone else shares it, the caller gets a copy.
// Either way the device is left with a replacement, not with null.
TEST(GPeripheralBaseChain, TakeHandsOverTheStateOrACopyOfIt) {
  RecordingPeripheral device;
  GState* graphics = device.GetStateFor(AttributeId::kGraphicsState);
  GState* mine = device.GetState();
  std::unique_ptr<GState> taken(device.TakeState());
  EXPECT_EQ(taken.get(), mine) << "the only holder hands over the object itself";
  EXPECT_EQ(device.GetState()->Entries(), 0u);
  EXPECT_EQ(device.GetState()->GetId(), AttributeId::kPeripheralState);
  // The old sub-state is still alive inside the taken state, so its address cannot have been
  // reused and the comparison is meaningful.
  EXPECT_NE(device.GetStateFor(AttributeId::kGraphicsState), graphics);

  // This second reference makes the default state shared, which forces the copy. Afterwards the
  // device has let go of the original, so the count falls back to 1, held here.
  const GCountedPtr otherHolder(device.GetDefaultState());
  std::unique_ptr<GState> copy(device.TakeDefaultState());
  EXPECT_NE(copy.get(), otherHolder.Get());
  EXPECT_NE(device.GetDefaultState(), otherHolder.Get());
  EXPECT_EQ(otherHolder->References(), 1u);

  std::unique_ptr<GConfiguration> configuration(device.TakeConfiguration());
  ASSERT_NE(configuration, nullptr);
  EXPECT_EQ(configuration->GetId(), AttributeId::kConfiguration);
  EXPECT_NE(device.GetConfiguration(), nullptr);
}

// A channel that reports how it was closed and destroyed.
class TestChannel : public GJobChannel {
 public:
  TestChannel(bool* destroyed, int16_t closeStatus)
      : GJobChannel(RWWString(u"LPT1:")), destroyed_(destroyed), closeStatus_(closeStatus) {}
  // The flag belongs to the test and is written from the destructor, so it has to outlive the
  // channel.
  ~TestChannel() override { *destroyed_ = true; }
  int16_t Write(const char*, int32_t length, int32_t& written) override {
    written = length;
    return 0;
  }
  // The base version runs first because it moves the channel to the closed state, which the tests
  // read back. Its own status is dropped in favour of the chosen one, so that a test can recognise
  // the number.
  int16_t Close() override {
    GJobChannel::Close();
    return closeStatus_;
  }
  int32_t IsUsable() override { return 1; }

 private:
  bool* destroyed_;
  int16_t closeStatus_;
};

// The second argument of SetChannel decides ownership. With 1, a job abort closes the channel and
// returns its close status (7), and Reset deletes it. With 0, the abort answers 0, not the
// borrowed channel's 8, and neither step touches the channel.
TEST(GPeripheralBaseChain, AnOwnedChannelIsClosedByJobAbortAndDeletedByReset) {
  bool destroyed = false;
  PlainPeripheral device;
  auto* channel = new TestChannel(&destroyed, 7);
  device.SetChannel(channel, 1);
  device.EnterPage();
  EXPECT_EQ(device.PlayJobAbort(nullptr), 7);
  // The channel can still be read here because the abort only closed it. After the Reset below,
  // this pointer is dangling and only the flag may be checked.
  EXPECT_EQ(channel->GetState(), GJobChannel::kClosed);
  EXPECT_FALSE(destroyed) << "closed, not deleted";
  EXPECT_FALSE(device.IsInPage());
  // The device is disabled first so that the last check shows Reset enabling it again, besides
  // dropping the channel.
  device.Disable();
  device.Reset();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(device.GetChannel(), nullptr);
  EXPECT_TRUE(device.IsEnabled());

  bool borrowedDestroyed = false;
  // This channel is on the stack, so a Reset that ignored the ownership flag would delete memory
  // that was not allocated with new.
  TestChannel borrowed(&borrowedDestroyed, 8);
  device.SetChannel(&borrowed, 0);
  EXPECT_EQ(device.PlayJobAbort(nullptr), 0) << "a channel it does not own stays open";
  EXPECT_EQ(borrowed.GetState(), GJobChannel::kIdle);
  device.Reset();
  EXPECT_FALSE(borrowedDestroyed);
}

// The given state becomes the default state itself, renumbered from 9 to kPeripheralState. The
// working state is a separate copy of equal value, down to its attributes, so changes made while
// printing do not reach the defaults. A null configuration is replaced by a new one.
TEST(GPeripheralBaseChain, ConstructionFromAStateStartsFromADeepCopyOfIt) {
  auto* defaults = StateWith(9, {new GValueAttribute(3, 300)});
  struct Full : public GPeripheralBase {
    explicit Full(GState* state)
        : GPeripheralBase(RWCString("tray"), state, nullptr, 76, 65, 1, 0) {}
    int GetPageHandlingFlags() override { return 0; }
  } full(defaults);
  EXPECT_EQ(full.GetName(), RWCString("tray"));
  EXPECT_EQ(full.GetId(), 76);
  EXPECT_EQ(full.GetDefaultState(), defaults);
  EXPECT_EQ(defaults->GetId(), AttributeId::kPeripheralState);
  ASSERT_NE(full.GetState(), nullptr);
  EXPECT_NE(full.GetState(), defaults);
  EXPECT_TRUE(full.GetState()->IsSame(*defaults));
  EXPECT_NE(full.GetState()->FindById(300), defaults->FindById(300)) << "deep, not shared";
  EXPECT_EQ(full.GetAddOnListId(), 65);
  EXPECT_EQ(full.GetAddOnKind(), 1);
  EXPECT_EQ(full.GetAddOnMode(), 0);
  ASSERT_NE(full.GetConfiguration(), nullptr);
  EXPECT_EQ(full.GetConfiguration()->GetId(), AttributeId::kConfiguration);
}

// Records the configuration changes it hears of.
class ListeningPeripheral : public PlainPeripheral {
 public:
  void ConfigurationChanged(GPeripheralBase* source) override { heard.push_back(source); }
  std::vector<GPeripheralBase*> heard;
};

// A listener may be registered more than once and is then told once per registration: with a, b, a
// in the list, one change reaches a twice and b once.
TEST(GPeripheralBaseChain, ListenersHearOfConfigurationChangesInOrder) {
  PlainPeripheral device;
  ListeningPeripheral a;
  ListeningPeripheral b;
  device.AddListener(&a);
  device.AddListener(&b);
  device.AddListener(&a);
  device.SetConfiguration(new GConfiguration(198));
  EXPECT_EQ(a.heard, (std::vector<GPeripheralBase*>{&device, &device}));
  EXPECT_EQ(b.heard, (std::vector<GPeripheralBase*>{&device}));
  // Removing takes out one registration, the first that matches, so a, b, a becomes b, a. An index
  // past the end answers null.
  device.RemoveListener(&a);
  device.RemoveListener(&device);  // absent: nothing
  ASSERT_EQ(device.ListenerCount(), 2u);
  EXPECT_EQ(device.ListenerAt(0), &b);
  EXPECT_EQ(device.ListenerAt(1), &a);
  EXPECT_EQ(device.ListenerAt(2), nullptr);
}

// A peripheral can itself be applied like an attribute, and it then sends its full state. The
// first attribute's flag is cleared, yet both are sent. The first answers 4 and the second 0, and
// the 4 survives because a later 0 does not overwrite it.
TEST(GPeripheralBaseChain, AppliedAsAnAttributeItSendsItsWholeState) {
  PlainPeripheral source;
  auto* first = new GValueAttribute(1, 1);
  auto* second = new GValueAttribute(2, 2);
  source.SetState(StateWith(0, {first, second}));
  first->ClearChanged();
  RecordingPeripheral target;
  target.statusById[1] = 4;
  EXPECT_EQ(source.ApplyTo(&target), 4) << "the last nonzero status";
  EXPECT_EQ(target.calls.size(), 2u) << "whatever the changed flags";
  EXPECT_FALSE(source.IsChanged());
}

// A copyable peripheral class, registered with the factory for the
// persistence tests only while a test runs, under a class ID no library class
// uses.
class StoredPeripheral : public GPeripheralBase {
 public:
  static constexpr RWClassID kTestClassId = 32001;
  StoredPeripheral() = default;
  StoredPeripheral(const StoredPeripheral&) = default;
  StoredPeripheral& operator=(const StoredPeripheral&) = default;
  RWCollectable* newSpecies() const override { return new StoredPeripheral; }
  RWCollectable* copy() const override { return new StoredPeripheral(*this); }
  // The class ID is written to the stream with the object, and the factory uses it to choose the
  // creator on reading. It must be the ID the tests register, or the stored object could not be
  // rebuilt.
  RWClassID isA() const override { return kTestClassId; }
  int GetPageHandlingFlags() override { return 0; }
  static RWCollectable* Create() { return new StoredPeripheral; }
};

// A copy shares the states and the configuration and keeps the listeners, but takes neither the
// mode nor the channel. Clone duplicates the states and the configuration as well. IsSame compares
// the mode but not the channel: the copy equals the device once both are idle, though only the
// device has one.
TEST(GPeripheralBaseChain, CopiesShareStatesAndStartIdleWithoutAChannel) {
  bool destroyed = false;
  StoredPeripheral device;
  ListeningPeripheral listener;
  device.AddListener(&listener);
  device.SetName("pdl");
  device.SetChannel(new TestChannel(&destroyed, 0), 1);
  device.EnterDocument();
  StoredPeripheral copy(device);
  EXPECT_FALSE(copy.IsInDocument());
  EXPECT_EQ(copy.GetChannel(), nullptr);
  EXPECT_EQ(copy.GetState(), device.GetState());
  EXPECT_EQ(copy.ListenerAt(0), &listener);
  EXPECT_FALSE(copy.IsSame(device)) << "modes differ";
  device.EnterIdle();
  EXPECT_TRUE(copy.IsSame(device));

  std::unique_ptr<GPeripheralBase> clone(static_cast<GPeripheralBase*>(device.Clone()));
  EXPECT_NE(clone->GetState(), device.GetState());
  EXPECT_NE(clone->GetConfiguration(), device.GetConfiguration());
  EXPECT_TRUE(clone->IsSame(device));
  EXPECT_EQ(clone->GetState()->References(), 1u);

  // Both channels report to the same flag, but the device's own channel stays alive through the
  // assignment. The flag can therefore only have been set by the channel that the copy owned and
  // had to give up.
  copy.SetChannel(new TestChannel(&destroyed, 0), 1);
  copy = device;
  EXPECT_TRUE(destroyed) << "the channel the target owned";
  EXPECT_EQ(copy.GetChannel(), nullptr);
  EXPECT_NE(device.GetChannel(), nullptr);
}

std::vector<unsigned char> Save(const GObjectBase& object) {
  // The 16 spare bytes let an object that writes slightly more than it announced finish the save.
  // The excess then shows as a size difference in the test and not as a failed write.
  std::vector<unsigned char> buffer(object.recursiveStoreSize() + 16);
  GStreamWriter writer(buffer.data(), buffer.size(), kStreamPortable);
  *writer.GetStream() << &object;
  buffer.resize(writer.GetPosition());
  return buffer;
}

std::unique_ptr<StoredPeripheral> Restore(const std::vector<unsigned char>& bytes, bool* ok) {
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  // Starting from null means that a read that delivers no object yields an empty result. An object
  // of another class becomes null in the cast below, too.
  GObjectBase* restored = nullptr;
  *reader.GetStream() >> restored;
  *ok = reader.GetStream()->good();
  return std::unique_ptr<StoredPeripheral>(dynamic_cast<StoredPeripheral*>(restored));
}

TEST(GPeripheralBasePersistence, RoundTripKeepsStatesListenersAndAddOnValues) {
  const GClassRegistration registration(&StoredPeripheral::Create, StoredPeripheral::kTestClassId,
                                        "StoredPeripheral");
  // The listener is the composite that holds the peripheral, stored around it.
  GPeripheralComposite parent;
  auto* device = new StoredPeripheral;
  device->SetName("printer");
  device->SetDefaultState(StateWith(0, {new GValueAttribute(4, 300)}));
  device->SetState(StateWith(0, {new GStringAttribute("A4", 301)}));
  auto* configuration = new GConfiguration(198);
  configuration->AddChild(new GValueAttribute(1, 112));
  device->SetConfiguration(configuration);
  // The device is saved in document mode, so that finding the restored one idle proves the mode is
  // not carried over.
  device->EnterDocument();
  device->GetStateFor(AttributeId::kGraphicsState);
  // Adding the child registers the composite as its listener. The stored graph therefore holds a
  // cycle, from parent to child and back, which the restore has to close again.
  parent.AddChild(device);
  ASSERT_EQ(device->ListenerCount(), 1u);

  // The buffer has exactly the announced size. Too small an announcement would fail the write, and
  // too large a one would fail the position check.
  std::vector<unsigned char> bytes(parent.recursiveStoreSize());
  {
    GStreamWriter writer(bytes.data(), bytes.size(), kStreamPortable);
    *writer.GetStream() << &parent;
    ASSERT_TRUE(writer.GetStream()->good());
    ASSERT_EQ(writer.GetPosition(), bytes.size());
  }
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  GObjectBase* object = nullptr;
  *reader.GetStream() >> object;
  ASSERT_TRUE(reader.GetStream()->good());
  std::unique_ptr<GObjectBase> restoredParent(object);
  auto* composite = dynamic_cast<GPeripheralComposite*>(restoredParent.get());
  ASSERT_NE(composite, nullptr);
  ASSERT_EQ(composite->ConfiguredChildren().Entries(), 1u);
  auto* restored =
      dynamic_cast<StoredPeripheral*>(composite->ConfiguredChildren().Children().At(0).Get());
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetName(), RWCString("printer"));
  EXPECT_TRUE(restored->GetDefaultState()->IsSame(*device->GetDefaultState()));
  EXPECT_TRUE(restored->GetState()->IsSame(*device->GetState()));
  EXPECT_TRUE(restored->GetConfiguration()->IsSame(*device->GetConfiguration()));
  EXPECT_FALSE(restored->IsInDocument()) << "restored idle";
  ASSERT_EQ(restored->ListenerCount(), 1u);
  // The listener is the composite that was just read back, not the one that was saved: the link
  // was resolved inside the restored graph.
  EXPECT_EQ(restored->ListenerAt(0), composite);
  EXPECT_EQ(restored->GetAddOnListId(), StoredPeripheral::kDefaultAddOnListId);
  EXPECT_EQ(restored->GetAddOnKind(), StoredPeripheral::kDefaultAddOnKind);
  EXPECT_EQ(restored->GetAddOnMode(), StoredPeripheral::kNoAddOns);
}

// The save itself succeeds and has the announced size. Only reading fails, because the listener
// cannot be found among the restored objects, and then no device is returned.
TEST(GPeripheralBasePersistence, ListenerOutsideTheStoredGraphFailsTheRestore) {
  const GClassRegistration registration(&StoredPeripheral::Create, StoredPeripheral::kTestClassId,
                                        "StoredPeripheral");
  StoredPeripheral outsider;
  StoredPeripheral device;
  device.AddListener(&outsider);
  const auto bytes = Save(device);
  EXPECT_EQ(bytes.size(), device.recursiveStoreSize());
  bool ok = true;
  EXPECT_EQ(Restore(bytes, &ok), nullptr);
  EXPECT_FALSE(ok);
}

TEST(GPeripheralBasePersistence, BadListenerBlocksFailTheStream) {
  const GClassRegistration registration(&StoredPeripheral::Create, StoredPeripheral::kTestClassId,
                                        "StoredPeripheral");
  StoredPeripheral listener;
  StoredPeripheral device;
  device.AddListener(&listener);
  const auto bytes = Save(device);
  // The listener block follows the attribute level (4 + 12 + 8), the
  // version word (4) and the three states.
  const size_t marker = 4 + 12 + 8 + 4 + device.GetDefaultState()->recursiveStoreSize() +
                        device.GetState()->recursiveStoreSize() +
                        device.GetConfiguration()->recursiveStoreSize();
  // The parts before the states add up to 28 bytes, and the listener block starts after the three
  // states. Checking for the marker first makes a change of layout fail here, and keeps the rows
  // below from damaging some unrelated byte.
  ASSERT_EQ(bytes[marker], ':');
  struct Damage {
    const char* name;
    size_t offset;
    unsigned char value;
  };
  const std::vector<Damage> damages = {
      {"a reference to an earlier list", marker, '@'},
      {"an unknown marker", marker, 'x'},
      {"a count beyond the input", marker + 4, 0x7F},
      {"a damaged listener entry", marker + 5, 0},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    // Each row damages a new copy of the good bytes, so a failure can only come from that row's
    // single changed byte.
    auto damaged = bytes;
    damaged[damage.offset] = damage.value;
    bool ok = true;
    EXPECT_EQ(Restore(damaged, &ok), nullptr);
    EXPECT_FALSE(ok);
  }
}

TEST(GPeripheralBasePersistence, AnotherVersionWordKeepsTheFields) {
  StoredPeripheral stored;
  stored.SetName("stored");
  auto bytes = Save(stored);
  // Tag and class ID (4), root (12), attribute level (8): this level's word.
  ASSERT_EQ(bytes[24], 1);
  bytes[24] = 2;
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  RWvistream& stream = *reader.GetStream();
  uint16_t tag = 0;
  RWClassID classId = 0;
  // Reading the tag and the class ID by hand takes off the first 4 bytes, which leaves the stream
  // where restoreGuts starts. Restoring into an existing object this way needs no factory, and it
  // lets the test see which of its old fields survive an unfamiliar version word.
  stream >> tag >> classId;
  StoredPeripheral target;
  target.SetName("kept");
  GState* state = target.GetState();
  target.restoreGuts(stream);
  EXPECT_EQ(target.GetName(), RWCString("kept"));
  EXPECT_EQ(target.GetState(), state);
}

}  // namespace
