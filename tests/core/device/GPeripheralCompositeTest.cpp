// The peripheral composite: the walk of a command along the children, the
// document start and end with add-on proxies, the reported configuration,
// the page-handling answers, and a tree saved and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GConfiguration.h"
#include "device/GPeripheralComposite.h"
#include "device/GPeripheralProxy.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GStreamWrappers.h"
#include "graphics/GControlCommands.h"
#include "graphics/GDocumentCommandBase.h"
#include "tests/core/device/TestAddonProbe.h"

namespace {

// The composite looks for its add-on names under this ID, so the constructor argument and the list
// placed in the configuration have to use the same one.
constexpr int32_t kAddOnListId = GPeripheralBase::kDefaultAddOnListId;

// A child that logs "<name> <class ID>" for each command it is handed and
// answers as it is told.
class ChainPeripheral : public GPeripheralBase {
 public:
  // These are the three answers the walk tells apart: the command itself, a new no-op, or a new
  // error that wraps the command.
  enum class Reply { kPass, kNoCommand, kError };

  // The log is borrowed and shared by the children of a test, so their entries interleave in call
  // order. It has to outlive them, which is why the tests declare it before the composite.
  ChainPeripheral(const char* name, std::vector<std::string>* log) : log_(log) { SetName(name); }

  GCommandBase* ProcessCommand(GCommandBase* command) override {
    // The entry is written before the child decides its answer, so a child that answers with an
    // error or a no-op still shows up as visited.
    log_->push_back(std::string(GetName().data()) + " " + std::to_string(command->isA()));
    const bool start = command->isA() == ClassId::GDocumentStart;
    // Disabling happens while the document start is being handled. The child still logs and
    // answers this command, and only later ones pass it by.
    if (start && disablesItselfAtStart) Disable();
    // A document start gets its own answer and anything else gets the page answer. An error passed
    // along during the start is not a document start by class, so the page answer applies to it.
    switch (start ? startReply : pageReply) {
      case Reply::kPass:
        return command;
      case Reply::kNoCommand:
        return new GNoCommand;
      case Reply::kError:
        return new GErrorCommand(9, command, 0);
    }
    return command;
  }
  int QueryPageHandling() override { return handlesPages; }
  // The arguments are ignored, which is what allows the page-handling test to pass null states.
  GScalePair GetPageScale(GState*, GState*, int32_t, int32_t*) override { return scale; }
  int GetPageHandlingFlags() override { return flags; }

  Reply startReply = Reply::kPass;
  Reply pageReply = Reply::kPass;
  bool disablesItselfAtStart = false;
  int handlesPages = 1;
  GScalePair scale;
  int flags = 0;

 private:
  std::vector<std::string>* log_;
};

// Passes `command` (held by the caller) and keeps whatever comes back.
GCountedPtr Pass(GPeripheralComposite& composite, const GCountedPtr& command) {
  // When the composite returns the command it was given, the caller's pointer and this one share
  // it through the count. When it returns a new object, this pointer is what keeps that object
  // until it is released.
  return GCountedPtr(composite.ProcessCommand(static_cast<GCommandBase*>(command.Get())));
}

std::vector<std::string> Names(const MPersistentComposite& list) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < list.Children().Count(); ++i) {
    const GObjectBase* child = list.Children().At(i).Get();
    // Proxies are told apart by class and listed under a fixed word, so the tests can check their
    // position without relying on a name. The cast in the other branch holds because a peripheral
    // composite accepts only peripherals.
    if (child->isA() == ClassId::GPeripheralProxy) {
      names.push_back("proxy");
    } else {
      names.push_back(static_cast<const GPeripheralBase*>(child)->GetName().data());
    }
  }
  return names;
}

// A child can be out of action from three points on: before the document start, during it, or
// after it. The walk treats them differently, so each has its own switch.
struct ChildSetup {
  bool enabledAtStart = true;
  bool disablesItselfAtStart = false;
  bool disabledAfterStart = false;
  ChainPeripheral::Reply startReply = ChainPeripheral::Reply::kPass;
  ChainPeripheral::Reply pageReply = ChainPeripheral::Reply::kPass;
};

