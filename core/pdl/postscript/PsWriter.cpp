/*
 * Builds a PostScript job as text and binary data in one fixed-size buffer and hands the buffer to
 * a sink when it fills or is flushed. Small writers for numbers, reals, packed operator names,
 * hex, ASCII85 and quoted bytes share the buffer's cursor, and the page, image and drawing methods
 * are put together from them. Setters record values and pending flags that the header, page setup
 * and setpagedevice writers later turn into PostScript. The expected order is setters, document
 * header, then page setup, drawing and page trailer for the pages, and the document trailer last.
 * Image bytes go through BeginData, WriteData and EndData, with the encoding chosen by tbcp_ and
 * ascii85_.
 */
#include "pdl/postscript/PsWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pdl/postscript/PsOperators.h"

namespace {

constexpr char kCrLf[] = "\r\n";
constexpr char kHexDigits[] = "0123456789ABCDEF";
// Starts with a line end and a %% so that the interpreter reads the note as a comment, whatever
// was on the line before it.
constexpr char kNumberError[] = "\r\n%% PSLIB error in converting GReal to asc\r\n";
// ASCII85 lines are broken once this many characters are on the line.
constexpr int32_t kAscii85LineLength = 65;
// Hexadecimal lines are broken once this many digits are on the line (so a
// full line holds 78 digits); 16-bit words at 75 (76 digits).
constexpr int32_t kHexLineLength = 77;
constexpr int32_t kHexWordLineLength = 75;

// The name is used twice: in the resource comments and as the PostScript name that BeginProcset
// puts on the dictionary stack.
struct ProcsetEntry {
  const char* name;
  const char* version;
  const char* revision;
};
// The index is the procedure set's number and also its bit in writtenMask_ and begunMask_.
// GetProcsetName accepts the last number, while BeginProcset and EndProcset turn it away.
constexpr ProcsetEntry kProcsets[PsWriter::kProcsetCount] = {
    {"KQ_Standard_Proc", "1.0", "0"},
    {"MS_Win35_Proc", "3", "1"},
    {"", "", ""},
};

// The procedure-set and error-handler texts are kept with LF line ends;
// the job carries CR LF like every other line.
std::string WithCrLf(std::string_view text) {
  std::string out;
  // Leaves room for one added CR per 40 characters; a text with shorter lines still works but may
  // reallocate.
  out.reserve(text.size() + text.size() / 40);
  for (const char c : text) {
    // The input must have bare LF line ends, because a CR already in front of the LF would be
    // doubled.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

const char* Boolean(bool value) { return value ? "true" : "false"; }

// The fraction digits of a real: four, truncated. The tiny bias keeps a
// value such as 0.12, stored just below itself, from losing its last digit.
bool SplitReal(double value, int64_t limit, int64_t* whole, int64_t* fraction) {
  // Infinity, NaN and values above the limit are refused before the casts to integer, which would
  // be undefined for them. With a limit of 32767, 32767.5 is refused. Callers pass the magnitude
  // and handle the sign themselves.
  if (!std::isfinite(value) || value > static_cast<double>(limit)) return false;
  const double integral = std::floor(value);
  int64_t f = static_cast<int64_t>(std::floor((value - integral) * 10000.0 + 1e-7));
  int64_t i = static_cast<int64_t>(integral);
  // The bias can lift the fraction to a full unit: 2.999999999999 gives 10000 here, which becomes
  // whole 3 and fraction 0 instead of a five-digit fraction.
  if (f >= 10000) {
    f -= 10000;
    ++i;
  }
  if (i > limit) return false;
  *whole = i;
  *fraction = f;
  return true;
}

const char* FractionPrefix(int64_t fraction) {
  if (fraction < 10) return "000";
  if (fraction < 100) return "00";
  if (fraction < 1000) return "0";
  return "";
}

// The longest number PutNumber writes: "-2147483648 ".
constexpr int32_t kLongestNumber = 12;

// "%d " of every value below kTextedNumbers, eight bytes each: the digits and
// the space, zeros after them, and in the last byte the count of the bytes
// that belong to the text. A page's paths are thousands of numbers of up to
// four digits; each is one copy of eight bytes from here.
constexpr uint32_t kTextedNumbers = 10000;
using NumberText = std::array<char, 8>;
// Computed at compile time. Entry 42 holds '4', '2', a space, zeros, and 3 in its last byte.
constexpr std::array<NumberText, kTextedNumbers> kNumberTexts = [] {
  std::array<NumberText, kTextedNumbers> table{};
  for (uint32_t value = 0; value < kTextedNumbers; ++value) {
    NumberText& text = table[value];
    const int digits = value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 4;
    uint32_t rest = value;
    // Digits come off the low end of the value, so they are filled in from right to left.
    for (int i = digits - 1; i >= 0; --i) {
      text[static_cast<size_t>(i)] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
    text[static_cast<size_t>(digits)] = ' ';
    // Four digits and a space take five bytes, so the last byte is free for the count in each
    // entry.
    text[7] = static_cast<char>(digits + 1);
  }
  return table;
}();

// PutNumber for a value that is negative or has five digits or more.
[[gnu::noinline]] char* PutOtherNumber(char* out, int32_t value) {
  // The magnitude is negated as unsigned, so the smallest int32_t gives 2147483648 without signed
  // overflow.
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0u - magnitude;
  }
  // A short negative number reuses the table after its minus sign: -42 writes '-' and then the
  // entry of 42. This is the case that touches nine bytes.
  if (magnitude < kTextedNumbers) {
    const NumberText& text = kNumberTexts[magnitude];
    std::memcpy(out, text.data(), text.size());
    return out + text[7];
  }
  // At most ten digits are left to write, so the conversion fits even after a minus sign, and one
  // byte remains for the space.
  out = std::to_chars(out, out + kLongestNumber - 1, magnitude).ptr;
  *out++ = ' ';
  return out;
}

// What "%d " prints, written at `out` (room for kLongestNumber bytes, of
// which up to nine are written over for a short number); the end. A page's
// coordinates take the first branch.
[[gnu::always_inline]] inline char* PutNumber(char* out, int32_t value) {
  // The cast turns negative values into large unsigned ones, so one comparison sorts out both
  // negative and long numbers.
  if (static_cast<uint32_t>(value) < kTextedNumbers) {
    const NumberText& text = kNumberTexts[static_cast<uint32_t>(value)];
    std::memcpy(out, text.data(), text.size());
    // Eight bytes were copied but the end moves by the text's length alone; the surplus is
    // overwritten by the next write or stays past the cursor.
    return out + text[7];
  }
  return PutOtherNumber(out, value);
}

// The control codes with a meaning of their own in the tagged binary protocol (TBCP). 0x01 is the
// quote byte itself, so it has to be quoted as well.
bool NeedsTbcpQuote(uint8_t byte) {
  switch (byte) {
    case 0x01:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x11:
    case 0x13:
    case 0x14:
    case 0x1B:
    case 0x1C:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Makes a PostScript string literal: parentheses and backslashes get a backslash, and bytes
// outside printable ASCII become octal escapes. The text "a(b" comes out as (a\(b), and an empty
// text as ().
std::string PsString(std::string_view text) {
  std::string out = "(";
  for (const char c : text) {
    // Without the cast, bytes from 0x80 up could be negative chars and would print as long octal
    // numbers.
    const auto byte = static_cast<uint8_t>(c);
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte > 0x7E) {
      // Holds the backslash, three digits and the terminator. Three digits are written even for
      // small bytes so that a digit following in the text is not read as part of the escape: byte
      // 7 and then '1' gives \0071.
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", byte);
      out += octal;
    } else {
      out += c;
    }
  }
  out += ')';
  return out;
}

uint32_t PsWriter::PsOpClosePath() { return PsOp::kClosePath; }
uint32_t PsWriter::PsOpNewPath() { return PsOp::kNewPath; }
uint32_t PsWriter::PsOpPaint() { return PsOp::kPaint; }

// The sink pointer is kept and not deleted by the destructor. A null sink is accepted; Flush then
// discards the buffer and says so in its status.
PsWriter::PsWriter(GOutputSink* sink) : storage_(new uint8_t[kBufferSize]), sink_(sink) {
  buffer_.buffer = storage_;
  buffer_.size = kBufferSize;
  buffer_.end = storage_ + kBufferSize;
  buffer_.Empty();
}

// Text still in the buffer is not sent here, so the owner must call Flush first if it is to reach
// the sink.
PsWriter::~PsWriter() { delete[] storage_; }

// Prepares the writer for another job with the same sink and storage. Settings, pending flags and
// the procedure-set bookkeeping go back to their starting values.
void PsWriter::Reset() {
  GOutputSink* sink = sink_;
  uint8_t* storage = storage_;
  const GOutputBuffer buffer = buffer_;
  // Every value field back to its initial value; the buffer is kept.
  writtenMask_ = 0;
  begunMask_ = 0;
  procsetDepth_ = 0;
  dataLength_ = 0;
  std::memset(lastComponents_, 0, sizeof lastComponents_);
  // Frequency and angle are in tenths, 106.0 and 45.0, as WriteDefaultRendering prints them.
  screenFrequency_ = 1060;
  screenAngle_ = 450;
  defaultRenderingPending_ = 0;
  defaultRendering_ = 0;
  mirror_ = negative_ = tbcp_ = ascii85_ = 0;
  colorAdjustmentsPending_ = 0;
  for (std::string& line : colorAdjustments_) line.clear();
  setupLine1Pending_ = setupLine2Pending_ = 0;
  setupLine1_.clear();
  setupLine2_.clear();
  colorModel_ = 0;
  pageCounter_ = 0;
  hexColumn_ = 0;
  title_.clear();
  pageDevicePending_ = 0;
  pendingKeys_ = 0;
  deferredMediaSelection_ = 0;
  xResolution_ = yResolution_ = 0;
  preRenderingEnhance_ = 0;
  pageWidth_ = pageHeight_ = 0;
  orientation_ = 0;
  mediaType_.clear();
  manualFeed_ = 0;
  mediaPosition_ = numCopies_ = 0;
  collate_ = 0;
  duplex_ = postRenderingEnhance_ = econoMode_ = 0;
  extendedPrintArea_ = 0;
  errorHandler_ = languageLevelCheckPending_ = 0;
  jobTimeoutPending_ = jobTimeout_ = waitTimeoutPending_ = waitTimeout_ = 0;
  lastRop_ = 0;
  a85Pending_ = 0;
  a85Accumulator_ = 0;
  a85Column_ = 0;
  inData_ = false;
  sink_ = sink;
  storage_ = storage;
  buffer_ = buffer;
  // Bytes not yet flushed are dropped here.
  buffer_.Empty();
}

// The view points into the live buffer, so it holds good until the next write or flush. Bytes that
// have already been flushed are not in it.
std::string_view PsWriter::Buffered() const {
  return std::string_view(reinterpret_cast<const char*>(buffer_.buffer),
                          static_cast<size_t>(buffer_.Used()));
}

// Empties the buffer in both cases. Without a sink the bytes are discarded so that writing can go
// on, and kNoSink tells the caller they went nowhere.
int32_t PsWriter::Flush() {
  const int32_t used = buffer_.Used();
  if (sink_ == nullptr) {
    buffer_.Empty();
    return kNoSink;
  }
  if (used > 0) sink_->WriteBlock(&buffer_, 0, buffer_.buffer, used);
  // Counts bytes handed to the sink; those discarded for lack of a sink are left out.
  flushed_ += static_cast<uint64_t>(std::max(used, 0));
  buffer_.Empty();
  return 0;
}

int32_t PsWriter::WriteText(std::string_view text) {
  // Most pieces are a few bytes that fit: copied without the loop.
  if (text.size() <= static_cast<size_t>(buffer_.free)) {
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!text.empty()) std::memcpy(buffer_.cursor, text.data(), text.size());
    buffer_.cursor += text.size();
    buffer_.free -= static_cast<int32_t>(text.size());
    buffer_.total += static_cast<int32_t>(text.size());
    return 0;
  }
  int32_t status = 0;
  while (!text.empty()) {
    // What is already buffered goes out first, so a text that fits in an empty buffer is not
    // split. A text two and a half buffers long goes out as two full buffers and leaves half a
    // buffer waiting.
    if (static_cast<size_t>(buffer_.free) < text.size() && buffer_.Used() > 0) status = Flush();
    const size_t piece = std::min(text.size(), static_cast<size_t>(buffer_.free));
    std::memcpy(buffer_.cursor, text.data(), piece);
    buffer_.cursor += piece;
    buffer_.free -= static_cast<int32_t>(piece);
    buffer_.total += static_cast<int32_t>(piece);
    text.remove_prefix(piece);
    if (!text.empty()) status = Flush();
  }
  // The status is that of the last flush in the loop.
  return status;
}

int32_t PsWriter::WriteBytes(const void* data, size_t count) {
  return WriteText(std::string_view(static_cast<const char*>(data), count));
}

// Copies the runs between special bytes whole and replaces a special byte by 0x01 and the byte
// with bit 0x40 flipped: 0x04 goes out as 0x01 0x44.
int32_t PsWriter::WriteQuotedBytes(const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t start = 0;
  for (size_t i = 0; i < count; ++i) {
    if (!NeedsTbcpQuote(bytes[i])) continue;
    WriteBytes(bytes + start, i - start);
    const uint8_t quoted[2] = {0x01, static_cast<uint8_t>(bytes[i] ^ 0x40)};
    WriteBytes(quoted, 2);
    start = i + 1;
  }
  // The tail after the last quoted byte, or the whole data when nothing needed quoting.
  return WriteBytes(bytes + start, count - start);
}

// For raw bytes supplied by a caller: under TBCP a bare control byte would act on the channel
// instead of reaching the interpreter.
int32_t PsWriter::WritePassThrough(const void* data, size_t count) {
  return tbcp_ != 0 ? WriteQuotedBytes(data, count) : WriteBytes(data, count);
}

// The job gets a comment in place of the number, and the nonzero status lets WriteRotate and
// WriteScale stop before they write an operator without its operand.
int32_t PsWriter::WriteBadNumber() {
  WriteText(kNumberError);
  return kBadNumber;
}

int32_t PsWriter::WriteInt(int32_t value) {
  // Straight into the buffer when the longest number fits.
  if (buffer_.free >= kLongestNumber) {
    // The room needed is that of the longest number, not of this one, because PutNumber may write
    // past the end it returns.
    Advance(PutNumber(reinterpret_cast<char*>(buffer_.cursor), value));
    return 0;
  }
  // Near the end of the buffer the number is formed here, and WriteText sorts out the flush.
  char text[kLongestNumber];
  return WriteBytes(text, static_cast<size_t>(PutNumber(text, value) - text));
}

int32_t PsWriter::WritePoint(int16_t x, int16_t y) {
  if (buffer_.free >= 2 * kLongestNumber) {
    // The inner call writes x and returns its end, which is where the outer call writes y.
    Advance(PutNumber(PutNumber(reinterpret_cast<char*>(buffer_.cursor), x), y));
    return 0;
  }
  WriteNumber(x);
  return WriteNumber(y);
}

// Writes coordinate pairs with a line end after perLine of them: seven points at three per line
// give lines of three, three and one. No points write nothing.
int32_t PsWriter::WritePoints(const GPoint16* points, uint32_t count, uint32_t perLine) {
  // Zero per line would keep the loop from advancing.
  perLine = std::max(perLine, 1u);
  int32_t status = 0;
  // The step is cut to the points left, so the index lands exactly on count and cannot wrap
  // around.
  for (uint32_t first = 0; first < count; first += std::min(perLine, count - first)) {
    const uint32_t last = first + std::min(perLine, count - first);
    // A whole line at once when the buffer holds its longest form.
    if (static_cast<uint64_t>(buffer_.free) >= (last - first) * uint64_t{2 * kLongestNumber} + 2) {
      char* out = reinterpret_cast<char*>(buffer_.cursor);
      for (uint32_t i = first; i < last; ++i) {
        out = PutNumber(PutNumber(out, points[i].GetX()), points[i].GetY());
      }
      *out++ = '\r';
      *out++ = '\n';
      Advance(out);
      continue;
    }
    for (uint32_t i = first; i < last; ++i) status = WritePoint(points[i].GetX(), points[i].GetY());
    status = WriteText(kCrLf);
  }
  // Lines written whole need no flush and leave the status alone, so it comes from the last line
  // that took the slower way.
  return status;
}

// No values give "[]". Nothing need follow the closing bracket, since PostScript ends the token
// there by itself.
int32_t PsWriter::WriteNumberArray(const int32_t* values, size_t count) {
  WriteText("[");
  for (size_t i = 0; i < count; ++i) WriteNumber(values[i]);
  return WriteText("]");
}

// The first character is a minus or a space, a zero before the point is left out, and four
// fraction digits are kept: 0.05 gives " .0500 ", -2.5 gives "-2.5000 " and 3 gives " 3 ".
int32_t PsWriter::WriteReal(double value) {
  // Negative zero counts as positive, so it prints as " 0 " without a minus.
  const bool negative = std::signbit(value) && value != 0.0;
  const double magnitude = negative ? -value : std::fabs(value);
  int64_t whole = 0;
  int64_t fraction = 0;
  if (!SplitReal(magnitude, INT32_MAX, &whole, &fraction)) return WriteBadNumber();
  const char sign = negative ? '-' : ' ';
  char text[40];
  int length = 0;
  if (fraction == 0) {
    length = std::snprintf(text, sizeof text, "%c%lld ", sign, static_cast<long long>(whole));
  } else if (whole == 0) {
    length = std::snprintf(text, sizeof text, "%c.%s%lld ", sign, FractionPrefix(fraction),
                           static_cast<long long>(fraction));
  } else {
    length = std::snprintf(text, sizeof text, "%c%lld.%s%lld ", sign, static_cast<long long>(whole),
                           FractionPrefix(fraction), static_cast<long long>(fraction));
  }
  if (length <= 0) return WriteBadNumber();
  return WriteBytes(text, static_cast<size_t>(length));
}

// Shorter than WriteReal: no space in place of a plus sign, and a limit of 32767 on the magnitude.
// 0.12 gives ".1200 ", and 40000 gives the error comment and kBadNumber.
int32_t PsWriter::WriteRealCompact(double value) {
  const bool negative = value < 0.0;
  int64_t whole = 0;
  int64_t fraction = 0;
  if (!SplitReal(negative ? -value : value, INT16_MAX, &whole, &fraction)) {
    return WriteBadNumber();
  }
  std::string text = negative ? "-" : "";
  if (whole != 0) text += std::to_string(whole);
  if (fraction != 0) {
    text += '.';
    text += FractionPrefix(fraction);
    text += std::to_string(fraction);
  }
  // Replaces the whole text, sign included: -0.00001 truncates to nothing and would otherwise
  // leave a lone minus.
  if (whole == 0 && fraction == 0) text = "0";
  text += ' ';
  return WriteBytes(text.data(), text.size());
}

// An operator code is its name packed into 32 bits with the first character in the lowest byte;
// the highest nonzero byte gives the length. A code of 0x6572 writes "re", 0x72 first and then
// 0x65.
int32_t PsWriter::WriteOperator(uint32_t code, bool newline) {
  // Four name bytes and a CR LF.
  char name[6];
  size_t length = 1;
  if ((code >> 24) != 0) {
    length = 4;
  } else if (((code >> 16) & 0xFF) != 0) {
    length = 3;
  } else if (((code >> 8) & 0xFF) != 0) {
    length = 2;
  }
  // The name's four bytes (those past it are written over or lie past the
  // cursor) and the line end or space, straight into the buffer when they fit.
  char* out = reinterpret_cast<char*>(buffer_.cursor);
  // Six bytes must be free even for a one-letter name, because the loop below stores four bytes
  // regardless of length.
  if (buffer_.free < static_cast<int32_t>(sizeof name)) out = name;
  for (size_t i = 0; i < 4; ++i) out[i] = static_cast<char>((code >> (8 * i)) & 0xFF);
  char* end = out + length;
  if (newline) {
    *end++ = '\r';
    *end++ = '\n';
  } else {
    *end++ = ' ';
  }
  if (out == name) return WriteBytes(name, static_cast<size_t>(end - name));
  Advance(end);
  return 0;
}

// hexColumn_ lives on between calls, so data given in pieces breaks into lines as if it had come
// at once.
int32_t PsWriter::WriteHex(const uint8_t* data, size_t count) {
  std::string text;
  // A line end falls after 39 bytes of data, so count / 19 covers its two characters, and the last
  // 2 cover a line begun by an earlier call.
  text.reserve(count * 2 + count / 19 + 2);
  for (size_t i = 0; i < count; ++i) {
    text += kHexDigits[data[i] >> 4];
    text += kHexDigits[data[i] & 0x0F];
    hexColumn_ += 2;
    if (hexColumn_ >= kHexLineLength) {
      text += kCrLf;
      hexColumn_ = 0;
    }
  }
  return WriteText(text);
}

// Writes a hex string with the high digit of a word first: 0x01AB gives 01AB. The column is shared
// with WriteHex and continues from wherever the last call left it.
int32_t PsWriter::WriteHexWords(const uint16_t* values, size_t count) {
  std::string text = "<";
  for (size_t i = 0; i < count; ++i) {
    for (int shift = 12; shift >= 0; shift -= 4) text += kHexDigits[(values[i] >> shift) & 0x0F];
    hexColumn_ += 4;
    if (hexColumn_ >= kHexWordLineLength) {
      text += kCrLf;
      hexColumn_ = 0;
    }
  }
  text += "> ";
  return WriteText(text);
}

// Writes plain digit pairs without line ends and leaves hexColumn_ alone.
int32_t PsWriter::WriteHexBytes(const uint8_t* data, size_t count) {
  std::string text;
  text.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    text += kHexDigits[data[i] >> 4];
    text += kHexDigits[data[i] & 0x0F];
  }
  return WriteText(text);
}

int32_t PsWriter::WriteHexToken(const uint8_t* data, size_t count) {
  WriteText("<");
  WriteHexBytes(data, count);
  return WriteText(">");
}

// Adds one character to the block and breaks the line at the limit. The column outlives the block,
// so lines run on across flushes.
void PsWriter::Ascii85Char(char c) {
  a85Block_[a85BlockUsed_++] = c;
  if (++a85Column_ >= kAscii85LineLength) {
    a85Block_[a85BlockUsed_++] = '\r';
    a85Block_[a85BlockUsed_++] = '\n';
    a85Column_ = 0;
  }
  // Room stays for a group and a line end.
  if (a85BlockUsed_ + 8 > sizeof a85Block_) FlushAscii85Block();
}

void PsWriter::FlushAscii85Block() {
  if (a85BlockUsed_ > 0) WriteBytes(a85Block_, a85BlockUsed_);
  a85BlockUsed_ = 0;
}

namespace {

// The pairs of base-85 digits of 0..85 * 85 - 1 as characters.
constexpr std::array<char, 2 * 85 * 85> kAscii85Pairs = [] {
  // Pair n sits at index 2n: 87 is digits 1 and 2, stored as the characters '!' + 1 and '!' + 2.
  std::array<char, 2 * 85 * 85> pairs{};
  for (size_t n = 0; n < 85 * 85; ++n) {
    pairs[2 * n] = static_cast<char>('!' + n / 85);
    pairs[2 * n + 1] = static_cast<char>('!' + n % 85);
  }
  return pairs;
}();

// The five base-85 digits of a group as characters, the most significant
// first: two divisions and two pairs from the table.
void Ascii85Digits(uint32_t value, char* digits) {
  // The four bytes of "Man " make 1298230816: high is 179685 and low 6691, then top is 24 and
  // middle 6285, which gives "9jqo^". For 32-bit values top is at most 82, so it fits one digit.
  constexpr uint32_t kSquare = 85 * 85;
  const uint32_t high = value / kSquare;
  const uint32_t low = value - high * kSquare;
  const uint32_t top = high / kSquare;
  const uint32_t middle = high - top * kSquare;
  digits[0] = static_cast<char>('!' + top);
  std::memcpy(digits + 1, kAscii85Pairs.data() + 2 * middle, 2);
  std::memcpy(digits + 3, kAscii85Pairs.data() + 2 * low, 2);
}

}  // namespace

// Fewer than five characters are asked for when the data ends inside a group; the leading digits
// are the ones kept.
void PsWriter::WriteAscii85Group(uint32_t value, int32_t characters) {
  char digits[5];
  Ascii85Digits(value, digits);
  for (int32_t i = 0; i < characters; ++i) Ascii85Char(digits[i]);
}

// Encodes data that may arrive in pieces of any size. One to three bytes left over wait in
// a85Accumulator_, counted by a85Pending_, until the next call or until final is set.
int32_t PsWriter::WriteAscii85(const uint8_t* data, size_t count, bool final) {
  // The characters gather in a block that is written whole, not one by one.
  size_t i = 0;
  // A group begun by the last call is completed first.
  for (; a85Pending_ != 0 && i < count; ++i) {
    a85Accumulator_ = (a85Accumulator_ << 8) | data[i];
    if (++a85Pending_ < 4) continue;
    if (a85Accumulator_ == 0) {
      // A whole group of zero bytes has the one-character form z. A partial group at the end does
      // not use it.
      Ascii85Char('z');
    } else {
      WriteAscii85Group(a85Accumulator_, 5);
    }
    a85Pending_ = 0;
    a85Accumulator_ = 0;
  }
  // Whole groups straight from the data into the block, which has room for
  // a group and a line end at the top of each round. The block's fill and
  // the column live in locals here: stores through the block's characters
  // would otherwise make the compiler reload them for every group.
  size_t used = a85BlockUsed_;
  int32_t column = a85Column_;
  for (; count - i >= 4; i += 4) {
    // A round adds at most seven characters, five digits and a line end, so eight free bytes are
    // enough.
    if (used + 8 > sizeof a85Block_) {
      a85BlockUsed_ = used;
      FlushAscii85Block();
      used = 0;
    }
    const uint32_t value = static_cast<uint32_t>(data[i]) << 24 |
                           static_cast<uint32_t>(data[i + 1]) << 16 |
                           static_cast<uint32_t>(data[i + 2]) << 8 | data[i + 3];
    char* out = a85Block_ + used;
    if (value == 0) {
      out[0] = 'z';
      used += 1;
      if (++column < kAscii85LineLength) continue;
      out[1] = '\r';
      out[2] = '\n';
      used += 2;
      column = 0;
      continue;
    }
    Ascii85Digits(value, out);
    // A group that would exactly reach the limit is left to the code below, because a line end is
    // due after it.
    if (column + 5 < kAscii85LineLength) {
      used += 5;
      column += 5;
      continue;
    }
    // The line ends inside the group or right after it.
    const int32_t before = kAscii85LineLength - column;
    // Source and target can overlap, so memcpy would not do.
    std::memmove(out + before + 2, out + before, static_cast<size_t>(5 - before));
    out[before] = '\r';
    out[before + 1] = '\n';
    used += 7;
    column = 5 - before;
  }
  a85BlockUsed_ = used;
  a85Column_ = column;
  // At most three bytes are left here. If the data ran out while completing an earlier group,
  // there are none.
  for (; i < count; ++i) {
    a85Accumulator_ = (a85Accumulator_ << 8) | data[i];
    ++a85Pending_;
  }
  if (final && a85Pending_ > 0) {
    // The missing low bytes are filled with zeros, and n bytes become n + 1 characters: "Man" is
    // shifted to 0x4D616E00 and gives "9jqo". The pending count is 1 to 3, so the shift stays
    // below 32.
    const uint32_t value = a85Accumulator_ << (8 * (4 - a85Pending_));
    WriteAscii85Group(value, a85Pending_ + 1);
    a85Pending_ = 0;
    a85Accumulator_ = 0;
  }
  // The block is emptied before returning so that text written next by other methods comes after
  // this data.
  FlushAscii85Block();
  return 0;
}

// Opens the PostScript string that the data will fill: "<~" for ASCII85 or "<" for hex. Under TBCP
// nothing is written, because the raw bytes follow directly.
int32_t PsWriter::BeginData(bool open) {
  if (tbcp_ == 0) {
    WriteText(kCrLf);
    if (open) WriteText(ascii85_ != 0 ? "<~" : "<");
  }
  a85Column_ = 0;
  inData_ = true;
  return 0;
}

int32_t PsWriter::WriteData(const uint8_t* data, size_t count) {
  // tbcp_ wins over ascii85_, and hex is what remains. Decoder reports the same choice to the
  // printer, so the two must change together.
  if (tbcp_ != 0) return WriteQuotedBytes(data, count);
  if (ascii85_ != 0) return WriteAscii85(data, count, false);
  return WriteHexBytes(data, count);
}

// With close set, ends the string opened by BeginData with the bracket of the same encoding. Under
// TBCP there is no bracket, just one byte when filterEnd is 1.
int32_t PsWriter::EndData(int32_t filterEnd, bool close) {
  if (close) {
    if (tbcp_ == 0) {
      if (ascii85_ != 0) {
        // Writes out a partial group and clears the pending bytes, so the next data starts on a
        // group boundary.
        WriteAscii85(nullptr, 0, true);
        WriteText("~>");
      } else {
        WriteText(">");
      }
    } else if (filterEnd == 1) {
      WriteByte(0x80);
    }
  }
  inData_ = false;
  return WriteText(kCrLf);
}

void PsWriter::SetTitle(std::string_view title) {
  title_.assign(title.data(), title.size());
  for (char& c : title_) {
    const auto byte = static_cast<uint8_t>(c);
    // A line end in the title would end the %%Title comment and turn the rest into PostScript
    // code, so control characters become spaces.
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
}

// Like the setters below, stores the value and marks its key, even when the value is the same as
// before. WriteSetPageDevice prints the marked keys.
void PsWriter::SetDeferredMediaSelection(int32_t value) {
  deferredMediaSelection_ = value;
  Mark(kDeferredMediaSelection);
}

void PsWriter::SetResolution(int16_t x, int16_t y) {
  xResolution_ = x;
  yResolution_ = y;
  Mark(kHWResolution);
}

void PsWriter::SetPreRenderingEnhance(int16_t value) {
  preRenderingEnhance_ = value;
  Mark(kPreRenderingEnhance);
}

// Call this before SetPageSize, which orders the two sides by the orientation in force at that
// time.
void PsWriter::SetOrientation(uint8_t orientation) {
  if (orientation == orientation_) return;
  orientation_ = orientation;
  // The stored size is ordered for the new orientation when it is next set;
  // the key goes out again so the page device sees the turn.
  Mark(kPageSize);
}

// Orientations 1 and 3 store the longer side first and the others the shorter one: 612 by 792
// becomes 792 by 612 under orientation 1. A size equal to the stored one is not marked again.
void PsWriter::SetPageSize(int16_t width, int16_t height) {
  const bool turned = orientation_ == 1 || orientation_ == 3;
  int16_t w = width;
  int16_t h = height;
  if (w != h && (turned ? w < h : w > h)) std::swap(w, h);
  if (w == pageWidth_ && h == pageHeight_) return;
  pageWidth_ = w;
  pageHeight_ = h;
  Mark(kPageSize);
}

void PsWriter::SetMediaType(std::string_view name) {
  mediaType_.assign(name.data(), name.size());
  Mark(kMediaType);
}

void PsWriter::SetManualFeed(int32_t value) {
  manualFeed_ = value;
  Mark(kManualFeed);
}

void PsWriter::SetMediaPosition(int16_t code) {
  mediaPosition_ = code;
  // These two codes are remembered but do not mark the key, so by themselves they ask for no
  // /MediaPosition entry.
  if (code == 254 || code == 255) return;
  Mark(kMediaPosition);
}

void PsWriter::SetNumCopies(int16_t copies) {
  // Zero and negative counts are ignored and the earlier count stands.
  if (copies <= 0) return;
  numCopies_ = copies;
  Mark(kNumCopies);
}

void PsWriter::SetCollate(int32_t value) {
  collate_ = value;
  Mark(kCollate);
}

void PsWriter::SetDuplex(int16_t value) {
  duplex_ = value;
  Mark(kDuplex);
}

void PsWriter::SetPostRenderingEnhance(int16_t value) {
  postRenderingEnhance_ = value;
  Mark(kPostRenderingEnhance);
}

void PsWriter::SetEconoMode(int16_t value) {
  econoMode_ = value;
  Mark(kEconoMode);
}

void PsWriter::SetExtendedPrintArea(int32_t value) {
  extendedPrintArea_ = value;
  Mark(kExtendedPrintArea);
}

void PsWriter::SetErrorHandler(int32_t value) {
  errorHandler_ = value;
  // Both flags are set even for a value of zero, so the next header writes a page device section
  // and the language level check either way.
  pageDevicePending_ = 1;
  languageLevelCheckPending_ = 1;
}

void PsWriter::SetDefaultRendering(int32_t value) {
  defaultRendering_ = value;
  defaultRenderingPending_ = 1;
}

// The text goes into the setup section as it stands, without a line end of its own; the header
// adds one.
void PsWriter::SetSetupLine1(std::string_view text) {
  setupLine1_.assign(text.data(), text.size());
  setupLine1Pending_ = 1;
}

void PsWriter::SetSetupLine2(std::string_view text) {
  setupLine2_.assign(text.data(), text.size());
  setupLine2Pending_ = 1;
}

void PsWriter::SetColorAdjustments(const std::string (&lines)[6]) {
  for (int i = 0; i < 6; ++i) colorAdjustments_[i] = lines[i];
  colorAdjustmentsPending_ = 1;
}

void PsWriter::SetJobTimeout(int32_t seconds) {
  jobTimeout_ = seconds;
  jobTimeoutPending_ = 1;
}

void PsWriter::SetWaitTimeout(int32_t seconds) {
  waitTimeout_ = seconds;
  waitTimeoutPending_ = 1;
}

// Writes one setpagedevice dictionary with the marked keys and unmarks them, so a later call
// repeats just what was set again in between.
int32_t PsWriter::WriteSetPageDevice() {
  pageDevicePending_ = 0;
  // The bracket pushes a mark, and the closing "stopped cleartomark" catches an error from the
  // device and clears the stack down to that mark. A printer that refuses a key still runs the
  // rest of the job.
  std::string text = "[{\r\n<<";
  // The value text is built by the caller whether or not the key is pending; this decides if it is
  // used.
  auto entry = [&](uint32_t key, const std::string& value) {
    if ((pendingKeys_ & key) == 0) return;
    text += value;
    text += kCrLf;
    pendingKeys_ &= ~key;
  };
  auto pair = [](int32_t a, int32_t b) {
    std::string text = "[";
    text += std::to_string(a);
    text += ' ';
    text += std::to_string(b);
    text += ']';
    return text;
  };
  const bool turned = orientation_ == 1 || orientation_ == 3;
  // Values other than 1 and 2 mean one-sided printing. On turned pages the choice is left to the
  // printer: the conditional runs while the dictionary is being built and leaves the same two
  // keys, with Tumble reversed if userdict knows the tested name.
  std::string duplex = "/Duplex false";
  if (duplex_ == 1) {
    duplex = turned ? "userdict /FieryXJdict known {/Duplex true /Tumble false}"
                      "{/Duplex true /Tumble true} ifelse"
                    : "/Duplex true /Tumble true";
  } else if (duplex_ == 2) {
    duplex = turned ? "userdict /FieryXJdict known {/Duplex true /Tumble true}"
                      "{/Duplex true /Tumble false} ifelse"
                    : "/Duplex true /Tumble false";
  }
  entry(kDeferredMediaSelection,
        std::string("/DeferredMediaSelection ") + Boolean(deferredMediaSelection_ != 0));
  entry(kHWResolution, "/HWResolution " + pair(xResolution_, yResolution_));
  // The threshold is above 1 here, so a value of 1 prints false, whereas PostRenderingEnhance
  // prints true for values other than zero.
  entry(kPreRenderingEnhance,
        std::string("/PreRenderingEnhance ") + Boolean(preRenderingEnhance_ > 1));
  entry(kPageSize, "/PageSize " + pair(pageWidth_, pageHeight_) + " /ImagingBBox null");
  // An unnamed media type goes out as null rather than as an empty string.
  entry(kMediaType,
        "/MediaType " + (mediaType_.empty() ? std::string("null") : PsString(mediaType_)));
  entry(kManualFeed, std::string("/ManualFeed ") + Boolean(manualFeed_ == 1));
  entry(kMediaPosition, "/MediaPosition " + std::to_string(mediaPosition_));
  entry(kNumCopies, "/NumCopies " + std::to_string(numCopies_));
  entry(kCollate, std::string("/Collate ") + Boolean(collate_ == 1));
  entry(kDuplex, duplex);
  entry(kPostRenderingEnhance,
        std::string("/PostRenderingEnhance ") + Boolean(postRenderingEnhance_ != 0));
  entry(kEconoMode, std::string("/EconoMode ") + Boolean(econoMode_ == 1));
  entry(kExtendedPrintArea, std::string("/ExtendedPrintArea ") + Boolean(extendedPrintArea_ == 1));
  text += ">> setpagedevice\r\n} stopped cleartomark\r\n";
  return WriteText(text);
}

int32_t PsWriter::WriteDefaultRendering() {
  // Written once for a nonzero setting; the flag is cleared so that the next header does not
  // repeat it.
  if (defaultRenderingPending_ == 0 || defaultRendering_ == 0) return 0;
  defaultRenderingPending_ = 0;
  WriteText(
      "[{\r\n<</PostRenderingEnhance false\r\n/Install\r\n{\r\n"
      "/DefaultColorRendering600 /ColorRendering findresource setcolorrendering\r\n"
      "/DefaultHalftone600 /Halftone findresource sethalftone\r\n"
      "{} settransfer false setstrokeadjust\r\n}\r\n>> setpagedevice\r\n"
      "} stopped cleartomark\r\n");
  char screen[64];
  // Tenths are split into whole and fraction digits: 1060 and 450 print as "106.0 45.0 ".
  std::snprintf(screen, sizeof screen, "%d.%d %d.%d ", screenFrequency_ / 10, screenFrequency_ % 10,
                screenAngle_ / 10, screenAngle_ % 10);
  WriteText(screen);
  // currentscreen puts the old frequency, angle and spot function on the stack above the two new
  // numbers. The exch pop pairs drop the old numbers, so setscreen gets the new ones with the old
  // spot function.
  return WriteText("currentscreen exch pop exch pop setscreen\r\n");
}

// Writes a procedure set's definition once and records it in writtenMask_. Number 2 is taken as
// the standard set and skips the check of that mask; other numbers out of range write nothing.
int32_t PsWriter::WriteProcsetResource(int32_t number) {
  if (number == 2) {
    number = kStandardProcset;
  } else if (number < 0 || number >= kProcsetCount - 1 || (writtenMask_ & (1u << number)) != 0) {
    return 0;
  }
  const ProcsetEntry& entry = kProcsets[number];
  // The head ends with the set's literal name, and the body must complete it into a dictionary
  // definition, because BeginProcset later writes that name followed by begin.
  std::string head = std::string("%%BeginResource: procset ") + entry.name + " " + entry.version +
                     " " + entry.revision + "\r\n/" + entry.name + " ";
  WriteText(head);
  WriteText(WithCrLf(PsProcsetBody(number)));
  const int32_t status = WriteText("%%EndResource\r\n");
  writtenMask_ |= 1u << number;
  return status;
}

// Makes sure the definition is in the job, then puts its dictionary on the PostScript dictionary
// stack. A set already begun is not begun twice.
int32_t PsWriter::BeginProcset(int32_t number) {
  if (number < 0 || number >= kProcsetCount - 1) return 0;
  WriteProcsetResource(number);
  if ((begunMask_ & (1u << number)) != 0) return 0;
  const int32_t status = WriteText(std::string(kProcsets[number].name) + " begin\r\n");
  begunMask_ |= 1u << number;
  if (procsetDepth_ < 3) procsetStack_[procsetDepth_++] = number;
  return status;
}

int32_t PsWriter::EndProcset(int32_t number) {
  if (number < 0 || number >= kProcsetCount - 1) return 0;
  // "end" pops whatever dictionary is on top, so it is written just for the set begun last. A call
  // out of order writes nothing.
  if ((begunMask_ & (1u << number)) == 0 || procsetDepth_ == 0 ||
      procsetStack_[procsetDepth_ - 1] != number) {
    return 0;
  }
  begunMask_ &= ~(1u << number);
  --procsetDepth_;
  return WriteText("end\r\n");
}

// A number out of range clears the name and returns 4. The name pointer may be null when the
// status alone is wanted.
int32_t PsWriter::GetProcsetName(int32_t number, std::string* name) const {
  if (number < 0 || number >= kProcsetCount) {
    if (name != nullptr) name->clear();
    return 4;
  }
  if (name != nullptr) *name = kProcsets[number].name;
  return 0;
}

// Writes everything ahead of the first page: comments, prolog with the procedure sets, and setup.
// Call the setters first, since their values are read here.
int32_t PsWriter::WriteDocumentHeader(bool endOfJobFirst) {
  pageCounter_ = 0;
  // Ends whatever job came before. It goes out ahead of the TBCP start sequence and unquoted,
  // because it has to act as a control byte.
  if (endOfJobFirst) WriteByte(0x04);
  if (tbcp_ != 0) WriteText("\x01M");
  std::string header = "%!PS-Adobe-3.0\r\n";
  header += "%%Copyright: This job was made by the office printer driver system.\r\n";
  header += "%%Copyright: Its prolog may be used with the jobs it is part of.\r\n";
  header += "%%Title: " + (title_.empty() ? std::string("Untitled Document") : title_) + "\r\n";
  header += "%%Creator: KQ/Fenwick PS2 Driver\r\n";
  // The entries marked (atend) are filled in by WriteDocumentTrailer, since the page count is not
  // known yet.
  header +=
      "%%BoundingBox: (atend)\r\n%%Pages: (atend)\r\n%%PageOrder: Special\r\n"
      "%%DocumentNeededResources: (atend)\r\n%%DocumentSuppliedResources: (atend)\r\n"
      "%%DocumentData: Clean8Bit\r\n%%LanguageLevel: 2\r\n%%EndComments\r\n\r\n"
      "%%BeginProlog\r\n";
  WriteText(header);
  if (errorHandler_ != 0) {
    WriteText("%%BeginResource: file KQ_PS_ErrorHandler 1.0 0\r\n");
    WriteText(WithCrLf(PsErrorHandlerBody()));
    WriteText("%%EndResource\r\n");
  }
  WriteProcsetResource(kStandardProcset);
  WriteProcsetResource(kWin35Procset);
  WriteText("%%EndProlog\r\n\r\n%%BeginSetup\r\n");
  // The timeouts are written once and their flags cleared, while the two setup lines below keep
  // their flags and go out again with a later header unless Reset is called.
  if (jobTimeoutPending_ != 0) {
    jobTimeoutPending_ = 0;
    WriteText("[{<</JobTimeout " + std::to_string(jobTimeout_) +
              ">> setuserparams\r\n} stopped cleartomark");
  }
  if (waitTimeoutPending_ != 0) {
    waitTimeoutPending_ = 0;
    WriteText("[{<</WaitTimeout " + std::to_string(waitTimeout_) +
              ">> setuserparams\r\n} stopped cleartomark");
  }
  if (setupLine1Pending_ != 0) WriteText(setupLine1_ + kCrLf);
  if (setupLine2Pending_ != 0) WriteText(setupLine2_ + kCrLf);
  WriteText(colorModel_ == 1 ? "<</ProcessColorModel /DeviceCMYK>> setpagedevice\r\n"
                             : "<</ProcessColorModel /DeviceGray>> setpagedevice\r\n");
  if (languageLevelCheckPending_ != 0) {
    languageLevelCheckPending_ = 0;
    WriteText(
        "[{\r\n/languagelevel where{pop languagelevel}{1}ifelse 1 eq"
        "{(Error: This job will only work on a level 2 PostScript compatible printer) show}if\r\n"
        "} stopped cleartomark");
  }
  if (pageDevicePending_ != 0) WriteSetPageDevice();
  // setpagedevice reinitializes the graphics state, so the rendering and screen set here have to
  // follow it.
  WriteDefaultRendering();
  // The trailer ends these two in the opposite order, as the dictionary stack requires.
  BeginProcset(kStandardProcset);
  BeginProcset(kWin35Procset);
  return WriteText("/pagegstatesave gstate def\r\n%%EndSetup\r\n");
}

// The counter starts from zero in the header, so the first page is labelled "1 1".
int32_t PsWriter::WritePageSetup() {
  ++pageCounter_;
  WriteText("%%Page: " + std::to_string(pageCounter_) + " " + std::to_string(pageCounter_) +
            "\r\n%%BeginPageSetup\r\n");
  // Comes before gsave so that the grestore in the page trailer does not take the new page device
  // back.
  if (pageDevicePending_ != 0) WriteSetPageDevice();
  WriteText("gsave\r\n");
  // The flag stays set: the page's closing grestore undoes graphics state changes, so the lines
  // are needed again on the next page.
  if (colorAdjustmentsPending_ != 0) {
    for (const std::string& line : colorAdjustments_) WriteText(line + kCrLf);
  }
  // Maps a gray of 0.2 to 0.8. erasepage then repaints the page through the new transfer function,
  // so the background is reversed too.
  if (negative_ != 0) WriteText("{1 exch sub} settransfer erasepage\r\n");
  return WriteText("/MOVE 1 def\r\n%%EndPageSetup\r\n");
}

// Pairs with WritePageSetup: shows the page, undoes its gsave and has the interpreter print the
// page number on its standard output.
int32_t PsWriter::WritePageTrailer() {
  WriteOperator(PsOp::kShowPage);
  return WriteText("grestore\r\n(%%[Page: " + std::to_string(pageCounter_) +
                   "]%%) =\r\n%%PageTrailer\r\n");
}

int32_t PsWriter::WriteDocumentTrailer(bool endOfJobLast) {
  WriteText(
      "%%Trailer\r\n%%BoundingBox: TBD - Max of all pages\r\n%%DocumentNeededResources:\r\n"
      "%%DocumentSuppliedResources:\r\n");
  if (errorHandler_ != 0) WriteText("%%+ file KQ_PS_ErrorHandler 1.0 0\r\n");
  // Lists the sets that were really written, as recorded by WriteProcsetResource.
  for (int32_t n = 0; n < kProcsetCount; ++n) {
    if ((writtenMask_ & (1u << n)) == 0) continue;
    WriteText(std::string("%%+ procset ") + kProcsets[n].name + " " + kProcsets[n].version + " " +
              kProcsets[n].revision + "\r\n");
  }
  EndProcset(kWin35Procset);
  EndProcset(kStandardProcset);
  WriteText("%%Pages: " + std::to_string(pageCounter_) + "\r\n(%%[LastPage]%%) =\r\n%%EOF\r\n");
  if (endOfJobLast) return WriteByte(0x04);
  return 0;
}

// The number the data operators get to tell how the bytes are encoded: 0 for binary, 1 for hex, 2
// for ASCII85.
int32_t PsWriter::Decoder() const {
  if (tbcp_ != 0) return 0;
  return ascii85_ != 0 ? 2 : 1;
}

// Operator emitters.

int32_t PsWriter::WriteArc(int32_t direction, int16_t sx, int16_t sy, int16_t ex, int16_t ey,
                           int16_t l, int16_t t, int16_t r, int16_t b) {
  WriteNumber(direction);
  WriteOperator(PsOp::kArcDir);
  for (const int16_t v : {sx, sy, ex, ey, l, t, r, b}) WriteNumber(v);
  WriteOperator(PsOp::kBox);
  return WriteOperator(PsOp::kArc);
}

int32_t PsWriter::WriteChord(int16_t sx, int16_t sy, int16_t ex, int16_t ey, int16_t l, int16_t t,
                             int16_t r, int16_t b) {
  for (const int16_t v : {sx, sy, ex, ey, l, t, r, b}) WriteNumber(v);
  WriteOperator(PsOp::kBox);
  return WriteOperator(PsOp::kChord);
}

int32_t PsWriter::WritePie(int16_t sx, int16_t sy, int16_t ex, int16_t ey, int16_t l, int16_t t,
                           int16_t r, int16_t b) {
  for (const int16_t v : {sx, sy, ex, ey, l, t, r, b}) WriteNumber(v);
  WriteOperator(PsOp::kBox);
  return WriteOperator(PsOp::kPie);
}

int32_t PsWriter::WriteEllipse(int16_t l, int16_t t, int16_t r, int16_t b) {
  for (const int16_t v : {l, t, r, b}) WriteNumber(v);
  WriteOperator(PsOp::kBox);
  return WriteOperator(PsOp::kEllipse);
}

// The operands are width, height, left and top: edges 10, 20, 110 and 70 write 100 50 10 20. The
// subtraction is done in int, so edges from -20000 to 20000 give 40000 without overflow.
int32_t PsWriter::WriteRectangle(int16_t l, int16_t t, int16_t r, int16_t b, bool paint) {
  WriteNumber(r - l);
  WriteNumber(b - t);
  WriteNumber(l);
  WriteNumber(t);
  return WriteOperator(paint ? PsOp::kRect : PsOp::kRectPath);
}

int32_t PsWriter::WriteRoundedRectangle(int16_t l, int16_t t, int16_t r, int16_t b, int16_t cw,
                                        int16_t ch) {
  for (const int16_t v : {l, t, r, b}) WriteNumber(v);
  WriteOperator(PsOp::kBox);
  WriteNumber(cw);
  WriteNumber(ch);
  WriteOperator(PsOp::kCorner);
  return WriteOperator(PsOp::kRoundRect);
}

int32_t PsWriter::WriteMoveLine(int16_t x, int16_t y) {
  WriteNumber(x);
  WriteNumber(y);
  return WriteOperator(PsOp::kMoveLine);
}

int32_t PsWriter::WriteLineCount(uint32_t count) {
  WriteNumber(static_cast<int32_t>(count));
  // A space instead of a line end keeps the count and the drawing operator on one line.
  WriteOperator(PsOp::kCount, false);
  return WriteOperator(PsOp::kLines);
}

int32_t PsWriter::WriteBezierCount(uint32_t count) {
  WriteNumber(static_cast<int32_t>(count));
  WriteOperator(PsOp::kCount, false);
  return WriteOperator(PsOp::kBezier);
}

// The operator goes out ahead of its numbers here, unlike in the other emitters; the start point
// and count follow it.
int32_t PsWriter::WriteScanLineStart(int16_t x, int16_t y, uint32_t count) {
  WriteOperator(PsOp::kScanLine);
  WriteNumber(x);
  WriteNumber(y);
  return WriteNumber(static_cast<int32_t>(count));
}

int32_t PsWriter::WriteScanLineMark() {
  // The mark begins with a zero byte, so it is written with its length and not as a C string.
  const char mark[3] = {'\0', '\r', '\n'};
  return WriteBytes(mark, 3);
}

// Replaces the first remembered component alone; the RGB writers below replace three.
int32_t PsWriter::WriteBrushGray(uint8_t gray) {
  lastComponents_[0] = gray;
  WriteNumber(gray);
  return WriteOperator(PsOp::kGrayBrush);
}

int32_t PsWriter::WritePenGray(uint8_t gray) {
  lastComponents_[0] = gray;
  WriteNumber(gray);
  return WriteOperator(PsOp::kGrayPen);
}

int32_t PsWriter::WriteBrushRgb(uint8_t r, uint8_t g, uint8_t b) {
  lastComponents_[0] = r;
  lastComponents_[1] = g;
  lastComponents_[2] = b;
  WriteNumber(r);
  WriteNumber(g);
  WriteNumber(b);
  return WriteOperator(PsOp::kRgbBrush);
}

int32_t PsWriter::WritePenRgb(uint8_t r, uint8_t g, uint8_t b) {
  lastComponents_[0] = r;
  lastComponents_[1] = g;
  lastComponents_[2] = b;
  WriteNumber(r);
  WriteNumber(g);
  WriteNumber(b);
  return WriteOperator(PsOp::kRgbPen);
}

int32_t PsWriter::WriteBrushPattern() { return WriteOperator(PsOp::kPatBrush); }

int32_t PsWriter::WritePenPattern(int32_t id) {
  WriteNumber(id);
  return WriteOperator(PsOp::kPatPen);
}

int32_t PsWriter::WriteNullBrush() { return WriteOperator(PsOp::kNullBrush); }
int32_t PsWriter::WriteNullPen() { return WriteOperator(PsOp::kNullPen); }

int32_t PsWriter::WriteLineWidth(int32_t width) {
  WriteNumber(width);
  return WriteOperator(PsOp::kLineWidth);
}

int32_t PsWriter::WriteDash(const int32_t* lengths, size_t count) {
  WriteNumberArray(lengths, count);
  return WriteOperator(PsOp::kDash);
}

// An empty dash array means an unbroken line in PostScript.
int32_t PsWriter::WriteSolidLine() {
  WriteText("[]");
  return WriteOperator(PsOp::kDash);
}

int32_t PsWriter::WriteCap(int32_t cap) {
  WriteNumber(cap);
  return WriteOperator(PsOp::kCap);
}

int32_t PsWriter::WriteJoin(int32_t join) {
  WriteNumber(join);
  return WriteOperator(PsOp::kJoin);
}

int32_t PsWriter::WriteMiterLimit(int32_t limit) {
  WriteNumber(limit);
  return WriteOperator(PsOp::kMiterLimit);
}

int32_t PsWriter::WriteFillMode(int32_t mode) {
  WriteNumber(mode);
  return WriteOperator(PsOp::kFillMode);
}

int32_t PsWriter::WriteClipMode(int32_t mode) {
  WriteNumber(mode);
  return WriteOperator(PsOp::kClipMode);
}

int32_t PsWriter::WriteTransparency(int32_t value) {
  WriteNumber(value);
  return WriteOperator(PsOp::kTransparent);
}

// The full code is remembered, but just its low byte is written: 0x1234 prints 52.
int32_t PsWriter::WriteRop(uint16_t code) {
  lastRop_ = code;
  WriteNumber(code & 0xFF);
  return WriteOperator(PsOp::kRop);
}

// The region number goes first with its own operator; the rectangle then has the same operand
// order as in WriteRectangle.
int32_t PsWriter::WriteClipRectangle(int32_t region, int16_t l, int16_t t, int16_t r, int16_t b) {
  WriteNumber(region);
  WriteOperator(PsOp::kClipRegion);
  WriteNumber(r - l);
  WriteNumber(b - t);
  WriteNumber(l);
  WriteNumber(t);
  return WriteOperator(PsOp::kClipRect);
}

int32_t PsWriter::WriteClipPath(int32_t region) {
  WriteNumber(region);
  WriteOperator(PsOp::kClipRegion);
  return WriteOperator(PsOp::kClipPath);
}

int32_t PsWriter::WriteInitClip() { return WriteOperator(PsOp::kInitClip); }

int32_t PsWriter::WriteColorSpace(int32_t rgb) {
  WriteNumber(rgb);
  return WriteOperator(PsOp::kColorSpace);
}

int32_t PsWriter::WritePalette(int32_t colorSpace, int32_t depth, const uint8_t* palette,
                               size_t count) {
  WriteNumber(colorSpace);
  WriteNumber(depth);
  WriteText("<");
  // WriteHex may put line ends into a long palette, which is harmless since PostScript skips white
  // space inside a hex string.
  WriteHex(palette, count);
  WriteText(">");
  return WriteOperator(PsOp::kPalette);
}

// The mapping, depth and sizes are given to operators of their own first, and the image operator
// comes last, once they are in place.
int32_t PsWriter::WriteImageHeader(int32_t mapping, int32_t bits, int32_t sw, int32_t sh,
                                   int32_t dw, int32_t dh) {
  WriteNumber(mapping);
  WriteOperator(PsOp::kColorMap);
  WriteNumber(bits);
  WriteOperator(PsOp::kColorDepth);
  WriteNumber(sw);
  WriteOperator(PsOp::kSrcWidth);
  WriteNumber(sh);
  WriteOperator(PsOp::kSrcHeight);
  WriteNumber(dw);
  WriteNumber(dh);
  WriteOperator(PsOp::kDestSize);
  return WriteOperator(PsOp::kImage);
}

int32_t PsWriter::WritePatternHeader(int32_t mapping, int32_t bits, int32_t transparent, int32_t sw,
                                     int32_t sh, int32_t dw, int32_t dh) {
  WriteNumber(mapping);
  WriteOperator(PsOp::kColorMap);
  WriteNumber(bits);
  WriteOperator(PsOp::kColorDepth);
  WriteNumber(transparent);
  WriteOperator(PsOp::kTransPat);
  WriteNumber(sw);
  WriteOperator(PsOp::kSrcWidth);
  WriteNumber(sh);
  WriteOperator(PsOp::kSrcHeight);
  WriteNumber(dw);
  WriteNumber(dh);
  WriteOperator(PsOp::kDestSize);
  return WriteOperator(PsOp::kPattern);
}

// dataLength_ must hold the length of the coming data before this call, because it is printed here
// ahead of the bytes.
int32_t PsWriter::WriteImageData(int32_t start, int32_t rows, int32_t comp) {
  for (const int32_t v : {start, rows, comp, Decoder()}) WriteNumber(v);
  WriteOperator(PsOp::kImageData);
  WriteNumber(static_cast<int32_t>(dataLength_));
  // Under TBCP the raw data follows at once and BeginData writes nothing, so the line end comes
  // from here. In the other modes BeginData starts the new line itself.
  return WriteOperator(PsOp::kDataLength, tbcp_ != 0);
}

int32_t PsWriter::WritePatternData(int32_t start, int32_t rows, int32_t comp) {
  for (const int32_t v : {start, rows, comp, Decoder()}) WriteNumber(v);
  WriteOperator(PsOp::kPatternData);
  WriteNumber(static_cast<int32_t>(dataLength_));
  // Followed by a space in both modes, unlike the image form.
  return WriteOperator(PsOp::kDataLength, false);
}

int32_t PsWriter::WriteImageEnd() { return WriteOperator(PsOp::kImageEnd); }
int32_t PsWriter::WritePatternEnd() { return WriteOperator(PsOp::kPatternEnd); }
int32_t PsWriter::WriteShowPage() { return WriteOperator(PsOp::kShowPage); }

int32_t PsWriter::WriteTranslate(int32_t tx, int32_t ty) {
  WriteNumber(tx);
  WriteNumber(ty);
  return WriteOperator(PsOp::kTranslate);
}

int32_t PsWriter::WriteRotate(double angle) {
  // A bad angle, or a flush that fails, stops before the operator is written.
  if (const int32_t status = WriteRealCompact(angle)) return status;
  return WriteOperator(PsOp::kRotate);
}

int32_t PsWriter::WriteScale(double sx, double sy) {
  if (const int32_t status = WriteRealCompact(sx)) return status;
  if (const int32_t status = WriteRealCompact(sy)) return status;
  return WriteOperator(PsOp::kScale);
}

// Sets up page coordinates in printer dots with the origin in a corner and y running down the
// page. The page size and orientation must be set before this.
int32_t PsWriter::WritePageTransform(int16_t xResolution, int16_t yResolution) {
  WriteOperator(PsOp::kInitMatrix);
  // Maps x to the page width minus x: on a page 612 wide, 0 becomes 612. It is applied first so
  // that the mirroring acts on the finished page.
  if (mirror_ != 0) WriteText("[-1 0 0 1 " + std::to_string(pageWidth_) + " 0] concat\r\n");
  int32_t tx = 0;
  // Moves the origin to the top left corner. PostScript's y axis points up, and the negative y
  // scale below turns it down.
  int32_t ty = pageHeight_;
  int32_t angle = 0;
  // These two orientations are upside down: the origin goes to the bottom right corner and the
  // axes turn by half a circle.
  if (orientation_ == 2 || orientation_ == 3) {
    tx = pageWidth_;
    ty = 0;
    angle = 180;
  }
  if (tx != 0 || ty != 0) WriteTranslate(tx, ty);
  if (angle != 0) WriteRotate(angle);
  // A resolution of zero or less falls back to 600.
  const double x = xResolution > 0 ? xResolution : 600;
  const double y = yResolution > 0 ? yResolution : 600;
  // A point is 1/72 inch, so 600 dots per inch gives 0.12 and prints ".1200 -.1200 "; 600 dots
  // then span 72 points.
  return WriteScale(72.0 / x, -72.0 / y);
}
