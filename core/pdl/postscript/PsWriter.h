// PsWriter: the PostScript stream writer of the PostScript back end.
//
// Formats everything the back end sends into a 65536-byte buffer and hands
// the filled part to its output sink (the back end) when the buffer is full
// or on Flush. It knows nothing of commands or attributes: the back end turns
// settings into calls of the setters and calls the writers in job order.
//
// Encoding: every line ends with CR LF unless a text says otherwise. Numbers
// are followed by one space: integers in "%d"; reals in format A (" 1.5000 ",
// "-.2500 ", a sign or blank first, four truncated fraction digits) or the
// compact format B (".5000 ", "2 "). Procedure names travel as 32-bit codes
// (PsOperators.h). Image and pattern data goes as hexadecimal in lines of 78
// digits, as ASCII85, or, with TBCP on, as raw bytes where each of 0x01,
// 0x03, 0x04, 0x05, 0x11, 0x13, 0x14, 0x1B and 0x1C becomes 0x01 and the
// byte XOR 0x40.
//
// Text from outside (the title, media-type names) is made safe: control bytes
// in the title become blanks, so no CR, LF, end-of-job byte or escape ends
// the comment or the job; strings go through PsString, which escapes "(",
// ")" and "\" and writes other non-printing bytes in octal.
//
// Page-device settings accumulate as pending keys; WriteSetPageDevice writes
// and clears them. The DSC structure (header at the first page, page setup,
// page trailer, document trailer) and the procedure-set resources are
// written by the Write... members below.
//
// Errors: without a sink Flush answers 5 and drops the bytes; a number that
// cannot be formatted writes the comment "\r\n%% PSLIB error in converting
// GReal to asc\r\n" in its place and answers 6. Channel failures are the
// sink's to remember.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/GOutputSink.h"
#include "foundation/GPoint16.h"

class PsWriter {
 public:
  // A page of paths is one or two buffers: a few writes a page.
  static constexpr int32_t kBufferSize = 65536;
  static constexpr int32_t kNoSink = 5;
  static constexpr int32_t kBadNumber = 6;
  // Procedure sets: 0 "KQ_Standard_Proc", 1 "MS_Win35_Proc", 2 none.
  static constexpr int32_t kStandardProcset = 0;
  static constexpr int32_t kWin35Procset = 1;
  static constexpr int32_t kProcsetCount = 3;

  // `sink` (not owned) may be null.
  explicit PsWriter(GOutputSink* sink);
  PsWriter(const PsWriter&) = delete;
  PsWriter& operator=(const PsWriter&) = delete;
  ~PsWriter();

  // Every field back to its initial value; the buffered bytes are dropped.
  void Reset();

  // Raw output.
  int32_t Flush();
  int32_t WriteText(std::string_view text);
  int32_t WriteBytes(const void* data, size_t count);
  int32_t WriteQuotedBytes(const void* data, size_t count);
  int32_t WritePassThrough(const void* data, size_t count);
  int32_t WriteByte(uint8_t byte) { return WriteBytes(&byte, 1); }

  // Numbers, each followed by one space.
  int32_t WriteInt(int32_t value);
  int32_t WriteShort(int32_t value) { return WriteInt(static_cast<int16_t>(value)); }
  int32_t WriteUShort(int32_t value) { return WriteInt(static_cast<uint16_t>(value)); }
  int32_t WriteNumber(int32_t value) { return WriteInt(value); }
  int32_t WriteNumberArray(const int32_t* values, size_t count);
  int32_t WriteReal(double value);
  int32_t WriteRealCompact(double value);
  // The code's characters, then CR LF when `newline`, else a space.
  int32_t WriteOperator(uint32_t code, bool newline = true);

  // Data.
  int32_t WriteHex(const uint8_t* data, size_t count);
  int32_t WriteHexWords(const uint16_t* values, size_t count);
  int32_t WriteHexBytes(const uint8_t* data, size_t count);
  int32_t WriteHexToken(const uint8_t* data, size_t count);
  int32_t WriteAscii85(const uint8_t* data, size_t count, bool final);
  int32_t BeginData(bool open);
  int32_t WriteData(const uint8_t* data, size_t count);
  int32_t EndData(int32_t filterEnd, bool close);
  int32_t GetHexColumn() const { return hexColumn_; }
  void SetHexColumn(int32_t column) { hexColumn_ = column; }
  bool IsInData() const { return inData_; }

