// GOcelin: the PCL XL back end.
//
// The last stage of a printer's device chain when the printer speaks PCL XL
// (protocol class 2.0, little-endian binding): one device operation per
// command class and drawing attribute, all bytes written through one
// XLStream with a 65536-byte buffer whose sink is the back end itself. Every
// device operation returns the sink's pending status, so a failed channel
// write is reported once, by the operation during which it happened.
//
// Per document: the stream header, BeginSession at the job's resolution and
// OpenDataSource; per page: BeginPage with orientation, media source (when it
// changed), media type and size, the clip mode and the halftone; EndPage with
// the copy count; at document end (or abort) CloseDataSource and EndSession.
//
// Like the media and the font, the clip is kept as the printer has it: a clip
// the same as the one in force costs no bytes. It is forgotten where the
// printer's clip may change without it: BeginPage, a new page transform, and
// bytes passed through. The drawing settings each call repeats (transfer
// modes, raster operation, colour space, line cap and join, fill mode, pen
// width and line dash) are kept the same way and written only when they
// change.
//
// Persisted form after the device base: version word 1 and the device
// base's marked state (int16 marker word, always 1; int16 pending status,
// int32 channel good, int16 x and y resolution, int32 colour output).
// Restoring rebuilds the stream.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/GCountedPtr.h"
#include "foundation/GPoint16.h"
#include "pdl/GPdlDeviceBase.h"
#include "rw/RWCString.h"

class GBitmap;
class GBitmapFont;
class GClipBase;
class GDeviceFontDescription;
class GDitherMatrix;
class GDownloadedFontBase;
class GMedia;
class GOcelinCodeAllocator;
class GOcelinFontCache;
class GPaletteTable;
class GRect16;
class GTTFont;
class GTextEscapements;
class GTextString;
struct XLStream;

class GOcelin final : public GPdlDeviceBase {
  G_DECLARE_COLLECTABLE(GOcelin)

 public:
  static constexpr RWClassID kClassId = ClassId::GOcelin;
  static constexpr int32_t kVersion = 1;
  // A vector page fits whole: the job goes out in about one write a page.
  static constexpr int32_t kStreamBufferSize = 65536;
  // The pass-through kind this back end takes.
  static constexpr uint16_t kPassThroughKind = 767;

  // Paint kinds of the pen and the brush.
  static constexpr int32_t kPaintColor = 0;
  static constexpr int32_t kPaintPattern = 1;
  static constexpr int32_t kPaintPatternNoForeground = 2;
  static constexpr int32_t kPaintNone = 3;

  GOcelin();
  GOcelin(const RWCString& name, GState* state, GConfiguration* configuration,
          const int32_t& attributeId, int32_t addOnListId, int32_t addOnKind, int32_t addOnMode);
  GOcelin(const GOcelin& other);
  GOcelin& operator=(const GOcelin& other);
  ~GOcelin() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GPdlDeviceBase::restoreGuts;
  using GPdlDeviceBase::saveGuts;
  // True for 767 and the device base's IDs.
  int IsKindOf(RWClassID classId) const override;
  // The device base's equality.
  int IsSame(const GObjectBase& other) const override;
  // Applies itself through the target's back-end operation.
  int16_t ApplyTo(GPeripheralBase* device) override;

  void ConfigurationChanged(GPeripheralBase* source) override;
  void Reset() override;

  int16_t PlayDocumentStart(GDocumentStart* command) override;
  int16_t PlayDocumentEnd(GDocumentEnd* command) override;
  int16_t PlayPageStart(GPageStart* command) override;
  int16_t PlayPageEnd(GPageEnd* command) override;
  int16_t PlayJobAbort(GJobAbort* command) override;
  int16_t PlayPassThrough(GPassThroughCommand* command) override;

  // Vector drawing: each shape is a path of its own (NewPath ... PaintPath)
  // unless it is played inside an enclosing path, whose segments it joins.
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
  // The back end's own two-operand to three-operand raster operation table.
  int16_t MapRop2ToRop3(int16_t rop2) override;

