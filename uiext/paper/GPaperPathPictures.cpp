/*
 * Maps the values of two settings, the output bin and the paper source, to places on a picture of
 * the printer, and clicks on that picture back to values. GetHotSpot gives the point where a
 * value's highlight starts, and HitTest returns the value under a click or kNoHit. Both choose
 * their coordinates by the accessory flags, so a change to a spot usually needs a matching change
 * to its region. GetValue and SetValue connect the pictures to the document, and SetValue drops
 * the write while bit 0 of IsReadOnly is set.
 */
#include "uiext/paper/GPaperPathPictures.h"

#include <algorithm>
#include <cstdlib>

#include "device/GAttributeIds.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUiStateIds.h"

namespace {

// A region of the picture, right and bottom excluded.
struct GRegion {
  int left, top, right, bottom;
  bool Contains(const POINT& point) const {
    // The region {34, 79, 64, 85} takes x from 34 to 63 and y from 79 to 84. Regions that merely
    // share an edge therefore do not both claim a point.
    return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
  }
};

using Flags = GPrinterPictureAdapter;

// --- Output bins

constexpr int16_t kTopBin = 1;
constexpr int16_t kMainBin = 2;
constexpr int16_t kAccessoryBin = 4;
constexpr int16_t kFirstMailboxBin = 7;
constexpr int kMailboxBins = 8;

// The eight bins of AX203, top to bottom: where each is highlighted from and
// where it takes a click.
constexpr POINT kMailboxSpots[kMailboxBins] = {{28, 80},  {28, 89},  {28, 98},  {28, 107},
                                               {28, 116}, {28, 125}, {28, 134}, {28, 144}};
// From the fourth region on, neighbours overlap, and HitTest takes the first match, so the upper
// bin wins. At y 124 both index 4 (115 to 125) and index 5 (123 to 133) match, and index 4 is
// chosen.
constexpr GRegion kMailboxRegions[kMailboxBins] = {
    {34, 79, 64, 85},   {34, 88, 64, 95},   {34, 97, 64, 105},  {34, 105, 64, 116},
    {34, 115, 64, 126}, {34, 123, 64, 134}, {34, 132, 64, 145}, {34, 142, 64, 154}};
constexpr GRegion kMailboxArea = {0, 81, 49, 119};
constexpr GRegion kFinisherStacker = {25, 102, 59, 129};

// Flags whose bin 4 is marked by the base's highlight, never by the bracket.
constexpr uint32_t kOwnBinFourHighlight =
    Flags::kMailbox | Flags::kBulkModules | Flags::kPileMax | Flags::kFinishers;

// Here the first matching flag wins, while in MainBinRegion the last one does, so the tests stand
// in a different order. With kPileMax and kFinishers both set, the spot is {50, 115} and the
// region {13, 52, 80, 150}, which contains it.
POINT MainBinSpot(uint32_t flags) {
  if ((flags & Flags::kDeepDrawers) != 0) return {50, 62};
  if ((flags & Flags::kPileMax) != 0) return {50, 115};
  if ((flags & Flags::kBulkModules) != 0) return {40, 35};
  if ((flags & Flags::kMailbox) != 0) return {45, 35};
  if ((flags & Flags::kEightBins) != 0) return {63, 54};
  if ((flags & Flags::kFinishers) != 0) return {60, 50};
  return {76, 57};
}

// The region that selects bin 2: the last of these that applies.
GRegion MainBinRegion(uint32_t flags) {
  GRegion region =
      (flags & Flags::kDeepDrawers) != 0 ? GRegion{25, 44, 58, 67} : GRegion{49, 44, 82, 67};
  if ((flags & (Flags::kFinishers | Flags::kEightBins)) != 0) region = {26, 36, 76, 59};
  if ((flags & Flags::kMailbox) != 0) region = {28, 22, 71, 39};
  if ((flags & Flags::kPileMax) != 0) region = {13, 52, 80, 150};
  if ((flags & Flags::kBulkModules) != 0) region = {11, 27, 57, 41};
  return region;
}

// --- Paper sources

constexpr int16_t kTray1 = 1;
constexpr int16_t kTray3 = 3;
constexpr int16_t kManualFeed = 5;
constexpr int16_t kMultiPurposeTray = 6;
constexpr int16_t kInputAccessoryTray = 13;
constexpr int16_t kMultiPurposeTrayAlone = 18;

// A source's hot spot on the printer alone and on the deep input drawer.
struct GSourceSpot {
  int16_t source;
  POINT plain, deepDrawer;
};
// The two multi-purpose values, 6 and 18, share their spots, so either one is highlighted at the
// same place.
constexpr GSourceSpot kSourceSpots[] = {
    {kTray1, {99, 95}, {64, 93}},
    {kTray3, {129, 106}, {73, 106}},
    {kManualFeed, {170, 40}, {170, 40}},
    {kMultiPurposeTray, {166, 55}, {145, 55}},
    {kMultiPurposeTrayAlone, {166, 55}, {145, 55}},
    {kInputAccessoryTray, {112, 123}, {149, 101}},
};

// A source's region, tested in table order, with the flags it needs (0: none).
struct GSourceRegion {
  int16_t source;
  GRegion region;
  // One of these bits being set is enough.
  uint32_t needs;
};
// Sources 5 and 18 have hot spots but no region in either table, so they can be shown as the
// current value but not chosen by a click.
constexpr GSourceRegion kPlainRegions[] = {
    {kMultiPurposeTray, {161, 50, 170, 63}, 0},
    {kTray1, {88, 91, 150, 99}, Flags::kExtraTray},
    {kTray3, {89, 105, 150, 111}, 0},
    {kInputAccessoryTray, {96, 115, 149, 165}, Flags::kInputAccessory},
};
// This table applies when a bit of kDeepDrawers is set. Tray 1 needs kDeepDrawer in addition,
// while source 13 needs no further flag here, unlike in the plain table.
constexpr GSourceRegion kDeepDrawerRegions[] = {
    {kMultiPurposeTray, {141, 50, 150, 65}, 0},
    {kTray1, {67, 91, 126, 99}, Flags::kDeepDrawer},
    {kTray3, {66, 103, 127, 111}, 0},
    {kInputAccessoryTray, {139, 92, 169, 109}, 0},
};

}  // namespace

