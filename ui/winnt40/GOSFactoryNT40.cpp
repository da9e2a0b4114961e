/*
 * Supplies the services that depend on a printer's UI driver object: creating it, finding its
 * model file and reading or writing its printer data. Each operation on a context first casts it
 * to GPrinterUIDriverNT40 and leaves other contexts to GOSFactoryUser. Printer data then passes
 * through a short-lived GHandlePrinterData around the driver's current handle.
 * InstallOSFactoryNT40 puts one such object, with its lock, in the global slot that GetOSFactory
 * reads.
 */
#include "ui/winnt40/GOSFactoryNT40.h"

#include <filesystem>
#include <new>
#include <string>

#include "device/GLockBase.h"
#include "device/GPrinterDataAccess.h"
#include "driver/GNTPrinterIdentifier.h"
#include "ui/winnt40/GPrinterUIDriverNT40.h"
#include "win32/WinErrors.h"
#include "win32/WinLoader.h"
#include "win32/WinSpooler.h"

namespace {

// The printer data behind one spooler handle; every call fails without one.
class GHandlePrinterData : public GPrinterDataAccess {
 public:
  // The handle is borrowed: this class never closes it, so it must stay open for as long as the
  // object is used.
  explicit GHandlePrinterData(HANDLE printer) : printer_(printer) {}

  uint32_t SetValue(const RWWString& name, uint32_t type, const uint8_t* data,
                    uint32_t size) override {
    // Without this check a driver object that has no handle would pass null to the spooler. The
    // result is a Windows error code, not the 0 or 1 style of the methods above it.
    if (printer_ == nullptr) return ERROR_INVALID_HANDLE;
    return SetPrinterDataW(printer_, name.data(), type, data, size);
  }
  uint32_t GetValue(const RWWString& name, uint32_t* type, uint8_t* data, uint32_t size,
                    uint32_t* needed) override {
    if (printer_ == nullptr) return ERROR_INVALID_HANDLE;
    return GetPrinterDataW(printer_, name.data(), type, data, size, needed);
  }

 private:
  HANDLE printer_;
};

// The UI driver object of `context`, or null for another kind of context.
GPrinterUIDriverNT40* UIDriverOf(GDriverContextBase* context) {
  // A null context also gives null, so the callers need no separate null check before falling back
  // to the base class.
  return dynamic_cast<GPrinterUIDriverNT40*>(context);
}

}  // namespace

GOSFactoryNT40::GOSFactoryNT40() = default;

GOSFactoryNT40::~GOSFactoryNT40() = default;

// The cast is needed because only GNTPrinterIdentifier carries a spooler handle along with the
// names. The new object is handed over to the caller.
GDriverContextBase* GOSFactoryNT40::CreateUIDriver(const GPrinterQueueBase& identifier) {
  const auto* printer = dynamic_cast<const GNTPrinterIdentifier*>(&identifier);
  if (printer == nullptr) return nullptr;
  return new (std::nothrow) GPrinterUIDriverNT40(printer->GetHandle(), printer->GetPrinterName(),
                                                 printer->GetModelName(), printer->GetPortName());
}

RWWString GOSFactoryNT40::GetModelFileName(GDriverContextBase* context) {
  GPrinterUIDriverNT40* driver = UIDriverOf(context);
  const RWWString dataFile = driver != nullptr ? driver->GetDriverDataFile() : RWWString();
  // Two cases share this fallback: a context that is no UI driver object, and a driver whose data
  // file is unknown.
  if (dataFile.length() == 0) return GOSFactoryUser::GetModelFileName(context);
  // Built with an explicit length so that an embedded null character survives to be rejected below
  // instead of silently cutting the name.
  const std::u16string path(dataFile.data(), dataFile.length());
  const size_t separator = path.find_last_of(u"\\/");
  // With no separator the whole string is the name. A path such as C:\drv\model.dat gives
  // model.dat, and one ending in a separator gives an empty name, which is refused.
  const std::u16string name = separator == std::u16string::npos ? path : path.substr(separator + 1);
  const std::string directory = WinDriverDirectory();
  // The name is joined to the driver directory, so it must be a plain file name: a dot name or a
  // colon could lead to something other than a file in that directory. The answer is then empty,
  // with no search by model name.
  if (name.empty() || name == u"." || name == u".." ||
      name.find_first_of(u':') != std::u16string::npos ||
      name.find(u'\0') != std::u16string::npos || directory.empty())
    return RWWString();
  return RWWString(
      RWUtf8ToUtf16((std::filesystem::path(directory) / RWUtf16ToUtf8(name)).string()));
}