// One case covers a document start and then one ordinary command: the visits logged for each, and
// the class of what the ordinary command finally returned.
struct WalkCase {
  const char* name;
  ChildSetup a, b, c;
  std::vector<std::string> startLog;
  std::vector<std::string> pageLog;
  RWClassID pageResult;
};

// The list of active children is fixed at the document start, and later commands walk that list
// and skip children disabled since. In the logs, 705 is the document start, 712 the null command
// and 714 an error. In the last case A answers the start with an error, so B and C are handed 714
// but still join the document and see the next 712.
TEST(GPeripheralCompositeWalk, EachEnabledChildInTurnUntilANoCommandOrError) {
  using Reply = ChainPeripheral::Reply;
  const std::vector<WalkCase> cases = {
      {"every child in order",
       {},
       {},
       {},
       {"A 705", "B 705", "C 705"},
       {"A 712", "B 712", "C 712"},
       ClassId::GNullCommand},
      {"a child disabled at the start stays out of the document, enabled or not",
       {},
       {.enabledAtStart = false},
       {},
       {"A 705", "C 705"},
       {"A 712", "C 712"},
       ClassId::GNullCommand},
      {"a child that disables itself at the start leaves the document",
       {},
       {.disablesItselfAtStart = true},
       {},
       {"A 705", "B 705", "C 705"},
       {"A 712", "C 712"},
       ClassId::GNullCommand},
      {"a child disabled during the document is skipped",
       {},
       {.disabledAfterStart = true},
       {},
       {"A 705", "B 705", "C 705"},
       {"A 712", "C 712"},
       ClassId::GNullCommand},
      {"a no-command from the first child reaches no other",
       {.pageReply = Reply::kNoCommand},
       {},
       {},
       {"A 705", "B 705", "C 705"},
       {"A 712"},
       ClassId::GNoCommand},
      {"an error from the second child stops the walk",
       {},
       {.pageReply = Reply::kError},
       {},
       {"A 705", "B 705", "C 705"},
       {"A 712", "B 712"},
       ClassId::GErrorCommand},
      {"an error does not stop the document start",
       {.startReply = Reply::kError},
       {},
       {},
       {"A 705", "B 714", "C 714"},
       {"A 712", "B 712", "C 712"},
       ClassId::GNullCommand},
  };
  for (const WalkCase& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<std::string> log;
    GPeripheralComposite composite;
    std::vector<ChainPeripheral*> children;
    for (const auto& [name, setup] :
         {std::pair{"A", test.a}, std::pair{"B", test.b}, std::pair{"C", test.c}}) {
      auto* child = new ChainPeripheral(name, &log);
      // This has to happen before the document start below, since that is when the composite
      // decides which children take part.
      if (!setup.enabledAtStart) child->Disable();
      child->disablesItselfAtStart = setup.disablesItselfAtStart;
      child->startReply = setup.startReply;
      child->pageReply = setup.pageReply;
      composite.AddChild(child);
      // These are plain pointers for changing the children later. The composite owns them from
      // AddChild on.
      children.push_back(child);
    }

    Pass(composite, GCountedPtr(new GDocumentStart));
    EXPECT_EQ(log, test.startLog);
    const ChildSetup* setups[] = {&test.a, &test.b, &test.c};
    for (size_t i = 0; i < children.size(); ++i) {
      if (setups[i]->disabledAfterStart) {
        children[i]->Disable();
      } else {
        // Children that were disabled at the start are enabled here on purpose. B in the second
        // case is then enabled but still absent from the page log, which shows that enabling a
        // child during a document does not bring it in.
        children[i]->Enable();
      }
    }
    // The start entries are dropped so that the next comparison sees the ordinary command alone.
    log.clear();
    const GCountedPtr command(new GNullCommand);
    const GCountedPtr result = Pass(composite, command);
    EXPECT_EQ(log, test.pageLog);
    ASSERT_FALSE(result.IsEmpty());
    EXPECT_EQ(result->isA(), test.pageResult);
  }
}

