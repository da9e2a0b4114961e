// The gdi32 calls a driver makes on a printer device context in the
// application's process: device capabilities, the text state, fonts, a clip
// rectangle, escapes and text output.
//
// Stand-in difference: a device context keeps its state (the saved-state
// stack included) and hands every call that reaches the device (ExtEscape,
// ExtTextOutW, text measuring, the device's capabilities) to the sink it was
// made with: a host turns them into driver calls, a test records them
// (WinRecordingGdiSink). Pixels are drawn only into bitmaps: a memory device
// context's selected bitmap, or the pixels a window model hands a context
// (WinCreateSurfaceDeviceContext); text is drawn there in the faces
// EnumFontFamiliesW lists (see ExtTextOutW) and handed to the sink as well.
// Logical units become device units through the origins and, in
// MM_ISOTROPIC and MM_ANISOTROPIC, the extents; the metric map modes scale
// at the device's dots an inch. GM_ADVANCED is kept as a number (no world
// transform).
//
// A device context is used by one thread at a time. Font, region, brush and
// bitmap objects belong to the caller until DeleteObject; an object selected
// into a device context must not be deleted while it is selected
// (DeleteObject answers FALSE then).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win32/WinDib.h"
#include "win32/WinLogFont.h"
#include "win32/WinTypes.h"

using INT = int32_t;
using UINT = uint32_t;
using COLORREF = DWORD;

inline constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
  return static_cast<COLORREF>(red) | static_cast<COLORREF>(green) << 8 |
         static_cast<COLORREF>(blue) << 16;
}
// A colour matched against the selected palette; there is no palette here,
// so drawing takes its red, green and blue as they are.
inline constexpr COLORREF PALETTERGB(BYTE red, BYTE green, BYTE blue) {
  return 0x02000000 | RGB(red, green, blue);
}

inline constexpr int LF_FACESIZE = 32;

// LOGFONTW (92 bytes) is the engine's record of a font description: the
// driver interface and gdi32 share it.
static_assert(sizeof(LOGFONTW) == 92);

struct SIZE {
  LONG cx;
  LONG cy;
};
struct POINT {
  LONG x;
  LONG y;
};
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

// GetDeviceCaps indexes.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
// Map and graphics modes, background modes, text alignment.
inline constexpr int MM_TEXT = 1;
inline constexpr int MM_LOMETRIC = 2;
inline constexpr int MM_HIMETRIC = 3;
inline constexpr int MM_LOENGLISH = 4;
inline constexpr int MM_HIENGLISH = 5;
inline constexpr int MM_TWIPS = 6;
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;
inline constexpr int GM_COMPATIBLE = 1;
inline constexpr int GM_ADVANCED = 2;
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;
inline constexpr UINT TA_NOUPDATECP = 0;
// Font defaults the driver asks for.
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE OUT_TT_PRECIS = 4;
inline constexpr LONG FW_BOLD = 700;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
inline constexpr UINT GDI_ERROR = 0xFFFFFFFF;
// SelectClipRgn and IntersectClipRect answers.
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
// Polygon fill modes.
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;

// A document as StartDocW describes it; the strings may be null.
struct DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
};

struct DEVMODEW;
// What CREATEDCPRE hands the driver's user interface: the driver and device
// names and the application's DEVMODE (may be null); bIC for an information
// context.
struct DOCEVENT_CREATEDCPRE {
  LPWSTR pszDriver;
  LPWSTR pszDevice;
  DEVMODEW* pdm;
  BOOL bIC;
};

struct WinDeviceContext;
using HDC = WinDeviceContext*;
struct WinGdiObject;
using HGDIOBJ = WinGdiObject*;
using HFONT = HGDIOBJ;
using HRGN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HPEN = HGDIOBJ;

// What a device context holds when it hands a call to its sink.
struct WinGdiState {
  int graphicsMode = GM_COMPATIBLE;
  int mapMode = MM_TEXT;
  POINT viewportOrigin{0, 0};
  POINT windowOrigin{0, 0};
  // Device units per logical unit: viewportExtent / windowExtent on each
  // axis (1 / 1 in MM_TEXT); a negative ratio turns the axis round.
  SIZE viewportExtent{1, 1};
  SIZE windowExtent{1, 1};
  int polyFillMode = ALTERNATE;
  UINT textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  int characterExtra = 0;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF backgroundColor = RGB(255, 255, 255);
  int backgroundMode = OPAQUE;
  // The selected font; the face name empty for the device's default font.
  LOGFONTW font{};
  // The clip rectangle in device units; none: the whole device.
  std::optional<RECT> clip;
};

