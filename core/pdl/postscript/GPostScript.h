// GPostScript: the PostScript Level 2 back end.
//
// The last stage of a printer's device chain when the printer speaks
// PostScript: one device operation per command class and drawing attribute,
// all bytes written through one PsWriter whose sink is the back end itself.
// Drawing goes through the short procedures of the "KQ_Standard_Proc"
// procedure set the prolog defines, in device dots with the origin at the top
// left of the page. Every device operation returns the sink's pending status,
// so a failed channel write is reported once, by the operation during which
// it happened.
//
// Per document: the job settings go to the writer at document start; the DSC
// header, the prolog and the setup follow when the first page starts, since
// the first page's page-device settings belong to the setup. Per page: the
// page setup with the pending page-device keys, the page transform; at the
// page end the page trailer. A job whose attribute 600 is nonzero carries the
// application's own PostScript: no DSC structure and no page device are
// written, and pass-through data goes to the channel unbuffered.
//
// Text (GPostScriptText.cpp) goes through printer-resident fonts selected by
// name, TrueType fonts as Type 42 fonts when the job's font format asks for
// them and as Type 1 fonts otherwise, bitmap fonts as Type 3 fonts.
//
// Persisted form after the device base: version word 1 and the device
// base's marked state (int16 marker word, always 1; int16 pending status,
// int32 channel good, int16 x and y resolution, int32 colour output).
// Restoring rebuilds the writer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/GCountedPtr.h"
#include "pdl/GPdlDeviceBase.h"
#include "rw/RWCString.h"

class GBitmap;
class GDeviceFontDescription;
class GDownloadedFontBase;
class GFontBase;
class GPaletteTable;
class GTTFont;
class GTextString;
struct FontDescription;
class GClipToPath;
struct GPostScriptTextState;
struct GPostScriptTrueTypeFont;
class GPoint16;
class GRect16;
class PsWriter;

class GPostScript final : public GPdlDeviceBase {
  G_DECLARE_COLLECTABLE(GPostScript)

 public:
  static constexpr RWClassID kClassId = ClassId::GPostScript;
  static constexpr int32_t kVersion = 1;
  // The pass-through kind this back end takes.
  static constexpr uint16_t kPassThroughKind = 768;
  // Image and pattern rows travel in blocks below this size; a longer row
  // travels in a block of its own.
  static constexpr uint32_t kImageBlockSize = 16384;
  // The output modes of SetOutputMode.
  static constexpr int32_t kOutputNone = 0;
  static constexpr int32_t kOutputDriver = 1;
  static constexpr int32_t kOutputApplication = 2;

  GPostScript();
  GPostScript(const RWCString& name, GState* state, GConfiguration* configuration,
              const int32_t& attributeId, int32_t addOnListId, int32_t addOnKind,
              int32_t addOnMode);
  GPostScript(const GPostScript& other);
  GPostScript& operator=(const GPostScript& other);
  ~GPostScript() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GPdlDeviceBase::restoreGuts;
  using GPdlDeviceBase::saveGuts;
  // True for 768 and the device base's IDs.
  int IsKindOf(RWClassID classId) const override;
  // The device base's equality.
  int IsSame(const GObjectBase& other) const override;
  // Applies itself through the target's back-end operation.
  int16_t ApplyTo(GPeripheralBase* device) override;
  void ConfigurationChanged(GPeripheralBase* source) override;
  // The composite's reset, a fresh writer, and application-PostScript mode,
  // output mode, coordinate-change flag and application-state flag 0.
  void Reset() override;

  int16_t PlayDocumentStart(GDocumentStart* command) override;
  int16_t PlayDocumentEnd(GDocumentEnd* command) override;
  int16_t PlayPageStart(GPageStart* command) override;
  int16_t PlayPageEnd(GPageEnd* command) override;
  int16_t PlayJobAbort(GJobAbort* command) override;
  int16_t PlayPassThrough(GPassThroughCommand* command) override;
  // Header 19 writes the drawing procedure set again; any other writes it
  // when it has not been written and, in application-PostScript mode, opens
  // its dictionary around nothing else.
  int16_t PlayDownloadHeader(GDownloadHeaderCommand* command) override;

