// Windows' pixels (2 to a dialog unit) reached through GetDC, the
// owner-drawn items' WM_DRAWITEM and UiGetWindowPixels; points of a dialog
// found in its children and clicks sent to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ResourceModules.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinResourceFile.h"
#include "winui/WinWindows.h"

namespace {

// A control line gives id, class, style, text, then x, y, width and height in dialog units. Item
// 30 at 10,10 sized 50 by 25 thus covers pixels 20..119 by 20..69 of the dialog. Item 34's style
// lacks the WS_VISIBLE bit 0x10000000.
constexpr const char* kSource = R"(dialog 300 "Pixels" 0 0 120 80
control 30 "static" 0x5000000D "" 10 10 50 25
control 31 "button" 0x5000000B "" 70 10 20 10
control 32 "button" 0x50000007 "Group" 5 50 110 25
control 33 "button" 0x50010003 "Inside" 10 55 40 10
control 34 "static" 0x4000000D "" 95 10 20 10
)";

// The colour expected wherever nothing has painted.
constexpr COLORREF kFace = RGB(240, 240, 240);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

struct Heard {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// A dialog procedure gets no context pointer, so what it hears goes into a global that SetUp
// empties.
std::vector<Heard> gHeard;

INT_PTR Procedure(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  // Only the two button messages are kept, so the click test can count exactly what one click
  // sent.
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)
    gHeard.push_back({message, wParam, lParam});
  if (message != WM_DRAWITEM) return FALSE;
  const auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
  HBRUSH blue = CreateSolidBrush(kBlue);
  FillRect(item->hDC, &item->rcItem, blue);
  DeleteObject(blue);
  // The text starts at the exclusive corner of rcItem, so its logged position shows the item's
  // size while the fill keeps every pixel inside the rectangle.
  ExtTextOutW(item->hDC, item->rcItem.right, item->rcItem.bottom, 0, nullptr, u"P", 1, nullptr);
  return TRUE;
}

class WinWindowPixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(WriteResourceModule(kSource, directory_.Path() / "pixels.res", &error)) << error;
    module_ = LoadLibraryW(u"pixels.res");
    ASSERT_NE(module_, nullptr);
    // The template must be in the loaded module first; the module is found by its bare name, with
    // ZR_DRIVER_DIR set to the directory the file was written to.
    dialog_ = CreateDialogParamW(module_, MAKEINTRESOURCEW(300), nullptr, Procedure, 0);
    ASSERT_NE(dialog_, nullptr);
    gHeard.clear();
  }
  void TearDown() override {
    DestroyWindow(dialog_);
    FreeLibrary(module_);
  }

  ScopedTemporaryDirectory directory_;
  // Initialised from directory_, so it must stay declared after it; destruction in reverse order
  // also drops the variable before the directory.
  ScopedEnvironmentVariable drivers_{"ZR_DRIVER_DIR", directory_.Path().c_str()};
  HMODULE module_ = nullptr;
  HWND dialog_ = nullptr;
};

// Draws a red bitmap through one context, then reads it back through a second context and through
// UiGetWindowPixels, which shows that the pixels outlive the context that drew them.
TEST_F(WinWindowPixelsTest, ABitmapBlittedThroughGetDcLandsInTheWindowsPixels) {
  HWND picture = GetDlgItem(dialog_, 30);
  RECT client{};
  ASSERT_TRUE(GetClientRect(picture, &client));
  EXPECT_EQ(client.right, 100);
  EXPECT_EQ(client.bottom, 50);

  HDC window = GetDC(picture);
  ASSERT_NE(window, nullptr);
  HDC memory = CreateCompatibleDC(window);
  HGDIOBJ bitmap = CreateCompatibleBitmap(window, 32, 16);
  HGDIOBJ stock = SelectObject(memory, bitmap);
  HBRUSH red = CreateSolidBrush(kRed);
  const RECT all{0, 0, 32, 16};
  FillRect(memory, &all, red);
  // Centring gives (100 - 32) / 2 = 34 and (50 - 16) / 2 = 17, so the red covers columns 34..65
  // and rows 17..32.
  EXPECT_TRUE(BitBlt(window, (client.right - 32) / 2, (client.bottom - 16) / 2, 32, 16, memory, 0,
                     0, SRCCOPY));
  // A bitmap must not be deleted while a context holds it, so the stock one goes back in first.
  SelectObject(memory, stock);
  DeleteObject(bitmap);
  DeleteObject(red);
  DeleteDC(memory);
  // The refused release leaves the context held, which is why the release with the right window
  // still returns 1.
  EXPECT_EQ(ReleaseDC(dialog_, window), 0) << "not the dialog's";
  EXPECT_EQ(ReleaseDC(picture, window), 1);

  // Each edge of the red area is probed on both sides, so a shift or a size wrong by one pixel
  // fails a named case.
  const struct {
    const char* edge;
    int x, y;
    COLORREF expected;
  } points[] = {
      {"top left of the bitmap", 34, 17, kRed},
      {"bottom right of the bitmap", 65, 32, kRed},
      {"left of it", 33, 17, kFace},
      {"above it", 34, 16, kFace},
      {"right of it", 66, 32, kFace},
      {"below it", 65, 33, kFace},
      {"the window's last pixel", 99, 49, kFace},
      {"past the window", 100, 49, CLR_INVALID},
  };
  HDC again = GetDC(picture);
  WinDibImage pixels;
  ASSERT_TRUE(UiGetWindowPixels(picture, &pixels));
  ASSERT_EQ(pixels.width, 100);
  ASSERT_EQ(pixels.height, 50);
  for (const auto& c : points) {
    EXPECT_EQ(GetPixel(again, c.x, c.y), c.expected) << c.edge;
    // The point past the window would index 49 * 100 + 100 = 5000, one beyond the last of the 5000
    // pixels.
    if (c.expected != CLR_INVALID) {
      EXPECT_EQ(pixels.pixels[static_cast<size_t>(c.y * 100 + c.x)], c.expected) << c.edge;
    }
  }
  HGDIOBJ other = CreateBitmap(1, 1, 1, 1, nullptr);
  EXPECT_EQ(SelectObject(again, other), nullptr) << "a window's context keeps its pixels";
  DeleteObject(other);
  // `again` is not released: destroying the window frees it.
}

