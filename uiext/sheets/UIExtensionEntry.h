// The exports of zruiext: the five UI_* functions zrui's extension host
// binds by name, and DllMain.
#pragma once

#include <cstdint>

#include "ui/GUIExtensionInfo.h"
#include "win32/WinLoader.h"

#define ZR_UIEXT_ENTRY extern "C" __attribute__((visibility("default")))

// Keeps the module handle at process attach; TRUE for every reason.
ZR_UIEXT_ENTRY BOOL DllMain(HINSTANCE instance, DWORD reason, void* reserved);
// 2.
ZR_UIEXT_ENTRY uint32_t UI_INTERFACEVERSION();
// Each export and dialog procedure runs in the user interface's entry frame
// (ui/winnt40/UIEntryFrame.h): what is thrown inside ends as the call's
// failure with the thread's last error set, never in the host.

// What UI_DESTROY and UI_CONFIGTOSETTINGS answer when the call failed.
inline constexpr int16_t kUIExtensionCallFailed = -1;

// Counts (the block's pages null) or counts and builds the pages from index
// `firstPage`; the number of pages, 0 when the resource module cannot load
// or the build failed.
ZR_UIEXT_ENTRY int16_t UI_INITIALIZE(GUIExtensionInfo* info, uint32_t firstPage);
// Deletes this extension's page objects and the document, releases the
// resource module once; 0 (kUIExtensionCallFailed when that failed).
ZR_UIEXT_ENTRY int16_t UI_DESTROY(GUIExtensionInfo* info);
// Copies the installed options of the device configuration into the job
// settings; 0 (kUIExtensionCallFailed when that failed).
ZR_UIEXT_ENTRY int16_t UI_CONFIGTOSETTINGS(GUIExtensionInfo* info);
// Nothing; 0.
ZR_UIEXT_ENTRY int16_t UI_SETTINGSTOCONFIG(GUIExtensionInfo* info);

// The module handle DllMain kept.
HMODULE GetExtensionModuleInstance();
