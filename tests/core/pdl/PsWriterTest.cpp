// The PostScript writer's bytes: number formats, operator names, data
// encodings (hexadecimal lines, ASCII85, TBCP quoting), string safety, the
// page-device dictionary and the DSC frame. ASCII85 and hexadecimal output
// is also decoded by Ghostscript's own filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "device/GOutputSink.h"
#include "foundation/GPoint16.h"
#include "pdl/postscript/PsOperators.h"
#include "pdl/postscript/PsWriter.h"
#include "tests/support/RenderChecks.h"
#include "tests/support/TestPrograms.h"

namespace {

// A sink that keeps every block.
class KeepingSink : public GOutputSink {
 public:
  // Blocks are joined, since these tests compare the byte stream and not where it was cut. The
  // stream is checked for null before it is emptied.
  void WriteBlock(GOutputBuffer* stream, uint32_t, const uint8_t* data, int32_t length) override {
    bytes.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    ++blocks;
    if (stream != nullptr) stream->Empty();
  }
  std::string bytes;
  // Out() clears the bytes but not this count, which runs over the whole test.
  int blocks = 0;

 protected:
  GJobChannel* GetSinkChannel() override { return nullptr; }
};

class PsWriterTest : public ::testing::Test {
 protected:
  // Everything written so far.
  std::string Out() {
    // The writer buffers its output, so the flush must come first. Clearing the sink afterwards
    // makes each check see only what was written since the one before.
    writer_.Flush();
    std::string out = sink_.bytes;
    sink_.bytes.clear();
    return out;
  }

