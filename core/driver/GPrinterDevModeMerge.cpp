// GDevMode: validation of callers' records and merging of their public
// groups into the held record.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GCapabilities.h"
#include "device/GDriverContextBase.h"
#include "device/GFormToTrayDatabase.h"
#include "driver/DevModePriv.h"
#include "driver/GPrinterDevMode.h"
#include "foundation/GObjectBase.h"

using namespace DevModeLayout;
using namespace DevModePriv;

namespace {

// The relative quality codes run from -4 (best) to -1 (draft). ResolveQuality subtracts
// kBestQuality from a code to get a rank, so -4 becomes 0 and -1 becomes 3.
constexpr int16_t kBestQuality = -4;
constexpr int16_t kDraftQuality = -1;

bool HasBits(uint32_t fields, uint32_t bits) { return (fields & bits) == bits; }

bool IsSpec40(uint16_t spec) { return spec == 0x400 || spec == 0x401; }

// 1 when the form-to-tray database of the configuration assigns forms.
bool HasFormAssignments(GObjectBase* configuration) {
  GObjectBase* database = FindIn(configuration, AttributeId::kFormToTray);
  if (database == nullptr || !database->IsKindOf(GFormToTrayDatabase::kClassId)) return false;
  return static_cast<GFormToTrayDatabase*>(database)->HasAssignments() != 0;
}

// The ICM method the capability set allows for a requested one: the request
// itself when supported, else the nearest other kind, else none (1).
uint32_t FitIcmMethod(uint32_t method, const GCapabilities& set) {
  // Capabilities 0, 1 and 2 stand behind methods 2, 3 and 4. A request for 3 with just
  // capabilities 0 and 2 present gives 4, since the device is tried before the system.
  const bool system = set.HasCapability(0);
  const bool driver = set.HasCapability(1);
  const bool device = set.HasCapability(2);
  switch (method) {
    case 4:
      return device ? 4 : driver ? 3 : system ? 2 : 1;
    case 3:
      return driver ? 3 : device ? 4 : system ? 2 : 1;
    case 2:
      return system ? 2 : device ? 4 : driver ? 3 : 1;
    default:
      return 1;
  }
}

}  // namespace

// Turns a quality code into a resolution of the configuration's list. The three outputs may be
// null and are written just before the successful return, so a failed call leaves the caller's
// values as they were.
int32_t GDevMode::ResolveQuality(int16_t code, GObjectBase* configuration, int16_t* x, int16_t* y,
                                 int16_t* third) {
  if (code < kBestQuality || code > kDraftQuality) return 0;
  const std::vector<GObjectBase*> entries =
      ChildrenOf(FindIn(configuration, AttributeId::kResolutionList));
  if (entries.empty()) return 0;
  // The codes count from the best quality, so the list is taken best first
  // whatever order the model keeps it in (the shipped models list their
  // resolutions lowest first): by dots per square inch, entries alike in
  // their stored order. An entry without a readable pair has no rank and is
  // left out, so a code past the end takes the lowest readable resolution.
  std::vector<std::pair<int64_t, size_t>> ranked;
  for (size_t i = 0; i < entries.size(); ++i) {
    int16_t entryX = 0;
    int16_t entryY = 0;
    // The rank is the product of the pair, so 600 x 1200 (720000) comes before 600 x 600 (360000).
    // The index beside it finds the entry again.
    if (ReadValueIn(entries[i], AttributeId::kHorizontalResolution, &entryX) &&
        ReadValueIn(entries[i], AttributeId::kVerticalResolution, &entryY))
      ranked.emplace_back(int64_t{entryX} * entryY, i);
  }
  if (ranked.empty()) return 0;
  // std::sort does not keep equal elements in order, so the index comparison is what puts entries
  // of the same product in stored order.
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  // With 300, 600 and 1200 dpi stored, code -4 gives rank 0 (1200), -3 gives 600, -2 gives 300,
  // and -1 asks for rank 3, which is cut to the last rank 2 (300 again).
  const size_t wanted = static_cast<size_t>(code - kBestQuality);
  GObjectBase* entry = entries[ranked[std::min(wanted, ranked.size() - 1)].second];
  int16_t entryX = 0;
  int16_t entryY = 0;
  int16_t entryThird = 0;
  if (!ReadValueIn(entry, AttributeId::kHorizontalResolution, &entryX) ||
      !ReadValueIn(entry, AttributeId::kVerticalResolution, &entryY))
    return 0;
  ReadValueIn(entry, AttributeId::kBitsPerPixel, &entryThird);
  if (x != nullptr) *x = entryX;
  if (y != nullptr) *y = entryY;
  if (third != nullptr) *third = entryThird;
  return 1;
}