  // Vector drawing: each shape is a path of its own ("O" ... "P") unless it
  // is played inside an enclosing path, whose segments it joins.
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

  // Text: the font's record (found in the job's cache, a resident font, or a
  // new Type 42 download), the glyphs the printer lacks, then the string in
  // runs of one sub-font, each selecting its font again.
  int16_t PlayTextString(GTextStringGraphic* command) override;
  // A face downloaded ahead of its text: a TrueType face as a Type 42 font
  // holding every glyph of its first 256 codes, a bitmap face as a Type 3
  // font with those glyphs.
  int16_t PlayDownloadFace(GDownloadFace* command) override;
  // The resident font lists answer the driver's device-font query: 0x20 in
  // mode 0, 0x30 in modes 1 and 2 (4 otherwise), plus 8 and the match for a
  // resident font; 0x80 for vertical faces in modes 1 and 2 and for the
  // character sets 17 to 23.
  int32_t FindDeviceFont(const FontDescription& description, int32_t mode, int32_t coverageKind,
                         const RWCString** coverage, int32_t italic, int32_t weight,
                         const GDeviceFontDescription** match) override;
  // At a page end after text in East Asian character sets: every Type 3
  // record is emptied (RemoveDownloadedFont), so that the next page sends
  // its glyphs afresh.
  void CleanUpType3Fonts();
  // Takes the downloaded font of that name off the printer, called when its
  // record is released (evicted for printer memory, or emptied): a Type 3
  // font's sub-fonts are defined again empty, a Type 1 font's are undefined;
  // the glyphs go again when text needs them. The cache never releases a
  // Type 42 font, and a call naming one does nothing.
  void RemoveDownloadedFont(const RWCString& fontName) override;
  int16_t SetPenRasterPaint(GRasterPaint* paint) override;
  int16_t SetPenColor(GColorPaint* paint) override;
  int16_t SetBrushRasterPaint(GRasterPaint* paint) override;
  int16_t SetBrushColor(GColorPaint* paint) override;

  // Raster output (GPostScriptRaster.cpp). The base's PlayRaster hands over
  // the piece of the transfer within the page and the current clip's
  // rectangle, written as one image (the printer cuts it to its clip path,
  // settled before the raster is worked out).
  // Writes `bitmap` (`source` in bitmap pixels) into `destination` as an
  // image or, with `pattern`, as a tiling pattern the procedure set leaves on
  // the operand stack. Rows travel in blocks under kImageBlockSize bytes.
  void WriteImage(const GBitmap& bitmap, const GRect16& source, const GRect16& destination,
                  int32_t pattern, int32_t transparent, int32_t patternId);
  // The paint's bitmap as pattern `id` (the pen passes 2, the brush 1): 1
  // when a pattern was written, 0 for a paint without a bitmap or with an
  // empty one.
  int32_t DownloadPattern(GRasterPaint* paint, int32_t id);
  // The colour space of image rows of `bitsPerPixel`: 1 when an indexed
  // space (the palette padded to 2^bits entries) was written, else 0.
  int32_t WriteGrayPalette(const GPaletteTable* palette, uint32_t bitsPerPixel);
  int32_t WriteColorPalette(const GPaletteTable* palette, uint32_t bitsPerPixel);

  // Switches between the driver's drawing (1) and the application's own
  // PostScript (2), restoring or leaving the driver's coordinate system.
  // Called before nearly everything written: the usual case, nothing held
  // back and the mode unchanged, returns at once.
  void SetOutputMode(int32_t mode) {
    if (initClipPending_ || mode != outputMode_) ChangeOutputMode(mode);
  }
  void ChangeOutputMode(int32_t mode);
  // The name of the procedure set that DOWNLOADHEADER sends: the drawing
  // procedure set's, whatever `id` asks for.
  const char* GetProcsetName(int32_t id) const;