// The active list is filled by the document start and emptied by the document end, while the
// configured children stay. A command outside a document therefore reaches no child, even an
// enabled one.
TEST(GPeripheralCompositeWalk, DocumentEndEmptiesTheActiveList) {
  std::vector<std::string> log;
  GPeripheralComposite composite;
  composite.AddChild(new ChainPeripheral("A", &log));
  Pass(composite, GCountedPtr(new GDocumentStart));
  EXPECT_EQ(composite.ActiveChildren().Entries(), 1u);
  Pass(composite, GCountedPtr(new GDocumentEnd));
  EXPECT_EQ(composite.ActiveChildren().Entries(), 0u);
  log.clear();
  Pass(composite, GCountedPtr(new GNullCommand));
  EXPECT_TRUE(log.empty()) << "outside a document no child is active";
  EXPECT_EQ(composite.ProcessCommand(nullptr), nullptr);
}

// A composite with the add-on list `names` in its own configuration and two
// children, A and B.
std::unique_ptr<GPeripheralComposite> MakeAddOnComposite(int32_t kind, int32_t mode,
                                                         const std::vector<const char*>& names,
                                                         std::vector<std::string>* log) {
  auto composite = std::make_unique<GPeripheralComposite>("Chain", nullptr, nullptr, 0,
                                                          kAddOnListId, kind, mode);
  // The names sit one level down: the configuration holds a composite under the add-on list ID,
  // and its string attributes are the library names in load order. This has to be in place before
  // the document start, which reads it.
  auto* configuration = new GConfiguration(198);
  auto* list = new GAttributeComposite(kAddOnListId);
  for (const char* name : names) list->AddChild(new GStringAttribute(name, 0));
  configuration->AddChild(list);
  composite->SetConfiguration(configuration);
  composite->AddChild(new ChainPeripheral("A", log));
  composite->AddChild(new ChainPeripheral("B", log));
  return composite;
}

