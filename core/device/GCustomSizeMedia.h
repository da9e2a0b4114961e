// Media for user-defined paper sizes: a GMedia built from a GCustomMediaSize,
// so that the recorder and the user interface handle custom sizes like the
// device's own media.
//
// The result has the custom size's name and its index as paper ID, attribute
// ID 190, media ID 0 and no further names:
// - page size: the custom size in dots at the x and y resolution, width and
//   height swapped when the orientation is 90 or 270;
// - imageable origin: the left and top margins in dots, never swapped;
// - imageable size: the custom size (swapped for 90 and 270) less the left
//   and right margins across and the top and bottom margins down, in dots (0
//   when the margins take it all).
// Margins come from the device configuration's attribute 331, whose values
// 332 (left), 333 (top), 334 (right) and 335 (bottom) are in ten-thousandths
// of an inch; a missing configuration, list or value counts as 0.
//
// Each function returns a new GMedia the caller owns, or null when memory runs
// out or a length in dots does not fit in 16 bits.
#pragma once

#include <cstdint>

class GConfiguration;
class GCustomMediaSize;
class GMedia;
class GObjectBase;

GMedia* MakeMediaForCustomSize(const GCustomMediaSize& size, GConfiguration* configuration,
                               uint16_t xResolution, uint16_t yResolution, int32_t orientation);

// The resolution from the settings' attributes 323 (x) and 324 (y) inside 249,
// the orientation from their attribute 265. Null when the settings hold no
// resolution; a missing orientation counts as 0.
GMedia* MakeMediaForCustomSizeFromSettings(const GCustomMediaSize& size, GObjectBase& settings,
                                           GConfiguration* configuration);

// The given resolution, the orientation from the settings' attribute 265.
GMedia* MakeMediaForCustomSizeAtResolution(const GCustomMediaSize& size, GObjectBase& settings,
                                           GConfiguration* configuration, uint16_t xResolution,
                                           uint16_t yResolution);
