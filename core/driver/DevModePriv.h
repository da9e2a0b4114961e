// Helpers shared by the DEVMODE sources of this folder: reading and writing
// settings and configuration values, and the duplex binding rule.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/DevModeLayout.h"
#include "rw/RWCString.h"

class GObjectBase;

namespace DevModePriv {

// Settings and configuration attribute IDs.
constexpr int32_t kDevicePeripheralId = 76;
constexpr int32_t kIcmCapabilityHolderId = 112;
constexpr int32_t kIcmCapabilitySetId = 137;
constexpr int32_t kNamedSourceListId = 193;
constexpr int32_t kCopiesRangeId = 199;
constexpr int32_t kBindingRangeId = 203;
constexpr int32_t kOrientationListId = 205;
constexpr int32_t kResolutionListId = 206;
constexpr int32_t kCollationId = 231;
constexpr int32_t kResolutionGroupId = 249;
constexpr int32_t kDuplexBindingId = 253;
constexpr int32_t kPaperSourceId = 258;
constexpr int32_t kPaperId = 260;
constexpr int32_t kSourceNameId = 261;
constexpr int32_t kOrientationId = 265;
constexpr int32_t kCopiesId = 291;
constexpr int32_t kCollateId = 292;
constexpr int32_t kColorSelectionId = 294;
constexpr int32_t kColorModeId = 296;
constexpr int32_t kIcmAvailableId = 298;
constexpr int32_t kXResolutionId = 323;
constexpr int32_t kYResolutionId = 324;
constexpr int32_t kResolutionVariantId = 325;
constexpr int32_t kIcmOnId = 350;
constexpr int32_t kIcmIntentId = 351;
constexpr int32_t kFormToTrayId = 510;
constexpr int32_t kUserFormsId = 701;
// Settings 258: the paper source is the one 261 names.
constexpr int16_t kNamedSource = 19;

// Binding values (settings 253).
constexpr int16_t kOneSided = 0;
constexpr int16_t kShortEdge = 1;
constexpr int16_t kLongEdge = 2;

// The first descendant with that ID, or null (also for a null holder).
GObjectBase* FindIn(GObjectBase* holder, int32_t id);
// The 16-bit value of a value, range or 32-bit value attribute; false for
// anything else (and null).
bool ReadValue(const GObjectBase* attribute, int16_t* value);
// ReadValue of the descendant `id` of `holder`.
bool ReadValueIn(GObjectBase* holder, int32_t id, int16_t* value);
// Sets the value of an existing value, range or 32-bit value attribute (a
// range clamps it) and marks it changed when it differs; false when there is
// no such attribute (settings are never created here).
bool WriteValue(GObjectBase* attribute, int16_t value);
bool WriteValueIn(GObjectBase* holder, int32_t id, int16_t value);
// The narrow text of a string attribute; false for anything else.
bool ReadString(const GObjectBase* attribute, RWCString* text);
bool WriteString(GObjectBase* attribute, const RWCString& text);
// The direct children of `list`, in order (empty for null or a leaf).
std::vector<GObjectBase*> ChildrenOf(GObjectBase* list);
// 1 when `value` lies in the range attribute `range`; 0 for a missing range.
bool InRange(GObjectBase* range, int16_t value);

// The printer-side binding of a public duplex value, with the orientation
// it is printed in: 1 gives one-sided; 2 long edge in portrait, short edge
// otherwise; 3 long edge in landscape, short edge otherwise; any other value
// one-sided.
inline int16_t BindingOf(int16_t duplex, int16_t orientation) {
  switch (duplex) {
    case DevModeLayout::kDuplexVertical:
      return orientation == DevModeLayout::kPortrait ? kLongEdge : kShortEdge;
    case DevModeLayout::kDuplexHorizontal:
      return orientation == DevModeLayout::kLandscape ? kLongEdge : kShortEdge;
    default:
      return kOneSided;
  }
}

}  // namespace DevModePriv
