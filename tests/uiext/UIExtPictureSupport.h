// What the tests expect a logo drawn through a mask to look like: the logo
// where its mask is black, the button face where it is white.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "uiext/framework/GUIUtilities.h"
#include "win32/WinGdi.h"
#include "winui/WinWindows.h"

namespace uiext_test {

// The pixels a window the size of `window` shows once bitmap `logoId` of
// the resource module is drawn at its left, centred vertically, through
// mask `maskId` over the button face.
inline WinDibImage MaskedLogoOnFace(const WinDibImage& window, uint16_t logoId, uint16_t maskId) {
  WinDibImage logo, mask;
  for (auto [id, image] : {std::pair{logoId, &logo}, std::pair{maskId, &mask}}) {
    HGDIOBJ bitmap = LoadBitmapW(GetResourceModule(), MAKEINTRESOURCEW(id));
    EXPECT_TRUE(bitmap != nullptr && WinGetBitmapImage(bitmap, image));
    DeleteObject(bitmap);
  }
  WinDibImage expected = window;
  std::fill(expected.pixels.begin(), expected.pixels.end(), GetSysColor(COLOR_BTNFACE));
  const int top = (expected.height - logo.height) / 2;
  for (int y = 0; y < logo.height; ++y)
    for (int x = 0; x < logo.width; ++x) {
      const size_t from = static_cast<size_t>(y * logo.width + x);
      if ((mask.pixels[from] & 0xFFFFFF) == 0)
        expected.pixels[static_cast<size_t>((top + y) * expected.width + x)] = logo.pixels[from];
    }
  return expected;
}

}  // namespace uiext_test
