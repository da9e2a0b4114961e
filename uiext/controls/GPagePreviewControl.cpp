/*
 * Draws the small picture of the printed sheet in an owner-drawn dialog item and turns clicks on
 * it into setting changes. Show copies the adapter's answers into values_, and Update asks for a
 * repaint when they differ. Paint reads them again, maps one logical unit to one printer dot,
 * places page and sheet, and lets DrawSheet fill each cell with a text page or an envelope;
 * binding, staples and the paper-size box go on top. The rectangles, margins and scale_ are state
 * shared by the drawing methods, valid only in that order. Paint leaves pageHit_ and infoHit_ in
 * device pixels for the mouse.
 */
#include "uiext/controls/GPagePreviewControl.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string>

#include "rw/RWWString.h"
#include "uiext/framework/GUIUtilities.h"

namespace {

// An item whose smaller side is this many pixels or fewer has no room for
// the picture (the extent formula divides by the side less 15).
constexpr int kSmallestSide = 15;

constexpr COLORREF kGrey = RGB(128, 128, 128);
// Fills the gaps of the dotted outline, which is drawn with an opaque background.
constexpr COLORREF kOutlineBackground = RGB(192, 192, 192);
constexpr COLORREF kPageNumberColour = RGB(0, 0, 255);

// Selects a GDI object for one scope and puts the previous one back; owns
// (deletes) the object when asked to.
class GSelection {
 public:
  // The object may be null when its creation failed; then SelectObject gives null too, and the
  // destructor neither restores nor deletes anything.
  GSelection(HDC dc, HGDIOBJ object, bool owned)
      : dc_(dc), object_(object), owned_(owned), previous_(SelectObject(dc, object)) {}
  ~GSelection() {
    // The previous object goes back first, because GDI does not delete a pen, brush or font
    // properly while it is still selected.
    if (previous_ != nullptr) SelectObject(dc_, previous_);
    if (owned_ && object_ != nullptr) DeleteObject(object_);
  }
  GSelection(const GSelection&) = delete;
  GSelection& operator=(const GSelection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ object_;
  bool owned_;
  HGDIOBJ previous_;
};

// A pen made for one scope.
class GPenScope : public GSelection {
 public:
  // Callers pass a width of 1 logical unit for thin lines: GDI draws at least one pixel, however
  // many units a pixel holds. PS_DOT also needs a pen no wider than a pixel.
  GPenScope(HDC dc, int style, int width, COLORREF colour)
      : GSelection(dc, CreatePen(style, width, colour), true) {}
};

class GBrushScope : public GSelection {
 public:
  GBrushScope(HDC dc, COLORREF colour) : GSelection(dc, CreateSolidBrush(colour), true) {}
};

// SaveDC / RestoreDC for one scope: clips and map modes end with it.
class GStateScope {
 public:
  explicit GStateScope(HDC dc) : dc_(dc), level_(SaveDC(dc)) {}
  // Restoring to the saved level also drops states saved later on the same DC, so scopes must end
  // in the reverse order of their start, as block scoping gives.
  ~GStateScope() {
    if (level_ != 0) RestoreDC(dc_, level_);
  }
  GStateScope(const GStateScope&) = delete;
  GStateScope& operator=(const GStateScope&) = delete;

