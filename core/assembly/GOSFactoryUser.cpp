/*
 * Supplies the operating-system services of the user-mode driver: time, locks, streams, printer
 * data, registry values, file locations and job channels. Factory methods that build something
 * return a new object by raw pointer, or null when there is no memory for it. Each printer-data
 * call opens the printer through a short-lived GSpoolerPrinterData and closes it again, so no
 * handle outlives a call. The state kept between calls is the clock, guarded by clockMutex_, and
 * the atomic time-zone bias. InstallUserOSFactory registers the object first and then gives the
 * services their lock.
 */
#include "assembly/GOSFactoryUser.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "device/GDriverContextBase.h"
#include "device/GLockBase.h"
#include "device/GPrinterDataAccess.h"
#include "device/GSettingsAdaptor.h"
#include "fonts/GFontMetricsUser.h"
#include "fonts/GGlyphRendererUser.h"
#include "fonts/GUnicodeConverterUser.h"
#include "foundation/GCriticalSectionLock.h"
#include "foundation/GFileChannel.h"
#include "foundation/GLocaleInfo.h"
#include "foundation/GLocaleProfile.h"
#include "foundation/GStreamWrappers.h"
#include "win32/WinErrors.h"
#include "win32/WinFiles.h"
#include "win32/WinLoader.h"
#include "win32/WinRandom.h"
#include "win32/WinRegistry.h"
#include "win32/WinSettingsRoot.h"
#include "win32/WinSpooler.h"
#include "win32/WinTime.h"

namespace {

constexpr char16_t kTempDirectoryValue[] = u"TempDirectoryLocation";
constexpr char kSpoolFolder[] = "spool";
constexpr char kPortsFolder[] = "ports";
constexpr char kModelDirectoryVariable[] = "ZR_MODEL_DIR";
constexpr char kModelFileExtension[] = ".zrm";

// A recursive lock owned per thread, over a critical section.
class GRecursiveLock : public GLockBase {
 public:
  int32_t Release() override { return lock_.Release(); }
  int32_t Acquire() override { return lock_.Acquire(); }

 private:
  GCriticalSectionLock lock_;
};

// The printer data of the context's printer through the spooler, open for
// one call; not open when the context names no printer.
class GSpoolerPrinterData : public GPrinterDataAccess {
 public:
  // The result of OpenPrinterW is not looked at: handle_ alone tells whether the printer is open,
  // so callers must ask IsOpen before using the data methods.
  explicit GSpoolerPrinterData(GDriverContextBase* context) {
    if (context != nullptr) OpenPrinterW(context->GetPrinterName().data(), &handle_, nullptr);
  }
  ~GSpoolerPrinterData() override {
    if (handle_ != nullptr) ClosePrinter(handle_);
  }
  // The destructor closes handle_, so a copy would close the same printer twice.
  GSpoolerPrinterData(const GSpoolerPrinterData&) = delete;
  GSpoolerPrinterData& operator=(const GSpoolerPrinterData&) = delete;

  bool IsOpen() const { return handle_ != nullptr; }

  // SetValue and GetValue are the raw access the base class asks for; the typed calls used further
  // down, such as SetDword and GetString, are inherited from it. Both return the spooler's own
  // status code and pass handle_ on unchecked.
  uint32_t SetValue(const RWWString& name, uint32_t type, const uint8_t* data,
                    uint32_t size) override {
    return SetPrinterDataW(handle_, name.data(), type, data, size);
  }
  uint32_t GetValue(const RWWString& name, uint32_t* type, uint8_t* data, uint32_t size,
                    uint32_t* needed) override {
    return GetPrinterDataW(handle_, name.data(), type, data, size, needed);
  }

