/*
 * Answers the library's requests for devices, streams, locks, settings, time and random numbers
 * with engine calls and objects built on them. InstallOSFactoryNT creates the object and registers
 * it; SetEngineVersion must run before GetVersionRecord can report the real engine. Printer-data
 * calls share one path: PrinterHandleOf finds the spooler handle, a short-lived GEnginePrinterData
 * wraps it, and the typed operations inherited from GPrinterDataAccess do the work. The time-zone
 * bias and the generator's seed are atomics, while the cached module directory is guarded by
 * cacheLock_.
 */
#include "winnt/GOSFactoryNT.h"

#include <atomic>
#include <new>

#include "ddi/DdiModules.h"
#include "ddi/DdiObjects.h"
#include "ddi/DdiPrinter.h"
#include "device/GDriverContextBase.h"
#include "device/GLockBase.h"
#include "device/GPrinterDataAccess.h"
#include "device/GSettingsAdaptor.h"
#include "driver/GNTDriverBase.h"
#include "foundation/GLocaleInfo.h"
#include "foundation/GStringConversion.h"
#include "graphics/GCommandRecorder.h"
#include "runtime/GNTCodePageConverter.h"
#include "runtime/GNTLock.h"
#include "runtime/GNTModuleFile.h"
#include "winnt/GOSFactoryNTPriv.h"
#include "winnt/GSpoolerChannelNT.h"

namespace {

constexpr uint32_t kMultiplier = 22695477;
// The engine's longest path, its terminator included.
constexpr size_t kMaxPath = 260;

// The generator's state, shared by the whole module like the engine's own.
constinit std::atomic<uint32_t> gSeed{0};

// The printer data of one spooler handle through the engine; not open
// without a handle.
class GEnginePrinterData : public GPrinterDataAccess {
 public:
  // The handle is borrowed: nothing in this class closes it, so it must stay open for as long as
  // the object is used.
  explicit GEnginePrinterData(HANDLE printer) : printer_(printer) {}

  bool IsOpen() const { return printer_ != nullptr; }

  // The engine takes names and data as writable pointers; it writes neither.
  uint32_t SetValue(const RWWString& name, uint32_t type, const uint8_t* data,
                    uint32_t size) override {
    return EngSetPrinterData(printer_, const_cast<LPWSTR>(name.data()), type,
                             const_cast<BYTE*>(data), size);
  }
  uint32_t GetValue(const RWWString& name, uint32_t* type, uint8_t* data, uint32_t size,
                    uint32_t* needed) override {
    return EngGetPrinterData(printer_, const_cast<LPWSTR>(name.data()), type, data, size, needed);
  }

 private:
  HANDLE printer_;
};

// Holds a lock (when there is one) for one block.
class GHeldLock {
 public:
  // Accepts null because cacheLock_ comes from a non-throwing new and may be null; the block then
  // runs without a lock. Copying is deleted because a copy would release the same lock a second
  // time.
  explicit GHeldLock(GLockBase* lock) : lock_(lock) {
    if (lock_ != nullptr) lock_->Acquire();
  }
  GHeldLock(const GHeldLock&) = delete;
  GHeldLock& operator=(const GHeldLock&) = delete;
  ~GHeldLock() {
    if (lock_ != nullptr) lock_->Release();
  }

 private:
  GLockBase* lock_;
};

}  // namespace

GOSFactoryNT::GOSFactoryNT() : cacheLock_(new (std::nothrow) GNTLock) {}

GOSFactoryNT::~GOSFactoryNT() = default;

GDriverContextBase* GOSFactoryNT::CreateUIDriver(const GPrinterQueueBase&) { return nullptr; }

GDriverContextBase* GOSFactoryNT::CreateGraphicsDevice(const GPrinterQueueBase& identifier) {
  return GOSFactoryNTPriv::NewSpooledDevice(identifier);
}

GDriverContextBase* GOSFactoryNT::CreateErrorDevice(GDriverContextBase* device) {
  return GOSFactoryNTPriv::NewErrorDevice(device);
}

GFontObjectRegistry* GOSFactoryNT::CreateFontObjectRegistry(GCommandRecorder* owner) {
  return GOSFactoryNTPriv::NewFontObjectRegistry(owner);
}

