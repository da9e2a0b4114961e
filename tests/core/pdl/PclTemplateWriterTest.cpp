// The PCL 5e command templates and the byte stream they run into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/GOutputSink.h"
#include "pdl/pcl5e/PclStream.h"
#include "pdl/pcl5e/PclTemplateWriter.h"

namespace {

// Keeps every block handed to it, with the stream's total at that moment.
class BlockSink : public GOutputSink {
 public:
  // The bytes are copied before Empty() is called, so a kept block does not depend on what the
  // stream does with its buffer afterwards. The total is read before Empty() as well.
  void WriteBlock(GOutputBuffer* stream, uint32_t, const uint8_t* data, int32_t length) override {
    blocks.emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    totals.push_back(stream->total);
    stream->Empty();
  }
  std::string All() const {
    std::string all;
    for (const std::string& block : blocks) all += block;
    return all;
  }
  std::vector<std::string> blocks;
  std::vector<int32_t> totals;

 protected:
  GJobChannel* GetSinkChannel() override { return nullptr; }
};

// The members default to 0, so a case names just the registers its template reads. Their order
// from a to h must match the array in Expand, which maps position to letter.
struct Registers {
  int32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;
};

// Expands `text` with `registers` in capture mode.
std::string Expand(const char* text, const Registers& r = {}) {
  PclTemplateWriter writer;
  const int32_t values[] = {r.a, r.b, r.c, r.d, r.e, r.f, r.g, r.h};
  // Index 0 sets 'A' and index 7 sets 'H'. Registers a case leaves out are set to 0 here.
  for (int i = 0; i < 8; ++i) writer.Set(static_cast<char>('A' + i), values[i]);
  writer.SetTemplate(text);
  uint8_t buffer[256] = {};
  // The count includes bytes that did not fit, and the result string is built from it, so a
  // template used here must expand to at most 256 bytes.
  const int32_t count = writer.CaptureTemplate(buffer, sizeof buffer);
  // EXPECT_EQ compares the addresses of two C strings, not their text, so this holds only when the
  // cursor is back at the first character.
  EXPECT_EQ(writer.GetTemplate(), text) << "the cursor returns to the template's start";
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(count));
}

struct ExpansionCase {
  const char* name;
  const char* text;
  Registers registers;
  // A std::string can hold the zero byte of "a\0b"s; a plain C string would end after the 'a'.
  std::string expected;
};