 private:
  HDC dc_;
  int level_;
};

int Width(const RECT& rect) { return rect.right - rect.left; }
int Height(const RECT& rect) { return rect.bottom - rect.top; }

// The right and bottom edges are outside, so an empty rectangle holds no point. Paint relies on
// this when it clears the hit areas to make them unclickable.
bool Contains(const RECT& rect, const POINT& point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
         point.y < rect.bottom;
}

// A rectangle of `width` x `height` centred in the square of side `extent`.
RECT Centred(int extent, int width, int height) {
  // Page and sheet are centred in the same square, so they share a centre even when their sizes
  // differ. In a square of 7705, a page of 5100 x 6600 starts at 1302, 552.
  const int left = (extent - width) / 2;
  const int top = (extent - height) / 2;
  return {left, top, left + width, top + height};
}

// Uses the mapping the DC has at the call, so Paint must have set the extents before it. The
// result can be compared with client coordinates of the mouse.
RECT ToDevice(HDC dc, const RECT& rect) {
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  LPtoDP(dc, corners, 2);
  return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// A logical length rounded to whole device pixels.
int Snap(HDC dc, int length) {
  // Goes to pixels, where the length is rounded, and back. At 67 units to a pixel, 275 becomes 4
  // pixels and so 268. Equal cells and line steps then cover equal numbers of pixels instead of
  // varying by one.
  POINT points[2] = {{0, 0}, {length, 0}};
  LPtoDP(dc, points, 2);
  DPtoLP(dc, points, 2);
  return points[1].x - points[0].x;
}

void Outline(HDC dc, const RECT& rect) {
  GSelection hollow(dc, GetStockObject(NULL_BRUSH), false);
  Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
}

void Line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// The start of `text` in the selected font that centres it on `centre` when
// it is drawn turned by `angle` degrees about its start.
POINT CentredTextStart(HDC dc, const std::u16string& text, int angle, POINT centre) {
  SIZE extent{};
  // The extent is measured as if the text were horizontal, whatever the font's escapement; the
  // turn is worked out below.
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  const double halfX = extent.cx / 2;
  const double halfY = extent.cy / 2;
  const double radius = std::hypot(halfX, halfY);
  // The direction from the text's centre to its top left corner, counted anticlockwise. Text with
  // no width takes 0, which avoids dividing by zero.
  const double base = halfX != 0 ? std::numbers::pi - std::atan(halfY / halfX) : 0;
  double turn = angle * std::numbers::pi / 180 + base;
  if (turn >= 2 * std::numbers::pi) turn -= 2 * std::numbers::pi;
  // Y grows downwards here, hence the minus. With halves of 40 and 30 the radius is 50: at 0
  // degrees the start lies about 40 left of and 30 above the centre, at 90 degrees about 30 left
  // of and 40 below it.
  return {centre.x + static_cast<LONG>(radius * std::cos(turn)),
          centre.y - static_cast<LONG>(radius * std::sin(turn))};
}

POINT CentreOf(const RECT& rect) {
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

}  // namespace

// The layout of the cells on the page: rows x columns of w x h with the gaps
// between them.
struct GPagePreviewControl::Grid {
  int rows = 1;
  int columns = 1;
  int width = 0;
  int height = 0;
  int horizontalGap = 0;
  int verticalGap = 0;
};

// The hand cursor comes from LoadCursorW, which hands out a shared cursor, so the destructor has
// nothing to destroy for it.
GPagePreviewControl::GPagePreviewControl(GPagePreviewAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items),
      adapter_(adapter),
      handCursor_(LoadCursorW(GetResourceModule(), MAKEINTRESOURCEW(kHandCursorId))) {}

// The control owns the adapter given to its constructor; the caller must not delete it or use it
// after the control is gone.
GPagePreviewControl::~GPagePreviewControl() { delete adapter_; }

void GPagePreviewControl::OnAttach() {
  pageHit_ = {};
  infoHit_ = {};
  // Read once per attach. Paint still compares it with the current paper, so a paper larger than
  // this value fits into the picture too.
  largestSize_ = adapter_->GetLargestPaperSize();
}

// Takes one snapshot of the settings for the drawing methods and records the watermark look that
// Update compares against. The argument is not used.
void GPagePreviewControl::Show(int32_t) {
  Values& v = values_;
  v.pagesPerSheet = adapter_->GetPagesPerSheet();
  v.grey = adapter_->IsSetting296Active() != 0;
  v.tonerSaving = adapter_->IsEconoModeOn() != 0;
  v.negative = adapter_->IsSetting576On() != 0;
  v.mirror = adapter_->IsSetting575On() != 0;
  v.stapleA = adapter_->IsFinishingOn() != 0;
  v.stapleB = adapter_->IsAlternateFinishingOn() != 0;
  v.envelope = adapter_->IsLargePaperId() != 0;
  v.orientation = adapter_->GetOrientation();
  v.scale = adapter_->GetScale();
  v.borders = adapter_->HasPageBorders() != 0;
  v.bindingEdge = adapter_->GetDuplexChoice();
  v.firstPageOnly = adapter_->IsWatermarkFirstPageOnly() != 0;
  // The cached resolution is the one the paper sizes are worked out with, so lengths derived from
  // it and paper sizes are in the same dots.
  v.dotsPerInch = adapter_->GetCachedResolution();
  v.targetPaper = adapter_->IsSubstitutionOn() != 0;
  v.bookletPaper = adapter_->GetBookletPaper();
  v.fit = adapter_->IsFitOn() != 0;
  v.paper = adapter_->GetPaperDots();
  watermarkShown_ = ReadWatermarkLook();
}

GPagePreviewControl::WatermarkLook GPagePreviewControl::ReadWatermarkLook() {
  WatermarkLook look;
  // The answer is not needed: the call makes the adapter load the selected watermark again when no
  // edit is going on, so it must come before the readings below.
  adapter_->GetWatermarkState();
  look.empty = adapter_->IsWatermarkEmpty() != 0;
  // Without a watermark the other fields keep their defaults, so old text or colours do not get
  // into the comparison.
  if (look.empty) return look;
  RWWString text, face;
  adapter_->GetWatermarkText(text);
  adapter_->GetWatermarkFace(face);
  look.text.assign(text.data(), text.length());
  look.face.assign(face.data(), face.length());
  look.charset = adapter_->GetWatermarkCharset();
  look.size = adapter_->GetWatermarkSize();
  look.style = adapter_->GetWatermarkStyle();
  look.shade = adapter_->GetWatermarkShade();
  look.angle = adapter_->GetWatermarkAngle();
  look.colour = adapter_->GetWatermarkColour();
  return look;
}

void GPagePreviewControl::Store() {}

void GPagePreviewControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }

void GPagePreviewControl::Update(int32_t force) {
  RefreshState();
  // The watermark is compared by its look, field values against those of the last Show. It stands
  // last so that it is read only when neither force nor IsChanged has decided already.
  if (force == 0 && adapter_->IsChanged() == 0 && ReadWatermarkLook() == watermarkShown_) return;
  Show(1);
  // No background erase is asked for, since Paint fills the whole item itself; erasing first would
  // only flicker.
  InvalidateRect(GetDlgItem(dialog_, GetItemId(0)), nullptr, FALSE);
}

int32_t GPagePreviewControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog_, GetItemId(0));
  switch (message) {
    case WM_SETCURSOR: {
      // While the window class has a cursor of its own, Windows puts that back at every mouse move
      // and the hand would not stay. Clearing it leaves the choice to the code below.
      SetClassLongPtrW(item, GCL_HCURSOR, 0);
      POINT point{};
      GetCursorPos(&point);
      ScreenToClient(item, &point);
      if (!Contains(pageHit_, point) && !Contains(infoHit_, point))
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      else if ((adapter_->IsReadOnly() & 1) == 0)
        SetCursor(handCursor_);
      return 0;
    }
    case WM_DRAWITEM: {
      const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // Only full redraws are painted; changes of focus or selection alone do not alter the
      // picture.
      if (draw != nullptr && draw->CtlID == GetItemId(0) && draw->itemAction == ODA_DRAWENTIRE)
        Paint(*draw);
      return 0;
    }
    case WM_CONTEXTMENU:
      // A right click switches the paper-size box on or off: Paint draws it only while
      // IsPreviewAvailable answers nonzero.
      adapter_->SetPreviewSwitch(adapter_->IsPreviewAvailable() == 0 ? 1 : 0);
      return 1;
    case WM_COMMAND: {
      // A high word of 0 is the click notification of a button; other notifications of the item
      // are left alone.
      if (LOWORD(wParam) != GetItemId(0) || HIWORD(wParam) != 0) return 0;
      if ((adapter_->IsReadOnly() & 1) != 0) return 0;
      POINT point{};
      // WM_COMMAND carries no mouse position, so the cursor is asked for and brought into the
      // item's coordinates, the ones the hit areas are kept in.
      GetCursorPos(&point);
      ScreenToClient(item, &point);
      int32_t handled = 0;
      if (Contains(pageHit_, point)) {
        adapter_->ToggleOrientation();
        handled = 1;
      }
      if (Contains(infoHit_, point)) {
        adapter_->ToggleUnitOfSizeText();
        handled = 1;
      }
      return handled;
    }
    default:
      return 0;
  }
}

// --- Colours ------------------------------------------------------------------------

COLORREF GPagePreviewControl::TransformColour(BYTE red, BYTE green, BYTE blue, bool negative,
                                              bool tonerSaving) {
  // The negative is taken first and then lightened, as the order decides the result: with both on,
  // white 255 becomes 0 and then 128. In the lightening, 255 gives -1, which the mask turns back
  // into 255, and 117 gives -70, so 186.
  const auto channel = [&](int c) {
    if (negative) c = 255 - c;
    // Half the way to white, as toner saving prints: 0 gives 128, 255 stays.
    if (tonerSaving) c = ((c - 255) / 2 - 1) & 0xFF;
    return static_cast<BYTE>(c);
  };
  return RGB(channel(red), channel(green), channel(blue));
}

