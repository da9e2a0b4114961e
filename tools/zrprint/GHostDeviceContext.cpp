/*
 * Records the text and escapes drawn through the sink's GDI calls and plays them onto a surface
 * later. TextOut and Escape append to one list, converting text from pixels to script points on
 * the way. PlayHostDrawings walks that list in order, giving escapes to the driver's escape
 * function and text to the engine player. Measuring and drawing pick the font file by the same
 * lookup, so both refuse a face that has none.
 */
#include "zrprint/GHostDeviceContext.h"

#include <cmath>
#include <cstdlib>

#include "zrprint/GEnginePlayer.h"

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kPi = 3.14159265358979323846;

// A COLORREF (red in the low byte) as a script colour (0x00RRGGBB).
GScriptColor ScriptColorOf(COLORREF colour) {
  // Swaps the outer bytes and drops the top one: 0x00332211 becomes 0x00112233.
  return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// Whether EnumFontFamiliesW lists the family `face` (ignoring case).
bool IsInstalledFamily(const WCHAR* face) {
  if (face[0] == 0) return false;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return false;
  bool listed = false;
  EnumFontFamiliesW(
      dc, face,
      [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM data) {
        *reinterpret_cast<bool*>(data) = true;
        // Zero ends the listing at the first match; with no match the callback never runs and
        // `listed` stays false.
        return 0;
      },
      reinterpret_cast<LPARAM>(&listed));
  DeleteDC(dc);
  return listed;
}

}  // namespace

int GHostGdiSink::DeviceCaps(int index) {
  switch (index) {
    case HORZRES:
      return width_;
    case VERTRES:
      return height_;
    case LOGPIXELSX:
      return xResolution_;
    case LOGPIXELSY:
      return yResolution_;
    default:
      return 0;
  }
}

std::string GHostGdiSink::FileOf(const LOGFONTW& font) const {
  // The sink's own faces win over installed ones of the same name.
  const auto found = faces_.find(std::u16string(font.lfFaceName));
  if (found != faces_.end()) return found->second;
  // The font listing is asked once a face: the faces installed do not
  // change while a job prints.
  auto [known, added] = installed_.try_emplace(std::u16string(font.lfFaceName), false);
  // The entry starts as false and is settled only on insertion, so a face that was not found is
  // remembered too.
  if (added) known->second = IsInstalledFamily(font.lfFaceName);
  return known->second ? WinScreenFontFile(font) : std::string();
}

BOOL GHostGdiSink::MeasureText(const LOGFONTW& font, const WCHAR* text, int count, SIZE* size) {
  const std::string file = FileOf(font);
  if (file.empty()) return FALSE;
  return WinMeasureFontText(file, std::abs(font.lfHeight), std::abs(font.lfWidth), text, count,
                            size);
}

int GHostGdiSink::Escape(const WinGdiState&, int escape, const BYTE* input, int inputSize, BYTE*,
                         int) {
  GHostDrawing drawing;
  drawing.kind = GHostDrawing::Kind::kEscape;
  drawing.escape = static_cast<ULONG>(escape);
  // Copied because the drawing is played after this call has returned.
  if (input != nullptr && inputSize > 0) drawing.input.assign(input, input + inputSize);
  drawings_.push_back(std::move(drawing));
  return 1;
}

BOOL GHostGdiSink::TextOut(const WinGdiState& state, int x, int y, UINT, const RECT*,
                           const WCHAR* text, UINT count, const INT*) {
  const std::string file = FileOf(state.font);
  const int em = std::abs(state.font.lfHeight);
  LONG ascent = 0;
  if (file.empty() || em == 0 || count == 0 || !WinMeasureFontAscent(file, em, &ascent))
    return FALSE;
  GHostDrawing drawing;
  drawing.kind = GHostDrawing::Kind::kText;
  drawing.clip = state.clip;
  GScriptOperation& operation = drawing.text;
  operation.kind = GOperationKind::kText;
  operation.name = "text";
  operation.fontFile = file;
  // Pixels to points: an em of 100 at 600 dpi gives 12.
  operation.fontSize = em * kPointsPerInch / yResolution_;
  operation.angle = state.font.lfEscapement / 10.0;
  operation.text.assign(text, text + count);
  operation.textColor = ScriptColorOf(state.textColor);
  operation.underline = state.font.lfUnderline != 0;
  operation.strikeOut = state.font.lfStrikeOut != 0;
  // (x, y) is the top of the text cell; the baseline starts one ascent
  // below it, across the text's direction.
  const double radians = operation.angle * kPi / 180.0;
  // With y pointing down, level text starts at (x, y + ascent), and text turned by 90 degrees at
  // (x + ascent, y).
  const double baselineX = x + ascent * std::sin(radians);
  const double baselineY = y + ascent * std::cos(radians);
  operation.at = GScriptPoint{baselineX * kPointsPerInch / xResolution_,
                              baselineY * kPointsPerInch / yResolution_};
  // The clip stays in pixels until it is played, so the drawing carries the resolution needed to
  // convert it.
  drawing.xResolution = xResolution_;
  drawing.yResolution = yResolution_;
  drawings_.push_back(std::move(drawing));
  return TRUE;
}

bool PlayHostDrawings(const std::vector<GHostDrawing>& drawings, DrvEscapeFunction escape,
                      SURFOBJ* surface, GEnginePlayer& player, POINTL bandOrigin,
                      std::string* error) {
  for (const GHostDrawing& drawing : drawings) {
    if (drawing.kind == GHostDrawing::Kind::kEscape) {
      if (escape == nullptr) continue;
      // A copy, so whatever the driver writes to its input leaves the recorded bytes unchanged for
      // another pass.
      std::vector<uint8_t> input = drawing.input;
      escape(surface, drawing.escape, static_cast<ULONG>(input.size()),
             input.empty() ? nullptr : input.data(), 0, nullptr);
      continue;
    }
    // One page for each drawing: PlayPage resets the clip at its start, so no clip carries over to
    // the next text.
    GScriptPage page;
    if (drawing.clip) {
      // At 600 dpi a clip edge at pixel 300 becomes 36 points.
      const double xScale = kPointsPerInch / drawing.xResolution;
      const double yScale = kPointsPerInch / drawing.yResolution;
      GScriptOperation clip;
      clip.kind = GOperationKind::kClipRectangles;
      clip.name = "clip-rectangles";
      clip.rectangles.push_back(GScriptRect{drawing.clip->left * xScale, drawing.clip->top * yScale,
                                            drawing.clip->right * xScale,
                                            drawing.clip->bottom * yScale});
      // Must precede the text, since the clip applies to the operations after it.
      page.operations.push_back(std::move(clip));
    }
    page.operations.push_back(drawing.text);
    // The first failure ends the pass; drawings already played stay on the surface.
    if (!player.PlayPage(page, bandOrigin, error)) return false;
  }
  return true;
}