 private:
  HANDLE handle_ = nullptr;
};

std::string ToPath(const RWWString& path) { return RWUtf16ToUtf8(path.str()); }

// A name that stays inside the directory it is put in: not empty, not "." or
// "..", and without a separator, a drive colon or a zero unit.
bool IsPlainFileName(const RWWString& name) {
  const std::u16string& units = name.str();
  if (units.empty() || units == u"." || units == u"..") return false;
  // The length 4 is given explicitly because the set ends in a zero unit; a view made from the
  // pointer alone would stop before it and let such names through.
  return units.find_first_of(std::u16string_view(u"/\\:\0", 4)) == std::u16string::npos;
}

RWWString FromPath(const std::string& path) { return RWWString(RWUtf8ToUtf16(path)); }

// Builds the value byte by byte, so the result does not depend on the machine's byte order: 78 56
// 34 12 gives 0x12345678. Each byte is widened to unsigned before the shift, so a high top byte
// never moves into a sign bit.
uint32_t GetLittleEndian32(const BYTE* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Has the signature and the result convention of GClock, so GetLocalTime can use either one in the
// same way.
int32_t SystemClock(GTimeRecord* time) {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  *time = GTimeRecord{now.wYear,   now.wMonth,  now.wDay,          now.wHour,
                      now.wMinute, now.wSecond, now.wMilliseconds, now.wDayOfWeek};
  return 1;
}

// `time` less `bias` minutes within the same day.
GTimeRecord ShiftWithinDay(const GTimeRecord& time, int16_t bias) {
  constexpr int32_t kMinutesPerDay = 24 * 60;
  // The remainder keeps the sign of its left operand, hence the correction on the next line. At
  // 01:30 with a bias of 120, 90 - 120 = -30 becomes 1410, which is 23:30. At 23:30 with a bias of
  // -60, 1470 wraps to 30, which is 00:30.
  int32_t minutes = (time.hour * 60 + time.minute - bias) % kMinutesPerDay;
  if (minutes < 0) minutes += kMinutesPerDay;
  // The date, weekday, seconds and milliseconds are copied as they are, even when the hour wraps
  // past midnight.
  GTimeRecord shifted = time;
  shifted.hour = static_cast<uint16_t>(minutes / 60);
  shifted.minute = static_cast<uint16_t>(minutes % 60);
  return shifted;
}

// Compares byte ranges instead of using the character functions of the C library, so the answer
// does not change with the locale. A leading dot is refused, which keeps "." and ".." from
// surviving as names.
bool IsPlainPortNameByte(unsigned char byte, bool first) {
  if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9'))
    return true;
  return byte == '-' || byte == '_' || (byte == '.' && !first);
}

// The percent sign is not a plain byte and becomes %25 itself, so two different port names never
// give the same file name. For example, "a/b" becomes "a%2Fb" and ".." becomes "%2E.".
std::string EscapePortName(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (size_t i = 0; i < name.size(); ++i) {
    // Without the unsigned cast, a UTF-8 byte above 0x7F could be negative and index kHex out of
    // range.
    const auto byte = static_cast<unsigned char>(name[i]);
    if (IsPlainPortNameByte(byte, i == 0)) {
      escaped += static_cast<char>(byte);
    } else {
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0x0F];
    }
  }
  return escaped;
}

}  // namespace

GOSFactoryUser::GOSFactoryUser() = default;

GOSFactoryUser::~GOSFactoryUser() = default;

GDriverContextBase* GOSFactoryUser::CreateUIDriver(const GPrinterQueueBase&) { return nullptr; }

GDriverContextBase* GOSFactoryUser::CreateGraphicsDevice(const GPrinterQueueBase&) {
  return nullptr;
}

GFontObjectRegistry* GOSFactoryUser::CreateFontObjectRegistry(GCommandRecorder*) { return nullptr; }

int32_t GOSFactoryUser::GetLocalTime(GTimeRecord* time, GTimeRecord* shifted, int16_t* bias) {
  if (time == nullptr || shifted == nullptr || bias == nullptr) return 0;
  GTimeRecord now;
  int32_t filled = 0;
  {
    // The mutex is held while the clock runs. A clock given to SetClock must therefore not call
    // SetClock or GetLocalTime on this object, since std::mutex is not recursive.
    std::lock_guard<std::mutex> guard(clockMutex_);
    filled = clock_ ? clock_(&now) : SystemClock(&now);
  }
  // On failure none of the three outputs is written. On success the bias is loaded once and the
  // shift uses that same value, so the outputs agree even if SetTimeZoneBias runs meanwhile.
  if (filled == 0) return 0;
  *bias = bias_.load();
  *time = now;
  *shifted = ShiftWithinDay(now, *bias);
  return 1;
}

