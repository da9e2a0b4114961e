/*
 * Manages and paints a row of tabs on a dialog item with plain GDI calls. Labels and measured
 * widths lie in parallel arrays, and layout, hit testing and painting all work from those widths
 * and the current index, so they agree with each other. Attach comes first: it sets the item used
 * for measuring and empties the strip. NextTab and PreviousTab ask for a repaint, while
 * SetCurrentTab and HitTest change the current tab without one.
 */
#include "uiext/controls/GTabStrip.h"

#include <algorithm>

#include "uiext/framework/GUIUtilities.h"
#include "win32/WinGdi.h"

namespace {

// Measured but never drawn: it widens the tab so that the centred label has space on both sides.
const char16_t kTabPadding[] = u"    ";

// The extent of a text in the dialogs' font selected into `dc`.
SIZE Extent(HDC dc, const char16_t* text, size_t length) {
  SIZE size{0, 0};
  // DrawTab writes labels in this same font; with another one the widths, the cutting and the
  // centring would be off.
  HGDIOBJ previous = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  GetTextExtentPoint32W(dc, text, static_cast<int>(length), &size);
  if (previous != nullptr) SelectObject(dc, previous);
  return size;
}

// A device context on the item for measuring, released with the object.
class ItemContext {
 public:
  explicit ItemContext(HWND item) : item_(item), dc_(item != nullptr ? GetDC(item) : nullptr) {}
  ~ItemContext() {
    if (dc_ != nullptr) ReleaseDC(item_, dc_);
  }
  ItemContext(const ItemContext&) = delete;
  ItemContext& operator=(const ItemContext&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND item_;
  HDC dc_;
};

// A polyline in one colour: `points` from the first to the last, the last
// point left out as LineTo does.
void DrawLines(HDC dc, HGDIOBJ pen, std::initializer_list<POINT> points) {
  HGDIOBJ previous = SelectObject(dc, pen);
  const POINT* first = points.begin();
  MoveToEx(dc, first->x, first->y, nullptr);
  for (const POINT* point = first + 1; point != points.end(); ++point)
    LineTo(dc, point->x, point->y);
  // The old pen must go back before BevelPens is destroyed, since GDI does not delete a pen that
  // is still selected into a context.
  if (previous != nullptr) SelectObject(dc, previous);
}

// The three pens of a bevel, deleted with the object.
class BevelPens {
 public:
  BevelPens()
      : shadow_(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW))),
        highlight_(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT))) {}
  ~BevelPens() {
    DeleteObject(shadow_);
    DeleteObject(highlight_);
  }
  BevelPens(const BevelPens&) = delete;
  BevelPens& operator=(const BevelPens&) = delete;
  HGDIOBJ Shadow() const { return shadow_; }
  HGDIOBJ Highlight() const { return highlight_; }
  // A stock object, so it is neither kept nor deleted with the other two.
  static HGDIOBJ Black() { return GetStockObject(BLACK_PEN); }

 private:
  HGDIOBJ shadow_;
  HGDIOBJ highlight_;
};

}  // namespace

int16_t GTabStrip::Attach(HWND dialog, uint16_t itemId) {
  dialog_ = dialog;
  item_ = GetDlgItem(dialog, itemId);
  count_ = 0;
  current_ = 0;
  // Without an item this stays empty, and DrawTab, which limits a tab's right edge by it, then
  // draws nothing.
  client_ = RECT{0, 0, 0, 0};
  if (item_ != nullptr) GetClientRect(item_, &client_);
  return current_;
}

int16_t GTabStrip::MeasureWidth(const RWWString& label) {
  ItemContext dc(item_);
  if (dc.Get() == nullptr) return kMinTabWidth;
  const LONG width = Extent(dc.Get(), label.data(), label.length()).cx +
                     Extent(dc.Get(), kTabPadding, std::size(kTabPadding) - 1).cx;
  // The upper limit keeps the narrowing to 16 bits from wrapping on a very long label.
  return static_cast<int16_t>(std::clamp<LONG>(width, kMinTabWidth, INT16_MAX));
}