int32_t GOSFactoryNT::GetLocalTime(GTimeRecord* time, GTimeRecord* shifted, int16_t* bias) {
  // Checked before the first write, so a failing call leaves the caller's records as they were.
  if (time == nullptr || shifted == nullptr || bias == nullptr) return 0;
  *time = GTimeRecord{};
  *shifted = GTimeRecord{};
  // Loaded once, so the bias reported to the caller is the one used for the shifted time even if
  // SetTimeZoneBias runs in between.
  const int16_t minutes = bias_.load();
  *bias = minutes;
  TIME_FIELDS fields{};
  EngQueryLocalTime(&fields);
  time->year = static_cast<uint16_t>(fields.Year);
  time->month = static_cast<uint16_t>(fields.Month);
  time->day = static_cast<uint16_t>(fields.Day);
  time->hour = static_cast<uint16_t>(fields.Hour);
  time->minute = static_cast<uint16_t>(fields.Minute);
  time->second = static_cast<uint16_t>(fields.Second);
  time->weekday = static_cast<uint16_t>(fields.Weekday);
  *shifted = GOSFactoryNTPriv::ShiftTime(*time, minutes);
  return 1;
}

void GOSFactoryNT::SetTimeZoneBias(int32_t minutes) { bias_.store(static_cast<int16_t>(minutes)); }

GJobChannel* GOSFactoryNT::CreateSpoolerChannel(void* context, const RWWString& portName,
                                                uint32_t) {
  // The port registry hands on what the document command names as its
  // driver: the recorder that plays the document.
  auto* recorder = static_cast<GCommandRecorder*>(context);
  void* printer = nullptr;
  RWWString port = portName;
  // The context arrives as a void pointer, so it must have been a GCommandRecorder pointer when it
  // was passed in; the dynamic_cast then finds the driver part, if there is one. With a recorder
  // present its own port name replaces the argument, which counts only when the context is null.
  if (recorder != nullptr) {
    if (auto* driver = dynamic_cast<GNTDriverBase*>(recorder)) printer = driver->GetPrinterHandle();
    port = recorder->GetPortName();
  }
  return new (std::nothrow) GSpoolerChannelNT(printer, port);
}

GOSVersion GOSFactoryNT::GetVersionRecord() {
  // Engine version 0x2FFFF gives record version 0x40000, and 0x30000 gives 0x50000. Before
  // SetEngineVersion is called the stored 0 counts as an old engine.
  const uint32_t recordVersion =
      engineVersion_ < kFirstNewEngineVersion ? kOldEngineRecordVersion : kNewEngineRecordVersion;
  return GOSVersion(kKernelPlatform, recordVersion, engineVersion_);
}

GBitmapGlyphCache* GOSFactoryNT::CreateBitmapFontManager() {
  return GOSFactoryNTPriv::NewBitmapFontManager();
}

GFontMetricsBase* GOSFactoryNT::CreateFontMetrics() { return GOSFactoryNTPriv::NewFontMetrics(); }

GUnicodeConverterBase* GOSFactoryNT::CreateCodePageConverter() {
  return new (std::nothrow) GNTCodePageConverter;
}

GStreamReaderBase* GOSFactoryNT::OpenInputFromData(const void* buffer, uint32_t length,
                                                   int32_t kind) {
  return new (std::nothrow) GNTModuleFile(buffer, length, kind);
}

GStreamReaderBase* GOSFactoryNT::OpenModuleFile(const RWWString& fileName, int32_t kind) {
  return new (std::nothrow) GNTModuleFile(fileName.data(), kind);
}

GStreamWriterBase* GOSFactoryNT::CreateStreamFromData(void* buffer, uint32_t length, int32_t kind) {
  return new (std::nothrow) GNTFileStream(buffer, length, kind);
}

GStreamWriterBase* GOSFactoryNT::CreateFileStream(const RWWString& fileName, int32_t kind) {
  return new (std::nothrow) GNTFileStream(fileName, kind);
}

