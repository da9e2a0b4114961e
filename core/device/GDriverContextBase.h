// GDriverContextBase: the per-printer object that every driver object shares
// as a virtual base (the UI driver object, GUIDriverContext, the graphics
// recorder and the devices derived from it).
//
// It holds the printer's names, the device tree loaded from the printer model
// file, the three resource-mapping lists that translate between the spooler's
// public codes and the driver's own values, the job settings and a few cached
// values, and answers what the UI and the graphics side both ask about the
// installed printer: paper sizes and sources, resolutions and paper codes, the
// default paper of the user's country, custom paper sizes, mass-storage fonts.
// The driver server (GDriverServer) creates, caches and deletes these objects
// and fills them from the model file; the UI driver object and the devices
// supply the operations that only they can answer.
//
// Objects reached through the printer (the root of the device tree): its
// descendant with attribute ID 76 is the device peripheral (the printer
// object); that one's configuration is the device configuration; the device's
// descendant of class 765 is the printer-language back end.
//
// Ownership: the context owns the printer, the three mapping lists, the job
// settings and the cached symmetric media pool, and deletes them. Every
// lookup tolerates a missing object or attribute and answers "no" (0, -1,
// null or an empty string). Not persisted; used by one thread at a time.
#pragma once

#include <cstdint>

#include "device/GAttributeIds.h"
#include "rw/RWCString.h"
#include "rw/RWWString.h"

class GAttributeBase;
class GCommandRecorder;
class GConfiguration;
class GCustomMediaSize;
class GDeviceFontListComposite;
class GMedia;
class GMediaPool;
class GObjectBase;
class GPdlDevice;
class GPeripheralBase;
class GPrinterQueueBase;
class GResourceMapping;
class GResourceMappingList;
class GTray;
class GUIDriverContext;

class GDriverContextBase {
 public:
  // Attribute IDs read here.
  static constexpr int32_t kAlternativeMediaListId = 195;
  static constexpr int32_t kNamedEntriesId = 369;
  static constexpr int32_t kNamedEntryNameId = 370;
  static constexpr int32_t kConfigurationStringId = 401;
  // Class ID of the printer-language back end.
  static constexpr int32_t kPdlDeviceClassId = 765;

  // UpdateFromDeviceStatus: the provider capability asked for, and the status
  // when there is no provider or no device configuration.
  static constexpr uint32_t kDeviceStatusCapability = 0x10000;
  // IsPaperCodeSupported answers.
  static constexpr int32_t kPaperCodeSupported = 1;
  static constexpr int32_t kPaperCodeNotSupported = 2;
  // Paper codes from this one up name custom sizes.
  static constexpr uint32_t kFirstCustomPaperCode = AttributeId::kFirstCustomPaperId;
  // Indexes AddCustomMediaSize hands out: kFirstCustomIndex .. kLastCustomIndex,
  // the custom sizes' paper IDs after the first.
  static constexpr int16_t kFirstCustomIndex = AttributeId::kFirstCustomPaperId + 1;
  static constexpr int16_t kLastCustomIndex = AttributeId::kLastCustomPaperId;
  // BuildFormMappings: the i-th user form gets these plus i.
  static constexpr uint16_t kFirstUserFormCode = 16690;
  static constexpr int16_t kFirstUserFormValue = 50;
  // GetDefaultMediaForCountry answers: letter-size countries (codes 0..2,
  // 50..59, 500..599, or no locale) and every other country.
  static constexpr int16_t kLetterRegionMedia = 1;
  static constexpr int16_t kOtherRegionMedia = 23;

  // Callbacks of the enumerations. Each gets the item, its resource mapping
  // (null when not looked up or not asked for), the running count and the
  // caller's user value, and may set `*selected` to 1 (it is 0 on entry); the
  // result decides whether the walk goes on (see each enumeration).
  using GMediaCallback = int32_t (*)(GMedia* media, GResourceMapping* mapping, uint32_t index,
                                     void* user, int32_t* selected);
  using GTrayCallback = int32_t (*)(GTray* tray, GResourceMapping* mapping, uint32_t index,
                                    void* user, int32_t* selected);
  // `formName` is the user form's name for the user forms when objects are
  // passed, else null.
  using GFormCallback = int32_t (*)(GResourceMapping* mapping, uint32_t index, void* user,
                                    int32_t* selected, const char* formName);

