// Pictures for the drawing tests, written as rows of letters, one letter a
// pixel: bitmaps made from rows, rows read back from a device context, and
// a memory context owning its bitmap.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "win32/WinGdi.h"

namespace win_gdi_test {

inline const std::map<char, COLORREF> kColors = {
    {'.', RGB(255, 255, 255)}, {'#', RGB(0, 0, 0)},   {'r', RGB(255, 0, 0)},
    {'g', RGB(0, 255, 0)},     {'b', RGB(0, 0, 255)}, {'t', RGB(128, 128, 0)},
};

// A 32-bit bitmap of the rows (top row first).
inline HGDIOBJ Picture(const std::vector<std::string>& rows) {
  const int width = static_cast<int>(rows[0].size());
  std::vector<uint8_t> bits;
  for (const std::string& row : rows) {
    for (const char c : row) {
      const COLORREF color = kColors.at(c);
      bits.insert(bits.end(), {static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                               static_cast<uint8_t>(color), 0});
    }
  }
  return CreateBitmap(width, static_cast<int>(rows.size()), 1, 32, bits.data());
}

// The rows a device context shows in the rectangle; '?' for a colour
// without a letter, ' ' where GetPixel answers CLR_INVALID.
inline std::vector<std::string> Rows(HDC dc, int left, int top, int width, int height) {
  std::vector<std::string> rows;
  for (int y = top; y < top + height; ++y) {
    std::string row;
    for (int x = left; x < left + width; ++x) {
      const COLORREF pixel = GetPixel(dc, x, y);
      char letter = pixel == CLR_INVALID ? ' ' : '?';
      for (const auto& [c, color] : kColors)
        if (color == pixel) letter = c;
      row.push_back(letter);
    }
    rows.push_back(row);
  }
  return rows;
}

// A memory device context with its own bitmap selected; the destructor
// puts the stock bitmap back and frees both.
class Canvas {
 public:
  explicit Canvas(HGDIOBJ bitmap) : dc_(CreateCompatibleDC(nullptr)), bitmap_(bitmap) {
    stock_ = SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    SelectObject(dc_, stock_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ bitmap_;
  HGDIOBJ stock_ = nullptr;
};

}  // namespace win_gdi_test