// The handle is fetched anew on each call, so switching the driver object to its write handle
// takes effect with the next write. EnsureWriteAccess relies on this when it repeats its test
// write. The other five printer-data methods follow the same pattern.
int32_t GOSFactoryNT40::SetPrinterDataDword(GDriverContextBase* context, const RWWString& name,
                                            uint32_t value) {
  GPrinterUIDriverNT40* driver = UIDriverOf(context);
  if (driver == nullptr) return GOSFactoryUser::SetPrinterDataDword(context, name, value);
  return GHandlePrinterData(driver->GetPrinterHandle()).SetDword(name, value);
}

int32_t GOSFactoryNT40::SetPrinterDataString(GDriverContextBase* context, const RWWString& name,
                                             const RWWString& value) {
  GPrinterUIDriverNT40* driver = UIDriverOf(context);
  if (driver == nullptr) return GOSFactoryUser::SetPrinterDataString(context, name, value);
  return GHandlePrinterData(driver->GetPrinterHandle()).SetString(name, value);
}

int32_t GOSFactoryNT40::SetPrinterDataBinary(GDriverContextBase* context, const RWWString& name,
                                             const uint8_t* bytes, uint32_t length) {
  GPrinterUIDriverNT40* driver = UIDriverOf(context);
  if (driver == nullptr) return GOSFactoryUser::SetPrinterDataBinary(context, name, bytes, length);
  return GHandlePrinterData(driver->GetPrinterHandle()).SetBinary(name, bytes, length);
}

uint32_t GOSFactoryNT40::GetPrinterDataDword(GDriverContextBase* context, const RWWString& name,
                                             uint32_t defaultValue) {
  GPrinterUIDriverNT40* driver = UIDriverOf(context);
  if (driver == nullptr) return GOSFactoryUser::GetPrinterDataDword(context, name, defaultValue);
  return GHandlePrinterData(driver->GetPrinterHandle()).GetDword(name, defaultValue);
}

RWWString GOSFactoryNT40::GetPrinterDataString(GDriverContextBase* context, const RWWString& name,
                                               const RWWString& defaultValue) {
  GPrinterUIDriverNT40* driver = UIDriverOf(context);
  if (driver == nullptr) return GOSFactoryUser::GetPrinterDataString(context, name, defaultValue);
  return GHandlePrinterData(driver->GetPrinterHandle()).GetString(name, defaultValue);
}

int32_t GOSFactoryNT40::GetPrinterDataBinary(GDriverContextBase* context, const RWWString& name,
                                             uint8_t* buffer, uint32_t bufferSize, uint32_t* size) {
  GPrinterUIDriverNT40* driver = UIDriverOf(context);
  if (driver == nullptr)
    return GOSFactoryUser::GetPrinterDataBinary(context, name, buffer, bufferSize, size);
  return GHandlePrinterData(driver->GetPrinterHandle()).GetBinary(name, buffer, bufferSize, size);
}

GOSFactory* InstallOSFactoryNT40() {
  // An object already installed is kept, whatever its kind, so repeated calls create nothing.
  if (GOSFactory* installed = GetOSFactory()) return installed;
  auto* services = new (std::nothrow) GOSFactoryNT40();
  if (services == nullptr) return nullptr;
  SetOSFactory(services);
  // SetOSFactoryLock hands back the lock that was set before, and deleting it here keeps it from
  // leaking; deleting null is harmless.
  delete SetOSFactoryLock(services->CreateLock());
  return GetOSFactory();
}
