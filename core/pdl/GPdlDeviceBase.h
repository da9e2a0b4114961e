// GPdlDeviceBase: the common base of the printer-language back ends (PCL XL,
// PCL 5e with its vector mode, PostScript).
//
// A back end is the printer-language chain of the printer object (attribute
// ID 101): the printer plays every drawing command straight on its device
// operations and passes document and page markers through ProcessCommand.
// The base decides the things every language shares: it takes or opens the
// job's output channel at document start, keeps a budget of printer memory
// for downloads, tracks path and clip-path playback, finds the printer's
// device font list and maps two-operand raster operations to three-operand
// ones, and it works out which piece of a raster graphic is visible (the
// raster hooks below hand each language its piece). The back ends decide
// the bytes: they implement the drawing device operations and the pure
// operations below.
//
// Attributes: each Apply... operation is the base's (final). It runs one
// prologue and then the back end's private hook On... with the same
// attribute. What the prologue does for an attribute kind is the back end's
// declared choice (PrologueFor): how a null attribute is met (asserted
// against, answered without the hook, or handed on), whether the kind waits
// for the back end to be able to write (CanWriteNow), which changed flags
// are cleared, and whether the back end enters its drawing mode
// (EnterDrawingMode) before the hook. An attribute answered without its hook
// answers AttributeStatus(). The hook writes the bytes and answers the
// status; a hook never sees a null attribute unless its kind's prologue
// hands one on.
//
// ProcessCommand (the same for every back end, so it lives here): a document
// end or page end first goes through the back end's enabled children and is
// then played on the back end; any other command is played on the back end
// first and then goes through the children. A nonzero status from playing
// gives a new GErrorCommand carrying it and the command; a GNoCommand or
// GErrorCommand from a child stops the walk. Null, a GNoCommand and a
// GErrorCommand come back untouched, as does everything while the back end is
// disabled. The attached state is not merged here: the printer has merged it
// into the state it shares with its chains and applied it before the call.
//
// The state every language keeps lives here too: the marker word, the
// job's resolutions, the colour output, the current point and the output
// sink the back end's stream writer hands its blocks to (the base is that
// sink: blocks go to the document's channel, and TakePendingStatus reports
// a failed write once).
//
// The device model and the layers beneath the languages see a back end through
// GPdlDevice (core/device), the interface this base implements: the kind
// (class ID 765), the paints, the printer memory of downloaded fonts and the
// reserved characters.
//
// The class is abstract and not registered with the factory; each back end
// registers itself.
//
// Persisted form after the peripheral composite: version word 1, int32
// document started, int32 job value, int16 path depth, int32 clip-path flag.
// Restoring deletes the auxiliary objects. The driver, the channel, the
// memory budget and the device font lists are not persisted. The shared
// state is stored by the back ends, after their own version word, through
// the pieces below (SaveOutputState, SaveMarkedState): each back end's
// stored form keeps its own order, and the pieces write the shared part of
// it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "device/GAttributeIds.h"
#include "device/GOutputSink.h"
#include "device/GPdlDevice.h"
#include "foundation/GMemoryBudget.h"
#include "foundation/GRect16.h"
#include "rw/RWCString.h"

class GBitmap;
class GColorPaint;
class GClipBase;
class GCommandRecorder;
class GDeviceFontDescription;
class GDeviceFontListComposite;
class GDitherMatrix;
class GFontBase;
class GMedia;
class GRasterGraphic;
class GRasterPaint;
struct FontDescription;

class GPdlDeviceBase : public GPdlDevice, public GOutputSink {
 public:
  // The unit of the printer's memory (AttributeId::kPrinterMemory) in bytes.
  static constexpr uint32_t kPrinterMemoryUnit = 10485;

