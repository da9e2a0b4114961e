// GNTPrinterDevice: the object behind each PDEV of the graphics driver.
//
// It is at once the command recorder (GCommandRecorder: turns job, page and
// drawing calls into commands and plays them into the printer object), the NT
// driver object (GNTDriverBase: owns the job's DEVMODE) and, through both, a
// driver context of the driver server (GDriverContextBase, virtual base). On
// top it has one virtual operation per hooked engine call, and a call-order
// state machine (CheckCallState) that every operation consults first.
//
// State: the job state J lives in the recorder (GetJobState/SetJobState),
// together with the pending document start and the in-page flag; the device
// keeps the surface state S, page-allowed and in-banding. J: 0 not enabled,
// 1 surface handed over by a PDEV reset, 2 enabled without a document,
// 3 failed (only the closing calls pass), 4 in a document. S: 0 PDEV
// enabled, 1 PDEV completed, 2 surface enabled.
//
// A refused call sets no engine error; it only answers its failure value.
// Failures from playing commands go to the engine through SetEngineError and
// move J to 3 until the document ends.
//
// Text: GNTPrinterDeviceText.cpp. Escapes and font management:
// GNTPrinterDeviceEscapes.cpp. Paths, transfers and brushes:
// GNTPrinterDevicePaths.cpp, GNTPrinterDeviceBlt.cpp and
// GNTPrinterDeviceBrushes.cpp.
//
// Not thread-safe: the engine serialises the calls of one PDEV.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ddi/DdiObjects.h"
#include "driver/GNTDriverBase.h"
#include "foundation/GCountedPtr.h"
#include "foundation/GReal.h"
#include "foundation/GStatusCodes.h"
#include "graphics/GBitmap.h"
#include "graphics/GCommandRecorder.h"
#include "rw/RWWString.h"
#include "winnt/GNTBandingSurface.h"
#include "winnt/GPdevRecord.h"

class GBrush;
class GCap;
class GClipBase;
class GFillMode;
class GDeviceFontDescription;
class GFontBase;
class GTextStringGraphic;
struct FontDescription;
class GGraphicBase;
class GGraphicBundle;
class GJoint;
class GPaintBase;
class GPaletteTable;
class GPdlDeviceBase;
class GPen;
class GRasterOperation;
class GObjectBase;
struct COLORADJUSTMENT;
struct DEVMODEW;

class GNTPrinterDevice : public GCommandRecorder, public GNTDriverBase {
 public:
  // Operation codes given to CheckCallState. No operation uses 1, 2 and 4;
  // they are allowed in every state but a failed job.
  static constexpr int32_t kOpUnused1 = 1;
  static constexpr int32_t kOpUnused2 = 2;
  static constexpr int32_t kOpEnablePdev = 3;
  static constexpr int32_t kOpUnused4 = 4;
  static constexpr int32_t kOpCompletePdev = 5;
  static constexpr int32_t kOpDisablePdev = 6;
  static constexpr int32_t kOpResetNewPdev = 7;
  static constexpr int32_t kOpResetOldPdev = 8;
  static constexpr int32_t kOpEnableSurface = 9;
  static constexpr int32_t kOpDisableSurface = 10;
  static constexpr int32_t kOpStartDoc = 11;
  static constexpr int32_t kOpEndDoc = 12;
  static constexpr int32_t kOpStartPage = 13;
  static constexpr int32_t kOpSendPage = 14;
  static constexpr int32_t kOpStartBanding = 15;
  static constexpr int32_t kOpNextBand = 16;
  static constexpr int32_t kOpEscape = 17;
  static constexpr int32_t kOpRealizeBrush = 18;
  static constexpr int32_t kOpDraw = 19;

  // CheckCallState answers: the call may go ahead, or the status the
  // refusal stands for.
  static constexpr int32_t kCallAllowed = Status::kSuccess;
  static constexpr int32_t kCallOutOfOrder = Status::kCallOutOfOrder;
  static constexpr int32_t kCallAfterFailure = Status::kJobFailed;

  // Job states (the recorder's job state).
  static constexpr int32_t kJobNotEnabled = 0;
  static constexpr int32_t kJobSurfaceHandedOver = 1;
  static constexpr int32_t kJobEnabled = 2;
  static constexpr int32_t kJobFailed = kJobStateFailed;
  static constexpr int32_t kJobInDocument = 4;

  // Surface states.
  static constexpr int32_t kSurfacePdevEnabled = 0;
  static constexpr int32_t kSurfacePdevCompleted = 1;
  static constexpr int32_t kSurfaceEnabled = 2;

  // EndDoc flag.
  static constexpr ULONG kEndDocAbort = 1;  // ED_ABORTDOC

