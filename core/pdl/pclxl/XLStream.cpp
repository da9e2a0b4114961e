/*
 * Builds a PCL XL binary stream in an output buffer that empties into a sink. Operator-level calls
 * such as BeginPage write each value followed by the attribute that names it, then the operator,
 * then any embedded data, so the order of calls is the order of bytes. Many writers first try to
 * store a whole sequence with Reserve and Commit, and fall back to the small Put8, Put16 and Put32
 * helpers when Reserve returns null; both routes must produce the same bytes. Failures are kept in
 * the stream's error field, and once it is non-zero those helpers write nothing.
 */
#include "pdl/pclxl/XLStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>

// Text that names the library. The stream header is built from kStreamIdentifier instead, so a
// change here does not alter the bytes PutStreamHeader writes.
const char XLStream::kIdentification[] = "PCL XL Stream Creator Library.  Revision: 4.0 ";

namespace {

// The format's stream identifier for this binding: interpreters look for
// exactly these bytes after ") ".
const char kStreamIdentifier[] = "HP-PCL XL";

// A span of valid numbers, inclusive at both ends; a single number such as 0x91 is written with
// first equal to last.
struct Range {
  uint8_t first;
  uint8_t last;
};

// Operator numbers of the format (each written as the same byte).
constexpr Range kOperatorRanges[] = {
    {0x41, 0x44}, {0x46, 0x4C}, {0x4F, 0x56}, {0x5B, 0x82}, {0x84, 0x86},
    {0x91, 0x91}, {0x93, 0x93}, {0x95, 0x99}, {0x9B, 0x9B}, {0x9D, 0xA3},
    {0xA8, 0xAA}, {0xB0, 0xB6}, {0xB8, 0xB9}, {0xBF, 0xBF},
};

// Attribute numbers of the format.
constexpr Range kAttributeRanges[] = {
    {0x01, 0x1C}, {0x21, 0x2D}, {0x2F, 0x36}, {0x41, 0x54}, {0x61, 0x69}, {0x6B, 0x73},
    {0x81, 0x82}, {0x86, 0x86}, {0x88, 0x8C}, {0x8F, 0x8F}, {0x91, 0xAD}, {0xAF, 0xB1},
};

// Lookup by byte value: a defined number maps to itself and an undefined one stays 0. Number 0 can
// therefore not be marked as defined. The struct wrapper lets a constexpr function return the
// array by value.
struct ByteTable {
  uint8_t entries[256] = {};
};

// Fills a table from inclusive ranges at compile time. With {0x41, 0x44}, entries 0x41 to 0x44
// hold their own index and their neighbours stay 0 unless another range covers them.
template <size_t N>
constexpr ByteTable MakeTable(const Range (&ranges)[N]) {
  ByteTable table;
  for (const Range& range : ranges) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop for
    // a range whose last value is 0xFF.
    for (int value = range.first; value <= range.last; ++value) {
      table.entries[value] = static_cast<uint8_t>(value);
    }
  }
  return table;
}

constexpr ByteTable kOperatorTable = MakeTable(kOperatorRanges);
constexpr ByteTable kAttributeTable = MakeTable(kAttributeRanges);

// Makes `n` bytes free (n <= buffer size): hands the filled buffer to the
// sink when fewer are free. False (and the stream failed) when the sink left
// the buffer full.
bool Room(XLStream* s, int32_t n) {
  if (s->MakeFree(n)) return true;
  s->error = XLStream::kBufferOverflow;
  ++s->errorCount;
  return false;
}

// Stores without checking; the caller must already have made room for the byte through Room.
inline void Byte(XLStream* s, uint8_t value) { s->Store(value); }

// The error test comes first, so after a failure nothing more is added and a caller may finish a
// whole sequence before looking at the error field.
void Put8(XLStream* s, uint8_t value) {
  if (s->error != 0 || !Room(s, 1)) return;
  Byte(s, value);
}

// Writes the low byte first: 0x1234 goes out as 34 12. Room is made for both bytes before either
// is stored, so a failure never leaves half a value behind.
void Put16(XLStream* s, uint16_t value) {
  if (s->error != 0 || !Room(s, 2)) return;
  Byte(s, static_cast<uint8_t>(value));
  Byte(s, static_cast<uint8_t>(value >> 8));
}

// High byte first, for data whose declared byte order differs from that of the stream's own
// values: 0x1234 goes out as 12 34.
void Put16BE(XLStream* s, uint16_t value) {
  if (s->error != 0 || !Room(s, 2)) return;
  Byte(s, static_cast<uint8_t>(value >> 8));
  Byte(s, static_cast<uint8_t>(value));
}

// Low byte first, all four bytes or none. The buffer must be able to hold at least 4 bytes, since
// Room is asked for the whole value at once.
void Put32(XLStream* s, uint32_t value) {
  if (s->error != 0 || !Room(s, 4)) return;
  for (int shift = 0; shift < 32; shift += 8) Byte(s, static_cast<uint8_t>(value >> shift));
}

void Put32BE(XLStream* s, uint32_t value) {
  if (s->error != 0 || !Room(s, 4)) return;
  for (int shift = 24; shift >= 0; shift -= 8) Byte(s, static_cast<uint8_t>(value >> shift));
}

// Copies the float's bit pattern so it can be sent as an integer; memcpy avoids the aliasing
// violation of a pointer cast. For example 1.0f gives 0x3F800000, which Put32 sends as 00 00 80
// 3F.
uint32_t RealBits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Rounds, then clamps to the int16 range. Under the default rounding mode halves go to the even
// neighbour, so 2.5 becomes 2 and 3.5 becomes 4; 40000 becomes 32767.
int16_t ToSInt16(double value) {
  const double rounded = std::nearbyint(value);
  // The negated comparison is also true for NaN, which thus becomes the minimum and never reaches
  // the cast, where it would be undefined behaviour.
  if (!(rounded >= -32768.0)) return -32768;
  if (rounded > 32767.0) return 32767;
  return static_cast<int16_t>(rounded);
}

// Same scheme for unsigned values: negatives and NaN become 0, and 70000 becomes 65535.
uint16_t ToUInt16(double value) {
  const double rounded = std::nearbyint(value);
  if (!(rounded >= 0.0)) return 0;
  if (rounded > 65535.0) return 65535;
  return static_cast<uint16_t>(rounded);
}

// The limits are exact as doubles, so the comparisons cut off precisely where the cast to int32_t
// would stop being defined. NaN becomes the minimum here as well.
int32_t ToSInt32(double value) {
  const double rounded = std::nearbyint(value);
  if (!(rounded >= -2147483648.0)) return std::numeric_limits<int32_t>::min();
  if (rounded > 2147483647.0) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(rounded);
}

