// The property-sheet operations of the driver object: the document sheet
// (one job's settings, edited in a DEVMODE), the device sheet (the
// printer's installed options and defaults), and the document-properties
// path without a user interface. The pages come from the UI extensions.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GOSFactory.h"
#include "driver/GPrinterDevMode.h"
#include "rw/RWWString.h"
#include "ui/GUIExtensionHost.h"
#include "ui/winnt40/GPrinterUIDriverNT40.h"
#include "ui/winnt40/UIEntryPoints.h"
#include "win32/WinErrors.h"
#include "win32/WinFiles.h"
#include "win32/WinLastError.h"
#include "win32/WinPrinterSettingsLock.h"
#include "win32/WinRegistry.h"
#include "win32/WinSpooler.h"
#include "winui/WinPropertySheet.h"

namespace {

constexpr DWORD DM_UPDATE = 1;
constexpr DWORD DM_COPY = 2;
constexpr DWORD DM_PROMPT = 4;
constexpr DWORD DM_MODIFY = 8;
constexpr DWORD DM_ADVANCED = 0x10;
constexpr DWORD DM_NOPERMISSION = 0x20;
constexpr DWORD DM_USER_DEFAULT = 0x40;
// Asked by a caller that wants the private part marked instead of filled.
constexpr DWORD kMarkerMode = 0x100A;
constexpr WORD kMarkerSize = 152;
constexpr uint32_t kFullDevModeSize = 1172;
constexpr WORD DPS_NOPERMISSION = 1;

// Byte offsets of dmSize and dmDriverExtra in the public record.
constexpr size_t kSizeOffset = 68;
constexpr size_t kDriverExtraOffset = 70;

// The settings the document sheet's OK stores in printer data beside the
// record, shared by every record of the printer.
constexpr int32_t kDeviceWideIds[] = {GNTDriverBase::kDeviceWideStateId,
                                      AttributeId::kWatermarkSettings,
                                      AttributeId::kInstalledOptions};

// The direct child `id` of `settings`; null when it has none.
GObjectBase* ChildWithId(GObjectBase* settings, int32_t id) {
  std::unique_ptr<GIteratorBase> children(settings->CreateIterator());
  while (children != nullptr && children->Advance()) {
    GObjectBase* child = children->Current();
    if (child != nullptr && child->GetId() == id) return child;
  }
  return nullptr;
}

// What `object` holds, as bytes that two objects holding the same settings
// share: its stored form without the serial numbers, which every load and
// store deals anew. Empty for none.
std::vector<uint8_t> DeviceWideImage(const GObjectBase* object) {
  GOSFactory* services = GetOSFactory();
  if (object == nullptr || services == nullptr) return {};
  const std::unique_ptr<GObjectBase> copy(object->Clone());
  if (copy == nullptr) return {};
  copy->ClearSerials();
  std::vector<uint8_t> bytes;
  services->PersistObject(copy.get(), &bytes);
  return bytes;
}

// DESTROY belongs to the sheet this object holds only.
bool IsOwnSheet(const GSheetRecord* record, const PROPSHEETUI_INFO* info) {
  return record != nullptr && record->sheetHandle == info->hComPropSheet;
}

}  // namespace

LONG GPrinterUIDriverNT40::DocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName,
                                              DEVMODEW* output, DEVMODEW* input, DWORD mode) {
  if (mode == 0 || output == nullptr) return static_cast<LONG>(GetDevModeSize(1));
  const LONG result = ShowDocumentProperties(window, printer, deviceName, output, input, mode);
  if (result > 0) return 1;
  return result == 0 ? 2 : result;
}

LONG GPrinterUIDriverNT40::AdvancedDocumentProperties(HWND window, HANDLE printer,
                                                      LPWSTR deviceName, DEVMODEW* output,
                                                      DEVMODEW* input) {
  if (output == nullptr) return static_cast<LONG>(GetDevModeSize(1));
  return ShowDocumentProperties(window, printer, deviceName, output, input,
                                DM_ADVANCED | DM_PROMPT | DM_COPY) > 0
             ? 1
             : 0;
}