void GOSFactoryUser::SetTimeZoneBias(int32_t minutes) {
  bias_.store(static_cast<int16_t>(minutes));
}

GJobChannel* GOSFactoryUser::CreateSpoolerChannel(void*, const RWWString& portName, uint32_t) {
  const std::string path = SpoolerFilePathFor(portName);
  // Ends here for an empty port name or a missing settings root, before a folder is created.
  if (path.empty()) return nullptr;
  // The ports folder is made and checked as every folder of the root is:
  // never through a link, only this user's, and private to it.
  if (!WinOpenSettingsFolder(kPortsFolder, true, nullptr, WinFolderAccess::kPrivate).IsOpen())
    return nullptr;
  // Each job's file is opened through the folder as its check accepts it
  // then, never by its path: a regular file of root or of this user, never
  // a link or a FIFO (WinOpenSettingsFileToWrite).
  const std::string name = EscapePortName(ToPath(portName));
  // The function captures the escaped name by value because it runs after this method has
  // returned. It opens the folder anew instead of keeping the handle checked above, and yields a
  // null stream buffer when the folder is refused.
  return new (std::nothrow)
      GFileChannel(FromPath(path), [name]() -> std::unique_ptr<std::streambuf> {
        std::string failure;
        const WinSettingsDirectory ports =
            WinOpenSettingsFolder(kPortsFolder, true, &failure, WinFolderAccess::kPrivate);
        if (!ports.IsOpen()) return nullptr;
        return WinCreateSettingsFileStream(ports, name, &failure);
      });
}

std::string GOSFactoryUser::SpoolerFilePathFor(const RWWString& portName) {
  if (portName.isNull()) return std::string();
  const std::string root = WinSettingsRoot();
  if (root.empty()) return std::string();
  // The escaped name holds no slash, so it is appended to the folder; an absolute right-hand path
  // would replace the root instead. CreateSpoolerChannel escapes the name the same way, so this
  // path and the file it opens match.
  return (std::filesystem::path(root) / kPortsFolder / EscapePortName(ToPath(portName))).string();
}

GBitmapGlyphCache* GOSFactoryUser::CreateBitmapFontManager() {
  return new (std::nothrow) GGlyphRendererUser;
}

GFontMetricsBase* GOSFactoryUser::CreateFontMetrics() {
  return new (std::nothrow) GFontMetricsUser;
}

GUnicodeConverterBase* GOSFactoryUser::CreateCodePageConverter() {
  return new (std::nothrow) GUnicodeConverterUser;
}

GStreamReaderBase* GOSFactoryUser::OpenInputFromData(const void* buffer, uint32_t length,
                                                     int32_t kind) {
  return new (std::nothrow) GStreamReader(buffer, length, kind);
}

GStreamReaderBase* GOSFactoryUser::OpenModuleFile(const RWWString& fileName, int32_t kind) {
  return new (std::nothrow) GStreamReader(fileName, kind);
}

GStreamWriterBase* GOSFactoryUser::CreateStreamFromData(void* buffer, uint32_t length,
                                                        int32_t kind) {
  return new (std::nothrow) GStreamWriter(buffer, length, kind);
}

GStreamWriterBase* GOSFactoryUser::CreateFileStream(const RWWString& fileName, int32_t kind) {
  return new (std::nothrow) GStreamWriter(fileName, kind);
}

