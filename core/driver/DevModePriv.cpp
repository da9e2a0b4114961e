/*
 * Finds, reads and writes settings held in attribute containers, for callers that know a setting
 * by its ID. Lookups feed the typed readers and writers, which report an unsuitable attribute by
 * returning false. Writers mark an attribute as changed only when its stored content really
 * differs.
 */
#include "driver/DevModePriv.h"

#include <memory>

#include "device/GAttributeValue.h"
#include "device/GRangeAttribute.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GCountedPtr.h"
#include "foundation/GObjectBase.h"

namespace DevModePriv {

GObjectBase* FindIn(GObjectBase* holder, int32_t id) {
  return holder != nullptr ? holder->FindById(id) : nullptr;
}

bool ReadValueIn(GObjectBase* holder, int32_t id, int16_t* value) {
  return ReadValue16(FindIn(holder, id), value);
}

// True means the attribute could be written, not that it changed: writing 3 over 3 returns true
// and sets no mark.
bool WriteValue(GObjectBase* attribute, int16_t value) {
  int16_t old = 0;
  if (!ReadValue16(attribute, &old)) return false;
  SetIntegerValue(attribute, value);
  // The value is read back, so the mark depends on what was actually stored and not on the
  // argument.
  int16_t now = 0;
  ReadValue16(attribute, &now);
  if (now != old) static_cast<GAttributeBase*>(attribute)->MarkChanged();
  return true;
}

bool WriteValueIn(GObjectBase* holder, int32_t id, int16_t value) {
  return WriteValue(FindIn(holder, id), value);
}

bool ReadString(const GObjectBase* attribute, RWCString* text) {
  // The class check is what makes the static_cast below valid; on false, text keeps its content.
  if (attribute == nullptr || !attribute->IsKindOf(GStringAttribute::kClassId)) return false;
  *text = static_cast<const GStringAttribute*>(attribute)->GetValue();
  return true;
}

bool WriteString(GObjectBase* attribute, const RWCString& text) {
  if (attribute == nullptr || !attribute->IsKindOf(GStringAttribute::kClassId)) return false;
  auto* string = static_cast<GStringAttribute*>(attribute);
  if (string->GetValue() == text) return true;
  string->SetValue(text);
  string->MarkChanged();
  return true;
}

// Collects the children into a vector of plain pointers, skipping null entries; the iterator is
// freed on return, the children are not. A null list gives an empty vector.
std::vector<GObjectBase*> ChildrenOf(GObjectBase* list) {
  std::vector<GObjectBase*> children;
  if (list == nullptr) return children;
  const std::unique_ptr<GIteratorBase> iterator(list->CreateIterator());
  if (iterator == nullptr) return children;
  while (iterator->Advance()) {
    if (GObjectBase* child = iterator->Current()) children.push_back(child);
  }
  return children;
}

bool InRange(GObjectBase* range, int16_t value) {
  // A missing or non-range attribute counts as out of range, not as unlimited.
  if (range == nullptr || !range->IsKindOf(GRangeAttribute::kClassId)) return false;
  return static_cast<GRangeAttribute*>(range)->IsInRange(value) != 0;
}

}  // namespace DevModePriv
