// GNTErrorDevice: a stand-in for a device that cannot serve. Built around
// another device (the wrapped one, which it neither owns nor deletes), it
// refuses every document, page, drawing, escape and banding call with
// ERROR_OUTOFMEMORY as the engine's last error; disabling, ending the
// document and sending the page go to the wrapped device, then report the
// same error. It has no fonts (registry and font database are dropped).
#pragma once

#include "winnt/GNTSpooledDevice.h"

// CheckCallState is not virtual, and a refusal by it leaves the engine's last error unset, so this
// class overrides the operations themselves to have an error reported. StartPageOnBitmap,
// BitBltOnBitmap and CopyBitsOnBitmap have no override here and run the inherited code. A new
// virtual operation in GNTPrinterDevice needs an override here too, or it runs the inherited code
// as well.
class GNTErrorDevice : public GNTSpooledDevice {
 public:
  // Fixed texts for the three names a GNTPrinterDevice is constructed with; none of them comes
  // from a printer queue.
  static constexpr const char16_t* kPrinterName = u"Error Device Name";
  static constexpr const char16_t* kModelName = u"Error Model Name";
  static constexpr const char16_t* kPortName = u"Error Port Name";

  // `wrapped` may be null or a context that is no printer device: then the
  // forwarded operations do nothing and answer failure.
  explicit GNTErrorDevice(GDriverContextBase* wrapped);
  ~GNTErrorDevice() override;

  // Null when the constructor was given null or a context that is no printer device, so callers
  // must check before use.
  GNTPrinterDevice* GetWrappedDevice() const { return wrapped_; }

  // --- Recorder -----------------------------------------------------------
  int32_t ResetForJob() override;
  uint32_t GetDeviceHandle() override;
  // 3: every command submission is refused.
  int16_t CheckJobState() override;

  // --- Device ---------------------------------------------------------------
  int32_t EnablePDEV(GPdevRecord* record, DEVMODEW* devMode, LPWSTR logicalAddress,
                     ULONG patternCount, HSURF* patterns, ULONG gdiInfoSize, GDIINFO* gdiInfo,
                     ULONG devInfoSize, DEVINFO* devInfo, HDEV hdev, LPWSTR deviceName,
                     HANDLE printer) override;
  int32_t ResetPDEV(GNTPrinterDevice* newDevice) override;
  void CompletePDEV(HDEV hdev) override;
  // The forwarded calls are the ones CheckCallState still lets through once a job has failed:
  // disabling the PDEV or the surface, ending the document and sending the page. They let the
  // wrapped device close what it had opened.
  void DisablePDEV() override;
  HSURF EnableSurface() override;
  void DisableSurface() override;
  // The OnBitmap form gets the surface as its first argument and the plain form does not. Both are
  // overridden, because refusing one alone would leave the other to the inherited code.
  BOOL StartDocOnBitmap(SURFOBJ* surface, LPWSTR documentName, DWORD jobId) override;
  BOOL StartDoc(LPWSTR documentName, DWORD jobId) override;
  BOOL EndDocOnBitmap(SURFOBJ* surface, FLONG flags) override;
  BOOL EndDoc(FLONG flags) override;
  BOOL StartPage(SURFOBJ* pageSurface) override;
  BOOL SendPageOnBitmap(SURFOBJ* surface) override;
  BOOL SendPage() override;
  BOOL TextOut(STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extraRects, RECTL* opaqueRect,
               BRUSHOBJ* foreground, BRUSHOBJ* opaque, POINTL* brushOrigin, MIX mix) override;
  // -1.
  BOOL StrokePath(PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* brush,
                  POINTL* brushOrigin, LINEATTRS* lineAttributes, MIX mix) override;
  // For path hooks the DDI tells FALSE from -1 (DDI_ERROR): FALSE asks GDI to break the path into
  // simpler calls, while -1 reports a failure and stops there.
  BOOL FillPath(PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                FLONG options) override;
  BOOL StrokeAndFillPath(PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* strokeBrush,
                         LINEATTRS* lineAttributes, BRUSHOBJ* fillBrush, POINTL* brushOrigin,
                         MIX fillMix, FLONG options) override;
  BOOL Paint(CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix) override;
  BOOL BitBlt(SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* translation,
              RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush,
              POINTL* brushOrigin, ROP4 rop4) override;
  BOOL StretchBltOnBitmap(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                          XLATEOBJ* translation, COLORADJUSTMENT* colourAdjustment,
                          POINTL* halftoneOrigin, RECTL* destinationRect, RECTL* sourceRect,
                          POINTL* maskPoint, ULONG mode) override;
  BOOL StretchBlt(SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* translation,
                  COLORADJUSTMENT* colourAdjustment, POINTL* halftoneOrigin, RECTL* destinationRect,
                  RECTL* sourceRect, POINTL* maskPoint, ULONG mode) override;
  BOOL CopyBits(SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation, RECTL* destinationRect,
                POINTL* sourcePoint) override;
  BOOL RealizeBrushOnBitmap(SURFOBJ* target, BRUSHOBJ* brush, SURFOBJ* pattern, SURFOBJ* mask,
                            XLATEOBJ* translation, ULONG hatch) override;
  BOOL RealizeBrush(BRUSHOBJ* brush, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* translation,
                    ULONG hatch) override;
  ULONG EscapeOnBitmap(SURFOBJ* surface, ULONG escape, ULONG inputSize, PVOID input,
                       ULONG outputSize, PVOID output) override;
  ULONG Escape(ULONG escape, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) override;
  ULONG DrawEscapeOnBitmap(SURFOBJ* surface, ULONG escape, CLIPOBJ* clip, RECTL* rect,
                           ULONG inputSize, PVOID input) override;
  ULONG DrawEscape(ULONG escape, CLIPOBJ* clip, RECTL* rect, ULONG inputSize, PVOID input) override;
  ULONG FontManagementOnBitmap(SURFOBJ* surface, FONTOBJ* font, ULONG mode, ULONG inputSize,
                               PVOID input, ULONG outputSize, PVOID output) override;
  ULONG FontManagement(FONTOBJ* font, ULONG mode, ULONG inputSize, PVOID input, ULONG outputSize,
                       PVOID output) override;
  BOOL StartBandingOnBitmap(SURFOBJ* surface, POINTL* origin) override;
  BOOL StartBanding(POINTL* origin) override;
  // In GNTPrinterDevice the call after the last band also sends the page. Banding is refused here,
  // so a page reaches the wrapped device through the SendPage calls instead.
  BOOL NextBandOnBitmap(SURFOBJ* surface, POINTL* origin) override;
  BOOL NextBand(POINTL* origin) override;

  // --- Driver context ---------------------------------------------------------
  void LoadAppFlags() override;
  GAttributeBase* BuildDeviceSettings() override;
  GAttributeBase* BuildJobSettings() override;
  // GNTPrinterDevice's version closes the recorder's job, takes the identifier's handle and names
  // and reloads the application flags. C++ does not chain overrides, so whatever of this is wanted
  // here must be called explicitly.
  void ResetCachedState(const GPrinterQueueBase& identifier) override;
  void ReleaseJobResources() override;
  GPrinterQueueBase* CreateIdentifier() override;

 private:
  // GDriverContextBase is a virtual base, so getting from the constructor's argument to this type
  // takes a dynamic_cast; a static_cast would not compile. The pointer is not counted, so the
  // wrapped device must outlive the last call forwarded to it.
  GNTPrinterDevice* wrapped_ = nullptr;
};
