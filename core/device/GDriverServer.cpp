#include "GDriverServer.h"

GDriverServer::~GDriverServer() = default;

GCommandRecorder* GDriverServer::FindDevice(uint32_t) const { return nullptr; }

GDriverServer* GetDriverServer() {
  static GDriverServer server;
  return &server;
}
