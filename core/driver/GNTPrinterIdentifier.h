// GNTPrinterIdentifier: how the driver's entry points name the printer they
// were called for: the spooler handle of the printer and its queue, driver
// (model) and port names. The driver server files its per-printer objects
// under such identifiers and reuses a kept object for another printer of the
// same model.
#pragma once

#include "foundation/GPrinterQueueBase.h"
#include "rw/RWWString.h"

class GNTPrinterIdentifier : public GPrinterQueueBase {
 public:
  // No handle, empty names.
  GNTPrinterIdentifier() = default;
  // From what an entry point has: a handle (may be null) and a printer name.
  // The spooler's level-2 information (through the handle, or a handle opened
  // by name for the question and closed again) supplies the model and port
  // names and the queue's own spelling of the printer name. A printer the
  // spooler cannot describe keeps the given name and empty model and port
  // names; the identifier keeps only a handle it was given. The graphics
  // driver's build opens no printer: without a handle the model and port
  // names stay empty.
  GNTPrinterIdentifier(void* handle, const RWWString& printerName);
  // The four values as they are (a driver object describing itself).
  GNTPrinterIdentifier(void* handle, const RWWString& printerName, const RWWString& modelName,
                       const RWWString& portName);
  GNTPrinterIdentifier(const GNTPrinterIdentifier& other) = default;
  GNTPrinterIdentifier& operator=(const GNTPrinterIdentifier& other) = default;
  ~GNTPrinterIdentifier() override;

  // Nonzero when `other` is a GNTPrinterIdentifier with the same handle and
  // the same three names, unit for unit.
  int IsEqual(const GPrinterQueueBase& other) const override;
  // Nonzero when `other` is a GNTPrinterIdentifier with the same model name.
  int IsSameModel(const GPrinterQueueBase& other) const override;

  void* GetHandle() const { return handle_; }
  const RWWString& GetPrinterName() const { return printerName_; }
  const RWWString& GetModelName() const { return modelName_; }
  const RWWString& GetPortName() const { return portName_; }

 private:
  void* handle_ = nullptr;
  RWWString printerName_;
  RWWString modelName_;
  RWWString portName_;
};