LONG GTabStrip::TabBottom() {
  ItemContext dc(item_);
  const LONG height = dc.Get() != nullptr ? Extent(dc.Get(), u"Ag", 2).cy : 0;
  // One and a half text heights plus 2, in whole numbers: a height of 13 gives 39 / 2 + 2 = 21,
  // and no device context gives 2.
  return height * 3 / 2 + 2;
}

int16_t GTabStrip::AddTab(const RWWString& label) {
  if (count_ < kMaxTabs) {
    labels_[static_cast<size_t>(count_)] = label;
    widths_[static_cast<size_t>(count_)] = MeasureWidth(label);
    ++count_;
  }
  // On a full strip nothing is added and this is the index of the last tab already there.
  return static_cast<int16_t>(count_ - 1);
}

void GTabStrip::RemoveTab(int16_t index) {
  if (!IsTab(index)) return;
  for (int16_t i = index; i + 1 < count_; ++i) {
    labels_[static_cast<size_t>(i)] = labels_[static_cast<size_t>(i + 1)];
    widths_[static_cast<size_t>(i)] = widths_[static_cast<size_t>(i + 1)];
  }
  --count_;
  labels_[static_cast<size_t>(count_)] = RWWString();
  widths_[static_cast<size_t>(count_)] = 0;
  // Keeps the same tab current where it can: with tab 3 current, removing 1 makes it 2, removing 4
  // leaves it at 3, and removing 3 itself selects tab 0.
  if (index == current_)
    current_ = 0;
  else if (index < current_)
    --current_;
}

void GTabStrip::SetTabLabel(int16_t index, const RWWString& label) {
  if (!IsTab(index)) return;
  labels_[static_cast<size_t>(index)] = label;
  widths_[static_cast<size_t>(index)] = MeasureWidth(label);
}

void GTabStrip::GetTabLabel(int16_t index, RWWString& label) const {
  label = IsTab(index) ? labels_[static_cast<size_t>(index)] : RWWString();
}

void GTabStrip::SetCurrentTab(int16_t index) {
  if (IsTab(index)) current_ = index;
}

void GTabStrip::NextTab() {
  // Stops at the last tab without wrapping round; an empty strip also returns here, as 0 + 1 >= 0.
  if (current_ + 1 >= count_) return;
  ++current_;
  InvalidateRect(item_, nullptr, FALSE);
}

void GTabStrip::PreviousTab() {
  if (current_ <= 0) return;
  --current_;
  InvalidateRect(item_, nullptr, FALSE);
}

int16_t GTabStrip::HitTest() {
  POINT point{0, 0};
  if (item_ == nullptr || !GetCursorPos(&point) || !ScreenToClient(item_, &point)) return current_;
  for (int16_t i = 0; i < count_; ++i) {
    RECT rect;
    GetTabRect(i, rect);
    if (point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
        point.y < rect.bottom) {
      // A hit also selects the tab. Where two rectangles overlap the lower index wins, and a point
      // on no tab leaves the selection as it was.
      current_ = i;
      break;
    }
  }
  return current_;
}

void GTabStrip::GetTabRect(int16_t index, RECT& rect) {
  if (!IsTab(index)) {
    rect = RECT{0, 0, 0, 0};
    return;
  }
  LONG left = 0;
  for (int16_t i = 0; i < index; ++i) left += widths_[static_cast<size_t>(i)];
  const LONG width = widths_[static_cast<size_t>(index)];
  const LONG bottom = TabBottom();
  // The current tab is 2 pixels larger at the left, right and top. With widths 50 and 60, bottom
  // 21 and tab 0 current, tab 0 is {0, 0, 54, 21} and tab 1 is {52, 2, 112, 21}, so they overlap
  // by 2.
  if (index == current_)
    rect = RECT{left, 0, left + width + 4, bottom};
  else
    rect = RECT{left + 2, 2, left + 2 + width, bottom};
}

