// Trays, bins and paper-handling devices: the level rules, the tray's own
// medium, what each class's ApplyTo calls and answers, the member table and
// its selection, and restoring the older stored versions.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "device/GBin.h"
#include "device/GFormToTrayDatabase.h"
#include "device/GMediaPool.h"
#include "device/GPaperHandlingDevice.h"
#include "foundation/GStreamWrappers.h"
#include "tests/core/device/PaperPeripheral.h"

namespace {

// Tray and bin get the same capacity and start level in each row, so both classes must keep one
// set of rules. A refused call answers 0 and leaves the start level 7 in place.
TEST(TrayAndBin, LevelRules) {
  struct Case {
    const char* name;
    int32_t capacity;
    int32_t value;
    int32_t isPercent;
    int accepted;
    int32_t level;  // afterwards; the start level is 7
  };
  // A plain count must stay below the capacity, so 500 of 500 is refused, yet 100 percent may
  // reach it. Shares drop the fraction: 333 x 50 / 100 is 166.5 and is stored as 166. In the last
  // row 2000000000 x 100 no longer fits in 32 bits, so the arithmetic needs a wider type or a
  // different order.
  const Case cases[] = {
      {"count just below the capacity", 500, 499, 0, 1, 499},
      {"count equal to the capacity", 500, 500, 0, 0, 7},
      {"count with capacity not reported", -1, 0, 0, 0, 7},
      {"half of 500", 500, 50, 1, 1, 250},
      {"share rounds down", 333, 50, 1, 1, 166},
      {"100 percent", 500, 100, 1, 1, 500},
      {"above 100 percent", 500, 101, 1, 0, 7},
      {"0 percent", 500, 0, 1, 1, 0},
      {"percent with capacity not reported", -1, 50, 1, 0, 7},
      {"percent with capacity 0", 0, 0, 1, 0, 7},
      {"large capacity does not overflow", 2000000000, 100, 1, 1, 2000000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GTray tray("T", 1, 0, 0, c.capacity, 7, nullptr, 0);
    GBin bin("B", 1, 0, 0, c.capacity, 7, 0, 0, 0);
    EXPECT_EQ(tray.SetLevel(c.value, c.isPercent), c.accepted);
    EXPECT_EQ(bin.SetLevel(c.value, c.isPercent), c.accepted);
    EXPECT_EQ(tray.GetLevel(), c.level);
    EXPECT_EQ(bin.GetLevel(), c.level);
  }
}

TEST(GTray, CopyOwnsItsOwnMedium) {
  auto tray =
      std::make_unique<GTray>("Tray 1", 1, 0, 0, 500, -1,
                              new GMedia("A4", GPoint16(1, 2), GPoint16(1, 2), GPoint16(0, 0), 0, 9,
                                         600, 600, 190, 0, nullptr, nullptr),
                              84);
  // The copy must hold a medium of its own: equal in value, at a different address. With a shared
  // pointer two trays would answer for one object.
  GTray copy(*tray);
  ASSERT_NE(copy.GetMedia(), nullptr);
  EXPECT_NE(copy.GetMedia(), tray->GetMedia());
  EXPECT_TRUE(copy.IsSame(*tray));
  // The source goes first on purpose. If the copy had only borrowed the medium, the next read
  // would touch freed memory.
  tray.reset();
  EXPECT_EQ(copy.GetMedia()->GetPaperId(), 9);

  // A setter that deletes the old medium before storing the new one would keep a dangling pointer
  // here, because both are the same object.
  copy.SetMedia(copy.GetMedia());  // the medium held is not deleted under itself
  EXPECT_EQ(copy.GetMedia()->GetPaperId(), 9);
  // TakeMedia passes ownership to the caller and leaves the tray without a medium. The smart
  // pointer holds it until release() gives it back to the tray below.
  std::unique_ptr<GMedia> taken(copy.TakeMedia());
  EXPECT_EQ(copy.GetMedia(), nullptr);
  // Every other argument repeats those of the original tray, so the medium alone decides both
  // comparisons that follow.
  GTray empty("Tray 1", 1, 0, 0, 500, -1, nullptr, 84);
  EXPECT_TRUE(copy.IsSame(empty));  // both without a medium
  copy.SetMedia(taken.release());
  EXPECT_FALSE(copy.IsSame(empty));  // one medium absent
}

// Which device operation each paper class calls and what status comes back.
// The peripheral answers 9 for every attribute ID used here.
TEST(PaperHandlingApplyTo, StatusesAndDeviceOperations) {
  struct Case {
    const char* name;
    // A factory rather than a finished object: each attribute is created inside its own trace and
    // freed at the end of its round.
    std::function<GAttributeBase*()> make;
    const char* operation;  // null: no device operation called
    int16_t status;
  };
  const std::vector<Case> cases = {
      {"tray", [] { return new GTray("T", 1, 70); }, "Tray", 9},
      {"media", [] { return new GMedia; }, "Media", 9},
      {"media pool", [] { return new GMediaPool(70); }, "Enum", 9},
      {"bin", [] { return new GBin("B", 1, 70); }, nullptr, 0},
      {"paper-handling device", [] { return new GPaperHandlingDevice("D", 1, 1, 1, 0, 0, 70); },
       nullptr, 0},
      {"form-to-tray database",
       [] {
         // The database gets one association, so the missing device call cannot be put down to an
         // empty database.
         auto* database = new GFormToTrayDatabase;
         database->SetId(70);
         database->SetAssociation(1, 2, 3);
         return database;
       },
       nullptr, 0},
      {"form-to-tray association",
       [] {
         auto* association = new GFormToTrayAssociation(1, 2, 3);
         association->SetId(70);
         return association;
       },
       nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<GAttributeBase> attribute(c.make());
    PaperPeripheral device;
    // The peripheral answers by attribute ID. Rows that set an ID use 70; the plain GMedia is
    // given none, and the entry for 190 is there for it.
    device.statusById[70] = 9;
    device.statusById[190] = 9;
    EXPECT_EQ(attribute->ApplyTo(&device), c.status);
    // The device would have answered 9 for these IDs as well, so a status of 0 with an empty call
    // list shows that the attribute answers by itself.
    if (c.operation == nullptr) {
      EXPECT_TRUE(device.calls.empty());
      continue;
    }
    // A hard assertion, because the next line reads the first element and an empty list has none.
    ASSERT_EQ(device.calls.size(), 1u);
    EXPECT_EQ(device.calls[0].operation, c.operation);
  }
}

// Each comparison changes one thing against the same bin: first the ID (2 for 1), which must not
// matter, then the seventh argument, then the display name, which both must.
TEST(GBin, TheBinIdTakesNoPartInEquality) {
  GBin bin("Face down", 1, 0, 0, 250, -1, 1, 0, 86);
  EXPECT_TRUE(GBin("Face down", 2, 0, 0, 250, -1, 1, 0, 86).IsSame(bin));
  EXPECT_FALSE(GBin("Face down", 1, 0, 0, 250, -1, 0, 0, 86).IsSame(bin));  // test value
  EXPECT_FALSE(GBin("Face down", 1, 0, 0, 250, -1, 1, 0, 86, 5, "x", "y").IsSame(bin));
}

// Three members under keys 1, 17 (both bucket 1) and 2: table order is 1, 17, 2.
class Device : public ::testing::Test {
 protected:
  // The number of bins is key % 5, so key 1 holds one, and keys 17 and 2 hold two each. The entry
  // counts expected below rest on this.
  void SetUp() override {
    for (uint16_t key : {1, 17, 2}) {
      auto* member = new GAttributeComposite(key);
      for (uint16_t i = 0; i < key % 5; ++i) member->AddChild(new GBin("B", 1, i));
      device.AddMember(key, member);
    }
  }
  std::vector<uint16_t> Ids() const {
    // The vector starts with a stray 99 that no expected list contains, so ListMemberIds has to
    // replace the contents and not append to them.
    std::vector<uint16_t> ids = {99};
    device.ListMemberIds(ids);
    return ids;
  }
  GPaperHandlingDevice device{"Stacker", 1, 1, 0, 0, 0, 90};
};

TEST_F(Device, TableOrderSelectionAndRemoval) {
  EXPECT_EQ(Ids(), (std::vector<uint16_t>{1, 17, 2}));
  EXPECT_EQ(device.GetSelectedMemberId(), 1);  // the first added
  EXPECT_EQ(device.GetMemberCount(), 3);
  // An unknown key answers 0, a known one 1. The selection of 17 made next is the starting point
  // for the removals at the end of the test.
  EXPECT_EQ(device.SelectMember(5), 0);
  EXPECT_EQ(device.SelectMember(17), 1);
  EXPECT_EQ(device.GetSelectedMemberEntries(), 2u);
  EXPECT_EQ(device.GetSmallestMemberEntries(), 1u);
  EXPECT_EQ(device.GetLargestMemberEntries(), 2u);

  // Replacing a key keeps the count and moves the key to the end of its bucket.
  device.AddMember(1, new GAttributeComposite(5));
  EXPECT_EQ(device.GetMemberCount(), 3);
  EXPECT_EQ(Ids(), (std::vector<uint16_t>{17, 1, 2}));
  // The counts are now 0 for key 1 and 2 for keys 17 and 2. The smallest is taken over non-empty
  // members, hence 2 and not 0.
  EXPECT_EQ(device.GetSmallestMemberEntries(), 2u);  // the empty member does not count

  // Re-adding the member held under a key keeps it alive.
  GObjectBase* held = device.FindMember(2);
  // Replacing normally lets go of the old member. Here old and new are one object, so releasing it
  // before storing it would leave the table with a dead pointer.
  device.AddMember(2, held);
  EXPECT_EQ(device.FindMember(2), held);

  struct Step {
    uint16_t remove;
    uint16_t selectedAfter;
  };
  // Removing the selected member moves the selection to the first one left in table order: 17
  // goes, 1 takes over. Removing the unselected 2 changes nothing, and removing the last member
  // resets the selection to 0.
  for (const Step& s : {Step{17, 1}, Step{2, 1}, Step{1, 0}}) {
    SCOPED_TRACE(s.remove);
    std::unique_ptr<GObjectBase> removed(device.RemoveMember(s.remove));
    EXPECT_NE(removed, nullptr);
    EXPECT_EQ(device.GetSelectedMemberId(), s.selectedAfter);
  }
  EXPECT_EQ(device.RemoveMember(1), nullptr);
  EXPECT_EQ(device.GetMemberCount(), 0);
  EXPECT_EQ(device.GetLargestMemberEntries(), 0u);
  // Even an empty device hands out an iterator, not null; its first Advance simply answers 0.
  std::unique_ptr<GIteratorBase> none(device.CreateIterator());
  EXPECT_EQ(none->Advance(), 0);
}

TEST_F(Device, CopiesShareMembersAndRemovalFromOneHandsBackACopy) {
  GPaperHandlingDevice copy(device);
  GObjectBase* shared = device.FindMember(17);
  EXPECT_EQ(copy.FindMember(17), shared);
  // Members are shared by reference between copies. While the original still holds this one, the
  // caller of RemoveMember becomes owner of a duplicate, which it can delete without harming the
  // other device.
  std::unique_ptr<GObjectBase> removed(copy.RemoveMember(17));
  EXPECT_NE(removed.get(), shared);  // a copy: the original still holds it
  EXPECT_EQ(device.FindMember(17), shared);
  EXPECT_EQ(shared->References(), 1u);

  // The iterator walks the selected member.
  std::unique_ptr<GIteratorBase> bins(device.CreateIterator());
  int count = 0;
  while (bins->Advance()) ++count;
  // The selection is still key 1, since 17 was removed from the copy alone. A count of 2 would
  // mean that the iterator walked another member.
  EXPECT_EQ(count, 1);  // member 1 holds one bin
}

TEST(GPaperHandlingDevice, InstalledFlagOfBuiltInAndOptionalDevices) {
  GPaperHandlingDevice builtIn("Duplexer", 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(builtIn.IsInstalled(), 1);
  // A device that is not optional cannot be marked as absent: the call answers 0 and the flag
  // still reads 1.
  EXPECT_EQ(builtIn.SetInstalled(0), 0);
  EXPECT_EQ(builtIn.IsInstalled(), 1);

  GPaperHandlingDevice optional("Feeder", 0, 1, 0, 0, 0, 0);
  EXPECT_EQ(optional.SetInstalled(1), 1);
  EXPECT_EQ(optional.IsInstalled(), 1);
  optional.SetInstalled(0);
  // The flag was just cleared, but once the device stops being optional it reads as installed
  // again.
  optional.SetOptional(0);
  EXPECT_EQ(optional.IsInstalled(), 1);
  // The setter answers the previous method: 0 from the constructor first, then the 3 stored by
  // this call.
  EXPECT_EQ(optional.SetDetectionMethod(3), 0);
  EXPECT_EQ(optional.SetDetectionMethod(1), 3);
}

// Writes the attribute level of `object`, then whatever `fields` writes, and
// restores the result into `target`; returns whether the stream stayed good.
bool RestoreHandWritten(const GAttributeBase& object,
                        const std::function<void(RWvostream&)>& fields, GAttributeBase& target) {
  std::vector<unsigned char> bytes(4096);
  GStreamWriter writer(bytes.data(), bytes.size(), kStreamPortable);
  // The qualified call bypasses virtual dispatch and writes the attribute level alone. An ordinary
  // call would add the class's own fields, and `fields` could not supply an older layout.
  object.GAttributeBase::saveGuts(*writer.GetStream());
  fields(*writer.GetStream());
  // Trimmed to what was written, so a reader that asks for more meets the end of the input instead
  // of zero bytes that look like data.
  bytes.resize(writer.GetPosition());
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  target.restoreGuts(*reader.GetStream());
  return reader.GetStream()->good();
}

TEST(PaperHandlingRestore, VersionOneHasNoDisplayName) {
  // The target starts with a display name, so the empty text and resource ID 0 checked later must
  // come from the restore.
  GTray tray("Tray 3", 4, 1, 2, 500, 100, nullptr, 84, 77, "shown", "zrui");
  ASSERT_TRUE(RestoreHandWritten(
      GTray("", 0, 84),
      [](RWvostream& s) {
        // The explicit types fix the width of each stored field. The order is that of the
        // constructor arguments: name, 5, 1, 2, 300, then the level 30 that is read back.
        s << uint32_t{1} << RWCString("Old") << int16_t{5} << int32_t{1} << int32_t{2}
          << int32_t{300} << int32_t{30} << int32_t{0};
      },
      tray));
  EXPECT_EQ(tray.GetName(), RWCString("Old"));
  EXPECT_EQ(tray.GetLevel(), 30);
  EXPECT_TRUE(tray.GetDisplayName().GetText().isNull());
  EXPECT_EQ(tray.GetDisplayName().GetResourceId(), 0);

  GBin bin("Bin", 1, 0, 0, 9, 9, 9, 9, 86, 78, "shown", "zrui");
  ASSERT_TRUE(RestoreHandWritten(
      GBin("", 0, 86),
      [](RWvostream& s) {
        s << uint32_t{1} << RWCString("Old") << int16_t{2};
        for (int32_t v : {1, 2, 3, 4, 5, 6}) s << v;
      },
      bin));
  EXPECT_EQ(bin.GetFourthValue(), 6);
  EXPECT_TRUE(bin.GetDisplayName().GetText().isNull());

  // A version above 2 keeps everything past the attribute level.
  GTray newer("Kept", 1, 84);
  // Nothing follows the version number, so the stream stays good only if the restore stops there.
  // The ID still changes from 84 to 85, because it belongs to the attribute level read earlier.
  ASSERT_TRUE(RestoreHandWritten(
      GTray("", 0, 85), [](RWvostream& s) { s << uint32_t{3}; }, newer));
  EXPECT_EQ(newer.GetId(), 85);
  EXPECT_EQ(newer.GetName(), RWCString("Kept"));
}

TEST(PaperHandlingRestore, VersionOneDeviceTakesModesFromItsMemberCount) {
  // One member and three members lie on either side of the rule: a stored device with more than
  // one gets mode 1, otherwise 0, for detection and for reply selection alike.
  for (uint32_t members : {1u, 3u}) {
    SCOPED_TRACE(members);
    GPaperHandlingDevice device;
    ASSERT_TRUE(RestoreHandWritten(
        GPaperHandlingDevice("", 0, 1, 0, 0, 0, 90),
        [&](RWvostream& s) {
          s << uint32_t{1} << RWCString("Feeder") << int32_t{0} << int32_t{1} << int32_t{1}
            << uint16_t{2} << members;
          for (uint16_t key = 1; key <= members; ++key) {
            const GBin member("B", 1, key);
            s << key << &member;
          }
        },
        device));
    EXPECT_EQ(device.GetMemberCount(), static_cast<int32_t>(members));
    const int32_t mode = members > 1 ? 1 : 0;
    EXPECT_EQ(device.GetDetectionMethod(), mode);
    EXPECT_EQ(device.GetReplySelectionMode(), mode);
    EXPECT_TRUE(device.GetDisplayName().GetText().isNull());
  }
}

TEST(PaperHandlingRestore, CountBeyondTheInputFailsAndLeavesTheDevice) {
  GPaperHandlingDevice device("Kept", 1, 1, 1, 2, 1, 90);
  device.AddMember(4, new GBin("B", 1, 1));
  EXPECT_FALSE(RestoreHandWritten(
      GPaperHandlingDevice("", 0, 1, 0, 0, 0, 90),
      [](RWvostream& s) {
        // The count promises a million members, but the input ends right behind it. The name "X"
        // has been read by then, so the device may take over restored values only after all of
        // them have arrived.
        s << uint32_t{2} << RWCString("X") << int32_t{0} << int32_t{1} << int32_t{1} << uint16_t{0}
          << uint32_t{1000000};
      },
      device));
  EXPECT_EQ(device.GetName(), RWCString("Kept"));
  EXPECT_EQ(device.GetMemberCount(), 1);
}

}  // namespace
