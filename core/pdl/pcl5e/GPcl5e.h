// GPcl5e: the PCL 5e back end with its GL/2 vector mode.
//
// The last stage of a printer's device chain when the printer speaks PCL 5e.
// Every command it writes comes from a command template (PclTemplateWriter;
// the back end's own are the named rows of PclCommands.h) run into one
// PclStream with an 8192-byte buffer whose sink is the back end itself, so a
// failed channel write is reported once, by the device operation during
// which it happened (each returns TakePendingStatus).
//
// Per document: printer reset, unit of measure and raster resolution at the
// job's resolution. Per page: orientation (always), paper source (when it
// changed), media type (when it changed), page size (when the paper
// changed; a custom size also gets the custom paper commands), top margin 0
// and the cursor at the pattern reference point; the page ends with the copy
// count and a form feed.
//
// Drawing goes through the GL/2 vector mode (GPcl5eVector.cpp), entered
// lazily and left by every command that needs the PCL cursor. The printer's
// settings that follow the job's (transparency, logical operation, input
// window) are tracked as pending bits and written in whichever language is
// entered next.
//
// Colour (GPcl5eColor.cpp): per medium the job chooses colour, grey or
// monochrome; pens and brushes are written lazily as GL/2 pen colours or
// PCL palette entries, and in monochrome as shades or downloaded dither
// patterns kept in a GPclPatternCache. Raster (GPcl5eRaster.cpp):
// monochrome rows in compression mode 2 at device size, colour and grey
// rows in mode 5 scaled by the printer, in blocks of at most 32,512 bytes.
//
// Persisted form after the device base: version word 1, int16 brush value,
// the device base's output state (pending status, int32 channel good, x and
// y resolution, each 16-bit one read unsigned), int32 colour mode and colour
// capability. Restoring rebuilds the stream and the font bookkeeping.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/GCountedPtr.h"
#include "foundation/GPoint16.h"
#include "pdl/GPdlDeviceBase.h"
#include "pdl/pcl5e/PclTemplateWriter.h"
#include "rw/RWCString.h"

class GBitmap;
class GClipBase;
class GDeviceFontDescription;
class GDownloadedFontBase;
class GFontBase;
class GPcl5eDownloadedFont;
class GScaledFont;
class GTTFont;
class GTextEscapements;
class GTextString;
struct FontDescription;
struct GGlyphMetrics;
class GColorMap;
class GHalftone;
class GMedia;
class GPaletteTable;
class GPclPatternCache;
class GPen;
class GRasterGraphic;
class GRect16;
class GPcl5eCodeAllocator;
class GPcl5eFontCache;
class GPointListGraphicBase;
struct PclStream;

class GPcl5e final : public GPdlDeviceBase {
  G_DECLARE_COLLECTABLE(GPcl5e)

 public:
  static constexpr RWClassID kClassId = ClassId::GPcl5e;
  static constexpr int32_t kVersion = 1;
  static constexpr int32_t kStreamBufferSize = 8192;
  // The pass-through kind this back end takes.
  static constexpr uint16_t kPassThroughKind = 788;

  // Bits of the pending masks.
  static constexpr uint32_t kPendingSourceTransparency = 1;
  static constexpr uint32_t kPendingPatternTransparency = 2;
  static constexpr uint32_t kPendingLogicalOperation = 4;
  static constexpr uint32_t kPendingInputWindow = 8;

  // Bits of the paint mask.
  static constexpr uint32_t kPaintPen = 1;
  static constexpr uint32_t kPaintBrush = 2;

  // Bits of the polygon flags.
  static constexpr uint8_t kPolygonFigure = 1;
  static constexpr uint8_t kPolygonMode = 2;

  // Paint kinds of the pen and the brush.
  static constexpr int32_t kPaintColor = 0;
  static constexpr int32_t kPaintDevicePattern = 1;
  static constexpr int32_t kPaintOtherPattern = 2;
  static constexpr int32_t kPaintNone = 3;

  // Object types of the object-type command; kObjectNone: none written.
  static constexpr int32_t kObjectText = 1;
  static constexpr int32_t kObjectVector = 2;
  static constexpr int32_t kObjectRaster = 3;
  static constexpr int32_t kObjectNone = 10;

