// The graphics engine's records, handles and constants that a printer driver
// exchanges with it: surfaces, paths, clip regions, brushes, colour
// translation, transforms, fonts and glyph strings, the driver's entry-point
// table and the device description it hands back when a device is enabled.
// The functions that work on these records are declared in the topic headers
// (DdiSurface.h, DdiPath.h, DdiClip.h, DdiBrush.h, DdiPrinter.h, DdiHost.h).
//
// Stand-in difference: records are laid out for this platform (pointers and
// handles are 8 bytes, LONG and ULONG 4); nothing here is persisted or put on
// the wire. The DEVMODE is a byte record (core/driver/DevModeLayout.h) and is
// passed as bytes.
#pragma once

#include <cstdint>

#include "ddi/DdiTypes.h"
#include "win32/WinErrors.h"
#include "win32/WinLogFont.h"
#include "win32/WinRegistry.h"
#include "win32/WinSpooler.h"  // SIZEL, RECTL

using FLONG = ULONG;
using FIX = LONG;  // 28.4 fixed point: sixteenths of a pixel
using MIX = ULONG;
using ROP4 = ULONG;
using HGLYPH = ULONG;
using LDECI4 = LONG;
using CSHORT = int16_t;
using LONG_PTR = intptr_t;

// Handles: opaque engine objects of their own kinds, never dereferenced by
// the driver.
struct DdiSurfaceHandle;
struct DdiDeviceHandle;
struct DdiPaletteHandle;
using HSURF = DdiSurfaceHandle*;
using HBITMAP = HSURF;  // an engine bitmap is a surface
using HDEV = DdiDeviceHandle*;
using HPALETTE = DdiPaletteHandle*;
// The driver's own handles for its surface and device, given to the engine.
using DHSURF = void*;
using DHPDEV = void*;

// A driver entry point as the engine keeps it in the function table.
using PFN = LONG_PTR (*)();

// ---------------------------------------------------------------------------
// Geometry

struct POINTL {
  LONG x;
  LONG y;
};
struct POINTFIX {
  FIX x;
  FIX y;
};
struct RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
};

// ---------------------------------------------------------------------------
// Surfaces

struct SURFOBJ {
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;
  PVOID pvBits;
  PVOID pvScan0;  // first scan line (the last one in memory for bottom-up bitmaps)
  LONG lDelta;    // bytes from one scan line to the next, negative for bottom-up
  ULONG iUniq;
  ULONG iBitmapFormat;
  USHORT iType;
  USHORT fjBitmap;
};

inline constexpr USHORT STYPE_BITMAP = 0;
inline constexpr USHORT STYPE_DEVICE = 1;
inline constexpr USHORT STYPE_DEVBITMAP = 3;

inline constexpr ULONG BMF_1BPP = 1;
inline constexpr ULONG BMF_4BPP = 2;
inline constexpr ULONG BMF_8BPP = 3;
inline constexpr ULONG BMF_16BPP = 4;
inline constexpr ULONG BMF_24BPP = 5;
inline constexpr ULONG BMF_32BPP = 6;
inline constexpr ULONG BMF_4RLE = 7;
inline constexpr ULONG BMF_8RLE = 8;

// EngCreateBitmap flags (also SURFOBJ::fjBitmap).
inline constexpr FLONG BMF_TOPDOWN = 0x1;
inline constexpr FLONG BMF_NOZEROINIT = 0x2;
inline constexpr FLONG BMF_DONTCACHE = 0x4;
inline constexpr FLONG BMF_USERMEM = 0x8;

// The drawing calls a driver takes over on its surface (EngAssociateSurface).
inline constexpr FLONG HOOK_BITBLT = 0x1;
inline constexpr FLONG HOOK_STRETCHBLT = 0x2;
inline constexpr FLONG HOOK_PLGBLT = 0x4;
inline constexpr FLONG HOOK_TEXTOUT = 0x8;
inline constexpr FLONG HOOK_PAINT = 0x10;
inline constexpr FLONG HOOK_STROKEPATH = 0x20;
inline constexpr FLONG HOOK_FILLPATH = 0x40;
inline constexpr FLONG HOOK_STROKEANDFILLPATH = 0x80;
inline constexpr FLONG HOOK_LINETO = 0x100;
inline constexpr FLONG HOOK_COPYBITS = 0x400;

// ---------------------------------------------------------------------------
// Paths

struct PATHOBJ {
  FLONG fl;
  ULONG cCurves;
};
inline constexpr FLONG PO_BEZIERS = 0x1;
inline constexpr FLONG PO_ELLIPSE = 0x2;

