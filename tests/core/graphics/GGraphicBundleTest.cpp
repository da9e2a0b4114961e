// The graphic bundle: its fixed attribute ID, the seven kinds under their
// fixed IDs, replacement of a family member in place, take and get, copying
// and merging, application to a peripheral and the bundle's stored level.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "device/GValueAttribute.h"
#include "foundation/GCountedPtr.h"
#include "graphics/GGraphicBundle.h"
#include "rw/RWvstream.h"
#include "tests/core/graphics/FakeGraphicAttribute.h"

namespace {

using Setter = void (GGraphicBundle::*)(GGraphicAttributeBase*);
using Getter = GGraphicAttributeBase* (GGraphicBundle::*)();

// The IDs are the published ones, not the class's constants.
struct Kind {
  const char* name;
  // Attribute ID that the setter gives to a member, whatever ID the member had before.
  int32_t id;
  // Member function pointers let one loop drive the setter, take and get of every kind.
  Setter set;
  Getter take;
  Getter get;
};
const Kind kKinds[] = {
    {"brush", 154, &GGraphicBundle::SetBrush, &GGraphicBundle::TakeBrush,
     &GGraphicBundle::GetBrush},
    {"cap", 166, &GGraphicBundle::SetCap, &GGraphicBundle::TakeCap, &GGraphicBundle::GetCap},
    {"clip", 177, &GGraphicBundle::SetClip, &GGraphicBundle::TakeClip, &GGraphicBundle::GetClip},
    {"fill mode", 182, &GGraphicBundle::SetFillMode, &GGraphicBundle::TakeFillMode,
     &GGraphicBundle::GetFillMode},
    {"joint", 172, &GGraphicBundle::SetJoint, &GGraphicBundle::TakeJoint,
     &GGraphicBundle::GetJoint},
    {"pen", 160, &GGraphicBundle::SetPen, &GGraphicBundle::TakePen, &GGraphicBundle::GetPen},
    {"raster operation", 183, &GGraphicBundle::SetRasterOperation,
     &GGraphicBundle::TakeRasterOperation, &GGraphicBundle::GetRasterOperation},
};

// Class IDs for the fake attributes. The family decides whether a setter replaces a present member
// or adds another one.
constexpr RWClassID kPenFamily = 201;
constexpr RWClassID kBrushFamily = 251;
constexpr RWClassID kCapFamily = 301;
constexpr RWClassID kClipFamily = 756;

TEST(GGraphicBundle, AlwaysCarriesAttributeId244AndKnowsItsKind) {
  const GGraphicBundle plain;
  // The argument 77 does not become the attribute ID, which is 244 for this bundle too.
  const GGraphicBundle given(77);
  for (const GGraphicBundle* bundle : {&plain, &given}) {
    EXPECT_EQ(bundle->GetId(), 244);
    // A new bundle counts as changed even while empty, so tests that watch the flag clear it
    // first.
    EXPECT_TRUE(bundle->IsChanged());
    EXPECT_EQ(bundle->Entries(), 0u);
  }
  EXPECT_EQ(plain.isA(), 101);
  for (RWClassID id : {101, 758, 757, 753, 751}) EXPECT_TRUE(plain.IsKindOf(id)) << id;
  // 754 is an ancestor of the graphic attributes. A bundle holds such attributes but is not one of
  // them.
  for (RWClassID id : {754, 759, 760}) EXPECT_FALSE(plain.IsKindOf(id)) << id;
}

TEST(GGraphicBundle, EachKindLivesUnderItsFixedId) {
  GGraphicBundle bundle;
  std::vector<GGraphicAttributeBase*> given;
  // Each member comes in with attribute ID 9 and a family of its own.
  for (const Kind& kind : kKinds) {
    // A family for each member keeps one setter from replacing what another added. The common ID 9
    // shows that the setter writes the fixed one.
    given.push_back(new FakeGraphicAttribute(static_cast<RWClassID>(kind.id), kind.name, 0, 9));
    (bundle.*kind.set)(given.back());
  }
  ASSERT_EQ(bundle.Entries(), 7u);
  for (size_t i = 0; i < std::size(kKinds); ++i) {
    const Kind& kind = kKinds[i];
    SCOPED_TRACE(kind.name);
    EXPECT_EQ(bundle.Children().At(static_cast<uint32_t>(i)).Get(), given[i]);  // insertion order
    EXPECT_EQ(given[i]->GetId(), kind.id);
    EXPECT_EQ((bundle.*kind.get)(), given[i]);
  }
  for (size_t i = 0; i < std::size(kKinds); ++i) {
    const Kind& kind = kKinds[i];
    SCOPED_TRACE(kind.name);
    // The bundle held the last reference: the caller gets the object itself.
    std::unique_ptr<GGraphicAttributeBase> taken((bundle.*kind.take)());
    EXPECT_EQ(taken.get(), given[i]);
    // Take gives up the bundle's reference without deleting the object. With a count of 0 nothing
    // else holds it, so the caller must delete it.
    EXPECT_EQ(taken->References(), 0u);
    EXPECT_EQ((bundle.*kind.get)(), nullptr);
    EXPECT_EQ((bundle.*kind.take)(), nullptr);
    // The count falls by one per kind, from 6 after the first round to 0 after the last, and the
    // repeated take above removes nothing.
    EXPECT_EQ(bundle.Entries(), static_cast<uint32_t>(std::size(kKinds) - i - 1));
  }
  // Setting null is ignored and adds no empty slot.
  bundle.SetPen(nullptr);
  EXPECT_EQ(bundle.Entries(), 0u);
}

TEST(GGraphicBundle, SetterReplacesAMemberOfTheSameFamilyInPlace) {
  int plainDestroyed = 0;
  int equalDestroyed = 0;
  GGraphicBundle bundle;
  bundle.SetBrush(new FakeGraphicAttribute(kBrushFamily, "brush"));
  // The last argument counts destructions, which shows later whether the replaced pen was really
  // released.
  bundle.SetPen(new FakeGraphicAttribute(kPenFamily, "pen", 1, 0, &plainDestroyed));
  bundle.SetCap(new FakeGraphicAttribute(kCapFamily, "cap"));

  auto* dashed = new FakeGraphicAttribute(kPenFamily, "dashed pen", 1);
  // Same family and ID but another name, so the members differ and the new pen takes the old one's
  // place at index 1, between brush and cap.
  bundle.SetPen(dashed);
  ASSERT_EQ(bundle.Entries(), 3u);
  EXPECT_EQ(bundle.Children().At(1).Get(), dashed);
  EXPECT_EQ(plainDestroyed, 1);

  // An equal member: the present one stays with its flag, the new one goes.
  dashed->ClearChanged();
  // This pen equals the present one. Keeping the old object avoids raising its changed flag, so an
  // unchanged attribute would not be sent to a device again.
  bundle.SetPen(new FakeGraphicAttribute(kPenFamily, "dashed pen", 1, 0, &equalDestroyed));
  EXPECT_EQ(bundle.Children().At(1).Get(), dashed);
  EXPECT_FALSE(dashed->IsChanged());
  EXPECT_EQ(equalDestroyed, 1);

  // The setter checks no class: another family under 160 is a second slot,
  // and GetPen still finds the first.
  bundle.SetPen(new FakeGraphicAttribute(kBrushFamily, "brush as pen"));
  // Brush, dashed pen and cap are joined by a second entry under ID 160, as the family differs.
  EXPECT_EQ(bundle.Entries(), 4u);
  EXPECT_EQ(bundle.GetPen(), dashed);
}

TEST(GGraphicBundle, TypedOperationsFindOnlyGraphicAttributesUnderTheirIds) {
  GGraphicBundle bundle;
  auto* fillMode = new FakeGraphicAttribute(102, "fill mode");
  // SetAttribute leaves the ID at 0, while GetFillMode looks for 182, so the member is present but
  // not found.
  bundle.SetAttribute(fillMode);  // attribute ID 0, as the graphics driver adds it
  // Here the ID 160 does match, but the object is no graphic attribute, so the pen operations pass
  // it over.
  bundle.SetAttribute(new GValueAttribute(1, 160));
  EXPECT_EQ(bundle.GetFillMode(), nullptr);
  EXPECT_EQ(bundle.TakeFillMode(), nullptr);
  EXPECT_EQ(bundle.GetPen(), nullptr);
  EXPECT_EQ(bundle.TakePen(), nullptr);
  // A take that finds nothing suitable leaves the bundle as it was.
  EXPECT_EQ(bundle.Entries(), 2u);
  EXPECT_EQ(bundle.Children().At(0).Get(), fillMode);
}

TEST(GGraphicBundle, TakeOfASharedClipGivesACopyAndLeavesTheRest) {
  GGraphicBundle first;
  auto* clip = new FakeGraphicAttribute(kClipFamily, "clip to page");
  auto* pen = new FakeGraphicAttribute(kPenFamily, "pen");
  first.SetClip(clip);
  first.SetPen(pen);
  // The copy shares clip and pen, so each now has two holders.
  GGraphicBundle second(first);

  std::unique_ptr<GGraphicAttributeBase> taken(first.TakeClip());
  ASSERT_NE(taken, nullptr);
  // The second bundle still uses the clip, so the caller gets an equal copy it may change or
  // delete without affecting that bundle.
  EXPECT_NE(taken.get(), clip);
  EXPECT_TRUE(taken->IsSame(*clip));
  // The first bundle dropped its reference, which leaves the second as the only holder.
  EXPECT_EQ(clip->References(), 1u);
  EXPECT_EQ(second.GetClip(), clip);
  EXPECT_EQ(first.Entries(), 1u);
  EXPECT_EQ(first.GetPen(), pen);
  EXPECT_EQ(second.GetPen(), pen);

  EXPECT_EQ(first.TakeClip(), nullptr);
  EXPECT_EQ(first.Entries(), 1u);
}

TEST(GGraphicBundle, CopiesShareChildrenAndClonesDuplicateThem) {
  int capDestroyed = 0;
  GGraphicBundle source;
  auto* pen = new FakeGraphicAttribute(kPenFamily, "pen", 3);
  source.SetPen(pen);
  // New bundles start out changed, so clearing the source's flag shows that the copy takes the
  // flag over instead of starting with its own.
  source.ClearChanged();

  GGraphicBundle copied(source);
  EXPECT_EQ(copied.GetPen(), pen);
  EXPECT_EQ(pen->References(), 2u);
  // The copy also carries the serial of its source.
  EXPECT_EQ(copied.GetSerial(), source.GetSerial());
  EXPECT_FALSE(copied.IsChanged());

  std::unique_ptr<GObjectBase> viaCopy(static_cast<GObjectBase*>(source.copy()));
  EXPECT_EQ(viaCopy->isA(), ClassId::GGraphicBundle);
  // copy() shares children just as the copy constructor does, which adds a third reference to the
  // pen.
  EXPECT_EQ(pen->References(), 3u);

  GGraphicBundle assigned;
  assigned.SetCap(new FakeGraphicAttribute(kCapFamily, "cap", 0, 0, &capDestroyed));
  // Operator= replaces the whole contents, so the cap is destroyed. Assign, in contrast, merges
  // and keeps members that the source lacks.
  assigned = source;
  EXPECT_EQ(capDestroyed, 1);
  EXPECT_EQ(assigned.Entries(), 1u);
  EXPECT_EQ(assigned.GetPen(), pen);

  std::unique_ptr<GObjectBase> clone(source.Clone());
  auto* cloned = dynamic_cast<GGraphicBundle*>(clone.get());
  ASSERT_NE(cloned, nullptr);
  EXPECT_EQ(cloned->GetId(), 244);
  ASSERT_NE(cloned->GetPen(), nullptr);
  // Clone duplicates the children: the pens are equal but separate objects.
  EXPECT_NE(cloned->GetPen(), pen);
  EXPECT_TRUE(cloned->IsSame(source));
  // The holders are source, copied, viaCopy and assigned. The clone adds none, since it has its
  // own pen.
  EXPECT_EQ(pen->References(), 4u);
}

TEST(GGraphicBundle, MergesLikeAStateAndEntersADeviceStateAsOneAttribute) {
  GGraphicBundle target;
  target.SetPen(new FakeGraphicAttribute(kPenFamily, "pen"));
  auto* cap = new FakeGraphicAttribute(kCapFamily, "cap");
  target.SetCap(cap);
  // With all flags cleared on both sides, those set afterwards show which members Assign brought
  // in.
  target.ClearAllChanged();

  GGraphicBundle source;
  auto* dashed = new FakeGraphicAttribute(kPenFamily, "dashed pen");
  auto* brush = new FakeGraphicAttribute(kBrushFamily, "brush");
  source.SetPen(dashed);
  source.SetBrush(brush);
  source.ClearAllChanged();

  // Pen and cap merged with dashed pen and brush give dashed pen, cap, brush: a matching family
  // keeps its position and a new one goes to the end.
  EXPECT_EQ(target.Assign(&source), 1);
  ASSERT_EQ(target.Entries(), 3u);
  EXPECT_EQ(target.Children().At(0).Get(), dashed);  // same family: replaced in place
  EXPECT_EQ(target.Children().At(1).Get(), cap);
  EXPECT_EQ(target.Children().At(2).Get(), brush);
  // A member taken over is marked changed although it was clear in the source, so a later ApplyTo
  // sends it. The untouched cap stays clear.
  EXPECT_TRUE(dashed->IsChanged());
  EXPECT_FALSE(cap->IsChanged());
  // The merge shares the object instead of copying it, so source and target hold one reference
  // each.
  EXPECT_EQ(brush->References(), 2u);

  // A peripheral's state (243) takes a bundle as one attribute of class 101
  // and ID 244: a different bundle replaces it.
  GState deviceState(AttributeId::kPeripheralState);
  // These counted pointers keep a reference to each bundle, so both can still be examined after
  // the state has dropped one.
  GCountedPtr empty(new GGraphicBundle);
  GCountedPtr filled(static_cast<GObjectBase*>(target.copy()));
  EXPECT_EQ(deviceState.Assign(static_cast<GAttributeBase*>(empty.Get())), 1);
  EXPECT_EQ(deviceState.Assign(static_cast<GAttributeBase*>(filled.Get())), 1);
  ASSERT_EQ(deviceState.Entries(), 1u);
  EXPECT_EQ(deviceState.Children().At(0).Get(), filled.Get());
  // Only the local pointer is left, so the state released the empty bundle when the filled one
  // replaced it.
  EXPECT_EQ(empty->References(), 1u);
}

TEST(GGraphicBundle, ApplyToSendsChangedChildrenInOrder) {
  GGraphicBundle bundle;
  auto* brush = new FakeGraphicAttribute(kBrushFamily, "brush");
  auto* pen = new FakeGraphicAttribute(kPenFamily, "pen");
  auto* cap = new FakeGraphicAttribute(kCapFamily, "cap");
  auto* joint = new FakeGraphicAttribute(351, "joint");
  // Only the cap is given a status. The joint applied after it must not reset the result to 0.
  cap->status = 5;
  bundle.SetBrush(brush);
  bundle.SetPen(pen);
  // A plain attribute between the graphic ones shows that ApplyTo handles every kind of child and
  // keeps their order.
  bundle.SetAttribute(new GValueAttribute(3, 0));
  bundle.SetCap(cap);
  bundle.SetJoint(joint);
  // With its flag cleared, the pen is skipped and is therefore absent from the expected calls.
  pen->ClearChanged();

  RecordingPeripheral peripheral;
  EXPECT_EQ(bundle.ApplyTo(&peripheral), 5);  // the last nonzero status
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"brush", 154}, {"Value", 0}, {"cap", 166}, {"joint", 172}};
  std::vector<std::pair<std::string, int32_t>> seen;
  for (const auto& call : peripheral.calls) seen.emplace_back(call.operation, call.attributeId);
  EXPECT_EQ(seen, expected);
  // Applying clears the bundle's flag, so the same settings are not pending again.
  EXPECT_FALSE(bundle.IsChanged());
}

TEST(GGraphicBundle, StoredLevelIsAVersionWordThatGuardsNothingElse) {
  GGraphicBundle original;
  original.SetAttribute(new GValueAttribute(3, 160));
  std::ostringstream out;
  RWpostream writer(out);
  original.saveGuts(writer);
  std::string bytes = out.str();
  ASSERT_EQ(bytes.size(), original.binaryStoreSize());
  // The bundle's own part comes last in the stream: the number 1 in four bytes, low byte first.
  ASSERT_EQ(bytes.substr(bytes.size() - 4), std::string("\x01\x00\x00\x00", 4));

  // Another bundle-level version still restores the state part, and the
  // stream stays good.
  bytes[bytes.size() - 4] = 2;
  std::istringstream in(bytes);
  RWpistream reader(in);
  GGraphicBundle restored;
  restored.restoreGuts(reader);
  EXPECT_TRUE(reader.good());
  EXPECT_EQ(restored.GetId(), 244);
  // The ID and the child were read before the version word, so they survive an unknown version.
  EXPECT_TRUE(restored.IsSame(original));
}

}  // namespace