  // Hooks of the device surface.
  static constexpr ULONG kVectorHooks = 0x4EB;
  static constexpr ULONG kRasterHooks = 0x47B;

  // The names given to a document that has none.
  static constexpr const char16_t* kUntitled = u"Untitled";

  // A device for the printer of that spooler handle and names; J = 0, no
  // PDEV, no surface.
  GNTPrinterDevice(void* printerHandle, const RWWString& printerName, const RWWString& modelName,
                   const RWWString& portName);
  GNTPrinterDevice(const GNTPrinterDevice&) = delete;
  GNTPrinterDevice& operator=(const GNTPrinterDevice&) = delete;
  // Deletes the pending raster object, empties the VDP form table, frees the
  // band bitmap.
  ~GNTPrinterDevice() override;

  // --- PDEV ------------------------------------------------------------------

  // Applies the job's DEVMODE, prepares the job and fills the engine's
  // capability records. 1, or 0 when refused or when the capabilities cannot
  // be reported.
  virtual int32_t EnablePDEV(GPdevRecord* record, DEVMODEW* devMode, LPWSTR logicalAddress,
                             ULONG patternCount, HSURF* patterns, ULONG gdiInfoSize,
                             GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, HDEV hdev,
                             LPWSTR deviceName, HANDLE printer);
  // The old PDEV's device hands its job over to `newDevice`'s PDEV. Nonzero
  // on success.
  virtual int32_t ResetPDEV(GNTPrinterDevice* newDevice);
  virtual void CompletePDEV(HDEV hdev);
  virtual void DisablePDEV();

  // --- Surface, documents, pages, bands ----------------------------------------

  // The device surface handle, or 0.
  virtual HSURF EnableSurface();
  virtual void DisableSurface();
  virtual BOOL StartDocOnBitmap(SURFOBJ* surface, LPWSTR documentName, DWORD jobId);
  virtual BOOL StartDoc(LPWSTR documentName, DWORD jobId);
  virtual BOOL EndDocOnBitmap(SURFOBJ* surface, FLONG flags);
  // FALSE when refused. After a failure (J = 3) it plays nothing, answers
  // TRUE and leaves J = 2, so that the next document can start.
  virtual BOOL EndDoc(FLONG flags);
  virtual BOOL StartPageOnBitmap(SURFOBJ* surface);
  virtual BOOL StartPage(SURFOBJ* pageSurface);
  virtual BOOL SendPageOnBitmap(SURFOBJ* surface);
  virtual BOOL SendPage();

  // --- Drawing -------------------------------------------------------------------

  virtual BOOL TextOut(STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extraRects,
                       RECTL* opaqueRect, BRUSHOBJ* foreground, BRUSHOBJ* opaque,
                       POINTL* brushOrigin, MIX mix);
  virtual BOOL StrokePath(PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* brush,
                          POINTL* brushOrigin, LINEATTRS* lineAttributes, MIX mix);
  virtual BOOL FillPath(PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                        FLONG options);
  virtual BOOL StrokeAndFillPath(PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                                 BRUSHOBJ* strokeBrush, LINEATTRS* lineAttributes,
                                 BRUSHOBJ* fillBrush, POINTL* brushOrigin, MIX fillMix,
                                 FLONG options);
  virtual BOOL Paint(CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix);
  // On the band bitmap `target`; `width` and `height` are those of the
  // caller's unscaled target rectangle.
  virtual BOOL BitBltOnBitmap(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                              XLATEOBJ* translation, RECTL* targetRect, POINTL* sourcePoint,
                              POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4,
                              LONG width, LONG height);
  virtual BOOL BitBlt(SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* translation,
                      RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush,
                      POINTL* brushOrigin, ROP4 rop4);
  virtual BOOL StretchBltOnBitmap(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                                  XLATEOBJ* translation, COLORADJUSTMENT* colourAdjustment,
                                  POINTL* halftoneOrigin, RECTL* destinationRect, RECTL* sourceRect,
                                  POINTL* maskPoint, ULONG mode);
  virtual BOOL StretchBlt(SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* translation,
                          COLORADJUSTMENT* colourAdjustment, POINTL* halftoneOrigin,
                          RECTL* destinationRect, RECTL* sourceRect, POINTL* maskPoint, ULONG mode);
  virtual BOOL CopyBitsOnBitmap(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip,
                                XLATEOBJ* translation, RECTL* destinationRect, POINTL* sourcePoint,
                                LONG width, LONG height);
  virtual BOOL CopyBits(SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation,
                        RECTL* destinationRect, POINTL* sourcePoint);
  // TRUE.
  virtual BOOL RealizeBrushOnBitmap(SURFOBJ* target, BRUSHOBJ* brush, SURFOBJ* pattern,
                                    SURFOBJ* mask, XLATEOBJ* translation, ULONG hatch);
  virtual BOOL RealizeBrush(BRUSHOBJ* brush, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* translation,
                            ULONG hatch);

