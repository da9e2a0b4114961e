/*
 * Builds a GMedia from a user-defined paper size by working out the page size, the margin origin
 * and the imageable size in dots. The two variants that take settings look up what they need there
 * and end in MakeMediaForCustomSize, which does the arithmetic. Margins are taken off in
 * ten-thousandths of an inch, and the result is turned into dots afterwards. A length too long for
 * the media makes the answer null.
 */
#include "device/GCustomSizeMedia.h"

#include <initializer_list>
#include <new>
#include <optional>
#include <utility>

#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GConfiguration.h"
#include "device/GCustomMediaSize.h"
#include "device/GMedia.h"
#include "device/GValueAttribute.h"

namespace {

constexpr int32_t kMarginList = 331;
constexpr int32_t kLeftMargin = 332;
constexpr int32_t kTopMargin = 333;
constexpr int32_t kRightMargin = 334;
constexpr int32_t kBottomMargin = 335;

// Keeps the low 16 bits of the value, so a margin lies in 0 to 65535 and the sum of two cannot
// wrap in 32 bits.
uint32_t Margin(GObjectBase* margins, int32_t attributeId) {
  return static_cast<uint16_t>(IntegerValueIn(margins, attributeId, 0));
}

bool IsSideways(int32_t orientation) { return orientation == 90 || orientation == 270; }

bool FitsInt16(uint32_t value) { return value <= 32767; }

// (a, b) in ten-thousandths of an inch, in dots at the resolution.
GCustomSizePair ToDots(uint32_t across, uint32_t down, uint16_t xResolution, uint16_t yResolution) {
  // Borrows the conversion of a temporary GCustomMediaSize, which truncates: 2500 across at 600
  // dots per inch gives 2500 * 600 / 10000 = 150 dots.
  const GCustomMediaSize length(0, RWCString(), GCustomMediaSize::kUnitTenThousandthInch, across,
                                down, 0);
  GCustomSizePair dots;
  length.GetDeviceSize(&dots, xResolution, yResolution);
  return dots;
}

// Plain unsigned subtraction would wrap to a huge length when the margins exceed the paper.
uint32_t LessOrZero(uint32_t value, uint32_t subtrahend) {
  return value > subtrahend ? value - subtrahend : 0;
}

}  // namespace

GMedia* MakeMediaForCustomSize(const GCustomMediaSize& size, GConfiguration* configuration,
                               uint16_t xResolution, uint16_t yResolution, int32_t orientation) {
  GObjectBase* margins = configuration != nullptr ? configuration->FindById(kMarginList) : nullptr;
  const uint32_t left = Margin(margins, kLeftMargin);
  const uint32_t top = Margin(margins, kTopMargin);
  const uint32_t right = Margin(margins, kRightMargin);
  const uint32_t bottom = Margin(margins, kBottomMargin);

  GCustomSizePair page;
  size.GetDeviceSize(&page, xResolution, yResolution);
  if (IsSideways(orientation)) std::swap(page.width, page.height);

  const GCustomSizePair origin = ToDots(left, top, xResolution, yResolution);

  GCustomSizePair paper;
  size.GetSizeInUnit(&paper, GCustomMediaSize::kUnitTenThousandthInch);
  // Swapped before the margins come off, since left and right apply across the turned page. Letter
  // (85000 x 110000) turned by 90 with margins of 2500 leaves 105000 x 80000, or 6300 x 4800 dots
  // at 600 dots per inch.
  if (IsSideways(orientation)) std::swap(paper.width, paper.height);
  const GCustomSizePair imageable =
      ToDots(LessOrZero(paper.width, left + right), LessOrZero(paper.height, top + bottom),
             xResolution, yResolution);

  // Checked before the casts below, which would turn 32768 into -32768; one length out of range
  // refuses the whole media.
  for (const uint32_t length :
       {page.width, page.height, origin.width, origin.height, imageable.width, imageable.height}) {
    if (!FitsInt16(length)) return nullptr;
  }
  const auto point = [](const GCustomSizePair& pair) {
    return GPoint16(static_cast<int16_t>(pair.width), static_cast<int16_t>(pair.height));
  };
  return new (std::nothrow) GMedia(size.GetName().data(), point(page), point(imageable),
                                   point(origin), orientation, size.GetIndex(), xResolution,
                                   yResolution, GMedia::kDefaultAttributeId, 0, nullptr, nullptr);
}

GMedia* MakeMediaForCustomSizeFromSettings(const GCustomMediaSize& size, GObjectBase& settings,
                                           GConfiguration* configuration) {
  GObjectBase* resolution = settings.FindById(AttributeId::kResolutionGroup);
  const std::optional<int32_t> x = IntegerValueIn(resolution, AttributeId::kHorizontalResolution);
  const std::optional<int32_t> y = IntegerValueIn(resolution, AttributeId::kVerticalResolution);
  // Both resolutions must be present: unlike the orientation, they have no default.
  if (!x || !y) return nullptr;
  return MakeMediaForCustomSizeAtResolution(size, settings, configuration,
                                            static_cast<uint16_t>(*x), static_cast<uint16_t>(*y));
}

GMedia* MakeMediaForCustomSizeAtResolution(const GCustomMediaSize& size, GObjectBase& settings,
                                           GConfiguration* configuration, uint16_t xResolution,
                                           uint16_t yResolution) {
  return MakeMediaForCustomSize(
      size, configuration, xResolution, yResolution,
      static_cast<int16_t>(IntegerValueIn(&settings, AttributeId::kOrientation, 0)));
}