  // Colour modes.
  static constexpr int32_t kColorModeGrey = 0;
  static constexpr int32_t kColorModeColor = 1;
  static constexpr int32_t kColorModeMonochrome = 2;

  // The raster writer's block: rows gather in it while it holds less than
  // kRasterBlockLimit bytes less a row.
  static constexpr uint32_t kRasterBlockSize = 32528;
  static constexpr uint32_t kRasterBlockLimit = 32512;
  // The largest count a PCL data command announces.
  static constexpr uint32_t kMaxDataCount = 32767;

  // Clip kinds.
  static constexpr int32_t kClipPage = 0;
  static constexpr int32_t kClipOneRectangle = 1;
  static constexpr int32_t kClipRectangles = 2;

  GPcl5e();
  GPcl5e(const RWCString& name, GState* state, GConfiguration* configuration,
         const int32_t& attributeId, int32_t addOnListId, int32_t addOnKind, int32_t addOnMode);
  GPcl5e(const GPcl5e& other);
  GPcl5e& operator=(const GPcl5e& other);
  ~GPcl5e() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GPdlDeviceBase::restoreGuts;
  using GPdlDeviceBase::saveGuts;
  // True for 788 and the device base's IDs.
  int IsKindOf(RWClassID classId) const override;
  // The device base's equality and equal brush value, colour mode and colour
  // capability.
  int IsSame(const GObjectBase& other) const override;
  // Applies itself through the target's back-end operation.
  int16_t ApplyTo(GPeripheralBase* device) override;

  void ConfigurationChanged(GPeripheralBase* source) override;
  // The composite reset, then every field back to its construction value
  // and new font bookkeeping.
  void Reset() override;

  int16_t PlayDocumentStart(GDocumentStart* command) override;
  int16_t PlayDocumentEnd(GDocumentEnd* command) override;
  int16_t PlayPageStart(GPageStart* command) override;
  int16_t PlayPageEnd(GPageEnd* command) override;
  int16_t PlayJobAbort(GJobAbort* command) override;
  int16_t PlayPassThrough(GPassThroughCommand* command) override;

  // Drawing primitives (GPcl5eDrawing.cpp): each enters the vector mode,
  // moves the pen, opens or continues the polygon bracket and writes the
  // outline, so the figure is filled and edged with the current paints.
  int16_t PlayArc(GArcGraphic* command) override;
  int16_t PlayChord(GChordGraphic* command) override;
  int16_t PlayEllipse(GEllipseGraphic* command) override;
  int16_t PlayPath(GPathGraphic* command) override;
  int16_t PlayPie(GPieGraphic* command) override;
  int16_t PlayPolyBezier(GPolyBezierGraphic* command) override;
  int16_t PlayPolyBezierTo(GPolyBezierToGraphic* command) override;
  int16_t PlayPolyLine(GPolyLineGraphic* command) override;
  int16_t PlayPolyLineTo(GPolyLineToGraphic* command) override;
  int16_t PlayPolygon(GPolygonGraphic* command) override;
  int16_t PlayRectangle(GRectangleGraphic* command) override;
  int16_t PlayRoundedRectangle(GRoundedRectangleGraphic* command) override;
  int16_t PlayStartScanLine(GStartScanLine* command) override;
  int16_t PlayScanLine(GScanLineGraphic* command) override;
  int16_t PlayEndScanLine(GEndScanLine* command) override;

  // Integer trigonometry in tenths of a degree, full scale 32768: the sine
  // interpolated in a table of whole degrees, and the angle of a device
  // vector (y down) counter-clockwise from the x axis, 0..3599.
  static int32_t Sine(int32_t angle);
  static int32_t Cosine(int32_t angle);
  static int32_t Angle(int32_t dx, int32_t dy);
  // The elliptical arc of `box` from `start` to `end` (a full ellipse when
  // they coincide) as cubic Bezier points: a first point and three per
  // segment of at most 90 degrees, at most kArcPointCapacity. With
  // direction 0 the arc runs from `end` to `start`; with 1 the points come
  // reversed. The count.
  static constexpr uint32_t kArcPointCapacity = 50;
  static uint32_t ArcToBezier(const GRect16& box, const GPoint16& start, const GPoint16& end,
                              int32_t direction, GPoint16* points);