// Starts an array value: the array's type tag, then its element count as a tagged uint16, four
// bytes in all. The count is in elements, not bytes, and the caller must follow it with exactly
// that many elements.
void ArrayHeader(XLStream* s, uint8_t tag, uint16_t count) {
  if (uint8_t* out = XLStream::Reserve(s, 4)) {
    out[0] = tag;
    out[1] = kXLUInt16;
    XLStream::Commit(s, XLStream::Store16(out + 2, count));
    return;
  }
  Put8(s, tag);
  Put8(s, kXLUInt16);
  Put16(s, count);
}

}  // namespace

// The buffer base class does the allocation and set-up; a stream made here is to be released
// through Destroy.
XLStream* XLStream::Create(int32_t size, GOutputSink* sink, uint32_t userValue, int16_t* reason) {
  return GOutputBuffer::Create<XLStream>(size, sink, userValue, reason);
}

int32_t XLStream::Destroy(XLStream* stream) { return GOutputBuffer::Destroy(stream); }

// Accepts a null stream and does nothing then; the writers below need a valid one.
void XLStream::Flush(XLStream* s) {
  if (s != nullptr) s->FlushToSink();
}

// Returns string literals, so the result is never null and must not be freed. A code without its
// own case gets the default text.
const char* XLStream::ErrorMessage(int16_t code) {
  switch (code) {
    case kOk:
      return "XL Library: No Errors Detected";
    case kInitializationFailed:
      return "XL Library: Initialization Failed";
    case kUndefinedOperator:
      return "XL Library: Operator Number Undefined";
    case kOutOfMemory:
      return "XL Library: Out of Memory";
    case kZeroBufferSize:
      return "XL Library: A Stream Buffer Size of Zero Was Requested";
    case kBufferOverflow:
      return "XL Library: Stream Output Buffer Overflowed";
    case kFlushFailed:
      return "XL Library: Attempt to Flush Output Buffer Failed";
    default:
      return "XL Library: Number of Error Reported is Undefined";
  }
}

bool XLStream::IsOperator(uint8_t number) { return kOperatorTable.entries[number] != 0; }
bool XLStream::IsAttribute(uint8_t number) { return kAttributeTable.entries[number] != 0; }

// Checks the number before writing, so an undefined operator adds no byte but sets the error,
// which holds back later output. Values and attributes already written for it stay in the stream.
void XLStream::PutOperator(XLStream* s, uint8_t number) {
  if (!IsOperator(number)) {
    s->error = kUndefinedOperator;
    ++s->errorCount;
    return;
  }
  Put8(s, kOperatorTable.entries[number]);
}

// Writes the attribute tag and number that name the value just before them, so it must directly
// follow its value. An undefined number adds no bytes and sets the error.
void XLStream::PutAttribute(XLStream* s, uint8_t number) {
  if (!IsAttribute(number)) {
    s->error = kUndefinedAttribute;
    ++s->errorCount;
    return;
  }
  if (uint8_t* out = Reserve(s, 2)) {
    out[0] = kXLAttributeId;
    out[1] = number;
    Commit(s, out + 2);
    return;
  }
  Put8(s, kXLAttributeId);
  Put8(s, kAttributeTable.entries[number]);
}

namespace {

// A tag and its 1-, 2- or 4-byte value, each element made room for on its own
// when the pair does not fit.
void PutTagged8(XLStream* s, uint8_t tag, uint8_t value) {
  if (uint8_t* out = XLStream::Reserve(s, 2)) {
    out[0] = tag;
    out[1] = value;
    XLStream::Commit(s, out + 2);
    return;
  }
  Put8(s, tag);
  Put8(s, value);
}

// The three bytes are the tag and the value, low byte first. In the fallback the tag may end one
// buffer and the value begin the next, which leaves the byte sequence unchanged.
void PutTagged16(XLStream* s, uint8_t tag, uint16_t value) {
  if (uint8_t* out = XLStream::Reserve(s, 3)) {
    *out = tag;
    XLStream::Commit(s, XLStream::Store16(out + 1, value));
    return;
  }
  Put8(s, tag);
  Put16(s, value);
}

void PutTagged32(XLStream* s, uint8_t tag, uint32_t value) {
  if (uint8_t* out = XLStream::Reserve(s, 5)) {
    *out = tag;
    XLStream::Commit(s, XLStream::Store32(out + 1, value));
    return;
  }
  Put8(s, tag);
  Put32(s, value);
}

// One tag covers both coordinates, so the pair takes 1 + 2 + 2 = 5 bytes.
void PutTagged16Pair(XLStream* s, uint8_t tag, uint16_t x, uint16_t y) {
  if (uint8_t* out = XLStream::Reserve(s, 5)) {
    *out = tag;
    XLStream::Commit(s, XLStream::Store16(XLStream::Store16(out + 1, x), y));
    return;
  }
  Put8(s, tag);
  Put16(s, x);
  Put16(s, y);
}

// One tag and four values, 1 + 4 * 2 = 9 bytes, in the order x1, y1, x2, y2. Corners are written
// as given, without sorting.
void PutTagged16Box(XLStream* s, uint8_t tag, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  if (uint8_t* out = XLStream::Reserve(s, 9)) {
    *out++ = tag;
    for (uint16_t v : {x1, y1, x2, y2}) out = XLStream::Store16(out, v);
    XLStream::Commit(s, out);
    return;
  }
  Put8(s, tag);
  for (uint16_t v : {x1, y1, x2, y2}) Put16(s, v);
}

}  // namespace

void XLStream::PutUByte(XLStream* s, uint8_t value) { PutTagged8(s, kXLUByte, value); }
void XLStream::PutUInt16(XLStream* s, uint16_t value) { PutTagged16(s, kXLUInt16, value); }
void XLStream::PutUInt32(XLStream* s, uint32_t value) { PutTagged32(s, kXLUInt32, value); }
// The cast keeps the two's complement bits: -2 becomes 0xFFFE and goes out as FE FF after the tag.
void XLStream::PutSInt16(XLStream* s, int16_t value) {
  PutTagged16(s, kXLSInt16, static_cast<uint16_t>(value));
}
void XLStream::PutSInt32(XLStream* s, int32_t value) {
  PutTagged32(s, kXLSInt32, static_cast<uint32_t>(value));
}
void XLStream::PutReal32(XLStream* s, float value) { PutTagged32(s, kXLReal32, RealBits(value)); }