  // Declared before the writer, which is built with its address: members are constructed in this
  // order and destroyed in reverse, so the sink outlives the writer.
  KeepingSink sink_;
  PsWriter writer_{&sink_};
};

TEST_F(PsWriterTest, RealFormats) {
  // `a` is what WriteReal gives, with a space in the sign's place when the number is not negative;
  // `b` is WriteRealCompact, which leaves that space out.
  struct Case {
    const char* edge;
    double value;
    const char* a;
    const char* b;
  };
  // A fraction has four digits, cut and not rounded, and no 0 before the point; a whole number has
  // no point at all. 72.0 / 600.0 is held as a double slightly below 0.12, so cutting the stored
  // value as it is would give .1199, yet .1200 is expected. Negative zero must not show a sign.
  const Case cases[] = {
      {"fraction", 1.5, " 1.5000 ", "1.5000 "},
      {"negative fraction only", -0.25, "-.2500 ", "-.2500 "},
      {"whole number", 3.0, " 3 ", "3 "},
      {"zero", 0.0, " 0 ", "0 "},
      {"negative zero", -0.0, " 0 ", "0 "},
      {"leading zero digit", 0.05, " .0500 ", ".0500 "},
      {"negative with whole part", -1.5, "-1.5000 ", "-1.5000 "},
      {"truncated after four digits", 2.25009, " 2.2500 ", "2.2500 "},
      {"three zeros", 0.0003, " .0003 ", ".0003 "},
      {"half", 0.5, " .5000 ", ".5000 "},
      {"page scale stored below itself", 72.0 / 600.0, " .1200 ", ".1200 "},
      {"two zeros", 10.0125, " 10.0125 ", "10.0125 "},
  };
  for (const Case& c : cases) {
    writer_.WriteReal(c.value);
    EXPECT_EQ(Out(), c.a) << c.edge;
    writer_.WriteRealCompact(c.value);
    EXPECT_EQ(Out(), c.b) << c.edge;
  }
}

TEST_F(PsWriterTest, NumbersThatCannotBeWrittenLeaveAComment) {
  // This is compared as plain bytes and is no printf format, so both percent signs are in the
  // output. A PostScript interpreter reads from % to the line end as a comment, so the job goes on
  // without the number.
  const char kComment[] = "\r\n%% PSLIB error in converting GReal to asc\r\n";
  for (const double value : {std::nan(""), 1e300, 40000.0}) {
    // 40000.0 goes through the compact form and the other two through WriteReal, so both methods
    // are seen to refuse a value.
    const int32_t status =
        value == 40000.0 ? writer_.WriteRealCompact(value) : writer_.WriteReal(value);
    EXPECT_EQ(status, PsWriter::kBadNumber) << value;
    EXPECT_EQ(Out(), kComment) << value;
  }
}

TEST_F(PsWriterTest, OperatorNamesAndIntegers) {
  // A code holds the name with its first character in the lowest byte: 'A' is 0x41 and 'S' is
  // 0x53, so "AS" is 0x5341. The next call passes that number directly, and its false asks for a
  // space in place of the line end.
  writer_.WriteOperator(PsOperatorCode("AS"));
  writer_.WriteOperator(0x5341, false);
  writer_.WriteOperator(PsOperatorCode("XYS"));
  writer_.WriteOperator(PsOperatorCode("abcd"));
  writer_.WriteOperator(0);
  // The same 16 bits are read as signed here, giving -1, and as unsigned in the next call, giving
  // 65535.
  writer_.WriteShort(0xFFFF);
  writer_.WriteUShort(0xFFFF);
  writer_.WriteInt(-7);
  // Code 0 writes one zero byte and a line end. The byte is added as a character because a C
  // string literal would end at it.
  EXPECT_EQ(Out(), std::string("AS\r\nAS XYS\r\nabcd\r\n") + '\0' + "\r\n-1 65535 -7 ");
  EXPECT_EQ(PsOp::kShowPage, 0x5341u);
}

// "%d " as the C library prints it, the reference for the writer's own
// conversion.
std::string Printed(int32_t value) {
  // The longest text, "-2147483648 ", takes 12 characters and the terminator, so 16 are enough.
  char text[16];
  std::snprintf(text, sizeof text, "%d ", value);
  return text;
}

// Every 16-bit value (the coordinates of a path) and the edges past them, as
// the C library prints them, also where the buffer has less room left than
// the longest number.
TEST_F(PsWriterTest, IntegersAsTheCLibraryPrintsThem) {
  std::string expected;
  // The counter is 32 bits wide: a 16-bit one could never pass INT16_MAX, and the loop would not
  // end.
  for (int32_t value = INT16_MIN; value <= INT16_MAX; ++value) {
    writer_.WriteInt(value);
    expected += Printed(value);
  }
  // 99999 and 100000 lie on either side of the step from five to six digits. INT32_MIN has no
  // positive counterpart in 32 bits, so a conversion that simply negates its input fails on it.
  for (const int32_t value :
       {99999, 100000, -100000, 1234567, INT32_MAX, INT32_MIN, INT32_MIN + 1}) {
    writer_.WriteInt(value);
    expected += Printed(value);
  }
  EXPECT_EQ(Out(), expected);
  // INT32_MIN and its space take 12 bytes. With 1 to 11 bytes left the number runs past the
  // buffer's end, with 12 it fits exactly, and with 13 the next number starts on the last byte.
  for (int32_t room = 1; room <= 13; ++room) {
    const std::string filler(PsWriter::kBufferSize - room, '.');
    writer_.WriteText(filler);
    writer_.WriteInt(INT32_MIN);
    writer_.WriteInt(-4711);
    EXPECT_EQ(Out(), filler + "-2147483648 -4711 ") << room << " bytes left";
  }
}

// Point lists: "x y " pairs, a line end after every eighth point and after
// the last, the same bytes wherever the buffer fills up.
TEST_F(PsWriterTest, PointLinesAcrossTheBufferEnd) {
  std::vector<GPoint16> points;
  std::string expected;
  // 19 points give two full lines of eight and a last line of three. The formulas stay within 16
  // bits: x ends at 18 * 1733 - 9000 = 22194, and the largest y is 17 * 17 * 91 = 26299.
  for (int i = 0; i < 19; ++i) {
    const auto x = static_cast<int16_t>(i * 1733 - 9000);
    const auto y = static_cast<int16_t>(i % 2 == 0 ? -i : i * i * 91);
    points.emplace_back(x, y);
    expected += Printed(x) + Printed(y);
    if ((i + 1) % 8 == 0 || i == 18) expected += "\r\n";
  }
  // The expected list is 194 bytes long, so these rooms put the buffer's end before it, at each
  // place within it, and beyond it.
  for (int32_t room = 0; room <= 300; ++room) {
    const std::string filler(PsWriter::kBufferSize - room, '.');
    writer_.WriteText(filler);
    writer_.WritePoints(points.data(), static_cast<uint32_t>(points.size()), 8);
    ASSERT_EQ(Out(), filler + expected) << room << " bytes left";
  }
  // With one point per line the last point also ends its line just once, not a second time for
  // being last.
  writer_.WritePoints(points.data(), 3, 1);
  EXPECT_EQ(Out(), "-9000 0 \r\n-7267 91 \r\n-5534 -2 \r\n");
  // An empty list writes nothing, not even a line end.
  writer_.WritePoints(points.data(), 0, 8);
  EXPECT_EQ(Out(), "");
}

TEST_F(PsWriterTest, HexadecimalLines) {
  std::vector<uint8_t> bytes(40);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0xA0 + i);
  writer_.WriteHex(bytes.data(), bytes.size());
  const std::string out = Out();
  // 40 bytes make 80 digits. A line holds 78, or 39 bytes, so the last byte, 0xA0 + 39 = 0xC7,
  // stands alone on the second line and leaves the column at 2.
  ASSERT_EQ(out.size(), 78u + 2u + 2u);
  EXPECT_EQ(out.substr(0, 6), "A0A1A2");
  EXPECT_EQ(out.substr(78, 2), "\r\n");
  EXPECT_EQ(out.substr(80), "C7");
  EXPECT_EQ(writer_.GetHexColumn(), 2);

