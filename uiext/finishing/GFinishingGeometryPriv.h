// What the finishing position and the finishing preview read alike: the
// paper the job is finished on, whether the accessory takes it upright, and
// the orientation the printed sheet presents to the accessory. Private to
// the UI extension.
#pragma once

#include <cstdint>

#include "uiext/framework/GSettingsAccess.h"

namespace uiext_detail {

// The output paper size 272 while 270 is 1, else the paper size 260.
int16_t FinishingPaper(const GSettingsAccess& settings);

// Letter (1) and A4 (23) are finished along their long side when upright.
bool IsUprightFinishingPaper(int16_t paperId);

// The orientation 265, turned by 90 degrees with two or six pages per sheet
// (266 in the layout composite 329): 0 becomes 90, any other value 0.
int32_t PresentedOrientation(const GSettingsAccess& settings);

}  // namespace uiext_detail
