/*
 * Reclaims memory through the driver server, and without a server does nothing.
 */
#include "runtime/KernelNewFailure.h"

#include "device/GDriverServer.h"

void ReleaseMemoryOnNewFailure() {
  GDriverServer* server = GetDriverServer();
  if (server == nullptr) return;
  if (server->ReleaseMemory() == 0) server->Shutdown();
}
