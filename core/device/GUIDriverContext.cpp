/*
 * Gives the user interface a driver context without a graphics device. Resetting cached state goes
 * straight to the base class, and the reserved-character question is passed to the
 * printer-language back end when there is one.
 */
#include "device/GUIDriverContext.h"

#include "device/GPdlDevice.h"

GUIDriverContext::GUIDriverContext() = default;

GUIDriverContext::~GUIDriverContext() = default;

GCommandRecorder* GUIDriverContext::GetDevice() { return nullptr; }

GUIDriverContext* GUIDriverContext::GetUIDriverContext() { return this; }

void GUIDriverContext::ResetCachedState(const GPrinterQueueBase& identifier) {
  GDriverContextBase::ResetCachedState(identifier);
}

void GUIDriverContext::ReleaseJobResources() {}

int GUIDriverContext::HasReservedCharacter(const RWCString& text) {
  GPdlDevice* backEnd = GetPdlDevice();
  return backEnd != nullptr ? backEnd->HasReservedCharacter(text) : 0;
}