void XLStream::PutUByteXY(XLStream* s, uint8_t x, uint8_t y) {
  Put8(s, kXLUByteXY);
  Put8(s, x);
  Put8(s, y);
}
void XLStream::PutUInt16XY(XLStream* s, uint16_t x, uint16_t y) {
  PutTagged16Pair(s, kXLUInt16XY, x, y);
}
void XLStream::PutUInt32XY(XLStream* s, uint32_t x, uint32_t y) {
  Put8(s, kXLUInt32XY);
  Put32(s, x);
  Put32(s, y);
}
void XLStream::PutSInt16XY(XLStream* s, int16_t x, int16_t y) {
  PutTagged16Pair(s, kXLSInt16XY, static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}
void XLStream::PutSInt32XY(XLStream* s, int32_t x, int32_t y) {
  Put8(s, kXLSInt32XY);
  Put32(s, static_cast<uint32_t>(x));
  Put32(s, static_cast<uint32_t>(y));
}
void XLStream::PutReal32XY(XLStream* s, float x, float y) {
  Put8(s, kXLReal32XY);
  Put32(s, RealBits(x));
  Put32(s, RealBits(y));
}

void XLStream::PutUByteBox(XLStream* s, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  Put8(s, kXLUByteBox);
  for (uint8_t v : {x1, y1, x2, y2}) Put8(s, v);
}
void XLStream::PutUInt16Box(XLStream* s, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  PutTagged16Box(s, kXLUInt16Box, x1, y1, x2, y2);
}
void XLStream::PutUInt32Box(XLStream* s, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2) {
  Put8(s, kXLUInt32Box);
  for (uint32_t v : {x1, y1, x2, y2}) Put32(s, v);
}
void XLStream::PutSInt16Box(XLStream* s, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  PutTagged16Box(s, kXLSInt16Box, static_cast<uint16_t>(x1), static_cast<uint16_t>(y1),
                 static_cast<uint16_t>(x2), static_cast<uint16_t>(y2));
}
void XLStream::PutSInt32Box(XLStream* s, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Put8(s, kXLSInt32Box);
  for (int32_t v : {x1, y1, x2, y2}) Put32(s, static_cast<uint32_t>(v));
}
void XLStream::PutReal32Box(XLStream* s, float x1, float y1, float x2, float y2) {
  Put8(s, kXLReal32Box);
  for (float v : {x1, y1, x2, y2}) Put32(s, RealBits(v));
}

// Converts the coordinates to the chosen wire type. Integer types round and clamp, so 1.7 becomes
// 2 and an out-of-range value sticks at the limit; kReal32 only narrows to float and keeps the
// fraction.
void XLStream::PutXY(XLStream* s, XLCoord type, double x, double y) {
  switch (type) {
    case XLCoord::kSInt16:
      PutSInt16XY(s, ToSInt16(x), ToSInt16(y));
      break;
    case XLCoord::kUInt16:
      PutUInt16XY(s, ToUInt16(x), ToUInt16(y));
      break;
    case XLCoord::kSInt32:
      PutSInt32XY(s, ToSInt32(x), ToSInt32(y));
      break;
    case XLCoord::kReal32:
      PutReal32XY(s, static_cast<float>(x), static_cast<float>(y));
      break;
  }
}

// Applies PutXY's conversion rules to each of the four edges separately, so a box that reaches
// beyond the type's range is clipped to it rather than wrapped around.
void XLStream::PutBox(XLStream* s, XLCoord type, double x1, double y1, double x2, double y2) {
  switch (type) {
    case XLCoord::kSInt16:
      PutSInt16Box(s, ToSInt16(x1), ToSInt16(y1), ToSInt16(x2), ToSInt16(y2));
      break;
    case XLCoord::kUInt16:
      PutUInt16Box(s, ToUInt16(x1), ToUInt16(y1), ToUInt16(x2), ToUInt16(y2));
      break;
    case XLCoord::kSInt32:
      PutSInt32Box(s, ToSInt32(x1), ToSInt32(y1), ToSInt32(x2), ToSInt32(y2));
      break;
    case XLCoord::kReal32:
      PutReal32Box(s, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                   static_cast<float>(y2));
      break;
  }
}

void XLStream::PutUByteArray(XLStream* s, const uint8_t* values, uint16_t count) {
  ArrayHeader(s, kXLUByteArray, count);
  PutRawBytes(s, values, count);
}
// Sends only the low byte of each element, so 0x0141 would go out as 0x41. Callers need to pass
// values up to 255 if nothing is to be lost.
void XLStream::PutUByteArrayFrom16(XLStream* s, const uint16_t* values, uint16_t count) {
  ArrayHeader(s, kXLUByteArray, count);
  PutRaw16AsBytes(s, values, count);
}
// The elements are low byte first, as the stream's own values are, hence the false for bigEndian.
void XLStream::PutUInt16Array(XLStream* s, const uint16_t* values, uint16_t count) {
  ArrayHeader(s, kXLUInt16Array, count);
  PutRaw16Run(s, values, count, false);
}
void XLStream::PutUInt32Array(XLStream* s, const uint32_t* values, uint16_t count) {
  ArrayHeader(s, kXLUInt32Array, count);
  for (uint16_t i = 0; i < count; ++i) Put32(s, values[i]);
}
void XLStream::PutSInt16Array(XLStream* s, const int16_t* values, uint16_t count) {
  ArrayHeader(s, kXLSInt16Array, count);
  for (uint16_t i = 0; i < count; ++i) Put16(s, static_cast<uint16_t>(values[i]));
}
void XLStream::PutSInt32Array(XLStream* s, const int32_t* values, uint16_t count) {
  ArrayHeader(s, kXLSInt32Array, count);
  for (uint16_t i = 0; i < count; ++i) Put32(s, static_cast<uint32_t>(values[i]));
}
void XLStream::PutReal32Array(XLStream* s, const float* values, uint16_t count) {
  ArrayHeader(s, kXLReal32Array, count);
  for (uint16_t i = 0; i < count; ++i) Put32(s, RealBits(values[i]));
}

// Announces embedded data in the shortest form: up to 255 bytes takes a one-byte length, 256 and
// more a four-byte one. The length must equal the number of bytes that follow, or a reader loses
// its place.
void XLStream::PutDataLength(XLStream* s, uint32_t length) {
  if (length < 256) {
    PutTagged8(s, kXLEmbedded8, static_cast<uint8_t>(length));
  } else {
    PutDataLength32(s, length);
  }
}
// Uses the four-byte form whatever the length, so the prefix has a fixed size of five bytes with
// its tag.
void XLStream::PutDataLength32(XLStream* s, uint32_t length) {
  PutTagged32(s, kXLEmbedded32, length);
}
void XLStream::PutEmbeddedBytes(XLStream* s, const uint8_t* data, uint32_t length) {
  PutDataLength32(s, length);
  PutRawBytes(s, data, length);
}
// The prefix counts bytes, so 3 values announce 6. The product is 32-bit, which limits count to
// 0x7FFFFFFF. bigEndian affects only the data; the length itself stays low byte first.
void XLStream::PutEmbedded16(XLStream* s, const uint16_t* values, uint32_t count, bool bigEndian) {
  PutDataLength32(s, 2 * count);
  PutRaw16Run(s, values, count, bigEndian);
}
// As with the 16-bit form the prefix is in bytes: 3 values announce 12, and count may be at most
// 0x3FFFFFFF.
void XLStream::PutEmbedded32(XLStream* s, const uint32_t* values, uint32_t count, bool bigEndian) {
  PutDataLength32(s, 4 * count);
  PutRaw32Run(s, values, count, bigEndian);
}

void XLStream::PutRawByte(XLStream* s, uint8_t value) { Put8(s, value); }
void XLStream::PutRaw16(XLStream* s, uint16_t value) { Put16(s, value); }
void XLStream::PutRaw16BE(XLStream* s, uint16_t value) { Put16BE(s, value); }
void XLStream::PutRaw32BE(XLStream* s, uint32_t value) { Put32BE(s, value); }

// Copies in pieces as large as the free space, so data may be longer than the buffer. With 10
// bytes to write and 4 free, 4 are copied, the buffer is handed over, and the remaining 6 follow.
// If the sink fails midway, the earlier pieces have already gone out.
void XLStream::PutRawBytes(XLStream* s, const uint8_t* data, uint32_t length) {
  while (length > 0 && s->error == 0) {
    // Asking for a single byte is enough: it empties a full buffer but lets a partly filled one be
    // topped up first.
    if (!Room(s, 1)) return;
    const uint32_t chunk = std::min<uint32_t>(length, static_cast<uint32_t>(s->free));
    std::memcpy(s->cursor, data, chunk);
    // cursor, free and total describe the same position and must move together by the same amount.
    s->cursor += chunk;
    s->free -= static_cast<int32_t>(chunk);
    s->total += static_cast<int32_t>(chunk);
    data += chunk;
    length -= chunk;
  }
}

void XLStream::PutRaw16AsBytes(XLStream* s, const uint16_t* values, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) Put8(s, static_cast<uint8_t>(values[i]));
}
void XLStream::PutRaw16Run(XLStream* s, const uint16_t* values, uint32_t count, bool bigEndian) {
  // Dividing the free space, rather than doubling count, avoids overflow for large counts and
  // keeps 2 * count within int32_t. With 7 bytes free, up to 3 values take the bulk path.
  if (count <= static_cast<uint32_t>(s->free) / 2) {
    if (uint8_t* out = Reserve(s, static_cast<int32_t>(2 * count))) {
      for (uint32_t i = 0; i < count; ++i) {
        const uint16_t value = values[i];
        // The low byte goes to index 1 for big-endian output and to index 0 otherwise, so the
        // result does not depend on the host's byte order.
        out[bigEndian ? 1 : 0] = static_cast<uint8_t>(value);
        out[bigEndian ? 0 : 1] = static_cast<uint8_t>(value >> 8);
        out += 2;
      }
      Commit(s, out);
      return;
    }
  }
  for (uint32_t i = 0; i < count; ++i) bigEndian ? Put16BE(s, values[i]) : Put16(s, values[i]);
}
void XLStream::PutRaw32Run(XLStream* s, const uint32_t* values, uint32_t count, bool bigEndian) {
  for (uint32_t i = 0; i < count; ++i) bigEndian ? Put32BE(s, values[i]) : Put32(s, values[i]);
}