  void RemoveDownloadedFont(const RWCString& fontName) override;
  int16_t SetPenRasterPaint(GRasterPaint* paint) override;
  int16_t SetPenColor(GColorPaint* paint) override;
  int16_t SetBrushRasterPaint(GRasterPaint* paint) override;
  int16_t SetBrushColor(GColorPaint* paint) override;
  // A font name holding "!" cannot be used as a PCL XL font name.
  int HasReservedCharacter(const RWCString& text) override;

  // Raster output. The base's PlayRaster hands over the piece of the
  // transfer within the page and the current clip's bounds, written as one
  // image (the printer cuts it to its clip path).
  // Writes `bitmap` (`source` in bitmap pixels) into `destination` as an
  // image or, when `pattern` is nonzero, as raster pattern `patternId`.
  // Rows travel in blocks of up to kImageBlockSize bytes; a single row that
  // is larger gets a block of its own. `clip` may be null.
  void WriteImage(const GRect16& source, const GRect16& destination, const GClipBase* clip,
                  const GBitmap& bitmap, int32_t pattern, int16_t patternId);
  // Defines the paint's bitmap as raster pattern `patternId`: 1 when a
  // pattern was written, 0 for a paint without a bitmap or with an empty one.
  int32_t DefinePattern(GRasterPaint* paint, int16_t patternId);
  // SetColorSpace for image rows of `bitsPerPixel`: RGB or grey, with the
  // palette padded to 2^bitsPerPixel entries when there is one. 1 when a
  // palette was written, else 0 (direct colour).
  int32_t SetRGBPalette(const GPaletteTable* palette, uint32_t bitsPerPixel);
  int32_t SetGrayPalette(const GPaletteTable* palette, uint32_t bitsPerPixel);
  static constexpr uint32_t kImageBlockSize = 16384;

  // Text (GOcelinText.cpp). A text command prints in the font's record: a
  // printer-resident font matched by face, weight, style and symbol set, or
  // the font sent as a soft font, each character once per job. Within a
  // page only the character attributes that changed are written, and
  // SetFont only when the name, size or symbol set changed.
  int16_t PlayTextString(GTextStringGraphic* command) override;
  int32_t QueryFontSupport(GFontBase* font) override;
  int32_t FindDeviceFont(const FontDescription& description, int32_t mode, int32_t coverageKind,
                         const RWCString** coverage, int32_t italic, int32_t weight,
                         const GDeviceFontDescription** match) override;

  // What SetFont and the character attribute operators last wrote: the
  // printer's text state. Reset at every page start and document end.
  struct TextState {
    RWCString fontName;
    float charSize = 0;
    uint16_t symbolSet = 0;
    float boldValue = 0;
    float shearX = 0;
    float shearY = 0;
    float scaleX = 1;
    float scaleY = 1;
    float angle = 0;
    uint8_t subMode = 0;
    uint8_t writingMode = 0;
  };
  // The font name the text state takes when its font leaves the printer, so
  // that the next text selects its font afresh.
  static constexpr const char* kNoFont = "No Font";
  // The emboldening and the slant the printer adds to simulate bold and
  // italic.
  static constexpr float kSimulatedBold = 0.015f;
  static constexpr float kSimulatedItalicShear = 0.31623f;
  const TextState& GetTextState() const { return textState_; }
  // Writes what differs between `selection` and the text state and takes it
  // over. A size not above 0 is written as 0.000001 (the state keeps it).
  void SetTextState(const TextState& selection);
  // SetCursor at `start`, then Text with `text`'s codes (bytes or 16-bit
  // codes by its character size; nothing after SetCursor for another size)
  // and the spacing arrays `escapements` holds (may be null).
  void WriteText(const GPoint16& start, const GTextString& text,
                 const GTextEscapements* escapements);
  // A new kind-1 record for the first printer-resident font that matches
  // `font` (kept by the font and the cache), or null; never for a font whose
  // request asks for downloaded glyphs.
  GDownloadedFontBase* FindResidentFont(GFontBase* font);
  // 1 when the resident font `candidate` prints `description`: the same
  // weight, style, face-name text, a symbol set holding the description's
  // charset code and, for a fixed-size font, the same height at scale 1.
  static int32_t MatchDeviceFont(const GDeviceFontDescription& candidate,
                                 const FontDescription& description);

