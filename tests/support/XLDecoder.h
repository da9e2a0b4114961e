// A PCL XL reader for the tests: splits a job's PCL XL stream into its
// operators with their attributes and embedded data, and checks the
// structure every printer expects (balanced sessions, pages and paths, the
// attributes each operator must carry). Its numbers are the format's
// published values, written out here independently of the writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// One decoded value from the stream. Whatever its type, each element is widened to a double, which
// holds the 32-bit integers and the 4-byte floats exactly. The tag is kept because FormatValue
// needs it to tell arrays from single values and pairs.
struct XLValue {
  uint8_t tag = 0;              // the data-type tag
  std::vector<double> numbers;  // every element, as numbers
  // Stays empty for element types wider than one byte, so a name sent as 16-bit characters leaves
  // nothing here.
  std::vector<uint8_t> bytes;   // ubyte arrays and ubyte values, raw
};

// One operator with what belongs to it. The attributes come before the operator byte in the stream
// and the data after it, so DecodeXL fills the two at different moments. The map keeps the
// attributes in number order, not in the order sent.
struct XLOperator {
  uint8_t code = 0;
  std::map<uint8_t, XLValue> attributes;
  std::vector<uint8_t> data;  // embedded data that followed the operator
  bool Has(uint8_t attribute) const { return attributes.count(attribute) != 0; }
  // Gives one element of an attribute, or -1e300 when the attribute is missing or has too few
  // elements. That sentinel equals no length or size, so comparing the result with a byte count
  // fails by itself when there is no number to compare.
  double Number(uint8_t attribute, size_t index = 0) const {
    auto found = attributes.find(attribute);
    if (found == attributes.end() || index >= found->second.numbers.size()) return -1e300;
    return found->second.numbers[index];
  }
};

// The result of DecodeXL. After a failure the operators decoded up to that point are still here,
// which lets ListXLJob print them before the error.
struct XLJob {
  std::string header;  // the stream header line, without its line feed
  std::vector<XLOperator> operators;
  std::string error;  // empty when the stream decoded cleanly
  // Set by CheckXLStructure once the whole job has passed; DecodeXL leaves it 0.
  int pages = 0;
  // An offset into the whole input, counting any PJL in front of the stream. It is set when the
  // decoding loop has run to its end; a failure inside the loop leaves it 0.
  size_t end = 0;  // where decoding stopped: the byte after the stream
};

// The format's operator and attribute numbers, by their published names.
namespace xl {
// Operators.
inline constexpr uint8_t kBeginSession = 0x41, kEndSession = 0x42, kBeginPage = 0x43,
                         kEndPage = 0x44, kVendorUnique = 0x46, kComment = 0x47,
                         kOpenDataSource = 0x48, kCloseDataSource = 0x49, kBeginFontHeader = 0x4F,
                         kReadFontHeader = 0x50, kEndFontHeader = 0x51, kBeginChar = 0x52,
                         kReadChar = 0x53, kEndChar = 0x54, kRemoveFont = 0x55,
                         kSetCharAttributes = 0x56, kPopGS = 0x60, kPushGS = 0x61,
                         kSetClipReplace = 0x62, kSetBrushSource = 0x63, kSetCharAngle = 0x64,
                         kSetCharScale = 0x65, kSetCharShear = 0x66, kSetClipIntersect = 0x67,
                         kSetClipRectangle = 0x68, kSetClipToPage = 0x69, kSetColorSpace = 0x6A,
                         kSetCursor = 0x6B, kSetCursorRel = 0x6C, kSetHalftoneMethod = 0x6D,
                         kSetFillMode = 0x6E, kSetFont = 0x6F, kSetLineDash = 0x70,
                         kSetLineCap = 0x71, kSetLineJoin = 0x72, kSetMiterLimit = 0x73,
                         kSetPageDefaultCTM = 0x74, kSetPageOrigin = 0x75, kSetPageRotation = 0x76,
                         kSetPageScale = 0x77, kSetPatternTxMode = 0x78, kSetPenSource = 0x79,
                         kSetPenWidth = 0x7A, kSetROP = 0x7B, kSetSourceTxMode = 0x7C,
                         kSetCharBoldValue = 0x7D, kSetClipMode = 0x7F, kSetPathToClip = 0x80,
                         kSetCharSubMode = 0x81, kCloseSubPath = 0x84, kNewPath = 0x85,
                         kPaintPath = 0x86, kArcPath = 0x91, kBezierPath = 0x93,
                         kBezierRelPath = 0x95, kChord = 0x96, kChordPath = 0x97, kEllipse = 0x98,
                         kEllipsePath = 0x99, kLinePath = 0x9B, kLineRelPath = 0x9D, kPie = 0x9E,
                         kPiePath = 0x9F, kRectangle = 0xA0, kRectanglePath = 0xA1,
                         kRoundRectangle = 0xA2, kRoundRectanglePath = 0xA3, kText = 0xA8,
                         kTextPath = 0xA9, kBeginImage = 0xB0, kReadImage = 0xB1, kEndImage = 0xB2,
                         kBeginRastPattern = 0xB3, kReadRastPattern = 0xB4, kEndRastPattern = 0xB5,
                         kBeginScan = 0xB6, kEndScan = 0xB8, kScanLineRel = 0xB9;
// Attributes.
inline constexpr uint8_t kPaletteDepth = 0x02, kColorSpace = 0x03, kNullBrush = 0x04,
                         kNullPen = 0x05, kPaletteData = 0x06, kPatternSelectID = 0x08,
                         kGrayLevel = 0x09, kRGBColor = 0x0B, kPatternOrigin = 0x0C,
                         kNewDestinationSize = 0x0D, kDeviceMatrix = 0x21,
                         kDitherMatrixDataType = 0x22, kDitherOrigin = 0x23,
                         kMediaDestination = 0x24, kMediaSize = 0x25, kMediaSource = 0x26,
                         kMediaType = 0x27, kOrientation = 0x28, kPageAngle = 0x29,
                         kPageOrigin = 0x2A, kPageScale = 0x2B, kROP3 = 0x2C, kTxMode = 0x2D,
                         kCustomMediaSize = 0x2F, kCustomMediaSizeUnits = 0x30, kPageCopies = 0x31,
                         kDitherMatrixSize = 0x32, kDitherMatrixDepth = 0x33,
                         kSimplexPageMode = 0x34, kDuplexPageMode = 0x35, kDuplexPageSide = 0x36,
                         kArcDirection = 0x41, kBoundingBox = 0x42, kDashOffset = 0x43,
                         kEllipseDimension = 0x44, kEndPoint = 0x45, kFillMode = 0x46,
                         kLineCapStyle = 0x47, kLineJoinStyle = 0x48, kMiterLength = 0x49,
                         kLineDashStyle = 0x4A, kPenWidth = 0x4B, kPoint = 0x4C,
                         kNumberOfPoints = 0x4D, kSolidLine = 0x4E, kStartPoint = 0x4F,
                         kPointType = 0x50, kControlPoint1 = 0x51, kControlPoint2 = 0x52,
                         kClipRegion = 0x53, kClipMode = 0x54, kColorDepth = 0x62,
                         kBlockHeight = 0x63, kColorMapping = 0x64, kCompressMode = 0x65,
                         kDestinationBox = 0x66, kDestinationSize = 0x67,
                         kPatternPersistence = 0x68, kPatternDefineID = 0x69, kSourceHeight = 0x6B,
                         kSourceWidth = 0x6C, kStartLine = 0x6D, kNumberOfScanLines = 0x73,
                         kCommentData = 0x81, kDataOrg = 0x82, kMeasure = 0x86, kSourceType = 0x88,
                         kUnitsPerMeasure = 0x89, kStreamName = 0x8B, kStreamDataLength = 0x8C,
                         kErrorReport = 0x8F, kVUExtension = 0x91, kVUDataLength = 0x92,
                         kVUAttr1 = 0x93, kCharAngle = 0xA1, kCharCode = 0xA2, kCharDataSize = 0xA3,
                         kCharScale = 0xA4, kCharShear = 0xA5, kCharSize = 0xA6,
                         kFontHeaderLength = 0xA7, kFontName = 0xA8, kFontFormat = 0xA9,
                         kSymbolSet = 0xAA, kTextData = 0xAB, kCharSubModeArray = 0xAC,
                         kWritingMode = 0xAD, kXSpacingData = 0xAF, kYSpacingData = 0xB0,
                         kCharBoldValue = 0xB1;
}  // namespace xl

