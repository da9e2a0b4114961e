// GDisplayString and GDisplayStringAttribute: text shown to the user, given by
// a string-resource ID, a default text and the name of the module that holds
// the resource. The user interface resolves it through its string loader.
//
// GDisplayString is a plain persistable value (not an attribute). IsSame: same
// object, or same class ID and id with equal resource ID, default text and
// module name. Persisted form after the root level: version word 1, module
// name, default text (each an unsigned 32-bit length and the bytes), resource
// ID (unsigned 16-bit).
//
// GDisplayStringAttribute embeds one GDisplayString and only carries it: its
// ApplyTo calls nothing and returns 0. IsSame: same object, or same class ID
// and attribute ID with embedded display strings that are IsSame. Persisted
// form after the attribute level: version word 1, the embedded display string
// in the pointer form (restored into the embedded object; a stored nil or an
// object of another class fails the stream).
#pragma once

#include <cstdint>

#include "device/GAttributeBase.h"
#include "rw/RWCString.h"

class GDisplayString : public GObjectBase {
  G_DECLARE_COLLECTABLE(GDisplayString)

 public:
  static constexpr RWClassID kClassId = ClassId::GDisplayString;

  // Resource ID 0, empty texts.
  GDisplayString() = default;
  // A null text or module name becomes empty.
  GDisplayString(const uint16_t& resourceId, const char* defaultText, const char* moduleName);
  // Copy and assignment copy id, serial and all three values.
  GDisplayString(const GDisplayString& other) = default;
  GDisplayString& operator=(const GDisplayString& other) = default;
  ~GDisplayString() override;

  void SetResourceId(const uint16_t& resourceId) { resourceId_ = resourceId; }
  void SetText(const RWCString& text) { text_ = text; }
  void SetModuleName(const RWCString& moduleName) { moduleName_ = moduleName; }
  uint16_t GetResourceId() const { return resourceId_; }
  const RWCString& GetText() const { return text_; }
  const RWCString& GetModuleName() const { return moduleName_; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;

 private:
  uint16_t resourceId_ = 0;
  RWCString text_;
  RWCString moduleName_;
};

class GDisplayStringAttribute : public GAttributeBase {
  G_DECLARE_COLLECTABLE(GDisplayStringAttribute)

 public:
  static constexpr RWClassID kClassId = ClassId::GDisplayStringAttribute;

  // Attribute ID 0 and an empty display string.
  GDisplayStringAttribute() = default;
  GDisplayStringAttribute(const int32_t& attributeId, const uint16_t& resourceId,
                          const char* defaultText, const char* moduleName);
  // Attribute ID 0.
  GDisplayStringAttribute(const uint16_t& resourceId, const char* defaultText,
                          const char* moduleName);

  // Assigns the embedded value.
  void SetDisplayString(const GDisplayString& displayString) { displayString_ = displayString; }
  // The embedded value; valid as long as this attribute.
  GDisplayString* GetDisplayString() { return &displayString_; }
  const GDisplayString* GetDisplayString() const { return &displayString_; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GAttributeBase::restoreGuts;
  using GAttributeBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;
  // Calls nothing; 0.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

 private:
  GDisplayString displayString_;
};