// Writes the text line that opens the stream. Class 2 and revision 0 give ") HP-PCL
// XL;2;0;Comment" followed by the comment bytes and a newline. The leading ")" announces
// low-byte-first binary, which is the order Put16 and Put32 use.
void XLStream::PutStreamHeader(XLStream* s, int32_t protocolClass, int32_t revision,
                               const char* comment, uint32_t commentLength) {
  const std::string head = ") " + std::string(kStreamIdentifier) + ";" +
                           std::to_string(protocolClass) + ";" + std::to_string(revision) +
                           ";Comment";
  PutRawBytes(s, reinterpret_cast<const uint8_t*>(head.data()), static_cast<uint32_t>(head.size()));
  // The comment is sent as it is, by length and without need of a terminator. It should hold no
  // newline, because the newline written next is what ends the header.
  if (comment != nullptr) PutRawBytes(s, reinterpret_cast<const uint8_t*>(comment), commentLength);
  Put8(s, 0x0A);
}

// Leaves the error report attribute out altogether instead of sending a default; the overload
// below adds it.
void XLStream::BeginSession(XLStream* s, uint16_t unitsX, uint16_t unitsY, uint8_t measure) {
  PutUInt16XY(s, unitsX, unitsY);
  PutAttribute(s, XLAttr::kUnitsPerMeasure);
  PutUByte(s, measure);
  PutAttribute(s, XLAttr::kMeasure);
  PutOperator(s, XLOp::kBeginSession);
}

void XLStream::BeginSession(XLStream* s, uint16_t unitsX, uint16_t unitsY, uint8_t measure,
                            uint8_t errorReport) {
  PutUInt16XY(s, unitsX, unitsY);
  PutAttribute(s, XLAttr::kUnitsPerMeasure);
  PutUByte(s, measure);
  PutAttribute(s, XLAttr::kMeasure);
  PutUByte(s, errorReport);
  PutAttribute(s, XLAttr::kErrorReport);
  PutOperator(s, XLOp::kBeginSession);
}

// dataOrg tells the reader the order of multi-byte data. PathPoints and ScanLineRel write theirs
// low byte first, which corresponds to kBinaryLowByteFirst.
void XLStream::OpenDataSource(XLStream* s, uint8_t sourceType, uint8_t dataOrg) {
  PutUByte(s, sourceType);
  PutAttribute(s, XLAttr::kSourceType);
  PutUByte(s, dataOrg);
  PutAttribute(s, XLAttr::kDataOrg);
  PutOperator(s, XLOp::kOpenDataSource);
}

// The page size is given either as a custom size with its units or as a media size number, never
// both. Media type and source are optional and are left out when empty or negative.
void XLStream::BeginPage(XLStream* s, const XLPageSetup& setup) {
  PutUByte(s, setup.orientation);
  PutAttribute(s, XLAttr::kOrientation);
  if (setup.custom) {
    PutUInt16XY(s, setup.customWidth, setup.customHeight);
    PutAttribute(s, XLAttr::kCustomMediaSize);
    PutUByte(s, setup.customUnits);
    PutAttribute(s, XLAttr::kCustomMediaSizeUnits);
  } else {
    PutUByte(s, setup.mediaSize);
    PutAttribute(s, XLAttr::kMediaSize);
  }
  if (setup.mediaType != nullptr && setup.mediaType[0] != '\0') {
    // The array count is 16 bits wide, so the length is capped at 65535; without the cap, a string
    // of 65536 characters would wrap to a count of 0.
    const size_t length = std::min<size_t>(std::strlen(setup.mediaType), 0xFFFF);
    PutUByteArray(s, reinterpret_cast<const uint8_t*>(setup.mediaType),
                  static_cast<uint16_t>(length));
    PutAttribute(s, XLAttr::kMediaType);
  }
  // Negative means no source was chosen. Otherwise the number is sent as one byte, so it needs to
  // be within 0 to 255.
  if (setup.mediaSource >= 0) {
    PutUByte(s, static_cast<uint8_t>(setup.mediaSource));
    PutAttribute(s, XLAttr::kMediaSource);
  }
  PutOperator(s, XLOp::kBeginPage);
}

