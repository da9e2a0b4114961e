// GOSFactoryNT40: the services object of the driver's user interface. It is
// the user-mode services object (GOSFactoryUser: private temporary files,
// recursive per-thread locks, the printer-data layout) that also makes the
// printers' UI driver objects.
//
// Printer data of a UI driver object goes through that object's own handle
// (GPrinterUIDriverNT40::GetPrinterHandle), so that a write goes through the
// handle the object opened with full access when the spooler's handle may
// not write; an object without a handle reads and writes nothing (defaults,
// 0). Printer data of any other context is the user-mode services object's.
//
// A UI driver object's printer model file is the data file the spooler
// registered for the printer's driver (GPrinterUIDriverNT40::
// GetDriverDataFile). Stand-in difference: the spooler keeps file names
// only, so the name after the last '\' or '/' is taken from the driver
// directory (WinDriverDirectory), as the loader takes libraries; a printer
// whose driver registered no data file has its model found by model name
// (GOSFactoryUser::GetModelFileName).
#pragma once

#include "assembly/GOSFactoryUser.h"

class GOSFactoryNT40 : public GOSFactoryUser {
 public:
  GOSFactoryNT40();
  ~GOSFactoryNT40() override;

  // A new GPrinterUIDriverNT40 from the identifier's handle and three names;
  // null for an identifier of another kind or when memory runs out.
  GDriverContextBase* CreateUIDriver(const GPrinterQueueBase& identifier) override;
  // The driver's data file in the driver directory; empty for a data file
  // that names no plain file. See above for a driver without one.
  RWWString GetModelFileName(GDriverContextBase* context) override;

  int32_t SetPrinterDataDword(GDriverContextBase* context, const RWWString& name,
                              uint32_t value) override;
  int32_t SetPrinterDataString(GDriverContextBase* context, const RWWString& name,
                               const RWWString& value) override;
  int32_t SetPrinterDataBinary(GDriverContextBase* context, const RWWString& name,
                               const uint8_t* bytes, uint32_t length) override;
  uint32_t GetPrinterDataDword(GDriverContextBase* context, const RWWString& name,
                               uint32_t defaultValue) override;
  RWWString GetPrinterDataString(GDriverContextBase* context, const RWWString& name,
                                 const RWWString& defaultValue) override;
  int32_t GetPrinterDataBinary(GDriverContextBase* context, const RWWString& name, uint8_t* buffer,
                               uint32_t bufferSize, uint32_t* size) override;
};

// Installs a GOSFactoryNT40 with its services lock when no services object
// is installed; the installed object either way.
GOSFactory* InstallOSFactoryNT40();