  const uint16_t words[20] = {0x1234, 0xABCD};
  // The column carries over from one call to the next, so it is reset here; otherwise the words
  // would start at column 2 and break elsewhere.
  writer_.SetHexColumn(0);
  writer_.WriteHexWords(words, 20);
  const std::string wordsOut = Out();
  EXPECT_EQ(wordsOut.substr(0, 9), "<1234ABCD");
  // The opening '<' and 76 digits put the line end at 77. A twentieth word would pass 78 digits,
  // so it moves to the next line whole.
  EXPECT_EQ(wordsOut.substr(77, 2), "\r\n") << "19 words, 76 digits, per line";
  EXPECT_EQ(wordsOut.substr(79), "0000> ");

  const uint8_t token[] = {0x00, 0xFF};
  writer_.WriteHexToken(token, 2);
  EXPECT_EQ(Out(), "<00FF>");
}

TEST_F(PsWriterTest, Ascii85Groups) {
  struct Case {
    const char* edge;
    std::vector<uint8_t> bytes;
    const char* out;
  };
  // Four bytes are read as one big-endian number and written as five base-85 digits counted from
  // '!'. A final group of n bytes gives n + 1 characters, so 'Ma' gives three. The 'z' stands for
  // four zero bytes only: a single zero byte, final, is "!!".
  const Case cases[] = {
      {"four zero bytes", {0, 0, 0, 0}, "z"},
      {"one zero byte, final", {0}, "!!"},
      {"published example 'Man '", {'M', 'a', 'n', ' '}, "9jqo^"},
      {"partial group of two", {'M', 'a'}, "9jn"},
      {"all ones", {0xFF, 0xFF, 0xFF, 0xFF}, "s8W-!"},
      {"empty", {}, ""},
  };
  for (const Case& c : cases) {
    writer_.WriteAscii85(c.bytes.data(), c.bytes.size(), true);
    EXPECT_EQ(Out(), c.out) << c.edge;
  }
  // The group carries across calls.
  const uint8_t man[] = {'M', 'a', 'n', ' '};
  // One byte and then three complete a single group, which is written without the final flag.
  writer_.WriteAscii85(man, 1, false);
  writer_.WriteAscii85(man + 1, 3, false);
  EXPECT_EQ(Out(), "9jqo^");
}

// ASCII85 as the published encoding makes it, one character at a time, with
// a line end after every 65th character: the reference for the writer's
// group-at-a-time output.
std::string Ascii85Reference(const std::vector<uint8_t>& data) {
  std::string out;
  int column = 0;
  // The column counts characters, not groups, so a line end can fall between the digits of one
  // group.
  auto put = [&](char c) {
    out += c;
    if (++column == 65) {
      out += "\r\n";
      column = 0;
    }
  };
  for (size_t at = 0; at < data.size(); at += 4) {
    const size_t bytes = std::min<size_t>(4, data.size() - at);
    uint32_t value = 0;
    // Missing bytes of the last group count as zero.
    for (size_t k = 0; k < 4; ++k) value = value << 8 | (k < bytes ? data[at + k] : 0);
    // A partial group of zeros must not become 'z', which a decoder would read as four bytes.
    if (bytes == 4 && value == 0) {
      put('z');
      continue;
    }
    char digits[5];
    // The remainders come lowest digit first, so the array is filled from its end.
    for (int k = 4; k >= 0; --k, value /= 85) digits[k] = static_cast<char>('!' + value % 85);
    for (size_t k = 0; k <= bytes; ++k) put(digits[k]);
  }
  return out;
}

