// GOSFactoryNT: the services object of the graphics driver. DrvEnableDriver
// installs it (InstallOSFactoryNT); from then on every library object in the
// driver gets its devices, font support objects, files, streams, locks,
// printer data, temporary directory, local time and random numbers through
// the graphics engine. There is no registry and no UI driver object here.
//
// What it supplies:
// - devices: a GNTSpooledDevice per printer identifier (a GNTPdevIdentifier
//   carries the engine's hdev), GNTErrorDevice as the substitute device;
// - printer data through EngSetPrinterData/EngGetPrinterData on the spooler
//   handle of the context's device (GDriverContextBase::GetDevice, then
//   GNTDriverBase::GetPrinterHandle). No device or no handle: writes answer
//   0 and reads their default. Numbers are REG_DWORD, strings REG_SZ without
//   a terminator (2 little-endian bytes per unit), byte blocks the chunks
//   GOSFactory.h describes, as GPrinterDataAccess writes and reads them;
// - the spooler channel GSpoolerChannelNT on the device's printer handle and
//   the port name of its driver context;
// - files through the engine: module readers (GNTModuleFile), file writers
//   (GNTFileStream), existence and creation tests by loading modules;
// - the driver directory: the directory of the module's file (everything
//   from its last backslash on removed), asked of the engine once and kept;
// - local time from EngQueryLocalTime (milliseconds reported as 0) and the
//   same time less the time-zone bias that the last applied DEVMODE carried
//   (SetTimeZoneBias). Crossing midnight moves the shifted record's date and
//   weekday with it;
// - random numbers from a linear congruential generator shared by the whole
//   module: Random sets seed = seed * 22695477 + 1 and answers bits 16..30;
//   SeedRandom seeds it from the local time;
// - the version record (8, 0x40000 for engines below 0x30000 else 0x50000,
//   the engine version given to SetEngineVersion).
// Every create operation answers null when memory runs out.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "device/GOSFactory.h"

class GOSFactoryNT : public GOSFactory {
 public:
  static constexpr int32_t kKernelPlatform = 8;
  static constexpr uint32_t kFirstNewEngineVersion = 0x30000;
  static constexpr uint32_t kOldEngineRecordVersion = 0x40000;
  static constexpr uint32_t kNewEngineRecordVersion = 0x50000;
  static constexpr char16_t kTempDirectoryValue[] = u"TempDirectoryLocation";
  static constexpr char16_t kDefaultTempDirectory[] = u"\\SystemRoot\\System32\\Spool\\Printers";

  GOSFactoryNT();
  ~GOSFactoryNT() override;