// --- GOutputBinPicture ------------------------------------------------------

int32_t GOutputBinPicture::IsChanged() {
  const GSettingsAccess settings = document_->GetSettings();
  // The accessories count as well as the bin, because the spots and regions depend on what is
  // installed.
  for (int32_t id : {AttributeId::kOutputBin, AttributeId::kEnvelopeFeederOption,
                     AttributeId::kInputAccessory, AttributeId::kOutputAccessory})
    if (settings.IsChanged(id) != 0) return 1;
  return 0;
}

POINT GOutputBinPicture::GetHotSpot(int16_t value) {
  const uint32_t flags = GetAccessoryFlags();
  const bool deepDrawer = (flags & kDeepDrawers) != 0;
  switch (value) {
    case kTopBin:
      return deepDrawer ? POINT{105, 14} : POINT{168, 16};
    case kMainBin:
      return MainBinSpot(flags);
    case 3:
      return (flags & (kFinisherAX205 | kFinisherAX207)) != 0 ? POINT{55, 129} : POINT{40, 70};
    case kAccessoryBin:
      // With these accessories bins 2 and 4 are marked at one common spot.
      if ((flags & (kBulkModules | kPileMax)) != 0) return MainBinSpot(flags);
      if ((flags & kFinishers) != 0) return {55, 129};
      return {30, 94};
    default:
      // The range check protects the table index. Bin 9 gives index 2 and the spot {28, 98}; a
      // value outside 7 to 14, or one without the eight-bin accessory, gets {0, 0}.
      if ((flags & kEightBins) != 0 && value >= kFirstMailboxBin &&
          value < kFirstMailboxBin + kMailboxBins)
        return kMailboxSpots[value - kFirstMailboxBin];
      return {0, 0};
  }
}

