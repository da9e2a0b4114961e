// GOSFactory: the one installed operating-system services object. Everything
// in the library that depends on where it runs (user mode or the graphics
// driver) goes through it: driver objects and devices, font support objects,
// streams, locks, locale and version records, temporary names, printer data.
//
// Access: GetOSFactory() answers the installed object. Callers fetch it
// afresh on every use and never keep the pointer.
//
// Installation: an installer constructs its implementation only when
// GetOSFactory() is null, installs it (SetOSFactory), then gives it the
// services lock from the implementation's own CreateLock
// (SetOSFactoryLock); the services lock guards EnsureLock. Every
// constructor deletes the services object constructed before it unless that
// one is installed, and takes its place as the last constructed; when the
// library unloads, the last-constructed object and the installed one are
// deleted. So make services objects with new, or keep one on the stack only
// while no other is constructed. Deleting the installed object uninstalls it
// and deletes the services lock; deleting another leaves both alone.
//
// Operations marked "implementation" below are pure: each platform supplies
// them, and answers null, 0 or an empty string when it cannot do the work
// (every caller tests for that). Returned objects belong to the caller.
// `context` is the driver context on whose printer a call acts; a null context
// makes the printer-data operations fail.
//
// Printer data of the binary kind is split into chunks of kPrinterDataChunk
// bytes: the value name holds the chunk count n = size / kPrinterDataChunk + 1
// (a 32-bit number), and chunk i (0 .. n-1) is stored under
// PrinterDataChunkName(name, i) ("name:i"); the last chunk holds the rest,
// which is empty when the size is a multiple of the chunk size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/GOSVersion.h"
#include "rw/RWWString.h"

class GBitmapGlyphCache;
class GCommandRecorder;
class GDriverContextBase;
class GFontMetricsBase;
class GFontObjectRegistry;
class GJobChannel;
class GLocaleInfo;
class GLockBase;
class GObjectBase;
class GPrinterQueueBase;
class GSettingsStoreBase;
class GStreamReaderBase;
class GStreamWriterBase;
class GUnicodeConverterBase;

// A date and time as the services object reports it; weekday counts from
// Sunday (0).
struct GTimeRecord {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milliseconds = 0;
  uint16_t weekday = 0;

  bool operator==(const GTimeRecord& other) const = default;
};

class GOSFactory {
 public:
  static constexpr char16_t kBackslash = 92;
  static constexpr uint32_t kPrinterDataChunk = 248;
  // Template characters beyond this many are not used.
  static constexpr size_t kMaxTemplateLength = 259;
  // Candidates MakeTemporaryName draws before it gives up.
  static constexpr int32_t kMaxTemporaryNameTries = 1000;
  // Buffer sizes StorePrinterDataObject tries: 1.5, 3 and 6 times the
  // object's stored size.
  static constexpr int32_t kStoreAttempts = 3;

  GOSFactory();
  GOSFactory(const GOSFactory&) = delete;
  GOSFactory& operator=(const GOSFactory&) = delete;
  virtual ~GOSFactory();