  // Empty names, application flags 0, no printer or mappings, no job
  // settings, the cached configuration value stale.
  GDriverContextBase();
  GDriverContextBase(const GDriverContextBase&) = delete;
  GDriverContextBase& operator=(const GDriverContextBase&) = delete;
  // Deletes the printer, the mapping lists, the job settings and the
  // symmetric media pool.
  virtual ~GDriverContextBase();

  // --- Operations of the derived classes -----------------------------------
  // The UI driver object and the devices answer these. The base gives the
  // empty answer (no effect, null), so that a context made only to reach a
  // printer's data needs nothing more.

  // Fills the application flags (the bit mask 0x40100 restricts the calling
  // program to the public part of the DEVMODE).
  virtual void LoadAppFlags();
  // The graphics device of this context, or null (a UI context).
  virtual GCommandRecorder* GetDevice();
  // The UI driver object of this context, or null (a device).
  virtual GUIDriverContext* GetUIDriverContext();
  // A new settings object describing the device; the caller owns it.
  virtual GAttributeBase* BuildDeviceSettings();
  // A new job-settings object; GetJobSettings keeps the first one.
  virtual GAttributeBase* BuildJobSettings();
  // Frees what a job left behind. The driver server calls it when the object
  // goes to its cache and, for devices, before it deletes them.
  virtual void ReleaseJobResources();
  // A new identifier (handle, device, model and port names) describing this
  // context; the caller deletes it. Without one (null) the driver server
  // never reuses the object for another request.
  virtual GPrinterQueueBase* CreateIdentifier();
  // A new settings object with the current job's settings groups; the caller
  // owns it.
  virtual GAttributeBase* ReadJobSettings();

  // --- Operations with a base behaviour ------------------------------------

  // Opens a provider with the device-status capability through the port
  // registry (context: this object; extra: a pointer to the port name, a
  // const RWWString) and returns its UpdateDeviceConfiguration(device
  // configuration, 1). Status::kNoDeviceStatus when no provider answers or there is
  // no device configuration. The provider is deleted.
  virtual int16_t UpdateFromDeviceStatus();
  // Copies the printer's installable options (the option set 365 of
  // `settings`, or of the job settings when null; `settings` itself when its
  // ID is 365) into the device configuration and the paper-handling devices.
  // 1, or 0 when there are no settings.
  virtual int32_t ApplyInstalledOptions(GAttributeBase* settings);
  // Marks the cached configuration value stale and deletes the symmetric
  // media pool. The driver server calls it when it hands a cached object out
  // again; the identifier is not used here.
  virtual void ResetCachedState(const GPrinterQueueBase& identifier);
  // Nonzero when memory was freed; the base frees nothing (0).
  virtual int32_t ReleaseMemory();
  // The 16-bit value of the printer's configuration attribute 339, read once
  // and cached until ResetCachedState (it stays as it was, 0 at first, when
  // the attribute is missing).
  virtual int16_t GetCachedConfigurationValue();
  // The printer's colour class (0 monochrome, 1 colour): the cached
  // configuration value, which is what attribute 339 holds.
  virtual int16_t GetColorClass();
  // 1 when a medium of that orientation and resolution maps to `paperCode`,
  // or a custom size of the job settings (list 276) maps to it by its index;
  // else 0.
  virtual int32_t IsMediaAvailable(int32_t orientation, uint16_t xResolution, uint16_t yResolution,
                                   uint16_t paperCode);
  // 0; the UI answers 1 for a printer on a print server.
  virtual int32_t IsRemotePrinter();
  // 1 when some tray of an installed input device maps to `source`.
  virtual int32_t IsPaperSourceAvailable(uint16_t source);
  // 1 when the device's resolution list (206) has the entry (x, y).
  virtual int32_t IsResolutionSupported(int16_t xResolution, int16_t yResolution);
  // 1 and the device value of the first resource mapping with that public
  // code, or 0 (`*deviceValue` unchanged).
  virtual int32_t PublicToDeviceCode(uint16_t publicCode, int16_t* deviceValue);
  // 1 and the public code of the first resource mapping with that device
  // value, or 0 (`*publicCode` unchanged).
  virtual int32_t DeviceToPublicCode(int16_t deviceValue, uint16_t* publicCode);
  // kLetterRegionMedia or kOtherRegionMedia for the user's country (locale
  // from the services object).
  virtual int16_t GetDefaultMediaForCountry();
  // Gives `size` the lowest index from kFirstCustomIndex to kLastCustomIndex
  // that no entry of `list` uses and marks it changed, removes and deletes
  // every entry with the same name, then adds it to `list` (which takes it):
  // 1. 0 when no index is free or an argument is null; `size` then stays the
  // caller's and `list` is unchanged.
  virtual int32_t AddCustomMediaSize(GCustomMediaSize* size, GObjectBase* list);
  // Removes `size` (the entry itself, or one IsSame it) from `list` and
  // deletes it, and deletes `size` unless something still shares it; 1 when
  // the list held it, else 0.
  virtual int32_t RemoveCustomMediaSize(GCustomMediaSize* size, GObjectBase* list);
  // 0; the UI enumerates forms here.
  virtual int32_t EnumerateTrayForms(GFormCallback callback, void* user, GAttributeBase* settings);
  virtual int32_t EnumeratePaperForms(GFormCallback callback, void* user, GAttributeBase* settings);
  // IsPaperCodeSupported with the orientation (265) and resolution (323 and
  // 324 under 249) of `settings`.
  virtual int32_t CheckPaperCode(GAttributeBase* settings, uint32_t paperCode);
  // kPaperCodeNotSupported for a custom code (kFirstCustomPaperCode and up);
  // else kPaperCodeSupported when the device configuration has no paper-code
  // list (192) or the list holds a value attribute equal to the code, and
  // kPaperCodeNotSupported when it does not. Orientation and resolution are
  // for derived classes.
  virtual int32_t IsPaperCodeSupported(GAttributeBase* settings, uint32_t paperCode,
                                       int32_t orientation, int16_t xResolution,
                                       int16_t yResolution);
  // Attribute 401 of the device configuration, widened; empty when absent.
  virtual RWWString GetConfigurationString();
  // For every entry of the device configuration's list 369 whose name (370)
  // equals `name`, assigns the entry's settings (360) to `target`. 1 when an
  // entry matched, else 0.
  virtual int32_t ApplyNamedEntry(const RWWString& name, GAttributeBase* target);

