// Resource mappings and selection strings: the uniqueness rules of a mapping
// list, lookups in list order, ownership of what a list refuses or gives
// back, and equality.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "device/GResourceMapping.h"
#include "device/GSelectionString.h"

namespace {

// A list holding the mapping (string 7, public 9, device 3).
class GResourceMappingListTest : public ::testing::Test {
 protected:
  // SetUp uses ASSERT, so if this first mapping is refused the test body does not run. Once
  // accepted, the mapping belongs to the list, and each test starts with one entry.
  void SetUp() override { ASSERT_EQ(list_.AddMapping(new GResourceMapping(7, 9, 3)), 1); }

  GResourceMappingList list_{191};
};

// The cases share one list, so their order matters. The two refused mappings leave only the one
// from SetUp, and the third, (8, 9, 4), becomes the second entry that the lookups after the loop
// rely on.
TEST_F(GResourceMappingListTest, RefusesASecondDeviceValueOrStringId) {
  struct Case {
    const char* edge;
    int32_t stringId;
    uint16_t publicCode;
    int16_t deviceValue;
    int32_t result;
  };
  const std::vector<Case> cases = {
      {"same device value", 8, 10, 3, 0},
      {"same string ID", 7, 10, 4, 0},
      {"same public code only", 8, 9, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    auto* mapping = new GResourceMapping(c.stringId, c.publicCode, c.deviceValue);
    const uint32_t before = list_.Entries();
    EXPECT_EQ(list_.AddMapping(mapping), c.result);
    // Ownership depends on the result. A refused mapping has no reference from the list and must
    // be deleted here, while an accepted one is held by the list and deleting it would leave a
    // dangling entry.
    if (c.result == 0) {
      EXPECT_EQ(list_.Entries(), before);
      EXPECT_EQ(mapping->References(), 0u) << "a refused mapping stays the caller's";
      delete mapping;
    }
  }
  // Null is refused like a duplicate, with 0 and no new entry, so the count stays at the SetUp
  // mapping plus the third case.
  EXPECT_EQ(list_.AddMapping(nullptr), 0);
  EXPECT_EQ(list_.Entries(), 2u);
  // Two mappings share public code 9: the first in list order is found.
  ASSERT_NE(list_.FindByPublicId(9), nullptr);
  EXPECT_EQ(list_.FindByPublicId(9)->GetDeviceId(), 3);
  // Device value 4 and string ID 8 belong to the same mapping, (8, 9, 4), so these two lookups
  // check each other's stored fields.
  EXPECT_EQ(list_.FindByDeviceId(4)->GetStringId(), 8);
  EXPECT_EQ(list_.FindByStringId(8)->GetPublicId(), 9);
  EXPECT_EQ(list_.FindByDeviceId(5), nullptr);
}

// The values 20 and 21 clash with nothing in the list, so AddChild's refusal does not come from
// the uniqueness rules: it accepts no mapping, and entries come in through AddMapping.
TEST_F(GResourceMappingListTest, AddChildLeavesTheListAsItWas) {
  // Handed over and refused: deleted (the sanitizers would report a leak).
  list_.AddChild(new GResourceMapping(20, 20, 20));
  // Refused but still shared by the caller: stays alive.
  GCountedPtr kept(new GResourceMapping(21, 21, 21));
  list_.AddChild(kept.Get());
  EXPECT_EQ(kept->References(), 1u);
  EXPECT_EQ(list_.Entries(), 1u);
  EXPECT_EQ(list_.FindByDeviceId(20), nullptr);
}

TEST_F(GResourceMappingListTest, RemovesTheFirstMatchAndHandsItOver) {
  ASSERT_EQ(list_.AddMapping(new GResourceMapping(8, 9, 4)), 1);
  // Both mappings carry public code 9, and the earlier one, with device value 3, comes out. The
  // list lets go of it, so the unique_ptr becomes its sole owner.
  const std::unique_ptr<GResourceMapping> removed(list_.RemoveByPublicId(9));
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->GetDeviceId(), 3);
  EXPECT_EQ(list_.Entries(), 1u);
  // Device value 3 and string ID 7 left with the removed mapping, so a removal without a match
  // returns null and changes nothing.
  EXPECT_EQ(list_.RemoveByDeviceId(3), nullptr);
  EXPECT_EQ(list_.RemoveByStringId(7), nullptr);
  const std::unique_ptr<GResourceMapping> last(list_.RemoveByStringId(8));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(list_.Entries(), 0u);
  // The removed value may enter again.
  EXPECT_EQ(list_.AddMapping(new GResourceMapping(7, 9, 3)), 1);
}

TEST_F(GResourceMappingListTest, CloneCopiesTheMappingsAndCopySharesThem) {
  ASSERT_EQ(list_.AddMapping(new GResourceMapping(8, 10, 4)), 1);
  const std::unique_ptr<GObjectBase> clone(list_.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(list_.IsSame(*clone));
  auto& cloned = static_cast<GResourceMappingList&>(*clone);
  // A clone is equal in content but holds its own mapping objects, whereas the copy constructor
  // below yields the very same pointers.
  EXPECT_NE(cloned.FindByDeviceId(4), list_.FindByDeviceId(4));
  const GResourceMappingList copy(list_);
  EXPECT_EQ(const_cast<GResourceMappingList&>(copy).FindByDeviceId(4), list_.FindByDeviceId(4));
  // Taking a mapping out of the clone leaves list_ with two entries against one, so the lists stop
  // being equal and the original is untouched.
  const std::unique_ptr<GResourceMapping> removed(cloned.RemoveByDeviceId(4));
  EXPECT_FALSE(list_.IsSame(cloned));
}

TEST(GResourceMapping, DefaultsAndEquality) {
  const GResourceMapping none;
  // An unset string ID is 0x0FFFFFFF, not 0 like the other two fields, so a check for a default
  // mapping cannot test all three against zero.
  EXPECT_EQ(none.GetStringId(), 0x0FFFFFFF);
  EXPECT_EQ(none.GetPublicId(), 0);
  EXPECT_EQ(none.GetDeviceId(), 0);
  const GResourceMapping a(7, 9, 3, 1);
  EXPECT_TRUE(a.IsSame(GResourceMapping(7, 9, 3, 1)));
  // Each comparison from here changes one constructor argument of (7, 9, 3, 1), so a field left
  // out of IsSame fails exactly one line.
  EXPECT_FALSE(a.IsSame(GResourceMapping(7, 9, 3, 2)));
  EXPECT_FALSE(a.IsSame(GResourceMapping(7, 9, 4, 1)));
  EXPECT_FALSE(a.IsSame(GResourceMapping(7, 8, 3, 1)));
  EXPECT_FALSE(a.IsSame(GResourceMapping(6, 9, 3, 1)));
}

TEST(GSelectionString, SameValueAndTextByteForByte) {
  // The explicit length 6 keeps the embedded NUL and the byte after it. Built from the literal
  // alone, the string would stop at "LONG" and the comparisons below would lose their point.
  const GSelectionString duplex(RWCString(std::string("LONG\0A", 6)), 2, 11);
  EXPECT_TRUE(duplex.IsSame(GSelectionString(RWCString(std::string("LONG\0A", 6)), 2, 11)));
  EXPECT_FALSE(duplex.IsSame(GSelectionString(RWCString(std::string("LONG\0B", 6)), 2, 11)));
  EXPECT_FALSE(duplex.IsSame(GSelectionString("LONG", 2, 11)));
  EXPECT_FALSE(duplex.IsSame(GSelectionString(RWCString(std::string("LONG\0A", 6)), 3, 11)));
  EXPECT_FALSE(duplex.IsSame(GSelectionString(RWCString(std::string("LONG\0A", 6)), 2, 12)));
  EXPECT_EQ(duplex.GetString().length(), 6u);
  EXPECT_EQ(duplex.GetValue(), 2);
}

}  // namespace