  // The composite's defaults; document not started, job value 0, no
  // auxiliary objects, path depth 0, clip-path flag 0, no driver, an empty
  // device font list of its own, a memory limit of 1,048,576 bytes.
  GPdlDeviceBase();
  // Passes all seven to the composite, then the defaults above.
  GPdlDeviceBase(const RWCString& name, GState* state, GConfiguration* configuration,
                 const int32_t& attributeId, int32_t addOnListId, int32_t addOnKind,
                 int32_t addOnMode);
  // The composite's copy plus document started, job value, path depth and
  // clip-path flag, the sink's state and the shared state (marker,
  // resolutions, colour output, current point); auxiliary objects, driver,
  // device font lists and the memory budget start fresh.
  GPdlDeviceBase(const GPdlDeviceBase& other);
  // The composite's assignment and the same values; the auxiliary objects
  // are deleted.
  GPdlDeviceBase& operator=(const GPdlDeviceBase& other);
  ~GPdlDeviceBase() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GPdlDevice::restoreGuts;
  using GPdlDevice::saveGuts;

  // The composite's equality and equal document started, job value, path
  // depth, clip-path flag, marker, colour output and current point.
  int IsSame(const GObjectBase& other) const override;

  // See the top of the file.
  GCommandBase* ProcessCommand(GCommandBase* command) override;

  // Document started := 1 and the command's driver is remembered. The channel
  // the command carries is used (not owned); otherwise one is opened through
  // the port registry for the command's output name, owned by this back end
  // and stored in the command; none, or one that is not usable, gives
  // Status::kNoOutputChannel (an unusable one is deleted). An owned channel
  // begins the job under the document name, without the channel's PJL
  // bracket; its failing status is returned. Then the printer memory is set
  // up: a limit of attribute 202's value x 10485 bytes when the configuration
  // holds it, else the limit kept; nothing in use either way. The mode is
  // left to the back ends.
  int16_t PlayDocumentStart(GDocumentStart* command) override;
  // 0; the mode is left to the back ends.
  int16_t PlayPageStart(GPageStart* command) override;
  // The attribute operations: the prologue of the top of the file, then
  // the hook of the same name (ApplyPen: OnPen).
  int16_t ApplyBrush(GBrush* attribute) final;
  int16_t ApplyCap(GCap* attribute) final;
  int16_t ApplyClipToPage(GClipToPage* attribute) final;
  int16_t ApplyClipToPath(GClipToPath* attribute) final;
  int16_t ApplyClipToRectangle(GClipToRectangle* attribute) final;
  int16_t ApplyClipToSingleRectangle(GClipToSingleRectangle* attribute) final;
  int16_t ApplyColorMap(GColorMap* attribute) final;
  int16_t ApplyDashedPen(GDashedPen* attribute) final;
  int16_t ApplyFillMode(GFillMode* attribute) final;
  int16_t ApplyHalftone(GHalftone* attribute) final;
  int16_t ApplyJoint(GJoint* attribute) final;
  int16_t ApplyMiterJoint(GMiterJoint* attribute) final;
  int16_t ApplyNoBrush(GNoBrush* attribute) final;
  int16_t ApplyNoPen(GNoPen* attribute) final;
  int16_t ApplyPen(GPen* attribute) final;
  int16_t ApplyRasterOperation(GRasterOperation* attribute) final;
  int16_t ApplyValue(GValueAttribute* attribute) final;
  int16_t ApplyString(GStringAttribute* attribute) final;
  int16_t ApplyEnum(GEnumAttribute* attribute) final;
  int16_t ApplyRange(GRangeAttribute* attribute) final;
  int16_t ApplyTransform(GTransformAttribute* attribute) final;
  // Raster graphics, worked out once for every language: after StartRaster,
  // the piece of the graphic that can be seen (the page in the graphic's
  // scale, cut to the current clip's bounds, the transfer clipped to that)
  // goes to WriteRasterPiece. A language that splits a clip to several
  // rectangles (RasterChoices) gets one piece a rectangle, stopping at the
  // first nonzero status. Answers the first nonzero status, else the
  // back end's pending status.
  int16_t PlayRaster(GRasterGraphic* command) final;
  // Shown each raster piece just before the back end writes it: the source
  // (bitmap pixels), where it lands and the part of that which can be seen.
  // For tests that compare what the languages are handed; none by default,
  // and a copy starts without one.
  using RasterPieceWatcher = std::function<void(const GRect16& source, const GRect16& destination,
                                                const GRect16& visible)>;
  void WatchRasterPieces(RasterPieceWatcher watcher) { rasterPieceWatcher_ = std::move(watcher); }

