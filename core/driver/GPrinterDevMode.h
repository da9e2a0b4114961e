// The driver's DEVMODE record and the three classes that own one.
//
// GDevModeBase holds the 1172-byte record (DevModeLayout.h): buffer, sizes,
// copying and the packing of the settings object into the private data area.
// GDevMode adds the defaults, the validation and merging of callers' records
// and the conversion between the public fields and the settings object.
// GPrinterDevMode binds a GDevMode to one printer's driver object: it takes
// the printer's stored default record, answers form questions from the
// spooler's form list and tells the driver's own records from foreign ones.
// Do not confuse the record object with the settings object it carries: the
// settings are an attribute composite, held in full (persisted and zlib
// compressed) in the private data area and in part in the public fields.
//
// Callers' records. Applications hand in DEVMODEs of any age, size and
// content. GDevModeInput describes one together with the number of bytes
// that may be read; every read of a caller's record goes through it, so no
// field outside the record's own dmSize (or outside the readable bytes) is
// read, and the private part is only looked at when it is all there. A
// record handed in as a bare pointer is trusted to hold its 72-byte header
// and dmSize + dmDriverExtra bytes, as the DEVMODE contract says.
//
// The held record is always the driver's own: every operation keeps its
// sizes, versions and capacity, and a used length within the capacity.
// Nothing throws; answers are 1 for success and 0 for failure unless a
// method says otherwise. Not thread-safe; the driver object serialises use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "driver/DevModeLayout.h"
#include "rw/RWCString.h"
#include "rw/RWWString.h"

class GAttributeBase;
class GAttributeComposite;
class GDriverContextBase;
class GNTDriverBase;
class GObjectBase;

// A caller's DEVMODE, read only: `length` bytes at `record` may be read.
class GDevModeInput {
 public:
  GDevModeInput(const void* record, size_t length);
  // A record as an application hands it in: its 72-byte header is read, then
  // it is taken to hold dmSize + dmDriverExtra bytes (at least the header).
  static GDevModeInput FromApplication(const void* record);

  bool IsNull() const { return record_ == nullptr; }
  const uint8_t* Bytes() const { return record_; }
  size_t Length() const { return length_; }

  // Header fields; 0 when the header is not readable.
  uint16_t SpecVersion() const { return Header(DevModeLayout::kSpecVersionField); }
  uint16_t DriverVersion() const { return Header(DevModeLayout::kDriverVersionField); }
  uint16_t Size() const { return Header(DevModeLayout::kSize); }
  uint16_t DriverExtra() const { return Header(DevModeLayout::kDriverExtra); }
  // True when `width` bytes at `offset` lie inside both dmSize and the
  // readable bytes.
  bool HasField(size_t offset, size_t width) const;
  // Public fields; 0 (and no name) when the field lies outside the record.
  uint32_t Fields() const { return Get32(DevModeLayout::kFields); }
  int16_t Get16(size_t offset) const;
  uint32_t Get32(size_t offset) const;
  // The name at `offset` (32 units): up to the first 0, at most 31 units.
  RWWString GetName(size_t offset) const;
  // True when the record has dmSize 220 and all 1172 bytes are readable, so
  // the private fields may be read.
  bool HasPrivatePart() const;

 private:
  uint16_t Header(size_t offset) const;
  const uint8_t* record_;
  size_t length_;
};

class GDevModeBase {
 public:
  // Application flags that restrict a program to the public part.
  static constexpr uint32_t kPublicOnlyAppFlags = 0x40100;

  // A zero-filled record with the private header set (sizes, versions, used
  // length 0) but data capacity 0: no settings can be restored until
  // defaults or a copy fill it. The context is not owned and may be null.
  explicit GDevModeBase(GDriverContextBase* context);
  // Shares the context, copies the other record.
  GDevModeBase(const GDevModeBase& other);
  // CopyFrom.
  GDevModeBase& operator=(const GDevModeBase& other);
  virtual ~GDevModeBase();

