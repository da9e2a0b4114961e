// GNTDriverBase: the Windows side of the per-printer driver object. The user
// interface's driver object and the graphics driver's printer device both
// derive from it (GDriverContextBase is their shared virtual base).
//
// It owns the printer's current DEVMODE record (GPrinterDevMode) and keeps it
// in step with the settings object: the settings travel in the record, except
// the device-wide sub-states 365 (installed options), 366 and 368, which live
// in the printer's data under their decimal IDs ("365", "366", "368"). It
// answers the driver context's questions about paper from the spooler's form
// list: public paper codes are 1-based positions in that list; a built-in
// form's device paper value comes from the resource mappings, any other form
// at 0-based position i has the device value 0x4000 + i.
//
// Application flags: the compatibility library zrappfl (loaded by bare name
// from the driver directory, entry "GetAppFlags") names programs that get
// only the public 220 bytes of a DEVMODE (bits 0x40100); the registry value
// "EnableDevmodeAppflag" (REG_DWORD, HKEY_CURRENT_USER before
// HKEY_LOCAL_MACHINE, key "SOFTWARE\Kestrova\KQ ZR Drivers") set to 0 turns
// that off.
//
// The graphics driver's build (ZR_KERNEL_BUILD) asks the engine instead of
// the spooler (EngGetForm, EngEnumForms, EngGetPrinter, EngGetLastError,
// EngMulDiv) and differs in four places: adding, changing and deleting forms
// answer 0 without asking anything; applying settings never stores the
// device-wide sub-states; the application flags come from the record's
// private field (RebuildDevMode, which also hands the record's time-zone
// bias to the services object) and LoadAppFlags sets them to 0; the
// configuration string is attribute 401 alone.
//
// Ownership: every object answered by a Build..., Load..., Restore... or
// Medium... operation belongs to the caller. Form lists are values read
// afresh from the spooler for each question; an unreadable list answers "no"
// (0, none, nothing reported). Not thread-safe; the driver server hands one
// object to one caller at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GDriverContextBase.h"
#include "rw/RWWString.h"

class GAttributeComposite;
class GCustomMediaSize;
class GMedia;
class GPrinterDevMode;

// One of the spooler's paper forms; sizes in thousandths of a millimetre.
struct GNTForm {
  static constexpr uint32_t kBuiltIn = 1;
  static constexpr uint32_t kPrinterForm = 2;

  uint32_t flags = 0;
  RWWString name;
  int32_t width = 0;   // cx
  int32_t height = 0;  // cy
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool IsBuiltIn() const { return flags == kBuiltIn; }
};

// The spooler's forms in spooler order (public paper code = index + 1).
using GNTFormList = std::vector<GNTForm>;

class GNTDriverBase : public virtual GDriverContextBase {
 public:
  // The device-wide settings group kept in printer data beside the
  // watermark definitions and the installable options.
  static constexpr int32_t kDeviceWideStateId = 368;
  // Device paper values of non-built-in forms: kFirstFormValue + position.
  static constexpr int32_t kFirstFormValue = 0x4000;
  // How far (thousandths of a millimetre) a form and a medium may differ in
  // each direction and still match.
  static constexpr int32_t kFormTolerance = 100;
  // DEVMODE sizes handed to applications.
  static constexpr uint32_t kFullDevModeSize = 1172;
  static constexpr uint32_t kPublicDevModeSize = 220;
  static constexpr uint32_t kPublicOnlyAppFlags = 0x40100;

  // Called for each paper EnumeratePapers reports: the 1-based report number,
  // the device paper value, the form's name and the caller's value. Answer 1
  // to go on.
  using GPaperCallback = int32_t (*)(uint32_t number, int32_t deviceValue, const RWWString& name,
                                     void* user);

  // The virtual base is built by the most derived class; no record yet.
  GNTDriverBase();
  ~GNTDriverBase() override;

  // --- Driver-object operations --------------------------------------------

  // Replaces the record: the printer's stored default record when it is the
  // driver's own (then the stored installed options "365" are applied), else
  // the defaults with the default settings applied and stored (ApplySettings
  // with store flag 1). Then merges `devMode` (an application's record, may
  // be null). 1.
  virtual int32_t RebuildDevMode(const void* devMode);
  // Splits `settings`: stores 368, 366 and 365 in printer data (when `store`
  // is 1; an empty state stands in for a missing one) and the rest, without
  // the status 283, in the record. `settings` is whole again afterwards
  // (missing sub-states then present and empty). 1, or 0 when a printer-data
  // write or the record's store failed; after a failed printer-data write the
  // user interface's thread's last error says why (ERROR_DISK_FULL: a full
  // disk).
  virtual int32_t ApplySettings(GAttributeBase* settings, int32_t store);
  // The attribute composite stored under the decimal text of `id`, or null
  // (missing, unreadable, or not an attribute composite).
  virtual GAttributeComposite* LoadSettingsObject(int32_t id);
  // Stores `object` under the decimal text of its ID; nonzero on success.
  virtual int32_t StoreSettingsObject(const GObjectBase* object);
  // The spooler handle of the printer (null when there is none).
  virtual void* GetPrinterHandle() = 0;

