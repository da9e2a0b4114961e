// The graphics driver's entry points: the two exports the engine looks up
// (DrvEnableDriver, DrvDisableDriver) and the 26 functions of the table that
// DrvEnableDriver hands back, with the routing between the device, the
// engine's own drawing functions and the band bitmap of a raster page.
//
// Every entry point runs in the entry-point frame (DrvEntryFrame.h): what is
// thrown inside it is caught, becomes the engine's last error, and the entry
// point answers its result as it stood at that moment: the failure value,
// except that the drawing entry points answer TRUE once they have found
// their device (the drawing is then lost, not the job) and DrvEnableDriver
// answers TRUE.
//
// The second half of this header holds the routing helpers, for the entry
// points' own files and the tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ddi/DdiObjects.h"

class GDriverServer;
class GNTPrinterDevice;
class GSpoolerProvider;
struct COLORADJUSTMENT;
struct DEVMODEW;

#define ZR_DRIVER_ENTRY extern "C" __attribute__((visibility("default")))

// --- The two exports ----------------------------------------------------------

// Starts the kernel runtime, checks the engine version (0x20000 and later)
// and the record size (at least 12 bytes), fills `data` with the DDI version
// 0x20000 and the function table, and builds the module's singletons: the
// services object, the driver server, the TrueType font pool, the font
// database lock and the spooler provider registered as "Basic Spooler".
// FALSE when the engine or the record is too old or small, or one of the
// first three singletons cannot be made.
ZR_DRIVER_ENTRY BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
// Releases every driver object, unregisters and deletes the provider, takes
// down what DrvEnableDriver built (the driver server and the services object
// included) and ends the kernel runtime, whose leak report then runs.
// Nothing when the driver was not enabled.
ZR_DRIVER_ENTRY void DrvDisableDriver();

// --- PDEVs and surfaces ---------------------------------------------------------

// `pdevcaps` is the engine's GDIINFO record of `cjCaps` bytes.
ZR_DRIVER_ENTRY DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat,
                                     HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                                     ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                     LPWSTR pwszDeviceName, HANDLE hDriver);
ZR_DRIVER_ENTRY BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
ZR_DRIVER_ENTRY void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
ZR_DRIVER_ENTRY void DrvDisablePDEV(DHPDEV dhpdev);
ZR_DRIVER_ENTRY HSURF DrvEnableSurface(DHPDEV dhpdev);
ZR_DRIVER_ENTRY void DrvDisableSurface(DHPDEV dhpdev);

// --- Documents, pages, bands ------------------------------------------------------

ZR_DRIVER_ENTRY BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
ZR_DRIVER_ENTRY BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl);
ZR_DRIVER_ENTRY BOOL DrvStartPage(SURFOBJ* pso);
ZR_DRIVER_ENTRY BOOL DrvSendPage(SURFOBJ* pso);
ZR_DRIVER_ENTRY BOOL DrvStartBanding(SURFOBJ* pso, POINTL* pptl);
ZR_DRIVER_ENTRY BOOL DrvNextBand(SURFOBJ* pso, POINTL* pptl);

// --- Drawing ---------------------------------------------------------------------------

ZR_DRIVER_ENTRY BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                                     SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch);
ZR_DRIVER_ENTRY BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                   BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs,
                                   MIX mix);
ZR_DRIVER_ENTRY BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                 POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
ZR_DRIVER_ENTRY BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                          BRUSHOBJ* pboStroke, LINEATTRS* plineattrs,
                                          BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                          FLONG flOptions);
ZR_DRIVER_ENTRY BOOL DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                              MIX mix);
ZR_DRIVER_ENTRY BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                               BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
ZR_DRIVER_ENTRY BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                   CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                   POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                   POINTL* pptlMask, ULONG iMode);
// Into an engine bitmap from the device surface: the destination rectangle
// is erased to white, as the printer's page cannot be read back.
ZR_DRIVER_ENTRY BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                 RECTL* prclDest, POINTL* pptlSrc);
ZR_DRIVER_ENTRY BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                                RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
// DCR_HALFTONE for every colour: the engine halftones.
ZR_DRIVER_ENTRY ULONG DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);

// --- Fonts and escapes ----------------------------------------------------------------

ZR_DRIVER_ENTRY void DrvDestroyFont(FONTOBJ* pfo);
// Without a surface only the GETFACENAME support query is answered.
ZR_DRIVER_ENTRY ULONG DrvFontManagement(SURFOBJ* pso, FONTOBJ* pfo, ULONG iMode, ULONG cjIn,
                                        PVOID pvIn, ULONG cjOut, PVOID pvOut);