  // The printer-memory budget set up at document start (GPdlDevice has the
  // contract). The back ends implement RemoveDownloadedFont and the paint
  // operations.
  int32_t ReleasePrinterMemory(int32_t bytes) override;
  int32_t ReservePrinterMemory(int32_t bytes) override;
  // The bits of the answers to the font queries the graphics driver puts
  // before it realizes a font. The base answers kFontQueryUnanswered to
  // both, with no coverage and no match.
  enum FontSupport : int32_t {
    kFontQueryUnanswered = 1,
    // No printer-resident font is considered.
    kFontNoResident = 0x4,
    // A printer-resident font matches; with kFontFromMassStorage the match
    // comes from a mass-storage source.
    kFontResidentMatch = 0x8,
    kFontFromMassStorage = 0x40,
    // The font can go as a TrueType soft font.
    kFontTrueTypeDownload = 0x10,
    // The font can go as a bitmap soft font; from FindDeviceFont, the query
    // was made in mode 0 (kFontQueriedInMode1Or2 in mode 1 or 2).
    kFontBitmapDownload = 0x20,
    kFontQueriedInMode1Or2 = kFontTrueTypeDownload | kFontBitmapDownload,
    // The back end cannot print the description with a resident font.
    kFontNotPrintable = 0x80,
  };
  virtual int32_t QueryFontSupport(GFontBase* font);
  // `coverage` receives the name-table text of the matching font's list that
  // holds its coverage table (16-bit host-order words, the first the
  // table's length), or null; `match` the matching description. Both stay
  // the list's. `italic` and `weight` are the driver's request.
  virtual int32_t FindDeviceFont(const FontDescription& description, int32_t mode,
                                 int32_t coverageKind, const RWCString** coverage, int32_t italic,
                                 int32_t weight, const GDeviceFontDescription** match);
  // Whether `font` may be downloaded: the base answers 1.
  virtual int CheckFontDownload(GFontBase* font);
  // Prepares a font download. The base writes 0 to `*size` (when not null)
  // and answers 1; the other arguments are the back ends'.
  virtual int PrepareFontDownload(GFontBase* font, int32_t first, int32_t second, int32_t* size,
                                  int32_t third, int32_t fourth, int32_t fifth);
  // The three-operand raster operation of a two-operand one (1..16): the
  // standard correspondence, looked up at (code - 1) AND 15, so 0 gives 0xFF.
  virtual int16_t MapRop2ToRop3(int16_t rop2);
  // The base answers 0: no byte is reserved.
  int HasReservedCharacter(const RWCString& text) override;
  // 1 when the language clips to a path; the base answers 1. A back end
  // that answers 0 is handed the rectangles of every complex clip region
  // instead, however many there are.
  virtual int CanClipToPath() const;

  // The state every language keeps (see the protected members below).
  int16_t GetMarker() const { return marker_; }
  int16_t GetXResolution() const { return xResolution_; }
  int16_t GetYResolution() const { return yResolution_; }
  int32_t IsColorOutput() const { return colorOutput_; }
  int16_t GetCurrentX() const { return currentX_; }
  int16_t GetCurrentY() const { return currentY_; }

  int32_t IsDocumentStarted() const { return documentStarted_; }
  int32_t GetJobValue() const { return jobValue_; }
  int IsInsidePath() const { return pathDepth_ > 0; }
  int32_t IsBuildingClipPath() const { return buildingClipPath_; }
  void SetBuildingClipPath(int32_t flag) { buildingClipPath_ = flag; }
  // The configuration's device font list (attribute 414), or this back end's
  // own empty one when the configuration holds none; the holder keeps it.
  GDeviceFontListComposite* GetDeviceFontList();
  // The driver object of the current document (not owned), or null.
  GCommandRecorder* GetDriver() const { return driver_; }
  const GMemoryBudget& GetPrinterMemory() const { return printerMemory_; }