// One batch of points of a path enumeration; the points stay the engine's.
struct PATHDATA {
  FLONG flags;
  ULONG count;
  POINTFIX* pptfx;
};
inline constexpr FLONG PD_BEGINSUBPATH = 0x1;
inline constexpr FLONG PD_ENDSUBPATH = 0x2;
inline constexpr FLONG PD_RESETSTYLE = 0x4;
inline constexpr FLONG PD_CLOSEFIGURE = 0x8;
inline constexpr FLONG PD_BEZIERS = 0x10;

inline constexpr FLONG FP_ALTERNATEMODE = 1;
inline constexpr FLONG FP_WINDINGMODE = 2;

// ---------------------------------------------------------------------------
// Clip regions

struct CLIPOBJ {
  ULONG iUniq;
  RECTL rclBounds;
  BYTE iDComplexity;
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
};
inline constexpr BYTE DC_TRIVIAL = 0;
inline constexpr BYTE DC_RECT = 1;
inline constexpr BYTE DC_COMPLEX = 3;
inline constexpr BYTE FC_RECT = 1;
inline constexpr BYTE FC_RECT4 = 2;
inline constexpr BYTE FC_COMPLEX = 3;
inline constexpr BYTE TC_RECTANGLES = 0;
inline constexpr BYTE TC_PATHOBJ = 2;
inline constexpr BYTE OC_BANK_CLIP = 1;

// CLIPOBJ_cEnumStart: what to enumerate and in which order.
inline constexpr ULONG CT_RECTANGLES = 0;
inline constexpr ULONG CD_RIGHTDOWN = 0;
inline constexpr ULONG CD_LEFTDOWN = 1;
inline constexpr ULONG CD_RIGHTUP = 2;
inline constexpr ULONG CD_LEFTUP = 3;
inline constexpr ULONG CD_ANY = 4;

// A batch of clip rectangles; the engine fills as many as the buffer holds.
struct ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
};
// The same batch with room for 8 rectangles, the size drivers enumerate in.
struct ENUMRECTS8 {
  ULONG c;
  RECTL arcl[8];
};

// Runs of a clipped cosmetic line: pixel indices along the line from A.
struct RUN {
  LONG iStart;
  LONG iStop;
};
struct CLIPLINE {
  POINTFIX ptfxA;
  POINTFIX ptfxB;
  LONG lStyleState;
  ULONG c;
  RUN arun[1];
};

// ---------------------------------------------------------------------------
// Brushes, colour translation, transforms

struct BRUSHOBJ {
  ULONG iSolidColor;  // 0xFFFFFFFF for a pattern brush
  PVOID pvRbrush;     // the driver's realization, made on demand
  FLONG flColorType;
};

struct XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  ULONG cEntries;
  ULONG* pulXlate;
};
inline constexpr FLONG XO_TRIVIAL = 0x1;
inline constexpr FLONG XO_TABLE = 0x2;
inline constexpr FLONG XO_TO_MONO = 0x4;
// XLATEOBJ_cGetPalette: which side's palette.
inline constexpr ULONG XO_SRCPALETTE = 1;
inline constexpr ULONG XO_DESTPALETTE = 2;

inline constexpr ULONG PAL_INDEXED = 0x1;
inline constexpr ULONG PAL_BITFIELDS = 0x2;
inline constexpr ULONG PAL_RGB = 0x4;
inline constexpr ULONG PAL_BGR = 0x8;

// A transform: single-precision coefficients carried as bit patterns.
struct XFORML {
  FLOATL eM11;
  FLOATL eM12;
  FLOATL eM21;
  FLOATL eM22;
  FLOATL eDx;
  FLOATL eDy;
};
struct FLOATOBJ_XFORM {
  FLOATOBJ eM11;
  FLOATOBJ eM12;
  FLOATOBJ eM21;
  FLOATOBJ eM22;
  FLOATOBJ eDx;
  FLOATOBJ eDy;
};
struct XFORMOBJ {
  ULONG ulReserved;
};
// XFORMOBJ_iGetXform: the kind of transform.
inline constexpr ULONG GX_IDENTITY = 0;
inline constexpr ULONG GX_OFFSET = 1;
inline constexpr ULONG GX_SCALE = 2;
inline constexpr ULONG GX_GENERAL = 3;
// XFORMOBJ_bApplyXform modes.
inline constexpr ULONG XF_LTOL = 0;
inline constexpr ULONG XF_INV_LTOL = 1;
inline constexpr ULONG XF_LTOFX = 2;
inline constexpr ULONG XF_INV_FXTOL = 3;

