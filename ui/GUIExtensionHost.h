// The host of the UI extensions: the libraries named in the printer model's
// settings (attribute 63), each bound and checked; the record a driver
// object keeps for an open sheet; and the pages of all extensions built into
// one array and handed to the property-sheet library.
//
// Extensions are named only by the model's own default settings, never by
// the settings a sheet edits: those come from an application's DEVMODE,
// which must not choose what library the driver loads.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/GOSVersion.h"
#include "rw/RWWString.h"
#include "ui/GUIExtensionInfo.h"
#include "win32/WinLoader.h"

class GAttributeBase;

// One bound extension.
class GUIExtensionLibrary {
 public:
  // Stores the name and binds at once.
  explicit GUIExtensionLibrary(const RWWString& name);
  ~GUIExtensionLibrary();
  GUIExtensionLibrary(const GUIExtensionLibrary&) = delete;
  GUIExtensionLibrary& operator=(const GUIExtensionLibrary&) = delete;

  // Loads the library (a bare name from the driver directory), checks that
  // UI_INTERFACEVERSION answers 2 and that the four other functions are
  // there; false (and nothing kept but the name) otherwise.
  bool Bind();
  void Unbind();
  bool IsBound() const { return module_ != nullptr; }
  const RWWString& GetName() const { return name_; }
  uint32_t GetInterfaceVersion() const { return version_; }

  // A missing function answers 0.
  int16_t Initialize(GUIExtensionInfo* info, uint32_t firstPage);
  int16_t Destroy(GUIExtensionInfo* info);
  int16_t ConfigToSettings(GUIExtensionInfo* info);
  int16_t SettingsToConfig(GUIExtensionInfo* info);

 private:
  RWWString name_;
  HMODULE module_ = nullptr;
  uint32_t version_ = 0;
  GUIInterfaceVersionFunction interfaceVersion_ = nullptr;
  GUIInitializeFunction initialize_ = nullptr;
  GUIInfoFunction destroy_ = nullptr;
  GUIInfoFunction configToSettings_ = nullptr;
  GUIInfoFunction settingsToConfig_ = nullptr;
};

class GUIExtensionList {
 public:
  virtual ~GUIExtensionList() = default;
  // Binds every library named in attribute 63 of the block's driver
  // object's default settings, in order, keeping those that bind; the count.
  int32_t Load(GUIExtensionInfo* info);
  void Clear() { libraries_.clear(); }
  size_t Count() const { return libraries_.size(); }
  // Loads the list when empty, then calls every extension in order; the
  // last nonzero answer, or 0.
  int16_t ConfigToSettings(GUIExtensionInfo* info);
  int16_t SettingsToConfig(GUIExtensionInfo* info);
  // Counts the pages of all extensions, allocates the block's pages and
  // builds them; the number of pages built. An extension that builds more
  // pages than remain is destroyed at once and its pages are not counted.
  int32_t BuildPages(GUIExtensionInfo* info);
  // UI_DESTROY of every extension, frees the pages, unloads the list.
  void DestroyPages(GUIExtensionInfo* info);

 protected:
  std::vector<std::unique_ptr<GUIExtensionLibrary>> libraries_;
  // The pages built (the rest of the array stays unoffered).
  uint16_t builtPages_ = 0;
};

// The record a driver object keeps while a sheet is open.
struct GSheetRecord {
  uint32_t size = sizeof(GSheetRecord);
  GUIDriverContext* driverContext = nullptr;
  std::unique_ptr<GOSVersion> osVersion;
  GAttributeComposite* jobSettings = nullptr;  // owned
  GPeripheralBase* printer = nullptr;
  void* hostModule = nullptr;
  uint32_t sheetKind = 0;
  uint32_t permissions = 0;
  HANDLE sheetHandle = nullptr;
  PFNCOMPROPSHEET sheetCallback = nullptr;
  uint32_t reserved[3] = {0, 0, 0};
  uint16_t applyState = 2;           // 1 once a page reported Apply
  GUIExtensionInfo* info = nullptr;  // owned while the sheet is open
};

class GUIExtensionHost : public GUIExtensionList {
 public:
  // Fills the record's information block, builds the pages and adds them to
  // the sheet; nonzero when the sheet took at least one page, else 0 (or the
  // negative build result).
  int16_t StartSheet(GSheetRecord* record);
  // Destroys the pages, frees the block; 0.
  int16_t EndSheet(GSheetRecord* record);

  // The page callback and hook handed to the property-sheet library and the extensions.
  static UINT PageCallback(HWND window, UINT message, PROPSHEETPAGEW* page);
  static INT_PTR PageHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                          GUIExtensionInfo* info);
};

// A record for `context`'s driver object with its current settings; null
// when they or the version record cannot be had.
GSheetRecord* NewSheetRecord(GUIDriverContext* context);
void DeleteSheetRecord(GSheetRecord* record);