 protected:
  // The attribute kinds of the Apply... operations.
  enum class AttributeKind : int32_t {
    kBrush,
    kCap,
    kClipToPage,
    kClipToPath,
    kClipToRectangle,
    kClipToSingleRectangle,
    kColorMap,
    kDashedPen,
    kFillMode,
    kHalftone,
    kJoint,
    kMiterJoint,
    kNoBrush,
    kNoPen,
    kPen,
    kRasterOperation,
    kValue,
    kString,
    kEnum,
    kRange,
    kTransform,
  };
  // How the prologue meets a null attribute. Attributes apply themselves,
  // so null comes only from a direct call.
  enum class NullAttribute : int32_t {
    // A broken invariant: asserted against.
    kAsserted,
    // Answered with AttributeStatus(), without the hook.
    kSkipped,
    // Handed to the hook, which has work to do without it.
    kHandedOn,
  };
  // The changed flags the prologue clears before the hook.
  enum class ChangedFlags : int32_t {
    kCleared,
    // The attribute's and its choices' (an enumeration's ClearAllChanged).
    kAllCleared,
    kKept,
  };
  // A back end's prologue for one attribute kind.
  struct AttributePrologue {
    NullAttribute null = NullAttribute::kSkipped;
    // While CanWriteNow() is false the attribute answers AttributeStatus()
    // without the hook, its changed flags kept.
    bool needsOutput = false;
    ChangedFlags changed = ChangedFlags::kKept;
    // EnterDrawingMode() runs after the flags are cleared.
    bool entersDrawingMode = false;
  };
  // The base's: null skipped, nothing else, for every kind. Asked once per
  // kind and back-end object, on the first attribute of the kind: the answer
  // depends on the kind alone.
  virtual AttributePrologue PrologueFor(AttributeKind kind) const;
  // Whether the back end has somewhere to write; the base answers true.
  virtual bool CanWriteNow() const;
  // Switches the output into the mode the drawing attributes are written
  // in; the base does nothing.
  virtual void EnterDrawingMode();
  // The answer of an attribute the prologue does not hand to its hook; the
  // base answers 0.
  virtual int16_t AttributeStatus();

  // The sink's channel: the document's (null drops the blocks).
  GJobChannel* GetSinkChannel() override { return GetChannel(); }
  // The pending status, for every device operation's result.
  int16_t Status() { return TakePendingStatus(); }

  // The state every language keeps, read and written by the back ends as
  // their own: the marker word (stored by PCL XL and PostScript, always 1);
  // the job's resolutions (dots per inch) and colour output, taken at
  // document start; the current point in device dots (PCL 5e: where it
  // believes the PCL cursor and the vector pen are).
  int16_t marker_ = 1;
  int16_t xResolution_ = 600;
  int16_t yResolution_ = 600;
  int32_t colorOutput_ = 0;
  int16_t currentX_ = 0;
  int16_t currentY_ = 0;

  // Sets the resolutions to the job's: the document state's resolution group
  // when it holds both (and, with `positiveOnly`, both are above 0), else
  // 600 x 600.
  void TakeJobResolutions(bool positiveOnly);
  // The configuration's dither matrix for the x resolution, or null.
  GDitherMatrix* FindDitherMatrix();

  // A raster paint's pattern as the back ends download it: its bitmap and
  // size. False when there is no paint, no pattern or an empty one.
  struct PatternSource {
    GBitmap* bitmap = nullptr;
    int32_t width = 0;
    int32_t height = 0;
  };
  static bool GetPatternSource(GRasterPaint* paint, PatternSource* source);
  // How many device pixels a pattern pixel takes: hatches, and with
  // `scaling` the dither patterns the driver made at `madeAt` dpi, grow with
  // the y resolution so that they keep their size on paper.
  int32_t PatternGrowth(GRasterPaint& paint, bool scaling, int32_t madeAt) const;