COLORREF GPagePreviewControl::Transform(BYTE red, BYTE green, BYTE blue) const {
  return TransformColour(red, green, blue, values_.negative, values_.tonerSaving);
}

// --- Paint --------------------------------------------------------------------------

int GPagePreviewControl::Pixels(HDC dc, int count) const {
  // The reverse of Snap's first step: how many logical units cover `count` pixels. At 67 units to
  // a pixel, 2 pixels are 134 units. The first point is subtracted so that an origin offset
  // cancels out.
  POINT points[2] = {{0, 0}, {count, 0}};
  DPtoLP(dc, points, 2);
  return points[1].x - points[0].x;
}

// Added to positions measured from the cell edge plus the inner margin, so that a reduced page
// still starts its contents at the full margin_. For 5100 x 6600 at 50 percent, margin_ is 417 and
// the inner margin 208, which gives a shift of 209. At 100 percent and above it is 0.
int GPagePreviewControl::ShiftBelowFullScale() const {
  return scale_ < 100 ? margin_ - innerMargin_ : 0;
}

bool GPagePreviewControl::PagesRightToLeft() {
  // A booklet goes by its own mode and ignores the page order setting; DrawSheet makes the same
  // choice when it places the cells.
  if (IsBooklet()) return adapter_->GetBookletMode() == 2;
  const int16_t order = adapter_->GetPageOrder();
  return order == 2 || order == 3;
}

