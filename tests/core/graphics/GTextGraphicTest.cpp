/*
 * Checks how encoded characters become a text run with characters, escapements, a start point and
 * a total advance, and how a group plays its runs. Table tests cover the static questions about
 * encodings, and one of them compares the lead-byte ranges with the C library's iconv through a
 * Python script. The later tests build runs from positions, from a point array or from bytes with
 * advances, and read them back with Characters and XEscapements. TestFont supplies the break
 * character, angle and widths where a run needs a font.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fonts/GTextEscapements.h"
#include "fonts/GTextString.h"
#include "graphics/GFontBase.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GTextGraphic.h"
#include "rw/RWvstream.h"
#include "tests/core/device/RecordingPeripheral.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestPrograms.h"

namespace {

// A font handle without an implementation whose break character, angle and
// widths the test chooses.
class TestFont : public GFontBase {
 public:
  // The defaults measure next to nothing, so tests that only need some font can use it without
  // arguments.
  explicit TestFont(uint16_t breakChar = 0x20, float degrees = 0.0f, int16_t width = 0)
      : breakChar_(breakChar), degrees_(degrees), width_(width) {}
  TestFont(const TestFont&) = default;
  // Gives a new object with the same break character, angle and width, which the caller has to
  // own.
  RWCollectable* copy() const override { return new TestFont(*this); }
  uint16_t GetBreakChar() const override { return breakChar_; }
  GAngle GetEscapement() const override { return GAngle(degrees_); }
  int32_t GetTextWidths(const GTextString& text, GEscapementArray& widths) override {
    for (uint32_t i = 0; i < text.GetLength(); ++i) {
      // The lowest bit of the code is added, so neighbouring characters get different widths. With
      // width 20, 'a' (97) measures 21 and 'b' (98) measures 20, which shows whether widths land
      // on the right characters.
      widths.Set(i, static_cast<int16_t>(width_ + text.GetCharAt(i) % 2));
    }
    return 1;
  }
  // Only the break character is compared, not the angle or the width. A font of another class
  // gives a null cast and is unequal.
  int IsSame(const GObjectBase& other) const override {
    const auto* font = dynamic_cast<const TestFont*>(&other);
    return font != nullptr && font->breakChar_ == breakChar_;
  }

 private:
  uint16_t breakChar_;
  float degrees_;
  int16_t width_;
};

// Reads by character, not by byte: a double-byte pair comes back as one value such as 0x82A0.
std::vector<uint16_t> Characters(const GTextString& text) {
  std::vector<uint16_t> characters;
  for (uint32_t i = 0; i < text.GetLength(); ++i) characters.push_back(text.GetCharAt(i));
  return characters;
}

// Asks for each value by index instead of using the X array, because that array can be null when
// the run has no X escapements.
std::vector<int16_t> XEscapements(const GTextEscapements& escapements) {
  std::vector<int16_t> values;
  for (uint32_t i = 0; i < escapements.GetCount(); ++i) {
    values.push_back(escapements.GetXEscapement(i));
  }
  return values;
}

TEST(GTextStringGraphic, CodeKindsOfEncodings) {
  // Kind 1 belongs to encodings 1 and 16, kind 2 to 17 through 23, and other encodings give 0. The
  // table takes both ends of the double-byte range and their neighbours 16 and 24.
  const std::map<int32_t, int32_t> kinds = {{0, 0},  {1, 1},  {2, 0},  {3, 0},  {15, 0},
                                            {16, 1}, {17, 2}, {20, 2}, {23, 2}, {24, 0}};
  for (const auto& [encoding, kind] : kinds) {
    EXPECT_EQ(GTextStringGraphic::GetCodeKind(encoding), kind) << encoding;
  }
}

// The lead-byte ranges, one row per encoding, each bound and its neighbours.
TEST(GTextStringGraphic, LeadByteTables) {
  struct Case {
    int32_t encoding;
    // Bounds are inclusive. An encoding with an empty list must report no lead byte at all.
    std::vector<std::pair<int, int>> ranges;
  };
  const Case cases[] = {
      {17, {{0x81, 0x9F}, {0xE0, 0xFC}}},
      {18, {{0xA1, 0xFE}}},
      {19, {{0x81, 0xFE}}},
      {20, {{0xA1, 0xFE}}},
      {21, {{0x81, 0xFE}}},
      {22, {{0x84, 0xF9}}},
      {23, {{0x81, 0xFE}}},
      {16, {}},
      {24, {}},
  };
  for (const Case& c : cases) {
    // The counter is an int because a uint8_t would wrap from 0xFF to 0 and the loop would not
    // end.
    for (int byte = 0; byte <= 0xFF; ++byte) {
      bool inside = false;
      for (const auto& [first, last] : c.ranges) inside = inside || (byte >= first && byte <= last);
      EXPECT_EQ(GTextStringGraphic::IsLeadByte(c.encoding, static_cast<uint8_t>(byte)),
                inside ? 1 : 0)
          << "encoding " << c.encoding << " byte " << byte;
    }
  }
}

TEST(GTextStringGraphic, UserDefinedRanges) {
  struct Case {
    int32_t encoding;
    uint16_t character;
    int32_t userDefined;
  };
  // Rows come mostly in pairs, a bound and the code next to it. Some ranges also depend on the low
  // byte: for encoding 19, 0xA17E and 0xA180 are user-defined but 0xA17F between them is not.
  const Case cases[] = {
      {16, 0xE000, 1}, {16, 0xEDE7, 1}, {16, 0xDFFF, 0}, {16, 0xEDE8, 0}, {17, 0xF040, 1},
      {17, 0xF9FC, 1}, {17, 0xF03F, 0}, {17, 0xF9FD, 0}, {18, 0x9A41, 1}, {18, 0xA0FE, 1},
      {18, 0xAA41, 1}, {18, 0xAFFE, 1}, {18, 0xF8A1, 1}, {18, 0xFEFE, 1}, {18, 0xA0FF, 0},
      {18, 0xF8A0, 0}, {19, 0xA140, 1}, {19, 0xA77E, 1}, {19, 0xA17F, 0}, {19, 0xA180, 1},
      {19, 0xA7A0, 1}, {19, 0xA7A1, 0}, {19, 0xA840, 0}, {19, 0xAAA1, 1}, {19, 0xAFFE, 1},
      {19, 0xAAA0, 0}, {19, 0xF8A1, 1}, {19, 0xFEFE, 1}, {19, 0xFEFF, 0}, {19, 0xB0A1, 0},
      {21, 0xC9A1, 1}, {21, 0xC9FE, 1}, {21, 0xFEA1, 1}, {21, 0xC9A0, 0}, {21, 0xFEFF, 0},
      {23, 0x8140, 1}, {23, 0x8DFE, 1}, {23, 0x8E40, 1}, {23, 0xA0FE, 1}, {23, 0xC6A1, 1},
      {23, 0xC8FE, 1}, {23, 0xFA40, 1}, {23, 0xFA3F, 0}, {23, 0xFEFE, 1}, {23, 0x813F, 0},
      {23, 0xC6A0, 0}, {20, 0xFEFE, 0}, {22, 0xFEFE, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GTextStringGraphic::IsUserDefinedCharacter(c.encoding, c.character), c.userDefined)
        << "encoding " << c.encoding << " character " << std::hex << c.character;
  }

  // Without any text there is nothing to search, so the answer is 0.
  GTextStringGraphic wide(nullptr, 23, nullptr, nullptr, 0, GPoint16(), nullptr, nullptr);
  EXPECT_EQ(wide.HasUserDefinedCharacters(), 0);
  // The third constructor argument of 1 hands the array over to the run, so the test does not
  // delete it. Its second code, 0xFA40, is the lowest of its range, and the one below it is tried
  // next.
  uint16_t* codes = new uint16_t[2]{0x41, 0xFA40};
  GTextStringGraphic big5(nullptr, codes, 1, 23, nullptr, 2, nullptr);
  EXPECT_EQ(big5.HasUserDefinedCharacters(), 1);
  uint16_t* below = new uint16_t[1]{0xFA3F};
  EXPECT_EQ(
      GTextStringGraphic(nullptr, below, 1, 23, nullptr, 1, nullptr).HasUserDefinedCharacters(), 0);
  static const uint8_t kBytes[] = {0xFA, 0x40};
  // The two bytes together would be 0xFA40, but encoding 0 does not join them, so they are two
  // characters and neither is user-defined.
  GTextStringGraphic bytes(nullptr, 0, kBytes, nullptr, 2, GPoint16(), nullptr, nullptr);
  EXPECT_EQ(bytes.HasUserDefinedCharacters(), 0) << "character size 1";
}

// The lead bytes glibc's iconv accepts for a code page (a byte that is no
// character alone but starts one with some trail byte), probed through
// python3's ctypes.
const char kIconvProbe[] = R"(import ctypes, ctypes.util, sys
libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
pp = ctypes.POINTER(ctypes.c_char_p)
sp = ctypes.POINTER(ctypes.c_size_t)
libc.iconv.argtypes = [ctypes.c_void_p, pp, sp, pp, sp]
libc.iconv_close.argtypes = [ctypes.c_void_p]
def one_char(cd, data):
    libc.iconv(cd, None, None, None, None)
    inb = ctypes.create_string_buffer(data, len(data))
    outb = ctypes.create_string_buffer(16)
    ip = ctypes.c_char_p(ctypes.addressof(inb)); il = ctypes.c_size_t(len(data))
    op = ctypes.c_char_p(ctypes.addressof(outb)); ol = ctypes.c_size_t(16)
    r = libc.iconv(cd, ctypes.byref(ip), ctypes.byref(il), ctypes.byref(op), ctypes.byref(ol))
    return r != ctypes.c_size_t(-1).value and il.value == 0 and 16 - ol.value == 4
with open(sys.argv[1], "w") as out:
    for page in sys.argv[2:]:
        cd = libc.iconv_open(b"UTF-32LE", page.encode())
        if cd == ctypes.c_void_p(-1).value or cd is None:
            sys.exit(2)
        leads = [b for b in range(0x80, 0x100) if not one_char(cd, bytes([b])) and
                 any(one_char(cd, bytes([b, t])) for t in range(0x40, 0x100))]
        libc.iconv_close(cd)
        out.write(page + " " + " ".join(str(b) for b in leads) + "\n")
)";

TEST(GTextStringGraphic, LeadBytesOfIconvLieInsideTheRanges) {
  const auto python = FindOnPath("python3");
  // The comparison needs an outside program, so the test is skipped and not failed where python3
  // is absent.
  if (!python) GTEST_SKIP() << "python3 is not on PATH";
  // A folder of this run's own: the user-mode and the kernel-variant test
  // programs run this test at the same time.
  const ScopedTemporaryDirectory directory;
  const auto script = directory.Path() / "probe.py";
  const auto result = directory.Path() / "leads.txt";
  // The stream is a temporary that closes at the end of this statement, so the script is
  // completely written before Python reads it.
  std::ofstream(script) << kIconvProbe;
  // The script ends with 2 if iconv does not know one of the pages. The assertion then stops the
  // test before an incomplete result is read.
  ASSERT_EQ(RunProgram(*python, {"python3", script.string(), result.string(), "CP932", "CP936",
                                 "CP949", "CP950"}),
            0);
  const std::map<std::string, int32_t> encodingOf = {
      {"CP932", 17}, {"CP936", 19}, {"CP949", 21}, {"CP950", 23}};
  std::ifstream in(result);
  std::string line;
  int pages = 0;
  // Each line holds a page name and then its lead bytes as decimal numbers.
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string page;
    fields >> page;
    // Has to be fatal: the at() call in the loop below throws for a page that is not in the map.
    ASSERT_EQ(encodingOf.count(page), 1u) << line;
    ++pages;
    int leads = 0;
    // The number is read in the loop condition, so `leads` goes up only after a successful read,
    // and the end of the line stops the loop.
    for (int byte = 0; fields >> byte; ++leads) {
      // Checked in one direction only. What iconv accepts as a lead byte must be in our range, but
      // our range may be wider than iconv's.
      EXPECT_EQ(GTextStringGraphic::IsLeadByte(encodingOf.at(page), static_cast<uint8_t>(byte)), 1)
          << page << " lead byte " << std::hex << byte;
    }
    EXPECT_GT(leads, 50) << page << ": the probe found too few lead bytes to mean anything";
  }
  // An empty or unreadable result file would skip the loop without a failure, so the number of
  // pages is checked too.
  EXPECT_EQ(pages, 4);
}

// Positions are turned into steps from one character to the next: 10 - 0 = 10 and 25 - 10 = 15.
// The last character has no successor and gets 0.
TEST(GTextStringGraphic, FromPositions) {
  const GPoint16 positions[] = {{0, 0}, {10, 0}, {25, 0}};
  uint16_t* codes = new uint16_t[3]{'a', 'b', 'c'};
  GTextStringGraphic run(new TestFont, codes, 1, 16, positions, 3, new GGraphicBundle);
  EXPECT_EQ(run.GetStartPoint(), GPoint16(0, 0));
  // Built from positions, the run reports no total advance, even though its escapements add up to
  // 25.
  EXPECT_EQ(run.GetTotalAdvance(), 0);
  ASSERT_NE(run.GetTextString(), nullptr);
  EXPECT_EQ(run.GetTextString()->GetCharSize(), 2);
  EXPECT_EQ(run.GetTextString()->GetEncoding(), 16);
  EXPECT_EQ(Characters(*run.GetTextString()), (std::vector<uint16_t>{'a', 'b', 'c'}));
  ASSERT_NE(run.GetEscapements(), nullptr);
  EXPECT_EQ(XEscapements(*run.GetEscapements()), (std::vector<int16_t>{10, 15, 0}));
  // The y value does not change along the run, so no Y array is kept.
  EXPECT_EQ(run.GetEscapements()->GetYEscapements(), nullptr);

  // The form that takes a point array must give the same escapements as the one with a pointer and
  // a count.
  GTextStringGraphic fromArray(nullptr, new uint16_t[3]{'a', 'b', 'c'}, 1, 16,
                               GPointArray::CopyOf(positions, 3), nullptr);
  EXPECT_TRUE(fromArray.GetEscapements()->IsSame(*run.GetEscapements()));

  // With equal positions there is no step in either direction. The escapements object still exists
  // but has neither array, so callers have to check the arrays for null.
  const GPoint16 still[] = {{4, 5}, {4, 5}};
  const uint16_t borrowed[] = {'x', 'y'};
  // The argument 0 marks the codes as borrowed. The cast is needed because the parameter is not
  // const, and the address check below shows that the run uses the test's own array.
  GTextStringGraphic same(nullptr, const_cast<uint16_t*>(borrowed), 0, 16, still, 2, nullptr);
  EXPECT_EQ(same.GetStartPoint(), GPoint16(4, 5));
  ASSERT_NE(same.GetEscapements(), nullptr);
  EXPECT_EQ(same.GetEscapements()->GetXEscapements(), nullptr);
  EXPECT_EQ(same.GetEscapements()->GetYEscapements(), nullptr);
  EXPECT_EQ(same.GetTextString()->GetWideChars(), borrowed) << "borrowed codes";
}

TEST(GTextStringGraphic, DoubleByteCharactersAndTheirAdvances) {
  static const uint8_t kBytes[] = {0x82, 0xA0, 0x41};
  static const int16_t kAdvances[] = {5, 6, 7};
  // The count is in bytes, not characters. 0x82 is a lead byte of encoding 17 and takes 0xA0 with
  // it, so three bytes make two characters, and the lone 0x41 is widened to the same size.
  GTextStringGraphic run(new TestFont, 17, kBytes, kAdvances, 3, GPoint16(1, 2), nullptr, nullptr);
  ASSERT_NE(run.GetTextString(), nullptr);
  EXPECT_EQ(run.GetTextString()->GetCharSize(), 2);
  EXPECT_EQ(Characters(*run.GetTextString()), (std::vector<uint16_t>{0x82A0, 0x41}));
  // A pair gets the advances of both its bytes: 5 + 6 = 11, then 7 for the single byte, 18 in
  // total.
  EXPECT_EQ(XEscapements(*run.GetEscapements()), (std::vector<int16_t>{11, 7}));
  EXPECT_EQ(run.GetTotalAdvance(), 18);
  EXPECT_EQ(run.GetStartPoint(), GPoint16(1, 2));

  // A lead byte at the end stands alone; with no pair the bytes are borrowed.
  static const uint8_t kLone[] = {0x82};
  GTextStringGraphic lone(nullptr, 17, kLone, nullptr, 1, GPoint16(), nullptr, nullptr);
  EXPECT_EQ(lone.GetTextString()->GetCharSize(), 1);
  EXPECT_EQ(Characters(*lone.GetTextString()), (std::vector<uint16_t>{0x82}));
  EXPECT_EQ(lone.GetTextString()->GetBytes(), kLone);
}

TEST(GTextStringGraphic, SixteenBitUnitsAreCountedInUnits) {
  // Two units: exactly four bytes are read (the sanitizer catches more).
  const auto narrow = std::make_unique<uint16_t[]>(2);
  narrow[0] = 0x0041;
  narrow[1] = 0x0042;
  // Encoding 1 takes 16-bit units but keeps one byte for each character, so the units are narrowed
  // and cannot be borrowed.
  GTextStringGraphic bytes(nullptr, 1, narrow.get(), nullptr, 2, GPoint16(), nullptr, nullptr);
  EXPECT_EQ(bytes.GetTextString()->GetLength(), 2);
  EXPECT_EQ(bytes.GetTextString()->GetCharSize(), 1);
  EXPECT_EQ(Characters(*bytes.GetTextString()), (std::vector<uint16_t>{0x41, 0x42}));

  const auto wide = std::make_unique<uint16_t[]>(2);
  wide[0] = 0x0041;
  // 0x3042 does not fit into one byte. Encoding 16 keeps units at their full size, which is why
  // the array can be used in place.
  wide[1] = 0x3042;
  const auto advances = std::make_unique<int16_t[]>(2);
  advances[0] = 3;
  advances[1] = 4;
  GTextStringGraphic units(nullptr, 16, wide.get(), advances.get(), 2, GPoint16(), nullptr,
                           nullptr);
  EXPECT_EQ(units.GetTextString()->GetCharSize(), 2);
  EXPECT_EQ(units.GetTextString()->GetWideChars(), wide.get()) << "borrowed units";
  EXPECT_EQ(units.GetTotalAdvance(), 7);
}

TEST(GTextStringGraphic, ExtraSpacingAndFontWidths) {
  // Character extra 1 for every character, break extra 3 on the space.
  GTextJustification spacing(GTextStepper{1, 0, 0, 0, 0}, GTextStepper{3, 1, 0, 1, 0}, 1, 0);
  static const uint8_t kText[] = {'a', ' ', 'b'};
  static const int16_t kAdvances[] = {10, 5, 10};
  GTextStringGraphic run(new TestFont(' '), 0, kText, kAdvances, 3, GPoint16(), &spacing, nullptr);
  // 'a' and 'b' come to 10 + 1 = 11. The space comes to 5 + 3 = 8, so it gets the break extra
  // without the character extra on top.
  EXPECT_EQ(XEscapements(*run.GetEscapements()), (std::vector<int16_t>{11, 8, 11}));
  EXPECT_EQ(run.GetTotalAdvance(), 30);

  // Without advances the font measures; the escapements follow its angle.
  GTextStringGraphic measured(new TestFont(' ', 270.0f, 20), 0, kText, nullptr, 3, GPoint16(),
                              nullptr, nullptr);
  EXPECT_EQ(measured.GetTotalAdvance(), 21 + 20 + 20);
  // At 270 degrees the text runs along y, so the measured widths go into the Y escapements, as
  // positive values, and there is no X array.
  EXPECT_EQ(measured.GetEscapements()->GetXEscapements(), nullptr);
  EXPECT_EQ(measured.GetEscapements()->GetYEscapement(0), 21) << "'a' is odd: width 21";
  EXPECT_EQ(measured.GetEscapements()->GetYEscapement(1), 20);
}

// The first element of a list is the number of codes that follow, and these must be in ascending
// order. The unsorted list does hold 'A' (0x41), yet the search misses it and returns 0.
TEST(GTextStringGraphic, ContainsAnyCharacterSearchesASortedList) {
  static const uint8_t kText[] = {'x', 'A', 'y'};
  GTextStringGraphic run(nullptr, 0, kText, nullptr, 3, GPoint16(), nullptr, nullptr);
  const uint16_t sorted[] = {2, 0x20, 0x41};
  const uint16_t unsorted[] = {2, 0x41, 0x20};
  const uint16_t empty[] = {0};
  const uint16_t none[] = {2, 0x20, 0x42};
  EXPECT_EQ(run.ContainsAnyCharacter(sorted), 1);
  EXPECT_EQ(run.ContainsAnyCharacter(unsorted), 0);
  EXPECT_EQ(run.ContainsAnyCharacter(empty), 0);
  EXPECT_EQ(run.ContainsAnyCharacter(none), 0);
  EXPECT_EQ(run.ContainsAnyCharacter(nullptr), 0);
}

TEST(GTextStringGraphic, RetainCopyEqualityAndStoredForm) {
  uint8_t text[] = {0x82, 0xA0, 'z'};
  int16_t advances[] = {1, 2, 3};
  auto* bundle = new GGraphicBundle;
  GTextStringGraphic run(nullptr, 17, text, advances, 3, GPoint16(7, 8), nullptr, bundle);
  // The copy gets a text string object of its own but shares the bundle.
  GTextStringGraphic copy(run);
  EXPECT_EQ(copy.GetAttachedObject(), bundle);
  EXPECT_NE(copy.GetTextString(), run.GetTextString());
  EXPECT_TRUE(copy.IsSame(run));

  std::ostringstream out;
  RWpostream writer(out);
  run.saveGuts(writer);
  ASSERT_EQ(out.str().size(), run.binaryStoreSize());
  std::istringstream in(out.str());
  RWpistream reader(in);
  GTextStringGraphic restored;
  restored.restoreGuts(reader);
  ASSERT_TRUE(reader.good());
  EXPECT_TRUE(restored.IsSame(run));
  // The advances 1 + 2 + 3 survive the stored form, although the first two were joined into one
  // character.
  EXPECT_EQ(restored.GetTotalAdvance(), 6);

  GTextStringGraphic moved(nullptr, 17, text, advances, 3, GPoint16(7, 9), nullptr, bundle);
  EXPECT_FALSE(moved.IsSame(run)) << "start points differ";
  GTextStringGraphic fonted(new TestFont, 17, text, advances, 3, GPoint16(7, 8), nullptr, bundle);
  EXPECT_FALSE(fonted.IsSame(run)) << "a font on one side only";

  // Borrowed single bytes become the run's own on Retain.
  uint8_t plain[] = {'a', 'b'};
  // These are single bytes with no pair to join, so the run uses the caller's array directly until
  // Retain.
  GTextStringGraphic borrowed(new TestFont, 0, plain, nullptr, 2, GPoint16(), nullptr, nullptr);
  EXPECT_EQ(borrowed.GetTextString()->GetBytes(), plain);
  borrowed.Retain();
  EXPECT_NE(borrowed.GetTextString()->GetBytes(), plain);
  // Changed after Retain to show that the run now reads its own copy.
  plain[0] = 'q';
  EXPECT_EQ(borrowed.GetTextString()->GetCharAt(0), 'a');
}

TEST(GTextGraphic, GroupsRunsAndPlaysText) {
  auto* bundle = new GGraphicBundle;
  GTextGraphic text(bundle, 3);
  static const uint8_t kBytes[] = {'h', 'i'};
  text.AddChild(new GTextStringGraphic(nullptr, 0, kBytes, nullptr, 2, GPoint16(), nullptr,
                                       new GGraphicBundle));
  // A bundle is no drawing command, so the group does not accept it and the entry count stays at
  // 1.
  text.AddChild(new GGraphicBundle);
  EXPECT_EQ(text.Entries(), 1u) << "only drawing commands join";
  EXPECT_TRUE(text.IsKindOf(607));
  // The bundle was created without an ID argument and reports 244 once it belongs to the text
  // group.
  EXPECT_EQ(bundle->GetId(), 244);
  RecordingPeripheral device;
  // A status of 4 set on the device must come back from Play, which shows that the group passes on
  // the result of its PlayText call.
  device.statusByOperation["PlayText"] = 4;
  EXPECT_EQ(text.Play(&device), 4);
  // The group reaches the device as one PlayText; its run is not recorded as a command of its own.
  ASSERT_EQ(device.commands.size(), 1u);
  EXPECT_EQ(device.commands[0].operation, "PlayText");
}

}  // namespace