// At the document start a proxy is made for each library that can be loaded and placed ahead of
// the ordinary children. The document end or a job abort passes through the proxy first and then
// removes it, so the add-on sees the closing command before it is destroyed.
TEST(GPeripheralCompositeAddOns, LibraryLoadsAtDocumentStartAndIsDroppedAtItsEnd) {
  TestAddonProbe probe;
  ASSERT_TRUE(probe.Loaded());
  using Counts = TestAddonProbe::Counts;
  struct EndCase {
    const char* name;
    // The command is made by a function and not stored, so each round passes a new object.
    GCommandBase* (*make)();
  };
  const EndCase ends[] = {
      {"document end", []() -> GCommandBase* { return new GDocumentEnd; }},
      {"job abort", []() -> GCommandBase* { return new GJobAbort; }},
  };
  for (const EndCase& end : ends) {
    SCOPED_TRACE(end.name);
    std::vector<std::string> log;
    // Only the second library exists: the first name gives no proxy.
    auto composite =
        MakeAddOnComposite(GPeripheralProxy::kKindGeneric, GPeripheralProxy::kLoadAtConstruction,
                           {"zrmissing.so", TestAddonProbe::kLibraryNarrow}, &log);
    // The library's counters keep running across rounds and tests, so only differences from this
    // reading mean anything.
    const Counts before = probe.Read();

    Pass(*composite, GCountedPtr(new GDocumentStart));
    EXPECT_EQ(Names(composite->ConfiguredChildren()),
              (std::vector<std::string>{"proxy", "A", "B"}));
    EXPECT_EQ(Names(composite->ActiveChildren()), (std::vector<std::string>{"proxy", "A", "B"}));
    // This pointer must not be used after the closing command below, which removes the proxy from
    // the composite.
    auto* proxy =
        static_cast<GPeripheralProxy*>(composite->ConfiguredChildren().Children().At(0).Get());
    EXPECT_TRUE(proxy->HasAddon());
    EXPECT_TRUE(proxy->GetLibrary().IsLoaded());
    EXPECT_EQ(proxy->ListenerAt(0), composite.get());
    EXPECT_EQ(probe.Read() - before, (Counts{1, 0, 1, 0})) << "made, and handed the start";
    // The ordinary children receive the document start itself, so having a proxy in front of them
    // does not change what they see.
    EXPECT_EQ(log, (std::vector<std::string>{"A 705", "B 705"}));

    Pass(*composite, GCountedPtr(new GNullCommand));
    EXPECT_EQ((probe.Read() - before).processed, 2u);

    Pass(*composite, GCountedPtr(end.make()));
    EXPECT_EQ(Names(composite->ConfiguredChildren()), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(composite->ActiveChildren().Entries(), 0u);
    // Three commands were processed in all: the start, the null command and the closing one. One
    // add-on was made and one destroyed.
    EXPECT_EQ(probe.Read() - before, (Counts{1, 1, 3, 0})) << "destroyed at the end";
  }
}

// A proxy earns its place only if it holds an add-on right after it is made. Mode 0 loads one per
// command, mode 2 loads none, and the last two kinds find no entry points, so in those rows the
// children stay as they were. A proxy that was kept is still removed at the document end.
TEST(GPeripheralCompositeAddOns, OnlyProxiesHoldingAnAddOnAreKept) {
  TestAddonProbe probe;
  ASSERT_TRUE(probe.Loaded());
  struct ModeCase {
    const char* name;
    int32_t kind;
    int32_t mode;
    std::vector<std::string> configured;
  };
  const std::vector<ModeCase> cases = {
      {"mode 1 creates the add-on with the proxy",
       GPeripheralProxy::kKindPostScript,
       1,
       {"proxy", "A", "B"}},
      {"mode 0 holds no add-on between commands", GPeripheralProxy::kKindGeneric, 0, {"A", "B"}},
      {"mode 2 takes no add-ons", GPeripheralProxy::kKindGeneric, 2, {"A", "B"}},
      {"the library has no PJL entries", GPeripheralProxy::kKindPjl, 1, {"A", "B"}},
      {"kind 6 names no entries", GPeripheralBase::kDefaultAddOnKind, 1, {"A", "B"}},
  };
  for (const ModeCase& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<std::string> log;
    const TestAddonProbe::Counts before = probe.Read();
    {
      auto composite =
          MakeAddOnComposite(test.kind, test.mode, {TestAddonProbe::kLibraryNarrow}, &log);
      // The document is opened and closed directly, without a command, so the probe's counts here
      // come from making add-ons and not from handing them work.
      composite->BeginDocument();
      EXPECT_EQ(Names(composite->ConfiguredChildren()), test.configured);
      composite->EndDocument();
      EXPECT_EQ(Names(composite->ConfiguredChildren()), (std::vector<std::string>{"A", "B"}));
    }
    // The composite has left its scope by now, so an add-on that lived until its destruction has
    // been counted as well.
    const TestAddonProbe::Counts made = probe.Read() - before;
    EXPECT_EQ(made.created, made.destroyed) << "every add-on made is destroyed";
  }
}

// A composite reports its own configuration first and then what each child reports, as shared
// objects and not copies. Nesting follows from that: the root lists the inner composite's reported
// configuration, which in turn contains the leaf's.
TEST(GPeripheralCompositeConfiguration, ReportsOwnThenChildrenAndTellsListeners) {
  std::vector<std::string> log;
  GPeripheralComposite root;
  auto* inner = new GPeripheralComposite;
  auto* leaf = new ChainPeripheral("leaf", &log);
  root.AddChild(inner);
  inner->AddChild(leaf);

  const GCountedPtrVector& reported = root.GetConfiguration()->Children();
  ASSERT_EQ(reported.Count(), 2u);
  EXPECT_EQ(reported.At(0).Get(), root.GetOwnConfiguration());
  EXPECT_EQ(reported.At(1).Get(), inner->GetConfiguration());

  // A change deep in the tree reaches the root through the listener links.
  auto* marked = new GConfiguration(198);
  marked->AddChild(new GValueAttribute(1, 4711));
  // The leaf tells the inner composite, which renews its report and tells the root. The
  // configuration is fetched again below for that reason; the reference taken earlier belongs to
  // the report from before the change.
  leaf->SetConfiguration(marked);
  EXPECT_NE(root.GetConfiguration()->FindById(4711), nullptr);

  // Removing hands the child to the caller, drops the parent from its listeners and renews the
  // reports up to the root, so the leaf's marker can no longer be found there.
  std::unique_ptr<GObjectBase> removed(inner->RemoveChild(leaf));
  EXPECT_EQ(removed.get(), leaf) << "the list held the last reference";
  EXPECT_EQ(leaf->ListenerCount(), 0u);
  EXPECT_EQ(root.GetConfiguration()->FindById(4711), nullptr);
  EXPECT_EQ(inner->RemoveChild(leaf), nullptr) << "no longer a child";

  // The test holds the value, so the refusal can be observed. The composite neither lists it nor
  // keeps a reference, and the count is 1 again.
  const GCountedPtr value(new GValueAttribute(1, 5));
  root.AddChild(value.Get());
  EXPECT_EQ(root.Entries(), 1u) << "only peripherals are taken";
  EXPECT_EQ(value->References(), 1u) << "a refused object someone shares stays";

  GConfiguration* own = root.GetOwnConfiguration();
  std::unique_ptr<GConfiguration> taken(root.TakeConfiguration());
  // The object itself is handed over although the reported configuration listed it too. The
  // composite puts a new one in its place and at the head of the report, so the two stay in step.
  EXPECT_EQ(taken.get(), own) << "handed over itself, not a copy";
  EXPECT_NE(root.GetOwnConfiguration(), own);
  EXPECT_EQ(root.GetConfiguration()->Children().At(0).Get(), root.GetOwnConfiguration());
}

// The three answers combine the children in different ways. Page handling is 0 as soon as one
// child answers 0, disabled or not. Scales are multiplied and flags joined over the enabled
// children: 0.5 x 2.0 gives 1.0, 2.0 x 0.25 gives 0.5, and 0x1 with 0x4 gives 0x5, while the
// disabled child's 9.0 and 0x10 are left out.
TEST(GPeripheralCompositePageHandling, AnswersFromTheChildren) {
  struct Child {
    bool enabled;
    int handlesPages;
    GScalePair scale;
    int flags;
  };
  // Zero times NaN is NaN, so a walk that went on after the scale reached zero would spoil the
  // result. The exact zeros in the last row prove that the second child was not asked.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct PageCase {
    const char* name;
    std::vector<Child> children;
    int handlesPages;
    GScalePair scale;
    int flags;
  };
  const std::vector<PageCase> cases = {
      {"no children", {}, 1, GScalePair(1.0f, 1.0f), 0},
      {"a disabled child counts only for page handling",
       {{true, 1, GScalePair(0.5f, 2.0f), 0x1},
        {true, 1, GScalePair(2.0f, 0.25f), 0x4},
        {false, 0, GScalePair(9.0f, 9.0f), 0x10}},
       0,
       GScalePair(1.0f, 0.5f),
       0x5},
      {"the scale stops once both factors are zero",
       {{true, 1, GScalePair(0.0f, 0.0f), 0}, {true, 1, GScalePair(nan, nan), 0}},
       1,
       GScalePair(0.0f, 0.0f),
       0},
  };
  for (const PageCase& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<std::string> log;
    GPeripheralComposite composite;
    for (const Child& setup : test.children) {
      auto* child = new ChainPeripheral("c", &log);
      if (!setup.enabled) child->Disable();
      child->handlesPages = setup.handlesPages;
      child->scale = setup.scale;
      child->flags = setup.flags;
      composite.AddChild(child);
    }
    EXPECT_EQ(composite.QueryPageHandling(), test.handlesPages);
    EXPECT_EQ(composite.GetPageScale(nullptr, nullptr, 1, nullptr), test.scale);
    EXPECT_EQ(composite.GetPageHandlingFlags(), test.flags);
  }
}

