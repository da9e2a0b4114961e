#include "ui/winnt40/GWatermarkPrinter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <optional>

#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GStringAttribute.h"
#include "driver/WatermarkRecord.h"
#include "foundation/GCountedPtr.h"
#include "foundation/GObjectBase.h"
#include "foundation/GStringConversion.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kPointsPerInch = 72;

// The string attribute `id` inside `composite`; null when missing or not a
// string.
const RWCString* StringIn(GObjectBase* composite, int32_t id) {
  if (composite == nullptr) return nullptr;
  GObjectBase* found = composite->FindById(id);
  if (found == nullptr || !found->IsKindOf(GStringAttribute::kClassId)) return nullptr;
  return &static_cast<GStringAttribute*>(found)->GetValue();
}

std::u16string Widen(const RWCString& narrow) {
  RWWString wide;
  NarrowToWide(narrow, wide);
  return wide.str();
}

// The first entry of `list` whose name is `name` (same length, same bytes).
GObjectBase* FindDefinition(GObjectBase* list, const RWCString& name) {
  std::unique_ptr<GIteratorBase> entries(list->CreateIterator());
  if (entries == nullptr) return nullptr;
  while (entries->Advance()) {
    GObjectBase* entry = entries->Current();
    const RWCString* entryName = StringIn(entry, AttributeId::kWatermarkName);
    if (entryName != nullptr && entryName->length() == name.length() &&
        std::equal(name.data(), name.data() + name.length(), entryName->data()))
      return entry;
  }
  return nullptr;
}

// The characters of a watermark that can reach the page, and where the first
// of them starts.
struct VisibleRun {
  int32_t x;
  int32_t y;
  uint32_t first;
  uint32_t count;
};

// A long watermark runs far off the page at both ends: only the characters
// whose place on the baseline lies within the page (widened by a line's
// height on every side) are drawn, from where the first of them starts, so
// the time and the bytes of a page follow what the page shows. A watermark
// that fits the page is drawn whole, as it is.
VisibleRun VisibleRunOf(HDC dc, const GWatermarkDrawing& record, SIZE extent, double angle,
                        int32_t width, int32_t height) {
  VisibleRun whole{record.x, record.y, 0, record.length};
  if (record.length == 0) return whole;
  // The baseline point at distance d is (x + d cos, y - d sin); the
  // distances at which it lies within the widened page.
  const double margin = extent.cy;
  const double dx = std::cos(angle), dy = -std::sin(angle);
  double low = -1e300, high = 1e300;
  auto within = [&](double start, double step, double from, double to) {
    if (std::fabs(step) < 1e-12) {
      if (start < from || start > to) high = low - 1;
      return;
    }
    double a = (from - start) / step, b = (to - start) / step;
    if (a > b) std::swap(a, b);
    low = std::max(low, a);
    high = std::min(high, b);
  };
  within(record.x, dx, -margin, width + margin);
  within(record.y, dy, -margin, height + margin);
  if (low <= 0 && high >= extent.cx) return whole;
  // Each character's advance, measured once per character; a text of more
  // different characters than a watermark has is drawn whole.
  constexpr size_t kMostMeasured = 256;
  std::map<WCHAR, LONG> advances;
  double at = 0;
  uint32_t first = record.length, last = 0;
  double firstAt = 0;
  for (uint32_t i = 0; i < record.length; ++i) {
    const WCHAR c = record.text[i];
    auto found = advances.find(c);
    if (found == advances.end()) {
      if (advances.size() == kMostMeasured) return whole;
      SIZE size{0, 0};
      GetTextExtentPoint32W(dc, &c, 1, &size);
      found = advances.emplace(c, size.cx).first;
    }
    const double next = at + found->second;
    if (next >= low && at <= high) {
      if (first == record.length) {
        first = i;
        firstAt = at;
      }
      last = i;
    }
    at = next;
  }
  if (first == record.length) return VisibleRun{record.x, record.y, 0, 0};
  return VisibleRun{static_cast<int32_t>(std::lround(record.x + firstAt * dx)),
                    static_cast<int32_t>(std::lround(record.y + firstAt * dy)), first,
                    last - first + 1};
}

}  // namespace

