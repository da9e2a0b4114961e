// The driver's entry points as the host calls them: the two exports, and
// the DDI functions of the table DrvEnableDriver hands back, found by index.
#pragma once

#include "ddi/DdiObjects.h"

// The signatures below use these two through pointers alone, so a declaration is enough and their
// definitions need not be included.
struct DEVMODEW;
struct COLORADJUSTMENT;

using DrvEnableDriverFunction = BOOL (*)(ULONG engineVersion, ULONG size, DRVENABLEDATA* data);
using DrvDisableDriverFunction = void (*)();

using DrvEnablePDEVFunction = DHPDEV (*)(DEVMODEW* devMode, LPWSTR logicalAddress,
                                         ULONG patternCount, HSURF* patterns, ULONG gdiInfoSize,
                                         ULONG* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo,
                                         HDEV hdev, LPWSTR deviceName, HANDLE printer);
using DrvCompletePDEVFunction = void (*)(DHPDEV pdev, HDEV hdev);
using DrvDisablePDEVFunction = void (*)(DHPDEV pdev);
using DrvEnableSurfaceFunction = HSURF (*)(DHPDEV pdev);
using DrvDisableSurfaceFunction = void (*)(DHPDEV pdev);
using DrvStartDocFunction = BOOL (*)(SURFOBJ* surface, LPWSTR documentName, DWORD jobId);
using DrvEndDocFunction = BOOL (*)(SURFOBJ* surface, FLONG flags);
using DrvStartPageFunction = BOOL (*)(SURFOBJ* surface);
using DrvSendPageFunction = BOOL (*)(SURFOBJ* surface);
using DrvStartBandingFunction = BOOL (*)(SURFOBJ* surface, POINTL* origin);
using DrvNextBandFunction = BOOL (*)(SURFOBJ* surface, POINTL* origin);
using DrvStrokePathFunction = BOOL (*)(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                                       XFORMOBJ* transform, BRUSHOBJ* brush, POINTL* brushOrigin,
                                       LINEATTRS* lineAttributes, MIX mix);
using DrvFillPathFunction = BOOL (*)(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                                     BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix, FLONG options);
using DrvStrokeAndFillPathFunction = BOOL (*)(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                                              XFORMOBJ* transform, BRUSHOBJ* strokeBrush,
                                              LINEATTRS* lineAttributes, BRUSHOBJ* fillBrush,
                                              POINTL* brushOrigin, MIX mix, FLONG options);
using DrvBitBltFunction = BOOL (*)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                                   XLATEOBJ* translation, RECTL* targetRect, POINTL* sourcePoint,
                                   POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin,
                                   ROP4 rop4);
using DrvCopyBitsFunction = BOOL (*)(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip,
                                     XLATEOBJ* translation, RECTL* targetRect, POINTL* sourcePoint);
using DrvStretchBltFunction = BOOL (*)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask,
                                       CLIPOBJ* clip, XLATEOBJ* translation,
                                       COLORADJUSTMENT* colorAdjustment, POINTL* halftoneOrigin,
                                       RECTL* targetRect, RECTL* sourceRect, POINTL* maskPoint,
                                       ULONG mode);
using DrvRealizeBrushFunction = BOOL (*)(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern,
                                         SURFOBJ* mask, XLATEOBJ* translation, ULONG hatch);
using DrvTextOutFunction = BOOL (*)(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip,
                                    RECTL* extra, RECTL* opaque, BRUSHOBJ* foreground,
                                    BRUSHOBJ* opaqueBrush, POINTL* brushOrigin, MIX mix);
using DrvDestroyFontFunction = void (*)(FONTOBJ* font);
using DrvEscapeFunction = ULONG (*)(SURFOBJ* surface, ULONG escape, ULONG inputSize, PVOID input,
                                    ULONG outputSize, PVOID output);

