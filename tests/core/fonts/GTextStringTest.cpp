// Text strings: taking over and copying codes, the converting constructor and
// the stored form.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "assembly/GOSFactoryUser.h"
#include "fonts/GTextString.h"
#include "foundation/GCodeAllocatorBase.h"

namespace {

// Hands out 0x100, 0x101, ... like a back end's allocator.
class CountingAllocator : public GCodeAllocatorBase {
 public:
  // Steps first and returns afterwards, so the code handed out is one above the stored one. The
  // expected first code 0x100 therefore means a starting value of 0xFF.
  uint16_t AdvanceNextCode() override {
    SetNextCode(static_cast<uint16_t>(GetNextCode() + 1));
    return GetNextCode();
  }
};

// The string takes over the new array, so nothing is deleted here. Codes are stored 2 bytes wide
// even for a single-byte encoding.
GTextString Wide(std::vector<uint16_t> codes, int32_t encoding) {
  GCharArray* array = GCharArray::NewOwned(static_cast<uint32_t>(codes.size()), 2);
  for (size_t i = 0; i < codes.size(); ++i) array->MutableCodes()[i] = codes[i];
  return GTextString(array, static_cast<uint16_t>(codes.size()), 2, encoding);
}

// Reads through GetCharAt, so strings of 1-byte and 2-byte characters can be compared with the
// same kind of vector.
std::vector<uint16_t> CharsOf(const GTextString& text) {
  std::vector<uint16_t> chars;
  for (uint32_t i = 0; i < text.GetLength(); ++i) chars.push_back(text.GetCharAt(i));
  return chars;
}

class GTextStringTest : public ::testing::Test {
 protected:
  GTextStringTest() { InstallUserOSFactory(); }
};

TEST_F(GTextStringTest, TakesOverBorrowedCodesAndCopiesDeeply) {
  uint8_t bytes[] = {'a', 'b', 'c', 'd'};
  // The array has 4 codes but the length is 3, so 'd' is never part of the text. That surplus is
  // what the count and sameness checks below depend on.
  GTextString text(new GCharArray(bytes, 4), 3, 1, 4);
  EXPECT_EQ(text.GetBytes(), bytes) << "taken over, not copied";
  EXPECT_EQ(text.GetWideChars(), nullptr);
  const GTextString copy(text);
  bytes[0] = 'z';
  EXPECT_EQ(text.GetCharAt(0), 'z');
  EXPECT_EQ(copy.GetCharAt(0), 'a') << "the copy owns its codes";
  EXPECT_EQ(copy.GetCharacters()->GetCount(), 3u) << "only the characters in use are copied";
  // bytes[0] is still 'z' here while the copy kept 'a', so the two must differ; restoring 'a'
  // makes them the same again.
  EXPECT_TRUE(copy.IsSame(GTextString(new GCharArray(bytes, 4), 3, 1, 4)) == 0);
  bytes[0] = 'a';
  EXPECT_TRUE(copy.IsSame(text)) << "a longer array does not matter past the length";

  EXPECT_EQ(text.GetCharacters()->IsOwned(), 0);
  // From here on the string has its own codes, so the later write of 'y' to the caller's array
  // does not reach it.
  text.MakeOwned();
  bytes[1] = 'y';
  EXPECT_EQ(text.GetCharacters()->IsOwned(), 1);
  EXPECT_EQ(text.GetCharAt(1), 'b');
}

TEST_F(GTextStringTest, CharacterAccessFollowsTheSize) {
  const GTextString wide = Wide({0x3042, 0x41}, 16);
  EXPECT_EQ(wide.GetCharAt(0), 0x3042) << "the full 16-bit code";
  EXPECT_EQ(wide.GetCharAt(2), 0) << "past the end";
  EXPECT_NE(wide.GetWideChars(), nullptr);
  uint16_t codes[] = {7, 8};
  const GTextString odd(new GCharArray(codes, 2), 2, 3, 16);
  EXPECT_EQ(odd.GetCharAt(0), 0) << "size 3 has no characters";
  const GTextString empty;
  EXPECT_EQ(empty.GetLength(), 0);
  EXPECT_EQ(empty.GetCharSize(), 0);
  EXPECT_EQ(empty.GetEncoding(), 0);
  EXPECT_EQ(empty.GetCharacters(), nullptr);
  const GTextString emptyCopy(empty);
  ASSERT_NE(emptyCopy.GetCharacters(), nullptr) << "a copy always has a record";
  EXPECT_EQ(emptyCopy.GetCharacters()->GetCount(), 0u);
}

TEST_F(GTextStringTest, SingleByteEncodings) {
  std::vector<int32_t> singleByte;
  // Scanning past both ends of the list catches wrongly accepted codes as well as missing ones. 12
  // separate codes and the 29 from 24 to 52 make 41.
  for (int32_t code = 0; code <= 60; ++code) {
    if (GTextString::IsSingleByteEncoding(code)) singleByte.push_back(code);
  }
  std::vector<int32_t> expected = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15};
  for (int32_t code = 24; code <= 52; ++code) expected.push_back(code);
  EXPECT_EQ(singleByte, expected);
}