// Sets up the mapping and the page and sheet rectangles, has the sheet drawn, copies it when it
// was drawn off screen, and adds the parts that are not mirrored. When the paper is empty, only
// the background is painted and both hit areas stay empty.
void GPagePreviewControl::Paint(const DRAWITEMSTRUCT& item) {
  const RECT client = item.rcItem;
  // The extent formula below divides by the side less 15, so a side of 15 would divide by zero.
  if (std::min(client.right, client.bottom) <= kSmallestSide) return;
  HDC itemDc = item.hDC;
  GStateScope itemState(itemDc);

  // A mirrored sheet is drawn off screen first and turned while copied.
  HDC dc = itemDc;
  HDC memory = nullptr;
  HGDIOBJ bitmap = nullptr;
  HGDIOBJ previousBitmap = nullptr;
  if (values_.mirror) {
    memory = CreateCompatibleDC(itemDc);
    bitmap = CreateCompatibleBitmap(itemDc, client.right, client.bottom);
    // If the memory DC or bitmap cannot be made, dc stays the item's own and MirrorSheet turns the
    // pixels there.
    if (memory != nullptr && bitmap != nullptr) {
      previousBitmap = SelectObject(memory, bitmap);
      dc = memory;
    }
  }

  // Must run on each paint, because the code below overwrites values_.paper, pagesPerSheet and
  // targetPaper with what this picture uses.
  Show(1);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  int pages = values_.pagesPerSheet;
  if (IsBooklet()) {
    // A booklet shows two pages on its own sheet paper, whatever the pages-per-sheet setting says.
    values_.paper = adapter_->GetPaperDotsFor(values_.bookletPaper);
    pages = 2;
  }
  const GPaperDots paper = values_.paper;
  pageHit_ = {};
  infoHit_ = {};
  if (!paper.IsEmpty()) {
    // The logical square: every paper drawn at the scale of the largest.
    const int side = std::min(client.right, client.bottom);
    const int longest = std::max({paper.width, paper.height, largestSize_});
    // Rounds the units per pixel up so that at least 15 pixels stay free beside the longest paper.
    // With a side of 115 and a longest side of 6600, 6600 / 100 + 1 is 67 units per pixel, the
    // extent is 7705 and the paper takes about 98 pixels.
    const int extent = (longest / (side - kSmallestSide) + 1) * side;
    // The item's DC needs the same mapping as the memory DC, because staples and binding marks are
    // drawn straight onto it after the copy.
    for (HDC target : {dc, itemDc}) {
      SetMapMode(target, MM_ISOTROPIC);
      // In MM_ISOTROPIC the window extent has to be set before the viewport extent; GDI then
      // shrinks the viewport to keep both axes at one scale.
      SetWindowExtEx(target, extent, extent, nullptr);
      SetViewportExtEx(target, client.right, client.bottom, nullptr);
    }

    // The page and the sheet it is printed on.
    const int shortSide = std::min(paper.width, paper.height);
    const int longSide = std::max(paper.width, paper.height);
    int sheetShort = shortSide;
    int sheetLong = longSide;
    scale_ = values_.scale > 0 ? values_.scale : 100;
    sameSize_ = false;
    bool target = false;
    if (values_.targetPaper) {
      const GPaperDots onto = adapter_->GetTargetPaperDots();
      if (!onto.IsEmpty()) {
        target = true;
        // Percentages, truncated. A page of 5100 x 6600 on 4961 x 7016 gives 97 and 106: with
        // fitting on the smaller one is taken, so the whole page lands on the sheet, and with it
        // off the page stays at 100.
        const int sx = onto.width * 100 / paper.width;
        const int sy = onto.height * 100 / paper.height;
        sameSize_ = sx == 100 && sy == 100;
        scale_ = static_cast<int16_t>(values_.fit ? std::min(sx, sy) : 100);
        sheetShort = std::min(onto.width, onto.height);
        sheetLong = std::max(onto.width, onto.height);
      }
    }
    // A target paper without a known size counts as no target from here on, so the drawing methods
    // need not test for it again.
    values_.targetPaper = target;
    // Two or six pages fit best on a sheet turned against its pages: two portrait pages lie side
    // by side on a landscape sheet. For the other counts the sheet lies as the pages do.
    const bool turned = IsLandscape() != (pages == 2 || pages == 6);
    pageRect_ =
        turned ? Centred(extent, longSide, shortSide) : Centred(extent, shortSide, longSide);
    sheetRect_ =
        turned ? Centred(extent, sheetLong, sheetShort) : Centred(extent, sheetShort, sheetLong);
    values_.pagesPerSheet = static_cast<int16_t>(pages);
    // Kept in device pixels for the mouse, and also used by MirrorSheet, DrawBinding and
    // DrawInfoBox, so it must be set before they run.
    pageHit_ = ToDevice(dc, sheetRect_);

    DrawSheet(dc);
    if (values_.mirror) MirrorSheet(dc);
  }

  if (memory != nullptr && dc == memory) {
    // The copy works in pixels, so both DCs go to MM_TEXT. The scope gives the item's DC its
    // mapping back, which the staples and binding need.
    GStateScope plain(itemDc);
    SetMapMode(itemDc, MM_TEXT);
    SetMapMode(memory, MM_TEXT);
    BitBlt(itemDc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  }
  if (memory != nullptr) {
    // The bitmap must leave the memory DC before it can be deleted, so the old one is selected
    // again first.
    if (previousBitmap != nullptr) SelectObject(memory, previousBitmap);
    DeleteDC(memory);
  }
  if (bitmap != nullptr) DeleteObject(bitmap);

  if (!paper.IsEmpty()) {
    if (values_.bindingEdge != 0) DrawBinding(itemDc, item.hwndItem);
    if (values_.stapleA) DrawStapleA(itemDc);
    if (values_.stapleB) DrawStapleB(itemDc);
    if (adapter_->IsPreviewAvailable() != 0) DrawInfoBox(itemDc, client);
  }
}

// Swaps pixels in from both edges of every row. In a row from 10 up to but not including 15, 10
// changes with 14 and 11 with 13, while 12 stays. Pixels that cannot be read, such as those
// outside the clip, are left as they are.
void GPagePreviewControl::MirrorSheet(HDC dc) {
  const RECT sheet = pageHit_;
  GStateScope state(dc);
  SetMapMode(dc, MM_TEXT);
  for (int y = sheet.top; y < sheet.bottom; ++y)
    for (int left = sheet.left, right = sheet.right - 1; left < right; ++left, --right) {
      const COLORREF a = GetPixel(dc, left, y);
      const COLORREF b = GetPixel(dc, right, y);
      if (a != CLR_INVALID && b != CLR_INVALID) {
        SetPixel(dc, left, y, b);
        SetPixel(dc, right, y, a);
      }
    }
}

// Draws the empty sheet, works out the cell size and gaps, then visits the cells in page order. It
// sets margin_, innerMargin_, linePitch_ and cellRect_, which the page drawing methods read.
void GPagePreviewControl::DrawSheet(HDC dc) {
  const int pageWidth = Width(pageRect_);
  const int pageHeight = Height(pageRect_);
  margin_ = static_cast<int16_t>(IsHalfSheetBooklet() ? 0 : (pageWidth + pageHeight) / 28);
  {
    GSelection brush(dc, GetStockObject(WHITE_BRUSH), false);
    GSelection pen(dc, GetStockObject(BLACK_PEN), false);
    Rectangle(dc, sheetRect_.left, sheetRect_.top, sheetRect_.right, sheetRect_.bottom);
  }

  // Rows x columns and the cells' aspect (width per 100 of height is
  // 100 x 100 / aspect).
  const int pages = values_.pagesPerSheet;
  Grid grid;
  // Height per 100 of width of one cell. For 2 and 6 pages the cells stand across the sheet, so
  // their height over width is the sheet's width over height; the 4, 9 and 16 cases replace it
  // with the upright value.
  int aspect = pageWidth * 100 / std::max(pageHeight, 1);
  const int upright = pageHeight * 100 / std::max(pageWidth, 1);
  switch (pages) {
    case 2:
      grid.rows = IsLandscape() ? 2 : 1;
      grid.columns = IsLandscape() ? 1 : 2;
      break;
    case 4:
      grid.rows = grid.columns = 2;
      aspect = upright;
      break;
    case 6:
      grid.rows = IsLandscape() ? 3 : 2;
      grid.columns = IsLandscape() ? 2 : 3;
      break;
    case 9:
      grid.rows = grid.columns = 3;
      aspect = upright;
      break;
    case 16:
      grid.rows = grid.columns = 4;
      aspect = upright;
      break;
    default:
      break;
  }
  aspect = std::max(aspect, 1);
  const int m = margin_;
  // First try: fill the height with margins between the rows and let the width follow from the
  // aspect. On a turned sheet of 6600 x 5100 with 2 pages, margin 417 and aspect 129, a cell is
  // 4266 high and 3306 wide.
  grid.height = (pageHeight - (grid.rows + 1) * m) / grid.rows;
  grid.verticalGap = (pageHeight - grid.height * grid.rows) / (grid.rows + 1);
  grid.width = grid.height * 100 / aspect;
  grid.horizontalGap = (pageWidth - grid.width * grid.columns) / (grid.columns + 1);
  // The columns came out too wide, so the cells are sized from the width instead. In the same
  // example the gap is -4, so the width becomes 2674 and the height 3449, with gaps of 417 across
  // and 825 down.
  if (grid.horizontalGap < m / 2) {
    grid.width = (pageWidth - (grid.columns + 1) * m) / grid.columns;
    grid.height = grid.width * aspect / 100;
    grid.verticalGap = (pageHeight - grid.height * grid.rows) / (grid.rows + 1);
    grid.horizontalGap = (pageWidth - grid.width * grid.columns) / (grid.columns + 1);
  }
  if (pages <= 1) {
    grid = Grid{1, 1, pageWidth, pageHeight, 0, 0};
  } else if (IsHalfSheetBooklet()) {
    grid.width = IsLandscape() ? pageWidth : pageWidth / 2;
    grid.height = IsLandscape() ? pageHeight / 2 : pageHeight;
    grid.horizontalGap = grid.verticalGap = 0;
  }
  // Only a single page is drawn at the job's scale here; with several pages the cell size already
  // sets the reduction.
  if (pages <= 1 && scale_ != 100) {
    grid.width = grid.width * scale_ / 100;
    grid.height = grid.height * scale_ / 100;
  }

  innerMargin_ = static_cast<int16_t>(grid.width / 28 + grid.height / 28);
  // A line step is a 24th of the longer cell side but at least 2 pixels, so that neighbouring
  // lines do not run together in tiny cells.
  linePitch_ = static_cast<int16_t>(
      Snap(dc, std::max(Pixels(dc, 2), std::max(grid.width, grid.height) / 24)));
  if (values_.targetPaper && sameSize_) {
    grid.width = Width(sheetRect_);
    grid.height = Height(sheetRect_);
  }
  grid.width = Snap(dc, grid.width);
  grid.height = Snap(dc, grid.height);

  int order = adapter_->GetPageOrder();
  if (IsBooklet()) order = adapter_->GetBookletMode() == 2 ? 2 : 0;
  const int count = grid.rows * grid.columns;
  // Order 0 goes along the rows, 1 down the columns, 2 along the rows from the right, 3 down the
  // columns from the right. With 2 x 2 cells and order 3, page 2 lies below page 1 in the right
  // column.
  for (int k = 0; k < count; ++k) {
    int row = k / grid.columns;
    int column = k % grid.columns;
    switch (order) {
      case 1:
        column = k / grid.rows;
        row = k % grid.rows;
        break;
      case 2:
        column = grid.columns - 1 - column;
        break;
      case 3:
        column = grid.columns - 1 - k / grid.rows;
        row = k % grid.rows;
        break;
      default:
        break;
    }
    const int r = row + 1;
    const int c = column + 1;
    // Column c has c gaps and c - 1 cells before it. With a width of 2674 and a gap of 417, the
    // second column starts 3508 units from the page's left edge.
    cellRect_.left = pageRect_.left + (c - 1) * grid.width + c * grid.horizontalGap;
    cellRect_.top = pageRect_.top + r * grid.verticalGap + (r - 1) * grid.height;
    // A page scaled onto another paper is centred on that sheet instead of taking its grid place.
    // At 97 percent, a page 4947 wide on a sheet 4961 wide starts 7 units in.
    if (values_.targetPaper && scale_ != 100) {
      cellRect_.left = sheetRect_.left + (Width(sheetRect_) - grid.width) / 2;
      cellRect_.top = sheetRect_.top + (Height(sheetRect_) - grid.height) / 2;
    }
    cellRect_.right = cellRect_.left + grid.width;
    cellRect_.bottom = cellRect_.top + grid.height;
    if (values_.envelope)
      DrawEnvelope(dc, k + 1);
    else
      DrawTextPage(dc, k + 1);
  }
}

// Shows the page's edge dotted and the real sheet's edge solid, so the difference between the two
// papers can be seen. Must be called before clipping, since the clip leaves the edges out.
void GPagePreviewControl::DrawTargetOutline(HDC dc) {
  {
    GPenScope dotted(dc, PS_DOT, 1, kGrey);
    const COLORREF background = SetBkColor(dc, kOutlineBackground);
    const int mode = SetBkMode(dc, OPAQUE);
    Outline(dc, cellRect_);
    SetBkMode(dc, mode);
    SetBkColor(dc, background);
  }
  GSelection pen(dc, GetStockObject(BLACK_PEN), false);
  Outline(dc, sheetRect_);
}

// Narrows the current clip by whole pixels so that later fills do not paint over the outlines. It
// can only shrink the clip, so callers open a GStateScope first to get the old one back.
void GPagePreviewControl::ClipTo(HDC dc, const RECT& rect, int topLeft, int bottomRight) {
  const int near = Pixels(dc, topLeft);
  const int far = Pixels(dc, bottomRight);
  IntersectClipRect(dc, rect.left + near, rect.top + near, rect.right - far, rect.bottom - far);
}

void GPagePreviewControl::DrawTextPage(HDC dc, int number) {
  const int pages = values_.pagesPerSheet;
  const bool outlineTarget = values_.targetPaper && !sameSize_;
  const bool border = values_.borders && pages > 1 && !IsBooklet();
  if (outlineTarget) DrawTargetOutline(dc);
  if (border) {
    GPenScope pen(dc, PS_SOLID, 1, Transform(0, 0, 0));
    Outline(dc, cellRect_);
  }
  if (outlineTarget) DrawTargetOutline(dc);

  GStateScope clip(dc);
  if (pages > 1 || values_.targetPaper) {
    // Only the part of the cell that lies on the sheet is drawn: an unscaled page may be larger
    // than its target paper.
    RECT both{std::max(cellRect_.left, sheetRect_.left), std::max(cellRect_.top, sheetRect_.top),
              std::min(cellRect_.right, sheetRect_.right),
              std::min(cellRect_.bottom, sheetRect_.bottom)};
    ClipTo(dc, both, 1, 1);
  } else {
    ClipTo(dc, pageRect_, 1, 1);
  }
  if (border) {
    GPenScope pen(dc, PS_SOLID, 1, Transform(0, 0, 0));
    Outline(dc, cellRect_);
  }
  {
    // The paper goes through the same colour change as the print, so a negative page is filled
    // black.
    const HBRUSH white = CreateSolidBrush(Transform(255, 255, 255));
    FillRect(dc, &cellRect_, white);
    DeleteObject(white);
  }
  DrawSketch(dc, number);
  // The sample picture and chart appear on one page only: page 1, or page 2 in a booklet.
  // DrawWatermark uses the same page as the first one when firstPageOnly is set.
  if ((!IsBooklet() && number == 1) || (IsBooklet() && number == 2)) {
    DrawPictureMark(dc);
    DrawBarChart(dc);
  }
  // The page number is the picture's own label, not printed: the watermark,
  // which the print puts on the page last, goes over it, so that a small one
  // in the middle of the page is not hidden under the digits.
  if (pages > 1) DrawPageNumber(dc, number);
  const int watermarkPage = IsBooklet() ? 2 : 1;
  if (number == watermarkPage || !values_.firstPageOnly) DrawWatermark(dc);
}

// Stands in for text with grey lines grouped into paragraphs, down to the lower margin of the page
// or cell, whichever comes first.
void GPagePreviewControl::DrawSketch(HDC dc, int number) {
  const int inner = innerMargin_;
  // At least 1, since both loops move on by the pitch and would not end with 0.
  const int pitch = std::max<int>(linePitch_, 1);
  const int shift = ShiftBelowFullScale();
  int x1 = cellRect_.left + inner + shift;
  int x2 = cellRect_.right - inner + shift;
  int y = cellRect_.top + inner + shift;
  const int limit = std::min<int>(pageRect_.bottom - margin_, cellRect_.bottom - inner) + shift;
  int middle = (x1 + x2) / 2;
  // An enlarged page runs off the sheet, so its lines go to the page's right edge. If even the
  // left margin lies beyond that edge, the middle falls back to it.
  if (scale_ > 100) {
    x2 = pageRect_.right;
    middle = (x1 + x2) / 2;
    if (x2 < middle || middle < x1) middle = x2;
  }
  // A paragraph takes about a quarter of the text height and never less than three lines: an
  // indented one, full ones and a half one. With a height of 1400 and a pitch of 250, the inner
  // loop runs at 1150, 900, 650 and 400, so it draws four full lines.
  const int paragraph = std::max(3 * pitch, (cellRect_.bottom - inner - y) / 4);
  GPenScope pen(dc, PS_SOLID, 1, Transform(128, 128, 128));
  for (int paragraphs = 1; y < limit; ++paragraphs) {
    Line(dc, x1 + inner, y, x2, y);
    y += pitch;
    for (int left = paragraph - pitch; left > pitch && y < limit; left -= pitch, y += pitch)
      Line(dc, x1, y, x2, y);
    if (y >= limit) break;
    Line(dc, x1, y, middle, y);
    y += pitch;
    if (IsBooklet() && number == 1 && paragraphs == 2) break;
  }
}

// Draws an H over the start of the text, 4 units wide and 5 high, where a unit is a twentieth of
// the smaller cell side inside its margins. The white back clears the text lines beneath it.
void GPagePreviewControl::DrawPictureMark(HDC dc) {
  const int inner = innerMargin_;
  const int side = std::min(Width(cellRect_), Height(cellRect_));
  const int l = Snap(dc, (side - 2 * inner) / 4 / 5);
  const int shift = ShiftBelowFullScale();
  const int b = cellRect_.left + inner + shift;
  const int c = cellRect_.top + inner + shift;
  const int p = Pixels(dc, 1);
  {
    const RECT back{b - p, c - p, b + 5 * l + p, c + 5 * l + 2 * p};
    const HBRUSH white = CreateSolidBrush(Transform(255, 255, 255));
    FillRect(dc, &back, white);
    DeleteObject(white);
  }
  // The added pixel p keeps the strokes at least one pixel wide even when the unit snaps to 0.
  const POINT points[] = {
      {b, c},
      {b, c + 5 * l + p},
      {b + l + p, c + 5 * l + p},
      {b + l + p, c + 3 * l + p},
      {b + 3 * l, c + 3 * l + p},
      {b + 3 * l, c + 5 * l + p},
      {b + 4 * l + p, c + 5 * l + p},
      {b + 4 * l + p, c},
      {b + 3 * l, c},
      {b + 3 * l, c + 2 * l},
      {b + l + p, c + 2 * l},
      {b + l + p, c},
  };
  GSelection pen(dc, GetStockObject(NULL_PEN), false);
  GBrushScope brush(dc, values_.grey ? Transform(64, 64, 64) : Transform(0, 0, 255));
  Polygon(dc, points, static_cast<int>(std::size(points)));
}

void GPagePreviewControl::DrawBarChart(HDC dc) {
  const int inner = innerMargin_;
  const int e = std::min(Height(cellRect_) - 2 * inner, Width(cellRect_) - 2 * inner) / 2;
  const int o = e / 10;
  const int left = cellRect_.left + inner + ShiftBelowFullScale();
  const int bottom = cellRect_.bottom - inner;
  const int top = bottom - e;
  // On an enlarged page the chart can lie wholly below the visible part. For 5100 x 6600 at 200
  // percent its top is near 8100, past the lower margin at 6183, so it is skipped.
  if (top > pageRect_.bottom - margin_) return;
  const int grow = 2 * (Pixels(dc, 1) * scale_ / 100);
  {
    const RECT back{left - grow, top - grow, left + e + grow, bottom + grow};
    const HBRUSH white = CreateSolidBrush(Transform(255, 255, 255));
    FillRect(dc, &back, white);
    DeleteObject(white);
  }
  // All positions are in tenths of the chart's side. `height` is measured down from the chart's
  // top to the bar's top, so 2 is the tallest bar and 7 the shortest; `grey` replaces the colour
  // in a monochrome job.
  struct Bar {
    int from, to, height;
    BYTE colour[3];
    BYTE grey;
  };
  static constexpr Bar kBars[] = {
      {1, 3, 7, {255, 0, 0}, 117},
      {3, 5, 4, {255, 255, 0}, 243},
      {5, 7, 5, {0, 255, 0}, 204},
      {7, 9, 2, {0, 0, 255}, 64},
  };
  for (const Bar& bar : kBars) {
    const COLORREF colour = values_.grey ? Transform(bar.grey, bar.grey, bar.grey)
                                         : Transform(bar.colour[0], bar.colour[1], bar.colour[2]);
    const HBRUSH brush = CreateSolidBrush(colour);
    const RECT fill{left + bar.from * o, top + bar.height * o, left + bar.to * o, bottom};
    FillRect(dc, &fill, brush);
    DeleteObject(brush);
  }
  GPenScope pen(dc, PS_SOLID, 1, Transform(0, 0, 0));
  Outline(dc, RECT{left, top, left + e, bottom});
}

void GPagePreviewControl::DrawWatermark(HDC dc) {
  // The watermark selected now: a choice on the page, Apply, or a Cancel in
  // the details dialog leaves the shared working copy behind the selection,
  // and the state query loads the selected entry again unless an edit is in
  // progress (whose values the picture shows).
  adapter_->GetWatermarkState();
  if (adapter_->IsWatermarkEmpty() != 0) return;
  const COLORREF tint = GPagePreviewAdapter::BlendShade(adapter_->GetWatermarkShade(),
                                                        adapter_->GetWatermarkColour());
  // White puts no ink down in print, over the page or under it: drawn here it
  // would cut the page's lines, so the picture leaves the page as it is.
  if (tint == RGB(255, 255, 255)) return;
  RWWString text, face;
  adapter_->GetWatermarkText(text);
  adapter_->GetWatermarkFace(face);
  if (text.length() == 0) return;
  const int style = adapter_->GetWatermarkStyle();
  const int angle = adapter_->GetWatermarkAngle();
  LOGFONTW font{};
  // A negative height asks for the character height without the internal leading, which is how
  // point sizes are meant; the result is in printer dots, the logical unit here.
  font.lfHeight = -WatermarkHeight(adapter_->GetWatermarkSize());
  font.lfWeight = style == 1 || style == 3 ? FW_BOLD : 0;
  font.lfItalic = style == 2 || style == 3 ? 1 : 0;
  // The escapement is counted in tenths of a degree, anticlockwise.
  font.lfEscapement = angle * 10;
  font.lfCharSet = static_cast<BYTE>(adapter_->GetWatermarkCharset());
  font.lfOutPrecision = OUT_TT_PRECIS;
  // Copies at most 31 characters, so the zero from the initialisation stays as the terminator of a
  // long face name.
  std::copy_n(face.data(), std::min<size_t>(face.length(), LF_FACESIZE - 1), font.lfFaceName);
  GSelection selected(dc, CreateFontIndirectW(&font), true);
  const std::u16string characters(text.data(), text.length());
  POINT start = CentredTextStart(dc, characters, angle, CentreOf(cellRect_));
  start.x += ShiftBelowFullScale();
  start.y += ShiftBelowFullScale();
  const int mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF previous = SetTextColor(
      dc, Transform(static_cast<BYTE>(tint & 0xFF), static_cast<BYTE>((tint >> 8) & 0xFF),
                    static_cast<BYTE>((tint >> 16) & 0xFF)));
  ExtTextOutW(dc, start.x, start.y, 0, nullptr, characters.c_str(),
              static_cast<UINT>(characters.size()), nullptr);
  SetTextColor(dc, previous);
  SetBkMode(dc, mode);
}

// Turns points into printer dots and reduces them to the size of the cell. 72 points at 600 dots
// per inch are 600 units, or 300 on a single page shown at half size.
int GPagePreviewControl::WatermarkHeight(int points) {
  const int full = points * values_.dotsPerInch / 72;
  if (values_.pagesPerSheet <= 1) {
    const int cellSide = std::min(Height(cellRect_), Width(cellRect_));
    const int pageSide = std::max(std::min(Height(pageRect_), Width(pageRect_)), 1);
    return full * cellSide / pageSide;
  }
  // Several pages to a sheet (a booklet too): the print draws the watermark
  // on the document's page at its full size, then fits that page into its
  // cell whole, keeping its proportions. The document's paper may differ
  // from the sheet's (a booklet's), so the fit is taken from it.
  const GPaperDots page = adapter_->GetPaperDots();
  if (page.IsEmpty()) return 0;
  // The smaller of the two ratios keeps the whole page inside the cell. 48 points at 600 dots per
  // inch are 400 units; a page of 5100 x 6600 in a cell of 2674 x 3449 gives 209 both ways.
  const int64_t across = int64_t{full} * Width(cellRect_) / page.width;
  const int64_t down = int64_t{full} * Height(cellRect_) / page.height;
  return static_cast<int>(std::min(across, down));
}

void GPagePreviewControl::DrawPageNumber(HDC dc, int number) {
  if (IsBooklet()) return;
  const int cellSide = std::min(Width(cellRect_), Height(cellRect_));
  const int pageSide = std::max(std::min(Width(pageRect_), Height(pageRect_)), 1);
  LOGFONTW font{};
  // Scales with the cell like the watermark: at 600 dots per inch the full height is 3333, and a
  // cell side of 2674 on a page side of 5100 leaves 1747. Dividing by at least 1 guards against an
  // empty page.
  font.lfHeight = values_.dotsPerInch * 400 / 72 * cellSide / pageSide;
  font.lfWeight = FW_BOLD;
  font.lfCharSet = DEFAULT_CHARSET;
  const std::u16string face = u"Arial";
  std::copy(face.begin(), face.end(), font.lfFaceName);
  GSelection selected(dc, CreateFontIndirectW(&font), true);
  const std::string digits = std::to_string(number);
  const std::u16string text(digits.begin(), digits.end());
  const POINT start = CentredTextStart(dc, text, 0, CentreOf(cellRect_));
  const int p = Pixels(dc, 1);
  const int mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF previous = SetTextColor(dc, RGB(255, 255, 255));
  const auto draw = [&](int x, int y) {
    ExtTextOutW(dc, x, y, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  };
  // White copies one pixel up left and one down right give the digits an edge that stands out from
  // the lines beneath; the coloured digits must come last.
  draw(start.x - p, start.y - p);
  draw(start.x + p, start.y + p);
  SetTextColor(dc, kPageNumberColour);
  draw(start.x, start.y);
  SetTextColor(dc, previous);
  SetBkMode(dc, mode);
}

// The envelope counterpart of DrawTextPage: three short lines in the upper left corner and four
// longer ones starting two fifths across and down, as sender and address. Both blocks stop at the
// lower inner margin.
void GPagePreviewControl::DrawEnvelope(HDC dc, int number) {
  const int pages = values_.pagesPerSheet;
  if (pages > 1) {
    const HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &cellRect_, white);
    DeleteObject(white);
    if (values_.borders) {
      GPenScope pen(dc, PS_SOLID, 1, Transform(0, 0, 0));
      Outline(dc, cellRect_);
    }
  }
  if (values_.targetPaper && !sameSize_) DrawTargetOutline(dc);

  GStateScope clip(dc);
  ClipTo(dc, pages > 1 || values_.targetPaper ? sheetRect_ : pageRect_, 1, 2);
  const int inner = innerMargin_;
  const int pitch = std::max<int>(linePitch_, 1);
  const int w = Width(cellRect_);
  const int h = Height(cellRect_);
  const int stop = cellRect_.bottom - inner;
  {
    GPenScope pen(dc, PS_SOLID, 1, Transform(128, 128, 128));
    const int corner = scale_ < 100 ? margin_ : inner;
    int y = cellRect_.top + corner;
    for (int line = 0; line < 3 && y < stop; ++line, y += pitch)
      Line(dc, cellRect_.left + corner, y, cellRect_.left + corner + w / 5, y);
    const int x = cellRect_.left + 2 * (w / 5) + inner;
    y = inner + 2 * h / 5 + cellRect_.top;
    for (int line = 0; line < 4 && y < stop; ++line, y += pitch) Line(dc, x, y, x + 2 * (w / 5), y);
  }
  if (pages > 1) DrawPageNumber(dc, number);
  if (number == 1 || !values_.firstPageOnly) DrawWatermark(dc);
}

// --- Binding, staples and the paper-size box -----------------------------------------

void GPagePreviewControl::DrawBinding(HDC dc, HWND item) {
  // One icon's size places all the binding icons. They sit in the sheet's lower right corner, or
  // lower left when pages run right to left, in device pixels taken from pageHit_.
  RECT icon{};
  GetBitmapRect(kBindingLeftId, icon);
  const bool rightToLeft = PagesRightToLeft();
  const RECT sheet = pageHit_;
  const int x = rightToLeft ? sheet.left : sheet.right - Width(icon);
  const int y = sheet.bottom - Height(icon);
  if (IsBooklet()) {
    {
      GPenScope dotted(dc, PS_DOT, 1, kGrey);
      // The fold of the booklet runs through the middle of the sheet: across it in landscape, down
      // it in portrait.
      const POINT middle = CentreOf(sheetRect_);
      if (IsLandscape())
        Line(dc, sheetRect_.left, middle.y, sheetRect_.right, middle.y);
      else
        Line(dc, middle.x, sheetRect_.top, middle.x, sheetRect_.bottom);
    }
    if (rightToLeft)
      DrawTransparentBitmap(item, x, y, IsLandscape() ? kBindingTopRightToLeftId : kBindingRightId,
                            kBindingMaskId);
    else
      DrawTransparentBitmap(item, x, y, IsLandscape() ? kBindingTopId : kBindingLeftId, 0);
    return;
  }
  // Staples already show how the sheets are held, so the row of binding marks is left out with
  // them.
  if (!values_.stapleA && !values_.stapleB) DrawBindingMarks(dc);
  const bool top = values_.bindingEdge == 2;
  if (rightToLeft)
    DrawTransparentBitmap(item, x, y, top ? kBindingTopRightToLeftId : kBindingRightId,
                          kBindingMaskId);
  else
    DrawTransparentBitmap(item, x, y, top ? kBindingTopId : kBindingLeftId, 0);
}

void GPagePreviewControl::DrawBindingMarks(HDC dc) {
  const COLORREF grey = kGrey;
  const COLORREF white = RGB(255, 255, 255);
  const COLORREF black = RGB(0, 0, 0);
  const auto px = [&](int count) { return Pixels(dc, count); };
  // Connected segments from `from`, each in its pen, each ending just
  // before its end point.
  struct Segment {
    int to;
    COLORREF colour;
  };
  // The segments form one line: each starts where the last one ended, because changing the pen
  // does not move the current position. `at` is the fixed coordinate, and `across` makes the line
  // vertical.
  const auto run = [&](bool across, int at, int from, std::initializer_list<Segment> segments) {
    if (across)
      MoveToEx(dc, at, from, nullptr);
    else
      MoveToEx(dc, from, at, nullptr);
    for (const Segment& segment : segments) {
      GPenScope pen(dc, PS_SOLID, 1, segment.colour);
      if (across)
        LineTo(dc, at, segment.to);
      else
        LineTo(dc, segment.to, at);
    }
  };
  // A mark every 5 pixels; at least 1 unit, so that the loops below move on.
  const int step = std::max(px(5), 1);
  const int half = margin_ / 2;
  const int order = adapter_->GetPageOrder();
  const RECT& s = sheetRect_;
  if (values_.bindingEdge == 2) {
    for (int x = s.left + half; x < s.right - half; x += step) {
      // Each mark is two strokes side by side. The first runs from 7 pixels outside the edge to 1
      // outside, in grey, white and grey; the second, one pixel on, turns black 3 pixels outside
      // and ends 3 pixels inside the sheet, so the mark seems to grip the paper.
      run(true, x, s.top - px(7),
          {{s.top - px(5), grey}, {s.top - px(3), white}, {s.top - px(1), grey}});
      run(true, x + px(1), s.top - px(5), {{s.top - px(3), grey}, {s.top + px(3), black}});
    }
    return;
  }
  const bool right = order == 2 || order == 3;
  for (int y = s.top + half; y < s.bottom - half; y += step) {
    if (right) {
      run(false, y, s.right + px(6),
          {{s.right + px(4), grey}, {s.right + px(2), white}, {s.right, grey}});
      run(false, y + px(1), s.right + px(4), {{s.right + px(2), grey}, {s.right - px(4), black}});
    } else {
      run(false, y, s.left - px(7),
          {{s.left - px(5), grey}, {s.left - px(3), white}, {s.left - px(1), grey}});
      run(false, y + px(1), s.left - px(5), {{s.left - px(3), grey}, {s.left + px(3), black}});
    }
  }
}

// The two staple kinds differ only in length: at 600 dots per inch this one is 456 units long and
// the other 960.
void GPagePreviewControl::DrawStapleA(HDC dc) { DrawStaple(dc, values_.dotsPerInch * 19 / 25); }

void GPagePreviewControl::DrawStapleB(HDC dc) { DrawStaple(dc, values_.dotsPerInch * 40 / 25); }

void GPagePreviewControl::DrawStaple(HDC dc, int length) {
  const int d = values_.dotsPerInch * 5 / 25;
  const int p = Pixels(dc, 1);
  const int orientation = values_.orientation;
  int angle = orientation;
  // With 2 or 6 pages the sheet is turned against its pages, so the staple's side follows the
  // sheet's direction and not the page's.
  if (values_.pagesPerSheet == 2 || values_.pagesPerSheet == 6)
    angle = orientation == 0 || orientation == 180 ? 90 : 0;
  const RECT& s = sheetRect_;
  GPenScope pen(dc, PS_SOLID, Pixels(dc, 2), RGB(0, 0, 0));
  // The order of the tests matters. A 2- or 6-page sheet at 180 has angle 90 but belongs to the
  // last case, at the top left; the test for orientation 270 is reached only with 2 or 6 pages,
  // since otherwise the angle is 270 and was taken before.
  if (angle == 90 && orientation != 180) {
    const int x = s.right - p - d;
    Line(dc, x, s.top + d + p, x, s.top + d + p + length);
  } else if (angle == 270) {
    const int x = s.left + d + p;
    Line(dc, x, s.bottom - 2 * p - d, x, s.bottom - 2 * p - d - length);
  } else if (orientation == 270) {
    const int y = s.bottom - p - d;
    Line(dc, s.right - 2 * p - d, y, s.right - 2 * p - d - length, y);
  } else {
    const int y = s.top + d + p;
    Line(dc, s.left + d + p, y, s.left + d + p + length, y);
  }
}

void GPagePreviewControl::DrawInfoBox(HDC dc, const RECT& client) {
  RWWString text;
  adapter_->GetPaperSizeText(text);
  GStateScope state(dc);
  // The box is laid out in pixels, because its text has a fixed size and infoHit_ is compared with
  // mouse positions in pixels.
  SetMapMode(dc, MM_TEXT);
  GSelection font(dc, GetStockObject(DEFAULT_GUI_FONT), false);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.length()), &size);
  const int width = size.cx + 8;
  const int height = size.cy + 4;
  RECT box;
  box.left = (pageHit_.left + pageHit_.right) / 2 - width / 2;
  // The box sits 2 pixels below the sheet, or higher when it would leave the item, in which case
  // it may cover the sheet's lower edge.
  box.top = std::min<int>(pageHit_.bottom + 2, client.bottom - height);
  box.right = box.left + width;
  box.bottom = box.top + height;
  {
    GSelection brush(dc, GetSysColorBrush(COLOR_INFOBK), false);
    Rectangle(dc, box.left, box.top, box.right, box.bottom);
  }
  SetBkMode(dc, TRANSPARENT);
  ExtTextOutW(dc, box.left + 4, box.top + 2, 0, nullptr, text.data(),
              static_cast<UINT>(text.length()), nullptr);
  // Set only when the box is drawn. Paint clears it beforehand, so a hidden box takes no clicks.
  infoHit_ = box;
}