  // The text transform: scale (0 read as 1), the offset moved to the
  // medium's corner for the rotation, and the rotation.
  struct TextTransform {
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t rotation = 0;
  };
  TextTransform GetTextTransform();

  // Fonts (GPcl5eFonts.cpp) and text (GPcl5eText.cpp).
  // Prints a text with a resident font or a bitmap or TrueType soft font,
  // downloading the header and the characters the printer lacks.
  int16_t PlayTextString(GTextStringGraphic* command) override;
  // Nothing: downloaded fonts go with their records.
  void RemoveDownloadedFont(const RWCString& fontName) override;
  // Deletes the downloaded font with PCL font ID `fontId` from the printer;
  // called by a PCL 5e download record's Release. A selected font of that
  // ID is forgotten.
  void DeleteFont(int32_t fontId);
  // The driver's questions before it realizes a font: 128 when this back
  // end cannot print it (without the text option: multi-byte charsets,
  // simulated bold or italic, codes past 255 without a resident match), 8
  // or 72 for a resident match, else the soft-font kinds.
  int32_t FindDeviceFont(const FontDescription& description, int32_t mode, int32_t coverageKind,
                         const RWCString** coverage, int32_t italic, int32_t weight,
                         const GDeviceFontDescription** match) override;
  int32_t QueryFontSupport(GFontBase* font) override;
  // The PCL symbol-set value (number x 32 + letter - 64) of an encoding.
  static int32_t SymbolSetFor(int32_t encoding);
  // The encoding a new soft font is made for: download codes for the
  // multi-byte encodings and glyph indexes.
  static int32_t DownloadEncodingFor(int32_t encoding);
  // The font header's stroke weight (-5 .. 5) of a weight.
  static int8_t StrokeWeight(int32_t weight);
  // The byte that makes the covered bytes sum to 0 modulo 256.
  static uint8_t HeaderChecksum(const uint8_t* bytes, size_t count);
  // The sum of a table as big-endian 32-bit words, the last one padded.
  static uint32_t TableChecksum(const uint8_t* table, uint32_t length);
  // 1 when the resident font `device` prints `description`: the whole face
  // name, weight, style and charset, and for a fixed-size font the height
  // at scale 1.
  static int32_t MatchDeviceFont(const GDeviceFontDescription& device,
                                 const FontDescription& description);
  GDownloadedFontBase* FindResidentFont(GFontBase* font);
  GDownloadedFontBase* CreateDownloadedFont(GFontBase* font, int32_t encoding);
  // The bitmap font header (format 20, or 16 with the text option) of a
  // font with `description` under `pclFontId`.
  std::vector<uint8_t> FillBitmapHeader(const FontDescription& description,
                                        int32_t pclFontId) const;
  // The same in format 16 (`wide`) or 20.
  std::vector<uint8_t> FillBitmapHeader(const FontDescription& description, int32_t pclFontId,
                                        bool wide) const;
  void DownloadBitmapFontHeader(GScaledFont& font);
  void DownloadBitmapChars(GScaledFont& font, const GTextString& text, const GTextString& codes);
  // Writes one bitmap character (a 16-byte format-4 descriptor and `size`
  // bitmap bytes) under `code`: in one command while it fits, else in
  // continuation blocks. Its delta X is `deltaX` quarter dots, or 4 x its
  // width when that is negative. The bytes it takes.
  uint32_t WriteBitmapChar(uint16_t code, const GGlyphMetrics& metrics, const uint8_t* data,
                           uint32_t size, int32_t deltaX = -1);
  // 0 (nothing sent) when the font lacks a required table or, without the
  // text option, its tables overflow a 16-bit segment size.
  int32_t DownloadTrueTypeFontHeader(GTTFont* font);
  void DownloadInitialTrueTypeChars(GTTFont* font);
  void DownloadTrueTypeChars(GTTFont* font, const GTextString& text, const GTextString& codes);
  uint32_t DownloadTrueTypeGlyph(GTTFont* font, GDownloadedFontBase& record, uint32_t glyph,
                                 uint16_t code);
  // The glyph of `code` in the font's (3, 1) or else (1, 0) character map,
  // read inside the table; 0 when none.
  static uint16_t GlyphForCode(GTTFont* font, uint16_t code);
  static uint16_t GetSpaceAdvance(GTTFont* font);
  // The "GT" segment's size: offset table, directory and padded tables.
  static uint64_t TrueTypeTablesSize(GTTFont* font);

