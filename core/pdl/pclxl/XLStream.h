// XLStream: the PCL XL stream writer.
//
// Encodes the PCL XL byte format (protocol class 2.0, little-endian binding)
// into a caller-sized buffer, hands full buffers to an output sink and keeps
// an error state. It is a procedural library: one record per stream and
// functions that take the record first. The back end never builds PCL XL
// bytes itself; it calls these writers.
//
// Encoding: a typed value is its data-type tag and the value, low byte
// first (a real32 is the little-endian IEEE single). An attribute is 0xF8 and
// its number, written after its value; an operator is its byte, written after
// its attributes. Arrays are the array tag, the element count as a uint16
// value (0xC1 and two bytes) and the elements. Embedded data is introduced by
// 0xFB and a one-byte length below 256, else 0xFA and a four-byte length.
//
// Space: before a value of n bytes (1, 2 or 4) goes in, the writer makes sure
// n bytes are free, handing the filled buffer to the sink otherwise (the sink
// empties it). A value is never split across two blocks; arrays and runs go
// out in as many blocks as they need. No allocation happens after Create.
//
// Errors: every writer does nothing while the error code is nonzero, so a
// failed stream stays silent. An operator or attribute number outside the
// format's tables sets -2 or -3 (and counts an error even on a failed
// stream).
#pragma once

#include <cstdint>

#include "device/GOutputSink.h"
#include "pdl/pclxl/XLEnums.h"

// Data-type tags.
enum XLTag : uint8_t {
  kXLUByte = 0xC0,
  kXLUInt16 = 0xC1,
  kXLUInt32 = 0xC2,
  kXLSInt16 = 0xC3,
  kXLSInt32 = 0xC4,
  kXLReal32 = 0xC5,
  kXLUByteArray = 0xC8,
  kXLUInt16Array = 0xC9,
  kXLUInt32Array = 0xCA,
  kXLSInt16Array = 0xCB,
  kXLSInt32Array = 0xCC,
  kXLReal32Array = 0xCD,
  kXLUByteXY = 0xD0,
  kXLUInt16XY = 0xD1,
  kXLUInt32XY = 0xD2,
  kXLSInt16XY = 0xD3,
  kXLSInt32XY = 0xD4,
  kXLReal32XY = 0xD5,
  kXLUByteBox = 0xE0,
  kXLUInt16Box = 0xE1,
  kXLUInt32Box = 0xE2,
  kXLSInt16Box = 0xE3,
  kXLSInt32Box = 0xE4,
  kXLReal32Box = 0xE5,
  kXLAttributeId = 0xF8,
  kXLEmbedded32 = 0xFA,
  kXLEmbedded8 = 0xFB,
};

// The coordinate type of a drawing writer's variant.
enum class XLCoord : uint8_t { kSInt16, kUInt16, kSInt32, kReal32 };

