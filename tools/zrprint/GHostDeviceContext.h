// The printer device context the driver's user interface draws on during
// the document events (the watermark at the end of each page), as the
// engine's side of the host keeps it.
//
// What reaches the device is kept as drawings and played on the page
// afterwards, after the page's own operations and once per band on a banded
// surface: an escape goes to the driver's DrvEscape; text becomes the job's
// engine font of the face's file at the font's size and angle, under a clip
// object of the device context's clip rectangle, and goes to DrvTextOut as
// the page's own text does. A face's file is the one the host was given for
// it, else that of the installed family of that name (the families
// EnumFontFamiliesW lists, as a printer's device context knows the
// machine's fonts), bold and slanted as the font asks. Faces neither knows
// are measured as empty and not drawn.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "win32/WinGdi.h"
#include "zrprint/GDdiEntryPoints.h"
#include "zrprint/GPrintScript.h"

class GEnginePlayer;

// One call that reached the device.
struct GHostDrawing {
  enum class Kind { kEscape, kText };
  Kind kind = Kind::kEscape;
  ULONG escape = 0;
  std::vector<uint8_t> input;
  // Text: the operation the page's own text would be (points, baseline
  // start) and the clip rectangle in device pixels, if any.
  GScriptOperation text;
  std::optional<RECT> clip;
  int32_t xResolution = 0;  // to turn the clip into points
  int32_t yResolution = 0;
};

class GHostGdiSink : public WinGdiSink {
 public:
  // The page's size in device pixels and the resolution.
  GHostGdiSink(int32_t width, int32_t height, int32_t xResolution, int32_t yResolution)
      : width_(width), height_(height), xResolution_(xResolution), yResolution_(yResolution) {}

  // Text in `faceName` is measured and drawn with the TrueType file `path`,
  // in place of an installed family of that name.
  void AddFace(const std::u16string& faceName, const std::string& path) { faces_[faceName] = path; }

  // The drawings since the last call, in order.
  std::vector<GHostDrawing> TakeDrawings() { return std::exchange(drawings_, {}); }

  int DeviceCaps(int index) override;
  BOOL MeasureText(const LOGFONTW& font, const WCHAR* text, int count, SIZE* size) override;
  // Kept for the page; answers 1 (the escapes the user interface sends
  // expect no answer).
  int Escape(const WinGdiState& state, int escape, const BYTE* input, int inputSize, BYTE* output,
             int outputSize) override;
  BOOL TextOut(const WinGdiState& state, int x, int y, UINT options, const RECT* rect,
               const WCHAR* text, UINT count, const INT* spacing) override;

 private:
  // The font's file; empty for a face without one.
  std::string FileOf(const LOGFONTW& font) const;

  int32_t width_;
  int32_t height_;
  int32_t xResolution_;
  int32_t yResolution_;
  std::map<std::u16string, std::string> faces_;
  mutable std::map<std::u16string, bool> installed_;  // faces without a file of their own
  std::vector<GHostDrawing> drawings_;
};

// Plays the drawings on the surface for the band at `bandOrigin`: escapes
// through `escape` (the driver's DrvEscape; skipped when it has none), text
// through the player. False and a message when a text cannot be played.
bool PlayHostDrawings(const std::vector<GHostDrawing>& drawings, DrvEscapeFunction escape,
                      SURFOBJ* surface, GEnginePlayer& player, POINTL bandOrigin,
                      std::string* error);
