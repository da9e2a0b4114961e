// GOcelin: the PCL XL back end.
//
// The last stage of a printer's device chain when the printer speaks PCL XL
// (protocol class 2.0, little-endian binding): one device operation per
// command class and drawing attribute, all bytes written through one
// XLStream with an 8192-byte buffer whose sink is the back end itself. Every
// device operation returns the sink's pending status, so a failed channel
// write is reported once, by the operation during which it happened.
//
// Per document: the stream header, BeginSession at the job's resolution and
// OpenDataSource; per page: BeginPage with orientation, media source (when it
// changed), media type and size, the clip mode and the halftone; EndPage with
// the copy count; at document end (or abort) CloseDataSource and EndSession.
//
// Persisted form after the device base: version word 1, int16 marker word
// (always 1), int16 pending status, int32 channel good, int16 x and y
// resolution, int32 colour output. Restoring rebuilds the stream.
#pragma once

#include <cstdint>
#include <memory>

#include "device/GPdlDeviceBase.h"
#include "foundation/GCountedPtr.h"
#include "foundation/GPoint16.h"
#include "pdl/GOutputSink.h"
#include "rw/RWCString.h"

class GBitmap;
class GClipBase;
class GDitherMatrix;
class GMedia;
class GOcelinCodeAllocator;
class GOcelinFontCache;
class GPaletteTable;
class GRect16;
struct XLStream;

class GOcelin : public GPdlDeviceBase, public GOutputSink {
  G_DECLARE_COLLECTABLE(GOcelin)

 public:
  static constexpr RWClassID kClassId = ClassId::GOcelin;
  static constexpr int32_t kVersion = 1;
  static constexpr int32_t kStreamBufferSize = 8192;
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
  // The device base's equality and equal marker, colour output and current
  // point.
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
  int16_t ApplyClipToPath(GClipToPath* attribute) override;
  int16_t ApplyClipToRectangle(GClipToRectangle* attribute) override;
  int16_t ApplyClipToSingleRectangle(GClipToSingleRectangle* attribute) override;
  // Drawing attributes: each writes the PCL XL graphics-state operators for
  // its value (nothing for a value outside the format's range) and clears
  // the attribute's changed flag.
  int16_t ApplyBrush(GBrush* attribute) override;
  int16_t ApplyCap(GCap* attribute) override;
  int16_t ApplyClipToPage(GClipToPage* attribute) override;
  int16_t ApplyColorMap(GColorMap* attribute) override;
  int16_t ApplyDashedPen(GDashedPen* attribute) override;
  int16_t ApplyFillMode(GFillMode* attribute) override;
  int16_t ApplyHalftone(GHalftone* attribute) override;
  int16_t ApplyJoint(GJoint* attribute) override;
  int16_t ApplyMiterJoint(GMiterJoint* attribute) override;
  int16_t ApplyNoBrush(GNoBrush* attribute) override;
  int16_t ApplyNoPen(GNoPen* attribute) override;
  int16_t ApplyPen(GPen* attribute) override;
  int16_t ApplyRasterOperation(GRasterOperation* attribute) override;
  int16_t ApplyValue(GValueAttribute* attribute) override;
  int16_t ApplyString(GStringAttribute* attribute) override;
  int16_t ApplyEnum(GEnumAttribute* attribute) override;
  int16_t ApplyRange(GRangeAttribute* attribute) override;
  int16_t ApplyTransform(GTransformAttribute* attribute) override;
  // The back end's own two-operand to three-operand raster operation table.
  int16_t MapRop2ToRop3(int16_t rop2) override;

  void RemoveDownloadedFont(const RWCString& fontName) override;
  int16_t SetPenRasterPaint(GRasterPaint* paint) override;
  int16_t SetPenColor(GColorPaint* paint) override;
  int16_t SetBrushRasterPaint(GRasterPaint* paint) override;
  int16_t SetBrushColor(GColorPaint* paint) override;
  // A font name holding "!" cannot be used as a PCL XL font name.
  int HasReservedCharacter(const RWCString& text) override;

  // Raster output. PlayRaster clips the command's transfer to the page and
  // the current clip's bounds and writes what is left as one image (nothing
  // when nothing is left).
  int16_t PlayRaster(GRasterGraphic* command) override;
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

  // What the job asked for (read at document start).
  int16_t GetCurrentX() const { return currentX_; }
  int16_t GetCurrentY() const { return currentY_; }
  int16_t GetXResolution() const { return xResolution_; }
  int16_t GetYResolution() const { return yResolution_; }
  int32_t IsColorOutput() const { return colorOutput_; }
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
  GJobChannel* GetSinkChannel() override { return GetChannel(); }
  // The pending status, for every device operation's result.
  int16_t Status() { return TakePendingStatus(); }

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
  void WriteMediaAndSize(GMedia* media, uint8_t orientation);
  // Relative point data from `points` (device coordinates) starting at the
  // current point, in runs of byte or 16-bit differences; `unit` is 1 for
  // lines (LineRelPath) and 3 for curves (BezierRelPath).
  void WriteRelativePoints(const GPoint16* points, uint32_t count, uint32_t unit, uint8_t op);
  void BeginShape();
  void EndShape();
  // The clip mode for a clip's fill mode (0 and 1 only).
  void WriteClipMode(int32_t fillMode);

  void CreateFontBookkeeping();

  XLStream* stream_ = nullptr;
  std::unique_ptr<GOcelinFontCache> fontCache_;
  std::unique_ptr<GOcelinCodeAllocator> codeAllocator_;
  int32_t transparent_ = 0;
  int32_t penKind_ = kPaintColor;
  int32_t brushKind_ = kPaintColor;
  int16_t marker_ = 1;
  GCountedPtr currentMedia_;
  int16_t xResolution_ = 600;
  int16_t yResolution_ = 600;
  int32_t colorOutput_ = 0;
  int32_t patternUpscaling_ = 0;
  int32_t twoBitsPerPixel_ = 0;
  int16_t rasterCompression_ = 3;
  GCountedPtr ditherMatrix_;
  int16_t currentX_ = 0;
  int16_t currentY_ = 0;
  int16_t lastMediaSource_ = -1;
  RWCString lastMediaType_;
  int32_t scanLine_ = 0;
  // The text state: the font selected last (cleared per page).
  RWCString currentFontName_;
};