  // Font download (GOcelinFonts.cpp). A font that can go as TrueType is sent
  // as a TrueType soft font: its global tables in the header, each glyph's
  // outline as a character. Any other downloadable font goes as a bitmap
  // soft font. Memory on the printer is booked in the device base's budget;
  // older downloads are evicted while it runs short (advisory: the download
  // goes ahead when nothing more can be evicted).
  //
  // The encoding in which a font's character codes are sent: download codes
  // (2) for glyph indices, Unicode and the multi-byte pages, else the
  // encoding itself.
  static int32_t DownloadIdFor(int32_t encoding);
  // The PCL XL symbol set of a driver encoding; 0 for one it has none for.
  static uint16_t SymbolSetFor(int32_t encoding);
  // A new record for `font`, its header sent, kept by the font and the
  // cache; null for a font that can go neither way.
  GDownloadedFontBase* CreateDownloadedFont(GFontBase* font, int32_t downloadId, int32_t encoding);
  void DownloadBitmapFontHeader(GFontBase* font);
  // 1 when the header went; 0 (nothing written) for a font without the
  // tables, glyph count or (vertical) descender the header needs.
  int32_t DownloadTrueTypeFontHeader(GTTFont* font, int32_t encoding);
  // After a TrueType header: glyph 0 under 0xFFFF and, for the multi-byte
  // page 17, the glyph every such font carries.
  void DownloadInitialGlyphs(GTTFont* font);
  // Sends the characters of `text` not yet on the printer; `downloadText` is
  // `text` in the record's encoding (same length).
  void DownloadTrueTypeChars(GTTFont* font, const GTextString& text,
                             const GTextString& downloadText);
  void DownloadBitmapChars(GBitmapFont* font, const GTextString& text,
                           const GTextString& downloadText);
  // One ReadChar for glyph `glyph` under `code`, then the components of a
  // composite glyph not yet sent, under 0xFFFF; the bytes sent. The walk
  // stays inside the glyph's bytes and kMaxComponentDepth levels deep. A
  // glyph whose metrics cannot be had, or whose outline is too long for the
  // 16-bit data size, goes without outline.
  uint32_t DownloadTrueTypeGlyph(GTTFont* font, GDownloadedFontBase& record, uint32_t glyph,
                                 uint16_t code);
  static constexpr int32_t kMaxComponentDepth = 8;
  // ReadFontHeader blocks of at most 65,535 bytes; with `pad` the data is
  // followed by zeros up to a multiple of 4 (in the last block while it stays
  // below 65,536 bytes, else in a block of its own).
  void SendFontHeaderData(const uint8_t* bytes, uint32_t length, bool pad);
  // The whole table `index` of `font`, padded.
  void SendTableData(GTTFont* font, uint32_t index);

  // What the job asked for (read at document start).
  int32_t GetPenKind() const { return penKind_; }
  int32_t GetBrushKind() const { return brushKind_; }
  int32_t IsTransparent() const { return transparent_; }
  // The PaintPath that ends a shape outside an enclosing path, between the
  // transparency modes when the paints ask for it.
  void PaintPath();
  XLStream* GetStream() const { return stream_; }
  // The job's downloaded fonts and its code allocator (the back end keeps
  // both).
  GOcelinFontCache* GetFontCache() const { return fontCache_.get(); }
  GOcelinCodeAllocator* GetCodeAllocator() const { return codeAllocator_.get(); }

 protected:
  // The attribute prologue: every kind waits for the stream and clears its
  // changed flag, but for the brush (its paint is remembered without a
  // stream), no brush and no pen (null handed on; the paint kind is
  // remembered without a stream), the value, string and range settings
  // (flags kept) and the enumeration (all flags cleared). There is no mode
  // to enter.
  AttributePrologue PrologueFor(AttributeKind kind) const override;
  bool CanWriteNow() const override;
  int16_t AttributeStatus() override;
  // The raster hooks (the base works out the visible piece).
  bool StartRaster() override;
  RasterFrame StartRasterPiece(const GRasterGraphic& command) override;
  int16_t WriteRasterPiece(const GRasterGraphic& command, const RasterPiece& piece) override;