LONG GPrinterUIDriverNT40::ShowDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName,
                                                  DEVMODEW* output, DEVMODEW* input, DWORD mode) {
  DOCUMENTPROPERTYHEADER header{
      sizeof(DOCUMENTPROPERTYHEADER), 0, printer, deviceName, input, output, 0, mode};
  if ((mode & DM_PROMPT) == 0) return ApplyDocumentProperties(&header);
  // A sheet that never reports a result applies nothing.
  DWORD result = 0;
  CommonPropertySheetUIW(window, DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header),
                         &result);
  return static_cast<LONG>(result);
}

LONG GPrinterUIDriverNT40::ApplyDocumentProperties(DOCUMENTPROPERTYHEADER* header) {
  const uint32_t size = GetDevModeSize(1);
  if (header->fMode == 0 || header->pdmOut == nullptr) return static_cast<LONG>(size);
  RebuildDevMode((header->fMode & (DM_PROMPT | DM_MODIFY)) != 0 ? header->pdmIn : nullptr);
  LONG result = 1;
  if ((header->fMode & (DM_UPDATE | DM_COPY)) != 0 && GetDevMode() != nullptr)
    result = GetDevMode()->CopyTo(header->pdmOut);
  // The marker block needs the room of the full record the caller was told of.
  if (header->fMode == kMarkerMode && size == kFullDevModeSize) {
    auto* bytes = reinterpret_cast<uint8_t*>(header->pdmOut);
    WORD publicSize = 0;
    std::memcpy(&publicSize, bytes + kSizeOffset, 2);
    const WORD extra = kFullDevModeSize - publicSize > kMarkerSize
                           ? static_cast<WORD>(kFullDevModeSize - publicSize)
                           : kMarkerSize;
    std::memcpy(bytes + kDriverExtraOffset, &extra, 2);
    uint8_t* marker = bytes + publicSize;
    std::memset(marker, 0, kMarkerSize);
    std::memcpy(marker, "QKQK", 4);
    std::memcpy(marker + 4, &kMarkerSize, 2);
  }
  return result;
}

BOOL GPrinterUIDriverNT40::PrinterProperties(HWND window, HANDLE printer) {
  // The printer's name is the sheet's title: the caller names only the handle.
  std::u16string name = GetPrinterName().str();
  DEVICEPROPERTYHEADER header{sizeof(DEVICEPROPERTYHEADER), 0, printer, name.data()};
  DWORD result = 1;
  CommonPropertySheetUIW(window, DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header),
                         &result);
  return result != 0 ? TRUE : FALSE;
}

void GPrinterUIDriverNT40::CloseSheet() {
  if (extensionHost_ != nullptr && sheetRecord_ != nullptr) extensionHost_->EndSheet(sheetRecord_);
  delete extensionHost_;
  extensionHost_ = nullptr;
  DeleteSheetRecord(sheetRecord_);
  sheetRecord_ = nullptr;
  if (sheetOpenedWriteHandle_) {
    SetUseWriteHandle(0);
    CloseForWrite();
    sheetOpenedWriteHandle_ = false;
  }
}