  // Document structure.
  void SetTitle(std::string_view title);
  const std::string& GetTitle() const { return title_; }
  int32_t WriteDocumentHeader(bool endOfJobFirst);
  int32_t WritePageSetup();
  int32_t WritePageTrailer();
  int32_t WriteDocumentTrailer(bool endOfJobLast);
  // Number 2 writes procedure set 0 again even when it was written.
  int32_t WriteProcsetResource(int32_t number);
  int32_t BeginProcset(int32_t number);
  int32_t EndProcset(int32_t number);
  // 0 and the name for 0 and 1; 0 and "" for 2; 4 and "" above.
  int32_t GetProcsetName(int32_t number, std::string* name) const;
  uint32_t GetWrittenProcsets() const { return writtenMask_; }
  uint32_t GetBegunProcsets() const { return begunMask_; }
  int32_t GetPageCounter() const { return pageCounter_; }

  // Page-device and setup settings.
  void SetDeferredMediaSelection(int32_t value);
  void SetResolution(int16_t x, int16_t y);
  void SetPreRenderingEnhance(int16_t value);
  void SetOrientation(uint8_t orientation);
  void SetPageSize(int16_t width, int16_t height);
  void SetMediaType(std::string_view name);
  void SetManualFeed(int32_t value);
  void SetMediaPosition(int16_t code);
  void SetNumCopies(int16_t copies);
  void SetCollate(int32_t value);
  void SetDuplex(int16_t value);
  void SetPostRenderingEnhance(int16_t value);
  void SetEconoMode(int16_t value);
  void SetExtendedPrintArea(int32_t value);
  void SetErrorHandler(int32_t value);
  void SetDefaultRendering(int32_t value);
  void SetScreenAngle(int16_t tenths) { screenAngle_ = tenths; }
  void SetScreenFrequency(int16_t tenths) { screenFrequency_ = tenths; }
  void SetMirror(int32_t value) { mirror_ = value; }
  void SetNegative(int32_t value) { negative_ = value; }
  void SetTbcp(int32_t value) { tbcp_ = value; }
  void SetAscii85(int32_t value) { ascii85_ = value; }
  void SetColorModel(int32_t cmyk) { colorModel_ = cmyk; }
  void SetSetupLine1(std::string_view text);
  void SetSetupLine2(std::string_view text);
  // Colour-map and halftone line for each of the three object kinds.
  void SetColorAdjustments(const std::string (&lines)[6]);
  void SetDataLength(uint32_t length) { dataLength_ = length; }
  void SetJobTimeout(int32_t seconds);
  void SetWaitTimeout(int32_t seconds);
  int32_t IsTbcp() const { return tbcp_; }
  int32_t IsAscii85() const { return ascii85_; }
  uint8_t GetOrientation() const { return orientation_; }
  int16_t GetPageWidth() const { return pageWidth_; }
  int16_t GetPageHeight() const { return pageHeight_; }

  int32_t WriteSetPageDevice();
  int32_t WriteDefaultRendering();