TEST_F(GTextStringTest, ConvertsBetweenEncodings) {
  struct Case {
    const char* edge;
    std::vector<uint16_t> codes;
    int32_t from;
    int32_t to;
    // Expected size of the result, not of the input, which Wide makes 2 throughout. The refused
    // conversions at the end of the table come out with size 1 whatever the target, and keep their
    // length with zeros as codes.
    int32_t size;
    std::vector<uint16_t> expected;
  } cases[] = {
      {"same encoding copies", {0x82A0, 0x41}, 17, 17, 2, {0x82A0, 0x41}},
      {"Unicode to a single-byte page gives bytes",
       {0xE9, 0x20AC, 0x41},
       16,
       4,
       1,
       {0xE9, 0x80, 0x41}},
      {"a character the page lacks becomes '?'", {0x3042}, 16, 4, 1, {'?'}},
      {"Unicode to Shift-JIS keeps size 2", {0x3042, 0x41}, 16, 17, 2, {0x82A0, 0x41}},
      {"Shift-JIS to Unicode", {0x82A0, 0x41}, 17, 16, 2, {0x3042, 0x41}},
      {"Windows Latin 2 byte to Unicode", {0xE9, 0xA3}, 5, 16, 2, {0xE9, 0x141}},
      {"between two pages the code is read as Unicode", {0xE9, 0x41}, 4, 17, 2, {'?', 0x41}},
      {"glyph indices cannot be converted", {500, 3}, 1, 4, 1, {0, 0}},
      {"nor download codes", {0x100}, 2, 16, 1, {0}},
      {"nor anything into glyph indices", {0x41}, 16, 1, 1, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // No allocator is needed because no row converts to download codes, encoding 2.
    const GTextString converted(Wide(c.codes, c.from), c.to, nullptr);
    EXPECT_EQ(converted.GetEncoding(), c.to);
    EXPECT_EQ(converted.GetCharSize(), c.size);
    EXPECT_EQ(CharsOf(converted), c.expected);
    EXPECT_EQ(converted.GetCharacters()->IsOwned() || c.codes.empty(), true);
  }
  // An empty text converts to any of these targets, even to download codes without an allocator,
  // since there is no character that needs a code.
  for (const int32_t target : {1, 2, 4, 16, 17}) {
    const GTextString converted(Wide({}, 16), target, nullptr);
    EXPECT_EQ(converted.GetLength(), 0) << target;
    ASSERT_NE(converted.GetCharacters(), nullptr) << target;
    EXPECT_EQ(converted.GetCharacters()->GetCount(), 0u) << target;
  }
}

TEST_F(GTextStringTest, DownloadCodesComeFromTheAllocator) {
  CountingAllocator allocator;
  const GTextString text = Wide({0x41, 0x3042, 0x4E2D, 0x3042, 0x20AC}, 16);
  const GTextString first(text, 2, &allocator);
  EXPECT_EQ(first.GetCharSize(), 2);
  // 0x3042 takes 0x100 and 0x4E2D takes 0x101; the second 0x3042 gets 0x100 again instead of a new
  // code.
  EXPECT_EQ(CharsOf(first), (std::vector<uint16_t>{0x41, 0x100, 0x101, 0x100, 0x20AC}))
      << "0-255 and 0x2000-0x20FF pass through";
  // The assignments are remembered by the allocator and not by the text, so a second conversion
  // uses up no codes. The next new one below is therefore 0x102.
  const GTextString again(text, 2, &allocator);
  EXPECT_EQ(CharsOf(again), CharsOf(first));

  const GTextString glyphs(Wide({7, 0x300}, 1), 2, &allocator);
  EXPECT_EQ(CharsOf(glyphs), (std::vector<uint16_t>{7, 0x102})) << "glyph indices too";
  uint8_t bytes[] = {0xE9, 0x41};
  const GTextString narrow(GTextString(new GCharArray(bytes, 2), 2, 1, 4), 2, &allocator);
  EXPECT_EQ(narrow.GetCharSize(), 1);
  EXPECT_EQ(CharsOf(narrow), (std::vector<uint16_t>{0xE9, 0x41})) << "bytes are copied";
}

TEST_F(GTextStringTest, StoredFormIsExactAndBounded) {
  const GTextString text = Wide({0x3042, 0x41}, 16);
  std::ostringstream bytes;
  {
    // The inner block ends the binary stream before its bytes are read from the string stream.
    RWbostream out(bytes);
    text.saveGuts(out);
  }
  const std::string stored = bytes.str();
  EXPECT_EQ(stored.size(), text.binaryStoreSize());
  // Version 1, length 2, size 2, encoding 16, then the codes, little-endian.
  const std::string tail = stored.substr(stored.size() - 18);
  EXPECT_EQ(tail, std::string("\x01\0\0\0\x02\0\x02\0\0\0\x10\0\0\0\x42\x30\x41\0", 18));

  // A length the input cannot hold fails the stream and changes nothing.
  std::string damaged = stored;
  // Offsets 14 and 13 from the end are the two length bytes, so the length becomes 0xFFFF = 65535
  // with 4 bytes of codes behind it.
  damaged[damaged.size() - 14] = '\xFF';
  damaged[damaged.size() - 13] = '\xFF';
  // Starts with a code that the stored text does not contain, so that any change made by the
  // failed restore would be visible.
  GTextString restored = Wide({9}, 4);
  std::istringstream input(damaged);
  RWbistream in(input);
  restored.restoreGuts(in);
  EXPECT_FALSE(in.good());
  EXPECT_EQ(CharsOf(restored), std::vector<uint16_t>{9});
}

}  // namespace