LONG GPrinterUIDriverNT40::DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  auto* header =
      reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info != nullptr ? info->lParamInit : lParam);
  if (header == nullptr) return -1;
  if (info == nullptr) return ApplyDocumentProperties(header);
  const DWORD mode = header->fMode;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      // One sheet at a time on one driver object.
      if (sheetRecord_ != nullptr) return 0;
      RebuildDevMode((mode & DM_MODIFY) != 0 ? header->pdmIn : nullptr);
      sheetRecord_ = NewSheetRecord(this);
      if (sheetRecord_ == nullptr) return 0;
      extensionHost_ = new GUIExtensionHost;
      sheetRecord_->sheetHandle = info->hComPropSheet;
      sheetRecord_->sheetCallback = info->pfnComPropSheet;
      sheetRecord_->sheetKind = kUISheetDocument;
      sheetRecord_->permissions = 0;
      if ((mode & DM_NOPERMISSION) != 0) {
        sheetRecord_->permissions = kUIPermissionReadOnly;
      } else if ((mode & DM_ADVANCED) != 0) {
        sheetRecord_->permissions = kUIPermissionNoStore;
      } else if ((mode & DM_USER_DEFAULT) == 0) {
        if (IsNetworkPrinter() != 0) {
          sheetRecord_->permissions = kUIPermissionNoStore;
        } else {
          GOSFactory* services = GetOSFactory();
          const auto probe = [&] {
            return services != nullptr &&
                   services->SetPrinterDataDword(this, RWWString(kWriteTestName), 1) != 0;
          };
          if (!probe()) {
            if (OpenForWrite() == 0) {
              sheetRecord_->permissions = kUIPermissionNoStore;
            } else {
              SetUseWriteHandle(1);
              if (!probe()) {
                SetUseWriteHandle(0);
                CloseForWrite();
                sheetRecord_->permissions = kUIPermissionNoStore;
              } else {
                sheetOpenedWriteHandle_ = true;
              }
            }
          }
        }
      }
      // What the sheet's OK would write over: the device-wide settings as
      // stored now.
      openedDeviceWide_ = StoredDeviceWide();
      const int16_t started = extensionHost_->StartSheet(sheetRecord_);
      info->Result = 0;
      return started > 0 ? 1 : 0;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* infoHeader = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      if (infoHeader == nullptr) return 0;
      infoHeader->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      if ((mode & DM_USER_DEFAULT) != 0) infoHeader->Flags |= PSUIHDRF_DEFTITLE;
      infoHeader->pTitle = header->pszPrinterName;
      GOSFactory* services = GetOSFactory();
      infoHeader->hInst =
          static_cast<HINSTANCE>(services != nullptr ? services->GetModuleHandle() : nullptr);
      infoHeader->IconID = 0;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      if (IsOwnSheet(sheetRecord_, info)) CloseSheet();
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
      const auto* result = reinterpret_cast<SETRESULT_INFO*>(lParam);
      if (result == nullptr) return 0;
      if (result->Result == CPSUI_OK && sheetRecord_ != nullptr && sheetRecord_->info != nullptr) {
        // The block's composite: an extension may have replaced the record's.
        // A change of the printer's settings that cannot be stored (another
        // sheet changed them since, a full disk) keeps the sheet open with
        // the person's choices; the page tells why.
        if (StoreDocumentSheet(sheetRecord_->info->jobSettings,
                               sheetRecord_->permissions == 0 ? 1 : 0) == 0)
          return 0;
        if ((mode & (DM_UPDATE | DM_COPY)) != 0 && header->pdmOut != nullptr &&
            GetDevMode() != nullptr)
          GetDevMode()->CopyTo(header->pdmOut);
      }
      info->Result = static_cast<ULONG_PTR>(result->Result);
      return 1;
    }
    default:
      return 0;
  }
}

std::vector<std::vector<uint8_t>> GPrinterUIDriverNT40::StoredDeviceWide() {
  std::vector<std::vector<uint8_t>> images;
  for (const int32_t id : kDeviceWideIds) {
    const std::unique_ptr<GAttributeComposite> stored(LoadSettingsObject(id));
    images.push_back(DeviceWideImage(stored.get()));
  }
  return images;
}