// Zero copies and a negative source each mean "not given" and drop their attribute; with both
// absent only the operator is written.
void XLStream::EndPage(XLStream* s, uint16_t copies, int16_t mediaSource) {
  if (copies != 0) {
    PutUInt16(s, copies);
    PutAttribute(s, XLAttr::kPageCopies);
  }
  if (mediaSource >= 0) {
    PutUByte(s, static_cast<uint8_t>(mediaSource));
    PutAttribute(s, XLAttr::kMediaSource);
  }
  PutOperator(s, XLOp::kEndPage);
}

void XLStream::Comment(XLStream* s, const uint8_t* text, uint16_t length) {
  PutUByteArray(s, text, length);
  PutAttribute(s, XLAttr::kCommentData);
  PutOperator(s, XLOp::kComment);
}

void XLStream::SetColorSpace(XLStream* s, uint8_t colorSpace) {
  PutUByte(s, colorSpace);
  PutAttribute(s, XLAttr::kColorSpace);
  PutOperator(s, XLOp::kSetColorSpace);
}

// Sends the palette along with the color space under the same operator. length counts palette
// bytes, not entries, and depth describes how those bytes are to be read.
void XLStream::SetColorSpacePalette(XLStream* s, uint8_t colorSpace, uint8_t depth,
                                    const uint8_t* palette, uint16_t length) {
  PutUByte(s, colorSpace);
  PutAttribute(s, XLAttr::kColorSpace);
  PutUByte(s, depth);
  PutAttribute(s, XLAttr::kPaletteDepth);
  PutUByteArray(s, palette, length);
  PutAttribute(s, XLAttr::kPaletteData);
  PutOperator(s, XLOp::kSetColorSpace);
}

namespace {

// A ubyte value, its attribute and the operator: one store when all five
// bytes fit and both numbers are the format's, else element by element.
bool PutUByteOperator(XLStream* s, uint8_t value, uint8_t attribute, uint8_t op) {
  // Both numbers are checked before any byte is stored. On false nothing has been written, so the
  // caller can repeat the sequence through PutAttribute and PutOperator, which record the error
  // for an undefined number.
  if (!XLStream::IsAttribute(attribute) || !XLStream::IsOperator(op)) return false;
  uint8_t* out = XLStream::Reserve(s, 5);
  if (out == nullptr) return false;
  out[0] = kXLUByte;
  out[1] = value;
  out[2] = kXLAttributeId;
  out[3] = attribute;
  out[4] = op;
  XLStream::Commit(s, out + 5);
  return true;
}

}  // namespace

// op selects what is colored, so pen and brush share this method. The element-by-element calls run
// only when the single store was refused.
void XLStream::SetSourceGray(XLStream* s, uint8_t op, uint8_t gray) {
  if (PutUByteOperator(s, gray, XLAttr::kGrayLevel, op)) return;
  PutUByte(s, gray);
  PutAttribute(s, XLAttr::kGrayLevel);
  PutOperator(s, op);
}

// The color is a three-element ubyte array, so it carries an array header, unlike the plain ubyte
// of a gray level.
void XLStream::SetSourceRGB(XLStream* s, uint8_t op, uint8_t red, uint8_t green, uint8_t blue) {
  const uint8_t rgb[] = {red, green, blue};
  PutUByteArray(s, rgb, 3);
  PutAttribute(s, XLAttr::kRGBColor);
  PutOperator(s, op);
}

// Turns painting off for the pen or the brush. The attribute has to suit the operator: the pen
// operator gets kNullPen and any other op is treated as a brush. The value 0 only fills the place
// the attribute needs.
void XLStream::SetSourceNull(XLStream* s, uint8_t op) {
  const uint8_t attribute = op == XLOp::kSetPenSource ? XLAttr::kNullPen : XLAttr::kNullBrush;
  if (PutUByteOperator(s, 0, attribute, op)) return;
  PutUByte(s, 0);
  PutAttribute(s, attribute);
  PutOperator(s, op);
}

void XLStream::SetSourcePattern(XLStream* s, uint8_t op, int16_t patternId) {
  PutSInt16(s, patternId);
  PutAttribute(s, XLAttr::kPatternSelectID);
  PutOperator(s, op);
}

// Same as SetSourcePattern, with the size the pattern is to be drawn at placed before its id.
void XLStream::SetSourcePatternScaled(XLStream* s, uint8_t op, int16_t patternId, uint16_t width,
                                      uint16_t height) {
  PutUInt16XY(s, width, height);
  PutAttribute(s, XLAttr::kNewDestinationSize);
  PutSInt16(s, patternId);
  PutAttribute(s, XLAttr::kPatternSelectID);
  PutOperator(s, op);
}

// General form for operators that take one ubyte attribute. Attribute and operator come from the
// caller, so either may be undefined; the fallback then records the error.
void XLStream::SetUByteOperator(XLStream* s, uint8_t attribute, uint8_t value, uint8_t op) {
  if (PutUByteOperator(s, value, attribute, op)) return;
  PutUByte(s, value);
  PutAttribute(s, attribute);
  PutOperator(s, op);
}

void XLStream::SetPenWidth(XLStream* s, uint16_t width) {
  // Tag, two value bytes, attribute tag, attribute and operator make 6 bytes. The numbers are
  // fixed constants, so this path skips the table checks that PutUByteOperator makes.
  if (uint8_t* out = Reserve(s, 6)) {
    *out = kXLUInt16;
    // Store16 returns the position after the value, so the indexes that follow are relative to
    // that point and Commit receives the true end.
    out = Store16(out + 1, width);
    out[0] = kXLAttributeId;
    out[1] = XLAttr::kPenWidth;
    out[2] = XLOp::kSetPenWidth;
    Commit(s, out + 3);
    return;
  }
  PutUInt16(s, width);
  PutAttribute(s, XLAttr::kPenWidth);
  PutOperator(s, XLOp::kSetPenWidth);
}

void XLStream::SetMiterLimit(XLStream* s, uint16_t length) {
  PutUInt16(s, length);
  PutAttribute(s, XLAttr::kMiterLength);
  PutOperator(s, XLOp::kSetMiterLimit);
}

void XLStream::SetLineDash(XLStream* s, const uint16_t* dashes, uint16_t count, uint16_t offset) {
  PutUInt16Array(s, dashes, count);
  PutAttribute(s, XLAttr::kLineDashStyle);
  PutUInt16(s, offset);
  PutAttribute(s, XLAttr::kDashOffset);
  PutOperator(s, XLOp::kSetLineDash);
}

// Omits the offset attribute instead of sending a zero offset.
void XLStream::SetLineDashFromStart(XLStream* s, const uint16_t* dashes, uint16_t count) {
  PutUInt16Array(s, dashes, count);
  PutAttribute(s, XLAttr::kLineDashStyle);
  PutOperator(s, XLOp::kSetLineDash);
}