// DrvRealizeBrush results and DrvDitherColor modes.
inline constexpr ULONG DCR_SOLID = 0;
inline constexpr ULONG DCR_DRIVER = 1;
inline constexpr ULONG DCR_HALFTONE = 2;

// A line's width, style or miter limit: a float for geometric lines, an
// integer for cosmetic ones.
union FLOAT_LONG {
  FLOATL e;
  LONG l;
};

struct LINEATTRS {
  FLONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  FLOAT_LONG elWidth;
  FLOATL eMiterLimit;
  ULONG cstyle;
  FLOAT_LONG* pstyle;
  FLOAT_LONG elStyleState;
};
inline constexpr FLONG LA_GEOMETRIC = 0x1;
inline constexpr FLONG LA_ALTERNATE = 0x2;
inline constexpr FLONG LA_STARTGAP = 0x4;
inline constexpr FLONG LA_STYLED = 0x8;
inline constexpr ULONG JOIN_ROUND = 0;
inline constexpr ULONG JOIN_BEVEL = 1;
inline constexpr ULONG JOIN_MITER = 2;
inline constexpr ULONG ENDCAP_ROUND = 0;
inline constexpr ULONG ENDCAP_SQUARE = 1;
inline constexpr ULONG ENDCAP_BUTT = 2;

// Foreground and background mixes (ROP2 codes) used by the driver.
inline constexpr ULONG R2_BLACK = 1;
inline constexpr ULONG R2_COPYPEN = 13;
inline constexpr ULONG R2_WHITE = 16;

// ---------------------------------------------------------------------------
// Fonts and glyph strings

struct FONTOBJ {
  ULONG iUniq;
  ULONG iFace;
  ULONG cxMax;
  FLONG flFontType;
  ULONG_PTR iTTUniq;
  ULONG_PTR iFile;
  SIZEL sizLogResPpi;
  ULONG ulStyleSize;
  PVOID pvConsumer;  // the driver's per-font record
  PVOID pvProducer;
};
inline constexpr FLONG FO_TYPE_RASTER = 0x1;
inline constexpr FLONG FO_TYPE_DEVICE = 0x2;
inline constexpr FLONG FO_TYPE_TRUETYPE = 0x4;
inline constexpr FLONG FO_SIM_BOLD = 0x2000;
inline constexpr FLONG FO_SIM_ITALIC = 0x4000;
// FONTOBJ_cGetGlyphs: what each glyph is wanted as.
inline constexpr ULONG FO_GLYPHBITS = 1;
inline constexpr ULONG FO_PATHOBJ = 2;

struct GLYPHBITS {
  POINTL ptlOrigin;
  SIZEL sizlBitmap;
  BYTE aj[1];
};
union GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ* ppo;
};
struct GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF* pgdf;
  POINTL ptl;
};

// A glyph as FONTOBJ_cGetGlyphs hands it out: its bits or outline and its
// metrics.
struct POINTQF {
  LARGE_INTEGER x;
  LARGE_INTEGER y;
};
struct GLYPHDATA {
  GLYPHDEF gdf;
  HGLYPH hg;
  FIX fxD;
  FIX fxA;
  FIX fxAB;
  FIX fxInkTop;
  FIX fxInkBottom;
  RECTL rclInk;
  POINTQF ptqD;
};

using FWORD = int16_t;
using PTRDIFF = intptr_t;