  void SelectDeviceFont(GFontBase* font, const GDeviceFontDescription& device,
                        int32_t symbolSetEncoding);
  void SelectTrueTypeFont(GFontBase* font, GPcl5eDownloadedFont& record, int32_t downloadId);
  void SelectBitmapFont(GScaledFont& font, GPcl5eDownloadedFont& record, int32_t downloadId);
  void SelectFontById(int32_t id);
  void SetTextPath(int32_t value);
  void SetTextDirection(float rotation);
  void WriteText(GDownloadedFontBase& record, const GPoint16& start, const GTextString& text,
                 const GTextEscapements* escapements, const FontDescription& metrics,
                 int32_t unconverted);

  // Graphics text (GPcl5eGraphicsText.cpp): the road for fonts that cannot
  // go as fonts without the text option. Each character is downloaded into a
  // bitmap font of 256 download codes (one PCL font per block) and printed
  // in PCL mode when the text area holds it whole, as a vector-mode label
  // (clipped by the input window) when the area cuts it, and not at all,
  // nor downloaded, when it lies outside.
  int16_t DrawTextAsGraphics(GTextStringGraphic* command);
  // True when `font` goes by graphics text: without the text option, a font
  // with codes past 255 that is not a device font, simulated bold or
  // italic, or a TrueType-only font whose tables a 16-bit segment size
  // cannot carry.
  bool NeedsGraphicsText(GFontBase* font) const;
  // The text area in device dots: the page's imageable area (less the
  // imageable origin's x, `originX`), narrowed to a rectangle clip whose
  // left edge moves `leftAllowance` text units further left. With
  // `rotated` the clip's own bounds stand as the area, untransformed.
  struct TextArea {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t originX = 0;
  };
  TextArea GetTextClipArea(const TextTransform& transform, int32_t leftAllowance = 0,
                           bool rotated = false);
  // Where a glyph at device (x, y) lies against `area`.
  static constexpr int32_t kGlyphInside = 0;
  static constexpr int32_t kGlyphCut = 1;
  static constexpr int32_t kGlyphOutside = 2;
  static int32_t ClassifyGlyph(GFontBase* font, uint16_t character, const TextTransform& transform,
                               int32_t x, int32_t y, const TextArea& area);
  // The 68-byte format-20 header of a block font.
  std::vector<uint8_t> FillBlockFontHeader(const FontDescription& description,
                                           int32_t blockFontId) const;
  void DownloadBlockFontHeader(GScaledFont& font, GDownloadedFontBase& record, int32_t blockFontId);
  // `character`'s glyph under the low byte of `code`, with `advance` dots
  // as its delta X (4 x its width when `advance` is negative), noted in the
  // record; a glyph without a bitmap leaves the code not downloaded.
  void DownloadBlockChar(GScaledFont& font, GPcl5eDownloadedFont& record, uint16_t character,
                         uint16_t code, int32_t blockFontId, int32_t advance);
  void SelectBlockFont(GScaledFont& font, int32_t blockFontId);
  // Writes the low bytes of block characters that print one after another
  // with no command between them: as they are, or, when one falls below 32
  // (which the printer would take as a control code), all of them in one
  // transparent-print block.
  void WriteBlockChars(const std::vector<uint8_t>& run);
  // After a character printed at device x, its delta X has moved the
  // printer's cursor: the x shadow follows it (advance in dots) when that
  // lands inside `right`, else the shadow is made invalid so the next
  // character is placed afresh.
  void FollowCursor(int32_t x, int32_t advance, int32_t right);
  // The label of `code`'s low byte in block font `blockFontId` at (x, y),
  // the command's own coordinates.
  void WriteGlyphLabel(int32_t x, int32_t y, uint16_t code, int32_t blockFontId);

