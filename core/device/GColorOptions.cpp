/*
 * Looks up colour choices in a tree of settings, and the device values they map to.
 * GetChromaWiseSetting reads its attribute directly, while the map getters share FindMapEntry and
 * then cast the entry to the type they expect. A step that finds nothing leads to the getter's
 * fallback value, not to an error.
 */
#include "device/GColorOptions.h"

#include "device/GAttributeIds.h"
#include "device/GChromaWiseAttribute.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GCountedPtr.h"
#include "foundation/MPersistentComposite.h"

namespace {

// Cannot be mistaken for a real setting, because those are single bytes from 0 to 255.
constexpr uint16_t kNoSetting = 0xFFFF;

// The entry the map `mapId` of the settings keeps for `key`, or null.
GObjectBase* FindMapEntry(int32_t mapId, const GCountedPtr& holder, int32_t key) {
  if (holder.IsEmpty()) return nullptr;
  auto* map = dynamic_cast<MAssociationList*>(holder->FindById(mapId));
  if (map == nullptr) return nullptr;
  // The map is searched by an equal key object. The key is narrowed to 16 bits, so 65537 looks up
  // the same entry as 1.
  const GValueAttribute lookup(static_cast<int16_t>(key), 0);
  return map->FindValue(lookup);
}

}  // namespace

uint16_t GetChromaWiseSetting(int32_t kind, int32_t column, GObjectBase* settings) {
  auto* chroma = dynamic_cast<GChromaWiseAttribute*>(
      settings != nullptr ? settings->FindById(AttributeId::kChromaWise) : nullptr);
  uint8_t value = 0;
  if (chroma == nullptr || !chroma->GetSetting(kind, column, &value)) return kNoSetting;
  return value;
}

int16_t GetAttributeMapValue(int32_t mapId, const GCountedPtr& holder, int32_t key) {
  const auto* value = dynamic_cast<const GValueAttribute*>(FindMapEntry(mapId, holder, key));
  // A result of 0 can also be a stored 0; callers cannot tell the two apart.
  return value != nullptr ? value->GetValue() : int16_t{0};
}

int16_t GetColorMapOption(const GCountedPtr& holder, int32_t key) {
  return GetAttributeMapValue(AttributeId::kColorMapMapping, holder, key);
}

int16_t GetHalftoneOption(const GCountedPtr& holder, int32_t key) {
  return GetAttributeMapValue(AttributeId::kHalftoneMapping, holder, key);
}

RWCString GetAttributeMapString(int32_t mapId, const GCountedPtr& holder, int32_t key) {
  const auto* text = dynamic_cast<const GStringAttribute*>(FindMapEntry(mapId, holder, key));
  return text != nullptr ? text->GetValue() : RWCString();
}
