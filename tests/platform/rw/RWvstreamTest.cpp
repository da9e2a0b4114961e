// Byte encodings of the virtual streams and the strings, checked byte-exact.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "rw/RWCString.h"
#include "rw/RWMemoryBuf.h"
#include "rw/RWWString.h"
#include "rw/RWvstream.h"

namespace {

std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Writes one value of each basic type; args go to the stream's constructor after the output. The
// inner scope ends the writer before the bytes are collected.
template <typename Writer, typename... Args>
std::vector<unsigned char> Write(Args... args) {
  std::ostringstream out;
  {
    Writer stream(out, args...);
    stream << uint16_t{0x1234} << int32_t{-2} << uint32_t{0xA1B2C3D4} << 1.5f
           << static_cast<unsigned char>(0x7F);
  }
  return Bytes(out.str());
}

// The values take 2 + 4 + 4 + 4 + 1 = 15 bytes. The float 1.5 has the bits 3FC00000, so it is
// stored as 00 00 C0 3F, and -2 as FE FF FF FF.
TEST(VirtualStreams, PortableAndBinaryAreFixedWidthLittleEndian) {
  const std::vector<unsigned char> expected = {0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0xD4, 0xC3,
                                               0xB2, 0xA1, 0x00, 0x00, 0xC0, 0x3F, 0x7F};
  EXPECT_EQ(Write<RWpostream>(), expected);
  EXPECT_EQ(Write<RWbostream>(), expected);
}

// A header of four bytes, with B or L for the byte order, comes before the same 15 bytes of
// values. The reader is not told the order and must take it from there.
TEST(VirtualStreams, EndianStreamTagsItsByteOrder) {
  const std::vector<unsigned char> big = {'R',  'W',  'B',  1,    0x12, 0x34, 0xFF,
                                          0xFF, 0xFF, 0xFE, 0xA1, 0xB2, 0xC3, 0xD4,
                                          0x3F, 0xC0, 0x00, 0x00, 0x7F};
  EXPECT_EQ(Write<RWeostream>(RWeostream::BigEndian), big);
  const auto little = Write<RWeostream>(RWeostream::LittleEndian);
  EXPECT_EQ(std::string(little.begin(), little.begin() + 4), std::string("RWL\x01"));

  // Both orders read back to the same values.
  for (const auto& bytes : {big, little}) {
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    RWeistream stream(in);
    uint16_t a = 0;
    int32_t b = 0;
    uint32_t c = 0;
    float d = 0;
    unsigned char e = 0;
    stream >> a >> b >> c >> d >> e;
    EXPECT_TRUE(stream.good());
    EXPECT_EQ(a, 0x1234);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(c, 0xA1B2C3D4u);
    EXPECT_EQ(d, 1.5f);
    EXPECT_EQ(e, 0x7F);
  }
}

// X is neither B nor L. The constructor reads the header, so the stream has failed before the
// first value is asked for.
TEST(VirtualStreams, BadEndianHeaderFails) {
  std::istringstream in(std::string("RWX\x01\x00\x00", 6));
  RWeistream stream(in);
  EXPECT_TRUE(stream.fail());
}

// The first read takes 01 02 and leaves one byte, too few for the next four. A failed read sets
// its target to zero, so the 7 and the 9 must not survive.
TEST(VirtualStreams, ReadPastEndFailsAndStaysFailed) {
  std::istringstream in(std::string("\x01\x02\x03", 3));
  RWpistream stream(in);
  uint16_t a = 0;
  uint32_t b = 7;
  uint16_t c = 9;
  stream >> a >> b >> c;
  EXPECT_EQ(a, 0x0201);
  EXPECT_EQ(b, 0u);
  EXPECT_EQ(c, 0);  // nothing more is read once failed
  EXPECT_TRUE(stream.fail());
  EXPECT_EQ(stream.bytesRemaining(), 0u);
}

// Twelve bytes hold 2 * 6 = 12 but not 3 * 6 = 18. The last count is far beyond the data even at
// one byte each.
TEST(VirtualStreams, CanHoldChecksCountsAgainstRemainingBytes) {
  std::istringstream in(std::string(12, '\0'));
  RWpistream stream(in);
  EXPECT_TRUE(stream.canHold(2, 6));
  EXPECT_FALSE(stream.canHold(3, 6));
  EXPECT_FALSE(stream.canHold(0xFFFFFFFFull, 1));
}

// The length counts units, not bytes: both strings store 2, but take 4 + 2 = 6 and 4 + 2 * 2 = 8
// bytes.
TEST(Strings, StoredFormsAreLengthThenUnits) {
  std::ostringstream out;
  {
    RWpostream stream(out);
    stream << RWCString("ab") << RWWString(u"\u00e9Z");
  }
  const std::vector<unsigned char> expected = {2, 0, 0, 0, 'a', 'b', 2, 0, 0, 0, 0xE9, 0, 'Z', 0};
  EXPECT_EQ(Bytes(out.str()), expected);
  EXPECT_EQ(RWCString("ab").binaryStoreSize(), 6u);
  EXPECT_EQ(RWWString(u"\u00e9Z").binaryStoreSize(), 8u);

  std::istringstream in(out.str());
  RWpistream stream(in);
  RWCString narrow;
  RWWString wide;
  stream >> narrow >> wide;
  EXPECT_TRUE(stream.good());
  EXPECT_EQ(narrow, RWCString("ab"));
  EXPECT_EQ(wide, RWWString(u"\u00e9Z"));
}

TEST(Strings, HugeStoredLengthFailsWithoutAllocating) {
  // Length 0xFFFFFFF0 with three bytes behind it.
  std::istringstream in(
      std::string("\xF0\xFF\xFF\xFF"
                  "abc",
                  7));
  RWpistream stream(in);
  // Starts out filled, to show that a failed read empties the string instead of leaving its old
  // text.
  RWWString wide(u"keep?");
  stream >> wide;
  EXPECT_TRUE(stream.fail());
  EXPECT_TRUE(wide.isNull());
}

// The last case lies beyond U+FFFF: four bytes in UTF-8, but the two units D83D DDA8 in UTF-16.
TEST(Strings, Utf8Utf16Conversion) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"ascii", "Letter", u"Letter"},
      {"two-byte", "A4 \xC3\xA9", u"A4 \u00e9"},
      {"three-byte", "\xE2\x82\xAC", u"\u20ac"},
      {"surrogate pair", "\xF0\x9F\x96\xA8", u"\U0001F5A8"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RWUtf8ToUtf16(c.utf8), c.utf16) << c.name;
    EXPECT_EQ(RWUtf16ToUtf8(c.utf16), c.utf8) << c.name;
  }
  // Malformed input becomes U+FFFD, never dropped.
  EXPECT_EQ(RWUtf8ToUtf16("a\xFF"
                          "b"),
            u"a\uFFFDb");
  // A lead byte cut off by the end of the text gives one replacement character, and so does the
  // overlong pair below, not one for each byte.
  EXPECT_EQ(RWUtf8ToUtf16("\xC3"), u"\uFFFD");
  EXPECT_EQ(RWUtf8ToUtf16("\xC0\x80"), u"\uFFFD");  // overlong NUL
  // Half a surrogate pair cannot be encoded, so it becomes EF BF BD, which is U+FFFD in UTF-8.
  EXPECT_EQ(RWUtf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

// The first two values fill the block exactly, 4 + 2 = 6 bytes, and that still counts as good. The
// next write fails, and written() stays at 6.
TEST(MemoryBuffer, WritesStopAtTheEndOfTheBlock) {
  unsigned char block[6] = {};
  RWMemoryBuf buffer(static_cast<void*>(block), sizeof block);
  std::ostream out(&buffer);
  RWpostream stream(out);
  stream << uint32_t{1} << uint16_t{2};
  EXPECT_TRUE(stream.good());
  stream << uint16_t{3};
  EXPECT_TRUE(stream.fail());
  EXPECT_EQ(buffer.written(), 6u);
}

}  // namespace