void GTabStrip::DrawTab(HDC dc, int16_t index, int32_t focus) {
  if (dc == nullptr || !IsTab(index)) return;
  const bool current = index == current_;
  RECT rect;
  GetTabRect(index, rect);
  // A tab running past the item's edge is narrowed, not dropped; one that is not current ends 2
  // pixels earlier.
  rect.right = std::min(rect.right, client_.right - (current ? 0 : 2));
  if (rect.right <= rect.left) return;  // entirely past the item's edge
  FillButtonFace(dc, rect);

  const LONG left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
  const BevelPens pens;
  DrawLines(dc, pens.Shadow(), {{right - 2, top + 2}, {right - 2, bottom}});
  DrawLines(dc, BevelPens::Black(),
            {{right - 2, top + 1}, {right - 1, top + 2}, {right - 1, bottom}});
  DrawLines(dc, pens.Highlight(),
            {{left, bottom - 1}, {left, top + 2}, {left + 2, top}, {right - 2, top}});
  // This continues the highlight line along the top of the page area. The current tab goes without
  // it, so that it looks open to the page below.
  if (!current) DrawLines(dc, pens.Highlight(), {{left, bottom - 1}, {right, bottom - 1}});

  // The label, cut from its end until it fits.
  const RWWString& label = labels_[static_cast<size_t>(index)];
  // Leaves 3 pixels free on each side. On a very narrow tab this can be negative, and the loop
  // then ends at length 0 with no text.
  const LONG room = right - left - 6;
  size_t length = label.length();
  LONG extent = Extent(dc, label.data(), length).cx;
  while (length > 0 && extent > room) extent = Extent(dc, label.data(), --length).cx;
  HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  // Centres what is left of the label: from 0 to 54 with an extent of 30 it starts at 12.
  ExtTextOutW(dc, left + (right - left - extent) / 2, top + 3, 0, nullptr, label.data(),
              static_cast<UINT>(length), nullptr);
  if (font != nullptr) SelectObject(dc, font);

  if (focus != 0) {
    const RECT frame{left + 3, top + 3, right - 3, bottom - 2};
    DrawFocusRect(dc, &frame);
  }
}

void GTabStrip::DrawStrip(HDC dc, const RECT& rect, int32_t focus) {
  if (dc == nullptr) return;
  const LONG width = rect.right - rect.left;
  const LONG height = rect.bottom;
  const LONG tabs = TabBottom();
  // Only the band behind the tabs is filled; the area below it gets just its edge lines.
  FillButtonFace(dc, RECT{0, 0, width, tabs});
  const BevelPens pens;
  DrawLines(dc, pens.Shadow(), {{width - 2, tabs}, {width - 2, height}});
  DrawLines(dc, BevelPens::Black(), {{width - 1, tabs - 1}, {width - 1, height}});
  DrawLines(dc, pens.Highlight(), {{0, height}, {0, tabs - 1}, {width - 1, tabs - 1}});
  for (int16_t i = 0; i < count_; ++i)
    if (i != current_) DrawTab(dc, i, 0);
  // Drawn last because its larger rectangle covers the edges of its neighbours; in an empty strip
  // DrawTab returns at once.
  DrawTab(dc, current_, focus);
}

void GTabStrip::PaintWindow(HWND window, int32_t focus) {
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  RECT rect{};
  GetClientRect(window, &rect);
  DrawStrip(dc, rect, focus);
  ReleaseDC(window, dc);
}

void GTabStrip::DrawItem(const DRAWITEMSTRUCT* record, int32_t strip) {
  if (record == nullptr || record->hDC == nullptr) return;
  HDC dc = record->hDC;
  // The coordinates here are pixels with y growing downwards, which is what this mode gives.
  SetMapMode(dc, MM_TEXT);
  if (strip != 0) {
    DrawStrip(dc, record->rcItem, (record->itemState & ODS_FOCUS) != 0 ? 1 : 0);
    return;
  }
  // Without the strip only edge lines are drawn, with no fill. Just the size of the item's
  // rectangle is used, as the lines are placed from 0, 0.
  const LONG w = record->rcItem.right - record->rcItem.left;
  const LONG h = record->rcItem.bottom - record->rcItem.top;
  const BevelPens pens;
  DrawLines(dc, pens.Shadow(), {{w - 2, 0}, {w - 2, h - 2}, {0, h - 2}});
  DrawLines(dc, BevelPens::Black(), {{w - 1, 0}, {w - 1, h - 1}, {0, h - 1}});
  DrawLines(dc, pens.Highlight(), {{0, h - 2}, {0, 0}});
}
