// Device states and configurations: the one-child-per-slot rule of
// SetAttribute, the merge (Assign) with its changed flags and recursion into
// sub-states, and the configuration's duplicate rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "device/GAttributeIds.h"
#include "device/GCapabilities.h"
#include "device/GConfiguration.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GCountedPtr.h"
#include "rw/RWFile.h"

namespace {

int16_t ValueAt(const GAttributeComposite& state, uint32_t index) {
  return dynamic_cast<const GValueAttribute&>(*state.Children().At(index)).GetValue();
}

TEST(GStateSetAttribute, KeepsOneChildPerClassAndAttributeId) {
  GState state(AttributeId::kPeripheralState);
  auto* first = new GValueAttribute(2, 101);
  state.SetAttribute(first);
  state.SetAttribute(new GValueAttribute(7, 102));
  first->ClearChanged();

  state.SetAttribute(new GValueAttribute(2, 101));  // equal: the old one stays, flag as it was
  EXPECT_EQ(state.Children().At(0).Get(), first);
  EXPECT_FALSE(first->IsChanged());

  state.SetAttribute(first);  // the very object again: nothing happens, it stays alive
  EXPECT_EQ(state.Entries(), 2u);
  EXPECT_EQ(first->References(), 1u);

  auto* third = new GValueAttribute(3, 101);
  state.SetAttribute(third);  // different: takes the same position
  EXPECT_EQ(state.Children().At(0).Get(), third);
  EXPECT_EQ(ValueAt(state, 1), 7);

  state.SetAttribute(new GStringAttribute("x", 101));  // other class: a second child
  EXPECT_EQ(state.Entries(), 3u);
  state.SetAttribute(nullptr);
  EXPECT_EQ(state.Entries(), 3u);
}

// Target and source states with ID 243, each holding a 244 sub-state.
class StateMerge : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* graphics = new GState(AttributeId::kGraphicsState);
    graphics->SetAttribute(new GValueAttribute(1, 160));
    graphics->SetAttribute(new GValueAttribute(1, 166));
    target.SetAttribute(graphics);
    target.SetAttribute(new GValueAttribute(0, AttributeId::kCopies));
    target.ClearAllChanged();
    graphics->ClearAllChanged();
    targetGraphics = graphics;
  }
  GState target{AttributeId::kPeripheralState};
  GState* targetGraphics = nullptr;
};

TEST_F(StateMerge, SameIdMergesChildByChildAndIntoSubStates) {
  GState source(AttributeId::kPeripheralState);
  auto* sourceGraphics = new GState(AttributeId::kGraphicsState);
  auto* equalPen = new GValueAttribute(1, 160);
  auto* newCap = new GValueAttribute(2, 166);
  sourceGraphics->SetAttribute(equalPen);
  sourceGraphics->SetAttribute(newCap);
  source.SetAttribute(sourceGraphics);
  auto* duplex = new GValueAttribute(AttributeId::kDuplexLongEdge, AttributeId::kDuplex);
  source.SetAttribute(duplex);
  source.ClearAllChanged();
  sourceGraphics->ClearAllChanged();

  EXPECT_EQ(target.Assign(&source), 1);
  ASSERT_EQ(target.Entries(), 3u);
  EXPECT_EQ(target.Children().At(0).Get(), targetGraphics);     // merged into, not replaced
  EXPECT_NE(targetGraphics->Children().At(0).Get(), equalPen);  // equal: unchanged
  EXPECT_EQ(targetGraphics->Children().At(1).Get(), newCap);    // different: shared in place
  EXPECT_EQ(target.Children().At(2).Get(), duplex);             // absent: appended, shared
  // Merged children are shared: their flags are set in both states.
  EXPECT_TRUE(newCap->IsChanged());
  EXPECT_TRUE(duplex->IsChanged());
  EXPECT_EQ(duplex->References(), 2u);
  EXPECT_FALSE(dynamic_cast<GAttributeBase&>(*targetGraphics->FindById(160)).IsChanged());

  EXPECT_EQ(target.Assign(&source), 0);  // everything already equal
}

TEST_F(StateMerge, AnotherIdIsMergedAsOneAttribute) {
  GCountedPtr page(new GState(AttributeId::kPageState));
  auto& pageState = static_cast<GState&>(*page);
  pageState.ClearChanged();
  EXPECT_EQ(target.Assign(&pageState), 1);
  ASSERT_EQ(target.Entries(), 3u);
  EXPECT_EQ(target.Children().At(2).Get(), &pageState);
  EXPECT_TRUE(pageState.IsChanged());

  // An equal attribute merged in is left to its caller, alive and unshared.
  GValueAttribute equal(0, AttributeId::kCopies);
  EXPECT_EQ(target.Assign(&equal), 0);
  EXPECT_EQ(equal.References(), 0u);
  EXPECT_NE(target.FindById(AttributeId::kCopies), &equal);

  GCountedPtr different(new GValueAttribute(4, AttributeId::kCopies));
  EXPECT_EQ(target.Assign(static_cast<GAttributeBase*>(different.Get())), 1);
  EXPECT_EQ(target.Children().At(1).Get(), different.Get());
  EXPECT_EQ(different->References(), 2u);
}

TEST(GConfigurationAddChild, RefusesEqualObjectsButNotNestedConfigurations) {
  GConfiguration configuration(AttributeId::kConfiguration);
  auto* first = new GValueAttribute(1, 5);
  configuration.AddChild(first);
  configuration.AddChild(new GValueAttribute(1, 5));  // equal: deleted
  EXPECT_EQ(configuration.Entries(), 1u);
  configuration.AddChild(first);  // already held: stays
  EXPECT_EQ(configuration.Entries(), 1u);
  EXPECT_EQ(first->References(), 1u);
  configuration.AddChild(new GValueAttribute(2, 5));
  EXPECT_EQ(configuration.Entries(), 2u);
  configuration.AddChild(new GConfiguration(3));
  configuration.AddChild(new GConfiguration(3));  // configurations are never refused
  EXPECT_EQ(configuration.Entries(), 4u);
  configuration.AddChild(new GCapabilities(9, 4, 1));
  EXPECT_NE(configuration.FindById(9), nullptr);
}

TEST(GStateRestore, ARecordFileGivesBackATypedStateAndRefusesOtherClasses) {
  const std::string path =
      (std::filesystem::path(::testing::TempDir()) / "GStateRestore.rwf").string();
  GState state(AttributeId::kPageState);
  state.SetAttribute(new GValueAttribute(90, AttributeId::kOrientation));
  GValueAttribute notAState(1, 2);
  {
    RWFile file(path.c_str(), "wb+");
    ASSERT_TRUE(file.isValid());
    file << &state;
    file << &notAState;
  }
  RWFile file(path.c_str(), "rb");
  GState* restored = nullptr;
  file >> restored;
  std::unique_ptr<GState> owned(restored);
  ASSERT_NE(owned, nullptr);
  EXPECT_TRUE(owned->IsSame(state));
  GState* wrongClass = nullptr;
  file >> wrongClass;
  EXPECT_EQ(wrongClass, nullptr);
  EXPECT_TRUE(file.Error());
  std::filesystem::remove(path);
}

}  // namespace