  // The current record; null before the first RebuildDevMode.
  GPrinterDevMode* GetDevMode() const { return devMode_.get(); }
  // Puts `devMode` (may be null) in place of the current record, deleting
  // it; the spooler's conversions and queries work on a record of their own.
  void ReplaceDevMode(std::unique_ptr<GPrinterDevMode> devMode);
  // This object and `other` exchange their records; each record is then
  // bound to its new owner.
  void ExchangeDevMode(GNTDriverBase& other);

  // A new settings object (ID 360): the configuration's defaults (359), the
  // job defaults (362, with the country's paper) and page defaults (363),
  // the preset named by the printer-data string "Base", the custom forms.
  GAttributeBase* BuildDefaultSettings();
  // The record's settings with the device-wide sub-states from printer data,
  // its choices corrected to what the installed accessories allow
  // (device/GInstalledChoices.h); the default settings when any of these is
  // missing.
  GAttributeBase* BuildCurrentSettings();
  // 1 when the printer is a connection to a print server.
  int32_t IsNetworkPrinter();
  // The record's settings object, or null.
  GAttributeComposite* RestoreDevModeSettings();

  // --- Application flags ----------------------------------------------------

  // 1 unless "EnableDevmodeAppflag" is a REG_DWORD 0 (the user's value
  // decides before the machine's).
  static int32_t IsDevmodeAppflagEnabled();
  // kFullDevModeSize, or kPublicDevModeSize for applications with the
  // public-only flags; with `trim` set, the user's stored copy of the
  // printer's DEVMODE ("Printers\DevModes2") is then cut to its public part.
  uint32_t GetDevModeSize(int32_t trim);

  // --- Forms ----------------------------------------------------------------

  // The spooler's forms; false (list empty) when they cannot be read.
  bool EnumForms(GNTFormList* forms);
  // The form of that name; false when there is none.
  bool GetForm(const RWWString& name, GNTForm* form);
  // Adds a form for the custom size (unit 3, imageable area the whole form)
  // or, with `update` 1, resizes the non-built-in form of that name. The
  // spooler's answer (1), or 0.
  int32_t AddOrUpdateForm(const GCustomMediaSize& size, uint32_t flags, int32_t update);
  // The same for a medium, its size converted at its own resolution; a new
  // form gets the printer-form flag.
  int32_t AddOrUpdateFormFromMedium(const GMedia& medium, const RWWString& name, int32_t update);

  // 1 when the form lies within the custom-size limits at that resolution
  // and angle (0 without both limit media).
  int32_t IsFormPrintable(const GNTForm& form, int16_t xResolution, int16_t yResolution,
                          int32_t angle);
  // 1 when the form at 0-based `position` can be chosen: a built-in form the
  // resource mappings know, or a printable one; with form-to-tray
  // assignments in the stored installed options, only an assigned form.
  int32_t IsFormUsable(const GNTFormList& forms, size_t position, int16_t xResolution,
                       int16_t yResolution, int32_t angle);
  // 1 when a medium matches the form, 2 when none does but it is printable,
  // else 0.
  int32_t GetFormSupport(const GNTForm& form, int16_t xResolution, int16_t yResolution,
                         int32_t angle);
  // The same at the current record's resolution and angle.
  int32_t GetFormSupportNow(const GNTForm& form);
  int32_t IsFormPrintableNow(const GNTForm& form);
  // By name; 0 for an unknown form.
  int32_t GetFormSupportByName(const RWWString& name);
  int32_t IsFormPrintableByName(const RWWString& name);
  // 1 when both dimensions agree within `tolerance`.
  static int32_t MediumMatchesForm(const GNTForm& form, const GMedia& medium, int32_t tolerance);
  static int32_t CustomSizeMatchesForm(const GNTForm& form, const GCustomMediaSize& size,
                                       int32_t tolerance);
  // The first medium of the pool at that angle and resolution that matches
  // the form within kFormTolerance (owned by the pool), or null.
  GMedia* FindMatchingMedium(const GNTForm& form, int16_t xResolution, int16_t yResolution,
                             int32_t angle);
  // A new medium for the form at public code `code` (a copy of the matching
  // medium, else one made for a custom size of the form), or null.
  GMedia* MediumForFormIndex(uint16_t code, int16_t xResolution, int16_t yResolution,
                             int32_t angle);
  // A new medium for a device paper value: forms for values above 0x3FFF,
  // else a copy of the pool's medium; null when there is none. The graphics
  // driver asks it for the medium of a job's paper.
  GMedia* MediumForPaper(int32_t deviceValue, int16_t xResolution, int16_t yResolution,
                         int32_t angle);