  // The printer's font as this back end last selected it.
  struct FontState {
    RWCString name;
    int32_t id = 0;
    float height = 0.0f;
    int32_t symbolSet = 0;
    float rotation = 0.0f;
    int32_t vertical = 0;
  };
  const FontState& GetFontState() const { return fontState_; }
  int16_t SetPenRasterPaint(GRasterPaint* paint) override;
  int16_t SetPenColor(GColorPaint* paint) override;
  int16_t SetBrushRasterPaint(GRasterPaint* paint) override;
  int16_t SetBrushColor(GColorPaint* paint) override;
  // 1 when `text` holds the escape byte.
  int HasReservedCharacter(const RWCString& text) override;
  // 0: the input window holds one rectangle; a clip region comes as its
  // rectangles, and each figure is drawn once through each.
  int CanClipToPath() const override { return 0; }

  // Colour (GPcl5eColor.cpp).
  // Chooses the colour mode from the job and, in colour and grey, writes
  // the printer's colour treatment for the nine object types.
  void SetUpColor();
  // The object-type command, in colour and grey mode when the type changed.
  void SetObjectType(int32_t type);
  // Writes the pen (`which` 1) or brush (2) paint of `colorKind`; the
  // raster variant writes a solid colour's object type only around a
  // change and restores the one before.
  void ApplyPaint(int32_t colorKind, int32_t which, int32_t rasterVariant);
  void SelectPen(int32_t pen);
  void SetFillType(int32_t type);
  // The pattern ID of the grey-level pattern for (red, green, blue),
  // downloading it when no cached one covers its grey; 0 without a cache.
  int32_t GetGreyPattern(uint8_t red, uint8_t green, uint8_t blue);
  GPclPatternCache* GetPatternCache() const { return patternCache_.get(); }

  // Raster (GPcl5eRaster.cpp).
  // Writes `bitmap`'s `source` into `destination` (device dots) as raster
  // graphics, or with `pattern` as user-defined pattern `patternId`. A
  // status: 0, or kInvalidParameter for rows longer than a PCL data block.
  int16_t WriteRaster(const GBitmap& bitmap, const GRect16& source, const GRect16& destination,
                      int32_t pattern, int32_t patternId, int32_t preScaled);
  // Downloads `paint`'s bitmap as pattern `patternId`: 0 without a bitmap,
  // else 1 with `objectType` the object type last written.
  int32_t DownloadRasterPattern(GRasterPaint* paint, int32_t patternId, uint8_t* objectType);
  // The palette for raster rows of `bits` per pixel (null: none).
  void SetRasterPalette(const GPaletteTable* palette, uint32_t bits, int32_t pattern);
  using Rgb = std::array<uint8_t, 3>;
  // Writes `colors` as palette entries 0 .. 2^bits - 1 (black past its
  // end) unless they are the palette last written for `objectType`.
  void WritePalette(uint32_t bits, int32_t objectType, const std::vector<Rgb>& colors);

  // Reads the device options from capability set 136 of configuration
  // attribute 112: bit 0 sets the text option (never clears it), bit 2 is
  // logical operations enabled, bit 1 pixel placement grid-centred.
  void ReadDeviceOptions();

  // Moves the PCL cursor to the device point (x, y), leaving the vector
  // mode: dots from the printable area's top-left corner, as every drawing
  // command gives them, written as the point on the PCL logical page. A
  // coordinate equal to its shadow (kept in device dots) is not written
  // unless forced.
  void MoveCursor(int16_t x, int16_t y, bool forceX, bool forceY);
  // MoveCursor to (x, y) dots of the PCL logical page itself (from its left
  // edge and the top of the paper).
  void MoveLogicalCursor(int16_t x, int16_t y, bool forceX, bool forceY);
  // Where device x 0 lies on the PCL logical page, in dots: the printable
  // area's left edge minus the logical page's left edge. Negative when the
  // printable area begins left of the logical page; the PCL cursor cannot
  // reach that strip, so text and raster there are placed at its edge.
  int32_t GetLogicalOriginX() const { return logicalOriginX_; }
  // Device x (dots) of the picture frame's left edge: 0, or the width of
  // the strip left of the logical page.
  int32_t FrameLeft() const { return logicalOriginX_ < 0 ? -logicalOriginX_ : 0; }
  // The device x range the PCL cursor reaches: the logical page's width from
  // FrameLeft. Text and raster outside it are clipped there, as the other
  // languages clip at the printable area.
  int32_t ReachableLeft() const { return FrameLeft(); }
  int32_t ReachableRight() const { return logicalWidth_ - logicalOriginX_; }