int32_t GWatermarkPrinter::PrepareWatermark(GObjectBase* settings) {
  mode_ = kNone;
  GObjectBase* jobOptions =
      settings != nullptr ? settings->FindById(AttributeId::kJobOptions) : nullptr;
  GObjectBase* choice =
      jobOptions != nullptr ? jobOptions->FindById(AttributeId::kWatermarkChoice) : nullptr;
  if (choice == nullptr) return 1;

  const std::optional<int32_t> firstPageOnly =
      IntegerValueIn(choice, AttributeId::kWatermarkFirstPageOnly);
  if (firstPageOnly == 0) mode_ = kEveryPage;
  if (firstPageOnly == 1) mode_ = kFirstPageOnly;
  if (mode_ == kNone) return 1;

  const RWCString* name = StringIn(choice, AttributeId::kWatermarkChoiceName);
  if (IntegerValueIn(choice, AttributeId::kWatermarkDisabled, 1) != 0 || name == nullptr ||
      name->length() == 0) {
    mode_ = kNone;
    return 1;
  }
  GObjectBase* definitions = settings->FindById(AttributeId::kWatermarkSettings);
  GObjectBase* list =
      definitions != nullptr ? definitions->FindById(AttributeId::kWatermarkList) : nullptr;
  GObjectBase* entry = list != nullptr ? FindDefinition(list, *name) : nullptr;
  if (entry == nullptr) {
    mode_ = kNone;
    return 1;
  }
  BuildWatermarkRecord(entry);
  return 1;
}

int32_t GWatermarkPrinter::BuildWatermarkRecord(GObjectBase* entry) {
  if (record_ == nullptr) record_.reset(new (std::nothrow) GWatermarkDrawing());
  if (record_ == nullptr) return 1;
  GWatermarkDrawing& record = *record_;
  record.font = LOGFONTW{};
  record.font.lfCharSet = DEFAULT_CHARSET;
  record.font.lfOutPrecision = OUT_TT_PRECIS;

  const RWCString* text = StringIn(entry, AttributeId::kWatermarkText);
  record.text = text != nullptr ? Widen(*text) : std::u16string();
  record.length = static_cast<uint32_t>(record.text.size());

  const RWCString* face = StringIn(entry, AttributeId::kWatermarkFace);
  const std::u16string faceName = face != nullptr ? Widen(*face) : std::u16string();
  faceName.copy(record.font.lfFaceName, LF_FACESIZE - 1);

  auto value = [entry](int32_t id) { return IntegerValueIn(entry, id, 0); };
  if (const std::optional<int32_t> charSet = IntegerValueIn(entry, AttributeId::kWatermarkCharSet))
    record.font.lfCharSet = static_cast<BYTE>(*charSet & 0xFF);
  const int32_t style = value(AttributeId::kWatermarkStyle);
  record.font.lfWeight = (style & 1) != 0 ? FW_BOLD : 0;
  record.font.lfItalic = (style & 2) != 0 ? 1 : 0;
  record.font.lfUnderline = (style & 4) != 0 ? 1 : 0;
  record.font.lfStrikeOut = (style & 8) != 0 ? 1 : 0;
  record.font.lfWidth = value(AttributeId::kWatermarkCharWidth);
  record.size = value(AttributeId::kWatermarkPoints);
  record.angleMode = value(AttributeId::kWatermarkAngleMode);
  record.customAngle = value(AttributeId::kWatermarkAngle);
  record.level = value(AttributeId::kWatermarkLevel);
  record.colour =
      ColourOf(value(AttributeId::kWatermarkRed) != 0, value(AttributeId::kWatermarkGreen) != 0,
               value(AttributeId::kWatermarkBlue) != 0, record.level);
  return 1;
}

COLORREF GWatermarkPrinter::ColourOf(bool red, bool green, bool blue, int32_t level) {
  // The shade's lightness is the same in colour as in grey: level 255
  // (White) is white in every colour and puts no ink down.
  const BYTE l = static_cast<BYTE>(std::clamp(level, 0, 255));
  if (red == green && green == blue) return RGB(l, l, l);
  return RGB(red ? 255 : l, green ? 255 : l, blue ? 255 : l);
}