namespace xl_decoder {

// Maps an operator byte to its name, or to null for a byte that is no operator. DecodeXL uses the
// null answer to recognise operators, so an operator missing from this switch makes decoding stop
// with "unknown byte". The codes repeat the constants in namespace xl, so a new operator has to be
// added in both places.
inline const char* OperatorName(uint8_t code) {
  switch (code) {
    case 0x41:
      return "BeginSession";
    case 0x42:
      return "EndSession";
    case 0x43:
      return "BeginPage";
    case 0x44:
      return "EndPage";
    case 0x46:
      return "VendorUnique";
    case 0x47:
      return "Comment";
    case 0x48:
      return "OpenDataSource";
    case 0x49:
      return "CloseDataSource";
    case 0x4F:
      return "BeginFontHeader";
    case 0x50:
      return "ReadFontHeader";
    case 0x51:
      return "EndFontHeader";
    case 0x52:
      return "BeginChar";
    case 0x53:
      return "ReadChar";
    case 0x54:
      return "EndChar";
    case 0x55:
      return "RemoveFont";
    case 0x56:
      return "SetCharAttributes";
    case 0x60:
      return "PopGS";
    case 0x61:
      return "PushGS";
    case 0x62:
      return "SetClipReplace";
    case 0x63:
      return "SetBrushSource";
    case 0x64:
      return "SetCharAngle";
    case 0x65:
      return "SetCharScale";
    case 0x66:
      return "SetCharShear";
    case 0x67:
      return "SetClipIntersect";
    case 0x68:
      return "SetClipRectangle";
    case 0x69:
      return "SetClipToPage";
    case 0x6A:
      return "SetColorSpace";
    case 0x6B:
      return "SetCursor";
    case 0x6C:
      return "SetCursorRel";
    case 0x6D:
      return "SetHalftoneMethod";
    case 0x6E:
      return "SetFillMode";
    case 0x6F:
      return "SetFont";
    case 0x70:
      return "SetLineDash";
    case 0x71:
      return "SetLineCap";
    case 0x72:
      return "SetLineJoin";
    case 0x73:
      return "SetMiterLimit";
    case 0x74:
      return "SetPageDefaultCTM";
    case 0x75:
      return "SetPageOrigin";
    case 0x76:
      return "SetPageRotation";
    case 0x77:
      return "SetPageScale";
    case 0x78:
      return "SetPatternTxMode";
    case 0x79:
      return "SetPenSource";
    case 0x7A:
      return "SetPenWidth";
    case 0x7B:
      return "SetROP";
    case 0x7C:
      return "SetSourceTxMode";
    case 0x7D:
      return "SetCharBoldValue";
    case 0x7F:
      return "SetClipMode";
    case 0x80:
      return "SetPathToClip";
    case 0x81:
      return "SetCharSubMode";
    case 0x84:
      return "CloseSubPath";
    case 0x85:
      return "NewPath";
    case 0x86:
      return "PaintPath";
    case 0x91:
      return "ArcPath";
    case 0x93:
      return "BezierPath";
    case 0x95:
      return "BezierRelPath";
    case 0x96:
      return "Chord";
    case 0x97:
      return "ChordPath";
    case 0x98:
      return "Ellipse";
    case 0x99:
      return "EllipsePath";
    case 0x9B:
      return "LinePath";
    case 0x9D:
      return "LineRelPath";
    case 0x9E:
      return "Pie";
    case 0x9F:
      return "PiePath";
    case 0xA0:
      return "Rectangle";
    case 0xA1:
      return "RectanglePath";
    case 0xA2:
      return "RoundRectangle";
    case 0xA3:
      return "RoundRectanglePath";
    case 0xA8:
      return "Text";
    case 0xA9:
      return "TextPath";
    case 0xB0:
      return "BeginImage";
    case 0xB1:
      return "ReadImage";
    case 0xB2:
      return "EndImage";
    case 0xB3:
      return "BeginRastPattern";
    case 0xB4:
      return "ReadRastPattern";
    case 0xB5:
      return "EndRastPattern";
    case 0xB6:
      return "BeginScan";
    case 0xB8:
      return "EndScan";
    case 0xB9:
      return "ScanLineRel";
    default:
      return nullptr;
  }
}

// Element size of a data type (low three bits of the tag).
inline int ElementSize(uint8_t tag) {
  // The type numbers are 0 ubyte, 1 uint16, 2 uint32, 3 sint16, 4 sint32 and 5 real32. DecodeXL
  // lets through tags whose low three bits are 0 to 5, so the size 0 of the default does not reach
  // its arithmetic.
  switch (tag & 0x07) {
    case 0:
      return 1;
    case 1:
      return 2;
    case 2:
      return 4;
    case 3:
      return 2;
    case 4:
      return 4;
    case 5:
      return 4;
    default:
      return 0;
  }
}

// Reads one little-endian element and widens it to a double. The caller must have checked that
// ElementSize(tag) bytes are there. The bytes 58 02 read as uint16 give 0x0258, which is 600.
inline double ReadElement(const uint8_t* p, uint8_t tag) {
  switch (tag & 0x07) {
    case 0:
      return p[0];
    case 1:
      return static_cast<uint16_t>(p[0] | p[1] << 8);
    case 2:
      // The top byte is made unsigned before the shift, as a byte of 0x80 or more shifted by 24
      // would not fit a signed int.
      return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 |
                                   static_cast<uint32_t>(p[3]) << 24);
    // The same bytes as in the unsigned case, but read with a sign: FF FF gives -1 here and 65535
    // there.
    case 3:
      return static_cast<int16_t>(p[0] | p[1] << 8);
    case 4:
      return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 |
                                  static_cast<uint32_t>(p[3]) << 24);
    // Type 5, a 4-byte float. The bits are put together by value and then copied, so the result
    // does not depend on the byte order of the machine running the tests, and memcpy avoids
    // reading an integer through a float pointer.
    default: {
      uint32_t bits = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
      float value;
      std::memcpy(&value, &bits, 4);
      return value;
    }
  }
}

}  // namespace xl_decoder