// Goes back to an undashed line with the same operator as SetLineDash, using the solid-line
// attribute in place of a dash array.
void XLStream::SetSolidLine(XLStream* s) {
  if (PutUByteOperator(s, 0, XLAttr::kSolidLine, XLOp::kSetLineDash)) return;
  PutUByte(s, 0);
  PutAttribute(s, XLAttr::kSolidLine);
  PutOperator(s, XLOp::kSetLineDash);
}

void XLStream::SetClipRectangle(XLStream* s, XLCoord type, double x1, double y1, double x2,
                                double y2, uint8_t region) {
  PutBox(s, type, x1, y1, x2, y2);
  PutAttribute(s, XLAttr::kBoundingBox);
  PutUByte(s, region);
  PutAttribute(s, XLAttr::kClipRegion);
  PutOperator(s, XLOp::kSetClipRectangle);
}

void XLStream::SetCursor(XLStream* s, XLCoord type, double x, double y) {
  // The sint16 case has its own single store: 1 tag byte, 4 coordinate bytes and 3 for attribute
  // and operator, 8 in all. Other types, or a refused Reserve, take the general route below.
  if (type == XLCoord::kSInt16) {
    if (uint8_t* out = Reserve(s, 8)) {
      *out = kXLSInt16XY;
      out = Store16(out + 1, static_cast<uint16_t>(ToSInt16(x)));
      out = Store16(out, static_cast<uint16_t>(ToSInt16(y)));
      out[0] = kXLAttributeId;
      out[1] = XLAttr::kPoint;
      out[2] = XLOp::kSetCursor;
      Commit(s, out + 3);
      return;
    }
  }
  PutXY(s, type, x, y);
  PutAttribute(s, XLAttr::kPoint);
  PutOperator(s, XLOp::kSetCursor);
}

void XLStream::SetPageOrigin(XLStream* s, XLCoord type, double x, double y) {
  PutXY(s, type, x, y);
  PutAttribute(s, XLAttr::kPageOrigin);
  PutOperator(s, XLOp::kSetPageOrigin);
}

void XLStream::SetPageRotation(XLStream* s, int16_t angle) {
  PutSInt16(s, angle);
  PutAttribute(s, XLAttr::kPageAngle);
  PutOperator(s, XLOp::kSetPageRotation);
}

void XLStream::SetPageScale(XLStream* s, float x, float y) {
  PutReal32XY(s, x, y);
  PutAttribute(s, XLAttr::kPageScale);
  PutOperator(s, XLOp::kSetPageScale);
}

void XLStream::SetHalftoneDevice(XLStream* s, uint8_t matrix) {
  PutUByte(s, matrix);
  PutAttribute(s, XLAttr::kDeviceMatrix);
  PutOperator(s, XLOp::kSetHalftoneMethod);
}

void XLStream::LinePathTo(XLStream* s, XLCoord type, double x, double y) {
  PutXY(s, type, x, y);
  PutAttribute(s, XLAttr::kEndPoint);
  PutOperator(s, XLOp::kLinePath);
}

// Writes a path operator followed by its points as embedded data. points must hold 2 * count
// values, x and y in turn. For relative operators one value outside -128 to 127 makes the whole
// list 16-bit, since a single type covers all points.
void XLStream::PathPoints(XLStream* s, uint8_t op, const int16_t* points, uint16_t count) {
  // Absolute points as sint16 pairs; relative ones fit a signed byte or not.
  bool bytes = false;
  if (op == XLOp::kLineRelPath || op == XLOp::kBezierRelPath) {
    bytes = true;
    for (uint32_t i = 0; i < 2u * count && bytes; ++i)
      bytes = points[i] >= -128 && points[i] <= 127;
  }
  // Count and point type come before the operator because a reader needs both to interpret the
  // data that follows it.
  PutUInt16(s, count);
  PutAttribute(s, XLAttr::kNumberOfPoints);
  PutUByte(s, bytes ? XLEnum::DataType::kSByte : XLEnum::DataType::kSInt16);
  PutAttribute(s, XLAttr::kPointType);
  PutOperator(s, op);
  // Two coordinates of one or two bytes each per point: 100 byte-sized points take 200 bytes and a
  // one-byte length, while 200 points take 400 bytes and the four-byte length.
  const uint32_t length = (bytes ? 2u : 4u) * count;
  PutDataLength(s, length);
  for (uint32_t i = 0; i < 2u * count; ++i) {
    if (bytes) {
      Put8(s, static_cast<uint8_t>(static_cast<int8_t>(points[i])));
    } else {
      Put16(s, static_cast<uint16_t>(points[i]));
    }
  }
}

// The two control points and the end point share one coordinate type; the curve begins at the
// current position, which is not sent.
void XLStream::BezierPathTo(XLStream* s, XLCoord type, double x1, double y1, double x2, double y2,
                            double x3, double y3) {
  PutXY(s, type, x1, y1);
  PutAttribute(s, XLAttr::kControlPoint1);
  PutXY(s, type, x2, y2);
  PutAttribute(s, XLAttr::kControlPoint2);
  PutXY(s, type, x3, y3);
  PutAttribute(s, XLAttr::kEndPoint);
  PutOperator(s, XLOp::kBezierPath);
}

void XLStream::BoxOperator(XLStream* s, uint8_t op, XLCoord type, double x1, double y1, double x2,
                           double y2) {
  // op comes from the caller, so it is checked before the direct store; an undefined one falls
  // through to PutOperator, which records the error. The store takes 1 + 8 + 3 = 12 bytes.
  if (type == XLCoord::kSInt16 && IsOperator(op)) {
    if (uint8_t* out = Reserve(s, 12)) {
      *out++ = kXLSInt16Box;
      for (double v : {x1, y1, x2, y2}) out = Store16(out, static_cast<uint16_t>(ToSInt16(v)));
      out[0] = kXLAttributeId;
      out[1] = XLAttr::kBoundingBox;
      out[2] = op;
      Commit(s, out + 3);
      return;
    }
  }
  PutBox(s, type, x1, y1, x2, y2);
  PutAttribute(s, XLAttr::kBoundingBox);
  PutOperator(s, op);
}

// The box follows type, but the corner ellipse size does not always: both 16-bit types send it as
// an unsigned pair, with negative sizes clamped to 0.
void XLStream::RoundRectangle(XLStream* s, uint8_t op, XLCoord type, double x1, double y1,
                              double x2, double y2, double width, double height) {
  PutBox(s, type, x1, y1, x2, y2);
  PutAttribute(s, XLAttr::kBoundingBox);
  switch (type) {
    case XLCoord::kSInt16:
    case XLCoord::kUInt16:
      PutUInt16XY(s, ToUInt16(width), ToUInt16(height));
      break;
    case XLCoord::kSInt32:
      // For 32-bit coordinates the pair's type depends on the operator: kRoundRectangle gets an
      // unsigned pair and other operators a signed one. A width of -5 is thus sent as 0 in the
      // first case and as -5 in the second.
      if (op == XLOp::kRoundRectangle) {
        PutUInt32XY(s, static_cast<uint32_t>(std::max(0, ToSInt32(width))),
                    static_cast<uint32_t>(std::max(0, ToSInt32(height))));
      } else {
        PutSInt32XY(s, ToSInt32(width), ToSInt32(height));
      }
      break;
    case XLCoord::kReal32:
      PutReal32XY(s, static_cast<float>(width), static_cast<float>(height));
      break;
  }
  PutAttribute(s, XLAttr::kEllipseDimension);
  PutOperator(s, op);
}

