// The kernel hook of the reserve new handler, apart from the allocator so
// that only it depends on the driver server.
#include "device/GDriverServer.h"
#include "runtime/KernelMemory.h"

void ReleaseMemoryOnNewFailure() {
  GDriverServer* server = GetDriverServer();
  if (server == nullptr) return;
  if (server->ReleaseMemory() == 0) server->Shutdown();
}