  // --- Non-virtual operations ----------------------------------------------

  const RWWString& GetPrinterName() const { return printerName_; }
  const RWWString& GetModelName() const { return modelName_; }
  const RWWString& GetPortName() const { return portName_; }
  uint32_t GetAppFlags() const { return appFlags_; }

  // The owned objects (null when not loaded).
  GPeripheralBase* GetPrinter() const { return printer_; }
  GResourceMappingList* GetResourceMappings() const { return resourceMappings_; }
  GResourceMappingList* GetTrayMappings() const { return trayMappings_; }
  GResourceMappingList* GetFormMappings() const { return formMappings_; }
  // The model loader's setters: each takes the object and deletes the one it
  // replaces (null clears).
  void SetPrinter(GPeripheralBase* printer);
  void SetResourceMappings(GResourceMappingList* mappings);
  void SetTrayMappings(GResourceMappingList* mappings);
  void SetFormMappings(GResourceMappingList* mappings);

  // The job settings, built with BuildJobSettings on first need (null when
  // that gives none).
  GAttributeBase* GetJobSettings();
  // Puts `settings` (taken over; may be null) in place of the job settings,
  // deleting the previous ones.
  void ReplaceJobSettings(GAttributeBase* settings);
  // Set to 1 by the recorder while it has a document started on the printer.
  int32_t IsDocumentOpen() const { return documentOpen_; }
  void SetDocumentOpen(int32_t open) { documentOpen_ = open; }

  // The printer's descendant 76, when it is a peripheral; else null.
  GPeripheralBase* GetDevicePeripheral() const;
  // Its configuration, or null.
  GConfiguration* GetDeviceConfiguration() const;
  // The device's descendant of class 765, or null.
  GPdlDevice* GetPdlDevice() const;
  // Attribute 189 of the device configuration when it is a media pool.
  GMediaPool* GetMediaList() const;
  // Attribute 90 of the device configuration (a list of GPaperHandlingDevice).
  GObjectBase* GetPaperHandlingDevices() const;