  // Takes the context and rewrites the model name when the context's
  // differs. 1.
  virtual int32_t Attach(GDriverContextBase* context);
  // Copies the whole record into `buffer` (GetSize() bytes). 0 for no buffer.
  virtual int32_t CopyTo(void* buffer);
  // Merges a caller's record: the public groups that the printer accepts
  // (MergePublic), then, for a record of the driver's own size and versions,
  // its application flags and time-zone bias, and, when its private header
  // and model match this one's and its used length fits the capacity, its
  // packed settings. 0 only for no record; refusals are silent (1).
  virtual int32_t MergeFrom(const GDevModeInput& devMode);
  int32_t MergeFrom(const void* devMode) {
    return MergeFrom(GDevModeInput::FromApplication(devMode));
  }
  // Copies the other record's public part, private fields and data. 1.
  virtual int32_t CopyFrom(const GDevModeBase& other);
  // Converts the settings into the public fields and packs them into the
  // data area. 0 when packing failed: then the used length and the old data
  // stay (the public and version fields are already updated).
  virtual int32_t StoreSettings(GAttributeBase* settings);
  // The two directions between the public fields of the held record and a
  // settings object. 1.
  virtual int32_t SettingsToPublic(GAttributeBase* settings) = 0;
  virtual int32_t PublicToSettings(GAttributeBase* settings) = 0;

  RWWString GetDeviceName() const;
  RWWString GetModelName() const;
  virtual int32_t IsUsable() = 0;
  // The record (GetSize() bytes); the graphics driver reads the public
  // DEVMODE from its start.
  uint8_t* GetBuffer() { return buffer_.get(); }
  const uint8_t* GetBuffer() const { return buffer_.get(); }
  // A new settings object owned by the caller, with the public fields
  // applied on top; null when the record holds no packed settings or they
  // cannot be read.
  GAttributeComposite* RestoreSettings();

  virtual uint32_t GetTotalSize() const { return DevModeLayout::kTotalSize; }
  virtual uint32_t GetPublicSize() const { return DevModeLayout::kPublicSize; }
  virtual uint32_t GetPrivateHeaderSize() const { return DevModeLayout::kPrivateHeaderSize; }
  virtual uint32_t GetPrivateDataSize() const { return DevModeLayout::kPrivateDataSize; }
  uint32_t GetSize() const { return GetTotalSize(); }
  int32_t IsFromPrinter() const { return fromPrinter_; }

  static int32_t CopyBytes(void* destination, const void* source, size_t length);
  // Persists the settings (portable stream, at most 4096 bytes) and
  // compresses them into `destination`. The compressed length, or 0 when the
  // settings do not fit either limit (then nothing is written).
  static uint32_t PackSettings(uint8_t* destination, uint32_t capacity,
                               const GAttributeBase* settings);
  // The settings object packed in `length` bytes, owned by the caller; null
  // for damaged data, an expansion beyond 4096 bytes or an object that is not
  // an attribute composite.
  static GAttributeComposite* UnpackSettings(const uint8_t* source, uint32_t length);
  int32_t CopyPublicTo(void* buffer) const;
  int32_t CopyPublicFrom(const void* buffer);
  // Merges the public groups of `input`; `*totalSize` gets its dmSize +
  // dmDriverExtra (0 for a record too old or too small to merge). 1 when
  // the private part may be taken over.
  virtual int32_t MergePublic(const GDevModeInput& input, uint32_t* totalSize) = 0;

  // The private application-flags field and time-zone bias (minutes).
  uint32_t GetCallerAppFlags() const;
  void SetCallerAppFlags(uint32_t flags);
  int16_t GetTimeZoneBias() const;
  void SetTimeZoneBias(int16_t minutes);

  GDriverContextBase* GetContext() const { return context_; }

