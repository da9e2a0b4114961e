// Media and the media pool: defaults, equality over every field, the
// imageable rectangle, angle normalisation, finding a medium by paper,
// orientation and resolution, and the orientation a turned page's paper is
// listed under.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GMediaPool.h"
#include "device/GValueAttribute.h"
#include "tests/core/device/PaperPeripheral.h"

namespace {

// Fixes the sizes, the origin, the attribute ID 190, the media ID and the media type name, so two
// media from here differ only in what the caller passes. The page size is not swapped for
// landscape; the tests that use it look at the fields and not at the geometry.
GMedia MakeMedia(int16_t paperId, int32_t orientation, uint16_t xResolution, uint16_t yResolution,
                 const char* name = "Letter") {
  return GMedia(name, GPoint16(5100, 6600), GPoint16(4900, 6400), GPoint16(100, 100), orientation,
                paperId, xResolution, yResolution, 190, 3, "second", "Plain");
}

TEST(GMedia, DefaultIs600DpiUnderAttribute190AndAppliesThroughApplyMedia) {
  GMedia media;
  EXPECT_EQ(media.GetId(), 190);
  EXPECT_EQ(media.GetXResolution(), 600);
  EXPECT_EQ(media.GetYResolution(), 600);
  EXPECT_EQ(media.GetOrientation(), 0);
  EXPECT_TRUE(media.GetName().isNull());

  PaperPeripheral device;
  device.statusById[190] = 12;
  EXPECT_EQ(media.ApplyTo(&device), 12);
  ASSERT_EQ(device.calls.size(), 1u);
  EXPECT_EQ(device.calls[0].operation, "Media");
  // Without a device there is nothing to apply, and the result is 0.
  EXPECT_EQ(media.ApplyTo(nullptr), 0);
}

TEST(GMedia, ImageableRectIsOriginPlusImageableSize) {
  GMedia media("A", GPoint16(5000, 7000), GPoint16(4000, 6000), GPoint16(50, 60), 0, 1, 600, 600,
               190, 0, nullptr, nullptr);
  GRect16 rect;
  // Right is 50 + 4000 = 4050 and bottom is 60 + 6000 = 6060. The page size of 5000 by 7000 takes
  // no part.
  EXPECT_EQ(media.GetImageableRect(rect), GRect16(50, 60, 4050, 6060));
}

TEST(GMedia, EveryFieldTakesPartInEqualityAndCopiesKeepThemAll) {
  const GMedia base = MakeMedia(2, 0, 600, 600);
  struct Case {
    const char* name;
    std::function<void(GMedia&)> change;
  };
  // Each entry changes a single property. The first three build a new medium with one argument
  // changed, the others use a setter. The name differs by one trailing blank, so names are
  // compared exactly and not trimmed.
  const std::vector<Case> cases = {
      {"x resolution", [](GMedia& m) { m = MakeMedia(2, 0, 300, 600); }},
      {"y resolution", [](GMedia& m) { m = MakeMedia(2, 0, 600, 1200); }},
      {"orientation", [](GMedia& m) { m = MakeMedia(2, 90, 600, 600); }},
      {"name", [](GMedia& m) { m.SetName("Letter "); }},
      {"media-type name", [](GMedia& m) { m.SetMediaTypeName("Bond"); }},
      {"media ID", [](GMedia& m) { m.SetMediaId(4); }},
      {"paper ID", [](GMedia& m) { m.SetPaperId(-2); }},
      {"attribute ID", [](GMedia& m) { m.SetId(259); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so a difference can only come from the change of that case. It
    // is compared before the change too, to show that the copy starts out equal.
    GMedia changed = base;
    EXPECT_TRUE(changed.IsSame(base));
    c.change(changed);
    EXPECT_FALSE(changed.IsSame(base));
  }
  GMedia copy;
  copy = base;
  copy.ClearChanged();
  EXPECT_TRUE(copy.IsSame(base));  // the changed flag takes no part
}

// The remainder of a negative number is negative or zero in C++, so a negative remainder needs 360
// added: -361 leaves -1, which becomes 359. INT32_MIN leaves -128 and gives 232. It cannot be
// negated within 32 bits, so working on the absolute value would overflow.
TEST(NormalizeAngle, BringsEveryAngleInto0To359) {
  const struct {
    int in, out;
  } cases[] = {{0, 0},     {359, 359}, {360, 0},    {725, 5},         {-1, 359},
               {-90, 270}, {-360, 0},  {-361, 359}, {INT32_MIN, 232}, {INT32_MAX, 127}};
  for (const auto& c : cases) EXPECT_EQ(NormalizeAngle(c.in), c.out) << c.in;
}

// Letter (2) portrait at 600 and at 600 x 300, A4 (9) only in landscape, a
// second portrait Letter at 600 named differently, and a negative paper ID.
class Pool : public ::testing::Test {
 protected:
  // The order of the children matters, as a search returns the first match. The media "first" and
  // "second" differ only in their names, which is enough for the pool to keep both, since it
  // refuses a medium equal to one it has.
  void SetUp() override {
    pool.AddChild(new GMedia(MakeMedia(2, 0, 600, 600, "first")));
    pool.AddChild(new GMedia(MakeMedia(2, 0, 600, 300)));
    pool.AddChild(new GMedia(MakeMedia(9, 90, 600, 600)));
    pool.AddChild(new GMedia(MakeMedia(2, 0, 600, 600, "second")));
    pool.AddChild(new GMedia(MakeMedia(-32000, 0, 600, 600, "custom")));
  }
  GMediaPool pool{189};
};

// The four values must match exactly. Nothing is exchanged or approximated: 300 x 600 does not
// find the 600 x 300 medium, and 270 degrees does not find one listed at 90.
TEST_F(Pool, FindMediaMatchesPaperOrientationAndBothResolutions) {
  struct Case {
    const char* name;
    int16_t paper;
    int32_t orientation;
    uint16_t x, y;
    const char* expect;  // name of the medium found, null for none
  };
  const Case cases[] = {
      {"first in pool order wins", 2, 0, 600, 600, "first"},
      {"x and y resolution differ", 2, 0, 600, 300, "Letter"},
      {"resolutions swapped", 2, 0, 300, 600, nullptr},
      {"paper only in landscape, asked in portrait", 9, 0, 600, 600, nullptr},
      {"paper in landscape", 9, 90, 600, 600, "Letter"},
      {"orientation 270 is not 90", 9, 270, 600, 600, nullptr},
      {"unknown paper", 3, 0, 600, 600, nullptr},
      {"negative paper ID", -32000, 0, 600, 600, "custom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GMedia* found = pool.FindMedia(c.paper, c.orientation, c.x, c.y);
    if (c.expect == nullptr) {
      EXPECT_EQ(found, nullptr);
      // Nothing was found, as expected, so there is no medium to look at below.
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetName(), RWCString(c.expect));
    // The pointer returned is borrowed from the pool. A search that raised the count would keep
    // the medium alive after the pool is gone, as callers do not release what they find.
    const uint32_t references = found->References();
    pool.FindMedia(c.paper, c.orientation, c.x, c.y);
    EXPECT_EQ(found->References(), references);  // no reference taken
  }
  // One resolution value means both.
  EXPECT_EQ(pool.FindMedia(2, 0, 300), nullptr);
  // A single 600 stands for 600 x 600 and so finds "first". A single 300 finds nothing, because
  // the only Letter with a 300 in it is 600 x 300.
  ASSERT_NE(pool.FindMedia(2, 0, 600), nullptr);
  EXPECT_EQ(pool.FindMedia(2, 0, 600)->GetName(), RWCString("first"));
}

// Orientation 0 at 600 x 600 leaves out the 600 x 300 Letter and the landscape A4. The second pass
// uses the same iterator without a reset: once Advance has returned 0, the next call begins again
// at the first match.
TEST_F(Pool, FilteredIteratorYieldsOnlyMatchingMediaAndStartsOverAtTheEnd) {
  std::unique_ptr<GIteratorBase> it(pool.CreateFilteredIterator(0, 600));
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<std::string> names;
    while (it->Advance()) names.push_back(static_cast<GMedia*>(it->Current())->GetName().str());
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second", "custom"})) << pass;
  }
  // No medium is listed at 180 degrees, so the first Advance already reports the end.
  std::unique_ptr<GIteratorBase> none(pool.CreateFilteredIterator(180, 600, 600));
  EXPECT_EQ(none->Advance(), 0);
}

// A configuration whose orientation list (205) offers `offered`.
std::unique_ptr<GAttributeComposite> OfferingOrientations(const std::vector<int16_t>& offered) {
  // The list is created with new and handed to the configuration, which keeps it; the caller owns
  // the configuration alone.
  auto configuration = std::make_unique<GAttributeComposite>(0);
  auto* list = new GAttributeComposite(AttributeId::kOrientationList);
  for (int16_t degrees : offered) list->AddChild(new GValueAttribute(degrees, 0));
  configuration->AddChild(list);
  return configuration;
}

// ListedOrientation turns the page back by 180 degrees, 180 to 0 and 270 to 90, when the
// configuration offers the turned orientation and the pool lists no medium at it. Otherwise the
// orientation comes back as it was, and a search with it finds nothing in this pool.
TEST_F(Pool, ATurnedPageTakesTheUnturnedPaperOnlyWhereThePrinterOffersTheTurn) {
  const std::unique_ptr<GAttributeComposite> turns = OfferingOrientations({0, 90, 180, 270});
  const std::unique_ptr<GAttributeComposite> plain = OfferingOrientations({0, 90});
  const std::unique_ptr<GAttributeComposite> noList = std::make_unique<GAttributeComposite>(0);
  struct Case {
    const char* edge;
    GObjectBase* configuration;
    int32_t orientation;
    int32_t listed;
  };
  const Case cases[] = {
      {"turned portrait on the portrait paper", turns.get(), 180, 0},
      {"turned landscape on the landscape paper", turns.get(), 270, 90},
      {"unturned stays", turns.get(), 90, 90},
      {"the turn not offered", plain.get(), 180, 180},
      {"no orientation list", noList.get(), 270, 270},
      {"no configuration", nullptr, 180, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    EXPECT_EQ(pool.ListedOrientation(c.orientation, c.configuration), c.listed);
  }
  // A4 is listed at 90 degrees only. Asked for at 270, it is found through the mapped orientation.
  ASSERT_NE(pool.FindMedia(9, pool.ListedOrientation(270, turns.get()), 600, 600), nullptr);

  // A pool that lists media turned by 180 degrees has them found as listed.
  pool.AddChild(new GMedia(MakeMedia(2, 180, 600, 600, "turned")));
  // Now that a medium is listed at 180, that orientation is used as it stands. 270 is still mapped
  // to 90, so the check goes by orientation and not by the pool as a whole.
  EXPECT_EQ(pool.ListedOrientation(180, turns.get()), 180);
  EXPECT_EQ(pool.ListedOrientation(270, turns.get()), 90) << "none listed at 270";
}

TEST_F(Pool, AppliesAsAnEnumAndKeepsOneOfEqualMedia) {
  // Equal in every argument to the landscape A4 from SetUp, down to the default name.
  auto* duplicate = new GMedia(MakeMedia(9, 90, 600, 600));
  // Holds a reference during the refused AddChild. The count of 1 checked afterwards is this one,
  // so the pool kept none, and the object can still be read.
  const GCountedPtr callerKeeps(duplicate);
  pool.AddChild(duplicate);  // IsSame an existing medium: refused, the caller's copy lives
  EXPECT_EQ(pool.Entries(), 5u);
  EXPECT_EQ(duplicate->References(), 1u);

  PaperPeripheral device;
  // 189 is the pool's own ID. The device sees a single "Enum" call for the pool and none for the
  // media in it.
  device.statusById[189] = 3;
  EXPECT_EQ(pool.ApplyTo(&device), 3);
  ASSERT_EQ(device.calls.size(), 1u);
  EXPECT_EQ(device.calls[0].operation, "Enum");
}

}  // namespace
