// DllMain: start-up and shut-down of everything the entry points rely on.
#include "ui/winnt40/UIModule.h"

#include <atomic>

#include "device/GDriverServer.h"
#include "device/GOSFactory.h"
#include "pdl/GReserveNewHandler.h"
#include "ui/winnt40/GOSFactoryNT40.h"
#include "ui/winnt40/GTVXProvider.h"
#include "ui/winnt40/UIDocumentEvents.h"
#include "ui/winnt40/UIEntryFrame.h"
#include "ui/winnt40/UIEntryPoints.h"

namespace {

std::atomic<HMODULE> gInstance{nullptr};
std::atomic<GDriverServer*> gServer{nullptr};

BOOL AttachProcess(HINSTANCE instance) {
  gInstance = instance;
  InstallOSFactoryNT40();
  GOSFactory* services = GetOSFactory();
  if (services == nullptr) return FALSE;
  SetReserveNewHandler(kDefaultReserveSize);
  services->SetModuleHandle(instance);
  CreateDriverServer();
  GDriverServer* server = GetDriverServer();
  if (server == nullptr) return FALSE;
  // Entry points see a null server, and answer failure, until this store; a failure to make the
  // table below leaves it set.
  gServer = server;
  if (!StartDocumentEvents()) return FALSE;
  StartAgentProvider();
  return TRUE;
}

BOOL DetachProcess() {
  // The table only drops its handles; the objects behind them are released by
  // ReleaseAllDriverObjects below.
  EndDocumentEvents();
  // Taking the pointer out first makes GetUIModuleDriverServer answer null while the objects go; a
  // second detach, or one after an attach that got no server, skips the releases.
  if (GDriverServer* server = gServer.exchange(nullptr)) {
    server->ReleaseCachedObjects();
    server->ReleaseAllDriverObjects();
  }
  EndAgentProvider();
  gInstance = nullptr;
  RemoveReserveNewHandler();
  return TRUE;
}

}  // namespace

HMODULE GetUIModuleInstance() { return gInstance; }

GDriverServer* GetUIModuleDriverServer() { return gServer; }

ZR_UI_ENTRY BOOL DllMain(HINSTANCE instance, DWORD reason, void*) {
  // A throw during process attach answers FALSE, which makes the loader give up the load.
  return RunUIEntryPoint<BOOL>(FALSE, [&]() -> BOOL {
    switch (reason) {
      case DLL_PROCESS_ATTACH:
        return AttachProcess(instance);
      case DLL_PROCESS_DETACH:
        return DetachProcess();
      default:
        return TRUE;
    }
  });
}
