/*
 * Binds the extension libraries a printer model names and carries a property sheet through them.
 * NewSheetRecord gathers the settings, StartSheet wraps them in an information block and has the
 * extensions build pages, and EndSheet takes both down again. The static callbacks have no object
 * of their own: they go from a page's lParam to its GUIPageParameters, and reach the sheet record
 * through the information block's hostSheet. A record must pass through EndSheet before
 * DeleteSheetRecord, which does not free the block.
 */
#include "ui/GUIExtensionHost.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GOSFactory.h"
#include "device/GStringAttribute.h"
#include "device/GUIDriverContext.h"
#include "device/GValueAttribute.h"
#include "driver/GNTDriverBase.h"
#include "foundation/GCountedPtr.h"
#include "foundation/GPortRegistry.h"

namespace {

constexpr int32_t kExtensionNamesId = 63;
constexpr uint32_t kStatusProviderCapability = 0x10000;

// The extension names of attribute 63: a string, or a list of strings.
std::vector<RWWString> ExtensionNames(GAttributeBase* settings) {
  std::vector<RWWString> names;
  if (settings == nullptr) return names;
  GObjectBase* found = settings->FindById(kExtensionNamesId);
  if (found == nullptr) return names;
  // Null objects, attributes of another class and empty strings are skipped, so a malformed entry
  // costs only itself.
  const auto add = [&](GObjectBase* object) {
    if (object != nullptr && object->IsKindOf(GStringAttribute::kClassId)) {
      const RWCString& value = static_cast<GStringAttribute*>(object)->GetValue();
      // Narrow names are widened unit by unit.
      std::u16string wide;
      // The cast to unsigned char prevents sign extension: the byte 0xE9 becomes 0x00E9, where a
      // signed char would give 0xFFE9.
      for (size_t i = 0; i < value.length(); ++i)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(value.data()[i])));
      if (!wide.empty()) names.push_back(RWWString(wide));
    }
  };
  if (found->IsKindOf(GAttributeComposite::kClassId)) {
    std::unique_ptr<GIteratorBase> children(found->CreateIterator());
    if (children != nullptr)
      while (children->Advance()) add(children->Current());
  } else {
    add(found);
  }
  return names;
}

// The caller owns the copy and frees it with delete[], as EndSheet does; null means that memory
// ran out.
char16_t* CopyName(const RWWString& name) {
  const size_t length = name.length();
  auto* copy = new (std::nothrow) char16_t[length + 1];
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, name.data(), length * sizeof(char16_t));
  copy[length] = u'\0';
  return copy;
}

// BuildPages stores this pointer in lParam. The callbacks and DestroyPages depend on it, so an
// extension that fills in a page must leave lParam as it is.
GUIPageParameters* ParametersOf(const PROPSHEETPAGEW* page) {
  return page != nullptr ? reinterpret_cast<GUIPageParameters*>(page->lParam) : nullptr;
}