// Operators.
namespace XLOp {
inline constexpr uint8_t kBeginSession = 0x41, kEndSession = 0x42, kBeginPage = 0x43,
                         kEndPage = 0x44, kVendorUnique = 0x46, kComment = 0x47,
                         kOpenDataSource = 0x48, kCloseDataSource = 0x49, kEchoComment = 0x4A,
                         kQuery = 0x4B, kBeginFontHeader = 0x4F, kReadFontHeader = 0x50,
                         kEndFontHeader = 0x51, kBeginChar = 0x52, kReadChar = 0x53,
                         kEndChar = 0x54, kRemoveFont = 0x55, kSetCharAttributes = 0x56,
                         kBeginStream = 0x5B, kReadStream = 0x5C, kEndStream = 0x5D,
                         kExecStream = 0x5E, kRemoveStream = 0x5F, kPopGS = 0x60, kPushGS = 0x61,
                         kSetClipReplace = 0x62, kSetBrushSource = 0x63, kSetCharAngle = 0x64,
                         kSetCharScale = 0x65, kSetCharShear = 0x66, kSetClipIntersect = 0x67,
                         kSetClipRectangle = 0x68, kSetClipToPage = 0x69, kSetColorSpace = 0x6A,
                         kSetCursor = 0x6B, kSetCursorRel = 0x6C, kSetHalftoneMethod = 0x6D,
                         kSetFillMode = 0x6E, kSetFont = 0x6F, kSetLineDash = 0x70,
                         kSetLineCap = 0x71, kSetLineJoin = 0x72, kSetMiterLimit = 0x73,
                         kSetPageDefaultCTM = 0x74, kSetPageOrigin = 0x75, kSetPageRotation = 0x76,
                         kSetPageScale = 0x77, kSetPatternTxMode = 0x78, kSetPenSource = 0x79,
                         kSetPenWidth = 0x7A, kSetROP = 0x7B, kSetSourceTxMode = 0x7C,
                         kSetCharBoldValue = 0x7D, kSetNeutralAxis = 0x7E, kSetClipMode = 0x7F,
                         kSetPathToClip = 0x80, kSetCharSubMode = 0x81, kCloseSubPath = 0x84,
                         kNewPath = 0x85, kPaintPath = 0x86, kArcPath = 0x91, kBezierPath = 0x93,
                         kBezierRelPath = 0x95, kChord = 0x96, kChordPath = 0x97, kEllipse = 0x98,
                         kEllipsePath = 0x99, kLinePath = 0x9B, kLineRelPath = 0x9D, kPie = 0x9E,
                         kPiePath = 0x9F, kRectangle = 0xA0, kRectanglePath = 0xA1,
                         kRoundRectangle = 0xA2, kRoundRectanglePath = 0xA3, kText = 0xA8,
                         kTextPath = 0xA9, kBeginImage = 0xB0, kReadImage = 0xB1, kEndImage = 0xB2,
                         kBeginRastPattern = 0xB3, kReadRastPattern = 0xB4, kEndRastPattern = 0xB5,
                         kBeginScan = 0xB6, kEndScan = 0xB8, kScanLineRel = 0xB9;
}  // namespace XLOp

// Attributes.
namespace XLAttr {
inline constexpr uint8_t kPaletteDepth = 0x02, kColorSpace = 0x03, kNullBrush = 0x04,
                         kNullPen = 0x05, kPaletteData = 0x06, kPatternSelectID = 0x08,
                         kGrayLevel = 0x09, kRGBColor = 0x0B, kPatternOrigin = 0x0C,
                         kNewDestinationSize = 0x0D, kPrimaryArray = 0x0E, kPrimaryDepth = 0x0F,
                         kDeviceMatrix = 0x21, kDitherMatrixDataType = 0x22, kDitherOrigin = 0x23,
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
                         kUnitsPerMeasure = 0x89, kQueryKey = 0x8A, kStreamName = 0x8B,
                         kStreamDataLength = 0x8C, kErrorReport = 0x8F, kVUExtension = 0x91,
                         kVUDataLength = 0x92, kCharAngle = 0xA1, kCharCode = 0xA2,
                         kCharDataSize = 0xA3, kCharScale = 0xA4, kCharShear = 0xA5,
                         kCharSize = 0xA6, kFontHeaderLength = 0xA7, kFontName = 0xA8,
                         kFontFormat = 0xA9, kSymbolSet = 0xAA, kTextData = 0xAB,
                         kCharSubModeArray = 0xAC, kWritingMode = 0xAD, kXSpacingData = 0xAF,
                         kYSpacingData = 0xB0, kCharBoldValue = 0xB1;
}  // namespace XLAttr

// The page set-up BeginPage writes.
struct XLPageSetup {
  uint8_t orientation = 0;
  // A media size code, or a custom size in `customUnits` (0 inch, 1 mm, ...).
  bool custom = false;
  uint8_t mediaSize = 0;
  uint16_t customWidth = 0;
  uint16_t customHeight = 0;
  uint8_t customUnits = 0;
  // Optional media type name (empty: none) and media source (-1: none).
  const char* mediaType = nullptr;
  int16_t mediaSource = -1;
};