uint16_t GOutputBinPicture::HitTest(int x, int y) {
  const POINT origin = GetOrigin();
  // The regions are relative to the picture's top-left corner, so the origin has to come off
  // first.
  const POINT point{x - origin.x, y - origin.y};
  const uint32_t flags = GetAccessoryFlags();
  const GRegion top =
      (flags & kDeepDrawers) != 0 ? GRegion{91, 14, 136, 18} : GRegion{120, 14, 165, 18};
  if (top.Contains(point)) return kTopBin;
  // This test must precede the main bin. If kPileMax is set too, the main region {13, 52, 80, 150}
  // covers the whole stacker region, and the other order would return bin 2.
  if ((flags & kFinishers) != 0 && kFinisherStacker.Contains(point)) return kAccessoryBin;
  if (MainBinRegion(flags).Contains(point)) return kMainBin;
  // The lock is consulted after the top bin, the finisher stacker and the main bin, so it blocks
  // only the accessory bins tested below.
  const bool locked =
      ReadSettingValue(document_->GetStatusSettings(), UiStateId::kOutputBinLock) != 0;
  if ((flags & kEightBins) != 0) {
    if (locked) return kNoHit;
    // In mailbox mode each region selects its own bin, index 2 giving bin 9. In other modes the
    // eight regions stand for one destination, bin 4.
    for (int i = 0; i < kMailboxBins; ++i)
      if (kMailboxRegions[i].Contains(point))
        return static_cast<uint16_t>(GetBinMode() == kMailboxMode ? kFirstMailboxBin + i
                                                                  : kAccessoryBin);
  }
  // A click that missed the eight regions also gets here, in case both flags are set.
  if ((flags & kMailbox) != 0) {
    if (locked) return kNoHit;
    if (kMailboxArea.Contains(point)) return kAccessoryBin;
  }
  return kNoHit;
}

int16_t GOutputBinPicture::GetValue() {
  return static_cast<int16_t>(ReadSettingValue(document_->GetSettings(), AttributeId::kOutputBin));
}

void GOutputBinPicture::SetValue(int16_t value) {
  if ((IsReadOnly() & 1) != 0) return;
  document_->GetSettings().SetValue(AttributeId::kOutputBin, value);
}

void GOutputBinPicture::Draw(const DRAWITEMSTRUCT& item) {
  int16_t bin = GetValue();
  // Painting can thus write to the document. The local value is changed as well, so that bin 4 is
  // marked even when SetValue refuses the write because the setting is read-only.
  if (GetBinMode() != kMailboxMode && bin > 6) {
    bin = kAccessoryBin;
    SetValue(bin);
  }
  const uint32_t flags = GetAccessoryFlags();
  if (bin == kAccessoryBin && (flags & kOwnBinFourHighlight) == 0 && (flags & kEightBins) != 0) {
    DrawBracket(item.hDC);
    return;
  }
  DrawHighlight(item.hDC, bin);
}

void GOutputBinPicture::DrawBracket(HDC dc) {
  // Beside the eight bins: from the first bin's top to the last bin's bottom.
  const GRegion& first = kMailboxRegions[0];
  const GRegion& last = kMailboxRegions[kMailboxBins - 1];
  const POINT origin = GetOrigin();
  // From the first region {34, 79, 64, 85} and the last {34, 142, 64, 154} the bracket gets,
  // relative to the origin, left 27, right 32, top 79 and bottom 150.
  const int left = origin.x + first.left - 7;
  const int right = origin.x + first.left - 2;
  const int top = origin.y + first.top;
  const int bottom = origin.y + last.bottom - 4;
  // One device pixel in logical units, so that the pens keep their width.
  POINT pixel[2] = {{0, 0}, {1, 0}};
  DPtoLP(dc, pixel, 2);
  // The difference can be negative when the axis is mirrored, and it can round to 0 when a logical
  // unit is larger than a pixel. A width of 0 would give one-pixel pens, so the unit is at least
  // 1.
  const int unit = std::max(1, std::abs(pixel[1].x - pixel[0].x));
  const COLORREF green = RGB(0, 255, 0);

  HPEN wide = CreatePen(PS_SOLID, 6 * unit, green);
  // This first SelectObject returns the device context's own pen, which has to be kept for
  // restoring at the end.
  HGDIOBJ previous = SelectObject(dc, wide);
  // The vertical stroke is drawn shorter than the bracket at both ends, since a wide pen has round
  // ends that reach beyond its end points.
  MoveToEx(dc, left, top + unit, nullptr);
  LineTo(dc, left, bottom - 2 * unit);
  HPEN edge = CreatePen(PS_SOLID, 3 * unit, green);
  // The thick pen may be deleted only once another pen has taken its place in the device context.
  SelectObject(dc, edge);
  DeleteObject(wide);
  MoveToEx(dc, left, top, nullptr);
  LineTo(dc, right, top);
  MoveToEx(dc, left, bottom, nullptr);
  LineTo(dc, right, bottom);
  // The original pen goes back first, so that the edge pen is no longer selected when it is
  // deleted.
  SelectObject(dc, previous);
  DeleteObject(edge);
}