// Decodes the PCL XL stream in `bytes`, which starts with the stream header
// (anything before it, such as a PJL header, is skipped).
inline XLJob DecodeXL(const std::string& bytes) {
  using namespace xl_decoder;
  // The stream is postfix: values come first, then the attribute number that names them, then the
  // operator that takes the attributes. The bytes C0 00 F8 28 43 are the ubyte 0, the attribute
  // 0x28 (Orientation) and BeginPage, and give one BeginPage operator with Orientation 0. The loop
  // below reads one such item per turn and moves i past it.
  XLJob job;
  // The closing parenthesis is part of the match because it is the format's mark for low byte
  // first, the order ReadElement assumes. A stream announced with another mark is reported as
  // having no header.
  const size_t start = bytes.find(") HP-PCL XL;");
  if (start == std::string::npos) {
    job.error = "no stream header";
    return job;
  }
  // The header is a text line of its own, and the binary part begins right after its line feed.
  const size_t lineEnd = bytes.find('\n', start);
  if (lineEnd == std::string::npos) {
    job.error = "unterminated stream header";
    return job;
  }
  job.header = bytes.substr(start, lineEnd - start);
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t i = lineEnd + 1;
  const size_t n = bytes.size();
  // An attribute takes exactly one value, so this holds at most one entry in a well-formed stream.
  // It is a list so that a surplus value can be noticed and reported.
  std::vector<XLValue> pending;  // values waiting for their attribute
  // Collects the attributes of an operator whose code has not been read yet.
  XLOperator current;
  // Ends decoding with a message and hands back a copy of the job so far. The lambda sees i by
  // reference, and i moves forward after an item has been read in full, so inside the loop the
  // position reported is the first byte of the item that failed.
  auto fail = [&](const std::string& why) {
    job.error = why + " at byte " + std::to_string(i);
    return job;
  };
  while (i < n) {
    const uint8_t b = p[i];
    // The end of the job: a universal exit language hands back to PJL.
    if (b == 0x1B) break;
    // White space between items carries no meaning: null, tab, line feed, form feed, carriage
    // return and space. The vertical tab (0x0B) is not among them and is reported as an unknown
    // byte.
    if (b == 0x00 || b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20) {
      ++i;
      continue;
    }
    // Single values (C0 to C5), pairs (D0 to D5) and boxes of four (E0 to E5). The low three bits
    // are the element type in all three groups.
    if ((b >= 0xC0 && b <= 0xC5) || (b >= 0xD0 && b <= 0xD5) || (b >= 0xE0 && b <= 0xE5)) {
      const int count = b >= 0xE0 ? 4 : b >= 0xD0 ? 2 : 1;
      const int size = ElementSize(b);
      // Checked before any element is read. The tag D1, a uint16 pair, has count 2 and size 2 and
      // so needs 5 bytes with its tag; the box E1 needs 9.
      if (i + 1 + static_cast<size_t>(count * size) > n) return fail("truncated value");
      XLValue value;
      value.tag = b;
      for (int k = 0; k < count; ++k) {
        value.numbers.push_back(ReadElement(p + i + 1 + k * size, b));
        if (size == 1) value.bytes.push_back(p[i + 1 + k]);
      }
      i += 1 + static_cast<size_t>(count * size);
      pending.push_back(value);
      continue;
    }
    // Arrays. The tag is followed by the element count, itself written as a tagged value, and then
    // by the elements.
    if (b >= 0xC8 && b <= 0xCD) {
      if (i + 2 > n) return fail("truncated array");
      size_t count = 0;
      size_t at = i + 1;
      // The count is a uint16 after C1 or a ubyte after C0; other types are refused. For C8 C1 03
      // 00 61 62 63 the count is 3, the elements start 4 bytes after the array tag and the next
      // item 7 bytes after it.
      if (p[at] == 0xC1 && at + 3 <= n) {
        count = p[at + 1] | p[at + 2] << 8;
        at += 3;
      } else if (p[at] == 0xC0 && at + 2 <= n) {
        count = p[at + 1];
        at += 2;
      } else {
        return fail("bad array length");
      }
      const int size = ElementSize(b);
      // An array may be empty: with a count of 0 this passes and a value without elements is kept,
      // which still satisfies the attribute that follows.
      if (at + count * size > n) return fail("truncated array data");
      XLValue value;
      value.tag = b;
      for (size_t k = 0; k < count; ++k) {
        value.numbers.push_back(ReadElement(p + at + k * size, b));
        if (size == 1) value.bytes.push_back(p[at + k]);
      }
      i = at + count * size;
      pending.push_back(value);
      continue;
    }
    // F8 introduces a one-byte attribute number, which names the value just read.
    if (b == 0xF8) {
      if (i + 2 > n) return fail("truncated attribute");
      if (pending.size() != 1) return fail("attribute without exactly one value");
      // If an operator is given the same attribute twice, the later value replaces the earlier
      // one. The number is not checked against the known names, so an unlisted attribute decodes
      // and is shown by its number.
      current.attributes[p[i + 1]] = pending.front();
      pending.clear();
      i += 2;
      continue;
    }
    // Embedded data, with its length in four bytes after FA or in one byte after FB, low byte
    // first.
    if (b == 0xFA || b == 0xFB) {
      size_t length = 0;
      size_t at = i + 1;
      if (b == 0xFB) {
        if (at + 1 > n) return fail("truncated data length");
        length = p[at];
        at += 1;
      } else {
        if (at + 4 > n) return fail("truncated data length");
        length = p[at] | p[at + 1] << 8 | p[at + 2] << 16 | static_cast<size_t>(p[at + 3]) << 24;
        at += 4;
      }
      if (at + length > n) return fail("truncated embedded data");
      // The data belongs to the operator before it, so there must be one already.
      if (job.operators.empty()) return fail("embedded data before any operator");
      auto& data = job.operators.back().data;
      // Appended rather than assigned, so data sent to one operator in several runs is joined into
      // a single block.
      data.insert(data.end(), p + at, p + at + length);
      i = at + length;
      continue;
    }
    if (OperatorName(b) != nullptr) {
      // A value still waiting here was never named by an attribute, so the operator could not tell
      // what it means.
      if (!pending.empty()) return fail("value without attribute before operator");
      current.code = b;
      job.operators.push_back(current);
      // Starts the next operator with no attributes; without this, those of the last one would
      // carry over to it.
      current = XLOperator();
      ++i;
      continue;
    }
    return fail("unknown byte " + std::to_string(b));
  }
  job.end = i;
  // Values or attributes left over mean that the stream broke off before the operator they were
  // meant for.
  if (!pending.empty() || !current.attributes.empty())
    return fail("attributes after last operator");
  return job;
}