struct XLStream : GOutputBuffer {
  // The stream's own error codes (`error`). They are negative, so that none
  // is taken for a status of the class library (GStatusCodes.h, 0 and up).
  enum Error : int16_t {
    kOk = kBufferOk,
    kInitializationFailed = -1,
    kUndefinedOperator = -2,
    kUndefinedAttribute = -3,
    kOutOfMemory = kBufferOutOfMemory,
    kZeroBufferSize = kBufferZeroSize,
    kBufferOverflow = -6,
    kFlushFailed = -7,
    kNoSink = kBufferNoSink,
  };

  // The library's identification (kept in its data, written nowhere).
  static const char kIdentification[];

  int16_t errorCount = 0;

  // A new stream with a `size`-byte buffer, or null: size 0 (-5), no sink
  // (-8), no memory (-4); the reason goes to `*reason` when given.
  static XLStream* Create(int32_t size, GOutputSink* sink, uint32_t userValue,
                          int16_t* reason = nullptr);
  // Frees the buffer and the record (without flushing); the total byte count.
  static int32_t Destroy(XLStream* stream);
  // Hands the filled part of the buffer to the sink and empties the buffer.
  static void Flush(XLStream* stream);
  static const char* ErrorMessage(int16_t code);
  // 1 when `number` is an operator (attribute) of the format's tables.
  static bool IsOperator(uint8_t number);
  static bool IsAttribute(uint8_t number);