 protected:
  // Fields of the held record.
  int16_t Get16(size_t offset) const { return DevModeLayout::ReadI16(buffer_.get(), offset); }
  uint16_t GetU16(size_t offset) const { return DevModeLayout::ReadU16(buffer_.get(), offset); }
  uint32_t Get32(size_t offset) const { return DevModeLayout::ReadU32(buffer_.get(), offset); }
  void Set16(size_t offset, int16_t value) {
    DevModeLayout::WriteI16(buffer_.get(), offset, value);
  }
  void SetU16(size_t offset, uint16_t value) {
    DevModeLayout::WriteU16(buffer_.get(), offset, value);
  }
  void Set32(size_t offset, uint32_t value) {
    DevModeLayout::WriteU32(buffer_.get(), offset, value);
  }
  uint32_t GetFields() const { return Get32(DevModeLayout::kFields); }
  void SetFields(uint32_t fields) { Set32(DevModeLayout::kFields, fields); }
  void SetFieldBits(uint32_t bits) { SetFields(GetFields() | bits); }
  void ClearFieldBits(uint32_t bits) { SetFields(GetFields() & ~bits); }
  bool HasFieldBits(uint32_t bits) const { return (GetFields() & bits) == bits; }
  // A public name field (device or form name): at most 31 units, the rest 0.
  void SetName(size_t offset, const RWWString& name);
  RWWString GetName(size_t offset) const;
  // The private model name: the context's model name narrowed to low bytes.
  void SetModelName(const RWWString& model);
  void SetContext(GDriverContextBase* context) { context_ = context; }
  void SetFromPrinter() { fromPrinter_ = 1; }
  // The private fields and the data of a driver's own record; `record` holds
  // GetTotalSize() bytes.
  void CopyPrivateFrom(const uint8_t* record);
  // Replaces the whole held record by `record` (GetTotalSize() bytes).
  void ReplaceRecord(const uint8_t* record);

 private:
  GDriverContextBase* context_;
  // Always owned: every constructor allocates its own record.
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t size_ = DevModeLayout::kTotalSize;
  int32_t fromPrinter_ = 0;
};

class GDevMode : public GDevModeBase {
 public:
  // Validate modes: check every field, or stop at the first bad one.
  static constexpr int32_t kValidateAll = 1;
  static constexpr int32_t kValidateFirst = 0;
  // Application flag: colour becomes monochrome on printers of colour class
  // 0 and 2.
  static constexpr uint32_t kMonochromeAppFlag = 0x80;

  explicit GDevMode(GDriverContextBase* context);
  GDevMode(const GDevMode& other) = default;
  GDevMode& operator=(const GDevMode& other) = default;
  ~GDevMode() override;

  // Also takes the context's printer name as the device name. 1.
  int32_t Attach(GDriverContextBase* context) override;
  // Both run every row of PublicFieldRows in order. 1.
  int32_t SettingsToPublic(GAttributeBase* settings) override;
  int32_t PublicToSettings(GAttributeBase* settings) override;
  int32_t MergePublic(const GDevModeInput& input, uint32_t* totalSize) override;

  // What the public-field conversions work with: the settings, the context
  // and the printer's device configuration (either may be null).
  struct FieldScope {
    GAttributeBase* settings;
    GDriverContextBase* context;
    GObjectBase* configuration;
  };
  // One public field (or group of fields) and the setting it stands for: the
  // dmFields bits it owns, the setting (its group's other settings are the
  // conversions' own), and the conversion each way. The duplex row reads
  // the orientation the orientation row before it wrote.
  struct PublicFieldRow {
    uint32_t fieldBits;
    int32_t attributeId;
    void (*toPublic)(GDevMode& record, const FieldScope& scope);
    void (*toSettings)(GDevMode& record, const FieldScope& scope);
  };
  static std::span<const PublicFieldRow> PublicFieldRows();

  // Held colour to monochrome for applications with kMonochromeAppFlag.
  virtual int32_t ApplyAppFlagFixups();
  // Held collation fitted to the printer's collation support.
  virtual int32_t FixCollate();
  virtual uint16_t GetSpecVersion() const = 0;
  virtual uint16_t GetDriverVersion() const { return DevModeLayout::kDriverVersion; }
  // 1 when `input` is acceptable for the printer; `*badFields` (may be null)
  // gets the dmFields bits of the refused fields. Nothing changes.
  int32_t Validate(const GDevModeInput& input, int32_t mode, uint32_t* badFields);
  int32_t Validate(const void* devMode, int32_t mode, uint32_t* badFields) {
    return Validate(GDevModeInput::FromApplication(devMode), mode, badFields);
  }
  // The driver's default record for the context's printer.
  virtual int32_t SetDefaults();