  // The stored pieces of that state. A back end writes them after its own
  // version word, where its stored form has them; a piece is read whole
  // before any of it is taken, so that a short stream changes nothing.
  // The output state: int16 pending status, int32 channel good, int16 x and
  // y resolution (all three back ends).
  struct StoredOutputState {
    int16_t pendingStatus = 0;
    int32_t channelGood = 0;
    int16_t xResolution = 0;
    int16_t yResolution = 0;
  };
  static constexpr RWspace kStoredOutputStateSize = 2 + 4 + 2 + 2;
  void SaveOutputState(RWvostream& stream) const;
  // Reads the piece into `state`; the stream's failure tells whether it was
  // all there.
  static void ReadOutputState(RWvistream& stream, StoredOutputState* state);
  void TakeOutputState(const StoredOutputState& state);
  // The marked state: int16 marker word, the output state, int32 colour
  // output (PCL XL and PostScript store exactly this after their version
  // word).
  static constexpr RWspace kStoredMarkedStateSize = 2 + kStoredOutputStateSize + 4;
  void SaveMarkedState(RWvostream& stream) const;
  // Reads the piece and takes it when it was all there: true, else false
  // and nothing taken.
  bool RestoreMarkedState(RWvistream& stream);

  // For the back ends: the values the base keeps and persists for them.
  void SetDocumentStarted(int32_t started) { documentStarted_ = started; }
  void SetJobValue(int32_t value) { jobValue_ = value; }
  int16_t GetPathDepth() const { return pathDepth_; }
  void SetPathDepth(int16_t depth) { pathDepth_ = depth; }
  // Two objects a back end may create; the base deletes them on
  // destruction, restore and assignment. Setting one deletes the one it
  // replaces.
  GObjectBase* GetAuxiliaryA() const { return auxiliaryA_.get(); }
  GObjectBase* GetAuxiliaryB() const { return auxiliaryB_.get(); }
  void SetAuxiliaryA(GObjectBase* object) { auxiliaryA_.reset(object); }
  void SetAuxiliaryB(GObjectBase* object) { auxiliaryB_.reset(object); }

  // What a language declares about its raster once: whether its raster is
  // cut by the printer to the clip path it holds, or must be placed once per
  // rectangle of a clip of several rectangles (the printer does not clip
  // raster); and whether a transfer the graphic could not clip exactly (its
  // destination overhangs the visible rectangle by the part of a source
  // pixel) is trimmed to the visible rectangle here, or left for the
  // printer's clip to cut.
  struct RasterChoices {
    bool splitClipRectangles = false;
    bool trimOverhang = false;
  };
  // The page one raster piece is placed on. The page rectangle is
  // (0, 0, imageable size / scale), truncated, a negative or too large
  // extent unbounded; without a medium the page is unbounded. A pre-scaled
  // page is the imageable size itself. With `limitReach`, a page on a medium
  // is cut further to the columns from `reachLeft` to `reachRight`.
  struct RasterFrame {
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    const GMedia* media = nullptr;
    bool preScaled = false;
    bool limitReach = false;
    int16_t reachLeft = 0;
    int16_t reachRight = INT16_MAX;
  };
  // One visible piece of a raster graphic: `source` (bitmap pixels) lands
  // in `destination`; `visible` is the page cut to the clip, which holds the
  // destination unless the transfer was not `exact` and the language lets
  // the printer cut the overhang.
  struct RasterPiece {
    GRect16 source;
    GRect16 destination;
    GRect16 visible;
    bool exact = true;
    bool preScaled = false;
  };
  // The frame of the graphics state: its transform's scale (a factor of 0
  // read as 1) on `media`.
  RasterFrame StateRasterFrame(const GMedia* media);

  // The raster hooks; the base's answers are those of a back end without
  // raster output. RasterChoices: the defaults.
  virtual RasterChoices GetRasterChoices() const;
  // Before anything is worked out: false when the back end has nothing to
  // write to (PlayRaster then answers the pending status). The base: false.
  virtual bool StartRaster();
  // Before each piece is worked out: the frame it is placed on. The base:
  // the graphics state's frame without a medium.
  virtual RasterFrame StartRasterPiece(const GRasterGraphic& command);
  // Writes one piece (neither rectangle empty); a nonzero status stops. The
  // base writes nothing and answers 0.
  virtual int16_t WriteRasterPiece(const GRasterGraphic& command, const RasterPiece& piece);

