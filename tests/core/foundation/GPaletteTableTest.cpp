// The colour table: default entries, bounds, the grey test, copies and restore.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/GPaletteTable.h"
#include "foundation/GStreamWrappers.h"
#include "rw/RWBoundsErr.h"

namespace {

// A table built without colours is not empty: it has two opaque entries, and index 2 is already
// out of bounds.
TEST(GPaletteTable, DefaultIsWhiteThenBlack) {
  const GPaletteTable table;
  ASSERT_EQ(table.Entries(), 2u);
  EXPECT_TRUE(table.At(0)->IsSame(GRGBColor(255, 255, 255, 255)));
  EXPECT_TRUE(table.At(1)->IsSame(GRGBColor(0, 0, 0, 255)));
  EXPECT_EQ(table.IsGray(), 1);
  EXPECT_THROW(table.At(2), RWBoundsErr);
}

// Entries of different colour classes are judged by their RGB form. One entry with unequal
// components, such as 5, 6, 5, is enough to make the answer 0, while a table with no entries
// counts as grey.
TEST(GPaletteTable, IsGrayReadsEveryEntryAsRGB) {
  GRGBColor gray(9, 9, 9, 255);
  GGrayColor level(100, 255);
  GXYZColor xyzGray(5, 5, 5, 1);
  GXYZColor xyzColor(5, 6, 5, 1);
  EXPECT_EQ(GPaletteTable({&gray, &level, &xyzGray}).IsGray(), 1);
  EXPECT_EQ(GPaletteTable({&gray, &xyzColor}).IsGray(), 0);
  EXPECT_EQ(GPaletteTable(std::vector<GColorBase*>{}).IsGray(), 1) << "an empty table";
}

TEST(GPaletteTable, CopiesAreDeep) {
  GRGBColor red(255, 0, 0, 255);
  GGrayColor gray(10, 255);
  const GPaletteTable table({&red, &gray});
  // The table holds its own clones, so the caller's colours on the stack stay the caller's.
  EXPECT_NE(table.At(0), &red);
  GPaletteTable copy(table);
  ASSERT_TRUE(copy.IsSame(table));
  EXPECT_NE(copy.At(0), table.At(0));
  EXPECT_EQ(copy.At(1)->isA(), ClassId::GGrayColor);

  GPaletteTable assigned;
  assigned = table;
  EXPECT_EQ(assigned.Entries(), 2u);
  EXPECT_TRUE(assigned.At(0)->IsSame(red));
  // Changing green in the assigned table must leave the source table alone; shared entries would
  // still compare equal on the next line.
  static_cast<GRGBColor*>(assigned.At(0))->SetGreen(1);
  EXPECT_FALSE(assigned.At(0)->IsSame(*table.At(0)));
  EXPECT_FALSE(GPaletteTable(assigned).IsSame(table));
}

TEST(GPaletteTable, RestoresTheColoursOfTheirOwnClasses) {
  GXYZColor xyz(1, 2, 3, 4);
  GGrayColor gray(5, 6);
  GRGBColor rgb(7, 8, 9, 10);
  const GPaletteTable table({&xyz, &gray, &rgb});
  // The recursive size covers the table's header and all its colours, and the position check below
  // requires the writer to fill it exactly.
  std::vector<unsigned char> bytes(table.recursiveStoreSize());
  {
    GStreamWriter writer(bytes.data(), bytes.size(), kStreamPortable);
    *writer.GetStream() << &table;
    ASSERT_EQ(writer.GetPosition(), bytes.size());
  }
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  GObjectBase* object = nullptr;
  *reader.GetStream() >> object;
  // The stream operator hands back a newly created object, which the test has to delete.
  std::unique_ptr<GObjectBase> restored(object);
  ASSERT_NE(restored, nullptr);
  auto& copy = static_cast<GPaletteTable&>(*restored);
  ASSERT_EQ(copy.Entries(), 3u);
  // The class of each entry must survive as well as its components, since the table stores its
  // colours through the base class.
  EXPECT_EQ(copy.At(0)->isA(), ClassId::GXYZColor);
  EXPECT_EQ(copy.At(1)->isA(), ClassId::GGrayColor);
  EXPECT_EQ(copy.At(2)->isA(), ClassId::GRGBColor);
  EXPECT_TRUE(copy.IsSame(table));

  // A cut stream fails and leaves the table it was restoring into unchanged.
  GStreamReader cut(bytes.data(), bytes.size() - 1, kStreamPortable);
  RWvistream& stream = *cut.GetStream();
  uint16_t tag = 0;
  RWClassID classId = 0;
  // restoreGuts expects the stream to stand behind the object header, so the tag and class ID are
  // read by hand first.
  stream >> tag >> classId;
  GPaletteTable target;
  target.restoreGuts(stream);
  EXPECT_TRUE(stream.fail());
  // Two is the size of the default table; the cut stream held three colours.
  EXPECT_EQ(target.Entries(), 2u);
}

}  // namespace