ZR_DRIVER_ENTRY ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                                PVOID pvOut);
ZR_DRIVER_ENTRY ULONG DrvDrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn,
                                    PVOID pvIn);

#undef ZR_DRIVER_ENTRY

// =====================================================================================
// Module state and routing helpers (internal to the driver and its tests).

inline constexpr ULONG kDriverDdiVersion = DDI_DRIVER_VERSION_NT4;
inline constexpr ULONG kOldestEngineVersion = 0x20000;
inline constexpr ULONG kDriverFunctionCount = 26;
inline constexpr char kSpoolerProviderName[] = "Basic Spooler";
inline constexpr size_t kReserveBlockSize = 1024;

// Stores the address of the driver's function table and its count (26);
// answers 1.
int32_t GetDriverFunctionTable(DRVFN** functions, ULONG* count);

// The driver server DrvEnableDriver made and the spooler provider it
// registered; null while the driver is not enabled.
GDriverServer* GetModuleDriverServer();
GSpoolerProvider* GetModuleSpoolerProvider();

// Routes (RouteSurface results).
inline constexpr int32_t kRouteDevice = 0;           // draw on the device
inline constexpr int32_t kRouteEngineBitmap = 1;     // not the driver's surface
inline constexpr int32_t kRouteBand = 2;             // draw into the band bitmap
inline constexpr int32_t kRouteBandWithoutText = 3;  // the band bitmap, glyphs left out
inline constexpr int32_t kRouteDrop = 4;             // nothing drawn, success

// What an entry point routes (RouteSurface kinds).
inline constexpr int32_t kKindControl = 0;  // escapes, documents, pages, bands, device lookup
inline constexpr int32_t kKindText = 2;
inline constexpr int32_t kKindBrush = 3;    // brush realization, watermark paint
inline constexpr int32_t kKindDrawing = 4;  // paths and bit-block transfers
inline constexpr int32_t kKindPaint = 5;

// The device behind a surface: only a device surface has one, through its
// PDEV record. Null for an engine bitmap, a null surface or a record without
// a device.
GNTPrinterDevice* DeviceOfSurface(const SURFOBJ* surface);

// The route of a call of `kind` on a device surface of a device in
// `graphicsMode` (0 .. 3), before the band bitmap is asked for a surface.
int32_t ChooseRoute(int32_t kind, int32_t graphicsMode, int32_t banding, int32_t firstBandPass);
// The route of a call on `*surface` (see the route constants). For routes 2
// and 3 the band bitmap's surface replaces `*surface`; when the band has no
// surface the route becomes 4.
int32_t RouteSurface(GNTPrinterDevice* device, SURFOBJ** surface, int32_t kind);

// The engine mix (1 .. 16) of a ROP3 that uses only the pattern, or 0 when
// the ROP3 uses the source or the destination in another way.
ULONG MixFromPatternRop3(uint32_t rop3);

// The point of pixel `index` along the clip line from `a` to `b` (28.4):
// a + index * 16 * (b - a) / max(|dx|, |dy|), from a 64-bit product with
// truncating division. A line of length 0 answers `a`.
POINTFIX ClipLineRunPoint(POINTFIX a, POINTFIX b, LONG index);

// True when the path is one closed batch of straight lines forming an
// axis-parallel rectangle (4 points, or 5 with the last equal to the first);
// `*bounds` (when given) then receives its bounds in pixels (28.4 >> 4).
bool PathIsRectangle(PATHOBJ* path, RECTL* bounds);

// The clip's rectangles as one polygon when they stack top-down, each
// starting where the one above ends and overlapping it horizontally; null
// for any other region, an empty one, or one of too many edge changes. The
// caller deletes the path (EngDeletePath).
PATHOBJ* ClipRegionToPolygon(CLIPOBJ* clip);

// Text into the band bitmap where the glyphs cannot be drawn in place.
// Route 2 (a scaled band): the glyphs are drawn black on white into a bitmap
// of the string's background rectangle in `band`'s format, then the opaque
// rectangle and the glyphs (the brush where the bitmap is black) are
// transferred onto `page` through DrvBitBlt; a background rectangle that
// starts off the page is cut at 0, with the source starting that far in.
// Route 3 (a later band pass of text sent as commands): the opaque rectangle
// only. Ends the band drawing RouteSurface began. FALSE when the bitmap
// cannot be made.
BOOL TextThroughBitmap(GNTPrinterDevice* device, SURFOBJ* page, SURFOBJ* band, int32_t route,
                       STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                       BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* origin);

// Bits per pixel of an engine bitmap format (1 for an unknown one), and the
// row length of such a bitmap in bytes (rows padded to 32 bits).
ULONG BitsPerPixelOfFormat(ULONG format);
LONG RowBytesOfFormat(ULONG format, LONG width);