  PsWriter* GetWriter() const { return writer_.get(); }
  int32_t GetApplicationMode() const { return applicationMode_; }
  int32_t GetOutputMode() const { return outputMode_; }
  int32_t GetPageCount() const { return pageCount_; }

 protected:
  // The attribute prologue: the changed flag cleared (an enumeration's
  // choices' too), then the procedure-set mode entered for what writes
  // unconditionally. A null no-brush, no-pen or page clip is handed on;
  // the colour map, halftone and the settings skip a null attribute; the
  // rest assert against it. The writer always exists: nothing waits.
  AttributePrologue PrologueFor(AttributeKind kind) const override;
  void EnterDrawingMode() override;
  int16_t AttributeStatus() override;
  // The raster hooks (the base works out the visible piece).
  bool StartRaster() override;
  RasterFrame StartRasterPiece(const GRasterGraphic& command) override;
  int16_t WriteRasterPiece(const GRasterGraphic& command, const RasterPiece& piece) override;

 private:
  void CreateWriter();
  void ClearJobState();
  // The configuration's map `mapId` (value -> text), or "".
  std::string MapString(int32_t mapId, int32_t value);
  void SendPageMedia(GState* page);
  void SendColorAdjustments(GState* job);
  // "O" unless inside a path, then "P" at the end unless inside a path.
  void BeginShape();
  void EndShape();
  void SetColor(GColorPaint* paint, bool pen);
  // The points as numbers after a count operator.
  void WritePoints(const GPoint16* points, uint32_t count);
  void WriteClipRegionMode(int32_t clipMode);

