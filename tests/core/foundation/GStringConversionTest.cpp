/*
 * Checks conversion between UTF-8 and UTF-16 strings in both directions, with each table row run
 * forwards and backwards. Malformed input still answers 1, with a replacement character standing
 * in for the bad part.
 */
#include <gtest/gtest.h>

#include "foundation/GStringConversion.h"

namespace {

TEST(GStringConversionTest, NarrowAndWideAgree) {
  struct Case {
    const char* edge;
    const char* narrow;
    const char16_t* wide;
  };
  const Case cases[] = {
      {"empty", "", u""},
      {"ASCII", "Tray 2: Letter", u"Tray 2: Letter"},
      {"Latin-1 range",
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       u"Gr\u00FC\u00DFe"},
      {"three-byte character", "\xE2\x82\xAC 5", u"\u20AC 5"},
      {"surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // The old content shows that the result replaces the target; the empty row would leave "stale"
    // if nothing were written.
    RWWString wide(u"stale");
    EXPECT_EQ(NarrowToWide(RWCString(c.narrow), wide), 1);
    EXPECT_EQ(wide, RWWString(c.wide));

    const char* const pointer = c.narrow;
    RWWString fromPointer(u"stale");
    EXPECT_EQ(NarrowToWide(pointer, fromPointer), 1);
    EXPECT_EQ(fromPointer, RWWString(c.wide));

    RWCString narrow("stale");
    EXPECT_EQ(WideToNarrow(RWWString(c.wide), narrow), 1);
    EXPECT_EQ(narrow, RWCString(c.narrow));
  }
}

TEST(GStringConversionTest, NullPointerAndMalformedInput) {
  const char* const null = nullptr;
  RWWString wide(u"stale");
  EXPECT_EQ(NarrowToWide(null, wide), 1);
  EXPECT_TRUE(wide.isNull());

  // The literal is split because b is a hex digit and would otherwise be read as part of the \xFF
  // escape.
  EXPECT_EQ(NarrowToWide(RWCString("a\xFF"
                                   "b"),
                         wide),
            1);
  EXPECT_EQ(wide, RWWString(u"a\uFFFDb"));

  RWCString narrow;
  // 0xD800 needs a low surrogate after it. Followed by y it becomes U+FFFD, the bytes EF BF BD.
  const char16_t lone[] = {u'x', 0xD800, u'y', 0};
  EXPECT_EQ(WideToNarrow(RWWString(lone), narrow), 1);
  EXPECT_EQ(narrow, RWCString("x\xEF\xBF\xBDy"));
}

TEST(GStringConversionTest, WideToWideCopies) {
  const RWWString source(u"Port \u00E9");
  RWWString copy(u"stale");
  EXPECT_EQ(WideToWide(source, copy), 1);
  EXPECT_EQ(copy, source);
  // Source and target are the same object, so clearing the target first would lose the text.
  EXPECT_EQ(WideToWide(copy, copy), 1);
  EXPECT_EQ(copy, source);
}

}  // namespace