RWWString GOSFactoryNT::GetModelFileName(GDriverContextBase* context) {
  return context != nullptr ? GOSFactoryNTPriv::PrinterDataFileName(context->GetDevice())
                            : RWWString();
}

GLocaleInfo* GOSFactoryNT::CreateLocaleInfo() { return new (std::nothrow) GLocaleInfo; }

RWWString GOSFactoryNT::GetTempDirectory(GDriverContextBase* context) {
  const RWWString configured = GetPrinterDataString(context, kTempDirectoryValue, RWWString());
  // An empty answer selects the default directory, so a stored value of length zero has the same
  // effect as no value.
  return configured.length() != 0 ? configured : RWWString(kDefaultTempDirectory);
}

RWWString GOSFactoryNT::GetDriverFilePath() {
  // Held over the engine query and the assignment as well as the test, so that two first callers
  // do not write moduleDirectory_ at the same time.
  const GHeldLock held(cacheLock_.get());
  if (moduleDirectory_.length() != 0) return moduleDirectory_;
  WCHAR path[kMaxPath] = {};
  // A failure is not remembered: moduleDirectory_ stays empty and the next call asks again.
  if (EngGetFilePath(GetModuleHandle(), &path) != TRUE) return RWWString();
  // The string built next reads up to the first zero, so the last unit is forced to zero to keep
  // that read inside the array.
  path[kMaxPath - 1] = 0;
  const std::u16string full(path);
  // The separator itself is dropped: \dir\file.dll gives \dir. A path without a backslash gives an
  // empty result and caches nothing.
  const size_t separator = full.rfind(kBackslash);
  if (separator == std::u16string::npos) return RWWString();
  moduleDirectory_ = RWWString(full.substr(0, separator));
  return moduleDirectory_;
}

void GOSFactoryNT::SeedRandom() {
  TIME_FIELDS now{};
  EngQueryLocalTime(&now);
  // Going through uint16_t first keeps a negative field from spreading its sign over the higher
  // bits. With ordinary clock values the milliseconds take bits 0 to 9, seconds 10 to 15, minutes
  // 16 to 21, hours 22 to 26 and the day 27 to 31.
  const auto field = [](CSHORT value) {
    return static_cast<uint32_t>(static_cast<uint16_t>(value));
  };
  // The fields overlap; OR mixes them as they are.
  gSeed.store(field(now.Day) << 27 | field(now.Hour) << 22 | field(now.Minute) << 16 |
                  field(now.Second) << 10 | field(now.Milliseconds),
              std::memory_order_relaxed);
}

int32_t GOSFactoryNT::Random() {
  uint32_t seed = gSeed.load(std::memory_order_relaxed);
  uint32_t next = 0;
  // When another thread changes the seed first, the failed exchange reloads seed and the step is
  // computed again from the new value, so each call advances the sequence by one step. The
  // unsigned product wraps at 32 bits, which the generator relies on.
  do {
    next = seed * kMultiplier + 1;
  } while (!gSeed.compare_exchange_weak(seed, next, std::memory_order_relaxed));
  // From seed 0 the next state is 1 and the answer 0; the call after that reaches state 22695478
  // and answers 346. The mask keeps results within 0 to 32767.
  return static_cast<int32_t>((next >> 16) & 0x7FFF);
}

// The same seed gives the same sequence only while no other caller draws from or reseeds the
// shared generator.
void GOSFactoryNT::SetRandomSeed(uint32_t seed) { gSeed.store(seed, std::memory_order_relaxed); }

uint32_t GOSFactoryNT::GetRandomSeed() { return gSeed.load(std::memory_order_relaxed); }

int32_t GOSFactoryNT::FileExists(const RWWString& path) {
  // The load serves only as a test, so the module is freed at once. A file that the engine cannot
  // load counts as missing.
  HANDLE module = EngLoadModule(path.data());
  if (module == nullptr) return 0;
  EngFreeModule(module);
  return 1;
}