// A font's metrics as the engine describes it (FONTOBJ_pifi). The names
// follow the record; each dp field is a byte offset from the record's start
// to a terminated UTF-16 string. cjThis counts the record and its strings.
struct IFIMETRICS {
  ULONG cjThis;
  ULONG cjIfiExtra;
  PTRDIFF dpwszFamilyName;
  PTRDIFF dpwszStyleName;
  PTRDIFF dpwszFaceName;
  PTRDIFF dpwszUniqueName;
  PTRDIFF dpFontSim;
  LONG lEmbedId;
  LONG lItalicAngle;
  LONG lCharBias;
  PTRDIFF dpCharSets;
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;
  USHORT usWinWeight;
  ULONG flInfo;
  USHORT fsSelection;
  USHORT fsType;
  FWORD fwdUnitsPerEm;
  FWORD fwdLowestPPEm;
  FWORD fwdWinAscender;
  FWORD fwdWinDescender;
  FWORD fwdMacAscender;
  FWORD fwdMacDescender;
  FWORD fwdMacLineGap;
  FWORD fwdTypoAscender;
  FWORD fwdTypoDescender;
  FWORD fwdTypoLineGap;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  FWORD fwdCapHeight;
  FWORD fwdXHeight;
  FWORD fwdSubscriptXSize;
  FWORD fwdSubscriptYSize;
  FWORD fwdSubscriptXOffset;
  FWORD fwdSubscriptYOffset;
  FWORD fwdSuperscriptXSize;
  FWORD fwdSuperscriptYSize;
  FWORD fwdSuperscriptXOffset;
  FWORD fwdSuperscriptYOffset;
  FWORD fwdUnderscoreSize;
  FWORD fwdUnderscorePosition;
  FWORD fwdStrikeoutSize;
  FWORD fwdStrikeoutPosition;
  BYTE chFirstChar;
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
  POINTL ptlBaseline;
  POINTL ptlAspect;
  POINTL ptlCaret;
  RECTL rclFontBox;
  BYTE achVendId[4];
  ULONG cKerningPairs;
  ULONG ulPanoseCulture;
  BYTE panose[10];
};
inline constexpr ULONG FM_INFO_CONSTANT_WIDTH = 0x1000;
inline constexpr ULONG FM_INFO_DSIG = 0x40000;
inline constexpr ULONG FM_INFO_TECH_TYPE1 = 0x80000000u;

struct STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;
  ULONG ulCharInc;
  RECTL rclBkGround;
  GLYPHPOS* pgp;
  LPWSTR pwszOrg;
};
inline constexpr FLONG SO_FLAG_DEFAULT_PLACEMENT = 0x1;
inline constexpr FLONG SO_HORIZONTAL = 0x2;
inline constexpr FLONG SO_VERTICAL = 0x4;
inline constexpr FLONG SO_REVERSED = 0x8;
inline constexpr FLONG SO_ZERO_BEARINGS = 0x10;
inline constexpr FLONG SO_CHAR_INC_EQUAL_BM_BASE = 0x20;
inline constexpr FLONG SO_MAXEXT_EQUAL_BM_SIDE = 0x40;
inline constexpr FLONG SO_DO_NOT_SUBSTITUTE_DEVICE_FONT = 0x80;
inline constexpr FLONG SO_GLYPHINDEX_TEXTOUT = 0x100;

// ---------------------------------------------------------------------------
// Enabling the driver and its devices

struct DRVFN {
  ULONG iFunc;
  PFN pfn;
};
struct DRVENABLEDATA {
  ULONG iDriverVersion;
  ULONG c;
  DRVFN* pdrvfn;
};
inline constexpr ULONG DDI_DRIVER_VERSION_NT4 = 0x20000;

// Indices of the driver entry points in the function table.
inline constexpr ULONG INDEX_DrvEnablePDEV = 0;
inline constexpr ULONG INDEX_DrvCompletePDEV = 1;
inline constexpr ULONG INDEX_DrvDisablePDEV = 2;
inline constexpr ULONG INDEX_DrvEnableSurface = 3;
inline constexpr ULONG INDEX_DrvDisableSurface = 4;
inline constexpr ULONG INDEX_DrvResetPDEV = 7;
inline constexpr ULONG INDEX_DrvRealizeBrush = 12;
inline constexpr ULONG INDEX_DrvDitherColor = 13;
inline constexpr ULONG INDEX_DrvStrokePath = 14;
inline constexpr ULONG INDEX_DrvFillPath = 15;
inline constexpr ULONG INDEX_DrvStrokeAndFillPath = 16;
inline constexpr ULONG INDEX_DrvPaint = 17;
inline constexpr ULONG INDEX_DrvBitBlt = 18;
inline constexpr ULONG INDEX_DrvCopyBits = 19;
inline constexpr ULONG INDEX_DrvStretchBlt = 20;
inline constexpr ULONG INDEX_DrvTextOut = 23;
inline constexpr ULONG INDEX_DrvEscape = 24;
inline constexpr ULONG INDEX_DrvDrawEscape = 25;
inline constexpr ULONG INDEX_DrvSendPage = 32;
inline constexpr ULONG INDEX_DrvStartPage = 33;
inline constexpr ULONG INDEX_DrvEndDoc = 34;
inline constexpr ULONG INDEX_DrvStartDoc = 35;
inline constexpr ULONG INDEX_DrvDestroyFont = 43;
inline constexpr ULONG INDEX_DrvFontManagement = 47;
inline constexpr ULONG INDEX_DrvStartBanding = 57;
inline constexpr ULONG INDEX_DrvNextBand = 58;

