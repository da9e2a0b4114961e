// Setting adapters: what stands between a dialog control and the settings.
// An adapter knows which setting (or settings) a control shows, turns them
// into the one value the control displays, writes the control's choice back
// and tells the control whether it is shown, greyed or hidden. Controls never
// touch attributes themselves; a control owns its adapter.
#pragma once

#include <cstdint>

class GSettingsDocument;

// Lock states an adapter reports and every control applies.
inline constexpr int16_t kLockShown = 0;
inline constexpr int16_t kLockGreyed = 1;
inline constexpr int16_t kLockHidden = 2;

class GSettingAdapterBase {
 public:
  explicit GSettingAdapterBase(GSettingsDocument* document);
  virtual ~GSettingAdapterBase();
  GSettingAdapterBase(const GSettingAdapterBase&) = delete;
  GSettingAdapterBase& operator=(const GSettingAdapterBase&) = delete;

  // kLockShown here.
  virtual int16_t GetLockState();
  // The document's read-only state (the sheet's permissions masked with 3);
  // a control disables every item while bit 0 is set.
  virtual int32_t IsReadOnly();

  GSettingsDocument* GetDocument() const { return document_; }
  // The 16-bit value of a job setting, 0 when absent.
  int16_t GetSettingValue(const int32_t& id) const;

 protected:
  GSettingsDocument* document_;
};

// An adapter over one job setting, by attribute ID.
class GNamedSettingAdapter : public GSettingAdapterBase {
 public:
  GNamedSettingAdapter(GSettingsDocument* document, const int32_t& id);

  // The access object's SetValue: 1 when stored, 0 when the setting is
  // absent (nothing is created) or the sheet is read-only.
  virtual int32_t SetValue(int16_t value);
  // The setting was changed during the current user action.
  virtual int32_t IsChanged();
  // The setting's value, 0 when absent.
  virtual int16_t GetValue();

  int32_t GetId() const { return id_; }

 protected:
  int32_t id_;
};