int32_t GOSFactoryNT::FileCreatable(const RWWString& path) {
  // Loading for writing creates a missing file but also opens an existing
  // one; only a file that was not there counts as created.
  if (FileExists(path) != 0) return 0;
  // The size of 1 asks for a one-byte file. Nothing here deletes it after the test, so a caller
  // that does not go on to use the name has to remove the file itself.
  HANDLE module = EngLoadModuleForWrite(path.data(), 1);
  if (module == nullptr) return 0;
  EngFreeModule(module);
  return 1;
}

GSettingsStoreBase* GOSFactoryNT::CreateSettingsAdaptor(GDriverContextBase* context) {
  return new (std::nothrow) GSettingsAdaptor(context);
}

void* GOSFactoryNT::PrinterHandleOf(GDriverContextBase* context) {
  GCommandRecorder* device = context != nullptr ? context->GetDevice() : nullptr;
  // A dynamic_cast of null gives null, so the single test below covers a null context, a context
  // without a device and a device that is not a GNTDriverBase.
  auto* driver = dynamic_cast<GNTDriverBase*>(device);
  return driver != nullptr ? driver->GetPrinterHandle() : nullptr;
}

int32_t GOSFactoryNT::SetPrinterDataDword(GDriverContextBase* context, const RWWString& name,
                                          uint32_t value) {
  // The handle is looked up again on each call and not kept, so a change of the device's handle
  // takes effect at the next access.
  GEnginePrinterData data(PrinterHandleOf(context));
  return data.IsOpen() ? data.SetDword(name, value) : 0;
}

int32_t GOSFactoryNT::SetPrinterDataString(GDriverContextBase* context, const RWWString& name,
                                           const RWWString& value) {
  GEnginePrinterData data(PrinterHandleOf(context));
  return data.IsOpen() ? data.SetString(name, value) : 0;
}

int32_t GOSFactoryNT::SetPrinterDataBinary(GDriverContextBase* context, const RWWString& name,
                                           const uint8_t* bytes, uint32_t length) {
  GEnginePrinterData data(PrinterHandleOf(context));
  return data.IsOpen() ? data.SetBinary(name, bytes, length) : 0;
}

uint32_t GOSFactoryNT::GetPrinterDataDword(GDriverContextBase* context, const RWWString& name,
                                           uint32_t defaultValue) {
  GEnginePrinterData data(PrinterHandleOf(context));
  return data.IsOpen() ? data.GetDword(name, defaultValue) : defaultValue;
}

RWWString GOSFactoryNT::GetPrinterDataString(GDriverContextBase* context, const RWWString& name,
                                             const RWWString& defaultValue) {
  GEnginePrinterData data(PrinterHandleOf(context));
  return data.IsOpen() ? data.GetString(name, defaultValue) : defaultValue;
}

int32_t GOSFactoryNT::GetPrinterDataBinary(GDriverContextBase* context, const RWWString& name,
                                           uint8_t* buffer, uint32_t bufferSize, uint32_t* size) {
  GEnginePrinterData data(PrinterHandleOf(context));
  // Without a handle neither the buffer nor the size is touched, so the caller must test for 0
  // before using them.
  return data.IsOpen() ? data.GetBinary(name, buffer, bufferSize, size) : 0;
}

RWWString GOSFactoryNT::GetRegistryString(const RWWString&, const RWWString&,
                                          const RWWString& defaultValue) {
  return defaultValue;
}

uint32_t GOSFactoryNT::GetRegistryDword(const RWWString&, const RWWString&, uint32_t defaultValue) {
  return defaultValue;
}

int32_t GOSFactoryNT::RegistryKeyExists(const RWWString&) { return 0; }

GLockBase* GOSFactoryNT::CreateLock() { return new (std::nothrow) GNTLock; }

GOSFactory* InstallOSFactoryNT() {
  // An object installed earlier is returned as it is and may be of another class, so callers must
  // not assume a GOSFactoryNT.
  if (GOSFactory* installed = GetOSFactory()) return installed;
  auto* factory = new (std::nothrow) GOSFactoryNT;
  if (factory == nullptr) return nullptr;
  SetOSFactory(factory);
  // The pointer that SetOSFactoryLock returns is deleted here; null is harmless. The factory is
  // registered before its lock is created, so it stays installed even if CreateLock answers null.
  delete SetOSFactoryLock(factory->CreateLock());
  return factory;
}