  // --- Escapes and font management ------------------------------------------------

  virtual ULONG EscapeOnBitmap(SURFOBJ* surface, ULONG escape, ULONG inputSize, PVOID input,
                               ULONG outputSize, PVOID output);
  virtual ULONG Escape(ULONG escape, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output);
  virtual ULONG DrawEscapeOnBitmap(SURFOBJ* surface, ULONG escape, CLIPOBJ* clip, RECTL* rect,
                                   ULONG inputSize, PVOID input);
  virtual ULONG DrawEscape(ULONG escape, CLIPOBJ* clip, RECTL* rect, ULONG inputSize, PVOID input);
  virtual ULONG FontManagementOnBitmap(SURFOBJ* surface, FONTOBJ* font, ULONG mode, ULONG inputSize,
                                       PVOID input, ULONG outputSize, PVOID output);
  virtual ULONG FontManagement(FONTOBJ* font, ULONG mode, ULONG inputSize, PVOID input,
                               ULONG outputSize, PVOID output);

  // The escapes' own operations (GNTPrinterDeviceEscapes.cpp). Buffers are
  // read and written only as far as their sizes say; a buffer too small for
  // what an operation needs answers 0.

  // 1 when escape `number` is supported; for SETCOPYCOUNT the copies
  // maximum.
  virtual ULONG QueryEscapeSupport(ULONG number);
  // Plays the bytes as pass-through commands for the PCL XL back end, in
  // pieces of at most 65,535 bytes; `size`, or 0 when a piece failed.
  virtual ULONG PassThroughToPclXl(const uint8_t* data, ULONG size);
  // Hands the bytes to the recorder's pass-through stage, in pieces of at
  // most 65,535 bytes; `size`, or 0 when refused or a piece failed.
  virtual ULONG PassThrough(const uint8_t* data, ULONG size);
  // Takes the watermark record (WatermarkRecord.h). Always 0.
  virtual ULONG SetTaggedJobValues(const void* input, ULONG inputSize);
  virtual ULONG SetCopyCount(const void* input, ULONG inputSize, void* output, ULONG outputSize);
  virtual ULONG GetTechnology(void* output, ULONG outputSize);
  // Stores the answer for `index` in `*output` (a 32-bit slot the caller
  // checked); 1, or 0 for an index without an answer.
  virtual ULONG GetExtDeviceCaps(uint16_t index, void* output);
  virtual ULONG HandlePostScriptEscape(ULONG escape, ULONG inputSize, PVOID input, ULONG outputSize,
                                       PVOID output);
  virtual ULONG QueryPostScriptEscape(ULONG number);
  virtual ULONG PostScriptPassThrough(const uint8_t* data, ULONG size);
  // The VDP form escapes (GNTPrinterDeviceVdp.cpp): each request is a
  // 76-byte record; 1 on success, 0 (nothing sent) otherwise.
  int16_t BeginVdpForm(void* request);
  int16_t EndVdpForm(void* request, void* reply);
  int16_t PlayVdpForm(void* request);
  int16_t DeleteVdpForm(void* request);
  // Stores the low 16 bits of the printer's VDP capability word.
  int16_t GetVdpCapability(void* output);
  // Whether forms may be used now: the job enables them, no stage
  // rearranges pages, and the printer's capability word allows them.
  int16_t CheckVdpFormsAvailable();
  // Keeps the application's name (a zero-terminated 32-byte buffer) or
  // writes a generated one over it; 0 for a null buffer.
  int16_t SetVdpFormName(void* name);
  // `value` as form-matrix text (sign or space, digits, four decimals when
  // there are any, a space), new[]-allocated; null for a value without one.
  static char* FormatVdpNumber(const GReal& value);
  virtual ULONG DownloadHeader(const void* input, ULONG inputSize, void* output, ULONG outputSize);
  // GETFACENAME and DOWNLOADFACE: 1 in every case.
  virtual ULONG GetFaceName(FONTOBJ* font, ULONG outputSize, void* output);
  virtual ULONG DownloadFace(FONTOBJ* font, ULONG inputSize, const void* input);

  // --- Text (GNTPrinterDeviceText.cpp) --------------------------------------------------

