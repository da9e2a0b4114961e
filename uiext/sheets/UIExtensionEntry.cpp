// The UI extension's exports: page counting and building, tear-down, and the
// copy of the installed options.
#include "uiext/sheets/UIExtensionEntry.h"

#include <map>
#include <vector>

#include "device/GDriverContextBase.h"
#include "device/GUIDriverContext.h"
#include "ui/winnt40/UIEntryFrame.h"
#include "uiext/framework/GConfigToSettings.h"
#include "uiext/framework/GPropertyPage.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/sheets/GSheetPages.h"
#include "uiext/sheets/GSheetRules.h"

namespace {

HMODULE gInstance = nullptr;

// The building calls each block has made, each holding one load of the
// resource module until UI_DESTROY gives it back: a block destroyed twice,
// or never built, releases nothing it does not hold.
std::map<const GUIExtensionInfo*, int32_t>& BuildingCalls() {
  static std::map<const GUIExtensionInfo*, int32_t> calls;
  return calls;
}

GDriverContextBase* ContextOf(const GUIExtensionInfo& info) {
  return info.driverContext == nullptr ? nullptr
                                       : static_cast<GDriverContextBase*>(info.driverContext);
}

int16_t BuildPages(GUIExtensionInfo* info, uint32_t firstPage) {
  GDriverContextBase* context = ContextOf(*info);
  const GSheetModel model = SheetModelOf(context);
  const int16_t count = CountSheetPages(info->sheetKind, model);
  if (info->pages == nullptr) return count;
  // A host that counted fewer pages than these gets none written past its
  // array: it then destroys this extension.
  if (firstPage + static_cast<uint32_t>(count) > info->pageCount) return count;

  if (GetOwnModule() == nullptr) SetOwnModule(gInstance);
  const RWWString path = context != nullptr ? context->GetConfigurationString() : RWWString();
  // A module that does not load is not held: no pages, and nothing for
  // UI_DESTROY to give back.
  if (!LoadResourceModule(path)) return 0;
  ++BuildingCalls()[info];

  auto* document = new GSettingsDocument(*info);
  info->document = document;
  const std::vector<GPropertyPage*> pages = BuildSheetPages(
      info->sheetKind, model, GetResourceModule(), document, &info->pages[firstPage]);
  if (!pages.empty()) RegisterConstraintRules(document, pages);
  return count;
}

void DestroyPages(GUIExtensionInfo* info) {
  HMODULE resources = GetResourceModule();
  if (info->pages != nullptr && resources != nullptr) {
    for (uint16_t index = 0; index < info->pageCount; ++index) {
      PROPSHEETPAGEW& page = info->pages[index];
      if (page.hInstance != resources || page.lParam == 0) continue;
      auto* parameters = reinterpret_cast<GUIPageParameters*>(page.lParam);
      delete static_cast<GPropertyPageBase*>(parameters->page);
      parameters->page = nullptr;
    }
  }
  delete static_cast<GSettingsDocument*>(info->document);
  info->document = nullptr;
  auto found = BuildingCalls().find(info);
  if (found == BuildingCalls().end()) return;
  for (int32_t call = 0; call < found->second; ++call) FreeResourceModule();
  BuildingCalls().erase(found);
}

}  // namespace

HMODULE GetExtensionModuleInstance() { return gInstance; }

ZR_UIEXT_ENTRY BOOL DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) gInstance = instance;
  return TRUE;
}

ZR_UIEXT_ENTRY uint32_t UI_INTERFACEVERSION() { return kUIExtensionInterfaceVersion; }

// A build that throws (out of memory, say) answers no pages; UI_DESTROY
// takes back what was made.
ZR_UIEXT_ENTRY int16_t UI_INITIALIZE(GUIExtensionInfo* info, uint32_t firstPage) {
  return RunUIEntryPoint<int16_t>(
      0, [&]() -> int16_t { return info != nullptr ? BuildPages(info, firstPage) : 0; });
}

ZR_UIEXT_ENTRY int16_t UI_DESTROY(GUIExtensionInfo* info) {
  return RunUIEntryPoint<int16_t>(kUIExtensionCallFailed, [&]() -> int16_t {
    if (info != nullptr) DestroyPages(info);
    return 0;
  });
}

ZR_UIEXT_ENTRY int16_t UI_CONFIGTOSETTINGS(GUIExtensionInfo* info) {
  return RunUIEntryPoint<int16_t>(kUIExtensionCallFailed, [&]() -> int16_t {
    if (info != nullptr) ConfigToSettings(info);
    return 0;
  });
}

ZR_UIEXT_ENTRY int16_t UI_SETTINGSTOCONFIG(GUIExtensionInfo*) { return 0; }