  // Null: there is no UI driver object in the graphics driver.
  GDriverContextBase* CreateUIDriver(const GPrinterQueueBase& identifier) override;
  // A new GNTSpooledDevice with the identifier's handle, names and (for a
  // GNTPdevIdentifier) hdev.
  GDriverContextBase* CreateGraphicsDevice(const GPrinterQueueBase& identifier) override;
  // A new GNTErrorDevice standing for `device`.
  GDriverContextBase* CreateErrorDevice(GDriverContextBase* device) override;
  GFontObjectRegistry* CreateFontObjectRegistry(GCommandRecorder* owner) override;
  // 0 (records untouched) when an argument is null.
  int32_t GetLocalTime(GTimeRecord* time, GTimeRecord* shifted, int16_t* bias) override;
  // Kept as a signed 16-bit number of minutes.
  void SetTimeZoneBias(int32_t minutes) override;
  // `context` is the document's recorder (what the port registry is given);
  // the mask is not used. A context that is not a driver object gives a
  // channel without a printer handle, whose writes fail.
  GJobChannel* CreateSpoolerChannel(void* context, const RWWString& portName,
                                    uint32_t mask) override;
  GOSVersion GetVersionRecord() override;
  GBitmapGlyphCache* CreateBitmapFontManager() override;
  GFontMetricsBase* CreateFontMetrics() override;
  GUnicodeConverterBase* CreateCodePageConverter() override;
  GStreamReaderBase* OpenInputFromData(const void* buffer, uint32_t length, int32_t kind) override;
  GStreamReaderBase* OpenModuleFile(const RWWString& fileName, int32_t kind) override;
  GStreamWriterBase* CreateStreamFromData(void* buffer, uint32_t length, int32_t kind) override;
  // The name is converted to the ANSI code page for the kernel file functions.
  GStreamWriterBase* CreateFileStream(const RWWString& fileName, int32_t kind) override;
  // The printer-data file name that the context's device gets from the
  // engine; empty without a device.
  RWWString GetModelFileName(GDriverContextBase* context) override;
  // The built-in defaults: the kernel has no user locale to read.
  GLocaleInfo* CreateLocaleInfo() override;
  // The printer-data string "TempDirectoryLocation", else the spooler's
  // directory kDefaultTempDirectory.
  RWWString GetTempDirectory(GDriverContextBase* context) override;
  // Empty while the engine names no file for the module handle (then asked
  // again next time).
  RWWString GetDriverFilePath() override;
  void SeedRandom() override;
  // Never negative.
  int32_t Random() override;
  // 1 when the engine loads the file as a module.
  int32_t FileExists(const RWWString& path) override;
  // 1 when no file of that name exists and the engine creates it (as a
  // one-byte file) for writing. An existing file is never reported
  // creatable, so a temporary name never names somebody else's file.
  int32_t FileCreatable(const RWWString& path) override;
  GSettingsStoreBase* CreateSettingsAdaptor(GDriverContextBase* context) override;
  int32_t SetPrinterDataDword(GDriverContextBase* context, const RWWString& name,
                              uint32_t value) override;
  int32_t SetPrinterDataString(GDriverContextBase* context, const RWWString& name,
                               const RWWString& value) override;
  // Writes the count, then the chunks in order; the first failing write
  // stops (0) and leaves what was written so far.
  int32_t SetPrinterDataBinary(GDriverContextBase* context, const RWWString& name,
                               const uint8_t* bytes, uint32_t length) override;
  uint32_t GetPrinterDataDword(GDriverContextBase* context, const RWWString& name,
                               uint32_t defaultValue) override;
  RWWString GetPrinterDataString(GDriverContextBase* context, const RWWString& name,
                                 const RWWString& defaultValue) override;
  // The size query answers kPrinterDataChunk times the chunk count. A buffer
  // smaller than the chunks before the last answers 0 with that bound in
  // `*size`; a chunk that is missing, of another type, larger than a chunk
  // or larger than the space left answers 0 with `*size` unchanged.
  int32_t GetPrinterDataBinary(GDriverContextBase* context, const RWWString& name, uint8_t* buffer,
                               uint32_t bufferSize, uint32_t* size) override;
  // No registry in the graphics driver: the defaults, and no key exists.
  RWWString GetRegistryString(const RWWString& keyPath, const RWWString& valueName,
                              const RWWString& defaultValue) override;
  uint32_t GetRegistryDword(const RWWString& keyPath, const RWWString& valueName,
                            uint32_t defaultValue) override;
  int32_t RegistryKeyExists(const RWWString& keyPath) override;
  // A GNTLock (an engine semaphore).
  GLockBase* CreateLock() override;

  // The engine version DrvEnableDriver was given.
  void SetEngineVersion(uint32_t version) { engineVersion_ = version; }
  uint32_t GetEngineVersion() const { return engineVersion_; }
  int16_t GetTimeZoneBias() const { return bias_.load(); }

  // The generator's state, for tests and reproducible output.
  static void SetRandomSeed(uint32_t seed);
  static uint32_t GetRandomSeed();

  // The spooler handle of the context's device; null without one.
  static void* PrinterHandleOf(GDriverContextBase* context);

 private:
  uint32_t engineVersion_ = 0;
  // Devices apply DEVMODEs while others read the time.
  std::atomic<int16_t> bias_{0};
  // Guards the module directory, which the first caller that finds it
  // keeps.
  std::unique_ptr<GLockBase> cacheLock_;
  RWWString moduleDirectory_;
};

// Installs a GOSFactoryNT with its services lock unless a services object is
// installed; returns the installed object (null when the allocation failed).
GOSFactory* InstallOSFactoryNT();
