// GSettingsAccess: the one road by which the UI extension reads and writes a
// setting. A small value object over one composite (the job settings, the
// device configuration, the UI-state composite or the default settings) that
// finds attributes by ID (depth-first, first match), checks their class,
// converts between the stored forms and what the controls show, refuses
// writes when made read-only, and logs every real change with the settings
// document so that the change can be undone and the rules see it.
//
// IDs of 0x40000000 and above are the extension's own UI values, kept in the
// UI-state composite (283); a write there creates the value on first use.
#pragma once

#include <cstdint>
#include <vector>

#include "rw/RWCString.h"
#include "rw/RWWString.h"

class GAttributeBase;
class GAttributeComposite;
class GEnumAttribute;
class GMedia;
class GObjectBase;
class GRangeAttribute;
class GSettingsDocument;
class GStringAttribute;
class GValueAttribute;

// A path of composite IDs from the job settings' root; every caller here
// records changes without one (null).
using GSettingsPath = std::vector<int32_t>;

class GSettingsAccess {
 public:
  // Class IDs the typed finders accept.
  static constexpr uint16_t kValueClass = 763;
  static constexpr uint16_t kRangeClass = 762;
  static constexpr uint16_t kStringClass = 776;
  static constexpr uint16_t kCompositeClass = 757;
  static constexpr uint16_t kEnumClass = 764;
  static constexpr uint16_t kMediaPoolClass = 1006;
  // The settings it reads (the media pool, the custom sizes and their paper
  // IDs, the UI-state composite) are named in device/GAttributeIds.h.

  // Read-write access over `composite`, logging with `document`.
  GSettingsAccess(GObjectBase* composite, GSettingsDocument* document);
  // Read-only when `readOnly` is nonzero: every write answers 0.
  GSettingsAccess(GObjectBase* composite, GSettingsDocument* document, int32_t readOnly);
  GSettingsAccess(const GSettingsAccess&) = default;
  GSettingsAccess& operator=(const GSettingsAccess&) = default;

  GObjectBase* GetComposite() const { return composite_; }
  int32_t IsReadOnly() const { return readOnly_; }

  int32_t Exists(const int32_t& id) const;
  GValueAttribute* FindValue(const int32_t& id) const;
  GRangeAttribute* FindRange(const int32_t& id) const;
  GStringAttribute* FindString(const int32_t& id) const;
  // A composite of class 757 or 764.
  GObjectBase* FindComposite(const int32_t& id) const;
  GEnumAttribute* FindEnum(const int32_t& id) const;
  GObjectBase* FindOfClass(const int32_t& id, uint16_t classId) const;
  // Moves into the composite (757 or 764) with that ID: 1, else 0 and
  // nothing changes.
  int32_t Descend(const int32_t& id);

  // Each answers 1, or 0 with the output at 0 or empty when the attribute is
  // missing or of another class.
  int32_t GetValue(const int32_t& id, int& out) const;
  int32_t GetString(const int32_t& id, RWWString& out) const;
  int32_t GetNarrowString(const int32_t& id, RWCString& out) const;
  int32_t GetMaximum(const int32_t& id, int16_t& out) const;
  int32_t GetMinimum(const int32_t& id, int16_t& out) const;
  int32_t GetStep(const int32_t& id, int16_t& out) const;
  int32_t GetRangeValue(const int32_t& id, int16_t& out) const;
  // The values of a list composite (children: value attributes with ID 0),
  // in order; 0 when a child is not a value (out keeps those before it) or
  // the composite is missing (out untouched). 189 answers GetMediaList.
  int32_t GetList(const int32_t& id, std::vector<int16_t>& out) const;
  // The paper IDs of the media pool at the job's orientation and resolution.
  int32_t GetMediaList(std::vector<int16_t>& out) const;

  // The setting was changed during the current user action.
  int32_t IsChanged(const int32_t& id) const;
  // Forwards to the document; 1.
  int32_t RecordChange(const GAttributeBase& old, const GSettingsPath* path);

  // Logged writes: 1 when the value is (now) stored, 0 when refused or
  // missing. An equal value logs nothing.
  int32_t SetValue(const int32_t& id, int16_t value);
  int32_t SetString(const int32_t& id, const RWWString& text);
  int32_t SetNarrowString(const int32_t& id, const RWCString& text);
  // Silent changes.
  int32_t AddValue(int16_t value, const int32_t& id);
  int32_t AddList(const int32_t& id, const std::vector<int16_t>& values);
  int32_t ReplaceById(const int32_t& id, const GObjectBase& attribute);
  // A deep copy (the caller owns it), or null.
  GObjectBase* CloneById(const int32_t& id) const;

  // The medium for a paper ID at the job's orientation and resolution, or at
  // the given ones; custom sizes (16384..17383) come from the document's
  // MakeCustomMedia. Null when there is none.
  GMedia* FindMedia(int16_t paperId) const;
  GMedia* FindMedia(int16_t paperId, int32_t orientation, int16_t resolution) const;
  GMedia* FindMedia(int16_t paperId, int32_t orientation, int16_t xResolution,
                    int16_t yResolution) const;
  // The custom paper sizes (the enumeration 276), or null.
  GEnumAttribute* FindMediaTypes() const;

 private:
  GObjectBase* composite_;
  GSettingsDocument* document_;
  int32_t readOnly_;
};

// The setting's value, 0 when it is absent or not a number: how the rules
// and controls read most settings.
int ReadSettingValue(const GSettingsAccess& access, int32_t id);
// The setting's narrow text, empty when it is absent.
RWCString ReadSettingText(const GSettingsAccess& access, int32_t id);