// Skipping must count nested conditionals. In "%iA%s%iB%sx%ey%Ez%eF%E." with A = 0 the inner %e
// and %E belong to %iB, so x, y and z are all passed over and output starts again at the outer %e
// with "F.".
TEST(PclTemplateWriter, ExpandsTemplatesByteExact) {
  using namespace std::string_literals;
  // "%fB7+8/iC*12+" with B = 10 and C = 3 runs 17 / 8 = 2.125, cut to 2 by i, times 3, plus 12 =
  // 18. The quotient case runs 25 / 2 + 300 = 312.5, / 25 = 12.5, cut to 12, * 25 = 300, and 12000
  // / 300 = 40.00. %G0 doubles the value, adds 1 for a negative one and writes six bits at a time,
  // lowest first: 100 gives 200 = 8 + 3 * 64, so 0x3F + 8 = 0x47 and, for the last byte, 0xBF + 3
  // = 0xC2.
  const ExpansionCase cases[] = {
      {"escape byte", "#1B", {}, "\x1B"},
      {"hex digits in either case", "#0c#0C", {}, "\x0C\x0C"},
      {"a non-hex digit counts 0", "#G1", {}, "\x01"},
      {"percent and text", "#1B%%0A", {}, "\x1B%0A"},
      {"zero byte", "a%0b", {}, "a\0b"s},
      {"negative decimal", "%f1C-%A0", {.c = 2}, "-1"},
      {"register decimal", "%fA%A0", {.a = 300}, "300"},
      {"fixed point, half", "%f190D/%F1", {.d = 380}, "0.5"},
      {"fixed point, two", "%f190D/%F1", {.d = 95}, "2.0"},
      {"big-endian two bytes", "%fC%I2", {.c = 258}, "\x01\x02"},
      {"little-endian low byte", "%fE%H1", {.e = 513}, "\x01"},
      {"big-endian all four", "%fA%I0", {.a = 0x01020304}, "\x01\x02\x03\x04"},
      {"encoded numbers", "%fA%G0%fB%G0;", {.a = 3, .b = -2}, "\xC5\xC4;"},
      {"encoded zero", "%f0%G0", {}, "\xBF"},
      {"encoded 100 takes two bytes", "%fA%G0", {.a = 100}, "\x47\xC2"},
      {"encoded -1", "%fA%G0", {.a = -1}, "\xC2"},
      {"encoded with fraction bits", "%f1 2/%G1", {}, "\xC1"},
      {"fixed point keeps three", "%fA10/%F3", {.a = 25}, "2.500"},
      {"fixed point of a 4-byte real", "%f7 10/%F2", {}, "0.69"},
      {"fixed point, four digits at most", "%f762 10000/%F6", {}, "0.0762"},
      {"fixed point, point alone", "%fA%F0", {.a = 7}, "7."},
      {"between -1 and 0", "%f0 1 2/-%F1", {}, "-0.5"},
      {"padded decimal", "%fA%A4", {.a = 7}, "0007"},
      {"padding in front of the sign", "%fA%A3", {.a = -5}, "0-5"},
      {"unknown width writes nothing", "%fA%A9x", {.a = 5}, "x"},
      {"register directive", "%B%A0", {.b = 42}, "42"},
      {"literal directive", "%123%A0", {}, "123"},
      {"truncation", "%fB7+8/iC*12+%A0", {.b = 10, .c = 3}, "18"},
      {"two decimals of a quotient", "%f12000 25 2/A+25/i25*/%F2", {.a = 300}, "40.00"},
      {"a lone operand adds 0", "%f1016A/1 10000/++%F6", {.a = 600}, "1.6934"},
      {"comparisons", "%fA3<%A0%fA3=%A0%fA3>%A0", {.a = 3}, "010"},
      {"logical not", "%fA!%A0%fB!%A0", {.a = 0, .b = 4}, "10"},
      {"evaluate only", "%fA%sx", {.a = 9}, "x"},
      {"then part", "%iA%sT%eF%E.", {.a = 1}, "T."},
      {"else part", "%iA%sT%eF%E.", {.a = 0}, "F."},
      {"nested conditional skipped", "%iA%s%iB%sx%ey%Ez%eF%E.", {.a = 0, .b = 1}, "F."},
      {"percent pair while skipping", "%iA%s%%e%eF%E", {.a = 0}, "F"},
      {"conditional without else skips to the end", "%iA%sT", {.a = 0}, ""},
  };
  for (const ExpansionCase& c : cases) {
    EXPECT_EQ(Expand(c.text, c.registers), c.expected) << c.name;
  }
}

// Templates taken from models may be anything: expansion stays inside the
// text and the stack, and never divides by zero or overflows a conversion.
TEST(PclTemplateWriter, IsSafeOnAnyText) {
  // 300 values are three times what the stack holds: the check below accepts 100 and reports the
  // 101st.
  std::string deep = "%f";
  for (int i = 0; i < 300; ++i) deep += "1 ";
  deep += "%A0";
  std::string pops = "%f";
  for (int i = 0; i < 300; ++i) pops += "+";
  pops += "%A0";
  // The last two cases point into `deep` and `pops`, so both strings must outlive the table. The
  // huge product stops at 2147483647; doubled for %G0 that is 4294967294, whose lowest six bits
  // are 62 (0x3F + 62 = 0x7D), then four groups of 63 (0x7E), then the last two bits, 3 (0xBF + 3
  // = 0xC2). A long number in an expression keeps its first seven digits, while a long literal
  // saturates.
  const ExpansionCase cases[] = {
      {"hash at the end", "ab#", {}, "ab"},
      {"hash with one digit left", "ab#4", {}, "ab"},
      {"percent at the end", "ab%", {}, "ab"},
      {"expression without format", "ab%fA", {.a = 1}, "ab"},
      {"format without width", "ab%fA%A", {.a = 1}, "ab"},
      {"literal without format", "%12345", {}, ""},
      {"long literal is bounded", "%99999999999999999999%A0", {}, "2147483647"},
      {"long number is bounded", "%f123456789012%A0", {}, "1234567"},
      {"division by zero", "%fA0/%A0", {.a = 5}, "0"},
      {"huge product saturates", "%fA A*A*%A0", {.a = 2000000000}, "2147483647"},
      {"huge encoded value", "%fA A*%G0", {.a = 2000000000}, "\x7D\x7E\x7E\x7E\x7E\xC2"},
      {"skip runs off the end", "%i0%sabc", {}, ""},
      {"else skip runs off the end", "%e abc", {}, ""},
      {"unknown register", "%Z%A0", {}, "0"},
      {"deep stack", deep.c_str(), {}, "1"},
      {"popping an empty stack", pops.c_str(), {}, "0"},
  };
  for (const ExpansionCase& c : cases) {
    EXPECT_EQ(Expand(c.text, c.registers), c.expected) << c.name;
  }
}

