// The kernel hook of the reserve new handler, apart from the allocator so
// that only it depends on the driver server.
#include "GDriverServer.h"
#include "KernelMemory.h"

void ReleaseMemoryOnNewFailure() {
  GDriverServer* server = GetDriverServer();
  if (server == nullptr) return;
  if (server->ReleaseMemory() == 0) server->Shutdown();
}
