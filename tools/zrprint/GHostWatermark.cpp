/*
 * Edits the settings tree in place, so that a named watermark entry and the job options' choice of
 * it agree. AddHostWatermark checks for the job options, reaches or creates the containers through
 * CompositeIn, drops an earlier entry found by EntryNamed, then builds the new entry and the
 * choice. The two are tied by kHostWatermarkName, stored in both.
 */
#include "zrprint/GHostWatermark.h"

#include <memory>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GCountedPtr.h"
#include "zrprint/GPrintOptions.h"

namespace {

// Accepts null, so a FindById result can be passed in unchecked.
GAttributeComposite* AsComposite(GObjectBase* object) {
  return object != nullptr && object->IsKindOf(GAttributeComposite::kClassId)
             ? static_cast<GAttributeComposite*>(object)
             : nullptr;
}

// The composite `id` inside `parent`, added empty when missing.
GAttributeComposite* CompositeIn(GObjectBase* parent, int32_t id) {
  if (GAttributeComposite* found = AsComposite(parent->FindById(id))) return found;
  // It goes before the new composite is added, so that the two do not share the id.
  delete parent->RemoveChildById(id);  // something of another kind
  auto* added = new GAttributeComposite(id);
  parent->AddChild(added);
  return added;
}

// The list entry named `name`, or null.
GObjectBase* EntryNamed(GObjectBase* list, const char* name) {
  std::unique_ptr<GIteratorBase> entries(list->CreateIterator());
  while (entries != nullptr && entries->Advance()) {
    GObjectBase* entry = entries->Current();
    GObjectBase* entryName = entry->FindById(AttributeId::kWatermarkName);
    // The kind check guards the cast; an entry without a string name is passed over.
    if (entryName != nullptr && entryName->IsKindOf(GStringAttribute::kClassId) &&
        static_cast<GStringAttribute*>(entryName)->GetValue() == RWCString(name))
      return entry;
  }
  return nullptr;
}

}  // namespace

bool AddHostWatermark(GAttributeBase* settings, const GPrintOptions& options,
                      const std::string& face) {
  using namespace AttributeId;
  GObjectBase* jobOptions = settings != nullptr ? settings->FindById(kJobOptions) : nullptr;
  // Tested before anything is created or removed, so a false return leaves the settings as they
  // were.
  if (jobOptions == nullptr) return false;

  GAttributeComposite* list =
      CompositeIn(CompositeIn(settings, kWatermarkSettings), kWatermarkList);
  // Removed before the new entry is added, so a second call replaces the first call's entry
  // instead of adding a duplicate name.
  if (GObjectBase* old = EntryNamed(list, kHostWatermarkName)) delete list->RemoveChild(old);
  auto* entry = new GAttributeComposite(0);
  entry->AddChild(new GStringAttribute(kHostWatermarkName, kWatermarkName));
  entry->AddChild(new GStringAttribute(options.watermark.c_str(), kWatermarkText));
  entry->AddChild(new GStringAttribute(face.c_str(), kWatermarkFace));
  entry->AddChild(new GValueAttribute(int16_t{1}, kWatermarkCharSet));
  entry->AddChild(new GValueAttribute(int16_t{0}, kWatermarkStyle));
  entry->AddChild(new GValueAttribute(kHostWatermarkPoints, kWatermarkPoints));
  entry->AddChild(new GValueAttribute(int16_t{0}, kWatermarkCharWidth));
  entry->AddChild(new GValueAttribute(kHostWatermarkAngleMode, kWatermarkAngleMode));
  entry->AddChild(new GValueAttribute(int16_t{0}, kWatermarkAngle));
  entry->AddChild(new GValueAttribute(int16_t{0}, kWatermarkRed));
  entry->AddChild(new GValueAttribute(int16_t{0}, kWatermarkGreen));
  entry->AddChild(new GValueAttribute(int16_t{0}, kWatermarkBlue));
  entry->AddChild(new GValueAttribute(kHostWatermarkLevel, kWatermarkLevel));
  list->AddChild(entry);

  GAttributeComposite* choice = CompositeIn(jobOptions, kWatermarkChoice);
  // Emptied first, so that values of an earlier choice do not stay beside the three added below.
  choice->Clear();
  const int16_t firstPageOnly = options.watermarkFirstPage ? 1 : 0;
  choice->AddChild(new GValueAttribute(firstPageOnly, kWatermarkFirstPageOnly));
  choice->AddChild(new GValueAttribute(int16_t{0}, kWatermarkDisabled));
  choice->AddChild(new GStringAttribute(kHostWatermarkName, kWatermarkChoiceName));
  return true;
}