  // The vector mode (GPcl5eVector.cpp).
  // Enters the vector mode (setting it up on the first entry of a page) and
  // writes the pending vector settings in `mask`.
  void EnterVectorMode(uint32_t mask);
  // Leaves the vector mode and writes the pending PCL settings in `mask`;
  // with `resetSetUp` the next entry sets the mode up again.
  void LeaveVectorMode(uint32_t mask, bool resetSetUp = false);
  // 0 PCL, 1 vector: leaves or enters with an empty mask when it differs.
  void SetLanguageMode(int32_t mode);
  // Makes the printer's pattern (source) transparency `value` (1 =
  // transparent) without changing the tracked setting.
  void SetPatternTransparency(int32_t value);
  void SetSourceTransparency(int32_t value);
  // Writes the pen width (dots; 0 and 1 are drawn two dots wide) when it
  // changed.
  void SetPenWidth(int16_t width);
  // Writes the rotation (0, 90, 180, 270) when it changed.
  void SetRotation(int16_t angle);
  // Selects the pen (`which` 1) or brush (2) paint for a figure (or, in
  // the raster variant, for a raster graphic).
  void SelectPaint(int32_t colorKind, int32_t which, int32_t rasterVariant = 0);
  // The polygon bracket around every closed figure and path.
  void NextSubpath();
  void BeginFigure(bool fill);
  void PaintPolygon();
  void EndFigure(uint8_t savedFlags);

  // Shadows and settings, for the tests and the other parts of the back end.
  PclStream* GetStream() const { return stream_; }
  PclTemplateWriter& GetWriter() { return writer_; }
  int32_t IsInVectorMode() const { return inVectorMode_; }
  int16_t GetPageCounter() const { return pageCounter_; }
  int32_t GetColorMode() const { return colorMode_; }
  int32_t GetTextOption() const { return textOption_; }
  int32_t AreLogicalOperationsEnabled() const { return logicalOperations_; }
  int32_t IsPixelPlacementCentred() const { return pixelPlacement_; }
  uint32_t GetPclPending() const { return pclPending_; }
  uint32_t GetVectorPending() const { return vectorPending_; }
  uint32_t GetPaintMask() const { return paintMask_; }
  int32_t GetClipKind() const { return clipKind_; }
  GPcl5eFontCache* GetFontCache() const { return fontCache_.get(); }
  GPcl5eCodeAllocator* GetCodeAllocator() const { return codeAllocator_.get(); }

 protected:
  friend class GPclPatternCache;
  // PCL raster is not clipped by the printer: a clip of several rectangles
  // places it once a rectangle, and an overhanging transfer is trimmed.
  RasterChoices GetRasterChoices() const override;
  // The raster hooks (the base works out the visible piece).
  bool StartRaster() override;
  RasterFrame StartRasterPiece(const GRasterGraphic& command) override;
  int16_t WriteRasterPiece(const GRasterGraphic& command, const RasterPiece& piece) override;
  // Runs `text` as a template with the registers as they are.
  void Run(const char* text) { writer_.Write(text); }
  // Sets register `name` and returns the writer, for chains of Set calls.
  PclTemplateWriter& Reg(char name, int32_t value) {
    writer_.Set(name, value);
    return writer_;
  }
  // The attribute prologue: a null attribute is skipped, but for the no
  // brush, no pen and page clip (handed on); the changed flag is cleared,
  // but for the enumeration (the device's answer, flags kept); the vector
  // mode is entered first for the cap, joint and miter limit only. Nothing
  // waits for the stream.
  AttributePrologue PrologueFor(AttributeKind kind) const override;
  void EnterDrawingMode() override;
  int16_t AttributeStatus() override;