// Checks the structure of a decoded job; the empty string when it holds.
inline std::string CheckXLStructure(XLJob& job) {
  using namespace xl_decoder;
  // A job that did not decode is not examined further, and its decoding error is passed on as the
  // result.
  if (!job.error.empty()) return job.error;
  // These flags follow the nesting as the operators go by: a page lies within a session, and a
  // font header or a character download runs from its Begin operator to its End operator.
  bool inSession = false;
  bool inPage = false;
  bool dataSource = false;
  bool inFontHeader = false;
  bool inChar = false;
  int pages = 0;
  // Returns a message for the first attribute in the list that the operator lacks, or an empty
  // string. The number in the message is decimal, so a BeginSession without UnitsPerMeasure (0x89)
  // reads "BeginSession lacks attribute 137".
  auto need = [](const XLOperator& op, std::initializer_list<uint8_t> attributes) {
    for (uint8_t attribute : attributes) {
      if (!op.Has(attribute)) {
        return std::string(OperatorName(op.code)) + " lacks attribute " + std::to_string(attribute);
      }
    }
    return std::string();
  };
  for (const XLOperator& op : job.operators) {
    // Missing or mismatched attributes are noted here and returned after the switch, while an
    // operator out of place returns at once. An operator with both kinds of problem is thus
    // reported for its place.
    std::string problem;
    switch (op.code) {
      case xl::kBeginSession:
        if (inSession) return "nested BeginSession";
        inSession = true;
        problem = need(op, {xl::kUnitsPerMeasure, xl::kMeasure});
        break;
      case xl::kEndSession:
        // The page has to be closed first, and a second EndSession in a row fails because the flag
        // is already cleared.
        if (!inSession || inPage) return "EndSession out of place";
        inSession = false;
        break;
      case xl::kOpenDataSource:
        if (!inSession || dataSource) return "OpenDataSource out of place";
        dataSource = true;
        problem = need(op, {xl::kSourceType, xl::kDataOrg});
        break;
      case xl::kCloseDataSource:
        if (!dataSource || inPage) return "CloseDataSource out of place";
        dataSource = false;
        break;
      case xl::kBeginPage:
        if (!inSession || inPage) return "BeginPage out of place";
        inPage = true;
        problem = need(op, {xl::kOrientation});
        if (problem.empty() && !op.Has(xl::kMediaSize) && !op.Has(xl::kCustomMediaSize) &&
            pages == 0) {
          // The first page may rely on the printer's default size.
        }
        break;
      case xl::kEndPage:
        if (!inPage) return "EndPage outside a page";
        inPage = false;
        // Pages are counted as they end, so a page left open is not in the count.
        ++pages;
        break;
      case xl::kSetClipRectangle:
        problem = need(op, {xl::kBoundingBox, xl::kClipRegion});
        break;
      case xl::kSetClipReplace:
      case xl::kSetClipIntersect:
        problem = need(op, {xl::kClipRegion});
        break;
      case xl::kSetCursor:
        problem = need(op, {xl::kPoint});
        break;
      case xl::kLinePath:
      case xl::kLineRelPath:
      case xl::kBezierPath:
      case xl::kBezierRelPath:
        // A path segment gives a single end point as an attribute, or a number of points together
        // with their type. One of the latter two alone is not enough.
        if (!op.Has(xl::kEndPoint) && !(op.Has(xl::kNumberOfPoints) && op.Has(xl::kPointType))) {
          problem = std::string(OperatorName(op.code)) + " has neither end point nor point data";
        }
        break;
      case xl::kRectangle:
      case xl::kRectanglePath:
      case xl::kEllipse:
      case xl::kEllipsePath:
        problem = need(op, {xl::kBoundingBox});
        break;
      case xl::kRoundRectangle:
      case xl::kRoundRectanglePath:
        problem = need(op, {xl::kBoundingBox, xl::kEllipseDimension});
        break;
      case xl::kChord:
      case xl::kChordPath:
      case xl::kPie:
      case xl::kPiePath:
        problem = need(op, {xl::kBoundingBox, xl::kStartPoint, xl::kEndPoint});
        break;
      case xl::kArcPath:
        problem = need(op, {xl::kBoundingBox, xl::kStartPoint, xl::kEndPoint});
        break;
      case xl::kBeginImage:
        problem = need(op, {xl::kColorMapping, xl::kColorDepth, xl::kSourceWidth, xl::kSourceHeight,
                            xl::kDestinationSize});
        break;
      case xl::kReadImage:
      case xl::kReadRastPattern:
        // Image and pattern rows arrive in blocks, and each block has to say which line it starts
        // at, how many lines it holds and how it is compressed.
        problem = need(op, {xl::kStartLine, xl::kBlockHeight, xl::kCompressMode});
        break;
      case xl::kSetColorSpace:
        problem = need(op, {xl::kColorSpace});
        break;
      case xl::kSetPenWidth:
        problem = need(op, {xl::kPenWidth});
        break;
      case xl::kBeginFontHeader:
        // Downloads do not nest: neither a font header nor a character may start while one of them
        // is open.
        if (inFontHeader || inChar) return "BeginFontHeader out of place";
        inFontHeader = true;
        problem = need(op, {xl::kFontName, xl::kFontFormat});
        break;
      case xl::kReadFontHeader:
        if (!inFontHeader) return "ReadFontHeader outside a font header";
        problem = need(op, {xl::kFontHeaderLength});
        // The length announced must match the embedded bytes that DecodeXL joined to this
        // operator. An attribute holding an empty array yields the -1e300 of Number and so counts
        // as a mismatch.
        if (problem.empty() && op.Number(xl::kFontHeaderLength) != op.data.size()) {
          problem = "ReadFontHeader length differs from its data";
        }
        break;
      case xl::kEndFontHeader:
        if (!inFontHeader) return "EndFontHeader outside a font header";
        inFontHeader = false;
        break;
      case xl::kBeginChar:
        if (inFontHeader || inChar) return "BeginChar out of place";
        inChar = true;
        problem = need(op, {xl::kFontName});
        break;
      case xl::kReadChar:
        if (!inChar) return "ReadChar outside BeginChar";
        problem = need(op, {xl::kCharCode, xl::kCharDataSize});
        // The same agreement is asked of each block of character data.
        if (problem.empty() && op.Number(xl::kCharDataSize) != op.data.size()) {
          problem = "ReadChar size differs from its data";
        }
        break;
      case xl::kEndChar:
        if (!inChar) return "EndChar outside BeginChar";
        inChar = false;
        break;
      case xl::kRemoveFont:
        problem = need(op, {xl::kFontName});
        break;
      case xl::kSetFont:
        problem = need(op, {xl::kFontName, xl::kCharSize, xl::kSymbolSet});
        break;
      case xl::kText:
        problem = need(op, {xl::kTextData});
        // Spacing is optional, but when sent it needs one entry per character: 5 characters with 4
        // x spacings are reported. The test of problem comes first because at() throws when the
        // text data itself is missing.
        for (uint8_t spacing : {xl::kXSpacingData, xl::kYSpacingData}) {
          if (problem.empty() && op.Has(spacing) &&
              op.attributes.at(spacing).numbers.size() !=
                  op.attributes.at(xl::kTextData).numbers.size()) {
            problem = "Text spacing and text data differ in length";
          }
        }
        break;
      default:
        break;
    }
    // This runs after the switch has updated the flags. The Begin operator has just set its own
    // flag and is therefore excepted, while the End operator has already cleared it and passes.
    // Between the two, the matching Read operator is the one allowed.
    if ((inFontHeader && op.code != xl::kBeginFontHeader && op.code != xl::kReadFontHeader) ||
        (inChar && op.code != xl::kBeginChar && op.code != xl::kReadChar)) {
      return std::string(OperatorName(op.code)) + " inside a font or character download";
    }
    if (!problem.empty()) return problem;
    // Codes from 0x60 upward set the graphics state, build paths or draw, and they need an open
    // page. The session, page, data source and font download operators have lower codes, so a soft
    // font may be sent between pages.
    const bool pageOnly = op.code >= xl::kPopGS && op.code != xl::kBeginSession &&
                          op.code != xl::kEndSession && op.code != xl::kOpenDataSource &&
                          op.code != xl::kCloseDataSource && op.code != xl::kVendorUnique &&
                          op.code != xl::kRemoveFont;
    if (pageOnly && !inPage) return std::string(OperatorName(op.code)) + " outside a page";
  }
  // The innermost structure is reported first, because an unfinished download or page would
  // usually leave the session open as well.
  if (inFontHeader || inChar) return "unterminated font or character download";
  if (inPage) return "unterminated page";
  if (inSession) return "unterminated session";
  // Written on success alone, which is why the job is taken by non-const reference.
  job.pages = pages;
  return std::string();
}

