// GNTPdevIdentifier: the printer identifier of one PDEV: the spooler handle,
// the printer, model and port names, and the engine's device handle of the
// PDEV. The driver server compares it with the identifier of a cached device
// to decide whether that device can serve the new PDEV.
#pragma once

#include "ddi/DdiObjects.h"
#include "driver/GNTPrinterIdentifier.h"

class GNTPdevIdentifier : public GNTPrinterIdentifier {
 public:
  // From what DrvEnablePDEV has: the printer's level-2 information fills the
  // model and port names.
  GNTPdevIdentifier(void* handle, const RWWString& printerName, HDEV hdev);
  // The five values as they are (a device describing itself).
  GNTPdevIdentifier(void* handle, const RWWString& printerName, const RWWString& modelName,
                    const RWWString& portName, HDEV hdev);
  GNTPdevIdentifier(const GNTPdevIdentifier& other) = default;
  GNTPdevIdentifier& operator=(const GNTPdevIdentifier& other) = default;
  ~GNTPdevIdentifier() override;

  // Nonzero when `other` is a GNTPdevIdentifier with the same engine device
  // and the same handle and names.
  int IsEqual(const GPrinterQueueBase& other) const override;

  HDEV GetEngineDevice() const { return hdev_; }

 private:
  HDEV hdev_ = nullptr;
};
