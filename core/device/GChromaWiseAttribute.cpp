/*
 * Holds a table of six bytes and reads, changes, copies, compares and stores it. The table is
 * indexed column first, but the constructor arguments and the stored form run kind first, so both
 * have to swap the order. GetSetting and SetSetting pass their indexes through InRange before
 * touching the table. A restore fills a local table and copies it over only if the stream is still
 * good.
 */
#include "device/GChromaWiseAttribute.h"

#include <cstring>

#include "device/GAttributeIds.h"
#include "foundation/GStatusCodes.h"

G_DEFINE_COLLECTABLE(GChromaWiseAttribute)

GChromaWiseAttribute::GChromaWiseAttribute() { SetDefaults(0); }

GChromaWiseAttribute::GChromaWiseAttribute(const int32_t& attributeId)
    : GAttributeBase(attributeId) {
  SetDefaults(attributeId);
}

// The arguments come in pairs per kind and are regrouped per column: 15, 40, 21, 50, 31, 62 become
// the rows 15, 21, 31 and 40, 50, 62.
GChromaWiseAttribute::GChromaWiseAttribute(const int32_t& attributeId, uint8_t kind0Column0,
                                           uint8_t kind0Column1, uint8_t kind1Column0,
                                           uint8_t kind1Column1, uint8_t kind2Column0,
                                           uint8_t kind2Column1)
    : GAttributeBase(attributeId),
      settings_{{kind0Column0, kind1Column0, kind2Column0},
                {kind0Column1, kind1Column1, kind2Column1}} {}

GChromaWiseAttribute& GChromaWiseAttribute::operator=(const GChromaWiseAttribute& other) {
  if (this == &other) return *this;
  GAttributeBase::operator=(other);
  // CopySettings covers just the six bytes; the base assignment above handles the part
  // GAttributeBase keeps.
  CopySettings(other);
  return *this;
}

void GChromaWiseAttribute::SetDefaults(int32_t attributeId) {
  // The ID counts only during construction. Settings copied later into an object with another ID
  // keep their values.
  const uint8_t raise = attributeId == AttributeId::kTransparencyColorMatching ? 1 : 0;
  const uint8_t column0[kKinds] = {15, 21, 31};
  const uint8_t column1[kKinds] = {40, 50, 62};
  for (int32_t kind = 0; kind < kKinds; ++kind) {
    settings_[0][kind] = static_cast<uint8_t>(column0[kind] + raise);
    settings_[1][kind] = column1[kind];
  }
}

// The indexes are signed, so negative ones are refused too. Kind 2 with column 1 passes, but the
// same numbers swapped do not.
bool GChromaWiseAttribute::InRange(int32_t kind, int32_t column) {
  return kind >= 0 && kind < kKinds && column >= 0 && column < kColumns;
}

bool GChromaWiseAttribute::GetSetting(const int32_t& kind, const int32_t& column,
                                      uint8_t* value) const {
  // On failure the caller's variable keeps its old content, so the caller must test the result or
  // initialise it.
  if (!InRange(kind, column)) return false;
  *value = settings_[column][kind];
  return true;
}

bool GChromaWiseAttribute::SetSetting(const int32_t& kind, const int32_t& column,
                                      const uint8_t& value) {
  if (!InRange(kind, column)) return false;
  settings_[column][kind] = value;
  return true;
}

void GChromaWiseAttribute::CopySettings(const GChromaWiseAttribute& other) {
  if (this != &other) std::memcpy(settings_, other.settings_, sizeof(settings_));
}

bool GChromaWiseAttribute::HasSameSettings(const GChromaWiseAttribute& other) const {
  if (this == &other) return true;
  // Comparing raw memory works because the table is plain bytes with no padding between them.
  return other.isA() == isA() && std::memcmp(settings_, other.settings_, sizeof(settings_)) == 0;
}

RWspace GChromaWiseAttribute::binaryStoreSize() const {
  // 4 bytes for the version word and 2 for each of the six values, 16 in all.
  return GAttributeBase::binaryStoreSize() + 4 + 2 * kKinds * kColumns;
}

void GChromaWiseAttribute::saveGuts(RWvostream& stream) const {
  GAttributeBase::saveGuts(stream);
  stream << kVersion;
  for (int32_t kind = 0; kind < kKinds; ++kind) {
    for (int32_t column = 0; column < kColumns; ++column) {
      // Widened because the stored form uses 16 bits per value; writing the byte itself would
      // change the layout restoreGuts expects.
      stream << static_cast<int16_t>(settings_[column][kind]);
    }
  }
}

void GChromaWiseAttribute::restoreGuts(RWvistream& stream) {
  GAttributeBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  uint8_t settings[kColumns][kKinds] = {};
  for (int32_t kind = 0; kind < kKinds; ++kind) {
    for (int32_t column = 0; column < kColumns; ++column) {
      int16_t value = 0;
      stream >> value;
      // A stored 0x010F is kept as 0x0F, which is 15.
      settings[column][kind] = static_cast<uint8_t>(value & 0xFF);
    }
  }
  // A short or damaged stream leaves the current settings whole instead of half replaced.
  if (stream.good()) std::memcpy(settings_, settings, sizeof(settings_));
}

int GChromaWiseAttribute::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GAttributeBase::IsKindOf(classId);
}

int GChromaWiseAttribute::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  const auto* chromaWise = dynamic_cast<const GChromaWiseAttribute*>(&other);
  return chromaWise != nullptr && IsSameClassAndId(*this, other) && HasSameSettings(*chromaWise);
}

int16_t GChromaWiseAttribute::ApplyTo(GPeripheralBase*) { return Status::kSuccess; }