  // Operator emitters: calls of the procedure set's procedures.
  int32_t WriteArc(int32_t direction, int16_t sx, int16_t sy, int16_t ex, int16_t ey, int16_t l,
                   int16_t t, int16_t r, int16_t b);
  int32_t WriteChord(int16_t sx, int16_t sy, int16_t ex, int16_t ey, int16_t l, int16_t t,
                     int16_t r, int16_t b);
  int32_t WritePie(int16_t sx, int16_t sy, int16_t ex, int16_t ey, int16_t l, int16_t t, int16_t r,
                   int16_t b);
  int32_t WriteEllipse(int16_t l, int16_t t, int16_t r, int16_t b);
  int32_t WriteRectangle(int16_t l, int16_t t, int16_t r, int16_t b, bool paint);
  int32_t WriteRoundedRectangle(int16_t l, int16_t t, int16_t r, int16_t b, int16_t cw, int16_t ch);
  int32_t WriteMoveLine(int16_t x, int16_t y);
  int32_t WriteLineCount(uint32_t count);
  int32_t WriteBezierCount(uint32_t count);
  int32_t WritePoint(int16_t x, int16_t y);
  // The points as "x y " pairs, CR LF after every `perLine` (at least 1) of
  // them and after the last.
  int32_t WritePoints(const GPoint16* points, uint32_t count, uint32_t perLine);
  int32_t WriteClosePath() { return WriteOperator(PsOpClosePath()); }
  int32_t WriteNewPath() { return WriteOperator(PsOpNewPath()); }
  int32_t WritePaint() { return WriteOperator(PsOpPaint()); }
  int32_t WriteScanLineStart(int16_t x, int16_t y, uint32_t count);
  int32_t WriteScanLineMark();
  int32_t WriteBrushGray(uint8_t gray);
  int32_t WritePenGray(uint8_t gray);
  int32_t WriteBrushRgb(uint8_t r, uint8_t g, uint8_t b);
  int32_t WritePenRgb(uint8_t r, uint8_t g, uint8_t b);
  int32_t WriteBrushPattern();
  int32_t WritePenPattern(int32_t id);
  int32_t WriteNullBrush();
  int32_t WriteNullPen();
  int32_t WriteLineWidth(int32_t width);
  int32_t WriteDash(const int32_t* lengths, size_t count);
  int32_t WriteSolidLine();
  int32_t WriteCap(int32_t cap);
  int32_t WriteJoin(int32_t join);
  int32_t WriteMiterLimit(int32_t limit);
  int32_t WriteFillMode(int32_t mode);
  int32_t WriteClipMode(int32_t mode);
  int32_t WriteTransparency(int32_t value);
  int32_t WriteRop(uint16_t code);
  int32_t WriteClipRectangle(int32_t region, int16_t l, int16_t t, int16_t r, int16_t b);
  int32_t WriteClipPath(int32_t region);
  int32_t WriteInitClip();
  int32_t WriteColorSpace(int32_t rgb);
  int32_t WritePalette(int32_t colorSpace, int32_t depth, const uint8_t* palette, size_t count);
  int32_t WriteImageHeader(int32_t mapping, int32_t bits, int32_t sw, int32_t sh, int32_t dw,
                           int32_t dh);
  int32_t WritePatternHeader(int32_t mapping, int32_t bits, int32_t transparent, int32_t sw,
                             int32_t sh, int32_t dw, int32_t dh);
  int32_t WriteImageData(int32_t start, int32_t rows, int32_t comp);
  int32_t WritePatternData(int32_t start, int32_t rows, int32_t comp);
  int32_t WriteImageEnd();
  int32_t WritePatternEnd();
  int32_t WriteShowPage();
  int32_t WriteTranslate(int32_t tx, int32_t ty);
  int32_t WriteRotate(double angle);
  int32_t WriteScale(double sx, double sy);
  // The device coordinate system of a page: dots, origin top left, y down.
  int32_t WritePageTransform(int16_t xResolution, int16_t yResolution);
  uint16_t GetLastRop() const { return lastRop_; }

  // The bytes buffered and not yet handed to the sink.
  std::string_view Buffered() const;
  // Bytes written since the writer was made: handed to the sink or
  // buffered. Two equal positions mean nothing was written in between.
  uint64_t Position() const { return flushed_ + static_cast<uint64_t>(buffer_.Used()); }

 private:
  static uint32_t PsOpClosePath();
  static uint32_t PsOpNewPath();
  static uint32_t PsOpPaint();
  // The decoder number the data-reading procedures are told: 0 raw (TBCP),
  // 2 ASCII85, 1 hexadecimal.
  int32_t Decoder() const;
  int32_t WriteBadNumber();
  // Moves the cursor to `end`, which the caller wrote up to inside the
  // buffer's free part.
  void Advance(char* end) {
    const auto length = static_cast<int32_t>(end - reinterpret_cast<char*>(buffer_.cursor));
    buffer_.cursor += length;
    buffer_.free -= length;
    buffer_.total += length;
  }
  void WriteAscii85Group(uint32_t value, int32_t characters);
  void Ascii85Char(char c);
  void FlushAscii85Block();

