// The page preview picture, read on its pixels: the sheet's shape follows
// orientation and pages per sheet, the cells their order, scale and
// booklet, mirror and the colour transform change the look, and clicks on
// the sheet and the paper-size box reach the settings.
#include <gtest/gtest.h>

#include <array>
#include <fstream>

#include "tests/uiext/UIExtLayoutSupport.h"
#include "tests/uiext/UIExtWatermarkSupport.h"
#include "uiext/controls/GPagePreviewControl.h"
#include "win32/WinDib.h"

namespace {

using namespace uiext_test;

constexpr int kPreview = 1070;
constexpr int kTiny = 1071;

class GPagePreviewControlTest : public LayoutTestBase {
 protected:
  void Open(int itemId = kPreview) {
    OpenPage(14000, [this, itemId](GPropertyPage* page) {
      const GItemHelp items[] = {{static_cast<DWORD>(itemId), 901}, {0, 0}};
      control_ = new GPagePreviewControl(new GPagePreviewAdapter(&Document()), items);
      page->AddControl(control_);
    });
    ASSERT_NE(window_, nullptr);
  }
  // Paints the preview and answers its pixels.
  WinDibImage Paint(int itemId = kPreview) {
    page_->UpdateControls(1);
    HWND item = GetDlgItem(window_, itemId);
    EXPECT_TRUE(UiPaint(item, nullptr));
    WinDibImage image;
    EXPECT_TRUE(UiGetWindowPixels(item, &image));
    return image;
  }
  static COLORREF At(const WinDibImage& image, int x, int y) {
    return image.pixels[static_cast<size_t>(y * image.width + x)] & 0xFFFFFF;
  }
  // Saves the picture for a look (when ZR_PREVIEW_DUMP names a directory).
  static void Dump(const WinDibImage& image, const char* name) {
    const char* directory = std::getenv("ZR_PREVIEW_DUMP");
    if (directory == nullptr) return;
    const std::vector<uint8_t> bytes = WinEncodeBmpFile(image);
    std::ofstream(std::string(directory) + "/" + name + ".bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  void PutNup(int32_t id, int16_t value) {
    auto* nup = static_cast<GAttributeComposite*>(Settings()->FindById(AttributeId::kNupSettings));
    GValueAttribute attribute(value, id);
    if (nup->FindById(id) == nullptr)
      nup->AddChild(Value(id, value));
    else
      nup->ReplaceById(id, &attribute);
  }

  GPagePreviewControl* control_ = nullptr;
};

TEST_F(GPagePreviewControlTest, TheSheetTurnsWithOrientationAndPagesPerSheet) {
  struct Case {
    const char* edge;
    int16_t orientation, pages;
    bool wide;
  };
  const Case cases[] = {
      {"one portrait page", 0, 1, false},
      {"two per sheet turn a portrait sheet landscape", 0, 2, true},
      {"two per sheet turn a landscape sheet portrait", 90, 2, false},
      {"four keep it portrait", 0, 4, false},
      {"six turn it", 0, 6, true},
      {"one landscape page", 90, 1, true},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    SetSetting(AttributeId::kOrientation, c.orientation);
    PutNup(AttributeId::kNupPagesPerSheet, c.pages);
    const WinDibImage image = Paint();
    Dump(image, c.edge);
    const RECT sheet = control_->GetPageHitRegion();
    EXPECT_EQ(sheet.right - sheet.left > sheet.bottom - sheet.top, c.wide);
    // Letter's proportions: 8.5 to 11 within a pixel or two.
    const int shortSide = std::min(sheet.right - sheet.left, sheet.bottom - sheet.top);
    const int longSide = std::max(sheet.right - sheet.left, sheet.bottom - sheet.top);
    EXPECT_NEAR(shortSide * 110, longSide * 85, 2 * 110);
    // The frame is black and the inside white.
    EXPECT_EQ(At(image, sheet.left, (sheet.top + sheet.bottom) / 2), RGB(0, 0, 0));
    EXPECT_EQ(At(image, sheet.left + 2, sheet.top + 2), RGB(255, 255, 255));
  }
}

// The blue pixels (page number digits, and page 1's picture mark) in each
// quarter of the sheet: top left, top right, bottom left, bottom right.
std::array<int, 4> BlueByQuarter(const WinDibImage& image, const RECT& sheet) {
  std::array<int, 4> counts{};
  const int midX = (sheet.left + sheet.right) / 2;
  const int midY = (sheet.top + sheet.bottom) / 2;
  for (int y = sheet.top; y < sheet.bottom; ++y)
    for (int x = sheet.left; x < sheet.right; ++x)
      if ((image.pixels[static_cast<size_t>(y * image.width + x)] & 0xFFFFFF) == RGB(0, 0, 255))
        ++counts[(y >= midY ? 2 : 0) + (x >= midX ? 1 : 0)];
  return counts;
}

TEST_F(GPagePreviewControlTest, FourPagesInOrderThreeRunDownTheRightColumnFirst) {
  Open();
  PutNup(AttributeId::kNupPagesPerSheet, 4);
  PutNup(AttributeId::kNupPageOrder, 0);
  const std::array<int, 4> across = BlueByQuarter(Paint(), control_->GetPageHitRegion());
  PutNup(AttributeId::kNupPageOrder, 3);
  const WinDibImage image = Paint();
  Dump(image, "order3");
  const std::array<int, 4> down = BlueByQuarter(image, control_->GetPageHitRegion());
  // Across: 1 2 / 3 4. Order 3: 3 1 / 4 2. The digits 2, 3 and 4 differ in
  // size, and page 1 carries the picture mark.
  ASSERT_NE(across[1], across[2]);
  ASSERT_NE(across[2], across[3]);
  ASSERT_NE(across[1], across[3]);
  EXPECT_EQ(down[1], across[0]) << "page 1 top right";
  EXPECT_EQ(down[3], across[1]) << "page 2 bottom right";
  EXPECT_EQ(down[0], across[2]) << "page 3 top left";
  EXPECT_EQ(down[2], across[3]) << "page 4 bottom left";
}

// The bounding box of the pixels of `colour` inside the sheet.
RECT BoxOf(const WinDibImage& image, const RECT& sheet, COLORREF colour) {
  RECT box{sheet.right, sheet.bottom, sheet.left, sheet.top};
  for (int y = sheet.top; y < sheet.bottom; ++y)
    for (int x = sheet.left; x < sheet.right; ++x)
      if ((image.pixels[static_cast<size_t>(y * image.width + x)] & 0xFFFFFF) == colour) {
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  return box;
}

TEST_F(GPagePreviewControlTest, ScaleFiftyDrawsAHalfSizePageInTheCornerMovedByTheMargin) {
  Open();
  const WinDibImage full = Paint();
  const RECT sheet = control_->GetPageHitRegion();
  const RECT fullText = BoxOf(full, sheet, RGB(128, 128, 128));
  Put(AttributeId::kScalePercent, 50);
  const WinDibImage half = Paint();
  Dump(half, "scale50");
  const RECT halfText = BoxOf(half, sheet, RGB(128, 128, 128));
  const int sheetWidth = sheet.right - sheet.left;
  const int sheetHeight = sheet.bottom - sheet.top;
  // Everything within the top-left quarter...
  EXPECT_LE(halfText.right, sheet.left + sheetWidth / 2 + 2);
  EXPECT_LE(halfText.bottom, sheet.top + sheetHeight / 2 + 2);
  // ...the text about half as wide, starting further in by the margin less
  // the smaller cell's inner margin (about a 56th of the page).
  EXPECT_NEAR(halfText.right - halfText.left, (fullText.right - fullText.left) / 2, 3);
  EXPECT_GT(halfText.left - sheet.left, (fullText.left - sheet.left) / 2);
  EXPECT_NEAR(halfText.left - sheet.left, (fullText.left - sheet.left) / 2 + sheetWidth / 56 + 1,
              3);
}

TEST_F(GPagePreviewControlTest, BookletOnLargeSheetsFillsEachHalfWithoutMargins) {
  AddLargeSheet(21);
  Open();
  Put(AttributeId::kBookletMode, 1);
  struct Case {
    const char* edge;
    int16_t sheetPaper;
    bool margins;
  };
  for (const Case& c : {Case{"11 x 17 in: no margins", 21, false},
                        Case{"Letter: the two-up grid's margins", kLetter, true}}) {
    SCOPED_TRACE(c.edge);
    Put(AttributeId::kBookletPaperSize, c.sheetPaper);
    const WinDibImage image = Paint();
    Dump(image, c.edge);
    const RECT sheet = control_->GetPageHitRegion();
    const int width = sheet.right - sheet.left;
    EXPECT_GT(width, sheet.bottom - sheet.top) << "two pages side by side";
    // The sketch of the left page begins one inner margin (about a 28th of
    // the half page, twice) from the sheet's edge, or a margin and more further.
    const RECT text =
        BoxOf(image, RECT{sheet.left, sheet.top, sheet.left + width / 2, sheet.bottom},
              RGB(128, 128, 128));
    const int inset = text.left - sheet.left;
    if (c.margins)
      EXPECT_GT(inset, width / 14);
    else
      EXPECT_LT(inset, width / 14);
  }
}

TEST_F(GPagePreviewControlTest, TheMirroredPreviewIsThePlainOneFlipped) {
  Open();
  PutNup(AttributeId::kNupPagesPerSheet, 2);
  const WinDibImage plain = Paint();
  const RECT sheet = control_->GetPageHitRegion();
  Put(575, 1);
  const WinDibImage mirrored = Paint();
  Dump(mirrored, "mirrored");
  ASSERT_EQ(plain.width, mirrored.width);
  int differences = 0;
  int unflipped = 0;
  for (int y = 0; y < plain.height; ++y)
    for (int x = 0; x < plain.width; ++x) {
      const bool inside = y >= sheet.top && y < sheet.bottom && x >= sheet.left && x < sheet.right;
      const int from = inside ? sheet.left + sheet.right - 1 - x : x;
      if (At(mirrored, x, y) != At(plain, from, y)) ++differences;
      if (At(mirrored, x, y) != At(plain, x, y)) ++unflipped;
    }
  EXPECT_EQ(differences, 0);
  EXPECT_GT(unflipped, 100) << "the picture is not symmetric";
}

TEST_F(GPagePreviewControlTest, TonerSavingAndNegativeTransformTheColours) {
  struct Channel {
    BYTE in;
    bool negative, toner;
    BYTE out;
  };
  const Channel channels[] = {{0, false, true, 128},   {117, false, true, 186},
                              {255, false, true, 255}, {255, true, true, 128},
                              {0, true, false, 255},   {200, false, false, 200}};
  for (const Channel& c : channels)
    EXPECT_EQ(GPagePreviewControl::TransformColour(c.in, c.in, c.in, c.negative, c.toner),
              RGB(c.out, c.out, c.out))
        << int{c.in};

  Open();
  Put(AttributeId::kEconomyMode, 1);
  WinDibImage image = Paint();
  RECT sheet = control_->GetPageHitRegion();
  EXPECT_GT(BoxOf(image, sheet, RGB(128, 128, 255)).right, sheet.left) << "the blue mark, lighter";
  EXPECT_EQ(BoxOf(image, sheet, RGB(0, 0, 255)).right, sheet.left) << "no full blue";
  // Negative as well: the white page prints grey, to its edges.
  Put(576, 1);
  image = Paint();
  Dump(image, "negative-toner");
  const POINT middle{(sheet.left + sheet.right) / 2, (sheet.top + sheet.bottom) / 2};
  const RECT grey = BoxOf(image, sheet, RGB(128, 128, 128));
  EXPECT_LT(grey.left, middle.x);
  EXPECT_GT(grey.right, middle.x);
  EXPECT_EQ(At(image, sheet.left + 2, sheet.top + 2), RGB(128, 128, 128));
  EXPECT_EQ(At(image, sheet.left, sheet.top + 2), RGB(0, 0, 0))
      << "the sheet's frame is not transformed";
}

TEST_F(GPagePreviewControlTest, TheWatermarkPrintsInItsTintOnItsPages) {
  // A large red watermark at shade 128: (255, 128, 128) on the pages it
  // prints on.
  GAttributeComposite* red = WatermarkEntry("Red", "URGENT");
  for (auto [id, value] : {std::pair{403, 128}, {398, 255}, {399, 0}, {400, 0}, {390, 200}})
    red->ReplaceById(id, std::make_unique<GValueAttribute>(value, id).get());
  for (GObjectBase* child : WatermarkSettings(0, "Red", {WatermarkEntry("", "(none)"), red}))
    Settings()->AddChild(child);
  Open();
  PutNup(AttributeId::kNupPagesPerSheet, 4);
  const COLORREF tint = RGB(255, 128, 128);
  const auto quarters = [&](const WinDibImage& image) {
    const RECT sheet = control_->GetPageHitRegion();
    const int midX = (sheet.left + sheet.right) / 2;
    const int midY = (sheet.top + sheet.bottom) / 2;
    std::array<bool, 4> found{};
    for (int y = sheet.top; y < sheet.bottom; ++y)
      for (int x = sheet.left; x < sheet.right; ++x)
        if (At(image, x, y) == tint) found[(y >= midY ? 2 : 0) + (x >= midX ? 1 : 0)] = true;
    return found;
  };
  WinDibImage image = Paint();
  Dump(image, "watermark");
  EXPECT_EQ(quarters(image), (std::array<bool, 4>{true, true, true, true}));
  // The first page only: the top-left page of the order across.
  Document().GetSettings().SetValue(AttributeId::kWatermarkFirstPageOnly, 1);
  EXPECT_EQ(quarters(Paint()), (std::array<bool, 4>{true, false, false, false}));
  // None selected: no tint anywhere.
  Document().GetSettings().SetString(383, RWWString(u""));
  EXPECT_EQ(quarters(Paint()), (std::array<bool, 4>{}));
}

// A booklet's sheet holds the document's pages fitted whole, as the print
// fits them, and the watermark with them: on a half of an 11 x 17 in sheet a
// Letter page keeps its size and an A4 page is drawn at 0.94 (its height
// fitted), and so is its watermark, an H across at 500 points.
TEST_F(GPagePreviewControlTest, ABookletsWatermarkIsScaledAsItsPageIsFitted) {
  GAttributeComposite* mark = WatermarkEntry("Big", "H");
  for (auto [id, value] : {std::pair{AttributeId::kWatermarkPoints, 500},
                           {AttributeId::kWatermarkAngleMode, 0},
                           {AttributeId::kWatermarkLevel, 128},
                           {AttributeId::kWatermarkRed, 255},
                           {AttributeId::kWatermarkGreen, 0},
                           {AttributeId::kWatermarkBlue, 0}})
    mark->ReplaceById(id, std::make_unique<GValueAttribute>(value, id).get());
  for (GObjectBase* child : WatermarkSettings(0, "Big", {WatermarkEntry("", "(none)"), mark}))
    Settings()->AddChild(child);
  AddLargeSheet(21);
  Open();
  Put(AttributeId::kBookletMode, 1);
  Put(AttributeId::kBookletPaperSize, 21);
  const auto markOn = [&](int16_t paper) {
    SetSetting(AttributeId::kPaperSize, paper);
    const WinDibImage image = Paint();
    Dump(image, paper == kA4 ? "booklet-a4" : "booklet-letter");
    RECT firstPage = control_->GetPageHitRegion();
    firstPage.left = (firstPage.left + firstPage.right) / 2;
    return BoxOf(image, firstPage, RGB(255, 128, 128));
  };
  const RECT letter = markOn(kLetter), a4 = markOn(kA4);
  ASSERT_GT(letter.bottom - letter.top, 30);
  EXPECT_NEAR((a4.bottom - a4.top) * 100.0 / (letter.bottom - letter.top), 94, 3);
  EXPECT_NEAR((a4.right - a4.left) * 100.0 / (letter.right - letter.left), 94, 4);
  // Both centred on the page that prints first, the right half's middle.
  EXPECT_NEAR(a4.left + a4.right, letter.left + letter.right, 2);
  EXPECT_NEAR(a4.top + a4.bottom, letter.top + letter.bottom, 2);
}

TEST_F(GPagePreviewControlTest, NothingIsDrawnInATinyItemOrWithoutTheMedium) {
  Open(kTiny);
  const WinDibImage tiny = Paint(kTiny);
  ASSERT_EQ(tiny.width, 14);
  for (uint32_t pixel : tiny.pixels) EXPECT_EQ(pixel & 0xFFFFFF, GetSysColor(COLOR_BTNFACE));
  DestroyWindow(window_);
  window_ = nullptr;
  delete page_;
  page_ = nullptr;

  Open();
  SetSetting(AttributeId::kPaperSize, 99);
  const WinDibImage none = Paint();
  for (uint32_t pixel : none.pixels) ASSERT_EQ(pixel & 0xFFFFFF, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(control_->GetPageHitRegion().right, 0) << "no sheet to click";
}

TEST_F(GPagePreviewControlTest, ClicksTurnTheSheetOrSwitchTheUnit) {
  Open();
  Paint();
  const RECT sheet = control_->GetPageHitRegion();
  const RECT box = control_->GetInfoHitRegion();
  ASSERT_GT(box.right, box.left);
  EXPECT_GE(box.top, sheet.bottom) << "under the sheet";
  HWND item = GetDlgItem(window_, kPreview);
  RECT itemRect{};
  GetWindowRect(item, &itemRect);
  POINT origin{itemRect.left, itemRect.top};
  ScreenToClient(window_, &origin);
  // A click where the pointer is, as the static control reports it.
  const auto clickAt = [&](POINT point) {
    UiMoveTo(window_, origin.x + point.x, origin.y + point.y);
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(kPreview, 0), reinterpret_cast<LPARAM>(item));
  };
  const HCURSOR hand = LoadCursorW(GetResourceModule(), MAKEINTRESOURCEW(11270));
  const auto cursorAt = [&](POINT point) {
    UiMoveTo(window_, origin.x + point.x, origin.y + point.y);
    UiSetCursorOver(item);
    return UiCurrentCursor();
  };

  const POINT onSheet{(sheet.left + sheet.right) / 2, (sheet.top + sheet.bottom) / 2};
  EXPECT_EQ(cursorAt(onSheet), hand);
  EXPECT_NE(cursorAt(POINT{1, 1}), hand);
  clickAt(onSheet);
  EXPECT_EQ(Setting(AttributeId::kOrientation), 90);
  EXPECT_EQ(Setting(AttributeId::kDuplex), AttributeId::kDuplexShortEdge);
  clickAt(POINT{1, 1});
  EXPECT_EQ(Setting(AttributeId::kOrientation), 90) << "beside the sheet";

  Paint();
  const RECT turned = control_->GetPageHitRegion();
  EXPECT_GT(turned.right - turned.left, turned.bottom - turned.top);
  const RECT info = control_->GetInfoHitRegion();
  const int unit = Setting(kMeasure);
  clickAt(POINT{(info.left + info.right) / 2, (info.top + info.bottom) / 2});
  EXPECT_NE(Setting(kMeasure), unit);
  EXPECT_EQ(Setting(AttributeId::kOrientation), 90);
}

}  // namespace