  // Charset slots of a font: 0..15 positions in its charset array, then the
  // generic (Unicode) slot, the Unicode device font covering a string, glyph
  // indices, and a slot never chosen.
  static constexpr uint32_t kUnicodeSlot = 16;
  static constexpr uint32_t kUnicodeDeviceSlot = 17;
  static constexpr uint32_t kGlyphIndexSlot = 18;
  static constexpr uint32_t kSlotCount = 20;
  // A run's length is 16-bit: longer strings are refused, never cut.
  static constexpr ULONG kMaxGlyphs = 0xFFFF;

  // 1 TrueType, 0 bitmap, -1 a font this device does not print.
  static int32_t GetFontKind(const FONTOBJ* font);
  // The slot the string is printed from (asks the back end for a resident
  // font once per slot).
  uint32_t ChooseCharsetSlot(FONTOBJ* font, STROBJ* string);
  // A new font object for the slot (a GBitmapFont or a GTTFont).
  GFontBase* RealizeTextFont(FONTOBJ* font, uint32_t slot, int32_t trueTypeAsBitmap);
  // The same for font management: no capability rules, no resident font.
  GFontBase* RealizeDownloadFont(FONTOBJ* font, uint32_t slot, int32_t forceBitmap);
  // false when the font has no metrics.
  bool FillFontDescription(FontDescription* description, FONTOBJ* font, uint32_t slot);
  // 1 when the back end has a resident font for the description; its answer
  // in `*flags` (1 without a back end).
  int32_t QueryDeviceFont(const FontDescription& description, int32_t mode, FONTOBJ* font,
                          int32_t* flags);
  // A new text run of the string in the font (which it takes over on
  // success), or null.
  GTextStringGraphic* BuildTextString(STROBJ* string, GFontBase* font);

  // Helpers with fixed answers.
  static int32_t CharsetToCharsetCode(uint8_t charset, const char* faceName);
  static uint8_t CodePageToCharset(uint32_t codePage);
  // Whole degrees 0..359 of an engine vector.
  static int32_t AngleFromVector(int64_t x, int64_t y);
  // The length of the vector, rounded up.
  static int64_t VectorLength(int64_t x, int64_t y);
  // The code page named by the language of the first Windows name record
  // that names one, in the file's faces in order; 0 for none. Every offset is
  // checked against the file's size.
  static uint32_t DetectCodePageFromNames(const uint8_t* file, uint32_t size);
  static uint32_t CodePageFromNameTable(const uint8_t* table, uint32_t length);
  // Whether the coverage table (16-bit words, word 0 its length) has a
  // segment holding the character.
  static bool IsCharCovered(uint16_t character, const uint16_t* coverage);
  // The operating system's major version: 4 before engine version 3.0, else
  // 5. Read from the services object on first need and kept.
  static int32_t GetOSMajorVersion();
  // Forgets it (the driver's unload; tests).
  static void ForgetOSMajorVersion();

  // The font that font management works on for the engine font: a new
  // handle the caller owns, or null when the font cannot be printed.
  // `*bitmapFont` is set for a bitmap font; `*match` receives the printer's
  // resident font that matched it (kept by the back end), or null.
  GFontBase* GetManagedFont(FONTOBJ* font, int32_t* bitmapFont,
                            const GDeviceFontDescription** match);

  // The escapes' channel mode: kChannelOpen after OPENCHANNEL, 0 after
  // CLOSECHANNEL and at job start.
  static constexpr int32_t kChannelOpen = 2;
  int32_t GetChannelMode() const { return channelMode_; }
  // The EPS-printing value set by EPSPRINTING (none until then).
  bool HasEpsPrinting() const { return hasEpsPrinting_ != 0; }
  int16_t GetEpsPrinting() const { return epsPrinting_; }

  // --- Banding ---------------------------------------------------------------------

  virtual BOOL StartBandingOnBitmap(SURFOBJ* surface, POINTL* origin);
  // Writes the first band's origin (or -1, -1).
  virtual BOOL StartBanding(POINTL* origin);
  virtual BOOL NextBandOnBitmap(SURFOBJ* surface, POINTL* origin);
  // Writes the next band's origin; after the last band the page is sent and
  // the answer is SendPage's.
  virtual BOOL NextBand(POINTL* origin);

  // --- Fonts and printer data --------------------------------------------------------

  // Removes the font entry `key + index` from the font object registry.
  virtual void RemoveRegistryEntry(uint64_t key, uint32_t index);
  // The printer-data file's name; none here (the spooled device asks the
  // engine).
  virtual RWWString GetPrinterDataFileName();

  // --- The recorder's operations as the device answers them ---------------------------

  // The recorder's job reset, and the escapes' channel mode back to 0.
  int32_t ResetForJob() override;

