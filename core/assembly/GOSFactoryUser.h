// GOSFactoryUser: the services object for Linux user mode, installed by the
// tools and the tests (the user interface and the graphics driver install
// their own).
//
// What it supplies:
// - locks: recursive, owned per thread; a release by a thread that holds no
//   acquisition answers GLockBase::kReleaseFailed;
// - printer data per printer, through the spooler stand-in (WinSpooler.h)
//   under the context's printer name: numbers as REG_DWORD, strings as REG_SZ
//   without a terminator (2 little-endian bytes per unit), byte blocks in the
//   chunks GOSFactory.h describes, as GPrinterDataAccess writes and reads
//   them;
// - temporary names from the operating system's random source, each file
//   created exclusively (mode 0600); the path separator is '/', since paths
//   here are this machine's own;
// - the spool directory: the printer-data string "TempDirectoryLocation" when
//   it names a directory that can be made private to the user, else
//   <settings root>/spool; either is made mode 0700 (created when missing);
// - local time from the system clock (or the clock a test sets) and the
//   time-zone bias given to SetTimeZoneBias;
// - the locale from the "Intl" section of WIN.INI (ReadLocaleProfile);
// - the spooler channel, standing in for the spooler: a GFileChannel on one
//   file per port, <settings root>/ports/<port name>, replaced by every job
//   (SpoolerFilePathFor). The folder is made private to the user (mode 0700)
//   when the channel is created; no settings root, an empty port name or a
//   folder that cannot be made private gives no channel (null);
// - streams over memory and files (GStreamReader, GStreamWriter), registry
//   values under the local machine, the version, the driver directory
//   (WinDriverDirectory);
// - the printer model file: "<model name>.zrm" in the directory named by the
//   environment variable ZR_MODEL_DIR when it is set and not empty, else in
//   the driver directory. A model name that is empty, "." or "..", or holds
//   '/', '\', ':' or a zero unit names no file (empty), so a printer's model
//   name cannot reach outside that directory.
// - the font support objects: the user-mode glyph renderer, font metrics and
//   code-page converter over the platform's font engine and code pages;
// What it answers with null or empty, because the objects come from other
// parts of the system: UI driver objects, graphics devices and font object
// registries. Settings adaptors are GSettingsAdaptor over the context's
// printer data.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "device/GOSFactory.h"

class GOSFactoryUser : public GOSFactory {
 public:
  // Fills the record with the local time; nonzero on success.
  using GClock = std::function<int32_t(GTimeRecord*)>;

  GOSFactoryUser();
  ~GOSFactoryUser() override;

  GDriverContextBase* CreateUIDriver(const GPrinterQueueBase& identifier) override;
  GDriverContextBase* CreateGraphicsDevice(const GPrinterQueueBase& identifier) override;
  GFontObjectRegistry* CreateFontObjectRegistry(GCommandRecorder* owner) override;
  int32_t GetLocalTime(GTimeRecord* time, GTimeRecord* shifted, int16_t* bias) override;
  // Kept as a signed 16-bit number of minutes.
  void SetTimeZoneBias(int32_t minutes) override;
  // The context and the mask are not used: every job for a port goes to the
  // port's file.
  GJobChannel* CreateSpoolerChannel(void* context, const RWWString& portName,
                                    uint32_t mask) override;
  // The file that spooler jobs for `portName` go to; empty for an empty port
  // name or when there is no settings root. In the file name each byte of the
  // port name (UTF-8) other than a letter, a digit, '-', '_' or a '.' that is
  // not the first is written as %XX, so "LPT1:" becomes "LPT1%3A" and no port
  // name can leave the folder.
  static std::string SpoolerFilePathFor(const RWWString& portName);
  GBitmapGlyphCache* CreateBitmapFontManager() override;
  GFontMetricsBase* CreateFontMetrics() override;
  GUnicodeConverterBase* CreateCodePageConverter() override;
  GStreamReaderBase* OpenInputFromData(const void* buffer, uint32_t length, int32_t kind) override;
  GStreamReaderBase* OpenModuleFile(const RWWString& fileName, int32_t kind) override;
  GStreamWriterBase* CreateStreamFromData(void* buffer, uint32_t length, int32_t kind) override;
  GStreamWriterBase* CreateFileStream(const RWWString& fileName, int32_t kind) override;
  // Empty for a null context or a refused model name (see above).
  RWWString GetModelFileName(GDriverContextBase* context) override;
  GLocaleInfo* CreateLocaleInfo() override;
  // Empty when no directory can be made private.
  RWWString GetTempDirectory(GDriverContextBase* context) override;
  RWWString GetDriverFilePath() override;
  // The random source needs no seed: no effect.
  void SeedRandom() override;
  // 31 bits from the operating system's random source; -1 when it fails.
  int32_t Random() override;
  int32_t FileExists(const RWWString& path) override;
  int32_t FileCreatable(const RWWString& path) override;
  char16_t GetPathSeparator() override;
  GSettingsStoreBase* CreateSettingsAdaptor(GDriverContextBase* context) override;
  int32_t SetPrinterDataDword(GDriverContextBase* context, const RWWString& name,
                              uint32_t value) override;
  int32_t SetPrinterDataString(GDriverContextBase* context, const RWWString& name,
                               const RWWString& value) override;
  // Writes the count, then the chunks; a failure part way leaves what was
  // written so far (0).
  int32_t SetPrinterDataBinary(GDriverContextBase* context, const RWWString& name,
                               const uint8_t* bytes, uint32_t length) override;
  uint32_t GetPrinterDataDword(GDriverContextBase* context, const RWWString& name,
                               uint32_t defaultValue) override;
  RWWString GetPrinterDataString(GDriverContextBase* context, const RWWString& name,
                                 const RWWString& defaultValue) override;
  // The size query answers kPrinterDataChunk times the chunk count. A buffer
  // smaller than the chunks before the last answers 0 with that bound in
  // `*size`; a chunk missing, of another type or larger than the space left
  // answers 0 with `*size` unchanged.
  int32_t GetPrinterDataBinary(GDriverContextBase* context, const RWWString& name, uint8_t* buffer,
                               uint32_t bufferSize, uint32_t* size) override;
  RWWString GetRegistryString(const RWWString& keyPath, const RWWString& valueName,
                              const RWWString& defaultValue) override;
  uint32_t GetRegistryDword(const RWWString& keyPath, const RWWString& valueName,
                            uint32_t defaultValue) override;
  int32_t RegistryKeyExists(const RWWString& keyPath) override;
  GLockBase* CreateLock() override;

  // Replaces the system clock (an empty clock restores it). For tests and
  // reproducible output.
  void SetClock(GClock clock);

 private:
  std::atomic<int16_t> bias_{0};
  std::mutex clockMutex_;
  GClock clock_;
};

// Installs a GOSFactoryUser with its services lock when no services object is
// installed; returns the installed object either way.
GOSFactory* InstallUserOSFactory();
