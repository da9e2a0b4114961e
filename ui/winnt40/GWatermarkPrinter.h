// GWatermarkPrinter: the watermark the UI driver object draws on the printer
// device context during the document events.
//
// At the start of each job (PrepareWatermark) the job settings decide whether a
// watermark prints and on which pages, and the chosen definition becomes a
// drawing record; at the end of each page (PrintPageWatermark) the text is drawn
// centred on the page at the definition's angle, in its font and colour.
// Around the text the graphics driver gets the watermark escape
// (WatermarkRecord.h): mode 1 with the colour before it, mode 0 after it, so
// that it prints the text in that colour without hiding what lies under it.
//
// The record is built on first use and kept across jobs; it is rebuilt from
// the chosen definition at each job that prints one. Any missing piece of the
// choice or the definition turns the watermark off for the job. Not
// thread-safe: it belongs to one driver object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "win32/WinGdi.h"

class GObjectBase;

// What DrawWatermark draws, filled from one watermark definition.
struct GWatermarkDrawing {
  std::u16string text;
  uint32_t length = 0;  // characters of `text`
  LOGFONTW font{};
  int32_t size = 0;  // points
  COLORREF colour = 0;
  int32_t level = 0;  // lightness of the channels that are off, 0-255
  int32_t x = 0;      // start of the text in device units, set by DrawWatermark
  int32_t y = 0;
  int32_t angleMode = 0;
  int32_t customAngle = 0;  // degrees, for angle mode 4
};

class GWatermarkPrinter {
 public:
  enum Mode : int32_t { kNone = 0, kFirstPageOnly = 1, kEveryPage = 2 };
  enum AngleMode : int32_t {
    kAcross = 0,
    kUpDiagonal = 1,
    kUp = 2,
    kDownDiagonal = 3,
    kCustomAngle = 4,
  };

  // At STARTDOCPOST: decides the mode from the job settings (`settings` may
  // be null) and builds the record from the chosen definition. 1. When the
  // record cannot be made the mode stays and the pages fail to draw.
  int32_t PrepareWatermark(GObjectBase* settings);
  // At ENDPAGE: draws on `dc` when the mode is every page, or first page only
  // and `pageCount` is 1, with the device context's graphics mode, origins
  // and text alignment reset for the drawing and put back afterwards. 1
  // without drawing (also when the state cannot be saved), else
  // DrawWatermark's answer.
  int32_t PrintPageWatermark(HDC dc, int32_t pageCount);
  // Fills the record from one definition (an entry of the list), making it
  // first when there is none. 1, also when no record can be made.
  int32_t BuildWatermarkRecord(GObjectBase* entry);
  // Draws the record's text centred on the page; 0 without a record, else 1.
  int32_t DrawWatermark(HDC dc);

  Mode GetMode() const { return mode_; }
  // Sets the mode as PrepareWatermark would, leaving the record as it is.
  void SetMode(Mode mode) { mode_ = mode; }
  // Null until a job had a watermark.
  const GWatermarkDrawing* GetRecord() const { return record_.get(); }

  // The text colour from the three channel switches and the lightness
  // level: each channel that is on is 255 and each that is off is the level;
  // all or none on give a grey of the level. Level 255 gives white in every
  // colour.
  static COLORREF ColourOf(bool red, bool green, bool blue, int32_t level);
  // The text's angle in whole degrees, 0 to 359, for a page of that size in
  // device units: the page diagonal rises for kUpDiagonal and falls for
  // kDownDiagonal; any angle mode above kCustomAngle draws across.
  static int32_t AngleOf(int32_t angleMode, int32_t customAngle, int32_t width, int32_t height);

 private:
  // The escape around the text: `on` 1 before it, 0 after it.
  void SendMarker(HDC dc, uint32_t on) const;

  Mode mode_ = kNone;
  std::unique_ptr<GWatermarkDrawing> record_;
};