// Where a device context sends what reaches the device. The sink outlives
// every device context made with it.
class WinGdiSink {
 public:
  virtual ~WinGdiSink() = default;
  // HORZRES, VERTRES, LOGPIXELSX, LOGPIXELSY; 0 for anything else.
  virtual int DeviceCaps(int index) = 0;
  // The size of the text in the font; FALSE when the font cannot be measured.
  virtual BOOL MeasureText(const LOGFONTW& font, const WCHAR* text, int count, SIZE* size) = 0;
  // ExtEscape: the driver's answer (> 0 done, 0 not supported, < 0 failed).
  virtual int Escape(const WinGdiState& state, int escape, const BYTE* input, int inputSize,
                     BYTE* output, int outputSize) = 0;
  // ExtTextOutW at device position (x, y).
  virtual BOOL TextOut(const WinGdiState& state, int x, int y, UINT options, const RECT* rect,
                       const WCHAR* text, UINT count, const INT* spacing) = 0;
};

// A device context sending to `sink` (not owned); DeleteDC frees it.
HDC WinCreateDeviceContext(WinGdiSink* sink);
BOOL DeleteDC(HDC dc);

// The state as it is now; null for a null device context.
const WinGdiState* WinGetDeviceContextState(HDC dc);

// On a context with pixels (a window's, a memory context's): BITSPIXEL 32,
// PLANES 1, NUMCOLORS -1 (more than 256 colours); everything else, and every
// index on another context, the sink answers.
int GetDeviceCaps(HDC dc, int index);
// The saved level (1, 2, ...), or 0 for a null device context.
int SaveDC(HDC dc);
// `level` > 0: back to that level; < 0: that many levels back. FALSE for a
// level that was not saved.
BOOL RestoreDC(HDC dc, int level);

// Each setter answers the previous value (0, or CLR_INVALID / GDI_ERROR
// where a value can be 0, for a null device context).
int SetGraphicsMode(HDC dc, int mode);
// MM_TEXT sets both extents to 1 x 1; the metric modes set them so that a
// logical unit is its fraction of an inch at the device's LOGPIXELSX and
// LOGPIXELSY with y growing upwards; MM_ISOTROPIC and MM_ANISOTROPIC keep the
// extents there are until SetWindowExtEx and SetViewportExtEx change them.
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
// The extents change only in MM_ISOTROPIC and MM_ANISOTROPIC (elsewhere
// TRUE, nothing changed); FALSE for a zero extent. In MM_ISOTROPIC the
// viewport extent is then made smaller on the axis that would scale more, so
// that a logical unit is as long across as down (each axis keeps its sign).
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous);
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous);
BOOL GetWindowExtEx(HDC dc, SIZE* extent);
BOOL GetViewportExtEx(HDC dc, SIZE* extent);
// Logical to device units and back, in place, rounded to the nearest unit;
// FALSE for a null context or points.
BOOL LPtoDP(HDC dc, POINT* points, int count);
BOOL DPtoLP(HDC dc, POINT* points, int count);
UINT SetTextAlign(HDC dc, UINT align);
int SetTextCharacterExtra(HDC dc, int extra);
int GetTextCharacterExtra(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);

// Null for a null description. Drawn into pixels (ExtTextOutW), the font's
// face name picks a family EnumFontFamiliesW lists, lfWeight >= 600 its bold
// face and lfItalic its slanted one, lfHeight is in logical units and
// lfEscapement turns the text (tenths of a degree, counter-clockwise).
HFONT CreateFontIndirectW(const LOGFONTW* font);
// The corners are normalised so that left <= right and top <= bottom; the
// region is in device units.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
// Selecting a font, a brush or (into a memory device context only) a bitmap
// answers the object of that kind selected before (the device context's
// stock font, white brush or 1 x 1 one-bit bitmap at first); null for a
// region (use SelectClipRgn), a bitmap selected in another device context,
// a bitmap into any other device context, or a bad argument.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// The clip becomes a copy of the region (null: no clip); SIMPLEREGION, or
// RGN_ERROR for a null device context or an object that is not a region.
int SelectClipRgn(HDC dc, HRGN region);
// The clip becomes its part inside the logical rectangle (right and bottom
// excluded); SIMPLEREGION, NULLREGION when nothing is left, RGN_ERROR for a
// null device context. Every call that draws pixels stays inside the clip.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
BOOL DeleteObject(HGDIOBJ object);