  uint64_t flushed_ = 0;
  // ASCII85 characters not yet written (WriteAscii85 empties it before it
  // returns).
  char a85Block_[1024] = {};
  size_t a85BlockUsed_ = 0;
  uint32_t writtenMask_ = 0;
  uint32_t begunMask_ = 0;
  int32_t procsetStack_[3] = {0, 0, 0};
  int32_t procsetDepth_ = 0;
  uint32_t dataLength_ = 0;
  uint8_t lastComponents_[3] = {0, 0, 0};
  int16_t screenFrequency_ = 1060;
  int16_t screenAngle_ = 450;
  int32_t defaultRenderingPending_ = 0;
  int32_t defaultRendering_ = 0;
  int32_t mirror_ = 0;
  int32_t negative_ = 0;
  int32_t tbcp_ = 0;
  int32_t ascii85_ = 0;
  int32_t colorAdjustmentsPending_ = 0;
  std::string colorAdjustments_[6];
  int32_t setupLine1Pending_ = 0;
  std::string setupLine1_;
  int32_t setupLine2Pending_ = 0;
  std::string setupLine2_;
  int32_t colorModel_ = 0;

  uint8_t* storage_ = nullptr;
  GOutputBuffer buffer_;
  GOutputSink* sink_ = nullptr;
  int32_t pageCounter_ = 0;
  int32_t hexColumn_ = 0;
  std::string title_;

  // Page-device keys: pending flags and values.
  enum Key : uint32_t {
    kDeferredMediaSelection = 1u << 0,
    kHWResolution = 1u << 1,
    kPreRenderingEnhance = 1u << 2,
    kPageSize = 1u << 3,
    kMediaType = 1u << 4,
    kManualFeed = 1u << 5,
    kMediaPosition = 1u << 6,
    kNumCopies = 1u << 7,
    kCollate = 1u << 8,
    kDuplex = 1u << 9,
    kPostRenderingEnhance = 1u << 10,
    kEconoMode = 1u << 11,
    kExtendedPrintArea = 1u << 12,
  };
  void Mark(uint32_t key) {
    pendingKeys_ |= key;
    pageDevicePending_ = 1;
  }
  int32_t pageDevicePending_ = 0;
  uint32_t pendingKeys_ = 0;
  int32_t deferredMediaSelection_ = 0;
  int16_t xResolution_ = 0;
  int16_t yResolution_ = 0;
  int16_t preRenderingEnhance_ = 0;
  int16_t pageWidth_ = 0;
  int16_t pageHeight_ = 0;
  uint8_t orientation_ = 0;
  std::string mediaType_;
  int32_t manualFeed_ = 0;
  int16_t mediaPosition_ = 0;
  int16_t numCopies_ = 0;
  int32_t collate_ = 0;
  int16_t duplex_ = 0;
  int16_t postRenderingEnhance_ = 0;
  int16_t econoMode_ = 0;
  int32_t extendedPrintArea_ = 0;

  int32_t errorHandler_ = 0;
  int32_t languageLevelCheckPending_ = 0;
  int32_t jobTimeoutPending_ = 0;
  int32_t jobTimeout_ = 0;
  int32_t waitTimeoutPending_ = 0;
  int32_t waitTimeout_ = 0;
  uint16_t lastRop_ = 0;

  int32_t a85Pending_ = 0;
  uint32_t a85Accumulator_ = 0;
  int32_t a85Column_ = 0;
  bool inData_ = false;
};

// `text` as a PostScript string literal: "(" ... ")", with "(", ")" and "\"
// escaped and bytes outside 0x20..0x7E written as three octal digits.
std::string PsString(std::string_view text);

// The procedure-set bodies and the error handler (PsProcsets.cpp).
std::string_view PsProcsetBody(int32_t number);
std::string_view PsErrorHandlerBody();
