// The driver's record behind each PDEV: what the engine hands back as the
// PDEV handle (dhpdev). DrvEnablePDEV allocates it; it names the device by the
// handle the driver server issued and by the device object itself.
// DrvResetPDEV can exchange the contents of two records, so that the engine's
// new PDEV drives the device object that holds the running job.
#pragma once

#include <cstdint>

class GNTPrinterDevice;

struct GPdevRecord {
  uint32_t deviceHandle = 0;           // the driver server's 32-bit device handle
  GNTPrinterDevice* device = nullptr;  // the device behind the PDEV
};