namespace xl_decoder {

// Maps an attribute number to its name, or to null for a number not listed, which ListXLJob then
// prints as a number. The table is built once, on the first call, and repeats the numbers in
// namespace xl, so the two have to be changed together.
inline const char* AttributeName(uint8_t code) {
  static const std::map<uint8_t, const char*> kNames = {
      {0x02, "PaletteDepth"},
      {0x03, "ColorSpace"},
      {0x04, "NullBrush"},
      {0x05, "NullPen"},
      {0x06, "PaletteData"},
      {0x08, "PatternSelectID"},
      {0x09, "GrayLevel"},
      {0x0B, "RGBColor"},
      {0x0C, "PatternOrigin"},
      {0x0D, "NewDestinationSize"},
      {0x21, "DeviceMatrix"},
      {0x22, "DitherMatrixDataType"},
      {0x23, "DitherOrigin"},
      {0x24, "MediaDestination"},
      {0x25, "MediaSize"},
      {0x26, "MediaSource"},
      {0x27, "MediaType"},
      {0x28, "Orientation"},
      {0x29, "PageAngle"},
      {0x2A, "PageOrigin"},
      {0x2B, "PageScale"},
      {0x2C, "ROP3"},
      {0x2D, "TxMode"},
      {0x2F, "CustomMediaSize"},
      {0x30, "CustomMediaSizeUnits"},
      {0x31, "PageCopies"},
      {0x32, "DitherMatrixSize"},
      {0x33, "DitherMatrixDepth"},
      {0x34, "SimplexPageMode"},
      {0x35, "DuplexPageMode"},
      {0x36, "DuplexPageSide"},
      {0x41, "ArcDirection"},
      {0x42, "BoundingBox"},
      {0x43, "DashOffset"},
      {0x44, "EllipseDimension"},
      {0x45, "EndPoint"},
      {0x46, "FillMode"},
      {0x47, "LineCapStyle"},
      {0x48, "LineJoinStyle"},
      {0x49, "MiterLength"},
      {0x4A, "LineDashStyle"},
      {0x4B, "PenWidth"},
      {0x4C, "Point"},
      {0x4D, "NumberOfPoints"},
      {0x4E, "SolidLine"},
      {0x4F, "StartPoint"},
      {0x50, "PointType"},
      {0x51, "ControlPoint1"},
      {0x52, "ControlPoint2"},
      {0x53, "ClipRegion"},
      {0x54, "ClipMode"},
      {0x62, "ColorDepth"},
      {0x63, "BlockHeight"},
      {0x64, "ColorMapping"},
      {0x65, "CompressMode"},
      {0x66, "DestinationBox"},
      {0x67, "DestinationSize"},
      {0x68, "PatternPersistence"},
      {0x69, "PatternDefineID"},
      {0x6B, "SourceHeight"},
      {0x6C, "SourceWidth"},
      {0x6D, "StartLine"},
      {0x73, "NumberOfScanLines"},
      {0x81, "CommentData"},
      {0x82, "DataOrg"},
      {0x86, "Measure"},
      {0x88, "SourceType"},
      {0x89, "UnitsPerMeasure"},
      {0x8B, "StreamName"},
      {0x8C, "StreamDataLength"},
      {0x8F, "ErrorReport"},
      {0x91, "VUExtension"},
      {0x92, "VUDataLength"},
      {0x93, "VUAttr1"},
      {0xA1, "CharAngle"},
      {0xA2, "CharCode"},
      {0xA3, "CharDataSize"},
      {0xA4, "CharScale"},
      {0xA5, "CharShear"},
      {0xA6, "CharSize"},
      {0xA7, "FontHeaderLength"},
      {0xA8, "FontName"},
      {0xA9, "FontFormat"},
      {0xAA, "SymbolSet"},
      {0xAB, "TextData"},
      {0xAC, "CharSubModeArray"},
      {0xAD, "WritingMode"},
      {0xAF, "XSpacingData"},
      {0xB0, "YSpacingData"},
      {0xB1, "CharBoldValue"},
  };
  auto found = kNames.find(code);
  return found != kNames.end() ? found->second : nullptr;
}

// The published name of an enumerated attribute value, or null when the
// attribute takes no enumeration or the value is not one of it.
inline const char* EnumerationName(uint8_t attribute, double value) {
  // These four lists stand outside the lambda because several attributes share them or they sit
  // beside ones that do; the rest are declared next to the table. In each list the position of a
  // name gives its value, so the order must not change.
  static const char* const kColorDepth[] = {"e1Bit", "e4Bit", "e8Bit"};
  static const char* const kDataType[] = {"eUByte", "eSByte", "eUint16", "eSint16"};
  static const char* const kFillRule[] = {"eNonZeroWinding", "eEvenOdd"};
  static const char* const kMeasure[] = {"eInch", "eMillimeter", "eTenthsOfAMillimeter"};
  // One attribute's names. The count is written by hand and must match the length of the list, as
  // it is the bound for the lookup, and first is the value that the first name stands for.
  struct Table {
    const char* const* names;
    int count;
    int first;
  };
  // Built once. The table keeps bare pointers to the lists, which works because the lists are
  // static and outlive the lambda. Some lists have the same name as an attribute constant, so the
  // constants need their xl:: prefix here.
  static const std::map<uint8_t, Table> kTables = [&] {
    static const char* const kColorSpace[] = {"eGray", "eRGB"};
    static const char* const kDeviceMatrix[] = {"eDeviceBest"};
    static const char* const kMediaSource[] = {
        "eDefaultSource", "eAutoSelect",    "eManualFeed",   "eMultiPurposeTray",
        "eUpperCassette", "eLowerCassette", "eEnvelopeTray", "eThirdCassette"};
    static const char* const kOrientation[] = {"ePortraitOrientation", "eLandscapeOrientation",
                                               "eReversePortrait", "eReverseLandscape"};
    static const char* const kTxMode[] = {"eOpaque", "eTransparent"};
    static const char* const kSimplex[] = {"eSimplexFrontSide"};
    static const char* const kDuplexMode[] = {"eDuplexHorizontalBinding", "eDuplexVerticalBinding"};
    static const char* const kDuplexSide[] = {"eFrontMediaSide", "eBackMediaSide"};
    static const char* const kArcDirection[] = {"eClockWise", "eCounterClockWise"};
    static const char* const kLineCap[] = {"eButtCap", "eRoundCap", "eSquareCap", "eTriangleCap"};
    static const char* const kLineJoin[] = {"eMiterJoin", "eRoundJoin", "eBevelJoin", "eNoJoin"};
    static const char* const kClipRegion[] = {"eInterior", "eExterior"};
    static const char* const kColorMapping[] = {"eDirectPixel", "eIndexedPixel"};
    static const char* const kCompressMode[] = {"eNoCompression", "eRLECompression",
                                                "eJPEGCompression", "eDeltaRowCompression"};
    static const char* const kPersistence[] = {"eTempPattern", "ePagePattern", "eSessionPattern"};
    static const char* const kDataOrg[] = {"eBinaryHighByteFirst", "eBinaryLowByteFirst"};
    static const char* const kSourceType[] = {"eDefaultDataSource"};
    static const char* const kErrorReport[] = {
        "eNoReporting",   "eBackChannel", "eErrorPage",         "eBackChAndErrPage",
        "eNWBackChannel", "eNWErrorPage", "eNWBackChAndErrPage"};
    static const char* const kWritingMode[] = {"eHorizontal", "eVertical"};
    return std::map<uint8_t, Table>{
        {xl::kPaletteDepth, {kColorDepth, 3, 0}},
        {xl::kColorSpace, {kColorSpace, 2, 1}},
        {xl::kDeviceMatrix, {kDeviceMatrix, 1, 0}},
        {xl::kDitherMatrixDataType, {kDataType, 4, 0}},
        {xl::kMediaSource, {kMediaSource, 8, 0}},
        {xl::kOrientation, {kOrientation, 4, 0}},
        {xl::kTxMode, {kTxMode, 2, 0}},
        {xl::kCustomMediaSizeUnits, {kMeasure, 3, 0}},
        {xl::kDitherMatrixDepth, {kColorDepth, 3, 0}},
        {xl::kSimplexPageMode, {kSimplex, 1, 0}},
        {xl::kDuplexPageMode, {kDuplexMode, 2, 0}},
        {xl::kDuplexPageSide, {kDuplexSide, 2, 0}},
        {xl::kArcDirection, {kArcDirection, 2, 0}},
        {xl::kFillMode, {kFillRule, 2, 0}},
        {xl::kLineCapStyle, {kLineCap, 4, 0}},
        {xl::kLineJoinStyle, {kLineJoin, 4, 0}},
        {xl::kPointType, {kDataType, 4, 0}},
        {xl::kClipRegion, {kClipRegion, 2, 0}},
        {xl::kClipMode, {kFillRule, 2, 0}},
        {xl::kColorDepth, {kColorDepth, 3, 0}},
        {xl::kColorMapping, {kColorMapping, 2, 0}},
        {xl::kCompressMode, {kCompressMode, 4, 0}},
        {xl::kPatternPersistence, {kPersistence, 3, 0}},
        {xl::kDataOrg, {kDataOrg, 2, 0}},
        {xl::kMeasure, {kMeasure, 3, 0}},
        {xl::kSourceType, {kSourceType, 1, 0}},
        {xl::kErrorReport, {kErrorReport, 7, 0}},
        {xl::kWritingMode, {kWritingMode, 2, 0}},
    };
  }();
  auto found = kTables.find(attribute);
  if (found == kTables.end()) return nullptr;
  const int index = static_cast<int>(value) - found->second.first;
  // The last comparison rejects values that are not whole numbers: for an orientation of 1.5 the
  // index is 1, which differs from 1.5, so no name is given.
  if (index < 0 || index >= found->second.count || index != value - found->second.first)
    return nullptr;
  return found->second.names[index];
}

// A short fingerprint (32-bit FNV-1a) of a run of bytes, so that a listing
// shows when data changed without printing all of it.
inline std::string Fingerprint(const uint8_t* data, size_t length) {
  // The start value and the multiplier are the standard ones for this hash. The unsigned product
  // wraps at 32 bits as the hash requires, and an empty run gives the start value itself,
  // 811c9dc5.
  uint32_t hash = 2166136261u;
  for (size_t k = 0; k < length; ++k) hash = (hash ^ data[k]) * 16777619u;
  char text[16];
  std::snprintf(text, sizeof text, "%08x", hash);
  return text;
}

// Nine significant digits are enough to tell any two 4-byte floats apart, and the format drops
// trailing zeros, so whole numbers such as 600 read without a decimal point.
inline std::string FormatNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// Turns a value into the text after the equals sign in a listing. A single value reads as its
// enumeration name or a number, a pair or box as "(600, 600)", and an array as a quoted string, a
// count with a fingerprint, or a bracketed list such as "[1 2 3]".
inline std::string FormatValue(uint8_t attribute, const XLValue& value) {
  const bool array = value.tag >= 0xC8 && value.tag <= 0xCD;
  if (!array) {
    if (value.numbers.size() == 1) {
      // Enumerations are looked up for single values alone; the elements of pairs and arrays are
      // shown as numbers.
      if (const char* name = EnumerationName(attribute, value.numbers[0])) return name;
      return FormatNumber(value.numbers[0]);
    }
    std::string text = "(";
    for (size_t k = 0; k < value.numbers.size(); ++k)
      text += (k != 0 ? ", " : "") + FormatNumber(value.numbers[k]);
    return text + ")";
  }
  // Ubyte arrays of printable text (names, media sizes) read as a string.
  if (value.tag == 0xC8 && !value.bytes.empty()) {
    // The string form is tried before the length limit below, so readable text is shown whole
    // however long it is. One byte outside 0x20 to 0x7E sends the array on to the numeric forms.
    bool printable = true;
    for (uint8_t byte : value.bytes) printable = printable && byte >= 0x20 && byte < 0x7F;
    if (printable) return "\"" + std::string(value.bytes.begin(), value.bytes.end()) + "\"";
  }
  // Up to 16 elements are listed one by one; from 17 on, the array is reduced to its element count
  // and a fingerprint.
  constexpr size_t kShown = 16;
  if (value.numbers.size() > kShown) {
    std::vector<uint8_t> raw;
    for (double number : value.numbers) {
      const auto bits = static_cast<int64_t>(number);
      // Each element goes into the fingerprint as four bytes, low byte first, whatever its own
      // size: 300 becomes 2C 01 00 00. A ubyte array therefore has a different fingerprint from
      // the same bytes sent as embedded data.
      for (int k = 0; k < 4; ++k) raw.push_back(static_cast<uint8_t>(bits >> (8 * k)));
    }
    return "[" + std::to_string(value.numbers.size()) + " elements " +
           Fingerprint(raw.data(), raw.size()) + "]";
  }
  std::string text = "[";
  for (size_t k = 0; k < value.numbers.size(); ++k)
    text += (k != 0 ? " " : "") + FormatNumber(value.numbers[k]);
  return text + "]";
}

// A line of PJL (or anything around the stream) as text: the escape byte
// and other control bytes but the line feed shown by name.
inline std::string VisibleLine(const std::string& line) {
  std::string text;
  for (char c : line) {
    if (c == '\x1B') {
      text += "<ESC>";
    } else if (c == '\r') {
      // Carriage returns are made visible so that a change of line ending shows up in a listing.
      text += "<CR>";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", static_cast<unsigned char>(c));
      text += hex;
    } else {
      text += c;
    }
  }
  return text;
}

// Adds the text line by line, each ended by a line feed even if the last one had none. A final
// line feed in the text does not produce an extra empty line, empty lines in between are kept, and
// an empty text adds nothing.
inline void AppendLines(std::string& listing, const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    listing += VisibleLine(text.substr(at, end - at)) + "\n";
    at = end + 1;
  }
}

}  // namespace xl_decoder