int32_t GDevMode::FindForm(const RWWString&, uint16_t*, int16_t, int16_t, int32_t) { return 0; }

int32_t GDevMode::FindFormIndex(const RWWString&, uint16_t*) { return 0; }

// Validate and MergeDefaultSource both decide by this check, so a source is judged by the same
// rule when it is validated and when it is merged.
int32_t GDevMode::CheckDefaultSource(int16_t source, GObjectBase* configuration) {
  // With forms assigned to trays the form chooses the tray: only "source
  // chosen by form" is accepted.
  if (HasFormAssignments(configuration)) return source == kSourceFormSource ? 1 : 0;
  if (source == kSourceFormSource) return 0;
  GDriverContextBase* context = GetContext();
  if (context == nullptr) return 0;
  const auto code = static_cast<uint16_t>(source);
  return context->IsPaperSourceAvailable(code) != 0 || context->FindFormMapping(code) != 0 ? 1 : 0;
}

// Checks the input against the printer without changing the held record. Bits of refused fields
// gather in a mask, and 1 comes back when it is empty. A record whose header is refused also gives
// 0, but with badFields at 0, which tells it from a record with a bad field.
int32_t GDevMode::Validate(const GDevModeInput& input, int32_t mode, uint32_t* badFields) {
  uint32_t mask = 0;
  if (badFields != nullptr) *badFields = 0;
  if (input.IsNull() || input.SpecVersion() < 0x30A || input.Size() < 68) return 0;

  GDriverContextBase* context = GetContext();
  GObjectBase* configuration = GetConfiguration();
  const uint32_t fields = input.Fields();
  const int16_t x = input.Get16(kPrintQuality);
  const int16_t y = input.Get16(kYResolution) != 0 ? input.Get16(kYResolution) : x;
  const int32_t inputAngle = input.Get16(kOrientation) == kPortrait ? 0 : 90;
  // After the first bad field only mode kValidateAll goes on.
  const auto goOn = [&] { return mode == kValidateAll || mask == 0; };

  if (HasBits(fields, kOrientationBit)) {
    const int16_t orientation = input.Get16(kOrientation);
    if (orientation != kPortrait && orientation != kLandscape) mask |= kOrientationBit;
  }
  if (goOn() && HasBits(fields, kPrintQualityBit)) {
    if (HasBits(fields, kYResolutionBit)) {
      if (context == nullptr || context->IsResolutionSupported(x, y) == 0)
        mask |= kPrintQualityBit | kYResolutionBit;
    } else if (ResolveQuality(x, configuration, nullptr, nullptr, nullptr) == 0) {
      // A positive resolution needs its y resolution beside it.
      mask |= kPrintQualityBit;
    }
  }
  // One of the two bits is enough to mark both: an input with just the length bit reports length
  // and width.
  if (goOn() && (fields & (kPaperLengthBit | kPaperWidthBit)) != 0) {
    // Custom sizes never come in through these fields.
    mask |= kPaperLengthBit | kPaperWidthBit;
  }
  // The paper is tested against the input's own resolution and angle, where MergePaperSize asks
  // with the held ones.
  if (goOn() && HasBits(fields, kPaperSizeBit)) {
    if (context == nullptr ||
        context->IsMediaAvailable(inputAngle, static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                                  static_cast<uint16_t>(input.Get16(kPaperSize))) != 1)
      mask |= kPaperSizeBit;
  }
  if (goOn() && HasBits(fields, kDefaultSourceBit)) {
    if (CheckDefaultSource(input.Get16(kDefaultSource), configuration) == 0)
      mask |= kDefaultSourceBit;
  }
  if (goOn() && HasBits(fields, kCopiesBit)) {
    if (!InRange(FindIn(configuration, AttributeId::kCopiesRange), input.Get16(kCopies)))
      mask |= kCopiesBit;
  }
  if (goOn() && HasBits(fields, kColorBit)) {
    const int16_t color = input.Get16(kColor);
    if (color != kMonochrome && color != kColour) mask |= kColorBit;
  }
  if (goOn() && HasBits(fields, kDuplexBit)) {
    const int16_t duplex = input.Get16(kDuplex);
    // The binding follows the held record's orientation, not the input's.
    if (duplex < kSimplex || duplex > kDuplexHorizontal ||
        !InRange(FindIn(configuration, AttributeId::kBindingRange),
                 BindingOf(duplex, Get16(kOrientation))))
      mask |= kDuplexBit;
  }
  if (input.Size() >= kPublicSize && IsSpec40(input.SpecVersion())) {
    if (goOn() && HasBits(fields, kCollateBit) && input.Get16(kCollate) != 0) {
      int16_t collation = 0;
      if (input.Get16(kCollate) != 1 ||
          !ReadValueIn(configuration, AttributeId::kCanCollate, &collation) || collation == 0)
        mask |= kCollateBit;
    }
    if (goOn() && HasBits(fields, kFormNameBit)) {
      uint16_t index = 0;
      if (FindForm(input.GetName(kFormName), &index, x, y, inputAngle) != 1) mask |= kFormNameBit;
    }
  }
  if (badFields != nullptr) *badFields = mask;
  return mask == 0 ? 1 : 0;
}

