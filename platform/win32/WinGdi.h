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
// (WinCreateSurfaceDeviceContext); text is drawn there in one face (see
// ExtTextOutW) and handed to the sink as well. Only
// MM_TEXT and GM_COMPATIBLE are drawn as such; other modes are kept as
// numbers, and logical and device units differ by the origins only.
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
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
// Map and graphics modes, background modes, text alignment.
inline constexpr int MM_TEXT = 1;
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
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE OUT_TT_PRECIS = 4;
inline constexpr LONG FW_BOLD = 700;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
inline constexpr UINT GDI_ERROR = 0xFFFFFFFF;
// SelectClipRgn answers.
inline constexpr int RGN_ERROR = 0;
inline constexpr int SIMPLEREGION = 2;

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

int GetDeviceCaps(HDC dc, int index);
// The saved level (1, 2, ...), or 0 for a null device context.
int SaveDC(HDC dc);
// `level` > 0: back to that level; < 0: that many levels back. FALSE for a
// level that was not saved.
BOOL RestoreDC(HDC dc, int level);

// Each setter answers the previous value (0, or CLR_INVALID / GDI_ERROR
// where a value can be 0, for a null device context).
int SetGraphicsMode(HDC dc, int mode);
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
UINT SetTextAlign(HDC dc, UINT align);
int SetTextCharacterExtra(HDC dc, int extra);
int GetTextCharacterExtra(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);

// Null for a null description.
HFONT CreateFontIndirectW(const LOGFONTW* font);
// The corners are normalised so that left <= right and top <= bottom.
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
// the screen face (WinMeasureScreenText) at the selected font's height, one
// bit deep in the text colour, over a box of the background colour as wide
// as the text and as tall as the face in OPAQUE mode, each character moved
// on by its advance and the character extra, or by `spacing` when given.
// TA_LEFT, TA_CENTER or TA_RIGHT and TA_TOP, TA_BASELINE or TA_BOTTOM place
// it at (x, y). Stand-in differences: the options (ETO_*) and TA_UPDATECP
// are ignored, and nothing is drawn without the screen face's file.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text,
                 UINT count, const INT* spacing);

// The size of text drawn on a window: every face is DejaVu Sans (the file
// Debian's fonts-dejavu-core installs), at -lfHeight pixels per em for a
// negative height, a cell of lfHeight pixels for a positive one and 11
// pixels per em (the dialogs' font) for 0; weight and slant are ignored.
// Across, the sum of the hinted advances plus `characterExtra` for each
// character; down, the face's ascent and descent. Without the file every
// character measures 8 x 16 pixels.
BOOL WinMeasureScreenText(const LOGFONTW& font, int characterExtra, const WCHAR* text, int count,
                          SIZE* size);
// Makes `path` the screen face's file (empty: the installed DejaVu Sans
// again), so that tests can take it away.
void WinSetScreenFaceFile(const std::string& path);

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
// Pens draw the lines of LineTo. Stand-in difference: every style but
// PS_NULL draws solid, one pixel wide, whatever the width asked.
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
// Stock objects: they live as long as the process and DeleteObject refuses
// them. DEFAULT_GUI_FONT is the dialogs' font, the device default face at
// 8 points; null for an index without an object here.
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
// Device to logical units in place; FALSE for a null context or points.
BOOL DPtoLP(HDC dc, POINT* points, int count);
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