// An exported function as the type its name stands for: the loader answers
// every export as one generic function type, which is cast through the
// untyped function type the compiler takes as meaning "any function".
template <typename Function>
Function ExportAs(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

GUIExtensionLibrary::GUIExtensionLibrary(const RWWString& name) : name_(name) { Bind(); }

GUIExtensionLibrary::~GUIExtensionLibrary() { Unbind(); }

// The function pointers lead into the module and are void once it is freed, so they are cleared
// with it. Calling this on an unbound library does no harm.
void GUIExtensionLibrary::Unbind() {
  if (module_ != nullptr) FreeLibrary(module_);
  module_ = nullptr;
  version_ = 0;
  interfaceVersion_ = nullptr;
  initialize_ = nullptr;
  destroy_ = nullptr;
  configToSettings_ = nullptr;
  settingsToConfig_ = nullptr;
}

bool GUIExtensionLibrary::Bind() {
  Unbind();
  // The loader takes bare names from the driver directory, zrui's own: one
  // attempt finds what a second one, by zrui's path, would.
  module_ = LoadLibraryW(name_.data());
  if (module_ == nullptr) return false;
  interfaceVersion_ = ExportAs<GUIInterfaceVersionFunction>(module_, "UI_INTERFACEVERSION");
  // The version is asked for as soon as its function is found, but accepted only in the test
  // below, together with the other four exports.
  if (interfaceVersion_ != nullptr) version_ = interfaceVersion_();
  initialize_ = ExportAs<GUIInitializeFunction>(module_, "UI_INITIALIZE");
  destroy_ = ExportAs<GUIInfoFunction>(module_, "UI_DESTROY");
  configToSettings_ = ExportAs<GUIInfoFunction>(module_, "UI_CONFIGTOSETTINGS");
  settingsToConfig_ = ExportAs<GUIInfoFunction>(module_, "UI_SETTINGSTOCONFIG");
  if (interfaceVersion_ == nullptr || version_ != kUIExtensionInterfaceVersion ||
      initialize_ == nullptr || destroy_ == nullptr || configToSettings_ == nullptr ||
      settingsToConfig_ == nullptr) {
    // Dropping the module here is what lets IsBound test the module alone: a module that is kept
    // has the right version and all five functions.
    Unbind();
    return false;
  }
  return true;
}

int16_t GUIExtensionLibrary::Initialize(GUIExtensionInfo* info, uint32_t firstPage) {
  return initialize_ != nullptr ? initialize_(info, firstPage) : 0;
}
int16_t GUIExtensionLibrary::Destroy(GUIExtensionInfo* info) {
  return destroy_ != nullptr ? destroy_(info) : 0;
}
int16_t GUIExtensionLibrary::ConfigToSettings(GUIExtensionInfo* info) {
  return configToSettings_ != nullptr ? configToSettings_(info) : 0;
}
int16_t GUIExtensionLibrary::SettingsToConfig(GUIExtensionInfo* info) {
  return settingsToConfig_ != nullptr ? settingsToConfig_(info) : 0;
}

int32_t GUIExtensionList::Load(GUIExtensionInfo* info) {
  Clear();
  if (info == nullptr) return 0;
  auto* driver = dynamic_cast<GNTDriverBase*>(info->driverContext);
  if (driver == nullptr) return 0;
  // Built only to read the names and freed on return; the names are copies and do not refer to it.
  std::unique_ptr<GAttributeBase> defaults(driver->BuildDefaultSettings());
  for (const RWWString& name : ExtensionNames(defaults.get())) {
    auto library = std::make_unique<GUIExtensionLibrary>(name);
    // A library that did not bind is destroyed at the end of this pass, and the remaining names
    // are still tried.
    if (library->IsBound()) libraries_.push_back(std::move(library));
  }
  return static_cast<int32_t>(libraries_.size());
}

int16_t GUIExtensionList::ConfigToSettings(GUIExtensionInfo* info) {
  if (libraries_.empty()) Load(info);
  // Every extension is called whatever the earlier ones answered: answers of 1, 3 and 0 give 3.
  int16_t result = 0;
  for (auto& library : libraries_)
    if (const int16_t answer = library->ConfigToSettings(info); answer != 0) result = answer;
  return result;
}

int16_t GUIExtensionList::SettingsToConfig(GUIExtensionInfo* info) {
  if (libraries_.empty()) Load(info);
  int16_t result = 0;
  for (auto& library : libraries_)
    if (const int16_t answer = library->SettingsToConfig(info); answer != 0) result = answer;
  return result;
}

// Calls each extension twice: once before the array exists, to add up the page counts, and once to
// build into it. With extensions that answer 2 and 3, the first round allocates 5 records, and the
// second passes 0 and then 2 as the first page.
int32_t GUIExtensionList::BuildPages(GUIExtensionInfo* info) {
  builtPages_ = 0;
  if (libraries_.empty()) Load(info);
  int32_t sum = 0;
  for (auto& library : libraries_) sum += library->Initialize(info, 0);
  if (sum <= 0) return 0;
  // The block's pageCount has 16 bits; a larger sum would be cut there and no longer match the
  // array.
  sum = std::min(sum, 0xFFFF);
  auto* pages = new (std::nothrow) PROPSHEETPAGEW[sum]();
  if (pages == nullptr) return 0;
  for (int32_t i = 0; i < sum; ++i) {
    pages[i].dwSize = sizeof(PROPSHEETPAGEW);
    // Every record gets its own parameters, including those no extension goes on to use;
    // DestroyPages frees them through lParam.
    auto* parameters =
        new GUIPageParameters{sizeof(GUIPageParameters), nullptr, nullptr, info, 0, 0, nullptr};
    pages[i].lParam = reinterpret_cast<LPARAM>(parameters);
  }
  info->pageCount = static_cast<uint16_t>(sum);
  info->pages = pages;
  int32_t used = 0;
  for (auto& library : libraries_) {
    const int16_t built = library->Initialize(info, static_cast<uint32_t>(used));
    if (built <= 0) continue;
    // The second answer may differ from the first. With 5 records and 3 used, an extension that
    // now answers 3 would need 6, so it is destroyed, and the next one starts again at 3.
    if (used + built > sum) {
      library->Destroy(info);
      continue;
    }
    used += built;
  }
  builtPages_ = static_cast<uint16_t>(used);
  return used;
}

void GUIExtensionList::DestroyPages(GUIExtensionInfo* info) {
  if (info == nullptr) return;
  // The extensions go first, while the pages and their parameters still exist for them to clean
  // up.
  for (auto& library : libraries_) library->Destroy(info);
  if (info->pages != nullptr) {
    // Runs over pageCount, the number allocated, and not builtPages_, since records that were
    // never offered own parameters as well.
    for (uint16_t i = 0; i < info->pageCount; ++i) delete ParametersOf(&info->pages[i]);
    delete[] info->pages;
  }
  info->pages = nullptr;
  info->pageCount = 0;
  builtPages_ = 0;
  // Unloads the libraries, so it must follow the last call into them.
  Clear();
}

int16_t GUIExtensionHost::StartSheet(GSheetRecord* record) {
  auto* info = new GUIExtensionInfo{};
  info->size = sizeof(GUIExtensionInfo);
  info->driverContext = record->driverContext;
  info->jobSettings = record->jobSettings;
  info->printer = record->printer;
  info->hostModule = record->hostModule;
  info->sheetKind = record->sheetKind;
  info->permissions = record->permissions;
  info->hostHook = PageHook;
  info->hostSheet = record;
  if (record->driverContext != nullptr) {
    info->modelName = CopyName(record->driverContext->GetModelName());
    info->printerName = CopyName(record->driverContext->GetPrinterName());
    info->portName = CopyName(record->driverContext->GetPortName());
  }
  // Stored before the pages are built, so that EndSheet can free the block even when this method
  // answers 0 or less. The caller therefore owes an EndSheet after a failed start too.
  record->info = info;
  const int32_t built = BuildPages(info);
  if (built <= 0) return static_cast<int16_t>(built);
  // Only the records an extension built are offered.
  int16_t accepted = 0;
  for (uint16_t i = 0; i < builtPages_; ++i) {
    PROPSHEETPAGEW& page = info->pages[i];
    // Set after the extensions have filled in the record, so the host's callback replaces one an
    // extension may have put there.
    page.dwFlags |= PSP_USECALLBACK;
    page.pfnCallback = PageCallback;
    void* handle = nullptr;
    if (record->sheetCallback != nullptr)
      handle = reinterpret_cast<void*>(record->sheetCallback(
          record->sheetHandle, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page), 0));
    // Kept for PageHook, which names the page by this handle when it reports the result of Apply.
    ParametersOf(&page)->pageHandle = handle;
    if (handle != nullptr) accepted = 1;
  }
  return accepted;
}