// The entry points of one enabled driver, found in its function table; null
// where the table has none.
struct GDdiFunctions {
  // Gives the DHPDEV that the next four functions take. The members start null, and one whose
  // index is not in the table stays null, so a caller has to test a function the driver may leave
  // out before calling through it.
  DrvEnablePDEVFunction enablePdev = nullptr;
  // Returns nothing, so the call itself cannot report a failure.
  DrvCompletePDEVFunction completePdev = nullptr;
  DrvDisablePDEVFunction disablePdev = nullptr;
  // Gives the surface as an HSURF handle, whereas the document, page and drawing functions below
  // take a SURFOBJ; the host needs both forms.
  DrvEnableSurfaceFunction enableSurface = nullptr;
  DrvDisableSurfaceFunction disableSurface = nullptr;
  // From here to textOut the functions return a BOOL: FALSE tells that a call failed, and the
  // reason has to come from the engine's last error.
  DrvStartDocFunction startDoc = nullptr;
  DrvEndDocFunction endDoc = nullptr;
  DrvStartPageFunction startPage = nullptr;
  DrvSendPageFunction sendPage = nullptr;
  // Both banding functions pass a band origin through their POINTL. It is in device pixels, the
  // unit in which GDeviceMapping takes its band shift.
  DrvStartBandingFunction startBanding = nullptr;
  DrvNextBandFunction nextBand = nullptr;
  DrvStrokePathFunction strokePath = nullptr;
  DrvFillPathFunction fillPath = nullptr;
  // Takes separate brushes for the stroke and the fill, where strokePath and fillPath have one
  // each, so it cannot be swapped for either without choosing a brush.
  DrvStrokeAndFillPathFunction strokeAndFillPath = nullptr;
  // In the DDI this is reached from inside a drawing call, when the driver asks for its
  // realization of a brush, so it can run nested in one of the drawing functions here.
  DrvRealizeBrushFunction realizeBrush = nullptr;
  DrvBitBltFunction bitBlt = nullptr;
  // Has no mask, brush or raster operation, unlike bitBlt, so it can stand in for bitBlt only
  // where a plain copy is meant.
  DrvCopyBitsFunction copyBits = nullptr;
  DrvStretchBltFunction stretchBlt = nullptr;
  DrvTextOutFunction textOut = nullptr;
  DrvDestroyFontFunction destroyFont = nullptr;
  // Returns a ULONG, not a BOOL; what the value means depends on the escape sent.
  DrvEscapeFunction escape = nullptr;

  // Fills the entries from the table; an index seen twice keeps its first
  // entry.
  void FromTable(const DRVFN* table, ULONG count) {
    // Entries are placed by index, so the order of the table matters only for duplicates. Slots
    // already filled are kept, also from an earlier call, so another driver's table needs a fresh
    // GDdiFunctions.
    for (ULONG i = 0; i < count; ++i) Take(table[i].iFunc, table[i].pfn);
  }

 private:
  // `Function` is deduced from the slot, so the cast goes to the type of the member named in the
  // case. The cast checks nothing: the driver's function must really have that signature. A null
  // `function` leaves the slot null, and a later entry of the same index can still fill it.
  template <typename Function>
  static void Set(Function* slot, PFN function) {
    // Through the generic function type, which any function pointer converts
    // to and from.
    if (*slot == nullptr)
      *slot = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(function));
  }
  // The one place that ties an index to a member. A new entry point needs a function type, a
  // member and a case here; without the case its index falls to the default and the member stays
  // null.
  void Take(ULONG index, PFN function) {
    switch (index) {
      // With entries {INDEX_DrvEnablePDEV, f} and then {INDEX_DrvEnablePDEV, g}, enablePdev ends
      // as f.
      case INDEX_DrvEnablePDEV:
        Set(&enablePdev, function);
        break;
      case INDEX_DrvCompletePDEV:
        Set(&completePdev, function);
        break;
      case INDEX_DrvDisablePDEV:
        Set(&disablePdev, function);
        break;
      case INDEX_DrvEnableSurface:
        Set(&enableSurface, function);
        break;
      case INDEX_DrvDisableSurface:
        Set(&disableSurface, function);
        break;
      case INDEX_DrvStartDoc:
        Set(&startDoc, function);
        break;
      case INDEX_DrvEndDoc:
        Set(&endDoc, function);
        break;
      case INDEX_DrvEscape:
        Set(&escape, function);
        break;
      case INDEX_DrvStartPage:
        Set(&startPage, function);
        break;
      case INDEX_DrvSendPage:
        Set(&sendPage, function);
        break;
      case INDEX_DrvStartBanding:
        Set(&startBanding, function);
        break;
      case INDEX_DrvNextBand:
        Set(&nextBand, function);
        break;
      case INDEX_DrvStrokePath:
        Set(&strokePath, function);
        break;
      case INDEX_DrvFillPath:
        Set(&fillPath, function);
        break;
      case INDEX_DrvStrokeAndFillPath:
        Set(&strokeAndFillPath, function);
        break;
      case INDEX_DrvRealizeBrush:
        Set(&realizeBrush, function);
        break;
      case INDEX_DrvBitBlt:
        Set(&bitBlt, function);
        break;
      case INDEX_DrvCopyBits:
        Set(&copyBits, function);
        break;
      case INDEX_DrvStretchBlt:
        Set(&stretchBlt, function);
        break;
      case INDEX_DrvTextOut:
        Set(&textOut, function);
        break;
      case INDEX_DrvDestroyFont:
        Set(&destroyFont, function);
        break;
      // An index without a member is passed over, not refused, since a driver's table may hold
      // more functions than are kept here.
      default:
        break;
    }
  }
};