TEST(GPeripheralCompositeLifecycle, ResetReturnsToTheOwnDefaultState) {
  std::vector<std::string> log;
  GPeripheralComposite composite;
  auto* child = new ChainPeripheral("c", &log);
  composite.AddChild(child);
  auto* defaults = new GState;
  defaults->SetAttribute(new GValueAttribute(3, 291));
  composite.SetDefaultState(defaults);
  // The working state is made empty and so different from the defaults. Without this, the
  // comparison after the reset could hold even if Reset did nothing.
  composite.SetState(new GState);
  child->Disable();

  composite.Reset();
  EXPECT_TRUE(child->IsEnabled()) << "children are reset";
  EXPECT_EQ(composite.GetDefaultState(), defaults);
  // The own state is equal in content but a separate object, so later changes to it do not alter
  // the defaults that the next reset returns to.
  EXPECT_NE(composite.GetOwnState(), defaults);
  EXPECT_TRUE(composite.GetOwnState()->IsSame(*defaults));
  EXPECT_TRUE(composite.GetState()->IsSame(*defaults));
}

// root -> [inner -> [leaf composite], proxy]
std::unique_ptr<GPeripheralComposite> MakeTree() {
  auto root = std::make_unique<GPeripheralComposite>("root", nullptr, nullptr, 353, 64, 6, 2);
  // The inner composite gets its leaf before it joins the root, so links made at both levels are
  // covered. The leaf is itself a composite, which gives the searches a match of the same class at
  // two depths.
  auto* inner = new GPeripheralComposite("inner", nullptr, nullptr, 1, 64, 6, 2);
  inner->AddChild(new GPeripheralComposite("leaf", nullptr, nullptr, 2, 64, 6, 2));
  root->AddChild(inner);
  root->AddChild(new GPeripheralProxy(u"zraddon.so", GPeripheralProxy::kKindPcl, 2));
  return root;
}