  // Text (GPostScriptText.cpp and, per font kind, GPostScriptType42.cpp,
  // GPostScriptType1.cpp and GPostScriptType3.cpp).
  GPostScriptTextState& TextState();
  void ClearTextState();
  const GDeviceFontDescription* FindResidentDescription(const FontDescription& description);
  GDownloadedFontBase* FindResidentFont(GFontBase* font);
  // A TrueType font's record of `kind` (Type 42 or Type 1) with the tables
  // its downloads read; null when the font cannot be sent.
  GDownloadedFontBase* CreateTrueTypeFont(GFontBase* font, int32_t encoding, int32_t kind);
  // Defines sub-font `subFont` of font `index` once per job: its sfnt
  // tables, empty 'glyf' strings and the glyphs of its 256 codes. False when
  // the font cannot go as Type 42.
  bool DefineType42SubFont(GTTFont& font, GDownloadedFontBase& record, int32_t index,
                           int32_t subFont);
  // Puts the glyph's outline into its 'glyf' string once per sub-font; a
  // composite glyph's components follow, no deeper than a bound.
  void SendType42Glyph(GPostScriptTrueTypeFont& kept, int32_t index, int32_t subFont,
                       uint32_t glyph, int depth);
  // The outlines of the glyphs of `codes` (low bytes in sub-font `subFont`)
  // not sent yet.
  void DownloadType42Glyphs(GPostScriptTrueTypeFont& kept, int32_t index, int32_t subFont,
                            const uint8_t* codes, uint32_t count);
  // Defines sub-font `subFont` of font `index` as a Type 1 font once per
  // job: its public part and encrypted private part.
  bool DefineType1SubFont(GDownloadedFontBase& record, int32_t index, int32_t subFont);
  // The charstrings of the codes not sent yet, in encrypted sections of
  // bounded size.
  void DownloadType1Glyphs(GDownloadedFontBase& record, int32_t index, int32_t subFont,
                           const uint8_t* codes, uint32_t count);
  // Room in the printer's memory for the Type 1 glyphs of `codes` the
  // printer lacks (and the sub-font, when it is not defined).
  void MakeRoomForType1(GDownloadedFontBase& record, int32_t index, int32_t subFont,
                        const uint8_t* codes, uint32_t count);
  // `plain` encrypted as an eexec section in hexadecimal lines, the zeros
  // that end it and "cleartomark".
  void WriteEexecData(const std::vector<uint8_t>& plain);
  // The record of a TrueType face downloaded ahead of its text, as Type 42.
  GDownloadedFontBase* CreateFaceRecord(GFontBase* face);
  // A bitmap font's record, sent as Type 3 fonts.
  GDownloadedFontBase* CreateType3Font(GFontBase* font, int32_t encoding);
  void DefineType3SubFont(GFontBase* font, GDownloadedFontBase& record, int32_t index,
                          int32_t subFont);
  // Before the glyphs of `lows` (low bytes of codes in sub-font `subFont`)
  // go: the record's new use stamp; when the printer lacks some of them and
  // the record cannot hold them beside those it has, the record is emptied;
  // then room in the printer's memory for them, and the sub-font defined.
  void PrepareType3Glyphs(GFontBase* font, GDownloadedFontBase& record, int32_t index,
                          int32_t subFont, const std::set<uint32_t>& lows);
  // The bitmaps of characters `from` to `to` of `text` (one sub-font) not
  // sent yet.
  void DownloadType3Glyphs(GFontBase* font, GDownloadedFontBase& record, int32_t index,
                           const GTextString& text, uint32_t from, uint32_t to);
  // The bitmaps of a downloaded face's codes 32 to 255 not sent yet, each
  // under the standard name of its code.
  void DownloadType3Face(GFontBase* face, GDownloadedFontBase& record, int32_t index);
  // Every defined sub-font of Type 3 font `index` defined again empty; its
  // glyphs are forgotten.
  void EmptyType3Font(int32_t index);
  // The next use stamp of the job's fonts.
  int32_t NextUseStamp();
  // Evicts the fonts unused longest until `needed` bytes of printer memory
  // are free or no font is left to evict.
  void MakeRoomForFonts(int64_t needed);
  // How a font's glyphs stand: as the printer's own fonts, upright (the
  // selection turns them y down); as bitmaps, y down already; as the fonts
  // t1mF and t42mF make, turned y down by the making.
  enum class GlyphForm { kResident, kBitmap, kMadeYDown };
  void ShowText(GFontBase* font, const std::string& name, const uint8_t* codes,
                const int16_t* xAdvances, const int16_t* yAdvances, uint32_t count, int32_t x,
                int32_t y, GlyphForm form, int32_t pseudoBold);
  // Resident-font text, in a single-byte character set the font has.
  void ShowResidentText(GFontBase* font, const GDeviceFontDescription& device,
                        const GTextString& text, const int16_t* xAdvances, const int16_t* yAdvances,
                        const GPoint16& start);
  // The re-encoding table `table` into the procedure set's mappings, once
  // per job.
  void WriteEncodingTable(int32_t table);