// The check the model builder runs on templates from models: what expands
// cleanly passes, and each kind of fault is named with its offset.
TEST(PclTemplateWriter, CheckNamesWhatDoesNotExpandCleanly) {
  // Each "1 " takes two characters after "%f", so the 101st value starts at 2 + 100 * 2 = 202, the
  // offset the case expects.
  std::string deep = "%f";
  for (int i = 0; i < 101; ++i) deep += "1 ";
  deep += "%A0";
  // An empty problem means the template passes. Faults inside an expression give the offset of the
  // character or number, while a bad format gives the start of its value: "%fA%A9" reports 0, not
  // 3. A conditional left open at the end has no offset.
  const struct {
    std::string text;
    std::string problem;
  } cases[] = {
      {"#1B&l26A", ""},
      {"#1B(s1p%f25 2/A+25/i25*100/%F2V", ""},
      {"%fA%G0%fB%G0;", ""},
      {"%f1C-%A0O%%%0", ""},
      {"%iA%A0 yes %e no %E", ""},
      {"%123%I2%A%A0%fA%s", ""},
      {"ab#", "'#' without two hexadecimal digits at offset 2"},
      {"#4G", "'#' without two hexadecimal digits at offset 0"},
      {"ab%", "'%' at the end at offset 2"},
      {"ab%fA", "value without a format at offset 2"},
      {"ab%fA%A", "format without a width at offset 2"},
      {"%fA%A9", "format 'A' with width '9' at offset 0"},
      {"SC%f1016A/1 10000/+%F6,2", ""},
      {"%fA%F:", "format 'F' with width ':' at offset 0"},
      {"%fA%Q0", "unknown format 'Q' at offset 0"},
      {"%q", "unknown directive '%q' at offset 0"},
      {"%f+%A0", "operator without two values at offset 2"},
      {"%f!%A0", "operator without a value at offset 2"},
      {"%f%A0", "expression without a value at offset 0"},
      {"%fA$%A0", "unknown character '$' in an expression at offset 3"},
      {"%f123456789%A0", "number with too many digits at offset 2"},
      {"%123456789012%A0", "literal with too many digits at offset 12"},
      {"%12x%A0", "literal with a character that is not a digit at offset 3"},
      {"%AB%A0", "register followed by more than its letter at offset 2"},
      {deep, "expression deeper than the stack at offset 202"},
      {"%e", "'%e' without its '%i' at offset 0"},
      {"%iA%A0 %E", "'%E' without its '%e' at offset 7"},
      {"%iA%A0 x %e y", "'%i' not closed by '%e' and '%E'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PclTemplateWriter::Check(c.text.c_str()), c.problem) << c.text;
  }
}

TEST(PclTemplateWriter, CaptureCountsWhatDoesNotFit) {
  PclTemplateWriter writer;
  writer.Set('A', 123456);
  // The full expansion is ESC, "*b", "123456" and "W", ten bytes, of which the buffer takes the
  // first four.
  writer.SetTemplate("#1B*b%fA%A0W");
  uint8_t buffer[4] = {};
  EXPECT_EQ(writer.CaptureTemplate(buffer, 4), 10);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "\x1B*b1");
  // With a null buffer nothing is stored and the count is the same, whatever size is passed. The
  // second call also shows that a capture starts again from the template's first character.
  EXPECT_EQ(writer.CaptureTemplate(nullptr, 100), 10);
}