void XLStream::ArcOperator(XLStream* s, uint8_t op, XLCoord type, double x1, double y1, double x2,
                           double y2, double startX, double startY, double endX, double endY,
                           uint8_t direction) {
  PutBox(s, type, x1, y1, x2, y2);
  PutAttribute(s, XLAttr::kBoundingBox);
  PutXY(s, type, startX, startY);
  PutAttribute(s, XLAttr::kStartPoint);
  PutXY(s, type, endX, endY);
  PutAttribute(s, XLAttr::kEndPoint);
  // Direction is written for kArcPath alone; for other operators the argument is ignored.
  if (op == XLOp::kArcPath) {
    PutUByte(s, direction);
    PutAttribute(s, XLAttr::kArcDirection);
  }
  PutOperator(s, op);
}

namespace {

// The attributes an image and a raster pattern both start with.
void PutImageHeader(XLStream* s, uint8_t colorMapping, uint8_t colorDepth, uint16_t width,
                    uint16_t height, uint16_t destWidth, uint16_t destHeight) {
  // These attributes describe the source pixels first and the size they are drawn at last, so
  // source and destination sizes may differ.
  XLStream::PutUByte(s, colorMapping);
  XLStream::PutAttribute(s, XLAttr::kColorMapping);
  XLStream::PutUByte(s, colorDepth);
  XLStream::PutAttribute(s, XLAttr::kColorDepth);
  XLStream::PutUInt16(s, width);
  XLStream::PutAttribute(s, XLAttr::kSourceWidth);
  XLStream::PutUInt16(s, height);
  XLStream::PutAttribute(s, XLAttr::kSourceHeight);
  XLStream::PutUInt16XY(s, destWidth, destHeight);
  XLStream::PutAttribute(s, XLAttr::kDestinationSize);
}

// ReadImage or ReadRastPattern: the block's first row, its height and its
// compression, then the operator.
void PutReadBlock(XLStream* s, uint16_t startLine, uint16_t blockHeight, uint8_t compressMode,
                  uint8_t op) {
  XLStream::PutUInt16(s, startLine);
  XLStream::PutAttribute(s, XLAttr::kStartLine);
  XLStream::PutUInt16(s, blockHeight);
  XLStream::PutAttribute(s, XLAttr::kBlockHeight);
  XLStream::PutUByte(s, compressMode);
  XLStream::PutAttribute(s, XLAttr::kCompressMode);
  XLStream::PutOperator(s, op);
}

}  // namespace

// Only opens the image. The rows follow through ReadImage, block by block, and this call writes no
// pixel data.
void XLStream::BeginImage(XLStream* s, uint8_t colorMapping, uint8_t colorDepth, uint16_t width,
                          uint16_t height, uint16_t destWidth, uint16_t destHeight) {
  PutImageHeader(s, colorMapping, colorDepth, width, height, destWidth, destHeight);
  PutOperator(s, XLOp::kBeginImage);
}

// Describes one block of rows but does not send its bytes; the embedded length and data have to
// come straight after this operator.
void XLStream::ReadImage(XLStream* s, uint16_t startLine, uint16_t blockHeight,
                         uint8_t compressMode) {
  PutReadBlock(s, startLine, blockHeight, compressMode, XLOp::kReadImage);
}

// Shares the image header, then adds the id under which SetSourcePattern can select the pattern
// and how long it is to be kept.
void XLStream::BeginRastPattern(XLStream* s, uint8_t colorMapping, uint8_t colorDepth,
                                uint16_t width, uint16_t height, uint16_t destWidth,
                                uint16_t destHeight, int16_t patternId, uint8_t persistence) {
  PutImageHeader(s, colorMapping, colorDepth, width, height, destWidth, destHeight);
  PutSInt16(s, patternId);
  PutAttribute(s, XLAttr::kPatternDefineID);
  PutUByte(s, persistence);
  PutAttribute(s, XLAttr::kPatternPersistence);
  PutOperator(s, XLOp::kBeginRastPattern);
}

void XLStream::ReadRastPattern(XLStream* s, uint16_t startLine, uint16_t blockHeight,
                               uint8_t compressMode) {
  PutReadBlock(s, startLine, blockHeight, compressMode, XLOp::kReadRastPattern);
}

// The upper half of the 32-bit value is fixed and code fills the lower half, so code 0x0001 gives
// 0x6B710001. The attribute number 0x93 lies in the range 0x91 to 0xAD of kAttributeRanges, so
// PutAttribute accepts it.
void XLStream::VendorUnique(XLStream* s, uint16_t code, uint8_t value) {
  PutUInt32(s, 0x6B710000u | code);
  PutAttribute(s, XLAttr::kVUExtension);
  PutUByte(s, value);
  PutAttribute(s, 0x93);
  PutOperator(s, XLOp::kVendorUnique);
}

// Unlike the path operators this one has no attributes: start position, pair count and types all
// travel inside the embedded data. pairs must hold 2 * count values.
void XLStream::ScanLineRel(XLStream* s, uint16_t x, uint16_t y, const uint16_t* pairs,
                           uint16_t count) {
  bool small = true;
  // One value above 255 switches the whole list to 16 bits, as one type byte describes every pair.
  // The index is 32-bit because 2 * count can exceed 65535.
  for (uint32_t i = 0; i < 2u * count && small; ++i) small = pairs[i] <= 255;
  const uint32_t pairBytes = (small ? 2u : 4u) * count;
  PutOperator(s, XLOp::kScanLineRel);
  // The fixed part is 1 + 2 + 2 + 2 + 1 = 8 bytes. Three small pairs make 8 + 6 = 14; if any value
  // exceeds 255 they make 8 + 12 = 20. A field added below must be counted here too.
  PutDataLength(s, 8 + pairBytes);
  Put8(s, XLEnum::DataType::kSInt16);
  Put16(s, x);
  Put16(s, y);
  Put16(s, count);
  Put8(s, small ? XLEnum::DataType::kUByte : XLEnum::DataType::kUInt16);
  for (uint32_t i = 0; i < 2u * count; ++i) {
    if (small) {
      Put8(s, static_cast<uint8_t>(pairs[i]));
    } else {
      Put16(s, pairs[i]);
    }
  }
}