  // Implementation: a new UI driver object for the printer, as its driver
  // context, or null. Only the driver server calls it. `identifier` is the
  // deliverable's own printer identifier (handle and printer, model and port
  // names) seen through its abstract base; the caller keeps it.
  virtual GDriverContextBase* CreateUIDriver(const GPrinterQueueBase& identifier) = 0;
  // Implementation: a new graphics device (a command recorder) for the
  // printer, as its driver context, or null. Only the driver server calls it.
  virtual GDriverContextBase* CreateGraphicsDevice(const GPrinterQueueBase& identifier) = 0;
  // A substitute for a device that cannot serve; here the device itself.
  virtual GDriverContextBase* CreateErrorDevice(GDriverContextBase* device);
  // Implementation: a new font object registry for the recorder, or null.
  virtual GFontObjectRegistry* CreateFontObjectRegistry(GCommandRecorder* owner) = 0;
  // Implementation: fills `time` with the local date and time and `shifted`
  // with the same less the bias given to SetTimeZoneBias (minutes carried into
  // hours, hours wrapped within 0..23, the date unchanged), and `bias` with
  // that bias in minutes; nonzero when the records were filled.
  virtual int32_t GetLocalTime(GTimeRecord* time, GTimeRecord* shifted, int16_t* bias) = 0;
  // Here: no effect.
  virtual void SetTimeZoneBias(int32_t minutes);
  // Implementation: the channel that writes a job to the spooler, for the
  // document's driver object (or printer handle), the port and the
  // capability mask the port registry was asked for; null when none.
  virtual GJobChannel* CreateSpoolerChannel(void* context, const RWWString& portName,
                                            uint32_t mask) = 0;
  // The running system's version (GOSVersion::QuerySystem); a never-queried
  // record when the system cannot be identified.
  virtual GOSVersion GetVersionRecord();
  // Implementation: font support objects for the fonts subsystem, or null.
  virtual GBitmapGlyphCache* CreateBitmapFontManager() = 0;
  virtual GFontMetricsBase* CreateFontMetrics() = 0;
  virtual GUnicodeConverterBase* CreateCodePageConverter() = 0;
  // Implementation: a reader over `length` bytes of `buffer` (not copied: it
  // must outlive the reader) with a virtual stream of `kind`, or null.
  virtual GStreamReaderBase* OpenInputFromData(const void* buffer, uint32_t length,
                                               int32_t kind) = 0;
  // Implementation: a reader on the named file; its stream is null or failed
  // when the file cannot be read.
  virtual GStreamReaderBase* OpenModuleFile(const RWWString& fileName, int32_t kind) = 0;
  // Implementation: a writer into the caller's buffer; its stream fails when
  // the buffer is full.
  virtual GStreamWriterBase* CreateStreamFromData(void* buffer, uint32_t length, int32_t kind) = 0;
  // Implementation: a writer that creates the named file.
  virtual GStreamWriterBase* CreateFileStream(const RWWString& fileName, int32_t kind) = 0;
  // Stores a new lock from CreateLock in `*cell` unless it holds one already,
  // once even when threads race: the check and the creation run under the
  // services lock. A services lock that cannot be acquired or released is a
  // fatal error (kErrorLockAcquire, kErrorLockRelease). `cell` must stay
  // valid; only EnsureLock writes it while other threads may read it.
  virtual void EnsureLock(GLockBase** cell);
  // Stores the handle of the module whose directory holds the driver's files;
  // returns it.
  virtual void* SetModuleHandle(void* handle);
  virtual void* GetModuleHandle();
  // Implementation: the printer model file of the context's printer.
  virtual RWWString GetModelFileName(GDriverContextBase* context) = 0;
  // Implementation: a new GLocaleInfo of the current user, or null.
  virtual GLocaleInfo* CreateLocaleInfo() = 0;
  // Implementation: the directory for the page filters' spool files; reads
  // the printer-data string "TempDirectoryLocation" first.
  virtual RWWString GetTempDirectory(GDriverContextBase* context) = 0;
  // Implementation: the directory of the driver's files.
  virtual RWWString GetDriverFilePath() = 0;
  // A new, empty file's name: `directory` (a separator added when it is not
  // empty and does not end in one), then `nameTemplate` (the default template
  // when empty; at most kMaxTemplateLength characters) with each '&' replaced
  // by a character from "0".."9" and "A".."Z" drawn as Random() modulo 36.
  // Each candidate is claimed by creating it (FileCreatable), so a name is
  // never handed out twice, even to concurrent callers; the file stays,
  // empty, for the caller to fill. An empty string after
  // kMaxTemporaryNameTries taken names, at once when the directory takes no
  // new file, or when Random() fails. `mustBeCreatable` is kept for callers
  // and changes nothing: every name is created.
  virtual RWWString MakeTemporaryName(const RWWString& directory, const RWWString& nameTemplate,
                                      int32_t mustBeCreatable);
  // Implementation: prepares Random (MakeTemporaryName calls it once).
  virtual void SeedRandom() = 0;
  // Implementation: a non-negative number; negative when the source failed.
  virtual int32_t Random() = 0;
  // Implementation: nonzero when an entry of that name exists.
  virtual int32_t FileExists(const RWWString& path) = 0;
  // Implementation: nonzero when no entry of that name existed and this call
  // created it, empty; exclusive, so of racing callers exactly one succeeds.
  virtual int32_t FileCreatable(const RWWString& path) = 0;
  // Here: the backslash.
  virtual char16_t GetPathSeparator();
  // Here: "&&&&&&&&.&&&".
  virtual RWWString GetTemporaryNameTemplate();
  // Memory from operator new, or null when there is none; Free takes it back
  // (null is ignored).
  virtual void* Allocate(size_t size);
  virtual void Free(void* pointer);
  // Implementation: a new settings store over the context's printer data.
  virtual GSettingsStoreBase* CreateSettingsAdaptor(GDriverContextBase* context) = 0;
  // Implementation: printer-data writes; nonzero on success.
  virtual int32_t SetPrinterDataDword(GDriverContextBase* context, const RWWString& name,
                                      uint32_t value) = 0;
  virtual int32_t SetPrinterDataString(GDriverContextBase* context, const RWWString& name,
                                       const RWWString& value) = 0;
  // Implementation: stores the bytes in chunks (see above); 1 on success.
  virtual int32_t SetPrinterDataBinary(GDriverContextBase* context, const RWWString& name,
                                       const uint8_t* bytes, uint32_t length) = 0;
  // Persists `object` (pointer form, portable stream) into a buffer of 1.5
  // times its stored size, doubling the buffer when that is too small (at
  // most kStoreAttempts sizes), and stores the bytes with
  // SetPrinterDataBinary. Its result, or 0 (printer data untouched) when the
  // object is null, does not fit or memory runs out.
  virtual int32_t StorePrinterDataObject(GDriverContextBase* context, const RWWString& name,
                                         const GObjectBase* object);
  // The bytes StorePrinterDataObject stores for `object` into `*bytes`; 1,
  // or 0 (and no bytes) when the object is null, does not fit or memory
  // runs out.
  int32_t PersistObject(const GObjectBase* object, std::vector<uint8_t>* bytes);
  // Implementation: printer-data reads; the default when nothing of that
  // kind is stored.
  virtual uint32_t GetPrinterDataDword(GDriverContextBase* context, const RWWString& name,
                                       uint32_t defaultValue) = 0;
  virtual RWWString GetPrinterDataString(GDriverContextBase* context, const RWWString& name,
                                         const RWWString& defaultValue) = 0;
  // Implementation: 1 on success. With a null buffer and size 0, `*size`
  // receives an upper bound of the stored bytes; otherwise the bytes are
  // copied and `*size` receives their number.
  virtual int32_t GetPrinterDataBinary(GDriverContextBase* context, const RWWString& name,
                                       uint8_t* buffer, uint32_t bufferSize, uint32_t* size) = 0;
  // The object restored from the value StorePrinterDataObject wrote (the
  // caller owns it), or null when there is none or it cannot be read.
  virtual GObjectBase* LoadPrinterDataObject(GDriverContextBase* context, const RWWString& name);
  // Implementation: values under the local machine's registry key; used by
  // the user interface only.
  virtual RWWString GetRegistryString(const RWWString& keyPath, const RWWString& valueName,
                                      const RWWString& defaultValue) = 0;
  virtual uint32_t GetRegistryDword(const RWWString& keyPath, const RWWString& valueName,
                                    uint32_t defaultValue) = 0;
  virtual int32_t RegistryKeyExists(const RWWString& keyPath) = 0;
  // Implementation: a new lock (see GLockBase.h).
  virtual GLockBase* CreateLock() = 0;

  // "name:chunk" with the chunk number in decimal: the value name of one
  // chunk of a binary printer-data value.
  static RWWString PrinterDataChunkName(const RWWString& name, uint32_t chunk);

  const RWWString& GetName() const { return name_; }

 protected:
  void SetName(const RWWString& name) { name_ = name; }

 private:
  RWWString name_;
  void* moduleHandle_ = nullptr;
};

// The installed services object, or null before one is installed.
GOSFactory* GetOSFactory();
// Installs `factory` (null uninstalls; the object is not deleted). From then
// on the library deletes it when it unloads, unless it is uninstalled first.
void SetOSFactory(GOSFactory* factory);
// The services lock, or null.
GLockBase* GetOSFactoryLock();
// Sets the services lock, which the installed object's destructor deletes;
// returns the previous one, which the caller now owns.
GLockBase* SetOSFactoryLock(GLockBase* lock);