  // A fixed sequence of elements stored at once: the cursor when the stream
  // is good and `count` bytes are free, else null. The caller stores at most
  // `count` bytes from the cursor and hands their end to Commit; on null it
  // writes the elements one by one instead. Reserve never flushes, so blocks
  // break exactly where the element writers would break them.
  static uint8_t* Reserve(XLStream* s, int32_t count) {
    return s->error == 0 && s->free >= count ? s->cursor : nullptr;
  }
  static void Commit(XLStream* s, uint8_t* end) {
    const auto count = static_cast<int32_t>(end - s->cursor);
    s->cursor = end;
    s->free -= count;
    s->total += count;
  }
  // Stores into reserved room, low byte first; the end.
  static uint8_t* Store16(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    return out + 2;
  }
  static uint8_t* Store32(uint8_t* out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) *out++ = static_cast<uint8_t>(value >> shift);
    return out;
  }

  // Elements.
  static void PutOperator(XLStream* s, uint8_t number);
  static void PutAttribute(XLStream* s, uint8_t number);
  static void PutUByte(XLStream* s, uint8_t value);
  static void PutUInt16(XLStream* s, uint16_t value);
  static void PutUInt32(XLStream* s, uint32_t value);
  static void PutSInt16(XLStream* s, int16_t value);
  static void PutSInt32(XLStream* s, int32_t value);
  static void PutReal32(XLStream* s, float value);
  static void PutUByteXY(XLStream* s, uint8_t x, uint8_t y);
  static void PutUInt16XY(XLStream* s, uint16_t x, uint16_t y);
  static void PutUInt32XY(XLStream* s, uint32_t x, uint32_t y);
  static void PutSInt16XY(XLStream* s, int16_t x, int16_t y);
  static void PutSInt32XY(XLStream* s, int32_t x, int32_t y);
  static void PutReal32XY(XLStream* s, float x, float y);
  static void PutUByteBox(XLStream* s, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
  static void PutUInt16Box(XLStream* s, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
  static void PutUInt32Box(XLStream* s, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2);
  static void PutSInt16Box(XLStream* s, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  static void PutSInt32Box(XLStream* s, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  static void PutReal32Box(XLStream* s, float x1, float y1, float x2, float y2);
  // A pair or box in the given coordinate type (values converted to it).
  static void PutXY(XLStream* s, XLCoord type, double x, double y);
  static void PutBox(XLStream* s, XLCoord type, double x1, double y1, double x2, double y2);
  // Typed arrays.
  static void PutUByteArray(XLStream* s, const uint8_t* values, uint16_t count);
  // A ubyte array from 16-bit values (the low byte of each).
  static void PutUByteArrayFrom16(XLStream* s, const uint16_t* values, uint16_t count);
  static void PutUInt16Array(XLStream* s, const uint16_t* values, uint16_t count);
  static void PutUInt32Array(XLStream* s, const uint32_t* values, uint16_t count);
  static void PutSInt16Array(XLStream* s, const int16_t* values, uint16_t count);
  static void PutSInt32Array(XLStream* s, const int32_t* values, uint16_t count);
  static void PutReal32Array(XLStream* s, const float* values, uint16_t count);
  // Embedded data lengths: the short form below 256, else the long one; the
  // second always the long one.
  static void PutDataLength(XLStream* s, uint32_t length);
  static void PutDataLength32(XLStream* s, uint32_t length);
  // The long length, then the data.
  static void PutEmbeddedBytes(XLStream* s, const uint8_t* data, uint32_t length);
  static void PutEmbedded16(XLStream* s, const uint16_t* values, uint32_t count, bool bigEndian);
  static void PutEmbedded32(XLStream* s, const uint32_t* values, uint32_t count, bool bigEndian);
  // Raw data.
  static void PutRawByte(XLStream* s, uint8_t value);
  static void PutRaw16(XLStream* s, uint16_t value);
  static void PutRaw16BE(XLStream* s, uint16_t value);
  static void PutRaw32BE(XLStream* s, uint32_t value);
  static void PutRawBytes(XLStream* s, const uint8_t* data, uint32_t length);
  static void PutRaw16AsBytes(XLStream* s, const uint16_t* values, uint32_t count);
  static void PutRaw16Run(XLStream* s, const uint16_t* values, uint32_t count, bool bigEndian);
  static void PutRaw32Run(XLStream* s, const uint32_t* values, uint32_t count, bool bigEndian);

  // The stream header: ")", a blank, the format's stream identifier, ";"
  // class, ";" revision, ";Comment", the comment, a line feed.
  static void PutStreamHeader(XLStream* s, int32_t protocolClass, int32_t revision,
                              const char* comment, uint32_t commentLength);

  // Operator writers (attributes first, the operator last).
  static void BeginSession(XLStream* s, uint16_t unitsX, uint16_t unitsY, uint8_t measure);
  static void BeginSession(XLStream* s, uint16_t unitsX, uint16_t unitsY, uint8_t measure,
                           uint8_t errorReport);
  static void EndSession(XLStream* s) { PutOperator(s, XLOp::kEndSession); }
  static void OpenDataSource(XLStream* s, uint8_t sourceType, uint8_t dataOrg);
  static void CloseDataSource(XLStream* s) { PutOperator(s, XLOp::kCloseDataSource); }
  static void BeginPage(XLStream* s, const XLPageSetup& setup);
  // EndPage with copies (0: none) and media source (-1: none).
  static void EndPage(XLStream* s, uint16_t copies, int16_t mediaSource);
  static void Comment(XLStream* s, const uint8_t* text, uint16_t length);
  static void SetColorSpace(XLStream* s, uint8_t colorSpace);
  static void SetColorSpacePalette(XLStream* s, uint8_t colorSpace, uint8_t depth,
                                   const uint8_t* palette, uint16_t length);
  // Brush or pen source (operator kSetBrushSource or kSetPenSource).
  static void SetSourceGray(XLStream* s, uint8_t op, uint8_t gray);
  static void SetSourceRGB(XLStream* s, uint8_t op, uint8_t red, uint8_t green, uint8_t blue);
  static void SetSourceNull(XLStream* s, uint8_t op);
  static void SetSourcePattern(XLStream* s, uint8_t op, int16_t patternId);
  static void SetSourcePatternScaled(XLStream* s, uint8_t op, int16_t patternId, uint16_t width,
                                     uint16_t height);
  static void SetUByteOperator(XLStream* s, uint8_t attribute, uint8_t value, uint8_t op);
  static void SetPenWidth(XLStream* s, uint16_t width);
  static void SetMiterLimit(XLStream* s, uint16_t length);
  static void SetLineDash(XLStream* s, const uint16_t* dashes, uint16_t count, uint16_t offset);
  // SetLineDash without DashOffset: the dashes start at their beginning, the
  // printer's own default, and the five bytes of a zero offset are saved.
  static void SetLineDashFromStart(XLStream* s, const uint16_t* dashes, uint16_t count);
  static void SetSolidLine(XLStream* s);
  static void SetClipRectangle(XLStream* s, XLCoord type, double x1, double y1, double x2,
                               double y2, uint8_t region);
  static void SetCursor(XLStream* s, XLCoord type, double x, double y);
  static void SetPageOrigin(XLStream* s, XLCoord type, double x, double y);
  static void SetPageRotation(XLStream* s, int16_t angle);
  static void SetPageScale(XLStream* s, float x, float y);
  static void SetHalftoneDevice(XLStream* s, uint8_t matrix);
  // A path segment to one end point.
  static void LinePathTo(XLStream* s, XLCoord type, double x, double y);
  // Line or Bezier path from embedded points (`points` holds 2 x count
  // values; op is kLinePath, kLineRelPath, kBezierPath or kBezierRelPath).
  static void PathPoints(XLStream* s, uint8_t op, const int16_t* points, uint16_t count);
  static void BezierPathTo(XLStream* s, XLCoord type, double x1, double y1, double x2, double y2,
                           double x3, double y3);
  // Ellipse, EllipsePath, Rectangle, RectanglePath.
  static void BoxOperator(XLStream* s, uint8_t op, XLCoord type, double x1, double y1, double x2,
                          double y2);
  static void RoundRectangle(XLStream* s, uint8_t op, XLCoord type, double x1, double y1, double x2,
                             double y2, double width, double height);
  // ArcPath (with its direction), Chord, ChordPath, Pie, PiePath.
  static void ArcOperator(XLStream* s, uint8_t op, XLCoord type, double x1, double y1, double x2,
                          double y2, double startX, double startY, double endX, double endY,
                          uint8_t direction);
  static void BeginImage(XLStream* s, uint8_t colorMapping, uint8_t colorDepth, uint16_t width,
                         uint16_t height, uint16_t destWidth, uint16_t destHeight);
  static void ReadImage(XLStream* s, uint16_t startLine, uint16_t blockHeight,
                        uint8_t compressMode);
  static void EndImage(XLStream* s) { PutOperator(s, XLOp::kEndImage); }
  static void BeginRastPattern(XLStream* s, uint8_t colorMapping, uint8_t colorDepth,
                               uint16_t width, uint16_t height, uint16_t destWidth,
                               uint16_t destHeight, int16_t patternId, uint8_t persistence);
  static void ReadRastPattern(XLStream* s, uint16_t startLine, uint16_t blockHeight,
                              uint8_t compressMode);
  static void EndRastPattern(XLStream* s) { PutOperator(s, XLOp::kEndRastPattern); }
  // VendorUnique with code 0x6B71xxxx and a ubyte attribute 0x93.
  static void VendorUnique(XLStream* s, uint16_t code, uint8_t value);
  // One scan line: ScanLineRel with x, y and its x-pairs (2 x count values).
  static void ScanLineRel(XLStream* s, uint16_t x, uint16_t y, const uint16_t* pairs,
                          uint16_t count);
  // Run-length row encoding (the PackBits form): a literal run of c bytes
  // (1..127) is the control c - 1 and the bytes; a repeat run of c equal
  // bytes (2..127) is the control 1 - c and the byte. A row whose length is
  // not a multiple of 4 ends with a run of its pad zeros. RLERowSize gives
  // the encoded size without writing; EncodeRLERow writes the runs and
  // counts them: with a nonzero `limit`, as soon as the count would reach it
  // the count becomes 0 and the encoding stops (runs already written stay).
  static void RLERowSize(const uint8_t* row, uint32_t length, uint32_t* size);
  static void EncodeRLERow(XLStream* s, uint32_t limit, const uint8_t* row, uint32_t length,
                           uint32_t* count);

  // Text.
  static void SetFont(XLStream* s, const uint8_t* name, uint16_t nameLength, float size,
                      uint16_t symbolSet);
  // Text or TextPath with 8- or 16-bit codes and optional spacing arrays.
  static void Text(XLStream* s, uint8_t op, const uint16_t* codes, uint16_t count, bool wide,
                   const int16_t* xSpacing, const int16_t* ySpacing);
};
