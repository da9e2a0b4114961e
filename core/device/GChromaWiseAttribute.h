// GChromaWiseAttribute: the ChromaWise colour-matching settings, two small
// numbers (columns 0 and 1) for each of the three object kinds of the
// ChromaWise filter. It travels under attribute ID 295 (AttributeId::
// kChromaWise), where the filter reads it at the start of a job and the back
// ends and the user-interface extension read and change it. It carries values
// only: applying it to a peripheral does nothing.
//
// Defaults for an attribute ID (kind: column 0, column 1): 0: 15, 40;
// 1: 21, 50; 2: 31, 62; with attribute ID 227 each column 0 is one higher
// (16, 22, 32). The default constructor (used by the factory before a
// restore) takes the defaults of attribute ID 0.
//
// IsSame: same object, or same class, attribute ID and six values;
// HasSameSettings leaves the attribute IDs out. The changed flag takes no part.
// Persisted form after the attribute level: version word 1, then for kinds 0,
// 1, 2 in turn column 0 and column 1, each as a signed 16-bit number; a
// restore keeps the low 8 bits.
#pragma once

#include <cstdint>

#include "device/GAttributeBase.h"
#include "device/GAttributeIds.h"

class GChromaWiseAttribute : public GAttributeBase {
  G_DECLARE_COLLECTABLE(GChromaWiseAttribute)

 public:
  static constexpr RWClassID kClassId = ClassId::GChromaWiseAttribute;
  static constexpr int32_t kKinds = 3;
  static constexpr int32_t kColumns = 2;

  GChromaWiseAttribute();
  // The defaults for `attributeId`.
  explicit GChromaWiseAttribute(const int32_t& attributeId);
  GChromaWiseAttribute(const int32_t& attributeId, uint8_t kind0Column0, uint8_t kind0Column1,
                       uint8_t kind1Column0, uint8_t kind1Column1, uint8_t kind2Column0,
                       uint8_t kind2Column1);
  GChromaWiseAttribute(const GChromaWiseAttribute& other) = default;
  GChromaWiseAttribute& operator=(const GChromaWiseAttribute& other);

  // False, and nothing read or stored, for a kind outside 0 to 2 or a column
  // outside 0 to 1.
  bool GetSetting(const int32_t& kind, const int32_t& column, uint8_t* value) const;
  bool SetSetting(const int32_t& kind, const int32_t& column, const uint8_t& value);
  // Takes the six values of `other` (the attribute ID stays).
  void CopySettings(const GChromaWiseAttribute& other);
  // Same object, or same class and six values.
  bool HasSameSettings(const GChromaWiseAttribute& other) const;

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
  void SetDefaults(int32_t attributeId);
  static bool InRange(int32_t kind, int32_t column);

  // settings_[column][kind]: column 0 of kinds 0, 1, 2, then column 1.
  uint8_t settings_[kColumns][kKinds] = {};
};