  // The media pool a job uses: null without a device configuration;
  // attribute 195 when the job's setting 711 is nonzero; else attribute 189,
  // or, when setting 713 is nonzero, a copy of it with each medium's
  // imageable area centred (both margins of an axis become the larger one),
  // built once and kept until ResetCachedState (189 itself when the copy
  // cannot be made).
  GMediaPool* GetMediaPool();
  // Walks the media of GetMediaPool with that orientation and resolution.
  // With `mapped` set, a medium without a resource mapping for its paper ID
  // is skipped and not counted. With a user value the callback is called for
  // each medium and the walk goes on while it answers 1; without one every
  // medium counts as selected. `*count` (may be null) receives the number of
  // media visited. 1 when one was selected, else -1 (also without a pool).
  int32_t EnumerateMatchingMedia(GMediaCallback callback, void* user, int32_t orientation,
                                 uint16_t xResolution, uint16_t yResolution, int32_t mapped,
                                 uint32_t* count);
  // The same over the trays of every installed input device (parent value 0)
  // of the paper-handling list, with the tray mappings and the tray ID: each
  // member that is a tray, and the trays held directly by a member that is a
  // composite, in member order.
  int32_t EnumerateTrays(GTrayCallback callback, void* user, int32_t mapped, uint32_t* count);
  // Every form mapping, then every user form (BuildFormMappings). The walk
  // of the form mappings stops when a callback answers other than 1; the
  // user forms' walk ignores the answers. `passObjects` set gives the
  // callback the mapping (and for user forms the form's name), else null.
  // 1 when one was selected, else -1.
  int32_t EnumerateFormMappings(GFormCallback callback, void* user, int32_t passObjects,
                                uint32_t* count);
  // Adds to `list` one mapping per entry i of the job settings' user forms
  // (701): string ID 0, public code kFirstUserFormCode + i, device value
  // kFirstUserFormValue + i (appended as they are, though they share the
  // string ID).
  void BuildFormMappings(GResourceMappingList* list);
  // 1 when the form mappings or the user forms' mappings hold the public code.
  int32_t FindFormMapping(uint16_t publicCode);
  // The user's added fonts (printer data "AddedFonts"), brought up to date
  // with the mass-storage font sources and stored back when changed; the
  // caller owns the result (null when there is none).
  GDeviceFontListComposite* LoadAddedFonts();
  // Drops from the device configuration's font lists (414) every source list
  // that `added` does not hold, then merges `added` into them.
  void MergeMassStorageFonts(GDeviceFontListComposite* added);

  // --- The printer language of a job -----------------------------------------
  // A model may offer back ends besides the default one its printer-language
  // chain (101) holds: the device configuration's kPrinterLanguageChoices.

  // 1 when the model offers the back end of class `classId` (0 names the
  // model's default), else 0.
  int32_t OffersPrinterLanguage(int32_t classId);
  // Puts the back end of class `classId` (0: the model's default) into the
  // printer-language chain through the printer's chain replacement, from a
  // copy of the offered object; the default one is kept aside the first time
  // it is replaced, so a later job gets it back. 1 when the chain holds that
  // back end, 0 when the model does not offer it (the chain stays as it was).
  int32_t SelectPrinterLanguage(int32_t classId);
  // SelectPrinterLanguage with the job options' kPrinterLanguageSelection.
  int32_t ApplyPrinterLanguageSelection();

  // Printer data of this context's printer through the services object.
  GObjectBase* ReadPrinterDataObject(const RWWString& name);
  int32_t WritePrinterDataObject(const RWWString& name, const GObjectBase* object);

 protected:
  // The derived class fills the names from the printer identifier.
  void SetNames(const RWWString& printerName, const RWWString& modelName,
                const RWWString& portName) {
    printerName_ = printerName;
    modelName_ = modelName;
    portName_ = portName;
  }
  void SetAppFlags(uint32_t flags) { appFlags_ = flags; }

 private:
  // The symmetric copy of `pool`, or null when memory runs out.
  static GMediaPool* BuildSymmetricPool(GMediaPool& pool);

  RWWString printerName_;
  RWWString modelName_;
  RWWString portName_;
  uint32_t appFlags_ = 0;
  GPeripheralBase* printer_ = nullptr;
  int32_t documentOpen_ = 0;
  int32_t configurationStale_ = 1;
  int16_t colorClass_ = 0;
  GResourceMappingList* resourceMappings_ = nullptr;
  GResourceMappingList* trayMappings_ = nullptr;
  GResourceMappingList* formMappings_ = nullptr;
  GAttributeBase* jobSettings_ = nullptr;
  GMediaPool* symmetricPool_ = nullptr;
  // The model's default back end, copied before a job's selection first
  // replaced it; null until then.
  GPdlDevice* defaultBackEnd_ = nullptr;
};
