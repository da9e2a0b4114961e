/*
 * Supplies the constructor, destructor and kind test of the printer-language interface, leaving
 * construction to the peripheral composite and adding one class ID to the kinds it answers.
 */
#include "device/GPdlDevice.h"

GPdlDevice::GPdlDevice(const RWCString& name, GState* state, GConfiguration* configuration,
                       const int32_t& attributeId, int32_t addOnListId, int32_t addOnKind,
                       int32_t addOnMode)
    : GPeripheralComposite(name, state, configuration, attributeId, addOnListId, addOnKind,
                           addOnMode) {}

GPdlDevice::~GPdlDevice() = default;

int GPdlDevice::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPeripheralComposite::IsKindOf(classId);
}