// What GetObjectW tells of a bitmap.
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;
};
// A 32-bit bitmap of the picture a packed DIB holds (WinDib.h); null when
// the bytes do not decode. Stand-in difference: bitmap handles are HGDIOBJ,
// since HBITMAP names the graphics engine's surfaces here.
HGDIOBJ WinCreateBitmapFromDib(const uint8_t* dib, size_t size);
// A bitmap's BITMAP (1 or 32 bits a pixel, no bits pointer) or a font's
// LOGFONTW into `buffer`; the bytes written, 0 when `size` is too small or
// the object is of another kind.
int GetObjectW(HGDIOBJ object, int size, void* buffer);
// The picture a bitmap holds (a one-bit bitmap's pixels black or white);
// false for another object.
bool WinGetBitmapImage(HGDIOBJ bitmap, WinDibImage* image);

// On a context with pixels (a window's, a memory context's), text is
// measured as ExtTextOutW draws it (WinMeasureScreenText); on any other the
// sink measures it.
BOOL GetTextExtentPoint32W(HDC dc, const WCHAR* text, int count, SIZE* size);
int ExtEscape(HDC dc, int escape, int inputSize, const char* input, int outputSize, char* output);
// Hands the text to the sink; on a context with pixels it is drawn too, in
// the face of the selected font (WinScreenFontFile) at its height, one bit
// deep in the text colour, over a box of the background colour as wide as
// the text and as tall as the face in OPAQUE mode, each character moved on
// by its advance and the character extra, or by `spacing` when given.
// TA_LEFT, TA_CENTER or TA_RIGHT and TA_TOP, TA_BASELINE or TA_BOTTOM place
// it at (x, y); the escapement turns the whole run (box included) about that
// point. Stand-in differences: the options (ETO_*), TA_UPDATECP and
// lfOrientation apart from the escapement are ignored, and nothing is drawn
// without the face's file.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text,
                 UINT count, const INT* spacing);

// The size of text drawn on a window, in the file WinScreenFontFile picks
// for the font (DejaVu Sans for a face not listed), at -lfHeight pixels per
// em for a negative height, a cell of lfHeight pixels for a positive one and
// 11 pixels per em (the dialogs' font) for 0; the height is in pixels here,
// not scaled by a map mode. Across, the sum of the hinted advances plus
// `characterExtra` for each character; down, the face's ascent and descent.
// Without the file every character measures 8 x 16 pixels.
BOOL WinMeasureScreenText(const LOGFONTW& font, int characterExtra, const WCHAR* text, int count,
                          SIZE* size);
// Makes `path` the file of the faces not listed (empty: the installed DejaVu
// Sans again), so that tests can take it away.
void WinSetScreenFaceFile(const std::string& path);

// --- Fonts -------------------------------------------------------------------
// EnumFontFamiliesW lists a fixed set of TrueType files: DejaVu Sans, DejaVu
// Sans Mono and DejaVu Serif (Debian's fonts-dejavu-core), Liberation Sans,
// Liberation Serif and Liberation Mono (fonts-liberation2), and Liberation
// Sans once more as "Arial". A family whose regular file is missing is not
// listed; a style whose file is missing neither.

inline constexpr int LF_FULLFACESIZE = 64;
inline constexpr BYTE FF_ROMAN = 0x10;
inline constexpr DWORD RASTER_FONTTYPE = 0x0001;
inline constexpr DWORD DEVICE_FONTTYPE = 0x0002;
inline constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;
// tmPitchAndFamily bits (TMPF_FIXED_PITCH set means a variable pitch).
inline constexpr BYTE TMPF_FIXED_PITCH = 0x01;
inline constexpr BYTE TMPF_VECTOR = 0x02;
inline constexpr BYTE TMPF_TRUETYPE = 0x04;
// ntmFlags bits.
inline constexpr DWORD NTM_ITALIC = 0x00000001;
inline constexpr DWORD NTM_BOLD = 0x00000020;
inline constexpr DWORD NTM_REGULAR = 0x00000040;

struct ENUMLOGFONTW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE];
  WCHAR elfStyle[LF_FACESIZE];
};
struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
// TEXTMETRICW's fields (the same layout), then the TrueType ones.
struct NEWTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
};
// The LOGFONTW handed to the callback is the elfLogFont of an ENUMLOGFONTW
// and the TEXTMETRICW is a NEWTEXTMETRICW, so either may be turned back
// (reinterpret_cast) into the larger record. A callback answering 0 stops
// the listing.
using FONTENUMPROCW = int (*)(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType,
                              LPARAM data);