 private:
  void CreateStream();
  // SetPatternTxMode and SetSourceTxMode, both with `mode`.
  void WriteTransferModes(uint8_t mode);
  // Whether painting with the brush (or, with `penCounts`, with the pen when
  // there is no brush) is wrapped in transfer modes 0 and 1: only while the
  // raster operation is transparent and the paint is a solid colour or a
  // pattern without foreground.
  bool WrapsTransparency(bool penCounts) const;
  void ClearJobState();
  // The colour of a solid paint as a grey level or an RGB triple; `op` is
  // the pen or brush source operator.
  void WriteSolidSource(GColorPaint* paint, uint8_t op);
  void WriteMediaAndSize(GMedia* media);
  // Relative point data from `points` (device coordinates) starting at the
  // current point, in runs of byte or 16-bit differences; `unit` is 1 for
  // lines (LineRelPath) and 3 for curves (BezierRelPath). With
  // `fromCurrent` (lines only) the data starts with the current point itself,
  // a zero difference.
  void WriteRelativePoints(const GPoint16* points, uint32_t count, uint32_t unit, uint8_t op,
                           bool fromCurrent = false);
  // WriteRelativePoints for a list whose differences all fit a signed byte,
  // stored as one run when the buffer has room for it; false (nothing
  // written, the current point kept) otherwise.
  bool WriteByteRun(const GPoint16* points, uint32_t count, uint32_t unit, uint8_t op,
                    bool fromCurrent);
  void BeginShape();
  void EndShape();
  // The clip mode for a clip's fill mode (0 and 1 only).
  void WriteClipMode(int32_t fillMode);
  // Whether `clip` is the same as the clip this back end last set on the
  // printer (then it is not sent again), and the bookkeeping of that clip.
  bool IsClipInForce(const GClipBase& clip) const;
  void RememberClip(const GClipBase& clip);
  // The clip in force becomes unknown: at page start and end, when the page
  // transform changes, when bytes pass through to the printer, and for a new
  // job.
  void ForgetClip();
  // Writes `op` setting the one-byte `attribute` to `value`, unless `*inForce`
  // (a member of drawingState_) already holds that value; then takes it.
  void SetDrawingValue(int16_t* inForce, uint8_t attribute, uint8_t value, uint8_t op);
  // SetColorSpace without a palette, unless that space is in force.
  void SetPlainColorSpace(uint8_t colorSpace);
  // After a SetColorSpace: the space in force (-1 for one with a palette),
  // and the sources unknown.
  void ColorSpaceWritten(int16_t colorSpace);
  // The drawing settings in force become unknown, at the same points as the
  // clip (and for the same reasons).
  void ForgetDrawingState() { drawingState_ = DrawingState(); }

  void CreateFontBookkeeping();

  XLStream* stream_ = nullptr;
  std::unique_ptr<GOcelinFontCache> fontCache_;
  std::unique_ptr<GOcelinCodeAllocator> codeAllocator_;
  int32_t transparent_ = 0;
  int32_t penKind_ = kPaintColor;
  int32_t brushKind_ = kPaintColor;
  GCountedPtr currentMedia_;
  int32_t patternUpscaling_ = 0;
  int32_t twoBitsPerPixel_ = 0;
  int16_t rasterCompression_ = 3;
  GCountedPtr ditherMatrix_;
  int16_t lastMediaSource_ = -1;
  RWCString lastMediaType_;
  int32_t scanLine_ = 0;
  // The font's record on this back end, or null; a record whose cache has
  // gone is taken from the font and deleted.
  GDownloadedFontBase* LiveRecordOf(GFontBase* font);
  void SelectDeviceFont(GFontBase* font, const GDeviceFontDescription& device,
                        int32_t symbolSetEncoding);
  void SelectTrueTypeFont(GFontBase* font, int32_t encoding);
  void SelectBitmapFont(GFontBase* font, int32_t encoding);
  // The next use stamp (the counter wraps to 0 past the largest int32).
  int32_t NextUseStamp();
  // BeginChar for the record's name.
  void BeginChar(const GDownloadedFontBase& record);
  // Evicts the oldest downloads while fewer than `needed` bytes are free.
  void MakeRoom(int64_t needed);
  void ResetTextState() { textState_ = TextState(); }

