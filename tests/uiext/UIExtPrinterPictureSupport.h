// What the printer picture tests share: a page of the extension's own
// resource module holding one picture over job settings with the installed
// accessories a test names, and an independent model of what the picture
// should look like: the base bitmap with its background as the button face,
// each overlay laid over it where it is not its own background, and the
// highlight as a flood of green from a hot spot.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "tests/uiext/UIExtModuleSupport.h"
#include "uiext/controls/GPrinterPicture.h"
#include "uiext/paper/GPaperPathPictures.h"
#include "win32/WinGdi.h"

namespace uiext_test {

inline constexpr uint16_t kPictureItem = 2021;
inline constexpr int kPictureWidth = 180;
inline constexpr int kPictureHeight = 170;
inline constexpr COLORREF kGreen = RGB(0, 255, 0);

inline WinDibImage ModuleBitmap(uint16_t id) {
  WinDibImage image;
  HGDIOBJ bitmap = LoadBitmapW(GetResourceModule(), MAKEINTRESOURCEW(id));
  EXPECT_TRUE(bitmap != nullptr && WinGetBitmapImage(bitmap, &image)) << "bitmap " << id;
  DeleteObject(bitmap);
  return image;
}

inline DWORD& At(WinDibImage& image, int x, int y) {
  return image
      .pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
}
inline DWORD At(const WinDibImage& image, int x, int y) {
  return image
      .pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
}

// The 4-connected area of the colour at (x, y): one flag a pixel.
inline std::vector<bool> AreaAt(const WinDibImage& image, int x, int y) {
  std::vector<bool> area(image.pixels.size(), false);
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return area;
  const DWORD colour = At(image, x, y);
  std::deque<std::pair<int, int>> work{{x, y}};
  area[static_cast<size_t>(y * image.width + x)] = true;
  while (!work.empty()) {
    const auto [px, py] = work.front();
    work.pop_front();
    const std::pair<int, int> next[] = {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
    for (const auto& [nx, ny] : next) {
      if (nx < 0 || ny < 0 || nx >= image.width || ny >= image.height) continue;
      const size_t index = static_cast<size_t>(ny * image.width + nx);
      if (area[index] || At(image, nx, ny) != colour) continue;
      area[index] = true;
      work.emplace_back(nx, ny);
    }
  }
  return area;
}

inline void Paint(WinDibImage& image, const std::vector<bool>& area, DWORD colour) {
  for (size_t i = 0; i < area.size(); ++i)
    if (area[i]) image.pixels[i] = colour;
}

// The picture composed from the module's bitmaps: `base` with its
// background as the button face, then each overlay where it draws.
inline WinDibImage Composed(uint16_t base, const std::vector<uint16_t>& overlays) {
  WinDibImage picture = ModuleBitmap(base);
  Paint(picture, AreaAt(picture, 0, 0), GetSysColor(COLOR_BTNFACE));
  for (uint16_t id : overlays) {
    const WinDibImage overlay = ModuleBitmap(id);
    const std::vector<bool> background = AreaAt(overlay, 0, 0);
    for (size_t i = 0; i < overlay.pixels.size(); ++i)
      if (!background[i]) picture.pixels[i] = overlay.pixels[i];
  }
  return picture;
}

// The area around a hot spot flooded with green, as the highlight does.
inline WinDibImage Highlighted(WinDibImage picture, POINT spot) {
  Paint(picture, AreaAt(picture, spot.x, spot.y), kGreen);
  return picture;
}

// Where two pictures of one size differ: "" when they do not, else the
// count and the first pixel.
inline std::string Difference(const WinDibImage& got, const WinDibImage& want) {
  if (got.width != want.width || got.height != want.height)
    return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + " for " +
           std::to_string(want.width) + "x" + std::to_string(want.height);
  size_t count = 0, first = 0;
  for (size_t i = 0; i < got.pixels.size(); ++i)
    if ((got.pixels[i] & 0xFFFFFF) != (want.pixels[i] & 0xFFFFFF) && count++ == 0) first = i;
  if (count == 0) return "";
  char text[160];
  snprintf(text, sizeof text, "%zu pixels differ, first at (%d, %d): 0x%06X for 0x%06X", count,
           static_cast<int>(first % static_cast<size_t>(got.width)),
           static_cast<int>(first / static_cast<size_t>(got.width)),
           static_cast<unsigned>(got.pixels[first] & 0xFFFFFF),
           static_cast<unsigned>(want.pixels[first] & 0xFFFFFF));
  return text;
}

// The installed accessories and the values a picture shows.
struct PrinterSetup {
  const char* input = "";
  const char* output = "";
  int16_t extraTray = 0;           // 320
  int16_t binMode = 1;             // 213
  int16_t bin = 1;                 // 248
  int16_t source = 1;              // 258 (and 263)
  int16_t firstPageDifferent = 0;  // 264
  int16_t printerFeatures = -1;    // 579, -1: absent
};

class PrinterPictureTest : public ModulePageTest {
 protected:
  void Install(const PrinterSetup& setup) {
    std::vector<GObjectBase*> settings = {String(315, setup.input),
                                          Value(320, setup.extraTray),
                                          String(316, setup.output),
                                          Value(213, setup.binMode),
                                          Value(248, setup.bin),
                                          Value(258, setup.source),
                                          Value(263, setup.source),
                                          Value(264, setup.firstPageDifferent),
                                          Value(275, 2)};
    if (setup.printerFeatures >= 0) settings.push_back(Value(579, setup.printerFeatures));
    Close();
    document_.reset();
    UseSettings(std::move(settings));
  }
  // A page of `templateId` with only the picture, over a paper-source
  // (`source` true) or an output-bin adapter.
  HWND OpenPicture(uint16_t templateId, bool source, int32_t interactive) {
    GPrinterPictureAdapter* adapter =
        source ? static_cast<GPrinterPictureAdapter*>(new GPaperSourcePicture(&Document()))
               : new GOutputBinPicture(&Document());
    const GItemHelp items[] = {{kPictureItem, 0}, {0, 0}};
    control_ = new GPrinterPictureControl(adapter, items, interactive);
    return Open(templateId, {control_});
  }
  HWND Picture() const { return Item(kPictureItem); }
  // Where the picture's top-left corner lies in its button.
  POINT Origin() const {
    RECT client{};
    GetClientRect(Picture(), &client);
    return {(client.right - kPictureWidth) / 2, (client.bottom - kPictureHeight) / 2};
  }
  // The button's pixels after a paint.
  WinDibImage Painted() {
    EXPECT_TRUE(UiPaint(Picture(), nullptr));
    WinDibImage image;
    EXPECT_TRUE(UiGetWindowPixels(Picture(), &image));
    return image;
  }
  // The picture part of the button's pixels.
  WinDibImage PaintedPicture() {
    const WinDibImage button = Painted();
    const POINT origin = Origin();
    WinDibImage picture;
    picture.width = kPictureWidth;
    picture.height = kPictureHeight;
    for (int y = 0; y < kPictureHeight; ++y)
      for (int x = 0; x < kPictureWidth; ++x)
        picture.pixels.push_back(At(button, origin.x + x, origin.y + y));
    return picture;
  }
  // The pointer to a point of the picture, in the page's client pixels.
  POINT PagePoint(POINT inPicture) const {
    const POINT origin = Origin();
    POINT point{origin.x + inPicture.x, origin.y + inPicture.y};
    ClientToScreen(Picture(), &point);
    ScreenToClient(Window(), &point);
    return point;
  }
  bool ClickAt(POINT inPicture) {
    const POINT point = PagePoint(inPicture);
    return UiClickAt(Window(), point.x, point.y);
  }

  GPrinterPictureControl* control_ = nullptr;
};

}  // namespace uiext_test