// With `family` null: each family once, its regular style. With a family
// name (case-insensitive): that family's styles (regular, bold, italic, bold
// italic), those that have a file; nothing for a family not listed. Every
// entry is TRUETYPE_FONTTYPE, ANSI_CHARSET, lfPitchAndFamily the pitch
// (VARIABLE_PITCH or FIXED_PITCH) and the family (FF_SWISS, FF_ROMAN or
// FF_MODERN), lfHeight and the metrics in the face's own units an em
// (ntmSizeEM), elfStyle the face's style name. Answers the last
// value the callback gave, 1 when it was never called, 0 for a null context
// or callback. Stand-in difference: `dc` only has to be a context.
int EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM data);

// The file that draws the font on pixels: the face name's family (DejaVu
// Sans for a name not listed or a family without its files), the bold file
// for lfWeight >= 600 and the slanted one for lfItalic, each when it exists;
// empty when even the regular file is missing. The default face's file can
// be replaced (WinSetScreenFaceFile).
std::string WinScreenFontFile(const LOGFONTW& font);
// Looks for every font file under `root` (put before the fixed paths;
// empty: the paths as they are), so that tests can take families away.
void WinSetFontFileRoot(const std::string& root);

// --- Pixels ------------------------------------------------------------------
// Bitmaps are 32 bits a pixel (COLORREF values) or one bit a pixel (black 0,
// white 1). Between the two, BitBlt converts as Windows does: a colour source
// gives 1 where it has the source context's background colour and 0
// elsewhere; a one-bit source gives the destination context's text colour
// for 0 and its background colour for 1. Drawing is clipped to the surface
// and to the clip rectangle.

inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr UINT FLOODFILLBORDER = 0;
inline constexpr UINT FLOODFILLSURFACE = 1;
// GetSysColor indexes.
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_INFOBK = 24;
inline constexpr int COLOR_3DFACE = COLOR_BTNFACE;

// A device context drawing into `bitmap` (a window's pixels; the bitmap
// stays its surface, SelectObject selects no other) and sending the rest to
// `sink` (not owned); DeleteDC frees it. Null for a null argument or an
// object that is not a bitmap.
HDC WinCreateSurfaceDeviceContext(HGDIOBJ bitmap, WinGdiSink* sink);
// A memory device context: its surface is the stock 1 x 1 one-bit bitmap
// until a bitmap is selected. `dc` may be null (the screen); nothing is
// taken from it.
HDC CreateCompatibleDC(HDC dc);
// A bitmap as deep as the surface of `dc`: one bit when that is a one-bit
// bitmap (as a fresh memory context's is), else 32 bits; black. Null for a
// null device context or a size outside 1 to kWinDibMaxSide.
HGDIOBJ CreateCompatibleBitmap(HDC dc, int width, int height);
// A bitmap of 1 or 32 bits a pixel with one plane; `bits` (may be null: all
// black) holds the rows top row first, a one-bit row padded to 2 bytes with
// its leftmost pixel in the high bit, a 32-bit row as blue, green, red,
// unused. Null for any other depth or a size outside 1 to kWinDibMaxSide.
HGDIOBJ CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBRUSH CreateSolidBrush(COLORREF color);
// Pens draw the lines of LineTo, Polyline and the outlines of Rectangle and
// Polygon. A pen one pixel wide draws PS_DOT as 3 pixels on and 3 off and
// PS_DASH as 18 on and 6 off, the gaps in the background colour when the
// background mode is OPAQUE and left alone when it is TRANSPARENT; the
// pattern starts again at each LineTo and runs on along a Polyline. A pen
// wider than 1 (its width in logical units, scaled across) draws solid,
// whatever its style, with round ends and joins, as the real platform's
// CreatePen does; its end point is drawn too.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_NULL = 5;
// Null for a style outside PS_SOLID to PS_NULL.
HPEN CreatePen(int style, int width, COLORREF color);
// Moves the current position (logical units), answering the old one in
// `previous` when given; FALSE for a null context.
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
// Draws with the selected pen from the current position to (x, y), that
// point excluded, and makes it the current position. FALSE for a null context.
BOOL LineTo(HDC dc, int x, int y);
// Lines through the points in turn (each line's end point excluded, a wide
// pen's included), the current position left alone; FALSE for a null
// context or points, or fewer than 2 points.
BOOL Polyline(HDC dc, const POINT* points, int count);
// The outline with the selected pen (left, top) to (right - 1, bottom - 1),
// the inside with the selected brush; with the null pen the brush fills
// (left, top) to (right - 1, bottom - 1) alone: right and bottom are left out
// either way. The corners may come in any order. FALSE for a null context.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
// Fills the polygon with the selected brush (the pixels whose centres lie
// inside, by the fill mode; an edge on the right or the bottom is left out),
// then outlines it, closed, with the selected pen (every edge drawn). FALSE
// for a null context or points, or fewer than 2 points.
BOOL Polygon(HDC dc, const POINT* points, int count);
// ALTERNATE or WINDING; answers the previous mode, 0 for a null context or
// another mode.
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
// Stock objects: they live as long as the process and DeleteObject refuses
// them. DEFAULT_GUI_FONT is the dialogs' font, the device default face at
// 8 points; null for an index without an object here. NULL_BRUSH (also
// HOLLOW_BRUSH) fills nothing.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int DEFAULT_GUI_FONT = 17;
HGDIOBJ GetStockObject(int index);
// The system colours of a light theme; 0 for an index without one.
DWORD GetSysColor(int index);
// A brush of the system colour that lives as long as the process:
// DeleteObject refuses it. Null for an index without a colour.
HBRUSH GetSysColorBrush(int index);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
// Fills the logical rectangle (right and bottom excluded) with the brush;
// 0 for a null context or an object that is not a brush.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// The pixel at a logical position; CLR_INVALID outside the surface or the
// clip, or without a surface.
COLORREF GetPixel(HDC dc, int x, int y);
// Sets the pixel (a one-bit surface takes the nearer of black and white)
// and answers the colour set; CLR_INVALID as GetPixel.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
// Copies `width` x `height` pixels from `source` at (sourceX, sourceY)
// combined by `rop` (SRCCOPY, SRCPAINT, SRCAND or SRCINVERT) to `dc` at
// (x, y); both positions logical. FALSE without both surfaces or for
// another operation; the part outside either surface is left alone.
BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop);
// Fills with the selected brush from the logical point: FLOODFILLSURFACE
// the 4-connected area of pixels equal to `color`, FLOODFILLBORDER the one of
// pixels other than `color`. FALSE when the start pixel is not one it fills
// or lies outside the surface or the clip.
BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type);

