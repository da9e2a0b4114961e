// The device's path-escape hooks of the recorder: the PostScript back end
// alone takes recorded paths, so they play nothing here.
#include "foundation/GStatusCodes.h"
#include "winnt/GNTPrinterDevice.h"

int16_t GNTPrinterDevice::PlayPath(int32_t) { return Status::kSuccess; }

int32_t GNTPrinterDevice::IsNestedPathClosed(int32_t) { return 0; }
