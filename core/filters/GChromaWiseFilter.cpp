/*
 * Gives drawing commands the halftone and colour map that their own state lacks, chosen by whether
 * they draw graphics, images or text. The document start reads one selector per kind and column
 * from the state, and option_ records whether matching applies at all. PlayCommand then completes
 * each matching command's state with objects from Selector, which caches them under the same two
 * indices. That cache is emptied at page starts and ends and at both ends of the document.
 */
#include "filters/GChromaWiseFilter.h"

#include <memory>

#include "device/GAttributeIds.h"
#include "device/GChromaWiseAttribute.h"
#include "device/GState.h"
#include "filters/GPageFilterTransform.h"
#include "foundation/GChildSearch.h"
#include "graphics/GColorMap.h"
#include "graphics/GCommandBase.h"
#include "graphics/GCommandRecorder.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GHalftone.h"

G_DEFINE_COLLECTABLE(GChromaWiseFilter)

namespace {

constexpr uint32_t kVersion = 1;

// The object kind a drawing command of `classId` is matched as, or -1 for a
// command that gets no colour-matching objects.
int32_t KindOf(RWClassID classId) {
  // The kinds returned here also index selectors_ and made_, which have three rows, so a new kind
  // needs a new row; -1 must be turned away before any lookup.
  switch (classId) {
    case ClassId::GPathGraphic:
    case ClassId::GGraphicComposite:
    case ClassId::GStartScanLine:
      return GChromaWiseFilter::kGraphics;
    case ClassId::GRasterGraphic:
      return GChromaWiseFilter::kImages;
    case ClassId::GTextGraphic:
    case ClassId::GTextStringGraphic:
      return GChromaWiseFilter::kText;
    default:
      // The point-list primitives, 651 to 663.
      return classId >= 651 && classId <= 663 ? GChromaWiseFilter::kGraphics : -1;
  }
}

// Whether the tree under `state` holds a halftone and a colour map: one walk
// for both instead of a search for each. A direct child of either class is
// found by its own class; a child that looks inside is asked for each one
// not found yet.
void FindSelectors(const GState& state, bool* halftone, bool* colorMap) {
  const GCountedPtrVector& children = state.Children();
  for (uint32_t i = 0; i < children.Count() && !(*halftone && *colorMap); ++i) {
    GObjectBase* child = children.At(i).Get();
    const RWClassID classId = child->isA();
    if (classId == GHalftone::kClassId) *halftone = true;
    if (classId == GColorMap::kClassId) *colorMap = true;
    // A child that is itself a halftone can still be searched for a colour map, and the other way
    // round.
    if (!LooksInside(*child)) continue;
    if (!*halftone && child->FindByClassId(GHalftone::kClassId) != nullptr) *halftone = true;
    if (!*colorMap && child->FindByClassId(GColorMap::kClassId) != nullptr) *colorMap = true;
  }
}

}  // namespace

GChromaWiseFilter::GChromaWiseFilter() = default;

GChromaWiseFilter::GChromaWiseFilter(const RWCString& name, GState* state,
                                     GConfiguration* configuration, const int32_t& attributeId,
                                     const int16_t* option)
    : GPageFilter(name, state, configuration, attributeId),
      option_(option != nullptr ? *option : 0) {}

GChromaWiseFilter::~GChromaWiseFilter() = default;

// Four bytes for the version word and two for the option, which saveGuts casts to 16 bits to keep
// that width.
RWspace GChromaWiseFilter::binaryStoreSize() const { return GPageFilter::binaryStoreSize() + 6; }

void GChromaWiseFilter::saveGuts(RWvostream& stream) const {
  GPageFilter::saveGuts(stream);
  stream << kVersion << static_cast<int16_t>(option_);
}

void GChromaWiseFilter::restoreGuts(RWvistream& stream) {
  GPageFilter::restoreGuts(stream);
  // After a failed read or a refused version option_ keeps its former value; it is set only once
  // the whole value has been read.
  if (stream.fail() || !GReadVersion(stream, kVersion)) return;
  int16_t option = 0;
  stream >> option;
  if (!stream.fail()) option_ = option;
}

int GChromaWiseFilter::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPageFilter::IsKindOf(classId);
}

