// Printer-resident font descriptions, the lists of one font source and the
// composite of a printer's lists: older stored versions, the name tables,
// searches, deep and shared copies, and merging.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "device/GDeviceFontDescription.h"
#include "device/GDeviceFontList.h"
#include "device/GDeviceFontListComposite.h"
#include "device/GStringAttribute.h"
#include "foundation/GPersistableNumbers.h"
#include "foundation/MPersistentComposite.h"
#include "rw/RWvstream.h"

namespace {

// The root level: version, id and serial.
constexpr size_t kRootBytes = 12;

// Returns the exact bytes an object saves, for tests to cut and patch. The inner scope ends the
// persistent stream before the text is read.
std::string Guts(const GObjectBase& object) {
  std::ostringstream out;
  {
    RWpostream stream(out);
    object.saveGuts(stream);
  }
  return out.str();
}

// Restores `bytes` into `object`; true when the stream stayed good.
bool RestoreGuts(GObjectBase& object, const std::string& bytes) {
  // Reads from a copy of the bytes, so one saved string can serve several restores.
  std::istringstream in(bytes);
  RWpistream stream(in);
  object.restoreGuts(stream);
  return stream.good();
}

// Overwrites four bytes in place, lowest first, and leaves the length alone: 0x40000000 is stored
// as 00 00 00 40. The offset must have four bytes after it, as nothing checks this.
void PutWord(std::string* bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[offset + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// Fixes all fields but face, height and number, so two fonts from here differ only in what a test
// passes.
GDeviceFontDescription Font(const char* face, int16_t height = 0, uint16_t number = 0) {
  return GDeviceFontDescription(face, "DEVICE", 16, {16, 3}, 400, 0, 0x10, 1, 0, height, number,
                                GDeviceFontDescription::kSourceDisk);
}

// Builds a table with one entry. The table, the entry, its key and its value are all made on the
// heap.
MAssociationList* NameTable(uint32_t key, const char* name) {
  auto* table = new MAssociationList;
  table->Insert(
      new MPersistentAssociation(new GPersistableULong(key), new GStringAttribute(name, 0)));
  return table;
}

// Keeps the order of the children, so a comparison checks the position of each list as well as its
// presence.
std::vector<int32_t> Ids(GDeviceFontListComposite& composite) {
  std::vector<int32_t> ids;
  for (uint32_t i = 0; i < composite.GetCount(); ++i)
    ids.push_back(composite.Children().At(i)->GetId());
  return ids;
}

TEST(GDeviceFontDescription, OlderVersionsRestoreWhatTheyHold) {
  // The number 77 is not zero, so the 0 expected from the older version cannot come from the
  // stored data.
  const GDeviceFontDescription stored = Font("Serif", 12, 77);
  const std::string current = Guts(stored);

  // Version 1 ends after the height: font number and source kind read as 0.
  std::string version1 = current.substr(0, current.size() - 6);
  // The version word of the description itself comes right after the root's 12 bytes.
  PutWord(&version1, kRootBytes, 1);
  GDeviceFontDescription old;
  ASSERT_TRUE(RestoreGuts(old, version1));
  EXPECT_EQ(old.GetFaceNames(), RWCString("Serif"));
  EXPECT_EQ(old.GetHeight(), 12);
  EXPECT_EQ(old.GetSymbolSets().Values(), (std::vector<int32_t>{16, 3}));
  EXPECT_EQ(old.GetFontNumber(), 0);
  EXPECT_EQ(old.GetSourceKind(), 0);

  // Version 0 and unknown versions read nothing more and change nothing.
  for (const uint32_t version : {0u, 3u}) {
    std::string other = current;
    PutWord(&other, kRootBytes, version);
    // Filled beforehand, so that a restore which wrongly assigned a field would show.
    GDeviceFontDescription kept = Font("Kept");
    RestoreGuts(kept, other);
    EXPECT_EQ(kept.GetFaceNames(), RWCString("Kept")) << version;
  }

  // A symbol-set count the input cannot hold fails without allocating it.
  std::string huge = current;
  // The count sits at byte 39: 12 root bytes, 4 for the version, a 4-byte length with the 5
  // letters of "Serif", another with the 6 of "DEVICE", and 4 for the number after them. At 4
  // bytes each, the patched count would ask for 4 GiB.
  PutWord(&huge, kRootBytes + 4 + 4 + 5 + 4 + 6 + 4, 0x40000000);
  GDeviceFontDescription refused = Font("Kept");
  EXPECT_FALSE(RestoreGuts(refused, huge));
  EXPECT_EQ(refused.GetFaceNames(), RWCString("Kept"));
}

TEST(GDeviceFontDescription, SymbolSetListDoublesItsRoomAndEditsInOrder) {
  GSymbolSetList list;
  EXPECT_EQ(list.GetCapacity(), 64u);
  // Fills the initial room exactly, with 16 each of the values 0 to 3 in turn.
  for (int32_t i = 0; i < 64; ++i) list.Append(i % 4);
  EXPECT_EQ(list.GetCapacity(), 64u);
  list.Append(9);  // the 65th
  EXPECT_EQ(list.GetCapacity(), 128u);
  EXPECT_EQ(GSymbolSetList(list).GetCapacity(), 128u);
  GSymbolSetList longer = list;
  // 65 + 64 = 129 entries, one more than 128 can hold, so the room doubles again.
  for (int32_t i = 0; i < 64; ++i) longer.Append(100);  // the 129th
  EXPECT_EQ(longer.GetCapacity(), 256u);
  EXPECT_EQ(GSymbolSetList(longer).GetCapacity(), 256u);

  EXPECT_EQ(list.IndexOf(2), 2);
  EXPECT_EQ(list.IndexOf(42), -1);
  EXPECT_EQ(list.Occurrences(3), 16u);
  EXPECT_EQ(list.RemoveFirst(0), 1);
  // With the first 0 gone the list starts 1, 2, 3, 0, which puts the next 0 at index 3.
  EXPECT_EQ(list.IndexOf(0), 3);
  EXPECT_EQ(list.RemoveFirst(42), 0);
  EXPECT_EQ(list.RemoveAll(1), 16u);
  EXPECT_EQ(list.Occurrences(1), 0u);
  // 65 entries less the single 0 and the sixteen 1s leave 48. The 9 appended last is still last,
  // so removal closes gaps without reordering.
  EXPECT_EQ(list.GetCount(), 65u - 1 - 16);
  EXPECT_EQ(list.At(list.GetCount() - 1), 9);
}

TEST(GDeviceFontDescription, SameComparesEveryField) {
  const GDeviceFontDescription font = Font("Serif", 12);
  EXPECT_TRUE(font.IsSame(GDeviceFontDescription(font)));
  // Same symbol sets in another order: the order counts as part of the value. The face comparison
  // below is likewise sensitive to case.
  GDeviceFontDescription reordered("Serif", "DEVICE", 16, {3, 16}, 400, 0, 0x10, 1, 0, 12, 0,
                                   GDeviceFontDescription::kSourceDisk);
  EXPECT_FALSE(font.IsSame(reordered));
  EXPECT_FALSE(font.IsSame(Font("Serif", 13)));
  EXPECT_FALSE(font.IsSame(Font("serif", 12)));
}

TEST(GDeviceFontList, OlderVersionsAndMissingTables) {
  GDeviceFontList stored(420);
  stored.Add(Font("Serif"));
  stored.SetRevision(7);
  stored.SetFontNumberNames(NameTable(12, "twelve"));
  stored.SetAlternateNames(NameTable(0xBEEF, "alternate"));
  // A missing key gives null, as the lookup of 13 shows, so a result may be dereferenced only when
  // the key is known to be there.
  EXPECT_EQ(*stored.FindByFontNumber(12), RWCString("twelve"));
  EXPECT_EQ(*stored.FindByAlternateKey(0xBEEF), RWCString("alternate"));
  EXPECT_EQ(stored.FindByFontNumber(13), nullptr);

  const std::string current = Guts(stored);
  // Version 2 ends after the revision: no name tables.
  GDeviceFontList withoutTables(stored);
  // The tables are dropped before saving, because a nil table has the fixed size of 6 bytes and
  // can be cut off the end by count.
  withoutTables.SetFontNumberNames(nullptr);
  withoutTables.SetAlternateNames(nullptr);
  std::string version2 = Guts(withoutTables);
  version2.resize(version2.size() - 2 * 6);  // the two nil tables
  PutWord(&version2, kRootBytes, 2);
  GDeviceFontList restored(420);
  ASSERT_TRUE(RestoreGuts(restored, version2));
  EXPECT_EQ(restored.GetCount(), 1u);
  EXPECT_EQ(restored.GetRevision(), 7u);
  EXPECT_EQ(restored.FindByFontNumber(12), nullptr);
  EXPECT_EQ(restored.FindByAlternateKey(0xBEEF), nullptr);

  // Version 1 ends after the descriptions.
  std::string version1 = version2.substr(0, version2.size() - 4);
  // The four bytes cut above were the revision, which therefore reads as 0 below and not as the
  // stored 7.
  PutWord(&version1, kRootBytes, 1);
  GDeviceFontList first(420);
  ASSERT_TRUE(RestoreGuts(first, version1));
  EXPECT_EQ(first.GetCount(), 1u);
  EXPECT_EQ(first.GetRevision(), 0u);

  // A nil description is refused and the list stays as it was.
  std::string nilFont = current;
  // The list's own version and the count of descriptions, 4 bytes each, stand between the root and
  // the first description.
  const size_t fontAt = kRootBytes + 8;
  // Replaces the whole first record, its guts and 4 bytes more, by a nil reference. The length 6
  // is given because the literal consists of zero bytes, at which a plain conversion would stop.
  nilFont.replace(fontAt, Guts(*stored.At(0)).size() + 4, std::string("\0\0\0\0\0\0", 6));
  GDeviceFontList kept(420);
  // Must survive the failed restore, so the list may not be emptied before the input has proved
  // good.
  kept.Add(Font("Kept"));
  EXPECT_FALSE(RestoreGuts(kept, nilFont));
  ASSERT_EQ(kept.GetCount(), 1u);
  EXPECT_EQ(kept.At(0)->GetFaceNames(), RWCString("Kept"));
}

TEST(GDeviceFontList, FindGetAtAndDeepCopies) {
  GDeviceFontList list(416);
  list.Add(Font("Serif", 10));
  list.Add(Font("Sans", 12));
  list.Add(Font("Sans", 14));
  list.SetFontNumberNames(NameTable(1, "one"));

  // The list hands the user pointer through untyped, so it must point to an int16_t, as `above`
  // does.
  auto taller = [](const GDeviceFontDescription& font, void* user) -> int32_t {
    return font.GetHeight() > *static_cast<int16_t*>(user) ? 1 : 0;
  };
  int16_t above = 11;
  GDeviceFontDescription found;
  // With a limit of 11 the heights 12 and 14 both match; 20 further down matches none.
  ASSERT_EQ(list.Find(taller, &above, &found), 1);
  EXPECT_EQ(found.GetHeight(), 12);  // the first match in list order
  above = 20;
  EXPECT_EQ(list.Find(taller, &above, &found), 0);

  GDeviceFontDescription untouched = Font("Untouched");
  // Index 3 is one past the last of three entries. The call reports 0 and leaves the output as it
  // was.
  EXPECT_EQ(list.GetAt(3, &untouched), 0);
  EXPECT_EQ(untouched.GetFaceNames(), RWCString("Untouched"));
  ASSERT_EQ(list.GetAt(1, &untouched), 1);
  EXPECT_EQ(untouched.GetFaceNames(), RWCString("Sans"));

  GDeviceFontList copy(list);
  EXPECT_TRUE(copy.IsSame(list));
  EXPECT_NE(copy.GetFontNumberNames(), list.GetFontNumberNames());
  // Replaces the table in the original only. The copy still finds "one", and the two lists now
  // differ, so the comparison includes the name tables.
  list.SetFontNumberNames(NameTable(1, "changed"));
  EXPECT_EQ(*copy.FindByFontNumber(1), RWCString("one"));
  EXPECT_FALSE(copy.IsSame(list));

  // Empties the name tables along with the descriptions.
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_EQ(list.GetFontNumberNames(), nullptr);
}

TEST(GDeviceFontListComposite, MergeReplacesByIdAndPutsNewListsInFront) {
  GDeviceFontListComposite held;
  auto* old420 = new GDeviceFontList(420);
  old420->Add(Font("Old"));
  held.AddList(old420);

  GDeviceFontListComposite added;
  auto* new420 = new GDeviceFontList(420);
  new420->Add(Font("New"));
  added.AddList(new420);
  added.AddList(new GDeviceFontList(422));

  // List 420 exists on both sides and is replaced, while 422 is new and goes in front, so the
  // order becomes 422, 420.
  held.Merge(added);
  EXPECT_EQ(Ids(held), (std::vector<int32_t>{422, 420}));
  auto* merged = dynamic_cast<GDeviceFontList*>(held.FindList(420));
  ASSERT_NE(merged, nullptr);
  EXPECT_NE(merged, new420);  // a clone: the added list stays the caller's
  EXPECT_EQ(merged->At(0)->GetFaceNames(), RWCString("New"));
  // One reference means that only `added` holds the list after the merge.
  EXPECT_EQ(new420->References(), 1u);
  EXPECT_EQ(held.GetList(0)->GetId(), 422);
}

TEST(GDeviceFontListComposite, SharedCopiesCloneRemoveAndReplace) {
  GDeviceFontListComposite composite;
  EXPECT_EQ(composite.GetId(), 414);
  auto* disk = new GDeviceFontList(420);
  disk->Add(Font("Disk"));
  composite.AddList(disk);
  // Inserting puts a list in front and adding puts it at the end, hence 416 before 420. Adding
  // null changes nothing.
  composite.InsertList(new GDeviceFontList(416));
  composite.AddList(nullptr);
  EXPECT_EQ(Ids(composite), (std::vector<int32_t>{416, 420}));

  // The copy constructor shares the lists, as the equal pointer shows, while Clone copies them
  // too.
  GDeviceFontListComposite shared(composite);
  EXPECT_EQ(shared.FindList(420), disk);
  std::unique_ptr<GObjectBase> clone(composite.Clone());
  auto* deep = dynamic_cast<GDeviceFontListComposite*>(clone.get());
  ASSERT_NE(deep, nullptr);
  EXPECT_NE(deep->FindList(420), disk);
  EXPECT_TRUE(deep->IsSame(composite));

  // Removing a list others share hands out a copy and leaves theirs.
  std::unique_ptr<GObjectBase> removed(composite.RemoveList(420));
  ASSERT_NE(removed, nullptr);
  EXPECT_NE(removed.get(), disk);
  EXPECT_EQ(shared.FindList(420), disk);
  EXPECT_EQ(composite.RemoveList(420), nullptr);

  // A local object, so the composite has to keep a copy of it and never its address.
  GDeviceFontList replacement(416);
  replacement.Add(Font("Replacement"));
  EXPECT_EQ(composite.ReplaceList(416, replacement), 1);
  EXPECT_EQ(composite.ReplaceList(999, replacement), 0);
  EXPECT_NE(composite.FindList(416), &replacement);
  EXPECT_TRUE(composite.FindList(416)->IsSame(replacement));

  GDeviceFontListComposite appended;
  // Takes both lists from `shared` in order, which also shows that the removal and replacement
  // above did not reach it.
  appended.AppendClones(shared);
  EXPECT_EQ(Ids(appended), (std::vector<int32_t>{416, 420}));
  EXPECT_NE(appended.FindList(420), disk);
}

TEST(GDeviceFontListComposite, RestoreReplacesTheListsOnlyForItsVersion) {
  GDeviceFontListComposite stored;
  stored.AddList(new GDeviceFontList(420));
  stored.AddList(new GDeviceFontList(422));
  const std::string bytes = Guts(stored);

  GDeviceFontListComposite restored;
  // An id that the stored data lacks, to prove that a restore replaces the lists instead of adding
  // to them.
  restored.AddList(new GDeviceFontList(999));
  ASSERT_TRUE(RestoreGuts(restored, bytes));
  EXPECT_EQ(Ids(restored), (std::vector<int32_t>{420, 422}));
  EXPECT_TRUE(restored.IsSame(stored));
  EXPECT_EQ(Guts(restored), bytes) << "the list keeps its stored serial";

  std::string other = bytes;
  // Another version number makes the restore leave the present lists alone. The stream state is
  // not checked here, only the lists.
  PutWord(&other, kRootBytes, 2);
  GDeviceFontListComposite kept;
  kept.AddList(new GDeviceFontList(999));
  RestoreGuts(kept, other);
  EXPECT_EQ(Ids(kept), (std::vector<int32_t>{999}));
}

}  // namespace
