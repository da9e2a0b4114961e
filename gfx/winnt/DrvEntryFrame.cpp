/*
 * Rethrows the exception being handled to sort it by type into an engine error.
 */
#include "winnt/DrvEntryFrame.h"

#include <new>

#include "ddi/DdiPrinter.h"
#include "device/GFatalError.h"
#include "winnt/GNTPrinterDevice.h"

void SetEngineErrorForCaughtException() noexcept {
  try {
    // With no exception being handled, this calls std::terminate.
    throw;
  } catch (const std::bad_alloc&) {
    GNTPrinterDevice::SetEngineError(kErrorOutOfMemory);
  } catch (...) {
    EngSetLastError(ERROR_GEN_FAILURE);
  }
}