  // The device handle of the PDEV record, or 0.
  uint32_t GetDeviceHandle() override;
  // Media for a paper code at the job's resolution (323, 324) and
  // orientation (265); null when one of them is missing or no media matches.
  GMedia* GetMediaForPaperCode(int32_t paperCode) override;
  GMedia* GetMediaForPaperCodeAt(int32_t paperCode, uint16_t xResolution, uint16_t yResolution,
                                 int32_t orientation) override;
  // 0: nothing blocks command submission.
  int16_t CheckJobState() override;
  // No job list: null.
  GObjectBase* LookUpJobListEntry() override;
  int16_t PlayPath(int32_t value) override;
  int32_t IsNestedPathClosed(int32_t value) override;
  int32_t GetPathDepth() override;
  int32_t IsClosedRenderMode(const int16_t* renderMode) override;

  // --- Driver-context operations ------------------------------------------------------

  // Reattach: the driver server hands this (cached) device to a new PDEV of
  // an equal printer. Ends the recorder's job and takes the identifier's
  // handle and names (a GNTPrinterIdentifier; any other leaves them).
  void ResetCachedState(const GPrinterQueueBase& identifier) override;
  // No identifier: this device is never reused for another request.
  GPrinterQueueBase* CreateIdentifier() override;
  // The device's spooler handle.
  void* GetPrinterHandle() override;

  // --- Call order and errors ------------------------------------------------------------

  // 0 when operation `code` is allowed now; 401 out of order, 403 after a
  // failure.
  int32_t CheckCallState(int32_t code) const;
  // The Win32 error reported for an internal code (its low 16 bits); 0 for
  // code 0.
  static ULONG EngineErrorFor(int32_t code);
  // EngSetLastError(EngineErrorFor(code)); code 0 sets nothing.
  static void SetEngineError(int32_t code);
  // The band bitmap of a raster page could not be made: out of memory, and
  // the job has failed.
  void FailForMissingBand();

  // --- Drawing bundles (bodies with the path code) ---------------------------------------

  // The mix that gives no raster operation (transfers set their own ROP4).
  static constexpr MIX kNoMix = 0xFFFF;
  // The path escapes' render mode of closed paths.
  static constexpr int16_t kClosedRenderMode = 2;

  GGraphicBundle* BuildDrawingBundle(CLIPOBJ* clip, BRUSHOBJ* fillBrush, POINTL* fillOrigin,
                                     BRUSHOBJ* strokeBrush, POINTL* strokeOrigin,
                                     LINEATTRS* lineAttributes, XFORMOBJ* transform, MIX mix);
  GGraphicBundle* BuildTextBundle(CLIPOBJ* clip, BRUSHOBJ* textBrush);
  GRasterOperation* RasterOperationFromMix(MIX mix);
  GRasterOperation* RasterOperationFromMixForBackEnd(MIX mix);
  static uint8_t Rop3FromRop2(uint32_t rop2);
  // The fill rule under which the engine's path of `clip`
  // (CLIPOBJ_ppoGetPath) is the clip region. A clip kept as a path hands out
  // its own figures, which may cross themselves or nest the same way round,
  // and they are the region under the even-odd rule; the outline of a region
  // of rectangles is the region under either rule, so `either` is kept.
  static FLONG ClipPathFillMode(const CLIPOBJ* clip, FLONG either);
  GRasterOperation* RasterOperationFromRop4(ROP4 rop4);
  // True when the clip exists, is DC_COMPLEX and the recorder's option flag
  // is off or the back end cannot clip to a path: the clip then goes out as
  // a list of rectangles.
  bool UsesClipRectangleList(const CLIPOBJ* clip) const;
  // A clip attribute for the engine's clip (the recorded clip path when
  // there is one); null when the clip cannot be expressed. It is shared by
  // count: the clip path of a region may be handed out again for the same
  // region on the same page, so the caller keeps it in a bundle or a
  // GCountedPtr and never deletes it.
  GClipBase* ClipFromClipObj(CLIPOBJ* clip);
  // The engine path as a new path command carrying `bundle`, or a rectangle
  // command when the path is a plain rectangle; null for no path or no
  // points. Points become pixels (28.4 shifted right by 4).
  static GGraphicBase* PathFromPathObj(PATHOBJ* path, GGraphicBundle* bundle);

  // --- Pens, brushes and paints from engine objects ----------------------------------------

