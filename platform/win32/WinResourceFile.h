// The resource module: the strings, dialog templates and bitmaps of the
// user interface, kept in a data file that LoadLibraryW loads as a module
// without code and LoadStringW and WinFindResource read.
//
// Source (readable text, UTF-8), one entry a line; blank lines and lines
// starting with '#' are skipped:
//
//     string 12001 "The text, with \" \\ \n and \t escapes"
//     dialog 3000 "Caption" X Y WIDTH HEIGHT
//     control 101 "button" 0x50010003 "Text" X Y WIDTH HEIGHT
//     bitmap 2100 "pictures/printer.bmp"
//     cursor 11270 "pictures/hand.bmp" HOTX HOTY
//     version 1.0.38.0 1.0.38.0 0x0409 1252
//     versionstring "FileVersion" "1.0.38.0"
//
// A control line belongs to the dialog line above it (numbers are decimal
// or 0x hexadecimal; a position may be negative). A bitmap line names a BMP
// file, read through the caller's file reader (zrres: relative to the
// source's folder) and kept as a packed DIB (WinDib.h). A cursor line names
// such a file too, with the hot spot: the pixel of the picture (from its
// top-left corner) that marks the pointer's position. A version line gives
// the file and product versions, the language and the code page of the
// module's version block (WinVersion.h: resource type 16, ID 1); the
// versionstring lines after it give its strings, in that order.
//
// Data file (little-endian): the 4 bytes "ZRRS", the 16-bit format version 1,
// 16 bits 0, a 32-bit record count, then per record a 16-bit type (6 =
// string, 5 = dialog, 2 = bitmap, 1 = cursor, 16 = version), a 16-bit ID, a 32-bit length
// and that many bytes (a string's UTF-16 units, no terminator; a dialog as
// WinEncodeDialog writes it; a bitmap's packed DIB; a cursor's 16-bit hot
// spot x and y, then its packed DIB; a version block in the published
// layout, which the reader does not check: WinVersion.h reads it). Records are in
// ascending (type, ID) order, each (type, ID) once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "win32/WinTypes.h"

inline constexpr uint16_t kWinResourceString = 6;
inline constexpr uint16_t kWinResourceDialog = 5;
inline constexpr uint16_t kWinResourceBitmap = 2;
inline constexpr uint16_t kWinResourceCursor = 1;

// A cursor record's parts; false when the bytes are not a hot spot inside
// the picture followed by a packed DIB WinDib serves.
struct WinCursorResource {
  uint16_t hotX = 0, hotY = 0;
  std::vector<uint8_t> dib;
};
bool WinDecodeCursor(const std::vector<uint8_t>& bytes, WinCursorResource* cursor);

// One item of a dialog template: its ID, window class ("button", "edit",
// "static", "combobox", "listbox", "msctls_updown32"), style, text and
// rectangle in dialog units.
struct WinDialogItem {
  uint16_t id = 0;
  std::string className;
  uint32_t style = 0;
  std::u16string text;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
};

struct WinDialogTemplate {
  std::u16string caption;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::vector<WinDialogItem> items;
};

// A dialog record: the caption (16-bit unit count and units), the rectangle
// (four 16-bit values), a 16-bit item count, then per item its ID, class
// (16-bit length and ASCII bytes), 32-bit style, text and rectangle.
std::vector<uint8_t> WinEncodeDialog(const WinDialogTemplate& dialog);
// False when the bytes are not exactly one such record.
bool WinDecodeDialog(const std::vector<uint8_t>& bytes, WinDialogTemplate* dialog);

// (type, ID) -> bytes.
using WinResourceTable = std::map<std::pair<uint16_t, uint16_t>, std::vector<uint8_t>>;

// Reads the file a bitmap line names into `bytes`; false when it cannot.
using WinResourceFileReader =
    std::function<bool(const std::string& name, std::vector<uint8_t>* bytes)>;

// Parses a source; false with a message naming the line when an entry is
// malformed, its ID is 0 or out of 16 bits, or an ID is given twice (a
// version, or one of its strings' names, too), a versionstring line comes
// before the version line or the block grows past 65535 bytes, or a
// bitmap's or cursor's file cannot be read (no reader: none can) or is not a
// BMP file of a kind WinDib serves, or a cursor's hot spot lies outside its
// picture.
bool WinParseResourceSource(std::string_view source, WinResourceTable* table, std::string* error,
                            const WinResourceFileReader& readFile = nullptr);
// The data file's bytes.
std::vector<uint8_t> WinWriteResourceFile(const WinResourceTable& table);
// True when the bytes start like a data file (a module without code).
bool WinIsResourceFile(const uint8_t* bytes, size_t size);
// Reads a data file; false (table empty) when it is damaged: a wrong head,
// a count or length past the end, records out of order or repeated, bytes
// left over, a string of an odd length, or a dialog, bitmap or cursor
// record that does not decode.
bool WinReadResourceFile(const uint8_t* bytes, size_t size, WinResourceTable* table);