// Carries the input's public fields into the held record one group at a time. The groups' own
// results are dropped, so a refused field keeps its held value and the rest still merge. The
// return value speaks of the layout: 1 means the input's versions and sizes equal the held
// record's, not that its fields were accepted.
int32_t GDevMode::MergePublic(const GDevModeInput& input, uint32_t* totalSize) {
  if (totalSize != nullptr) *totalSize = 0;
  if (input.IsNull() || input.SpecVersion() < 0x300 || input.Size() < 64) return 0;
  if (totalSize != nullptr) *totalSize = static_cast<uint32_t>(input.Size()) + input.DriverExtra();

  GObjectBase* configuration = GetConfiguration();
  // The order matters. Paper asks for media with the held angle and resolution, so orientation and
  // resolution go first; duplex needs the new orientation; the form name is compared with the
  // paper taken just before.
  MergeOrientation(input, configuration);
  MergeResolution(input, configuration);
  MergePaperSize(input, configuration);
  MergeDefaultSource(input, configuration);
  MergeCopies(input, configuration);
  MergeColor(input, configuration);
  MergeDuplex(input, configuration);
  const uint16_t heldSpec = GetU16(kSpecVersionField);
  // The two spec versions must be equal, so testing the held one covers both; 0x400 against 0x401
  // skips the three late groups.
  if (input.SpecVersion() == heldSpec && input.Size() >= kPublicSize && IsSpec40(heldSpec)) {
    MergeCollate(input, configuration);
    MergeFormName(input, configuration);
    MergeIcm(input, configuration);
  }
  return input.SpecVersion() == heldSpec && input.DriverVersion() == GetU16(kDriverVersionField) &&
                 input.Size() == kPublicSize && input.DriverExtra() == GetU16(kDriverExtra)
             ? 1
             : 0;
}

// Shows the pattern several groups share: a field whose bit is missing in the input or in the held
// record is passed over with 1, while a refused value gives 0 and leaves the record unchanged.
int32_t GDevMode::MergeOrientation(const GDevModeInput& input, GObjectBase*) {
  if (!HasBits(input.Fields(), kOrientationBit) || !HasFieldBits(kOrientationBit)) return 1;
  const int16_t orientation = input.Get16(kOrientation);
  if (orientation != kPortrait && orientation != kLandscape) return 0;
  Set16(kOrientation, orientation);
  return 1;
}

int32_t GDevMode::MergeResolution(const GDevModeInput& input, GObjectBase* configuration) {
  if (!HasBits(input.Fields(), kPrintQualityBit) || !HasFieldBits(kPrintQualityBit)) return 1;
  const bool hasY = input.SpecVersion() >= 0x30A;
  int16_t x = input.Get16(kPrintQuality);
  int16_t y = hasY ? input.Get16(kYResolution) : x;
  if (x < 0) {
    // The code goes in by value, so x can also receive the result: -4 is replaced by the pair of
    // the best resolution.
    if (ResolveQuality(x, configuration, &x, &y, nullptr) == 0) return 0;
  } else {
    if (!(HasBits(input.Fields(), kYResolutionBit) && HasFieldBits(kYResolutionBit) && hasY &&
          y > 0))
      y = x;
    GDriverContextBase* context = GetContext();
    if (context == nullptr) return 0;
    // An unsupported pair falls back on the square one: 600 x 1200 becomes 600 x 600 if the
    // printer has that, else the held pair stays.
    if (context->IsResolutionSupported(x, y) == 0) {
      if (context->IsResolutionSupported(x, x) == 0) return 0;
      y = x;
    }
  }
  Set16(kPrintQuality, x);
  Set16(kYResolution, y);
  return 1;
}

// Unlike orientation or copies, this group does not need the bit in the held record and sets it on
// success. An input that names a form but no paper clears the bit, and
// GPrinterDevMode::MergeFormName then lets the form decide.
int32_t GDevMode::MergePaperSize(const GDevModeInput& input, GObjectBase*) {
  const uint32_t fields = input.Fields();
  if (!HasBits(fields, kPaperSizeBit)) {
    if (HasBits(fields, kFormNameBit)) ClearFieldBits(kPaperSizeBit);
    return 1;
  }
  GDriverContextBase* context = GetContext();
  const int16_t code = input.Get16(kPaperSize);
  if (context == nullptr ||
      context->IsMediaAvailable(HeldAngle(), static_cast<uint16_t>(Get16(kPrintQuality)),
                                static_cast<uint16_t>(Get16(kYResolution)),
                                static_cast<uint16_t>(code)) != 1)
    return 0;
  Set16(kPaperSize, code);
  SetFieldBits(kPaperSizeBit);
  return 1;
}