struct CIECHROMA {
  LONG x;
  LONG y;
  LONG Y;
};
struct COLORINFO {
  CIECHROMA Red;
  CIECHROMA Green;
  CIECHROMA Blue;
  CIECHROMA Cyan;
  CIECHROMA Magenta;
  CIECHROMA Yellow;
  CIECHROMA AlignmentWhite;
  LDECI4 RedGamma;
  LDECI4 GreenGamma;
  LDECI4 BlueGamma;
  LDECI4 MagentaInCyanDye;
  LDECI4 YellowInCyanDye;
  LDECI4 CyanInMagentaDye;
  LDECI4 YellowInMagentaDye;
  LDECI4 CyanInYellowDye;
  LDECI4 MagentaInYellowDye;
};

// The device's capabilities as the driver reports them when a device is
// enabled.
struct GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;
  ULONG ulVertSize;
  ULONG ulHorzRes;
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  FLONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  FLONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  FLONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
};
inline constexpr ULONG DT_RASPRINTER = 2;
inline constexpr ULONG PRIMARY_ORDER_ABC = 0;
inline constexpr ULONG HT_FORMAT_1BPP = 0;
inline constexpr ULONG HT_FORMAT_4BPP = 2;
inline constexpr ULONG HT_FORMAT_8BPP = 4;
inline constexpr ULONG HT_FORMAT_24BPP = 6;
inline constexpr ULONG HT_PATSIZE_6x6_M = 5;
inline constexpr ULONG HT_PATSIZE_16x16_M = 15;
inline constexpr FLONG HT_FLAG_HAS_BLACK_DYE = 0x2;

// Text capabilities (GDIINFO::flTextCaps).
inline constexpr FLONG TC_OP_CHARACTER = 0x1;
inline constexpr FLONG TC_OP_STROKE = 0x2;
inline constexpr FLONG TC_CP_STROKE = 0x4;
inline constexpr FLONG TC_CR_90 = 0x8;
inline constexpr FLONG TC_CR_ANY = 0x10;
inline constexpr FLONG TC_SF_X_YINDEP = 0x20;
inline constexpr FLONG TC_SA_DOUBLE = 0x40;
inline constexpr FLONG TC_SA_INTEGER = 0x80;
inline constexpr FLONG TC_SA_CONTIN = 0x100;
inline constexpr FLONG TC_IA_ABLE = 0x400;
inline constexpr FLONG TC_UA_ABLE = 0x800;
inline constexpr FLONG TC_SO_ABLE = 0x1000;
inline constexpr FLONG TC_VA_ABLE = 0x4000;

struct DEVINFO {
  FLONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  HPALETTE hpalDefault;
};
inline constexpr FLONG GCAPS_BEZIERS = 0x1;
inline constexpr FLONG GCAPS_GEOMETRICWIDE = 0x2;
inline constexpr FLONG GCAPS_ALTERNATEFILL = 0x4;
inline constexpr FLONG GCAPS_WINDINGFILL = 0x8;
inline constexpr FLONG GCAPS_HALFTONE = 0x10;
inline constexpr FLONG GCAPS_COLOR_DITHER = 0x20;
inline constexpr FLONG GCAPS_OPAQUERECT = 0x100;
inline constexpr FLONG GCAPS_MONO_DITHER = 0x400;
inline constexpr FLONG GCAPS_DONTJOURNAL = 0x2000;

// ---------------------------------------------------------------------------
// Escapes, documents, results

inline constexpr ULONG QUERYESCSUPPORT = 8;
inline constexpr FLONG ED_ABORTDOC = 1;
// The failure result of the drawing entry points that answer a 32-bit count.
inline constexpr ULONG DDI_ERROR = 0xFFFFFFFFu;

// The local time as EngQueryLocalTime gives it; Weekday counts from Sunday.
struct TIME_FIELDS {
  CSHORT Year;
  CSHORT Month;
  CSHORT Day;
  CSHORT Hour;
  CSHORT Minute;
  CSHORT Second;
  CSHORT Milliseconds;
  CSHORT Weekday;
};

// Error codes the engine calls report (EngSetLastError, printer data) beyond
// those of WinErrors.h.
inline constexpr LONG ERROR_DEV_NOT_EXIST = 55;
inline constexpr LONG ERROR_STACK_OVERFLOW = 1001;
inline constexpr LONG ERROR_CANCELLED = 1223;
inline constexpr LONG ERROR_NO_SYSTEM_RESOURCES = 1450;
inline constexpr LONG ERROR_INVALID_PRINTER_STATE = 1906;