int32_t GPrinterUIDriverNT40::StoreDocumentSheet(GAttributeBase* settings, int32_t store) {
  if (settings == nullptr) return 0;
  if (store != 1) return ApplySettings(settings, 0);
  // The settings the sheet changed since it read them.
  std::vector<GObjectBase*> changed;
  std::vector<size_t> changedAt;
  std::vector<std::vector<uint8_t>> images = openedDeviceWide_;
  images.resize(std::size(kDeviceWideIds));
  const std::vector<std::vector<uint8_t>> opened = images;
  for (size_t i = 0; i < std::size(kDeviceWideIds); ++i) {
    GObjectBase* object = ChildWithId(settings, kDeviceWideIds[i]);
    std::vector<uint8_t> image = DeviceWideImage(object);
    if (object == nullptr || image == images[i]) continue;
    changed.push_back(object);
    changedAt.push_back(i);
    images[i] = std::move(image);
  }
  if (changed.empty()) return ApplySettings(settings, 0);
  // Compared and stored under the printer's settings lock: another sheet or
  // program that stored one of them since this sheet read it would lose
  // its change unseen.
  const std::string printer = RWUtf16ToUtf8(GetPrinterName().str());
  const WinPrinterSettingsLock lock(printer);
  if (!lock.Held()) {
    SetLastError(
        static_cast<DWORD>(lock.KeptByAnother() ? ERROR_LOCK_VIOLATION : ERROR_LOCK_FAILED));
    return 0;
  }
  const std::vector<std::vector<uint8_t>> stored = StoredDeviceWide();
  for (const size_t i : changedAt) {
    if (stored[i] != opened[i]) {
      SetLastError(static_cast<DWORD>(ERROR_REVISION_MISMATCH));
      return 0;
    }
  }
  // The settings live in the machine hive: a change whose lock cannot be
  // taken stores nothing, so it is not counted either.
  if (WinCheckHiveLock(HKEY_LOCAL_MACHINE) != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(ERROR_LOCK_FAILED));
    return 0;
  }
  // Counted before it is made, so that an open sheet learns of it and a
  // device sheet opened before never writes over it.
  std::string refused;
  std::string file;
  int failure = 0;
  if (!WinCountPrinterChange(printer, &refused, &failure, &file)) {
    SetLastError(
        static_cast<DWORD>(WinIsNoSpaceError(failure) ? ERROR_DISK_FULL : ERROR_CANTWRITE));
    return 0;
  }
  for (GObjectBase* object : changed) {
    SetLastError(0);
    if (StoreSettingsObject(object) == 0) {
      if (GetLastError() == 0) SetLastError(static_cast<DWORD>(ERROR_CANTWRITE));
      return 0;
    }
  }
  openedDeviceWide_ = std::move(images);
  return ApplySettings(settings, 0);
}

LONG GPrinterUIDriverNT40::DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  if (info == nullptr) return -1;
  auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
  if (header == nullptr) return -1;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      if (sheetRecord_ != nullptr) return 0;
      RebuildDevMode(nullptr);
      sheetRecord_ = NewSheetRecord(this);
      if (sheetRecord_ != nullptr) {
        extensionHost_ = new GUIExtensionHost;
        sheetRecord_->sheetHandle = info->hComPropSheet;
        sheetRecord_->sheetCallback = info->pfnComPropSheet;
        sheetRecord_->sheetKind = kUISheetDevice;
        sheetRecord_->permissions =
            (header->Flags & DPS_NOPERMISSION) != 0 ? kUIPermissionReadOnly : kUIPermissionNoStore;
        extensionHost_->StartSheet(sheetRecord_);
      }
      info->Result = 0;
      return 1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* infoHeader = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      if (infoHeader == nullptr) return 0;
      infoHeader->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      infoHeader->pTitle = header->pszPrinterName;
      GOSFactory* services = GetOSFactory();
      infoHeader->hInst =
          static_cast<HINSTANCE>(services != nullptr ? services->GetModuleHandle() : nullptr);
      infoHeader->IconID = IDI_CPSUI_PRINTER;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      if (IsOwnSheet(sheetRecord_, info)) CloseSheet();
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
      const auto* result = reinterpret_cast<SETRESULT_INFO*>(lParam);
      if (result == nullptr) return 0;
      if (result->Result == CPSUI_OK && sheetRecord_ != nullptr && sheetRecord_->info != nullptr &&
          (sheetRecord_->permissions & kUIPermissionReadOnly) == 0 &&
          (ApplySettings(sheetRecord_->info->jobSettings, 1) == 0 ||
           StoreDevModeAsDefault() == FALSE)) {
        // Not stored (a full disk, no right to write): the page keeps the
        // sheet open with the person's choices, and the sheet's result stays
        // what the last Apply that stored made it. The failed store left the
        // thread's last error saying why, which the page's notice tells.
        return 0;
      }
      info->Result = static_cast<ULONG_PTR>(result->Result);
      return 1;
    }
    default:
      return 0;
  }
}