TEST(PclTemplateWriter, RegistersKeepTheirValuesUntilCleared) {
  PclTemplateWriter writer;
  writer.Set('H', 7);
  EXPECT_EQ(Expand("%fH%A0", {.h = 7}), "7");
  // Clear puts H, set to 7 above, back to 0. No template was set on this writer, so its template
  // is null.
  writer.Clear();
  EXPECT_EQ(writer.Get('H'), 0);
  EXPECT_EQ(writer.GetTemplate(), nullptr);
}

TEST(PclStream, CreationNeedsASinkAndASize) {
  BlockSink sink;
  int16_t reason = 1;
  // Each refused call has one wrong argument, so the reason can be tied to it: first the sink is
  // missing with a good size, then the size is 0 with a good sink.
  EXPECT_EQ(PclStream::Create(8192, nullptr, 0, &reason), nullptr);
  EXPECT_EQ(reason, PclStream::kNoSink);
  EXPECT_EQ(PclStream::Create(0, &sink, 0, &reason), nullptr);
  EXPECT_EQ(reason, PclStream::kZeroBufferSize);
  PclStream* stream = PclStream::Create(16, &sink, 0, &reason);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(reason, PclStream::kOk);
  EXPECT_EQ(stream->free, 16);
  PclStream::PutBytes(stream, reinterpret_cast<const uint8_t*>("abc"), 3);
  // Destroy answers 3 for the bytes put, though nothing flushed them before; a null stream is
  // accepted and gives 0.
  EXPECT_EQ(PclStream::Destroy(stream), 3);
  EXPECT_EQ(PclStream::Destroy(nullptr), 0);
}

// The sink is called before the byte that would overflow the buffer, never
// after a run's last byte; runs are copied in chunks of what is free.
TEST(PclStream, CallsTheSinkOnlyBeforeAnOverflowingByte) {
  BlockSink sink;
  PclStream* stream = PclStream::Create(8, &sink, 0);
  PclTemplateWriter writer;
  writer.SetStream(stream);
  // Eight bytes fill the buffer exactly, and the sink is still not called.
  EXPECT_EQ(writer.Write("12345678"), 8);
  EXPECT_TRUE(sink.blocks.empty());
  // The ninth byte finds no room: the sink gets the first eight, then '9' is stored alone, which
  // leaves seven bytes free.
  PclStream::PutByte(stream, '9');
  ASSERT_EQ(sink.blocks.size(), 1u);
  EXPECT_EQ(sink.blocks[0], "12345678");
  const std::string run = "abcdefghijklmnopq";
  // The 17 bytes split as 7 + 8 + 2: "abcdefg" completes the block begun by '9', "hijklmno" fills
  // the next, and "pq" stays in the buffer until Flush.
  PclStream::PutBytes(stream, reinterpret_cast<const uint8_t*>(run.data()),
                      static_cast<uint32_t>(run.size()));
  EXPECT_EQ(sink.blocks, (std::vector<std::string>{"12345678", "9abcdefg", "hijklmno"}));
  PclStream::Flush(stream);
  EXPECT_EQ(sink.All(), "123456789" + run);
  // 8 + 1 + 17 bytes; the total goes on counting across blocks.
  EXPECT_EQ(stream->total, 26);
  PclStream::Destroy(stream);
}

TEST(PclStream, AStreamInErrorDropsBytesButTheWriterCountsThem) {
  BlockSink sink;
  PclStream* stream = PclStream::Create(8, &sink, 0);
  // The error is set by hand, before any byte is written, so the total must stay 0.
  stream->error = PclStream::kOutOfMemory;
  PclTemplateWriter writer;
  writer.SetStream(stream);
  // '#' takes exactly two digits, so the E after 1B is text: ESC, 'E' and ten digits make 12. That
  // is more than the buffer's eight, so without the error the sink would have been called.
  EXPECT_EQ(writer.Write("#1BE0123456789"), 12);
  PclStream::PutBytes(stream, reinterpret_cast<const uint8_t*>("xyz"), 3);
  EXPECT_EQ(stream->total, 0);
  EXPECT_TRUE(sink.blocks.empty());
  PclStream::Destroy(stream);
}

}  // namespace