TEST_F(WinWindowPixelsTest, AnOwnerDrawnItemPaintsItsPixelsAndLogsItsText) {
  HWND button = GetDlgItem(dialog_, 31);
  std::vector<std::string> log;
  ASSERT_TRUE(UiPaint(button, &log));
  // The item is 20 by 10 units, so the right and bottom of rcItem are 40 and 20, counted from the
  // item's own corner and not the dialog's.
  EXPECT_EQ(log, (std::vector<std::string>{"TextOut 40 20 P"})) << "rcItem in pixels";
  WinDibImage pixels;
  ASSERT_TRUE(UiGetWindowPixels(button, &pixels));
  ASSERT_EQ(pixels.pixels.size(), 40u * 20u);
  EXPECT_EQ(std::count(pixels.pixels.begin(), pixels.pixels.end(), kBlue), 40 * 20);
  // Reuses the image for the picture, which nothing has painted in this test, so all 5000 pixels
  // are still the face colour.
  ASSERT_TRUE(UiGetWindowPixels(GetDlgItem(dialog_, 30), &pixels));
  EXPECT_EQ(std::count(pixels.pixels.begin(), pixels.pixels.end(), kFace), 100 * 50)
      << "the other item untouched";
  EXPECT_TRUE(UiPaint(button, nullptr)) << "without a log";
}

TEST_F(WinWindowPixelsTest, PointsFindTheFirstChildHoldingThemAndClicksCarryThem) {
  // Right and bottom edges are exclusive: the picture starts at 20 and is 100 wide, so x = 119 is
  // inside and x = 120 is not. Point 30,115 lies in both item 32 (10..229 by 100..149) and item 33
  // (20..99 by 110..129), and template order decides.
  const struct {
    const char* edge;
    POINT point;
    int id;  // 0: the dialog, -1: none
  } cases[] = {
      {"inside the picture", {20, 20}, 30},
      {"the picture's last pixel", {119, 69}, 30},
      {"just right of it: the dialog", {120, 20}, 0},
      {"a hidden item still counts", {195, 25}, 34},
      {"the group box listed first takes the check box inside it", {30, 115}, 32},
      {"the dialog's last pixel", {239, 159}, 0},
      {"past the dialog", {240, 10}, -1},
      {"left of the dialog", {-1, 10}, -1},
  };
  for (const auto& c : cases) {
    HWND found = ChildWindowFromPoint(dialog_, c.point);
    HWND expected = c.id == 0 ? dialog_ : c.id < 0 ? nullptr : GetDlgItem(dialog_, c.id);
    EXPECT_EQ(found, expected) << c.edge;
  }

  // Point 150,30 is over item 31, which covers 140..179 by 20..39, yet the dialog's own procedure
  // hears the button going down and up.
  ASSERT_TRUE(UiClickAt(dialog_, 150, 30));
  ASSERT_EQ(gHeard.size(), 2u);
  EXPECT_EQ(gHeard[0].message, WM_LBUTTONDOWN);
  EXPECT_EQ(gHeard[0].wParam, MK_LBUTTON);
  EXPECT_EQ(gHeard[1].message, WM_LBUTTONUP);
  // The x is in the low word and the y in the high word, in dialog coordinates, so the point can
  // be looked up again as it is.
  const LPARAM point = gHeard[0].lParam;
  EXPECT_EQ(gHeard[1].lParam, point);
  EXPECT_EQ(ChildWindowFromPoint(dialog_, POINT{LOWORD(point), HIWORD(point)}),
            GetDlgItem(dialog_, 31));
  EXPECT_FALSE(UiClickAt(nullptr, 0, 0));
}

}  // namespace