// Long data in pieces of every size: the line ends fall at each place in a
// group (zero groups shift them by four), groups carry across pieces.
TEST_F(PsWriterTest, Ascii85LinesAsTheReferenceBreaksThem) {
  std::mt19937 random(85);
  // 5003 bytes are 1250 groups and three bytes over, so the final flag has a partial group to
  // write.
  std::vector<uint8_t> data(5003);
  for (size_t at = 0; at < data.size(); ++at) {
    // Every seventh group is zero and becomes a single 'z', which moves the later line ends to
    // other places within a group.
    data[at] = static_cast<uint8_t>(at / 4 % 7 == 3 ? 0 : random());
  }
  const std::string expected = Ascii85Reference(data);
  for (const size_t largest : {1, 3, 4, 13, 4096}) {
    // Data begins at the start of a line.
    writer_.BeginData(false);
    ASSERT_EQ(Out(), "\r\n");
    size_t at = 0;
    while (at < data.size()) {
      // Adding 1 keeps a piece from being empty, so the loop moves on in each round. With
      // `largest` 1 the data goes in byte by byte.
      const size_t piece = std::min<size_t>(data.size() - at, 1 + random() % largest);
      writer_.WriteAscii85(data.data() + at, piece, false);
      at += piece;
    }
    // No data is passed here; the call writes out the three bytes still held, as four characters.
    writer_.WriteAscii85(nullptr, 0, true);
    EXPECT_EQ(Out(), expected) << "pieces of up to " << largest << " bytes";
  }
}

TEST_F(PsWriterTest, TbcpQuoting) {
  std::string all;
  for (int b = 0; b < 0x20; ++b) all += static_cast<char>(b);
  // This method quotes although TBCP has not been turned on, while WritePassThrough below follows
  // the setting.
  writer_.WriteQuotedBytes(all.data(), all.size());
  std::string expected;
  for (int b = 0; b < 0x20; ++b) {
    const bool quoted = b == 0x01 || b == 0x03 || b == 0x04 || b == 0x05 || b == 0x11 ||
                        b == 0x13 || b == 0x14 || b == 0x1B || b == 0x1C;
    if (quoted) {
      expected += '\x01';
      // A quoted byte is sent as 0x01 and then the byte with bit 0x40 flipped: 0x04 becomes 0x01
      // 0x44. 0x01 itself must be quoted too, or a reader would take it for the start of a pair.
      expected += static_cast<char>(b ^ 0x40);
    } else {
      expected += static_cast<char>(b);
    }
  }
  EXPECT_EQ(Out(), expected);
  writer_.WritePassThrough("\x04", 1);
  EXPECT_EQ(Out(), "\x04") << "plain while TBCP is off";
  writer_.SetTbcp(1);
  writer_.WritePassThrough("\x04", 1);
  EXPECT_EQ(Out(), "\x01\x44");
}

TEST_F(PsWriterTest, DataFraming) {
  const uint8_t data[] = {0x12, 0xAB};
  struct Case {
    const char* edge;
    int32_t tbcp;
    int32_t ascii85;
    int32_t filterEnd;
    const char* out;
  };
  // In ASCII85 the two bytes are padded to 0x12AB0000, whose first three base-85 digits, 5, 84 and
  // 84, are "&uu". With TBCP on, the data goes out as raw bytes without brackets. The filter end
  // adds 0x80, the run-length end mark, in the TBCP case but not to the hexadecimal or ASCII85
  // data.
  const Case cases[] = {
      {"hexadecimal", 0, 0, 1, "\r\n<12AB>\r\n"},
      {"ASCII85", 0, 1, 1, "\r\n<~&uu~>\r\n"},
      {"TBCP, run-length end", 1, 0, 1, "\x12\xAB\x80\r\n"},
      {"TBCP, no filter end", 1, 0, 0, "\x12\xAB\r\n"},
  };
  for (const Case& c : cases) {
    writer_.SetTbcp(c.tbcp);
    writer_.SetAscii85(c.ascii85);
    writer_.BeginData(true);
    EXPECT_TRUE(writer_.IsInData());
    writer_.WriteData(data, 2);
    writer_.EndData(c.filterEnd, true);
    EXPECT_FALSE(writer_.IsInData());
    EXPECT_EQ(Out(), c.out) << c.edge;
  }
}