  // One group each: 1 when merged or absent, 0 when the value was refused
  // (the held field and its bit then stay).
  virtual int32_t MergeOrientation(const GDevModeInput& input, GObjectBase* configuration);
  virtual int32_t MergeResolution(const GDevModeInput& input, GObjectBase* configuration);
  virtual int32_t MergePaperSize(const GDevModeInput& input, GObjectBase* configuration);
  virtual int32_t MergeDefaultSource(const GDevModeInput& input, GObjectBase* configuration);
  virtual int32_t MergeCopies(const GDevModeInput& input, GObjectBase* configuration);
  virtual int32_t MergeIcm(const GDevModeInput& input, GObjectBase* configuration);
  virtual int32_t MergeColor(const GDevModeInput& input, GObjectBase* configuration);
  virtual int32_t MergeDuplex(const GDevModeInput& input, GObjectBase* configuration);
  virtual int32_t MergeCollate(const GDevModeInput& input, GObjectBase* configuration);
  // Refuses any form name here.
  virtual int32_t MergeFormName(const GDevModeInput& input, GObjectBase* configuration);

  // The entry of the resolution list (206) that quality code -4 .. -1 selects
  // (first .. fourth of the list taken best first, highest resolution
  // first, the last entry standing in for missing ones). 1 and the entry's
  // x, y and third value when found.
  int32_t ResolveQuality(int16_t code, GObjectBase* configuration, int16_t* x, int16_t* y,
                         int16_t* third);
  // The 1-based index of a usable form of that name; 0 here.
  virtual int32_t FindForm(const RWWString& name, uint16_t* index, int16_t xResolution,
                           int16_t yResolution, int32_t angle);
  virtual int32_t FindFormIndex(const RWWString& name, uint16_t* index);
  // The name of a named paper source code; 1 when found.
  int32_t SourceToName(GObjectBase* configuration, uint16_t code, RWCString* name);
  // The public code of the paper source of that name; 1 when found.
  int32_t NameToSource(GObjectBase* configuration, const RWCString& name, uint16_t* code);

 protected:
  // The printer's device configuration, or null.
  GObjectBase* GetConfiguration() const;
  // The held record's angle: 0 for portrait, 90 otherwise.
  int32_t HeldAngle() const;

 private:
  friend struct GDevModeFieldConversions;

  int32_t CheckDefaultSource(int16_t source, GObjectBase* configuration);
};

class GPrinterDevMode : public GDevMode {
 public:
  // The record of `driver`'s printer (none: no context): the printer's
  // stored default record when `printer` is given and it is the driver's
  // own, else the defaults; then the application-flag fix-ups.
  explicit GPrinterDevMode(GNTDriverBase* driver, void* printer = nullptr);
  GPrinterDevMode(const GPrinterDevMode& other) = default;
  GPrinterDevMode& operator=(const GPrinterDevMode& other) = default;
  ~GPrinterDevMode() override;

  // The public part only (dmSize 220, dmDriverExtra 0) for applications with
  // the public-only flags.
  int32_t CopyTo(void* buffer) override;
  int32_t SettingsToPublic(GAttributeBase* settings) override;
  int32_t PublicToSettings(GAttributeBase* settings) override;
  int32_t IsUsable() override { return 1; }
  uint16_t GetSpecVersion() const override { return DevModeLayout::kSpecVersion; }
  int32_t MergeFormName(const GDevModeInput& input, GObjectBase* configuration) override;
  int32_t FindForm(const RWWString& name, uint16_t* index, int16_t xResolution, int16_t yResolution,
                   int32_t angle) override;
  int32_t FindFormIndex(const RWWString& name, uint16_t* index) override;

  // Takes the printer's stored default record when it is the driver's own
  // and undamaged (sizes, versions, capacity, used length). 1 when taken.
  virtual int32_t LoadFromPrinter(void* printer);
  // 1 when the record is one of the driver's own.
  static int32_t IsOwnDevMode(const GDevModeInput& devMode);
  static int32_t IsOwnDevMode(const void* devMode) {
    return devMode != nullptr ? IsOwnDevMode(GDevModeInput::FromApplication(devMode)) : 0;
  }

  // The graphics driver's use: the record's settings (packed settings with
  // the public fields on top) merged into the context's job settings. 0 when
  // the record holds no settings or the context has no job settings.
  int32_t ApplyTo(GDriverContextBase* context);

  GNTDriverBase* GetDriver() const { return driver_; }
  // Moves the record to another driver object (its context too), as when
  // two devices exchange their records.
  void SetDriver(GNTDriverBase* driver);

 private:
  // The name of the form at 1-based `code` in the spooler's form list.
  bool FormNameAt(uint16_t code, RWWString* name);

  GNTDriverBase* driver_;
};