int16_t GUIExtensionHost::EndSheet(GSheetRecord* record) {
  GUIExtensionInfo* info = record->info;
  if (info == nullptr) return 0;
  // Needs the block and its pages, so the names and the block itself are freed only afterwards.
  // Clearing record->info makes a second call return at once.
  DestroyPages(info);
  delete[] info->modelName;
  delete[] info->printerName;
  delete[] info->portName;
  delete info;
  record->info = nullptr;
  return 0;
}

// For PSPCB_CREATE a nonzero answer lets the page be created and 0 prevents it, so a page without
// parameters or block is not created.
UINT GUIExtensionHost::PageCallback(HWND, UINT message, PROPSHEETPAGEW* page) {
  GUIPageParameters* parameters = ParametersOf(page);
  if (parameters == nullptr || parameters->info == nullptr) return 0;
  auto* record = static_cast<GSheetRecord*>(parameters->info->hostSheet);
  switch (message) {
    case PSPCB_CREATE:
      parameters->created = 1;
      return 1;
    case PSPCB_RELEASE:
      // An extension that restored the defaults put a new composite in the block.
      if (record != nullptr && parameters->info->jobSettings != record->jobSettings)
        record->jobSettings = parameters->info->jobSettings;
      parameters->released = 1;
      return 0;
    default:
      return 0;
  }
}

