// The colour options a job asks for per kind of object (0 text, 1 graphics,
// 2 images), read from settings for the ChromaWise filter and the back ends.
//
// GetChromaWiseSetting reads the job's own choice: column 0 (colour map) or
// column 1 (halftone) of the ChromaWise attribute (295).
//
// The attribute maps turn such a choice into what a device needs: an
// association list in the settings, keyed by value attributes (attribute ID
// 0), whose values are the device's numbers (value attributes) or its lines
// (string attributes). The colour-map map is 537, the halftone map 533; a
// back end may keep further maps of its own.
#pragma once

#include <cstdint>

#include "rw/RWCString.h"

class GCountedPtr;
class GObjectBase;

// The ChromaWise setting of `column` (0 colour map, 1 halftone) for object
// `kind` (0 text, 1 graphics, 2 images) in the settings' attribute 295, or
// 0xFFFF when there is none or the indexes are out of range.
uint16_t GetChromaWiseSetting(int32_t kind, int32_t column, GObjectBase* settings);
inline uint16_t GetTextColorMapSetting(GObjectBase* settings) {
  return GetChromaWiseSetting(0, 0, settings);
}
inline uint16_t GetGraphicsColorMapSetting(GObjectBase* settings) {
  return GetChromaWiseSetting(1, 0, settings);
}
inline uint16_t GetImageColorMapSetting(GObjectBase* settings) {
  return GetChromaWiseSetting(2, 0, settings);
}
inline uint16_t GetTextHalftoneSetting(GObjectBase* settings) {
  return GetChromaWiseSetting(0, 1, settings);
}
inline uint16_t GetGraphicsHalftoneSetting(GObjectBase* settings) {
  return GetChromaWiseSetting(1, 1, settings);
}
inline uint16_t GetImageHalftoneSetting(GObjectBase* settings) {
  return GetChromaWiseSetting(2, 1, settings);
}

// The value that the attribute map `mapId` (found depth-first in the
// settings `holder` shares) keeps for `key`; 0 when there is no settings
// object, no such map, no entry for the key, or the entry is not a value
// attribute.
int16_t GetAttributeMapValue(int32_t mapId, const GCountedPtr& holder, int32_t key);
// GetAttributeMapValue with the colour-map map (537) and the halftone map
// (533).
int16_t GetColorMapOption(const GCountedPtr& holder, int32_t key);
int16_t GetHalftoneOption(const GCountedPtr& holder, int32_t key);
// The string that the attribute map `mapId` keeps for `key`, found the same
// way; empty when there is none or the entry is not a string attribute.
RWCString GetAttributeMapString(int32_t mapId, const GCountedPtr& holder, int32_t key);