RWWString GOSFactoryUser::GetModelFileName(GDriverContextBase* context) {
  if (context == nullptr || !IsPlainFileName(context->GetModelName())) return RWWString();
  const char* configured = std::getenv(kModelDirectoryVariable);
  // The environment is read at each call, so a changed variable takes effect at the next one.
  const std::string directory =
      configured != nullptr && configured[0] != '\0' ? configured : WinDriverDirectory();
  if (directory.empty()) return RWWString();
  // The extension is appended, not substituted, so a dot in the model name stays: "X1.5" gives
  // "X1.5.zrm". Whether the file exists is not tested.
  const std::string name = ToPath(context->GetModelName()) + kModelFileExtension;
  return FromPath((std::filesystem::path(directory) / name).string());
}

GLocaleInfo* GOSFactoryUser::CreateLocaleInfo() {
  auto* locale = new (std::nothrow) GLocaleInfo;
  if (locale != nullptr) ReadLocaleProfile(*locale);
  return locale;
}

RWWString GOSFactoryUser::GetTempDirectory(GDriverContextBase* context) {
  // Without a context, or when the printer cannot be opened, this is a null string and the spool
  // folder below is used.
  const RWWString configured = context != nullptr
                                   ? GetPrinterDataString(context, kTempDirectoryValue, RWWString())
                                   : RWWString();
  // The configured directory is returned exactly as stored, without normalising it.
  if (!configured.isNull() && WinMakePrivateDirectory(ToPath(configured).c_str()))
    return configured;
  const WinSettingsDirectory spool =
      WinOpenSettingsFolder(kSpoolFolder, true, nullptr, WinFolderAccess::kPrivate);
  return spool.IsOpen() ? FromPath(spool.Path().string()) : RWWString();
}

RWWString GOSFactoryUser::GetDriverFilePath() { return FromPath(WinDriverDirectory()); }

void GOSFactoryUser::SeedRandom() {}

int32_t GOSFactoryUser::Random() {
  uint32_t value = 0;
  // Masking the top bit keeps results from 0 to 0x7FFFFFFF, so -1 can only mean failure.
  if (!WinGenRandom(&value, sizeof(value))) return -1;
  return static_cast<int32_t>(value & 0x7FFFFFFFu);
}

int32_t GOSFactoryUser::FileExists(const RWWString& path) {
  return WinFileExists(ToPath(path).c_str()) ? 1 : 0;
}

int32_t GOSFactoryUser::FileCreatable(const RWWString& path) {
  return WinCreateNewFile(ToPath(path).c_str()) ? 1 : 0;
}

char16_t GOSFactoryUser::GetPathSeparator() { return u'/'; }

GSettingsStoreBase* GOSFactoryUser::CreateSettingsAdaptor(GDriverContextBase* context) {
  return new (std::nothrow) GSettingsAdaptor(context);
}

int32_t GOSFactoryUser::SetPrinterDataDword(GDriverContextBase* context, const RWWString& name,
                                            uint32_t value) {
  // The local object closes the printer on return. The other printer-data methods follow the same
  // pattern: setters answer 0 when the printer is not open, and getters fall back to their
  // default.
  GSpoolerPrinterData data(context);
  return data.IsOpen() ? data.SetDword(name, value) : 0;
}

int32_t GOSFactoryUser::SetPrinterDataString(GDriverContextBase* context, const RWWString& name,
                                             const RWWString& value) {
  GSpoolerPrinterData data(context);
  return data.IsOpen() ? data.SetString(name, value) : 0;
}

int32_t GOSFactoryUser::SetPrinterDataBinary(GDriverContextBase* context, const RWWString& name,
                                             const uint8_t* bytes, uint32_t length) {
  GSpoolerPrinterData data(context);
  return data.IsOpen() ? data.SetBinary(name, bytes, length) : 0;
}

uint32_t GOSFactoryUser::GetPrinterDataDword(GDriverContextBase* context, const RWWString& name,
                                             uint32_t defaultValue) {
  GSpoolerPrinterData data(context);
  return data.IsOpen() ? data.GetDword(name, defaultValue) : defaultValue;
}