  std::unique_ptr<PsWriter> writer_;
  GCountedPtr currentMedia_;
  int32_t patternScaling_ = 1;
  int32_t preRendering_ = 0;
  int16_t imageCompression_ = 3;
  GCountedPtr ditherMatrix_;
  int32_t firstPagePending_ = 0;
  // Documents started on this back end; from the second on, the first page
  // sends every drawing setting again.
  int32_t documentsStarted_ = 0;
  int32_t pageCount_ = 0;
  int32_t applicationState_ = 0;
  int32_t outputMode_ = kOutputNone;
  int32_t coordinateChange_ = 0;
  int16_t lastMediaSource_ = -1;
  RWCString lastMediaType_;
  int16_t fontMatching_ = 2;
  int16_t fontFormat_ = 1;
  int32_t applicationMode_ = 0;
  int32_t scanLine_ = 0;
  // The job's fonts; made at the first text, dropped at the document's end.
  std::shared_ptr<GPostScriptTextState> text_;
  // Font selections as numbered slots of the procedure set: the first use
  // of a font, size and angle in the job selects it with DF and keeps it as
  // a slot (DS), later uses select the slot by its number (FS). Each slot
  // also holds the advance of each code its text has used, so that a run
  // whose advances are those of its codes carries no advances of its own
  // (XW, XV). A slot's font is made again (DS) after anything that may
  // define fonts anew (a download, an encoding table); the slot in force is
  // forgotten where the printer's current font may change (page
  // boundaries); every slot is forgotten after application PostScript,
  // which may restore the memory they live in, and numbers go on upwards so
  // that a slot kept on the printer is never taken for another.
  struct FontSelection {
    double matrix[3] = {0, 0, 0};  // x scale, skew, y scale (negated)
    double angle = 0;
    std::string name;
    bool operator==(const FontSelection&) const = default;
  };
  struct FontSlot {
    FontSelection selection;
    bool fontMade = false;       // the slot holds the font the name gives now
    int16_t advances[256] = {};  // as the printer holds them, where known
    bool known[256] = {};
  };
  // The selection that shows `font` under the PostScript name `name`.
  FontSelection SelectionOf(GFontBase* font, const std::string& name, GlyphForm form);
  // Selects the slot of `selection`, making it when needed; its index.
  size_t SelectFontSlot(const FontSelection& selection);
  // The slots' fonts (those of the font `name` alone when given) are made
  // again at their next use.
  void RemakeFontSlots(const std::string* name = nullptr);
  // Every slot is forgotten; later slots take new numbers.
  void ForgetFontSlots();
  std::vector<FontSlot> fontSlots_;
  int32_t firstSlotNumber_ = 0;  // the printer's number of fontSlots_[0]
  int32_t slotInForce_ = -1;     // index into fontSlots_, -1 when none is known
  // Where the last text ended, its colour set (BRUSH_TYPE psisfill): text
  // that starts there needs no colour of its own.
  bool textColourSet_ = false;
  uint64_t textColourEnd_ = 0;

  // The drawing settings in force on the printer as far as this back end
  // knows them, so that a setting handed again unchanged (the engine hands
  // the whole drawing state with every object) is not sent again. Pattern
  // pens and brushes are always sent: the pattern is made by the data
  // before them. Forgotten at page starts and around application
  // PostScript.
  struct DrawingState {
    std::optional<std::vector<int32_t>> dashes;  // empty for a solid line
    std::optional<int32_t> lineWidth;
    std::optional<int32_t> colourSpace;
    std::optional<std::array<int32_t, 4>> pen;  // kind (0 null, 1 grey, 2 RGB), values
    std::optional<std::array<int32_t, 4>> brush;
    std::optional<int32_t> cap;
    std::optional<int32_t> join;
    std::optional<int32_t> miterLimit;
    std::optional<int32_t> fillMode;
    std::optional<int32_t> clipMode;
    std::optional<int32_t> rop;
    std::optional<int32_t> transparency;
  };
  DrawingState drawn_;
  // The transparency (Z) only pattern paint reads: the last one asked for,
  // sent while the pen or the brush is, or may be, a pattern.
  int32_t wantedTransparency_ = 0;
  void SendTransparencyForPatterns();
  static constexpr std::array<int32_t, 4> kNoPaint = {0, 0, 0, 0};
  // Writes `value` with `write` unless `shadow` holds it already.
  template <class T, class Write>
  void SendSetting(std::optional<T>& shadow, const T& value, Write write) {
    if (shadow && *shadow == value) return;
    write();
    shadow = value;
  }

  // The clip in force on the printer as far as this back end knows it:
  // known after an initclip, as the page's (no path) or one clip path laid
  // over it. An initclip waits (initClipPending_) until anything else is
  // written, so that the same clip path laid again right after it, as the
  // engine's clip is handed with every object, writes nothing.
  void SettleClip();
  void ForgetClip();
  bool clipKnown_ = false;
  std::shared_ptr<GClipToPath> clipPath_;
  // The attribute clipPath_ was copied from, held by count, so that the same
  // attribute handed again is known without comparing paths.
  GCountedPtr clipPathSource_;
  bool initClipPending_ = false;

  // Drawing attributes: each writes the procedure calls for its value
  // (GPostScriptAttributes.cpp; the clips in GPostScriptDrawing.cpp).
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