// A listing of a whole job: the PJL lines before the PCL XL stream as they
// are, the stream header, one line per operator with its attributes by name
// (in attribute-number order, enumerated values by their names) and its
// embedded data as a length and a fingerprint, then what follows the stream.
// A decoding error ends the listing with an "error:" line.
inline std::string ListXLJob(const std::string& bytes) {
  using namespace xl_decoder;
  std::string listing;
  const size_t start = bytes.find(") HP-PCL XL;");
  if (start == std::string::npos) {
    // Without a stream header the whole input is shown as text, so the listing still tells what
    // was sent.
    AppendLines(listing, bytes);
    return listing + "error: no stream header\n";
  }
  // DecodeXL searches for the same mark, so the part printed here ends exactly where its header
  // begins.
  AppendLines(listing, bytes.substr(0, start));
  const XLJob job = DecodeXL(bytes);
  listing += VisibleLine(job.header) + "\n";
  for (const XLOperator& op : job.operators) {
    // The name cannot be null, as DecodeXL stores an operator only after OperatorName has
    // recognised it.
    std::string line = OperatorName(op.code);
    for (const auto& [attribute, value] : op.attributes) {
      const char* name = AttributeName(attribute);
      line += " ";
      line += name != nullptr ? name : "attribute" + std::to_string(attribute);
      line += "=" + FormatValue(attribute, value);
    }
    if (!op.data.empty()) {
      // Reads as the length, a colon and the fingerprint, so both a change in size and a change in
      // content show in the line.
      line += " data=" + std::to_string(op.data.size()) + ":" +
              Fingerprint(op.data.data(), op.data.size());
    }
    listing += line + "\n";
  }
  // Returns before the trailer is listed, because the place where the stream ends is not known
  // after a failure.
  if (!job.error.empty()) return listing + "error: " + job.error + "\n";
  // What follows the stream (the universal exit and the PJL trailer).
  if (job.end < bytes.size()) AppendLines(listing, bytes.substr(job.end));
  return listing;
}

