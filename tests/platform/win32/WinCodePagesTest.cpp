/*
 * Checks conversion between UTF-16 and Windows code pages, both single-byte and double-byte ones.
 * A table of single characters runs through WideCharToMultiByte and back through
 * MultiByteToWideChar; the other tests cover default characters, whole strings and refusals.
 * Lengths are passed explicitly, so no terminating null is converted or counted, and a result of 0
 * means failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32/WinCodePages.h"

namespace {

// One character in both directions. The expected bytes are those of
// Python's codecs and iconv(1) where the two agree (they differ on, for
// instance, 936 byte 0x80 and 950 bytes C6 A6).
struct CodePageCase {
  const char* edge;
  uint32_t codePage;
  char16_t unit;
  std::vector<uint8_t> bytes;
};

// The same character has different bytes on different pages, as 4E2D shows on 932, 936, 949 and
// 950. Each entry must convert both ways, so characters with only a one-way mapping do not belong
// here.
const CodePageCase kCases[] = {
    {"ASCII stays one byte on a double-byte page", 932, u'A', {0x41}},
    {"hiragana, lead byte 82", 932, 0x3042, {0x82, 0xA0}},
    {"kanji", 932, 0x4E2D, {0x92, 0x86}},
    {"half-width katakana is a single byte", 932, 0xFF71, {0xB1}},
    {"horizontal bar, Microsoft table", 932, 0x2015, {0x81, 0x5C}},
    {"fullwidth tilde, Microsoft table", 932, 0xFF5E, {0x81, 0x60}},
    {"Latin e acute in GBK", 936, 0x00E9, {0xA8, 0xA6}},
    {"hiragana in GBK", 936, 0x3042, {0xA4, 0xA2}},
    {"hanzi", 936, 0x4E2D, {0xD6, 0xD0}},
    {"GBK extension lead", 936, 0x2015, {0xA8, 0x44}},
    {"Hangul syllable", 949, 0xAC00, {0xB0, 0xA1}},
    {"euro sign in UHC", 949, 0x20AC, {0xA2, 0xE6}},
    {"hanja", 949, 0x4E2D, {0xF1, 0xE9}},
    {"Big5 hanzi", 950, 0x4E2D, {0xA4, 0xA4}},
    {"euro sign in Big5", 950, 0x20AC, {0xA3, 0xE1}},
    {"fullwidth tilde in Big5", 950, 0xFF5E, {0xA1, 0xE3}},
    {"euro sign at 80", 1252, 0x20AC, {0x80}},
    {"Latin e acute", 1252, 0x00E9, {0xE9}},
    {"Y diaeresis at 9F", 1252, 0x0178, {0x9F}},
    {"Johab Hangul", 1361, 0xAC00, {0x88, 0x61}},
    {"code page 0 is the ANSI page", CP_ACP, 0x20AC, {0x80}},
};

TEST(WinCodePagesTest, ConvertsSingleCharactersBothWays) {
  for (const CodePageCase& c : kCases) {
    SCOPED_TRACE(c.edge);
    char bytes[4] = {};
    // Starts as TRUE, so the call has to clear it for the check below to pass.
    BOOL usedDefault = TRUE;
    const int32_t written =
        WideCharToMultiByte(c.codePage, 0, &c.unit, 1, bytes, sizeof(bytes), nullptr, &usedDefault);
    // The vector is built from the returned length, so a wrong count fails as well as wrong bytes.
    // A result of 0 gives an empty vector instead of a bad range.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + (written > 0 ? written : 0)), c.bytes);
    EXPECT_FALSE(usedDefault);

    char16_t wide[2] = {};
    ASSERT_EQ(MultiByteToWideChar(c.codePage, 0, reinterpret_cast<const char*>(c.bytes.data()),
                                  static_cast<int32_t>(c.bytes.size()), wide, 2),
              1);
    EXPECT_EQ(wide[0], c.unit);
  }
}

// Page 932 has no Hangul, so AC00 becomes a single question mark and the flag is set. A caller can
// pass its own default character, here #, and may leave the flag out.
TEST(WinCodePagesTest, CharactersThePageLacksBecomeTheDefaultCharacter) {
  const char16_t text[] = {u'A', 0xAC00, u'B'};
  char bytes[8] = {};
  BOOL usedDefault = FALSE;
  ASSERT_EQ(WideCharToMultiByte(932, 0, text, 3, bytes, sizeof(bytes), nullptr, &usedDefault), 3);
  EXPECT_EQ(std::string(bytes, 3), "A?B");
  EXPECT_TRUE(usedDefault);
  ASSERT_EQ(WideCharToMultiByte(1252, 0, text, 3, bytes, sizeof(bytes), "#", nullptr), 3);
  EXPECT_EQ(std::string(bytes, 3), "A#B");
}

TEST(WinCodePagesTest, StringsConvertWhole) {
  // The literal is split because a hex escape takes in every hex digit that follows: A0 and the
  // letter A would otherwise run together.
  const char shiftJis[] =
      "\x82\xA0"
      "A"
      "\x92\x86";
  char16_t wide[8] = {};
  // Five bytes become three units, as the first and last characters take two bytes each and the A
  // takes one.
  ASSERT_EQ(MultiByteToWideChar(932, 0, shiftJis, 5, wide, 8), 3);
  EXPECT_EQ(std::u16string(wide, 3), u"\u3042A\u4E2D");
  char back[8] = {};
  ASSERT_EQ(WideCharToMultiByte(932, 0, wide, 3, back, sizeof(back), nullptr, nullptr), 5);
  EXPECT_EQ(std::string(back, 5), std::string(shiftJis, 5));
}

TEST(WinCodePagesTest, RefusesWhatCannotBeConverted) {
  char16_t wide[4] = {};
  char bytes[4] = {};
  const char16_t unit = u'A';
  // 82 begins a two-byte character on page 932, so it means nothing alone.
  EXPECT_EQ(MultiByteToWideChar(932, 0, "\x82", 1, wide, 4), 0) << "a lone lead byte";
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "\x81", 1, wide, 4), 0) << "a byte without a character";
  EXPECT_EQ(MultiByteToWideChar(949, 0, "\xC9\xA1", 2, wide, 4), 0) << "a user-defined area";
  EXPECT_EQ(MultiByteToWideChar(12345, 0, "A", 1, wide, 4), 0) << "an unknown page";
  EXPECT_EQ(WideCharToMultiByte(12345, 0, &unit, 1, bytes, 4, nullptr, nullptr), 0);
  // Output that does not fit gives 0, not the number of units that did fit.
  EXPECT_EQ(MultiByteToWideChar(932, 0, "AB", 2, wide, 1), 0) << "no room for the output";
  const char16_t kanji = 0x4E2D;
  // This kanji needs two bytes and the output has room for one.
  EXPECT_EQ(WideCharToMultiByte(932, 0, &kanji, 1, bytes, 1, nullptr, nullptr), 0);
  EXPECT_EQ(MultiByteToWideChar(932, 0, "A", 0, wide, 4), 0) << "nothing to convert";
}

}  // namespace
