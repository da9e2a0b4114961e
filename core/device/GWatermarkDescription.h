// GWatermarkDescription: what the watermark filter knows about the watermark
// of a job, handed to the recorder's watermark hooks
// (GCommandRecorder::PrepareWatermark), which make the font and the command
// that draws it. The filter fills it from the chosen watermark's definition
// (see the kWatermark attributes in GAttributeIds.h); the fields the filter
// does not set stay 0.
#pragma once

#include <cstdint>

#include "foundation/GColorBase.h"
#include "rw/RWWString.h"

struct GWatermarkDescription {
  RWWString text;          // kWatermarkText, widened
  int32_t textLength = 0;  // characters of `text`
  RWWString faceName;      // kWatermarkFace, widened
  // The font height in dots: (x resolution of the page's medium x point
  // size) / -72, truncated toward zero.
  int32_t height = 0;
  int32_t charWidth = 0;  // kWatermarkCharWidth
  int32_t charSet = 1;    // kWatermarkCharSet
  int32_t quality = 4;
  int32_t reserved[3] = {0, 0, 0};
  int32_t weight = 0;  // 700 for bold, else 0
  int32_t italic = 0;  // style bits 1, 2 and 3 of kWatermarkStyle
  int32_t underline = 0;
  int32_t strikeOut = 0;
  int32_t unused = 0;
  int16_t pointSize = 0;  // kWatermarkPoints
  int16_t unusedHalf = 0;
  GRGBColor colour;         // the tinted colour, fourth byte 255
  uint16_t level = 0;       // kWatermarkLevel
  int32_t spareFirst = 0;   // kWatermarkSpareFirst
  int32_t spareSecond = 0;  // kWatermarkSpareSecond
  int32_t unusedPair[2] = {0, 0};
  int32_t angleMode = 0;  // kWatermarkAngleMode
  int32_t angle = 0;      // kWatermarkAngle
};