// Each child of `composite`, recursively, lists exactly its parent.
void ExpectLinkedToParents(const GPeripheralComposite& composite) {
  for (uint32_t i = 0; i < composite.Entries(); ++i) {
    auto* child =
        static_cast<GPeripheralBase*>(composite.ConfiguredChildren().Children().At(i).Get());
    // A fatal failure leaves only this call, so the caller goes on with its next check. The count
    // is tested first because a child linked twice, or to its old parent as well, would otherwise
    // pass on its first listener.
    ASSERT_EQ(child->ListenerCount(), 1u) << child->GetName().data();
    EXPECT_EQ(child->ListenerAt(0), &composite) << child->GetName().data();
    if (auto* nested = dynamic_cast<GPeripheralComposite*>(child)) ExpectLinkedToParents(*nested);
  }
}

TEST(GPeripheralCompositePersistence, ATreeReadsBackLinkedToItsNewParents) {
  const auto root = MakeTree();
  std::vector<unsigned char> buffer(root->recursiveStoreSize());
  GStreamWriter writer(buffer.data(), buffer.size(), kStreamPortable);
  *writer.GetStream() << root.get();
  ASSERT_TRUE(writer.GetStream()->good());
  EXPECT_EQ(writer.GetPosition(), buffer.size());
  // The saved tree is checked as well: if the save left the children without their parents, later
  // configuration changes would no longer reach the root.
  ExpectLinkedToParents(*root);  // put back after the save

  GStreamReader reader(buffer.data(), buffer.size(), kStreamPortable);
  GObjectBase* object = nullptr;
  *reader.GetStream() >> object;
  ASSERT_TRUE(reader.GetStream()->good());
  std::unique_ptr<GPeripheralComposite> restored(dynamic_cast<GPeripheralComposite*>(object));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(Names(restored->ConfiguredChildren()), (std::vector<std::string>{"inner", "proxy"}));
  ExpectLinkedToParents(*restored);
  auto* proxy =
      static_cast<GPeripheralProxy*>(restored->ConfiguredChildren().Children().At(1).Get());
  // The proxy comes back with its place in the tree but without loading its library, so reading a
  // stored tree does not by itself bring in add-on code.
  EXPECT_FALSE(proxy->GetLibrary().IsLoaded());

  // The restored links carry configuration changes up again.
  auto* leaf = static_cast<GPeripheralBase*>(restored->FindByClassId(ClassId::GPeripheralComposite)
                                                 ->FindByClassId(ClassId::GPeripheralComposite));
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->GetName(), RWCString("leaf"));
  auto* marked = new GConfiguration(198);
  marked->AddChild(new GValueAttribute(1, 4712));
  // The leaf is two levels down, so finding the marker at the root needs both restored links to
  // work.
  leaf->SetConfiguration(marked);
  EXPECT_NE(restored->GetConfiguration()->FindById(4712), nullptr);
}