 private:
  void CreateStream();
  void CreateFontBookkeeping();
  // The per-job fields back to their construction values.
  void ResetFields();
  void ResetPageShadows();
  void ResetColorShadows();
  void WriteMedium(GMedia* media, int32_t orientationDegrees);
  void WriteCustomPaper(const GMedia& media, int32_t orientationIndex);
  void SetOrientation(int32_t index);
  // The imageable origin's x of the current medium and the dither matrix's
  // width (1 when no matrix).
  int32_t DitherWidth() const;
  GMedia* CurrentMedia() const;
  void ReleaseSavedPolygon() {
    savedPolygonPoints_.clear();
    hasSavedPolygon_ = 0;
  }
  // 1 when the driver context's model prints colour.
  int32_t ReadColorCapability() const;
  // The brush's solid colour: the set colour, else the shadow's.
  Rgb BrushColor() const;
  void ResetFontState();
  int32_t NextUseStamp();
  // Evicts the oldest fonts until `bytes` of printer memory are free or
  // none is left to evict.
  void MakeRoom(int64_t bytes);
  struct TrueTypeEntry {
    const char* tag;
    uint32_t index;
    uint32_t length;
  };
  static std::vector<TrueTypeEntry> TrueTypeDirectory(GTTFont* font);
  // A pen's paint, width and paint-mask bit.
  void TakePen(GPen& pen);
  void SetClipRectangle(const GRect16& rectangle);
  static constexpr int32_t kFigureArc = 0;
  static constexpr int32_t kFigureChord = 1;
  static constexpr int32_t kFigureEllipse = 2;
  static constexpr int32_t kFigurePie = 3;
  int16_t PlayArcLike(GPointListGraphicBase& command, int32_t kind);
  // Runs `draw` once for each rectangle of a clip of several rectangles,
  // with the input window on that rectangle (the printer's window holds one
  // rectangle); otherwise, and inside a path, once. The first nonzero
  // status ends it.
  int16_t EachClipRectangle(const std::function<int16_t()>& draw);
  int16_t DrawPath(GPathGraphic* command);
  int16_t DrawPolyBezier(GPolyBezierGraphic* command);
  int16_t DrawPolyLine(GPolyLineGraphic* command);
  int16_t DrawPolygon(GPolygonGraphic* command);
  int16_t DrawRoundedRectangle(GRoundedRectangleGraphic* command);
  // "PE=<x,y;": pen up to `point`, absolute, encoded.
  void WriteEncodedStart(const GPoint16& point);
  void PenUp(const GPoint16& point);
  // The points as one comma-separated list.
  void WritePointList(const GPoint16* points, uint32_t count);
  void WriteBezierTo(const GPointListGraphicBase& command);
  void WriteLineTo(const GPointListGraphicBase& command);
  int16_t DrawRectangle(GRect16 box);
  // The GL/2 pen position lives in the cursor shadows.
  void SetPenPosition(const GPoint16& point);

  PclStream* stream_ = nullptr;
  PclTemplateWriter writer_;
  std::unique_ptr<GPcl5eFontCache> fontCache_;
  std::unique_ptr<GPcl5eCodeAllocator> codeAllocator_;

  // Vector mode and drawing state.
  uint32_t pclPending_ = 0;
  uint32_t vectorPending_ = 0;
  int32_t inVectorMode_ = 0;
  int32_t vectorSetUp_ = 0;
  int32_t pictureFrameSet_ = 0;
  // The transform last applied on this page (while pictureFrameSet_).
  float appliedScaleX_ = 1.0f;
  float appliedScaleY_ = 1.0f;
  GPoint16 appliedOffset_;
  int32_t appliedRotation_ = 0;
  uint32_t paintMask_ = kPaintPen;
  uint8_t fillRule_ = 0;
  int16_t logicalOperation_ = 240;
  int32_t patternTransparency_ = 1;
  int32_t sourceTransparency_ = 1;
  int32_t clipKind_ = kClipPage;
  int32_t clipKindSent_ = kClipPage;
  int16_t clipLeft_ = 0;
  int16_t clipTop_ = 0;
  int16_t clipRight_ = 0;
  int16_t clipBottom_ = 0;
  int32_t penColorKind_ = kPaintNone;
  int32_t brushColorKind_ = kPaintNone;
  int16_t penWidth_ = -1;
  int32_t dashedLine_ = 0;
  int16_t rotation_ = 255;
  uint8_t polygonFlags_ = 0;
  std::vector<GPoint16> savedPolygonPoints_;
  int32_t hasSavedPolygon_ = 0;
  int32_t scanLine_ = 0;
  float scaleX_ = 1.0f;
  float scaleY_ = 1.0f;
  uint8_t selectedPen_ = 1;
  uint8_t lastColorTreatment_ = 10;
  uint8_t lastObjectType_ = 10;

