#include "ui/winnt40/GOSFactoryNT40.h"

#include <new>

#include "device/GLockBase.h"
#include "driver/GNTPrinterIdentifier.h"
#include "ui/winnt40/GPrinterUIDriverNT40.h"

GOSFactoryNT40::GOSFactoryNT40() = default;

GOSFactoryNT40::~GOSFactoryNT40() = default;

GDriverContextBase* GOSFactoryNT40::CreateUIDriver(const GPrinterQueueBase& identifier) {
  const auto* printer = dynamic_cast<const GNTPrinterIdentifier*>(&identifier);
  if (printer == nullptr) return nullptr;
  return new (std::nothrow) GPrinterUIDriverNT40(printer->GetHandle(), printer->GetPrinterName(),
                                                 printer->GetModelName(), printer->GetPortName());
}

GOSFactory* InstallOSFactoryNT40() {
  if (GOSFactory* installed = GetOSFactory()) return installed;
  auto* services = new (std::nothrow) GOSFactoryNT40();
  if (services == nullptr) return nullptr;
  SetOSFactory(services);
  delete SetOSFactoryLock(services->CreateLock());
  return GetOSFactory();
}