  // Registers the custom size as a form and, when it then sits at a position
  // other than the first, files it in `list` (which takes it over, replacing
  // an entry of the same name). 1, or the failed spooler answer (the caller
  // keeps `size`).
  int32_t AddCustomForm(GCustomMediaSize* size, GObjectBase* list);
  // Deletes the form named like `size`; on success rebuilds `list` at the
  // settings' resolution and angle. 1 on success, else 0.
  int32_t DeleteCustomForm(GCustomMediaSize* size, GObjectBase* list, GAttributeBase* settings);
  // Refills the settings' custom-form list (276); the number of forms added.
  int32_t RebuildCustomForms(GAttributeBase* settings);
  // Adds a custom size (index 0x4000 + position, unit 3) for each printable
  // non-built-in form; the number added.
  int32_t AddCustomForms(GObjectBase* list, int16_t xResolution, int16_t yResolution,
                         int32_t angle);

  // The papers of the form list at the settings' resolution and angle; the
  // assigned variant skips forms the settings' form-to-tray database does
  // not assign when it has assignments. The number reported.
  int32_t EnumeratePapers(GPaperCallback callback, void* user, GAttributeBase* settings);
  int32_t EnumerateAssignedPapers(GPaperCallback callback, void* user, GAttributeBase* settings);
  // The value-list check of a paper: a form's medium's paper ID, or the value
  // itself. 0 when the form has no medium.
  int32_t FindInValueList(GAttributeBase* settings, int32_t deviceValue, int32_t angle,
                          int16_t xResolution, int16_t yResolution);

  // --- Driver-context operations answered here ------------------------------

  void LoadAppFlags() override;
  // BuildDefaultSettings.
  GAttributeBase* BuildDeviceSettings() override;
  // BuildCurrentSettings. Building them asks the media pool, which asks for
  // the job settings: while they are being built that inner request gets
  // none (the pool then is the configuration's media list).
  GAttributeBase* BuildJobSettings() override;
  GAttributeBase* ReadJobSettings() override;
  // IsFormPrintable of the form at that code; 0 for code 0 or past the list.
  int32_t IsMediaAvailable(int32_t orientation, uint16_t xResolution, uint16_t yResolution,
                           uint16_t paperCode) override;
  // IsNetworkPrinter.
  int32_t IsRemotePrinter() override;
  int32_t PublicToDeviceCode(uint16_t publicCode, int16_t* deviceValue) override;
  int32_t DeviceToPublicCode(int16_t deviceValue, uint16_t* publicCode) override;
  // AddCustomForm.
  int32_t AddCustomMediaSize(GCustomMediaSize* size, GObjectBase* list) override;
  // DeleteCustomForm at the job settings' resolution and angle. `size` is
  // deleted unless `list` held it (then the rebuild did) or something shares
  // it.
  int32_t RemoveCustomMediaSize(GCustomMediaSize* size, GObjectBase* list) override;
  // EnumerateAssignedPapers and EnumeratePapers through the form callback:
  // each paper as a mapping with string ID 0, the report number as public
  // code and the device value, and its name narrowed.
  int32_t EnumerateTrayForms(GFormCallback callback, void* user, GAttributeBase* settings) override;
  int32_t EnumeratePaperForms(GFormCallback callback, void* user,
                              GAttributeBase* settings) override;
  // FindInValueList.
  int32_t IsPaperCodeSupported(GAttributeBase* settings, uint32_t paperCode, int32_t orientation,
                               int16_t xResolution, int16_t yResolution) override;
  // The configuration string after the directory of the user-interface
  // module (up to its last backslash), or alone when that path is unknown.
  RWWString GetConfigurationString() override;

 protected:
  // The current record's resolution and angle (0 portrait, 90 otherwise);
  // zeros without a record.
  void GetCurrentResolution(int16_t* xResolution, int16_t* yResolution, int32_t* angle) const;
  // Step 4 of loading the flags: the public-only bits go when the registry
  // switch is off.
  static uint32_t FilterAppFlags(uint32_t flags);

 private:
  int32_t EnumeratePapersFiltered(GPaperCallback callback, void* user, GAttributeBase* settings,
                                  bool assignedOnly);
  int32_t EnumerateAsForms(GFormCallback callback, void* user, GAttributeBase* settings,
                           bool assignedOnly);

  std::unique_ptr<GPrinterDevMode> devMode_;
  int32_t buildingJobSettings_ = 0;
};