TEST_F(PsWriterTest, StringsAndTitlesCannotEndTheirText) {
  EXPECT_EQ(PsString("Plain"), "(Plain)");
  EXPECT_EQ(PsString("a(b)c\\"), "(a\\(b\\)c\\\\)");
  // Control bytes and bytes above 0x7F become three octal digits, so 0xE9 is \351. Three digits
  // are needed so that a digit following in the text is not read as part of the escape.
  EXPECT_EQ(PsString(std::string("\r\n\x04\x1b\xe9", 5)), "(\\015\\012\\004\\033\\351)");

  // Each control byte becomes one space, so the title stays on its own line: the %%EOF inside it
  // cannot start a line, and 0x04 never reaches the output.
  writer_.SetTitle(std::string("Q3\r\n%%EOF\x04\x1b report", 18));
  EXPECT_EQ(writer_.GetTitle(), "Q3  %%EOF   report");
}

TEST_F(PsWriterTest, EmptyTitleIsUntitledDocument) {
  writer_.WriteDocumentHeader(false);
  const std::string out = Out();
  // rfind from position 0 can match only at the very start, so this tests what the job begins
  // with.
  EXPECT_EQ(out.rfind("%!PS-Adobe-3.0\r\n", 0), 0u);
  EXPECT_NE(out.find("\r\n%%Title: Untitled Document\r\n%%Creator: KQ/Fenwick PS2 Driver\r\n"),
            std::string::npos);
  EXPECT_NE(out.find("%%BeginResource: procset KQ_Standard_Proc 1.0 0\r\n/KQ_Standard_Proc 200 "
                     "dict dup begin\r\n"),
            std::string::npos);
  EXPECT_NE(out.find("%%BeginResource: procset MS_Win35_Proc 3 1\r\n"), std::string::npos);
  EXPECT_NE(out.find("KQ_Standard_Proc begin\r\nMS_Win35_Proc begin\r\n/pagegstatesave gstate "
                     "def\r\n%%EndSetup\r\n"),
            std::string::npos);
  EXPECT_EQ(out.find("setpagedevice\r\n} stopped"), std::string::npos)
      << "nothing pending, no page-device dictionary";
  // A bare LF behind a finished line would show up as two LF in a row.
  EXPECT_EQ(out.find("\n\n"), std::string::npos) << "every line ends with CR LF";
}

TEST_F(PsWriterTest, TrailerEndsBothDictionariesLastBegunFirst) {
  writer_.WriteDocumentHeader(false);
  // The header is taken out and dropped, so the next check sees the trailer alone. The trailer's
  // two `end` lines close the two dictionaries the header began, and no page was set up, so the
  // count is 0.
  Out();
  writer_.WriteDocumentTrailer(true);
  EXPECT_EQ(Out(),
            "%%Trailer\r\n%%BoundingBox: TBD - Max of all pages\r\n%%DocumentNeededResources:\r\n"
            "%%DocumentSuppliedResources:\r\n%%+ procset KQ_Standard_Proc 1.0 0\r\n"
            "%%+ procset MS_Win35_Proc 3 1\r\nend\r\nend\r\n%%Pages: 0\r\n"
            "(%%[LastPage]%%) =\r\n%%EOF\r\n\x04");
}

