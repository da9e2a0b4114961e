// The form-to-tray database: answers with its defaults where nothing is
// assigned, the order rules of SetAssociation, and a save and restore that
// brings the assignments back but not changed defaults.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "device/GFormToTrayDatabase.h"
#include "foundation/GStreamWrappers.h"

namespace {

// The media type the database answers with when a tray or form has no assignment. Its counterpart
// for forms is 0.
constexpr int16_t kDefaultMedia = 11913;

// Lists the tray numbers in stored order, which the order tests depend on. The cast relies on the
// children of the association list being GFormToTrayAssociation objects; the pointers are borrowed
// from the list and not kept.
std::vector<int16_t> Trays(const GFormToTrayDatabase& database) {
  std::vector<int16_t> trays;
  const GCountedPtrVector& children = database.GetAssociations().Children();
  for (uint32_t i = 0; i < children.Count(); ++i)
    trays.push_back(static_cast<GFormToTrayAssociation*>(children.At(i).Get())->GetTray());
  return trays;
}

TEST(GFormToTrayDatabase, AnswersAndFallbacks) {
  GFormToTrayDatabase database;
  EXPECT_EQ(database.GetFormForTray(1), 0);
  EXPECT_EQ(database.GetMediaForTray(1), kDefaultMedia);
  EXPECT_EQ(database.GetFirstAssignedForm(), 0);
  EXPECT_EQ(database.GetFirstAssignedMedia(), kDefaultMedia);
  EXPECT_FALSE(database.HasAssignments());

  // Tray 1 reset to the defaults, tray 2: Letter with the default media,
  // tray 3: A4 on media 5, tray 4: the default form on media 5.
  database.ResetTray(1);
  // Form 1 is given the default media on purpose. It makes the search for the first assigned media
  // go past tray 2, while the search for the first assigned form stops there.
  database.SetAssociation(2, 1, kDefaultMedia);
  database.SetAssociation(3, 9, 5);
  database.SetAssociation(4, 0, 5);
  struct Case {
    const char* name;
    int16_t actual, expected;
  };
  // The answers are collected while the table is built, after the associations are in place, so
  // the loop below only compares. The yes-or-no answers are cast to fit the same column as the
  // numbers. Form 1 (tray 2) and media 5 (trays 3 and 4) are both assigned, but never in the same
  // association, so asking for the pair gives 0.
  const Case cases[] = {
      {"form of a reset tray", database.GetFormForTray(1), 0},
      {"media of a reset tray", database.GetMediaForTray(1), kDefaultMedia},
      {"form of tray 3", database.GetFormForTray(3), 9},
      {"media of tray 3", database.GetMediaForTray(3), 5},
      {"form of an unassigned tray", database.GetFormForTray(7), 0},
      {"media of an unassigned tray", database.GetMediaForTray(7), kDefaultMedia},
      {"media of form 9", database.GetMediaForForm(9), 5},
      {"media of form 0: the first with form 0 is tray 1", database.GetMediaForForm(0),
       kDefaultMedia},
      {"media of an unassigned form", database.GetMediaForForm(8), kDefaultMedia},
      {"form of media 5: the first is tray 3", database.GetFormForMedia(5), 9},
      {"form of an unassigned media", database.GetFormForMedia(6), 0},
      {"first assigned form skips the default", database.GetFirstAssignedForm(), 1},
      {"first assigned media skips the default", database.GetFirstAssignedMedia(), 5},
      {"form 9 with media 5", static_cast<int16_t>(database.IsFormAssignedWithMedia(9, 5)), 1},
      {"form 1 with media 5 (in two associations)",
       static_cast<int16_t>(database.IsFormAssignedWithMedia(1, 5)), 0},
      {"media 5 assigned", static_cast<int16_t>(database.IsMediaAssigned(5)), 1},
      {"form 8 assigned", static_cast<int16_t>(database.IsFormAssigned(8)), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
  EXPECT_TRUE(database.HasAssignments());
}

// Setting a tray that is already present removes its association and appends a new one. Trays 2, 1
// therefore become 1, 2 after tray 2 is set, and setting it once more replaces the entry at the
// end without adding a second.
TEST(GFormToTrayDatabase, ResetAndSetKeepOneAssociationPerTrayAtTheEnd) {
  GFormToTrayDatabase database;
  database.ResetTray(2);
  database.ResetTray(1);
  EXPECT_EQ(Trays(database), (std::vector<int16_t>{2, 1}));
  // Associations that merely repeat the defaults do not count as assignments, although they are in
  // the list.
  EXPECT_FALSE(database.HasAssignments());  // both hold the defaults

  database.SetAssociation(2, 9, 5);
  database.SetAssociation(2, 1, 6);
  EXPECT_EQ(Trays(database), (std::vector<int16_t>{1, 2}));
  EXPECT_EQ(database.GetFormForTray(2), 1);
  EXPECT_EQ(database.GetMediaForTray(2), 6);

  // A copy shares the associations; removing from one leaves the other whole.
  GFormToTrayDatabase copy(database);
  // The copy has a list of its own that points to the same associations, so taking an entry out of
  // one list leaves the other as it was.
  copy.RemoveTray(2);
  EXPECT_FALSE(copy.HasTray(2));
  EXPECT_EQ(database.GetFormForTray(2), 1);
  database.RemoveTray(5);  // absent: nothing happens
  // Clearing the original must not reach the copy, which still lists tray 1 below.
  database.RemoveAll();
  EXPECT_TRUE(Trays(database).empty());
  EXPECT_EQ(Trays(copy), std::vector<int16_t>{1});
}

TEST(GFormToTrayDatabase, RestoreBringsBackAssociationsAndTheConstructorDefaults) {
  GFormToTrayDatabase database;
  database.SetId(510);
  database.SetAssociation(3, 9, 5);
  // A reset tray is stored like any other association, so tray 4 has to come back in the list
  // after the restore.
  database.ResetTray(4);
  // The buffer is exactly as large as the object says it needs, including what the pointer form
  // adds. The position check after writing shows that the promised size and the written size
  // agree.
  std::vector<unsigned char> bytes(database.recursiveStoreSize());
  GStreamWriter writer(bytes.data(), bytes.size(), kStreamBinary);
  *writer.GetStream() << &database;
  ASSERT_EQ(writer.GetPosition(), bytes.size());

  GStreamReader reader(bytes.data(), bytes.size(), kStreamBinary);
  GObjectBase* object = nullptr;
  *reader.GetStream() >> object;
  // The stream creates the object and the caller owns it. The owner is set up before the first
  // ASSERT, which could otherwise leave the test without deleting it.
  std::unique_ptr<GObjectBase> owned(object);
  // Null if nothing was restored or if the stream produced another class.
  auto* restored = dynamic_cast<GFormToTrayDatabase*>(object);
  ASSERT_NE(restored, nullptr);
  EXPECT_TRUE(restored->IsSame(database));
  EXPECT_EQ(Trays(*restored), (std::vector<int16_t>{3, 4}));
  EXPECT_EQ(restored->GetMediaForTray(3), 5);
  EXPECT_EQ(restored->GetDefaultForm(), 0);
  EXPECT_EQ(restored->GetDefaultMediaType(), kDefaultMedia);
  // Tray 9 has no association, so this answer comes from the default media type of the restored
  // object.
  EXPECT_EQ(restored->GetMediaForTray(9), kDefaultMedia);
}

}  // namespace