RWWString GOSFactoryUser::GetPrinterDataString(GDriverContextBase* context, const RWWString& name,
                                               const RWWString& defaultValue) {
  GSpoolerPrinterData data(context);
  return data.IsOpen() ? data.GetString(name, defaultValue) : defaultValue;
}

int32_t GOSFactoryUser::GetPrinterDataBinary(GDriverContextBase* context, const RWWString& name,
                                             uint8_t* buffer, uint32_t bufferSize, uint32_t* size) {
  GSpoolerPrinterData data(context);
  // When the printer is not open, neither the buffer nor `*size` is touched.
  return data.IsOpen() ? data.GetBinary(name, buffer, bufferSize, size) : 0;
}

RWWString GOSFactoryUser::GetRegistryString(const RWWString& keyPath, const RWWString& valueName,
                                            const RWWString& defaultValue) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.data(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return defaultValue;
  DWORD type = REG_NONE;
  DWORD size = 0;
  RWWString result = defaultValue;
  // The first query passes no buffer and only learns the type and the size in bytes. Fewer than 2
  // bytes cannot hold one UTF-16 unit, so the default stands.
  if (RegQueryValueExW(key, valueName.data(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == REG_SZ && size >= 2) {
    std::vector<BYTE> bytes(size);
    // The second query updates size, and the loop below goes by that count. If it fails, the
    // default is still in result.
    if (RegQueryValueExW(key, valueName.data(), nullptr, &type, bytes.data(), &size) ==
        ERROR_SUCCESS) {
      std::u16string text;
      // Testing i + 1 drops an odd last byte: a size of 5 gives two units.
      for (DWORD i = 0; i + 1 < size; i += 2)
        text += static_cast<char16_t>(bytes[i] | static_cast<char16_t>(bytes[i + 1]) << 8);
      // Registry strings carry their terminating zero.
      while (!text.empty() && text.back() == u'\0') text.pop_back();
      // A value that is empty or holds only zeros counts as missing and gives the default.
      if (!text.empty()) result = RWWString(text);
    }
  }
  RegCloseKey(key);
  return result;
}

uint32_t GOSFactoryUser::GetRegistryDword(const RWWString& keyPath, const RWWString& valueName,
                                          uint32_t defaultValue) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.data(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return defaultValue;
  BYTE bytes[4];
  DWORD type = REG_NONE;
  DWORD size = sizeof(bytes);
  uint32_t result = defaultValue;
  // A value longer than the buffer makes the query fail, and a shorter one is refused by the size
  // test, so unfilled bytes are never read.
  if (RegQueryValueExW(key, valueName.data(), nullptr, &type, bytes, &size) == ERROR_SUCCESS &&
      type == REG_DWORD && size == 4)
    result = GetLittleEndian32(bytes);
  RegCloseKey(key);
  return result;
}

int32_t GOSFactoryUser::RegistryKeyExists(const RWWString& keyPath) {
  HKEY key = nullptr;
  // A key that exists but cannot be opened for reading also answers 0.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.data(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return 0;
  RegCloseKey(key);
  return 1;
}

GLockBase* GOSFactoryUser::CreateLock() { return new (std::nothrow) GRecursiveLock; }

void GOSFactoryUser::SetClock(GClock clock) {
  // Waits for a clock call in progress, so the old function is not replaced while it runs.
  std::lock_guard<std::mutex> guard(clockMutex_);
  clock_ = std::move(clock);
}

GOSFactory* InstallUserOSFactory() {
  static std::mutex installMutex;
  std::lock_guard<std::mutex> guard(installMutex);
  // The mutex makes this check and the installation below one step, so two threads calling here
  // cannot both install. An object already present keeps its own lock.
  if (GOSFactory* installed = GetOSFactory()) return installed;
  auto* factory = new GOSFactoryUser;
  SetOSFactory(factory);
  // The lock comes from the new factory, so it is a GRecursiveLock. The pointer handed back by the
  // call is deleted here and must not be used elsewhere.
  delete SetOSFactoryLock(factory->CreateLock());
  return factory;
}