// The soft fonts of a job, by font name: the data of every font header sent
// under it (the ReadFontHeader data joined, one entry per BeginFontHeader),
// every ReadChar's data by character code in the order sent, and the
// RemoveFont count.
struct XLSoftFont {
  // Each BeginFontHeader opens a new entry, so a font sent twice under one name shows as two
  // headers instead of one long one.
  std::vector<std::vector<uint8_t>> headers;
  // The inner list has one entry for each ReadChar, so a character sent again, or in several
  // blocks, can be told from one sent once.
  std::map<uint16_t, std::vector<std::vector<uint8_t>>> chars;
  int removed = 0;
};

// Builds the name from the raw bytes of the attribute. A missing name, or one sent with wider
// elements than ubytes, comes out empty.
inline std::string XLFontName(const XLOperator& op) {
  auto found = op.attributes.find(xl::kFontName);
  if (found == op.attributes.end()) return std::string();
  return std::string(found->second.bytes.begin(), found->second.bytes.end());
}

inline std::map<std::string, XLSoftFont> ListXLSoftFonts(const XLJob& job) {
  std::map<std::string, XLSoftFont> fonts;
  // The font that the Read operators belong to, since they carry no name of their own. Pointing
  // into the map is sound because adding entries to a std::map does not move the existing ones.
  XLSoftFont* current = nullptr;
  for (const XLOperator& op : job.operators) {
    switch (op.code) {
      case xl::kBeginFontHeader:
        current = &fonts[XLFontName(op)];
        // Opened empty here, so that the blocks of ReadFontHeader that follow can be joined onto
        // it.
        current->headers.emplace_back();
        break;
      case xl::kReadFontHeader:
        if (current != nullptr) {
          current->headers.back().insert(current->headers.back().end(), op.data.begin(),
                                         op.data.end());
        }
        break;
      case xl::kBeginChar:
        // Finds the same entry as the font header when the names match; a name not seen before
        // gets an entry without headers.
        current = &fonts[XLFontName(op)];
        break;
      case xl::kReadChar:
        if (current != nullptr) {
          current->chars[static_cast<uint16_t>(op.Number(xl::kCharCode))].push_back(op.data);
        }
        break;
      case xl::kRemoveFont:
        // A font removed without having been sent in this job also gets an entry, with no headers
        // and a count of 1 or more.
        ++fonts[XLFontName(op)].removed;
        break;
      default:
        break;
    }
  }
  return fonts;
}

