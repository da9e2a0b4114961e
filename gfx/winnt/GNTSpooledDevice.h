// GNTSpooledDevice: the printer device the kernel services create for every
// PDEV. It learns of a cancelled job through the engine (EngCheckAbort on the
// current page surface), asks the engine for the printer-data file, and
// describes itself by a GNTPdevIdentifier so that the driver server can hand
// it to a later PDEV of an equal printer.
#pragma once

#include "winnt/GNTPrinterDevice.h"

class GNTSpooledDevice : public GNTPrinterDevice {
 public:
  GNTSpooledDevice(void* printerHandle, const RWWString& printerName, const RWWString& modelName,
                   const RWWString& portName, HDEV hdev);
  ~GNTSpooledDevice() override;

  // The recorder's own abort flag when set; else, with a page surface,
  // whether the engine reports the job cancelled; else 0.
  int32_t IsAborted() override;
  // EngGetPrinterDataFileName of the PDEV's engine device.
  RWWString GetPrinterDataFileName() override;
  // Reattach; a GNTPdevIdentifier also gives its engine device.
  void ResetCachedState(const GPrinterQueueBase& identifier) override;
  // A new GNTPdevIdentifier with the device's handle, names and engine
  // device.
  GPrinterQueueBase* CreateIdentifier() override;

  HDEV GetIdentifierDevice() const { return identifierDevice_; }

 private:
  HDEV identifierDevice_ = nullptr;
};