INT_PTR GUIExtensionHost::PageHook(HWND window, UINT message, WPARAM, LPARAM lParam,
                                   GUIExtensionInfo* info) {
  // The page's dialog procedure must have stored its PROPSHEETPAGEW pointer under DWLP_USER before
  // it calls the hook, for WM_INITDIALOG as well; until then the parameters are null and the
  // message is left alone, so the window would not be recorded.
  const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(GetWindowLongPtrW(window, DWLP_USER));
  GUIPageParameters* parameters = ParametersOf(page);
  if (parameters == nullptr) return 0;
  if (message == WM_INITDIALOG) {
    parameters->window = window;
    return 0;
  }
  if (message == WM_NOTIFY && lParam != 0 &&
      reinterpret_cast<const NMHDR*>(lParam)->code == PSN_APPLY) {
    auto* record = static_cast<GSheetRecord*>(info != nullptr ? info->hostSheet : nullptr);
    if (record == nullptr) return 0;
    // Set before the result is handed over, so it tells that Apply was reported, not that the
    // store succeeded.
    record->applyState = 1;
    // The driver's sheet function answers 0 when it could not store what it
    // applied (a full disk): the page keeps the sheet open, and finds why in
    // the thread's last error, which the store left.
    if (record->sheetCallback != nullptr &&
        record->sheetCallback(record->sheetHandle, CPSFUNC_SET_RESULT,
                              reinterpret_cast<LPARAM>(parameters->pageHandle), CPSUI_OK) <= 0)
      return PSNRET_INVALID_NOCHANGEPAGE;
  }
  // For PSN_APPLY, 0 is PSNRET_NOERROR, which accepts the change.
  return 0;
}

GSheetRecord* NewSheetRecord(GUIDriverContext* context) {
  auto* driver = dynamic_cast<GNTDriverBase*>(context);
  if (driver == nullptr) return nullptr;
  auto* record = new (std::nothrow) GSheetRecord;
  if (record == nullptr) return nullptr;
  GAttributeBase* settings = driver->BuildCurrentSettings();
  // The record holds a composite, and the static_cast below is valid only because settings of
  // another class are freed and treated as missing here.
  if (settings != nullptr && !settings->IsKindOf(GAttributeComposite::kClassId)) {
    delete settings;
    settings = nullptr;
  }
  record->jobSettings = static_cast<GAttributeComposite*>(settings);
  if (record->jobSettings != nullptr) {
    // Brings the setting in line with this machine: 1 if at least one registered port handler has
    // the capability, else 0, whatever value was stored before.
    GObjectBase* agent = record->jobSettings->FindById(AttributeId::kStatusAgent);
    if (agent != nullptr && agent->IsKindOf(GValueAttribute::kClassId))
      static_cast<GValueAttribute*>(agent)->SetValue(
          GetPortRegistry().CountHandlers(kStatusProviderCapability) > 0 ? 1 : 0);
  }
  record->driverContext = context;
  GOSFactory* services = GetOSFactory();
  if (services != nullptr) {
    record->osVersion = std::make_unique<GOSVersion>(services->GetVersionRecord());
    record->hostModule = services->GetModuleHandle();
  }
  record->printer = context->GetPrinter();
  // Without a services object osVersion is still null, so this covers that case too.
  // DeleteSheetRecord copes with a partly filled record because deleting null settings does
  // nothing.
  if (record->jobSettings == nullptr || record->osVersion == nullptr) {
    DeleteSheetRecord(record);
    return nullptr;
  }
  return record;
}

// Frees the settings the record points to now, which may be the composite PageCallback took over
// from an extension. The driver context and the printer are only borrowed and stay.
void DeleteSheetRecord(GSheetRecord* record) {
  if (record == nullptr) return;
  delete record->jobSettings;
  delete record;
}