  // Each returns a new attribute the caller owns. The brush origin and the
  // mix are not carried into the attributes.
  GPen* PenFromLineAttrs(BRUSHOBJ* strokeBrush, POINTL* brushOrigin, MIX mix,
                         LINEATTRS* lineAttributes, XFORMOBJ* transform);
  // Null without line attributes.
  static GJoint* JointFromLineAttrs(LINEATTRS* lineAttributes);
  static GCap* CapFromLineAttrs(LINEATTRS* lineAttributes);
  // A GBrush of the brush's paint, the watermark dither brush while the
  // watermark mode is on, else a GNoBrush.
  GBrush* BrushFromBrushObj(BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix);
  // The same with the black-text rule for solid colours.
  GBrush* TextBrushFromBrushObj(BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix);
  // A new paint, or null when the brush has none.
  GPaintBase* PaintFromBrushObj(BRUSHOBJ* brush);
  GPaintBase* TextPaintFromBrushObj(BRUSHOBJ* brush);
  // The paint of a realization (GNTRealizedBrush); null for a record that is
  // not one or cannot be drawn.
  static GPaintBase* PaintFromRealizedBrush(const void* record);

  // --- Transfers ------------------------------------------------------------------------------

  // The surface as a bitmap in `result` (sharing the one-entry cache when
  // the same surface was converted last); false when it cannot be converted.
  // `flipRows` mirrors the image vertically.
  bool BitmapFromSurface(SURFOBJ* surface, XLATEOBJ* translation, bool flipRows, GBitmap& result);
  // Brings `*source` to the target's format and to the destination's size:
  // a new engine bitmap whose locked surface replaces `*source` (the caller
  // unlocks and deletes it), or null when nothing was converted. With
  // `part` (inside the destination) only that part is converted: the
  // bitmap is the part's size, its first pixel the part's corner.
  HBITMAP MatchSurfaceToTarget(SURFOBJ* target, SURFOBJ** source, XLATEOBJ* translation,
                               RECTL* destinationRect, POINTL* sourcePoint, LONG width, LONG height,
                               const RECTL* part = nullptr);

  // The ignore-output flag (escape POSTSCRIPT_IGNORE): while set, drawing
  // operations succeed without recording anything.
  int32_t GetIgnoreOutput() const { return ignoreOutput_; }
  void SetIgnoreOutput(int32_t ignore) { ignoreOutput_ = ignore; }

  // --- Accessors ----------------------------------------------------------------------------

  GPdevRecord* GetPdevRecord() const { return pdevRecord_; }
  void SetPdevRecord(GPdevRecord* record) { pdevRecord_ = record; }
  GNTBandingSurface& GetBandingSurface() { return banding_; }
  HDEV GetEngineDevice() const { return hdev_; }
  HSURF GetSurfaceHandle() const { return surface_; }
  int32_t GetSurfaceState() const { return surfaceState_; }
  DWORD GetJobId() const { return jobId_; }
  SURFOBJ* GetPageSurface() const { return pageSurface_; }
  int32_t IsPageAllowed() const { return pageAllowed_; }
  int32_t IsInPage() const { return IsPageStarted(); }
  int32_t IsInBanding() const { return inBanding_; }
  int32_t IsBandingMarked() const { return bandingMarked_; }
  int32_t GetSingleBandFlag() const { return singleBand_; }
  // The palette entries (0x00RRGGBB) that index colours stand for.
  const uint32_t* GetColorTable() const { return colorTable_; }
  int16_t GetColorTableCount() const { return colorTableCount_; }
  // The colour of palette index `index`: its entry, or 0xFFFFFF past the
  // table; without a table (a colour page) the index is the colour.
  uint32_t ColorFromIndex(ULONG index) const;
  int32_t GetWatermarkMode() const { return watermarkMode_; }
  uint32_t GetWatermarkColour() const { return watermarkColour_; }
  void SetWatermark(int32_t mode, uint32_t colour) {
    watermarkMode_ = mode;
    watermarkColour_ = colour;
  }
  // The object a page's transfers keep between calls (owned; deleted at the
  // end of the page) and its key.
  GObjectBase* GetPendingRaster() const { return pendingRaster_; }
  uintptr_t GetPendingRasterKey() const { return pendingRasterKey_; }
  void SetPendingRaster(GObjectBase* object, uintptr_t key);
  void DeletePendingRaster();
  // The capability-768 flag of the device enabled last (any PDEV).
  static int32_t GetLastCapabilityFlag();

  // VDP form state: the forms stored on the printer's disk during this
  // device's life, by the hash of their names.
  struct GVdpFormEntry {
    uint32_t key = 0;
    std::string name;
  };
  struct GVdpFormState {
    static constexpr uint32_t kBuckets = 64;
    // The last answer of CheckVdpFormsAvailable, and the printer's VDP
    // capability word (-1 until first computed).
    int32_t formsAvailable = -1;
    int32_t capabilities = -1;
    // The form being defined, and the name the application gave at begin.
    uint32_t currentFormKey = 0;
    uint32_t requestedNameKey = 0;
    int32_t formOpen = 0;
    // The number of the next generated name.
    uint16_t formCounter = 1;
    std::array<std::vector<GVdpFormEntry>, kBuckets> table;
    uint32_t entryCount = 0;
    GVdpFormEntry* Find(uint32_t key);
    void Add(uint32_t key, const std::string& name);
    void Remove(uint32_t key);
    // Empties the table and resets every value.
    void Clear();
  };
  GVdpFormState& GetVdpFormState() { return vdp_; }