// The parts of a soft font header, read by the format's font layout (all
// values big-endian): the 8-byte descriptor, then segments of a 2-byte
// identifier, a 4-byte size and the data, ending with the null segment.
struct XLFontHeader {
  // Remains 0xFF when the data was too short for a descriptor to be read.
  uint8_t format = 0xFF;
  uint16_t symbolSet = 0;
  uint8_t technology = 0;
  uint16_t numChars = 0;
  // Kept in the order of the header, without the null segment that ends it. After an error this
  // holds the segments read before it.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> segments;  // "GT", "BR", ...
  std::string error;  // empty when the header read cleanly up to the null segment
  // Finds the first segment with this identifier, or null when there is none. The pointer refers
  // into this header and must not outlive it or a change to the segments.
  const std::vector<uint8_t>* Segment(const std::string& id) const {
    for (const auto& segment : segments) {
      if (segment.first == id) return &segment.second;
    }
    return nullptr;
  }
};

// High byte first, unlike ReadElement: the font data keeps its own byte order inside a stream
// whose values are low byte first.
inline uint32_t XLBig16(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }
inline uint32_t XLBig32(const uint8_t* p) { return XLBig16(p) << 16 | XLBig16(p + 2); }

// Reads the descriptor and then walks the segments until the null segment or an error. Its input
// is one joined entry of XLSoftFont::headers, since a single ReadFontHeader block may end in the
// middle of a segment.
inline XLFontHeader ReadXLFontHeader(const std::vector<uint8_t>& data) {
  XLFontHeader header;
  if (data.size() < 8) {
    header.error = "descriptor shorter than 8 bytes";
    return header;
  }
  // The descriptor has the format in byte 0, the symbol set in bytes 2 and 3, the technology in
  // byte 4 and the character count in bytes 6 and 7. Bytes 1 and 5 are not kept.
  header.format = data[0];
  header.symbolSet = static_cast<uint16_t>(XLBig16(&data[2]));
  header.technology = data[4];
  header.numChars = static_cast<uint16_t>(XLBig16(&data[6]));
  size_t at = 8;
  for (;;) {
    // The identifier and size take 6 bytes, and both must be present before they are read. Data
    // that ends without a null segment is caught here too.
    if (at + 6 > data.size()) {
      header.error = "segment head past the data at " + std::to_string(at);
      return header;
    }
    const uint32_t id = XLBig16(&data[at]);
    const uint32_t size = XLBig32(&data[at + 2]);
    at += 6;
    // Checked before the copy, so a size that runs past the end becomes an error instead of a read
    // beyond the data. The position reported is where the segment's data starts.
    if (at + size > data.size()) {
      header.error = "segment data past the data at " + std::to_string(at);
      return header;
    }
    // The null segment must be the last thing in the data. With an 8-byte descriptor, one segment
    // of 12 bytes and the null segment, the positions go 8, 14, 26 and 32, so the data has to be
    // 32 bytes long.
    if (id == 0xFFFF) {
      if (size != 0) header.error = "null segment with data";
      if (at != data.size()) header.error = "bytes after the null segment";
      return header;
    }
    // The two bytes of the identifier become text, so 0x4754 is stored as "GT"; the third char
    // ends the string.
    const char name[3] = {static_cast<char>(id >> 8), static_cast<char>(id & 0xFF), 0};
    header.segments.emplace_back(name,
                                 std::vector<uint8_t>(data.begin() + at, data.begin() + at + size));
    at += size;
  }
}