  // Colour, paints and patterns.
  struct ColorShadow {
    Rgb rgb{0, 0, 0};
    // The red is invalid (forces the next write) when set.
    bool invalid = false;
    uint8_t objectType = kObjectNone;
  };
  ColorShadow penShadow_;
  ColorShadow brushShadow_;
  int16_t fillTypeShadow_ = 0;
  bool hasBrushColor_ = false;
  Rgb brushColor_{0, 0, 0};
  int32_t brushAppliedPcl_ = 0;
  int32_t brushAppliedVector_ = 0;
  int32_t textEqualsGraphics_ = 1;
  std::vector<Rgb> palette_;
  uint8_t paletteObjectType_ = kObjectNone;
  int32_t rasterPresentationPending_ = 1;
  std::unique_ptr<GPclPatternCache> patternCache_;

  // Fonts and text.
  FontState fontState_;
  int16_t fontIdShadow_ = -1;
  int8_t textPathShadow_ = 0;
  int32_t fontNameCounter_ = 0;
  int32_t useStamp_ = 0;

  // Job and page.
  int16_t lastPaperId_ = -1;
  int16_t pageCounter_ = 0;
  int16_t duplexMode_ = 0;
  int32_t defineLogicalPage_ = 0;
  int32_t textOption_ = 0;
  int32_t logicalOperations_ = 1;
  int32_t pixelPlacement_ = 0;
  int16_t brushValue_ = 1;
  GCountedPtr currentMedia_;
  GCountedPtr ownMedia_;
  int32_t colorMode_ = 2;
  int32_t colorCapability_ = 2;
  int32_t patternUpscaling_ = 0;
  int32_t twoBitsPerPixel_ = 0;
  int16_t rasterCompression_ = 3;
  GCountedPtr ditherMatrix_;
  // Device point (0, 0) on the PCL logical page (dots), set at page start.
  int32_t logicalOriginX_ = 0;
  int32_t logicalOriginY_ = 0;
  // The PCL logical page's width (dots).
  int32_t logicalWidth_ = INT16_MAX;
  // The cursor is the device base's current point; these mark a coordinate
  // the printer's cursor may no longer have.
  int32_t cursorXInvalid_ = 1;
  int32_t cursorYInvalid_ = 1;
  int16_t lastPaperSource_ = -1;
  RWCString lastMediaTypeName_;
  int32_t lastOrientation_ = -1;

  // Drawing attributes of the vector mode (GPcl5eVector.cpp).
  int16_t OnBrush(GBrush* attribute) override;
  int16_t OnCap(GCap* attribute) override;
  int16_t OnClipToPage(GClipToPage* attribute) override;
  int16_t OnClipToPath(GClipToPath* attribute) override;
  int16_t OnClipToRectangle(GClipToRectangle* attribute) override;
  int16_t OnClipToSingleRectangle(GClipToSingleRectangle* attribute) override;
  int16_t OnDashedPen(GDashedPen* attribute) override;
  int16_t OnFillMode(GFillMode* attribute) override;
  int16_t OnJoint(GJoint* attribute) override;
  int16_t OnMiterJoint(GMiterJoint* attribute) override;
  int16_t OnNoBrush(GNoBrush* attribute) override;
  int16_t OnNoPen(GNoPen* attribute) override;
  int16_t OnPen(GPen* attribute) override;
  int16_t OnTransform(GTransformAttribute* attribute) override;
  // Mode 0 takes the whole code, mode 1 its low byte (pattern transparent
  // exactly when its top four bits are 0xA); what changed becomes pending
  // in both languages. The source is made opaque.
  int16_t OnRasterOperation(GRasterOperation* attribute) override;
  // Nothing is written (GPcl5eColor.cpp): the printer's colour treatment
  // comes from the colour set-up.
  int16_t OnColorMap(GColorMap* attribute) override;
  int16_t OnHalftone(GHalftone* attribute) override;
  // Nothing is written for the settings (GPcl5e.cpp).
  int16_t OnValue(GValueAttribute* attribute) override;
  int16_t OnString(GStringAttribute* attribute) override;
  int16_t OnRange(GRangeAttribute* attribute) override;
};
