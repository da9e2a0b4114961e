// DrvEnableDriver and DrvDisableDriver: the driver's start-up and teardown,
// the function table and the module-wide singletons the entry points use.
#include <new>

#include "ddi/DdiPrinter.h"
#include "device/GDriverServer.h"
#include "device/GOSFactory.h"
#include "device/GSpoolLock.h"
#include "device/GTTFontPoolBase.h"
#include "fonts/GFontDatabase.h"
#include "foundation/GClassKinds.h"
#include "foundation/GObjectBase.h"
#include "foundation/GPortRegistry.h"
#include "kernel/KernelRuntime.h"
#include "pdl/GReserveNewHandler.h"
#include "pdl/GSpoolerProvider.h"
#include "rw/RWCString.h"
#include "winnt/DrvEntry.h"
#include "winnt/DrvEntryFrame.h"
#include "winnt/GNTFontRecords.h"
#include "winnt/GOSFactoryNT.h"
#include "winnt/GTTFontPoolNT.h"

namespace {

// The table keeps every entry point under one type; the engine calls each
// through its own (void (*)() converts to and from any function type).
template <typename Function>
PFN Entry(Function function) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(function));
}

// The DDI functions the driver takes over, in the order the engine is given
// them; every other function is left to the engine.
DRVFN gFunctionTable[kDriverFunctionCount] = {
    {INDEX_DrvEnablePDEV, Entry(&DrvEnablePDEV)},
    {INDEX_DrvResetPDEV, Entry(&DrvResetPDEV)},
    {INDEX_DrvCompletePDEV, Entry(&DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, Entry(&DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, Entry(&DrvEnableSurface)},
    {INDEX_DrvDisableSurface, Entry(&DrvDisableSurface)},
    {INDEX_DrvStartDoc, Entry(&DrvStartDoc)},
    {INDEX_DrvEndDoc, Entry(&DrvEndDoc)},
    {INDEX_DrvStartPage, Entry(&DrvStartPage)},
    {INDEX_DrvSendPage, Entry(&DrvSendPage)},
    {INDEX_DrvRealizeBrush, Entry(&DrvRealizeBrush)},
    {INDEX_DrvStrokePath, Entry(&DrvStrokePath)},
    {INDEX_DrvFillPath, Entry(&DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, Entry(&DrvStrokeAndFillPath)},
    {INDEX_DrvPaint, Entry(&DrvPaint)},
    {INDEX_DrvBitBlt, Entry(&DrvBitBlt)},
    {INDEX_DrvStretchBlt, Entry(&DrvStretchBlt)},
    {INDEX_DrvCopyBits, Entry(&DrvCopyBits)},
    {INDEX_DrvTextOut, Entry(&DrvTextOut)},
    {INDEX_DrvDestroyFont, Entry(&DrvDestroyFont)},
    {INDEX_DrvFontManagement, Entry(&DrvFontManagement)},
    {INDEX_DrvEscape, Entry(&DrvEscape)},
    {INDEX_DrvDrawEscape, Entry(&DrvDrawEscape)},
    {INDEX_DrvStartBanding, Entry(&DrvStartBanding)},
    {INDEX_DrvNextBand, Entry(&DrvNextBand)},
    {INDEX_DrvDitherColor, Entry(&DrvDitherColor)},
};

// Module state. The engine calls DrvEnableDriver and DrvDisableDriver with
// no other call of the driver in progress, so no lock guards it.
GDriverServer* gDriverServer = nullptr;
GSpoolerProvider* gSpoolerProvider = nullptr;
// The services object DrvEnableDriver installed (null when one was installed
// already: that one is its installer's to delete).
GOSFactory* gOwnedFactory = nullptr;
// The kernel runtime is started once until DrvDisableDriver ends it: a second
// start would empty the static-destructor and live-block lists under the
// objects that are still registered in them.
bool gRuntimeStarted = false;

}  // namespace

int32_t GetDriverFunctionTable(DRVFN** functions, ULONG* count) {
  *functions = gFunctionTable;
  *count = kDriverFunctionCount;
  return 1;
}

GDriverServer* GetModuleDriverServer() { return gDriverServer; }
GSpoolerProvider* GetModuleSpoolerProvider() { return gSpoolerProvider; }

BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  // A start-up that throws keeps what it built and answers TRUE: the entry
  // points then find whatever singleton is missing absent and fail alone.
  return RunEntryPoint<BOOL>(TRUE, [&]() -> BOOL {
    // A class the library could not register as it was loaded (memory ran
    // out) would be missing from every model and job read.
    if (!GClassRegistration::AllClassesRegistered()) {
      EngSetLastError(ERROR_OUTOFMEMORY);
      return FALSE;
    }
    if (!gRuntimeStarted) {
      KernelRuntimeStart();
      gRuntimeStarted = true;
    }
    // The record must hold all three fields: with 8-byte pointers that is
    // 16 bytes here.
    if (iEngineVersion < kOldestEngineVersion || cj < sizeof(DRVENABLEDATA) || pded == nullptr)
      return FALSE;
    pded->iDriverVersion = kDriverDdiVersion;
    GetDriverFunctionTable(&pded->pdrvfn, &pded->c);

    GOSFactory* before = GetOSFactory();
    GOSFactory* factory = InstallOSFactoryNT();
    if (factory == nullptr || GetOSFactory() == nullptr) return FALSE;
    if (before == nullptr) gOwnedFactory = factory;
    // Another services object may be installed already (a host that set one
    // up); only the driver's own takes the engine version.
    if (auto* nt = dynamic_cast<GOSFactoryNT*>(GetOSFactory()))
      nt->SetEngineVersion(iEngineVersion);

    SetReserveNewHandler(kReserveBlockSize);

    CreateDriverServer();
    gDriverServer = GetDriverServer();
    if (gDriverServer == nullptr) return FALSE;

    if (CreateTTFontPoolNT() == nullptr) return FALSE;

    CreateFontDatabaseLock();
    // From here on the driver can serve a job; a failure below loses only
    // the spooler provider.
    if (gSpoolerProvider == nullptr) {
      gSpoolerProvider = new (std::nothrow) GSpoolerProvider;
      if (gSpoolerProvider != nullptr)
        GetPortRegistry().Register(gSpoolerProvider, RWCString(kSpoolerProviderName));
    }
    return TRUE;
  });
}

void DrvDisableDriver() {
  // Nothing of the driver's to take down (and the singletons in place are
  // somebody else's).
  if (!gRuntimeStarted) return;
  RunEntryPoint([] {
    if (gDriverServer != nullptr) {
      gDriverServer->ReleaseCachedObjects();
      gDriverServer->ReleaseAllDriverObjects();
    }
    GetPortRegistry().Unregister(RWCString(kSpoolerProviderName));
    delete gSpoolerProvider;
    gSpoolerProvider = nullptr;
    DestroyFontDatabaseLock();
    DestroySpoolLock();
    GTTFontPoolBase::DestroyInstance();
    RemoveReserveNewHandler();
    // The server and the services object go too, so that nothing of the
    // driver is left for the leak report; the server's locks are the
    // services object's, so the server goes first.
    delete gDriverServer;
    gDriverServer = nullptr;
    delete gOwnedFactory;
    gOwnedFactory = nullptr;
    // The process-wide tables the driver filled while it served jobs: the
    // library may stay loaded (or be loaded again), and none of its blocks
    // may outlive the disable.
    ForgetFontIdsNT();
    GForgetClassKinds();
  });
  gRuntimeStarted = false;
  KernelRuntimeEnd();
}