// --- GPaperSourcePicture ----------------------------------------------------

bool GPaperSourcePicture::EditsOtherPages() {
  GSettingsAccess status = document_->GetStatusSettings();
  // Asking for the page state creates it when it does not exist, with 0 for the first pages.
  // GetValue and SetValue can therefore add to the status settings.
  if (status.Exists(UiStateId::kEditingOtherPages) == 0)
    status.AddValue(0, UiStateId::kEditingOtherPages);
  return ReadSettingValue(status, UiStateId::kEditingOtherPages) != 0;
}

int32_t GPaperSourcePicture::IsChanged() {
  const GSettingsAccess settings = document_->GetSettings();
  for (int32_t id : {AttributeId::kPaperSource, AttributeId::kOtherPagesPaperSource,
                     AttributeId::kEnvelopeFeederOption, AttributeId::kInputAccessory,
                     AttributeId::kOutputAccessory})
    if (settings.IsChanged(id) != 0) return 1;
  // Switching between first and other pages changes which source is displayed, even though neither
  // source was edited.
  return document_->GetStatusSettings().IsChanged(UiStateId::kEditingOtherPages);
}

POINT GPaperSourcePicture::GetHotSpot(int16_t value) {
  const bool deepDrawer = (GetAccessoryFlags() & kDeepDrawers) != 0;
  for (const GSourceSpot& spot : kSourceSpots)
    if (spot.source == value) return deepDrawer ? spot.deepDrawer : spot.plain;
  return {0, 0};
}

uint16_t GPaperSourcePicture::HitTest(int x, int y) {
  POINT point{x, y};
  ToPictureCoordinates(&point);
  const uint32_t flags = GetAccessoryFlags();
  const bool deepDrawer = (flags & kDeepDrawers) != 0;
  // The conditional yields an array only because both tables have the same number of rows. With
  // different lengths they would decay to pointers, and the range-based loop would not compile.
  for (const GSourceRegion& region : deepDrawer ? kDeepDrawerRegions : kPlainRegions)
    if ((region.needs == 0 || (flags & region.needs) != 0) && region.region.Contains(point))
      return static_cast<uint16_t>(region.source);
  return kNoHit;
}

int16_t GPaperSourcePicture::GetValue() {
  return static_cast<int16_t>(ReadSettingValue(
      document_->GetSettings(),
      EditsOtherPages() ? AttributeId::kOtherPagesPaperSource : AttributeId::kPaperSource));
}

void GPaperSourcePicture::ToPictureCoordinates(POINT* point) {
  const POINT origin = GetOrigin();
  point->x -= origin.x;
  point->y -= origin.y;
}

void GPaperSourcePicture::SetValue(int16_t value) {
  if ((IsReadOnly() & 1) != 0) return;
  GSettingsAccess settings = document_->GetSettings();
  // The other pages' source is written alone; the first pages keep theirs.
  if (EditsOtherPages()) {
    settings.SetValue(AttributeId::kOtherPagesPaperSource, value);
    return;
  }
  settings.SetValue(AttributeId::kPaperSource, value);
  if (ReadSettingValue(settings, AttributeId::kOtherPagesOwnPaper) == 0)
    settings.SetValue(AttributeId::kOtherPagesPaperSource, value);
}