int16_t GChromaWiseFilter::PlayDocumentStart(GDocumentStart* command) {
  // Must come before the read: while settingsRead_ is nonzero, ReadChromaWiseSettings leaves at
  // once with option_ at 0, and the new document would get no matching.
  ClearSettingsRead();
  driver_ = command->GetDriver();
  ReadChromaWiseSettings(dynamic_cast<GState*>(command->GetAttachedObject()));
  if (option_ == 0) Disable();
  return 0;
}

int16_t GChromaWiseFilter::PlayDocumentEnd(GDocumentEnd*) { return ClearSettingsRead(); }

int16_t GChromaWiseFilter::PlayJobAbort(GJobAbort*) { return ClearSettingsRead(); }

int16_t GChromaWiseFilter::ClearSettingsRead() {
  settingsRead_ = 0;
  ForgetMade();
  return 0;
}

void GChromaWiseFilter::ForgetMade() {
  for (auto& kind : made_) {
    for (GCountedPtr& made : kind) made = nullptr;
  }
}

GAttributeBase* GChromaWiseFilter::Selector(int32_t kind, int32_t column) {
  GCountedPtr& slot = made_[kind][column];
  auto* held = static_cast<GAttributeBase*>(slot.Get());
  // A cached object is handed out again only if its changed mark has been cleared since, and the
  // mark is set anew so that it goes out as changed. If the mark is still set, or the slot is
  // empty, a new object is made from the selector and takes over the slot.
  if (held != nullptr && held->IsChanged() == 0) {
    held->MarkChanged();
    return held;
  }
  GAttributeBase* made = nullptr;
  if (column == kHalftoneColumn) {
    made = new GHalftone(selectors_[kind][column], 0);
  } else {
    made = new GColorMap(selectors_[kind][column], 0);
  }
  // The slot holds the reference; the caller gets a plain pointer.
  slot = made;
  return made;
}

int16_t GChromaWiseFilter::ReadChromaWiseSettings(GState* state) {
  // Cleared first, so that every early return below leaves the filter passing commands through
  // untouched.
  option_ = 0;
  ForgetMade();
  if (driver_ == nullptr || state == nullptr || settingsRead_ != 0) return 0;
  // Set before the colour class is tested, so an unsuitable printer counts as read too.
  settingsRead_ = 1;
  // Colour matching is for printers of colour class 0 (monochrome) or 1
  // (colour) only.
  const int16_t colorClass = driver_->GetColorClass();
  if (colorClass != 0 && colorClass != 1) return 0;
  option_ = 1;
  for (int32_t kind = 0; kind < 3; ++kind) {
    for (int32_t column = 0; column < 2; ++column) {
      selectors_[kind][column] = static_cast<int16_t>(GetChromaWiseSetting(kind, column, state));
    }
  }
  return 0;
}

GCommandBase* GChromaWiseFilter::PlayCommand(GCommandBase* command) {
  if (command == nullptr) return nullptr;
  const RWClassID classId = command->isA();
  if (classId == ClassId::GDocumentStart || classId == ClassId::GDocumentEnd) {
    const int16_t status = classId == ClassId::GDocumentStart
                               ? PlayDocumentStart(static_cast<GDocumentStart*>(command))
                               : PlayDocumentEnd(static_cast<GDocumentEnd*>(command));
    return CommandForStatus(status, command);
  }
  // Objects are shared within a page only; the first command after the boundary that needs one
  // gets a new one.
  if (classId == ClassId::GPageStart || classId == ClassId::GPageEnd) ForgetMade();
  const int32_t kind = KindOf(classId);
  if (option_ == 0 || kind < 0) return command;
  GState* bundle = AsState(command->GetAttachedObject());
  if (bundle == nullptr) return command;
  bool hasHalftone = false;
  bool hasColorMap = false;
  FindSelectors(*bundle, &hasHalftone, &hasColorMap);
  const bool needsHalftone = !hasHalftone;
  const bool needsColorMap = !hasColorMap;
  // Leaves a complete state alone, without taking it for change.
  if (!needsHalftone && !needsColorMap) return command;
  GState* owned = TakeStateForChange(*command);
  // No halftone or colour map anywhere in the bundle, so none among its
  // direct children: each goes in a slot of its own.
  if (needsHalftone) owned->AppendAttribute(Selector(kind, kHalftoneColumn));
  if (needsColorMap) owned->AppendAttribute(Selector(kind, kColorMapColumn));
  // The changed state has to be attached again for the command to carry the additions.
  command->Attach(owned);
  return command;
}
