// GTray: an input tray of a printer model's paper path, with the medium
// loaded in it.
//
// The tray owns its medium alone: copies copy it, SetMedia deletes the one it
// replaces. Capacity and level are sheet counts, -1 when the device does not
// report them; SetLevel accepts a count below the capacity or a percentage of
// a reported capacity (see there). The first and second values are kept and
// persisted for callers.
//
// Applied through the peripheral's ApplyTray. IsSame: same object, or same
// class ID and attribute ID, equal name, tray ID, values, capacity and level,
// display names that are IsSame, and media both absent or IsSame.
// Persisted form after the attribute level: version word 2, name, tray ID
// (int16), first value, second value, capacity, level, medium flag (int32
// each; 1 when a medium follows), the medium in the pointer form when the flag
// is 1, the display name in the pointer form. A stored version 1 has no
// display name (it restores empty); a stored version above 2 restores nothing
// past the attribute level.
#pragma once

#include <cstdint>
#include <memory>

#include "device/GAttributeBase.h"
#include "device/GDisplayString.h"
#include "device/GMedia.h"
#include "rw/RWCString.h"

class GTray : public GAttributeBase {
  G_DECLARE_COLLECTABLE(GTray)

 public:
  static constexpr RWClassID kClassId = ClassId::GTray;
  static constexpr uint32_t kTrayVersion = 2;

  // Empty name, tray ID 0, values 0, capacity and level -1, no medium,
  // attribute ID 0.
  GTray();
  GTray(const char* name, const int16_t& trayId, const int32_t& attributeId);
  // The tray takes ownership of `media` (null for none).
  GTray(const char* name, const int16_t& trayId, const int32_t& firstValue,
        const int32_t& secondValue, const int32_t& capacity, const int32_t& level, GMedia* media,
        const int32_t& attributeId);
  // The same with the display name's string-resource ID, default text and
  // module name.
  GTray(const char* name, const int16_t& trayId, const int32_t& firstValue,
        const int32_t& secondValue, const int32_t& capacity, const int32_t& level, GMedia* media,
        const int32_t& attributeId, const uint16_t& displayId, const char* displayText,
        const char* moduleName);
  // The copy owns a copy of the medium.
  GTray(const GTray& other);
  GTray& operator=(const GTray& other);
  ~GTray() override;

  const RWCString& GetName() const { return name_; }
  int16_t GetTrayID() const { return trayId_; }
  int32_t GetFirstValue() const { return firstValue_; }
  int32_t GetSecondValue() const { return secondValue_; }
  int32_t GetCapacity() const { return capacity_; }
  int32_t GetLevel() const { return level_; }
  // The medium the tray keeps, or null.
  GMedia* GetMedia() const { return media_.get(); }
  const GDisplayString& GetDisplayName() const { return displayName_; }

  // The setters return the value stored.
  int32_t SetFirstValue(const int32_t& value) { return firstValue_ = value; }
  int32_t SetSecondValue(const int32_t& value) { return secondValue_ = value; }
  int32_t SetCapacity(const int32_t& capacity) { return capacity_ = capacity; }
  // Not a percentage: accepted only when value < capacity, and the level
  // becomes value. A percentage: refused when the capacity is -1 or not above
  // 0 or the value is above 100; otherwise the level becomes capacity x value
  // / 100 (0 for 0). Returns 1 when accepted, 0 (level unchanged) when refused.
  int SetLevel(const int32_t& value, const int32_t& isPercent);
  // Deletes the medium held (unless it is `media` itself) and takes `media`.
  void SetMedia(GMedia* media);
  // The medium (the caller owns it now), or null; the tray holds none after.
  GMedia* TakeMedia() { return media_.release(); }
  void SetDisplayName(const GDisplayString& displayName) { displayName_ = displayName; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GAttributeBase::restoreGuts;
  using GAttributeBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;
  // The peripheral's ApplyTray(this); 0 for a null peripheral.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

 private:
  RWCString name_;
  int16_t trayId_ = 0;
  int32_t firstValue_ = 0;
  int32_t secondValue_ = 0;
  int32_t capacity_ = -1;
  int32_t level_ = -1;
  std::unique_ptr<GMedia> media_;
  GDisplayString displayName_;
};