namespace {

// A stretch of a row: start is an index into it and count a length from 1 to 127. With repeat set
// all its bytes are equal; otherwise they are to be copied literally.
struct Run {
  bool repeat;
  uint32_t start;
  uint32_t count;
};

// Splits `row` into the encoder's runs, calling `visit` for each in order.
template <typename Visit>
void ForEachRun(const uint8_t* row, uint32_t length, Visit visit) {
  // The runs cover the row without gaps or overlap. The row 5 5 5 1 2 3 3 gives a repeat of 3 at
  // 0, a literal of 2 at 3 and a repeat of 2 at 5. An empty row gives no runs.
  uint32_t i = 0;
  while (i < length) {
    const uint32_t start = i;
    if (i + 1 < length && row[i + 1] == row[i]) {
      uint32_t count = 2;
      while (start + count < length && count < 127 && row[start + count] == row[start]) ++count;
      visit(Run{true, start, count});
      i = start + count;
      continue;
    }
    uint32_t count = 1;
    // The cap of 127 keeps both control bytes of EncodeRLERow within a signed byte; a longer
    // stretch simply continues as another run.
    while (start + count < length && count < 127) {
      const uint8_t next = row[start + count];
      if (next == row[start + count - 1]) {
        // The last byte starts the following repeat run.
        --count;
        break;
      }
      ++count;
    }
    if (count == 0) count = 1;
    visit(Run{false, start, count});
    i = start + count;
  }
}

// Bytes needed to bring a row to a multiple of 4: length 5 needs 3, length 7 needs 1 and length 8
// none.
uint32_t PadOf(uint32_t length) { return length % 4 == 0 ? 0 : 4 - length % 4; }

}  // namespace

// Computes the encoded size without writing, by the same costs EncodeRLERow uses: 2 for a repeat,
// count + 1 for a literal, 2 for padding. The seven-byte row 5 5 5 1 2 3 3 costs 2 + 3 + 2 + 2 =
// 9. The two methods must be changed together.
void XLStream::RLERowSize(const uint8_t* row, uint32_t length, uint32_t* size) {
  uint32_t total = 0;
  ForEachRun(row, length, [&](const Run& run) { total += run.repeat ? 2 : run.count + 1; });
  if (PadOf(length) != 0) total += 2;
  if (size != nullptr) *size = total;
}

// Writes a row's runs and reports the encoded size in count, which may be null. A limit of 0 means
// no limit; otherwise the size must stay below it. On reaching the limit count becomes 0, but runs
// written before that remain in the stream. The size is tallied even if the stream has failed, so
// check its error field as well.
void XLStream::EncodeRLERow(XLStream* s, uint32_t limit, const uint8_t* row, uint32_t length,
                            uint32_t* count) {
  uint32_t written = 0;
  bool stopped = false;
  const uint32_t pad = PadOf(length);
  const uint32_t runsEnd = length;
  ForEachRun(row, length, [&](const Run& run) {
    if (stopped) return;
    uint32_t cost = run.repeat ? 2 : run.count + 1;
    // The pad run is weighed together with the row's last run.
    if (run.start + run.count == runsEnd && pad != 0) cost += 2;
    // The comparison includes equality: a row that encodes to 9 bytes stops at limit 9 and passes
    // at limit 10.
    if (limit != 0 && written + cost >= limit) {
      stopped = true;
      return;
    }
    if (run.repeat) {
      // A repeat is marked by a negative control byte, 1 - count: a run of 2 gives 0xFF and a run
      // of 127 gives 0x82. One copy of the byte follows.
      PutRawByte(s, static_cast<uint8_t>(1 - static_cast<int32_t>(run.count)));
      PutRawByte(s, row[run.start]);
      written += 2;
    } else {
      // A literal's control byte is count - 1, from 0 to 126, so it cannot be mistaken for a
      // repeat.
      PutRawByte(s, static_cast<uint8_t>(run.count - 1));
      PutRawBytes(s, row + run.start, run.count);
      written += run.count + 1;
    }
  });
  if (stopped) {
    if (count != nullptr) *count = 0;
    return;
  }
  // One missing byte is written as a literal of a single zero, because a repeat count of 1 would
  // give the control byte 0, which already means a one-byte literal. Two or three use a repeat,
  // for example 0xFE 0x00 for three.
  if (pad == 1) {
    PutRawByte(s, 0x00);
    PutRawByte(s, 0x00);
    written += 2;
  } else if (pad > 1) {
    PutRawByte(s, static_cast<uint8_t>(1 - static_cast<int32_t>(pad)));
    PutRawByte(s, 0x00);
    written += 2;
  }
  if (count != nullptr) *count = written;
}

// The name is counted in bytes and needs no terminator. The size is sent as a real, so fractional
// character sizes survive.
void XLStream::SetFont(XLStream* s, const uint8_t* name, uint16_t nameLength, float size,
                       uint16_t symbolSet) {
  PutUByteArray(s, name, nameLength);
  PutAttribute(s, XLAttr::kFontName);
  PutReal32(s, size);
  PutAttribute(s, XLAttr::kCharSize);
  PutUInt16(s, symbolSet);
  PutAttribute(s, XLAttr::kSymbolSet);
  PutOperator(s, XLOp::kSetFont);
}

// Writes the character codes, then optional x and y spacing, then the operator. Each spacing array
// given must have count entries, one per code. With wide false only the low byte of each code is
// sent, so codes above 255 need wide.
void XLStream::Text(XLStream* s, uint8_t op, const uint16_t* codes, uint16_t count, bool wide,
                    const int16_t* xSpacing, const int16_t* ySpacing) {
  if (wide) {
    PutUInt16Array(s, codes, count);
  } else {
    PutUByteArrayFrom16(s, codes, count);
  }
  PutAttribute(s, XLAttr::kTextData);
  // A lone spacing array is a ubyte array when every value fits one byte;
  // both arrays together are always sint16 arrays.
  auto spacing = [&](const int16_t* values, uint8_t attribute, bool alone) {
    bool bytes = alone;
    // One negative value, or one above 255, sends the entire array as sint16; a single -1 among
    // small advances is enough.
    for (uint16_t i = 0; i < count && bytes; ++i) bytes = values[i] >= 0 && values[i] <= 255;
    if (bytes) {
      ArrayHeader(s, kXLUByteArray, count);
      // The values are held as int16_t, so they are narrowed one at a time; the check above
      // ensures that nothing is lost.
      for (uint16_t i = 0; i < count; ++i) Put8(s, static_cast<uint8_t>(values[i]));
    } else {
      PutSInt16Array(s, values, count);
    }
    PutAttribute(s, attribute);
  };
  const bool both = xSpacing != nullptr && ySpacing != nullptr;
  if (xSpacing != nullptr) spacing(xSpacing, XLAttr::kXSpacingData, !both);
  if (ySpacing != nullptr) spacing(ySpacing, XLAttr::kYSpacingData, !both);
  PutOperator(s, op);
}
