// The contract between zrui and a UI extension: the information block the
// host fills for each open sheet, the parameter block each page carries in
// its lParam, and the five functions an extension exports by name.
//
// Both sides include this header. The size fields hold the sizes of these
// records as built here (pointers of 8 bytes).
#pragma once

#include <cstdint>

#include "winui/WinPropertySheet.h"

class GAttributeComposite;
class GPeripheralBase;
class GUIDriverContext;
struct GUIExtensionInfo;

// Called by an extension's pages for every message after they handled it.
// 0, except for PSN_APPLY when the host could not store the settings: then
// PSNRET_INVALID_NOCHANGEPAGE, which the page answers the sheet with (after
// telling the person) so that the sheet stays open with their choices; the
// thread's last error then says why (ERROR_DISK_FULL: the disk is full).
using GUIExtensionHook = INT_PTR (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                     GUIExtensionInfo* info);

// Sheet kinds (sheetKind): the document sheet sets bits 0-1, the device sheet bit 2.
inline constexpr uint32_t kUISheetDocument = 3;
inline constexpr uint32_t kUISheetDevice = 4;
// Permission bits: the user may change nothing; settings are not written back
// (an advanced document sheet, a document sheet that cannot store, a device
// sheet opened with permission).
inline constexpr uint32_t kUIPermissionReadOnly = 1;
inline constexpr uint32_t kUIPermissionNoStore = 2;

struct GUIExtensionInfo {
  uint32_t size;
  GUIDriverContext* driverContext;
  // The composite the pages edit; an extension that restores defaults puts a
  // new one here and deletes the old one.
  GAttributeComposite* jobSettings;
  GPeripheralBase* printer;
  void* hostModule;
  uint32_t sheetKind;
  uint32_t permissions;
  GUIExtensionHook hostHook;
  uint16_t pageCount;
  // pageCount records; null on the counting call of UI_INITIALIZE.
  PROPSHEETPAGEW* pages;
  void* hostSheet;
  void* document;  // the extension's own, written by UI_INITIALIZE
  char16_t* modelName;
  char16_t* printerName;
  char16_t* portName;
};

// In each page's lParam; allocated and freed by the host.
struct GUIPageParameters {
  uint32_t size;
  HWND window;       // set by the host's hook at WM_INITDIALOG
  void* pageHandle;  // the property-sheet library's handle for the page
  GUIExtensionInfo* info;
  uint32_t created;   // 1 after PSPCB_CREATE
  uint32_t released;  // 1 after PSPCB_RELEASE
  void* page;         // the extension's page object
};

inline constexpr uint32_t kUIExtensionInterfaceVersion = 2;

// The exports.
using GUIInterfaceVersionFunction = uint32_t (*)();
// Counts (pages null) or counts and builds the extension's pages from the
// first page index; the number of pages.
using GUIInitializeFunction = int16_t (*)(GUIExtensionInfo* info, uint32_t firstPage);
using GUIInfoFunction = int16_t (*)(GUIExtensionInfo* info);