 protected:
  // Test and subclass access to the states.
  void SetSurfaceState(int32_t state) { surfaceState_ = state; }
  void SetPageAllowed(int32_t allowed) { pageAllowed_ = allowed; }
  void SetInBanding(int32_t inBanding) { inBanding_ = inBanding; }
  void SetPrinterHandle(void* handle) { printerHandle_ = handle; }
  // The printer-handle and name part of Reattach.
  void TakeIdentifier(void* handle, const RWWString& printerName, const RWWString& modelName,
                      const RWWString& portName);
  static void SetLastCapabilityFlag(int32_t flag);

 private:
  // The printer-language back end (GetPdlDevice) as the base the languages
  // derive from, for the font queries and raster operations the device model
  // does not ask for; null without one.
  GPdlDeviceBase* GetBackEnd() const;
  // Sends `text` to the back end as one pass-through command; 1 when it
  // was played.
  int16_t SendVdpText(const std::string& text);
  // Paths (GNTPrinterDevicePaths.cpp).
  BOOL DrawPath(PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* strokeBrush,
                LINEATTRS* lineAttributes, BRUSHOBJ* fillBrush, POINTL* brushOrigin, MIX mix,
                FLONG options);
  static GGraphicBase* ConvertPath(PATHOBJ* path, GGraphicBundle* bundle, bool allowRectangle);
  GClipBase* ClipRectanglesFromClipObj(CLIPOBJ* clip, ULONG limit);
  GClipBase* ClipPathFromClipObj(CLIPOBJ* clip);
  // The clip path made earlier on this page for the same region (same
  // iUniq, bounds and mode), shared or (while a bundle still waits to apply
  // it) copied; null when none is kept.
  GClipBase* KeptClipPath(CLIPOBJ* clip);
  uint8_t BackEndRop3FromRop2(uint32_t rop2) const;
  GRasterOperation* WatermarkRasterOperation();
  // Brushes (GNTPrinterDeviceBrushes.cpp).
  GPaintBase* PaintFromPatternBrush(BRUSHOBJ* brush);
  GBrush* WatermarkBrush();
  // Transfers (GNTPrinterDeviceBlt.cpp).
  GGraphicBundle* BuildClipBundle(CLIPOBJ* clip);
  BOOL SubmitTransfer(GGraphicBase* command);
  bool MonochromeReductionRequested();
  bool BitmapFromRunLength(SURFOBJ* surface, XLATEOBJ* translation, const GRect16& bounds,
                           bool bottomUp, GPaletteTable* palette, GBitmap& result);
  bool ReducedBitmapFromSurface(SURFOBJ* surface, const GRect16& bounds, uint32_t bitsPerPixel,
                                bool bottomUp, GBitmap& result);

  // GDIINFO and DEVINFO of EnablePDEV; false when they cannot be reported.
  bool FillGdiInfo(ULONG size, GDIINFO* gdiInfo);
  bool FillDevInfo(ULONG size, DEVINFO* devInfo);
  // The imageable size of the job's paper in pixels, with the paper size and
  // offset; false when no media matches.
  bool GetPageGeometry(SIZEL* imageable, SIZEL* paper, POINTL* offset, ULONG* widthMm,
                       ULONG* heightMm);
  // The surface format of a raster mode from the colour selection.
  ULONG RasterFormat() const;

