/*
 * Checks a table that picks a page by a code's high byte and an entry by its low byte, reports a
 * missing page with 0, and compares equal by identifier alone.
 */
#include <gtest/gtest.h>

#include "foundation/GCodeTranslationTable.h"

namespace {

// The table takes over the page, so it comes from new[] and the tests never free it.
uint16_t* MakePage(uint16_t base) {
  auto* page = new uint16_t[GCodeTranslationTable::kPageSize];
  for (size_t i = 0; i < GCodeTranslationTable::kPageSize; ++i)
    page[i] = static_cast<uint16_t>(base + i);
  return page;
}

TEST(GCodeTranslationTableTest, LooksUpThroughPresentPagesOnly) {
  GCodeTranslationTable table(1252);
  table.SetPage(0x2000, MakePage(0x100));
  uint16_t value = 0xBEEF;
  EXPECT_EQ(table.Lookup(0x0041, value), 0);
  EXPECT_EQ(value, 0xBEEF) << "absent page leaves the output alone";
  // Page 0x20 starts at 0x100, so entry 0x13 holds 0x113.
  EXPECT_EQ(table.Lookup(0x2013, value), 1);
  EXPECT_EQ(value, 0x113);
  EXPECT_EQ(table.Lookup(0x20FF, value), 1);
  EXPECT_EQ(value, 0x1FF);

  table.SetPage(0x20AB, MakePage(0x900));  // replaces (and frees) the page
  EXPECT_EQ(table.Lookup(0x2001, value), 1);
  EXPECT_EQ(value, 0x901);
  table.SetPage(0xFF00, MakePage(0));
  EXPECT_EQ(table.Lookup(0xFFFF, value), 1);
  EXPECT_EQ(value, 0xFF);
}

TEST(GCodeTranslationTableTest, EqualityIsTheIdentifier) {
  GCodeTranslationTable a(1);
  GCodeTranslationTable b(1);
  GCodeTranslationTable c(2);
  // Only one of the two tables gets a page, and they still compare equal.
  a.SetPage(0, MakePage(0));
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  EXPECT_EQ(c.GetId(), 2u);
}

}  // namespace