TEST_F(PsWriterTest, PageDeviceKeys) {
  // Orientation 1 swaps the sides: 612 by 792 is written as [792 612]. A copy count of 0 and media
  // position 254 leave no entry in the dictionary. The mark, `stopped` and cleartomark around it
  // let the job go on if the device refuses a request.
  writer_.SetOrientation(1);
  writer_.SetPageSize(612, 792);
  writer_.SetNumCopies(0);
  writer_.SetMediaPosition(254);
  writer_.WriteSetPageDevice();
  EXPECT_EQ(Out(),
            "[{\r\n<</PageSize [792 612] /ImagingBBox null\r\n>> setpagedevice\r\n"
            "} stopped cleartomark\r\n");

  // The same size and orientation again: nothing pending for the next page.
  writer_.SetOrientation(1);
  writer_.SetPageSize(612, 792);
  writer_.WritePageSetup();
  EXPECT_EQ(Out(), "%%Page: 1 1\r\n%%BeginPageSetup\r\ngsave\r\n/MOVE 1 def\r\n%%EndPageSetup\r\n");

  struct Case {
    const char* edge;
    int16_t duplex;
    uint8_t orientation;
    const char* entry;
  };
  // The turned cases ask the interpreter at run time whether a dictionary is known in userdict,
  // and `ifelse` runs the first procedure if it is. Upright pages, orientations 0 and 2, get a
  // fixed entry: Tumble true for duplex 1 and false for duplex 2. Turned pages keep that value
  // when the dictionary is not known and take the opposite when it is.
  const Case cases[] = {
      {"long edge, portrait", 1, 0, "/Duplex true /Tumble true"},
      {"long edge, turned", 1, 3,
       "userdict /FieryXJdict known {/Duplex true /Tumble false}{/Duplex true /Tumble true} "
       "ifelse"},
      {"short edge, portrait", 2, 2, "/Duplex true /Tumble false"},
      {"short edge, turned", 2, 1,
       "userdict /FieryXJdict known {/Duplex true /Tumble true}{/Duplex true /Tumble false} "
       "ifelse"},
      {"simplex", 0, 0, "/Duplex false"},
  };
  // The media values are the same in each round and still expected each time, so setting them
  // again is enough to have them written again.
  for (const Case& c : cases) {
    writer_.SetOrientation(c.orientation);
    writer_.SetDuplex(c.duplex);
    writer_.SetMediaType("Bond (heavy)");
    writer_.SetManualFeed(1);
    writer_.SetMediaPosition(3);
    writer_.WriteSetPageDevice();
    const std::string out = Out();
    // The line ends around the entry matter: "/Duplex true /Tumble true" is also part of the
    // longer conditional entries and would be found in them.
    EXPECT_NE(out.find("\r\n" + std::string(c.entry) + "\r\n"), std::string::npos) << c.edge;
    EXPECT_NE(out.find("/MediaType (Bond \\(heavy\\))\r\n/ManualFeed true\r\n/MediaPosition "
                       "3\r\n"),
              std::string::npos)
        << c.edge;
  }
}

TEST_F(PsWriterTest, DefaultRenderingScreen) {
  writer_.SetDefaultRendering(1);
  writer_.WriteDefaultRendering();
  std::string out = Out();
  EXPECT_NE(out.find("/DefaultHalftone600 /Halftone findresource sethalftone\r\n"),
            std::string::npos);
  // `currentscreen` pushes frequency, angle and spot function; each `exch pop` drops the value
  // below the top. That leaves 106, 45 and the device's own spot function for setscreen.
  EXPECT_NE(out.find("} stopped cleartomark\r\n106.0 45.0 currentscreen exch pop exch pop "
                     "setscreen\r\n"),
            std::string::npos);
  writer_.WriteDefaultRendering();
  EXPECT_EQ(Out(), "") << "written once";
  writer_.SetDefaultRendering(0);
  writer_.WriteDefaultRendering();
  EXPECT_EQ(Out(), "");
}

TEST_F(PsWriterTest, Emitters) {
  const int32_t dashes[] = {30, 10};
  // Only the low byte is written, 0xCC = 204, while GetLastRop at the end still gives the whole
  // code.
  writer_.WriteRop(0xAACC);
  writer_.WriteDash(dashes, 2);
  writer_.WriteSolidLine();
  // The corners (10, 20) and (110, 220) are written as width and height, 100 200, and then the
  // first corner.
  writer_.WriteClipRectangle(1, 10, 20, 110, 220);
  writer_.WriteImageHeader(0, 8, 16, 4, 32, 8);
  writer_.SetDataLength(0);
  writer_.WriteImageData(0, 4, 1);
  // The order of calls matters. The image data's 0 4 1 comes out with a 1 behind it while ASCII85
  // is off, and the pattern data's 0 2 0 with a 2 once it is on.
  writer_.SetAscii85(1);
  writer_.SetDataLength(12);
  writer_.WritePatternData(0, 2, 0);
  const uint8_t palette[] = {0, 255};
  writer_.WritePalette(0, 8, palette, 2);
  writer_.WriteScale(72.0 / 600, -72.0 / 600);
  EXPECT_EQ(Out(),
            "204 R3\r\n[30 10 ]W\r\n[]W\r\n1 e\r\n100 200 10 20 CB\r\n0 h\r\n8 i\r\n16 j\r\n"
            "4 k\r\n32 8 g\r\nAP\r\n0 4 1 1 AQ\r\n0 l 0 2 0 2 AN\r\n12 l 0 8 <00FF>AL\r\n"
            ".1200 -.1200 AC\r\n");
  EXPECT_EQ(writer_.GetLastRop(), 0xAACC);
}

