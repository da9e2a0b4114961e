// The UI extension's exports.
#include "uiext/UIExtensionEntry.h"

namespace {

HMODULE gInstance = nullptr;

}  // namespace

HMODULE GetExtensionModuleInstance() { return gInstance; }

ZR_UIEXT_ENTRY BOOL DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) gInstance = instance;
  return TRUE;
}

ZR_UIEXT_ENTRY uint32_t UI_INTERFACEVERSION() { return kUIExtensionInterfaceVersion; }

ZR_UIEXT_ENTRY int16_t UI_INITIALIZE(GUIExtensionInfo*, uint32_t) { return 0; }

ZR_UIEXT_ENTRY int16_t UI_DESTROY(GUIExtensionInfo*) { return 0; }

ZR_UIEXT_ENTRY int16_t UI_CONFIGTOSETTINGS(GUIExtensionInfo*) { return 0; }

ZR_UIEXT_ENTRY int16_t UI_SETTINGSTOCONFIG(GUIExtensionInfo*) { return 0; }
