// The UI extension's exports: page counting and building, tear-down, and the
// copy of the installed options.
#include "uiext/UIExtensionEntry.h"

#include <map>
#include <vector>

#include "device/GDriverContextBase.h"
#include "device/GUIDriverContext.h"
#include "ui/winnt40/UIEntryFrame.h"
#include "uiext/GConfigToSettings.h"
#include "uiext/GPageSet.h"
#include "uiext/GPropertyPage.h"
#include "uiext/GSettingsDocument.h"
#include "uiext/GSheetRules.h"
#include "uiext/GUIUtilities.h"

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

struct GPageCount {
  int16_t count = 0;
  int32_t color = 0;
  int32_t languageClass = 0;
};

GPageCount CountPages(const GUIExtensionInfo& info) {
  GPageCount pages;
  GDriverContextBase* context = ContextOf(info);
  if (context != nullptr) {
    pages.languageClass = LanguageClassOf(context->GetPdlDevice());
    pages.color = context->GetCachedConfigurationValue() == 1;
  }
  if ((info.sheetKind & kUISheetDocument) != 0) {
    pages.count = 5;
    if (pages.color) ++pages.count;
    if (pages.languageClass == kLanguagePostScript) ++pages.count;
  }
  if ((info.sheetKind & kUISheetDevice) != 0) pages.count += 2;
  return pages;
}

int16_t BuildPages(GUIExtensionInfo* info, uint32_t firstPage) {
  const GPageCount pages = CountPages(*info);
  if (info->pages == nullptr) return pages.count;
  // A host that counted fewer pages than these gets none written past its
  // array: it then destroys this extension.
  if (firstPage + static_cast<uint32_t>(pages.count) > info->pageCount) return pages.count;

  if (GetOwnModule() == nullptr) SetOwnModule(gInstance);
  GDriverContextBase* context = ContextOf(*info);
  const RWWString path = context != nullptr ? context->GetConfigurationString() : RWWString();
  // A module that does not load is not held: no pages, and nothing for
  // UI_DESTROY to give back.
  if (!LoadResourceModule(path)) return 0;
  ++BuildingCalls()[info];

  auto* document = new GSettingsDocument(*info);
  info->document = document;

  GPageBuildContext build;
  build.resources = GetResourceModule();
  build.document = document;
  build.languageClass = pages.languageClass;
  uint32_t index = firstPage;
  auto next = [&]() {
    build.page = &info->pages[index++];
    return build;
  };
  std::vector<GPropertyPage*> built;
  if ((info->sheetKind & kUISheetDocument) != 0) {
    built.push_back(BuildFinishingPage(next()));
    BuildEffectsPage(next());
    BuildPaperPage(next());
    BuildDestinationPage(next());
    if (pages.languageClass == kLanguagePostScript) BuildPostScriptPage(next());
    BuildBasicsPage(next());
    if (pages.color) BuildColorPage(next());
  }
  if ((info->sheetKind & kUISheetDevice) != 0) {
    BuildTrayPage(next());
    BuildDevicePage(next());
  }
  if (pages.count > 0) RegisterConstraintRules(document, built);
  return pages.count;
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