TEST_F(PsWriterTest, NoSinkDropsTheBuffer) {
  PsWriter orphan(nullptr);
  orphan.WriteText("lost");
  // Without a sink the flush reports the error and still empties the buffer, so the text is not
  // kept for a later flush.
  EXPECT_EQ(orphan.Flush(), PsWriter::kNoSink);
  EXPECT_EQ(orphan.Buffered(), "");
}

TEST_F(PsWriterTest, LongTextsGoInBufferSizedPieces) {
  const std::string big(3 * PsWriter::kBufferSize + 5, 'x');
  // Two bytes come first, so the long text does not start at a buffer boundary. Together they are
  // three buffers and seven bytes, which takes at least four blocks.
  writer_.WriteText("ab");
  writer_.WriteText(big);
  EXPECT_EQ(Out(), "ab" + big);
  EXPECT_GE(sink_.blocks, 4);
}

// The data encodings, decoded by Ghostscript's filters from a file written
// by the writer: random bytes from a fixed seed, in random piece sizes.
TEST_F(PsWriterTest, GhostscriptDecodesHexadecimalAndAscii85) {
  GhostscriptOrSkip();
  const auto gs = FindOnPath("gs");
  std::mt19937 random(20);
  std::vector<uint8_t> data(3001);
  // At least about a quarter of the bytes are zero, so groups of four zeros, written as 'z', can
  // occur among the others.
  for (uint8_t& b : data) b = static_cast<uint8_t>(random() % 4 == 0 ? 0 : random());
  const std::filesystem::path dir = ProcessTempPath("zr_ps_filters");
  std::filesystem::create_directories(dir);
  for (const int32_t ascii85 : {0, 1}) {
    const std::filesystem::path input = dir / (ascii85 ? "a85.ps" : "hex.ps");
    const std::filesystem::path output = dir / "decoded.bin";
    writer_.SetAscii85(ascii85);
    // One procedure, so the filter starts reading right after "exec".
    writer_.WriteText(
        "/out (" + output.string() + ") (w) file def\r\n{/in currentfile " +
        (ascii85 ? "/ASCII85Decode" : "/ASCIIHexDecode") +
        " filter def {in read not {exit} if out exch write} loop out closefile} exec");
    // With false, just a line end is written and no opening bracket, since the filter expects bare
    // data and would not accept '<' as a digit.
    writer_.BeginData(false);
    size_t at = 0;
    while (at < data.size()) {
      // A piece may be empty here, so WriteData is also called with a length of 0.
      const size_t piece = std::min<size_t>(data.size() - at, random() % 97);
      writer_.WriteData(data.data() + at, piece);
      at += piece;
    }
    writer_.EndData(0, true);
    // The stream is a temporary, destroyed at the end of this statement, so the file is complete
    // and closed before Ghostscript opens it.
    std::ofstream(input, std::ios::binary) << Out();
    // -dSAFER bars the program from writing files, so the output directory has to be allowed by
    // name.
    ASSERT_EQ(RunProgram(*gs, {"gs", "-q", "-dSAFER", "--permit-file-write=" + dir.string() + "/",
                               "-dBATCH", "-dNOPAUSE", "-dNODISPLAY", input.string()}),
              0);
    std::ifstream decoded(output, std::ios::binary);
    // The extra parentheses keep this from being read as the declaration of a function.
    const std::string got((std::istreambuf_iterator<char>(decoded)),
                          std::istreambuf_iterator<char>());
    EXPECT_EQ(got, std::string(data.begin(), data.end())) << "ASCII85 " << ascii85;
  }
}

}  // namespace