 private:
  // The hooks of the attribute operations. The drawing attributes have no
  // default: every back end writes its own; the base answers 0 for the
  // value, string, enumeration and range attributes.
  virtual int16_t OnBrush(GBrush* attribute) = 0;
  virtual int16_t OnCap(GCap* attribute) = 0;
  virtual int16_t OnClipToPage(GClipToPage* attribute) = 0;
  virtual int16_t OnClipToPath(GClipToPath* attribute) = 0;
  virtual int16_t OnClipToRectangle(GClipToRectangle* attribute) = 0;
  virtual int16_t OnClipToSingleRectangle(GClipToSingleRectangle* attribute) = 0;
  virtual int16_t OnColorMap(GColorMap* attribute) = 0;
  virtual int16_t OnDashedPen(GDashedPen* attribute) = 0;
  virtual int16_t OnFillMode(GFillMode* attribute) = 0;
  virtual int16_t OnHalftone(GHalftone* attribute) = 0;
  virtual int16_t OnJoint(GJoint* attribute) = 0;
  virtual int16_t OnMiterJoint(GMiterJoint* attribute) = 0;
  virtual int16_t OnNoBrush(GNoBrush* attribute) = 0;
  virtual int16_t OnNoPen(GNoPen* attribute) = 0;
  virtual int16_t OnPen(GPen* attribute) = 0;
  virtual int16_t OnRasterOperation(GRasterOperation* attribute) = 0;
  virtual int16_t OnTransform(GTransformAttribute* attribute) = 0;
  virtual int16_t OnValue(GValueAttribute* attribute);
  virtual int16_t OnString(GStringAttribute* attribute);
  virtual int16_t OnEnum(GEnumAttribute* attribute);
  virtual int16_t OnRange(GRangeAttribute* attribute);
  // The prologue of `kind`, then `hook`.
  template <class Attribute>
  int16_t ApplyAttribute(AttributeKind kind, Attribute* attribute,
                         int16_t (GPdlDeviceBase::*hook)(Attribute*));

  // One piece of `command` within `clip` (null: none).
  int16_t PlaceRasterPiece(const GRasterGraphic& command, const GClipBase* clip);
  // Takes or opens the document's channel and begins an owned job; 0 or the
  // failing status.
  int16_t TakeChannel(GDocumentStart* command);
  // Limit from attribute 202, or the limit kept; nothing in use.
  void SetUpPrinterMemory();
  // Passes `command` through the enabled configured children in order,
  // stopping at a GNoCommand or GErrorCommand.
  GCommandBase* PassThroughChildren(GCommandBase* command);
  void DeleteAuxiliaryObjects();

  int32_t documentStarted_ = 0;
  int32_t jobValue_ = 0;
  std::unique_ptr<GObjectBase> auxiliaryA_;
  std::unique_ptr<GObjectBase> auxiliaryB_;
  // Never null.
  std::unique_ptr<GDeviceFontListComposite> ownDeviceFontList_;
  int16_t pathDepth_ = 0;
  int32_t buildingClipPath_ = 0;
  // PrologueFor's answers, asked for on first use (bit k of the mask: kind k
  // asked). A copy asks again.
  static constexpr size_t kAttributeKinds = static_cast<size_t>(AttributeKind::kTransform) + 1;
  std::array<AttributePrologue, kAttributeKinds> prologues_{};
  uint32_t prologuesAsked_ = 0;
  const AttributePrologue& PrologueOf(AttributeKind kind);
  GCommandRecorder* driver_ = nullptr;
  GDeviceFontListComposite* deviceFontList_ = nullptr;
  GMemoryBudget printerMemory_;
  RasterPieceWatcher rasterPieceWatcher_;
};