  TextState textState_;
  // The number in the next soft font's name and the next use stamp; both
  // per job, wrapping to 0 past the largest int32.
  int32_t fontNameCounter_ = 0;
  int32_t useStampCounter_ = 0;
  // A copy of the clip in force on the printer; empty when unknown. With it
  // the clip object it was copied from, held so that its address stays its
  // own: a driver that hands the same clip object again (it keeps one per
  // region within a page) is known to ask for the same clip without
  // comparing every point.
  GCountedPtr clipInForce_;
  GCountedPtr clipInForceSource_;
  // The drawing settings last written to the printer, like the clip: a
  // setting equal to the one in force is not written again. -1 where the
  // printer's value is unknown; the colour space is known only when it was
  // set without a palette.
  struct DrawingState {
    int16_t patternTxMode = -1;
    int16_t sourceTxMode = -1;
    int16_t rop = -1;
    int16_t colorSpace = -1;
    int16_t lineCap = -1;
    int16_t lineJoin = -1;
    int16_t fillMode = -1;
    // The colour map and halftone selectors last sent as vendor-unique
    // commands.
    int16_t colorMap = -1;
    int16_t halftone = -1;
    // The selectors those values were mapped from, and the settings that
    // mapped them: the same selector under the same settings maps to the
    // same value, so it is not looked up again.
    int32_t colorMapSelector = -1;
    int32_t halftoneSelector = -1;
    const GObjectBase* colorMapSettings = nullptr;
    const GObjectBase* halftoneSettings = nullptr;
    int32_t penWidth = -1;
    // The line dash: known, and then solid or its dashes and offset.
    bool dashKnown = false;
    bool solidLine = false;
    std::vector<uint16_t> dashes;
    uint16_t dashOffset = 0;
    // The brush's and the pen's source: -1 unknown (a pattern, or not yet
    // set), else null or a solid colour (a grey level, or red, green and
    // blue packed). A new colour space makes both unknown.
    int32_t brushSource = -1;
    int32_t penSource = -1;
  };
  static constexpr int32_t kNullSource = 1 << 24;
  static constexpr int32_t kGraySource = 1 << 25;
  // Writes the brush (op kSetBrushSource) or pen source `source` (kNullSource,
  // kGraySource | level, or 0xRRGGBB) unless it is the one in force.
  void SetSourceOnce(uint8_t op, int32_t source);
  int32_t& SourceInForce(uint8_t op);
  DrawingState drawingState_;
  // SetPenWidth and SetLineDash (SetSolidLine for null dashes), each unless
  // the same is in force.
  void SetPenWidthOnce(uint16_t width);
  void SetLineDashOnce(const std::vector<uint16_t>* dashes, uint16_t offset);
  // The dashes of the pen being applied, kept so that each dashed pen does
  // not take memory of its own.
  std::vector<uint16_t> dashScratch_;

  // Drawing attributes: each writes the PCL XL graphics-state operators for
  // its value (nothing for a value outside the format's range). The clips
  // (GOcelinDrawing.cpp) write nothing for the clip in force.
  int16_t OnBrush(GBrush* attribute) override;
  int16_t OnCap(GCap* attribute) override;
  int16_t OnClipToPage(GClipToPage* attribute) override;
  int16_t OnClipToPath(GClipToPath* attribute) override;
  int16_t OnClipToRectangle(GClipToRectangle* attribute) override;
  int16_t OnClipToSingleRectangle(GClipToSingleRectangle* attribute) override;
  int16_t OnColorMap(GColorMap* attribute) override;
  int16_t OnDashedPen(GDashedPen* attribute) override;
  int16_t OnFillMode(GFillMode* attribute) override;
  int16_t OnHalftone(GHalftone* attribute) override;
  int16_t OnJoint(GJoint* attribute) override;
  int16_t OnMiterJoint(GMiterJoint* attribute) override;
  int16_t OnNoBrush(GNoBrush* attribute) override;
  int16_t OnNoPen(GNoPen* attribute) override;
  int16_t OnPen(GPen* attribute) override;
  int16_t OnRasterOperation(GRasterOperation* attribute) override;
  int16_t OnValue(GValueAttribute* attribute) override;
  int16_t OnString(GStringAttribute* attribute) override;
  int16_t OnEnum(GEnumAttribute* attribute) override;
  int16_t OnRange(GRangeAttribute* attribute) override;
  int16_t OnTransform(GTransformAttribute* attribute) override;
};