int32_t GWatermarkPrinter::AngleOf(int32_t angleMode, int32_t customAngle, int32_t width,
                                   int32_t height) {
  double degrees = 0;
  switch (angleMode) {
    case kUpDiagonal:
    case kDownDiagonal:
      degrees = width != 0 ? std::atan(static_cast<double>(height) / width) * 180.0 / kPi : 90.0;
      if (angleMode == kDownDiagonal) degrees = -degrees;
      break;
    case kUp:
      degrees = 90;
      break;
    case kCustomAngle:
      degrees = static_cast<int16_t>(customAngle & 0xFFFF);
      break;
    default:
      break;
  }
  if (degrees < 0) degrees += 360;
  return static_cast<int32_t>(degrees);
}

int32_t GWatermarkPrinter::PrintPageWatermark(HDC dc, int32_t pageCount) {
  if (mode_ != kEveryPage && !(mode_ == kFirstPageOnly && pageCount == 1)) return 1;
  const int saved = SaveDC(dc);
  if (saved == 0) return 1;
  SetGraphicsMode(dc, GM_COMPATIBLE);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  const int32_t result = DrawWatermark(dc);
  RestoreDC(dc, saved);
  return result;
}

void GWatermarkPrinter::SendMarker(HDC dc, uint32_t on) const {
  uint8_t payload[WatermarkRecord::kSize];
  WatermarkRecord::Write(payload, WatermarkRecord::Fields{on, record_->colour});
  ExtEscape(dc, static_cast<int>(WatermarkRecord::kWatermarkEscape),
            static_cast<int>(sizeof payload), reinterpret_cast<const char*>(payload), 0, nullptr);
}

int32_t GWatermarkPrinter::DrawWatermark(HDC dc) {
  if (record_ == nullptr) return 0;
  GWatermarkDrawing& record = *record_;
  const int32_t width = GetDeviceCaps(dc, HORZRES);
  const int32_t height = GetDeviceCaps(dc, VERTRES);
  const int32_t degrees = AngleOf(record.angleMode, record.customAngle, width, height);
  record.font.lfEscapement = degrees * 10;
  record.font.lfOrientation = degrees * 10;
  record.font.lfHeight = -MulDiv(record.size, GetDeviceCaps(dc, LOGPIXELSY), kPointsPerInch);

  const int oldExtra = GetTextCharacterExtra(dc);
  const int oldMapMode = GetMapMode(dc);
  const COLORREF oldColour = GetTextColor(dc);
  const int oldBackground = GetBkMode(dc);
  SetMapMode(dc, MM_TEXT);
  HFONT font = CreateFontIndirectW(&record.font);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetTextColor(dc, record.colour);
  SetBkMode(dc, TRANSPARENT);
  SetTextCharacterExtra(dc, 0);

  // Centre the turned text box on the page.
  SIZE extent{0, 0};
  GetTextExtentPoint32W(dc, record.text.c_str(), static_cast<int>(record.length), &extent);
  const double a = extent.cx / 2.0;
  const double b = extent.cy / 2.0;
  const double t = degrees * kPi / 180.0;
  record.x = static_cast<int32_t>(width / 2 - b * std::sin(t) - a * std::cos(t));
  record.y = static_cast<int32_t>(height / 2 + a * std::sin(t) - b * std::cos(t));

  const int saved = SaveDC(dc);
  HRGN page = CreateRectRgn(0, 0, width, height);
  SelectClipRgn(dc, page);
  DeleteObject(page);
  SendMarker(dc, WatermarkRecord::kModeOn);
  const VisibleRun run = VisibleRunOf(dc, record, extent, t, width, height);
  ExtTextOutW(dc, run.x, run.y, 0, nullptr, record.text.c_str() + run.first, run.count, nullptr);

  if (oldFont != nullptr) SelectObject(dc, oldFont);
  SetTextColor(dc, oldColour);
  SetMapMode(dc, oldMapMode);
  SetTextCharacterExtra(dc, oldExtra);
  SetBkMode(dc, oldBackground);
  SendMarker(dc, WatermarkRecord::kModeOff);
  RestoreDC(dc, saved);
  // The saved level still held the watermark font; it is deleted once no
  // level has it selected.
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  DeleteObject(font);
  return 1;
}