  void* printerHandle_ = nullptr;
  GPdevRecord* pdevRecord_ = nullptr;
  HDEV hdev_ = nullptr;
  HSURF surface_ = nullptr;
  int32_t surfaceState_ = kSurfacePdevEnabled;
  DWORD jobId_ = 0;
  SURFOBJ* pageSurface_ = nullptr;
  GObjectBase* pendingRaster_ = nullptr;
  uintptr_t pendingRasterKey_ = 0;
  GNTBandingSurface banding_;
  const uint32_t* colorTable_ = nullptr;
  int16_t colorTableCount_ = 0;
  int32_t bandingMarked_ = 0;
  int32_t inBanding_ = 0;
  int32_t singleBand_ = 0;
  int32_t watermarkMode_ = 0;
  uint32_t watermarkColour_ = 0;
  GVdpFormState vdp_;
  int32_t pageAllowed_ = 0;
  int32_t ignoreOutput_ = 0;
  int32_t channelMode_ = 0;
  int32_t hasEpsPrinting_ = 0;
  int16_t epsPrinting_ = 0;
  // The last surface converted to a bitmap and its unique number (0: none).
  GBitmap bitmapCache_;
  ULONG bitmapCacheUniq_ = 0;
  // The clip paths made last on this page from engine regions, under each
  // region's iUniq (0: none), bounds and mode: drawing many paths under one
  // clip converts its outline once, and the back end sees the same clip
  // object again. A few are kept, so that a one-off region between two
  // drawings under the same clip does not push it out. Forgotten when a page
  // starts or ends.
  struct GClipPathEntry {
    GCountedPtr clip;
    ULONG uniq = 0;
    RECTL bounds{};
    BYTE mode = 0;
    uint64_t used = 0;
  };
  std::array<GClipPathEntry, 4> clipPaths_;
  uint64_t clipPathUse_ = 0;
  // Attributes that most drawing calls repeat (the page clip, no brush, no
  // pen, the caps, joins, fill modes and the raster operation of the last
  // mix): one object each, held here and put into every bundle that needs an
  // equal one instead of a new object per call. An object is handed out
  // again only after a device has applied it (its changed flag is clear)
  // and is then marked changed for its new bundle; while a bundle that holds
  // it waits unapplied, later bundles get objects of their own. Forgotten
  // when a page starts or ends.
  struct GSharedAttributes {
    GCountedPtr clipToPage;
    GCountedPtr noBrush;
    GCountedPtr noPen;
    std::array<GCountedPtr, 3> caps;    // flat, round, square
    std::array<GCountedPtr, 3> joints;  // default, round, bevel
    GCountedPtr miterJoint;
    FLOATL miterLimit = 0;
    GCountedPtr rasterOperation;
    uint16_t rasterOperationCode = 0;
    std::array<GCountedPtr, 2> fillModes;  // alternate, winding
  };
  GSharedAttributes shared_;
  // Solid brushes and pens of the last drawing calls, kept for reuse. One
  // that nobody but this list holds any more (its bundle is gone and the
  // device state has taken a later one) is given the new call's values and
  // handed out as a new one would be (changed flag set, a fresh serial); one
  // that anybody else still holds is never changed, and a new one is made
  // instead. This saves a pen or brush, its paint and their memory blocks
  // on most drawing calls. (Bundles are not kept: the filters change a
  // bundle in place only while its command alone holds it.) Forgotten when a
  // page starts or ends.
  struct GReuseList {
    std::array<GCountedPtr, 4> held;
    uint32_t next = 0;
    // An object only this list holds, or null.
    GObjectBase* Idle() const;
    // Holds `made` in place of the entry held longest.
    void Keep(GObjectBase* made);
    void Clear();
  };
  GReuseList reusedBrushes_;     // GBrush of a solid colour
  GReuseList reusedPens_;        // GPen of a solid colour
  GReuseList reusedDashedPens_;  // GDashedPen of a solid colour
  // The answer of UsesClipRectangleList's back-end test for this page
  // (-1: not asked yet): the back end does not change within a page.
  mutable int8_t canClipToPath_ = -1;
  // Forgets the clip paths, the shared attributes and the reused objects of
  // the page.
  void ForgetPageAttributes();
  // A brush or pen of the solid colour of `brush` from a reuse list, null
  // when the brush is not solid or none is free.
  GBrush* ReusedSolidBrush(BRUSHOBJ* brush);
  GPen* ReusedSolidPen(BRUSHOBJ* strokeBrush, LINEATTRS* lineAttributes);
  // The dash lengths of a styled line into `dashes` (room for
  // DashCapacity entries): their count; `offset` and `width` get the pen's.
  uint32_t DashesFromLineAttrs(const LINEATTRS& attributes, int16_t* dashes, int16_t* offset,
                               int16_t* width);
  // Pixels of one style unit of a cosmetic line at the resolution: 1/50
  // inch. The dashes the driver sends and the style step it reports to the
  // engine both use it, so that a styled line prints the same dashes
  // whether the driver or the engine draws it.
  static int32_t CosmeticStyleUnit(int32_t xResolution, int32_t yResolution);
  // The bundle's parts, shared where they can be (see GSharedAttributes).
  GClipBase* BundleClip(CLIPOBJ* clip);
  GBrush* BundleBrush(BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix);
  GPen* BundlePen(BRUSHOBJ* strokeBrush, POINTL* brushOrigin, MIX mix, LINEATTRS* lineAttributes,
                  XFORMOBJ* transform);
  GJoint* BundleJoint(LINEATTRS* lineAttributes);
  GCap* BundleCap(LINEATTRS* lineAttributes);
  GRasterOperation* BundleRasterOperation(MIX mix);
  GFillMode* BundleFillMode(FLONG options);
};
