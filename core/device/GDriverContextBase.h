// GDriverContextBase: the per-printer object that every driver object shares
// (the UI driver object, the graphics recorder): the printer's names and, in
// time, its device tree, resource mappings and job settings.
//
// Stub: only the three names exist so far; the device tree, the mappings, the
// job settings and every query on them come with the driver context itself.
// The services object reads the printer name to find the printer's data.
#pragma once

#include "RWWString.h"

class GDriverContextBase {
 public:
  GDriverContextBase() = default;
  GDriverContextBase(const GDriverContextBase&) = delete;
  GDriverContextBase& operator=(const GDriverContextBase&) = delete;
  virtual ~GDriverContextBase();

  const RWWString& GetPrinterName() const { return printerName_; }
  const RWWString& GetModelName() const { return modelName_; }
  const RWWString& GetPortName() const { return portName_; }

 protected:
  // The derived class fills the names from the printer identifier.
  void SetNames(const RWWString& printerName, const RWWString& modelName,
                const RWWString& portName) {
    printerName_ = printerName;
    modelName_ = modelName;
    portName_ = portName;
  }

 private:
  RWWString printerName_;
  RWWString modelName_;
  RWWString portName_;
};