// number * numerator / denominator rounded half away from zero; -1 for a zero
// denominator or a result beyond 32 bits.
int MulDiv(int number, int numerator, int denominator);

// A sink that records every escape and every text output with the state it
// was drawn in, for tests. Text is measured with FreeType from the font
// files named for each face; a face without one cannot be measured.
class WinRecordingGdiSink : public WinGdiSink {
 public:
  struct Call {
    enum class Kind { kEscape, kTextOut };
    Kind kind = Kind::kEscape;
    WinGdiState state;
    int escape = 0;
    std::vector<BYTE> input;
    int x = 0;
    int y = 0;
    UINT options = 0;
    std::u16string text;
  };

  WinRecordingGdiSink(int horizontalResolution, int verticalResolution, int dpiX, int dpiY)
      : caps_{horizontalResolution, verticalResolution, dpiX, dpiY} {}

  // Text in `faceName` is measured with the font in `path` (this machine's
  // own path).
  void AddFace(const std::u16string& faceName, const std::string& path);
  // What Escape answers from now on (1 at first).
  void SetEscapeResult(int result) { escapeResult_ = result; }
  void SetDeviceSize(int horizontalResolution, int verticalResolution) {
    caps_[0] = horizontalResolution;
    caps_[1] = verticalResolution;
  }

  const std::vector<Call>& Calls() const { return calls_; }
  void Clear() { calls_.clear(); }

  int DeviceCaps(int index) override;
  BOOL MeasureText(const LOGFONTW& font, const WCHAR* text, int count, SIZE* size) override;
  int Escape(const WinGdiState& state, int escape, const BYTE* input, int inputSize, BYTE* output,
             int outputSize) override;
  BOOL TextOut(const WinGdiState& state, int x, int y, UINT options, const RECT* rect,
               const WCHAR* text, UINT count, const INT* spacing) override;

 private:
  int caps_[4];
  int escapeResult_ = 1;
  std::vector<std::pair<std::u16string, std::string>> faces_;
  std::vector<Call> calls_;
};

// The size of `count` characters of `text` in the font file at `path`
// (face 0) at `emHeight` pixels per em (and `emWidth`, 0 for as designed):
// the sum of the hinted advances across, the face's ascender less its
// descender down. FALSE when FreeType cannot open the file or size the face.
BOOL WinMeasureFontText(const std::string& path, int emHeight, int emWidth, const WCHAR* text,
                        int count, SIZE* size);

// The face's ascender at `emHeight` pixels per em, in whole pixels; FALSE
// when FreeType cannot open the file or size the face.
BOOL WinMeasureFontAscent(const std::string& path, int emHeight, LONG* ascent);

// The family name of the font file's first face (its ASCII characters); empty
// when FreeType cannot open the file or the face has no family name.
std::string WinFontFamilyName(const std::string& path);