TEST(GPeripheralCompositePersistence, CloneCopiesTheChildrenAndLinksThemToTheClone) {
  const auto root = MakeTree();
  std::unique_ptr<GPeripheralComposite> clone(dynamic_cast<GPeripheralComposite*>(root->Clone()));
  ASSERT_NE(clone, nullptr);
  ASSERT_EQ(clone->Entries(), 2u);
  EXPECT_NE(clone->ConfiguredChildren().Children().At(0).Get(),
            root->ConfiguredChildren().Children().At(0).Get());
  // Both trees are checked because cloning could go wrong in two ways: the new children might
  // still report to the original, or the original's children might be moved over to the clone.
  ExpectLinkedToParents(*clone);
  ExpectLinkedToParents(*root);
  EXPECT_NE(clone->GetOwnConfiguration(), root->GetOwnConfiguration());
}

// The finds go down through every peripheral composite, whichever way the
// tree was made (built, cloned, read back).
TEST(GPeripheralCompositeFinds, ReachIntoNestedCompositesOfBuiltClonedAndRestoredTrees) {
  // This is the ID that MakeTree gives the innermost composite, which the searches have to reach
  // through the inner one.
  constexpr int32_t kLeafId = 2;
  const auto root = MakeTree();

  std::vector<unsigned char> buffer(root->recursiveStoreSize());
  GStreamWriter writer(buffer.data(), buffer.size(), kStreamPortable);
  *writer.GetStream() << root.get();
  ASSERT_TRUE(writer.GetStream()->good());
  GStreamReader reader(buffer.data(), buffer.size(), kStreamPortable);
  GObjectBase* object = nullptr;
  *reader.GetStream() >> object;
  ASSERT_TRUE(reader.GetStream()->good());
  std::unique_ptr<GPeripheralComposite> restored(dynamic_cast<GPeripheralComposite*>(object));
  ASSERT_NE(restored, nullptr);
  std::unique_ptr<GPeripheralComposite> clone(dynamic_cast<GPeripheralComposite*>(root->Clone()));
  ASSERT_NE(clone, nullptr);

  const GObjectBase* builtLeaf = nullptr;
  // The built tree has to come first, because it supplies the leaf the other two are compared
  // with. A clone or a restored tree that returned the same leaf would be sharing children with
  // the original.
  for (GPeripheralComposite* tree : {root.get(), clone.get(), restored.get()}) {
    SCOPED_TRACE(tree == root.get() ? "built" : tree == clone.get() ? "cloned" : "restored");
    auto* leaf = dynamic_cast<GPeripheralBase*>(tree->FindById(kLeafId));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->GetName(), RWCString("leaf"));
    EXPECT_EQ(leaf->isA(), ClassId::GPeripheralComposite);
    if (tree == root.get()) {
      builtLeaf = leaf;
    } else {
      EXPECT_NE(leaf, builtLeaf);
    }
    // A search looks below the composite it is called on and does not return that composite
    // itself. From the tree it therefore yields the inner composite, although the root has the
    // same class, and from the inner one it yields the leaf.
    auto* inner = tree->FindByClassId(ClassId::GPeripheralComposite);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->FindByKind(ClassId::GPeripheralComposite), leaf);
  }
}

}  // namespace
