// The font object registry: replacing, removing, detaching, querying and
// moving entries of its three tables, with 64-bit keys.
#include <gtest/gtest.h>

#include <memory>

#include "fonts/GFontImpBase.h"
#include "graphics/GBrush.h"
#include "graphics/GFontBase.h"
#include "graphics/GFontObjectRegistry.h"
#include "graphics/GPen.h"

namespace {

// An object that reports its deletion.
class Tracked : public GObjectBase {
 public:
  // The counter is borrowed, so it has to outlive the object and any registry that still holds the
  // object.
  explicit Tracked(int* deletions) : deletions_(deletions) {}
  ~Tracked() override {
    if (deletions_ != nullptr) ++*deletions_;
  }
  // A copy gets no counter, so only deletions of the objects a test made itself are counted.
  RWCollectable* copy() const override { return new Tracked(nullptr); }

 private:
  int* deletions_;
};

// Smallest concrete font implementation: it reports the base class's ID and answers 1 to the
// downloadable and realize calls, so registry tests need no real font.
class TestFontImp : public GFontImpBase {
 public:
  RWClassID isA() const override { return GFontImpBase::kClassId; }
  RWCollectable* newSpecies() const override { return new TestFontImp; }
  RWCollectable* copy() const override { return new TestFontImp(*this); }
  int32_t GetDownloadKinds() const override { return kBitmapGlyphs; }
  int32_t IsDownloadable() override { return 1; }
  int32_t RealizeGlyph(uint16_t, int32_t) override { return 1; }
  int32_t RealizeRange(int32_t, int32_t) override { return 1; }
  int32_t RealizeText(const GTextString&, int32_t) override { return 1; }
};

class TestFont : public GFontBase {
 public:
  // The font works through the implementation it is given. Copies made by copy() share that
  // implementation, which lets a test watch it after handing the font away.
  explicit TestFont(GFontImpBase* implementation) : GFontBase(implementation, nullptr) {}
  TestFont(const TestFont& other) = default;
  RWCollectable* copy() const override { return new TestFont(*this); }
  int32_t GetDownloadKinds() const override { return 1; }
  int32_t IsDownloadable() const override { return 1; }
};

// Builds a font whose ID sits in its implementation. The result has no owner until it is passed to
// AddFont or a smart pointer.
TestFont* NewFont(int32_t fontId) {
  auto* implementation = new TestFontImp;
  implementation->SetFontId(fontId);
  return new TestFont(implementation);
}

TEST(GFontObjectRegistry, PutReplacesAndReleasesTheEarlierObject) {
  int deletions = 0;
  GFontObjectRegistry registry(nullptr);
  registry.PutObject1(0x1000, new Tracked(&deletions));
  registry.PutObject1(0x1000, new Tracked(&deletions));
  // The second put under 0x1000 deleted the first object and took its entry, so one deletion goes
  // with a count of one.
  EXPECT_EQ(deletions, 1);
  EXPECT_EQ(registry.CountObjects1(), 1u);
  registry.PutObject3(0x1000, new Tracked(&deletions));  // tables are apart
  EXPECT_EQ(registry.CountObjects3(), 1u);
  registry.Clear();
  // One deletion came from the replacement, and Clear adds one for each of the two tables still
  // holding an object.
  EXPECT_EQ(deletions, 3);
  EXPECT_EQ(registry.CountObjects1() + registry.CountObjects3(), 0u);
}

TEST(GFontObjectRegistry, KeysKeepAllSixtyFourBits) {
  int deletions = 0;  // outlives the registry, whose objects count into it
  GFontObjectRegistry registry(nullptr);
  const GFontObjectRegistry::Key low = 0x8;
  // Cut to 32 bits, 0x100000008 would be 0x8. The second put would then replace the first, giving
  // one deletion and one entry instead of none and two.
  const GFontObjectRegistry::Key high = 0x1'0000'0008ull;  // same bucket, same low half
  registry.PutObject1(low, new Tracked(&deletions));
  registry.PutObject1(high, new Tracked(&deletions));
  EXPECT_EQ(deletions, 0);
  EXPECT_EQ(registry.CountObjects1(), 2u);
  EXPECT_EQ(registry.RemoveObject1(high), 1);
  EXPECT_EQ(registry.ContainsObject1(low), 1);
  EXPECT_EQ(registry.ContainsObject1(high), 0);
}

TEST(GFontObjectRegistry, FontsAreResetWhenAddedAndClearedWhenRemoved) {
  GFontObjectRegistry registry(nullptr);
  TestFont* font = NewFont(17);
  font->SetUseWord(5);
  // The registry takes over the font itself, so its effects are read through this copy, which sees
  // the same implementation.
  std::unique_ptr<GFontBase> keep(static_cast<GFontBase*>(font->copy()));  // shares the font
  registry.AddFont(0x2000, font);
  // AddFont set the use word from 5 to 0 in the shared implementation.
  EXPECT_EQ(keep->GetUseWord(), 0);
  EXPECT_EQ(registry.ContainsFont(0x2000), 1);

  EXPECT_EQ(registry.RemoveFont(0x3000), 0);
  EXPECT_EQ(keep->GetFontId(), 17);  // a missing key touches no font

  std::unique_ptr<GFontBase> query(registry.QueryFont(0x2000));
  ASSERT_NE(query, nullptr);
  // QueryFont returns a new font object that the caller must delete. It still shares the
  // registered font's implementation, as the next check shows.
  EXPECT_NE(query.get(), font);
  EXPECT_EQ(query->GetImplementation(), keep->GetImplementation());

  EXPECT_EQ(registry.RemoveFont(0x2000), 1);
  // Removal also changes the shared implementation: the font ID goes from 17 to 0, which other
  // holders of that implementation see as well.
  EXPECT_EQ(keep->GetFontId(), 0);
  EXPECT_EQ(registry.ContainsFont(0x2000), 0);
  EXPECT_EQ(registry.QueryFont(0x2000), nullptr);
}

TEST(GFontObjectRegistry, DetachHandsTheReferenceOver) {
  int deletions = 0;
  GFontObjectRegistry registry(nullptr);
  registry.PutObject3(0x40, new Tracked(&deletions));
  {
    // The inner scope limits the life of the detached reference. The object survives leaving the
    // table and is deleted when this pointer goes out of scope.
    GCountedPtr detached = registry.DetachObject3(0x40);
    ASSERT_TRUE(detached);
    EXPECT_EQ(registry.ContainsObject3(0x40), 0);
    EXPECT_EQ(deletions, 0);
  }
  EXPECT_EQ(deletions, 1);
  // Once detached, the key is gone: a second detach gives an empty pointer and a removal reports
  // 0.
  EXPECT_FALSE(registry.DetachObject3(0x40));
  EXPECT_EQ(registry.RemoveObject3(0x40), 0);
}

TEST(GFontObjectRegistry, AccessMakesAnEmptyEntry) {
  GFontObjectRegistry registry(nullptr);
  // Access to an unknown key inserts an entry with a null object. ContainsObject1 then says 1
  // while QueryObject1 still gives null, so a present key does not imply an object.
  EXPECT_EQ(registry.AccessObject1(0x88), nullptr);
  EXPECT_EQ(registry.ContainsObject1(0x88), 1);
  EXPECT_EQ(registry.QueryObject1(0x88), nullptr);
  auto* object = new Tracked(nullptr);
  registry.PutObject1(0x88, object);
  EXPECT_EQ(registry.AccessObject1(0x88), object);
  EXPECT_EQ(registry.AccessObject3(0x88), nullptr);
  // The put filled the entry that access had made, so there is still one. The access to table 3
  // does not count here.
  EXPECT_EQ(registry.CountObjects1(), 1u);
}

TEST(GFontObjectRegistry, MoveAllToLeavesThisEmptyAndTheOtherHoldingEverything) {
  // Declared before both registries, so it is destroyed after them and their objects can still
  // count into it.
  int deletions = 0;
  GFontObjectRegistry from(nullptr);
  GFontObjectRegistry to(nullptr);
  from.PutObject1(0x10, new Tracked(&deletions));
  from.PutObject3(0x18, new Tracked(&deletions));
  from.AddFont(0x20, NewFont(3));
  to.AddFont(0x28, NewFont(4));  // the other's font table becomes a copy
  from.MoveAllTo(to);
  EXPECT_EQ(from.CountObjects1() + from.CountFonts() + from.CountObjects3(), 0u);
  // The objects change registries without being deleted on the way.
  EXPECT_EQ(deletions, 0);
  EXPECT_EQ(to.ContainsObject1(0x10), 1);
  EXPECT_EQ(to.ContainsObject3(0x18), 1);
  EXPECT_EQ(to.ContainsFont(0x20), 1);
  // The target's font table is replaced, not merged, so its earlier font under 0x28 is gone.
  EXPECT_EQ(to.ContainsFont(0x28), 0);
}

TEST(GFontObjectRegistry, UseCountAndEmptyAttributes) {
  GFontObjectRegistry registry(nullptr);
  EXPECT_EQ(registry.GetUseCount(), 1);
  registry.IncrementUseCount();
  registry.IncrementUseCount();
  EXPECT_EQ(registry.GetUseCount(), 3);
  registry.ResetUseCount();
  // The count starts at 1 and a reset returns it there, not to 0.
  EXPECT_EQ(registry.GetUseCount(), 1);
  // The caller owns the brush and pen these functions create.
  std::unique_ptr<GBrush> brush(registry.CreateNoBrush());
  std::unique_ptr<GPen> pen(registry.CreateNoPen());
  EXPECT_EQ(brush->isA(), ClassId::GNoBrush);
  EXPECT_EQ(pen->isA(), ClassId::GNoPen);
}

}  // namespace