int32_t GDevMode::MergeDefaultSource(const GDevModeInput& input, GObjectBase* configuration) {
  if (!HasBits(input.Fields(), kDefaultSourceBit) || !HasFieldBits(kDefaultSourceBit)) return 1;
  const int16_t source = input.Get16(kDefaultSource);
  if (CheckDefaultSource(source, configuration) == 0) return 0;
  // With assignments the accepted code 15 leaves the held source as it is.
  if (!HasFormAssignments(configuration)) Set16(kDefaultSource, source);
  return 1;
}

int32_t GDevMode::MergeCopies(const GDevModeInput& input, GObjectBase* configuration) {
  if (!HasBits(input.Fields(), kCopiesBit) || !HasFieldBits(kCopiesBit)) return 1;
  const int16_t copies = input.Get16(kCopies);
  if (!InRange(FindIn(configuration, AttributeId::kCopiesRange), copies)) return 0;
  Set16(kCopies, copies);
  return 1;
}

// The held method is set to 1 first, even when the input has no ICM bits, and rises above 1 when
// matching is available and a capability set allows it. Method and intent are judged apart, so a
// bad method does not keep a good intent out.
int32_t GDevMode::MergeIcm(const GDevModeInput& input, GObjectBase* configuration) {
  Set32(kICMMethod, 1);
  int32_t result = 1;
  const uint32_t fields = input.Fields();
  int16_t available = 0;
  if (HasBits(fields, kICMMethodBit) && HasFieldBits(kICMMethodBit) &&
      ReadValueIn(configuration, AttributeId::kColorMatching, &available) && available == 1) {
    const uint32_t method = input.Get32(kICMMethod);
    if (method < 1 || method > 4) {
      result = 0;
    } else {
      GObjectBase* set = FindIn(FindIn(configuration, AttributeId::kCapabilitySets),
                                AttributeId::kColorMatchingCapabilities);
      if (set != nullptr && set->IsKindOf(GCapabilities::kClassId))
        Set32(kICMMethod, FitIcmMethod(method, *static_cast<GCapabilities*>(set)));
    }
  }
  if (HasBits(fields, kICMIntentBit) && HasFieldBits(kICMIntentBit)) {
    const uint32_t intent = input.Get32(kICMIntent);
    if (intent >= 1 && intent <= 4) {
      Set32(kICMIntent, intent);
    } else {
      result = 0;
    }
  }
  return result;
}

int32_t GDevMode::MergeColor(const GDevModeInput& input, GObjectBase*) {
  if (!HasBits(input.Fields(), kColorBit) || !HasFieldBits(kColorBit)) return 1;
  const int16_t color = input.Get16(kColor);
  if (color != kMonochrome && color != kColour) return 0;
  Set16(kColor, color);
  return 1;
}

// A duplex outside the printer's binding range is skipped with 1, where a refused orientation or
// colour gives 0. The binding follows the held orientation, which MergeOrientation has already
// updated.
int32_t GDevMode::MergeDuplex(const GDevModeInput& input, GObjectBase* configuration) {
  if (!HasBits(input.Fields(), kDuplexBit) || !HasFieldBits(kDuplexBit)) return 1;
  const int16_t duplex = input.Get16(kDuplex);
  if (InRange(FindIn(configuration, AttributeId::kBindingRange),
              BindingOf(duplex, Get16(kOrientation))))
    Set16(kDuplex, duplex);
  return 1;
}

// Takes 0 or 1 without asking whether the printer collates; CollateToSettings asks that when the
// field is turned into a setting.
int32_t GDevMode::MergeCollate(const GDevModeInput& input, GObjectBase*) {
  if (!HasBits(input.Fields(), kCollateBit) || !HasFieldBits(kCollateBit)) return 1;
  const int16_t collate = input.Get16(kCollate);
  if (collate != 0 && collate != 1) return 0;
  Set16(kCollate, collate);
  return 1;
}

// Without a form list no name can be checked, so an input that brings one is refused;
// GPrinterDevMode has the merge that looks names up.
int32_t GDevMode::MergeFormName(const GDevModeInput& input, GObjectBase*) {
  return HasBits(input.Fields(), kFormNameBit) ? 0 : 1;
}
