#include "ui/winnt40/UIDocumentEvents.h"

#include <map>
#include <new>
#include <string>
#include <utility>

#include "device/GAttributeBase.h"
#include "device/GDeviceFontListComposite.h"
#include "device/GDriverServer.h"
#include "device/GFatalError.h"
#include "device/GLockBase.h"
#include "device/GOSFactory.h"
#include "driver/GNTPrinterIdentifier.h"
#include "ui/winnt40/GDevModeStamp.h"
#include "ui/winnt40/GPrinterUIDriverNT40.h"
#include "ui/winnt40/UIEntryFrame.h"
#include "ui/winnt40/UIModule.h"
#include "win32/WinGdi.h"

namespace {

// The source name fatal reports of the entry points give.
constexpr char kSourceName[] = "nt40qddi";
constexpr DWORD kMaxPath = 260;

// The open device contexts: printer handle -> driver-server handle.
struct GDeviceContextTable {
  std::map<HANDLE, uint32_t> entries;
  HMODULE selfReference = nullptr;
};

GDeviceContextTable* gTable = nullptr;
GLockBase* gTableLock = nullptr;

// Holds the table's lock for one scope; a lock that cannot be taken or
// given back ends the process.
class GTableLock {
 public:
  GTableLock() {
    if (gTableLock != nullptr && gTableLock->Acquire() != 0)
      ReportFatalError(kFatalShutdown, kErrorLockAcquire, RWCString("DC table"), __LINE__,
                       RWCString(kSourceName));
  }
  ~GTableLock() {
    if (gTableLock != nullptr && gTableLock->Release() != 0)
      ReportFatalError(kFatalShutdown, kErrorLockRelease, RWCString("DC table"), __LINE__,
                       RWCString(kSourceName));
  }
  GTableLock(const GTableLock&) = delete;
  GTableLock& operator=(const GTableLock&) = delete;
};

// Another load of zrui itself, by its file name in the driver directory; null
// when the name cannot be read.
HMODULE LoadSelf() {
  char16_t path[kMaxPath] = {};
  const DWORD length = GetModuleFileNameW(GetUIModuleInstance(), path, kMaxPath);
  if (length == 0 || length >= kMaxPath) return nullptr;
  const std::u16string full(path, length);
  const size_t slash = full.find_last_of(u"/\\");
  const std::u16string name = slash == std::u16string::npos ? full : full.substr(slash + 1);
  return name.empty() ? nullptr : LoadLibraryW(name.c_str());
}

// Enters the device context; takes zrui's extra load with the first one.
void Enter(HANDLE printer, uint32_t handle) {
  GTableLock lock;
  if (gTable == nullptr) return;
  gTable->entries[printer] = handle;
  if (gTable->selfReference == nullptr) gTable->selfReference = LoadSelf();
}

// The driver-server handle of the printer's device context, or 0.
uint32_t Find(HANDLE printer) {
  GTableLock lock;
  if (gTable == nullptr) return 0;
  const auto found = gTable->entries.find(printer);
  return found != gTable->entries.end() ? found->second : 0;
}

// Removes the device context; drops zrui's extra load with the last one.
void Remove(HANDLE printer) {
  HMODULE release = nullptr;
  {
    GTableLock lock;
    if (gTable == nullptr) return;
    gTable->entries.erase(printer);
    if (gTable->entries.empty() && gTable->selfReference != nullptr)
      release = std::exchange(gTable->selfReference, nullptr);
  }
  if (release != nullptr) FreeLibrary(release);
}

// The settings composite the events work with: the job settings rebuilt
// from the driver object's record.
int RebuildFromDevMode(GPrinterUIDriverNT40& driver, const void* devMode) {
  if (driver.RebuildDevMode(devMode) == 0) return DOCUMENTEVENT_FAILURE;
  driver.ReplaceJobSettings(driver.BuildCurrentSettings());
  return driver.GetJobSettings() != nullptr ? DOCUMENTEVENT_SUCCESS : DOCUMENTEVENT_FAILURE;
}

// The pointer a pointer-sized argument holds; null for a null argument.
template <typename T>
T* Held(void* argument) {
  return argument != nullptr ? *static_cast<T**>(argument) : nullptr;
}

}  // namespace

GDocumentEventState::GDocumentEventState() = default;
GDocumentEventState::~GDocumentEventState() = default;

BOOL StartDocumentEvents() {
  if (gTable == nullptr) gTable = new (std::nothrow) GDeviceContextTable;
  if (gTable == nullptr) return FALSE;
  if (GOSFactory* services = GetOSFactory()) services->EnsureLock(&gTableLock);
  return TRUE;
}

void EndDocumentEvents() {
  delete gTable;
  gTable = nullptr;
  delete gTableLock;
  gTableLock = nullptr;
}

uint32_t OpenDeviceContextCount() {
  GTableLock lock;
  return gTable != nullptr ? static_cast<uint32_t>(gTable->entries.size()) : 0;
}

bool HoldsSelfReference() {
  GTableLock lock;
  return gTable != nullptr && gTable->selfReference != nullptr;
}

int RunDocumentEvent(HANDLE printer, HDC dc, int escape, ULONG inSize, void* input, ULONG outSize,
                     void* output) {
  GDriverServer* server = GetUIModuleDriverServer();
  if (server == nullptr) return DOCUMENTEVENT_FAILURE;
  const int event = escape & 0xFFFF;
  uint32_t handle = 0;
  GPrinterUIDriverNT40* driver = nullptr;
  if (event == DOCUMENTEVENT_CREATEDCPRE) {
    driver = GPrinterUIDriverNT40::FromContext(
        server->AcquireDriverObject(new GNTPrinterIdentifier(printer, RWWString()), &handle));
    if (driver == nullptr) {
      if (handle != 0) server->ReleaseDriverObject(handle);
      return DOCUMENTEVENT_FAILURE;
    }
    Enter(printer, handle);
  } else {
    handle = Find(printer);
    if (handle == 0) return DOCUMENTEVENT_FAILURE;
    driver = GPrinterUIDriverNT40::FromContext(server->FindDriverObject(handle));
    if (driver == nullptr) return DOCUMENTEVENT_FAILURE;
  }
  // DELETEDC ends the device context whatever its operation answers, also
  // when it throws; a CREATEDCPRE the object does not support ends it too.
  int result = DOCUMENTEVENT_FAILURE;
  GOnExit end([&] {
    if (event == DOCUMENTEVENT_DELETEDC ||
        (event == DOCUMENTEVENT_CREATEDCPRE && result == DOCUMENTEVENT_UNSUPPORTED)) {
      Remove(printer);
      server->ReleaseDriverObject(handle);
    }
  });
  result = driver->DocumentEvent(printer, dc, escape, inSize, input, outSize, output);
  return result;
}

int DocumentEventOf(GPrinterUIDriverNT40& driver, HANDLE, HDC dc, int escape, ULONG, void* input,
                    ULONG, void* output) {
  GDocumentEventState& state = driver.GetDocumentEventState();
  switch (escape & 0xFFFF) {
    case DOCUMENTEVENT_CREATEDCPRE: {
      if (output == nullptr) return DOCUMENTEVENT_FAILURE;
      const auto* create = static_cast<const DOCEVENT_CREATEDCPRE*>(input);
      const DEVMODEW* devMode = create != nullptr ? create->pdm : nullptr;
      *static_cast<void**>(output) =
          devMode != nullptr ? StampDevMode(devMode, driver.GetAppFlags()) : nullptr;
      return DOCUMENTEVENT_SUCCESS;
    }
    case DOCUMENTEVENT_CREATEDCPOST: {
      void* copy = Held<void>(input);
      const int result = RebuildFromDevMode(driver, copy);
      FreeStampedDevMode(copy);
      return result;
    }
    case DOCUMENTEVENT_RESETDCPRE:
      if (output == nullptr) return DOCUMENTEVENT_FAILURE;
      *static_cast<void**>(output) = Held<void>(input);
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_RESETDCPOST:
      return RebuildFromDevMode(driver, Held<void>(input));
    case DOCUMENTEVENT_STARTDOC:
      // The added fonts are recorded in printer data, which an ordinary
      // user's handle may not write; a connection's data is the server's.
      if (driver.IsNetworkPrinter() == 0) driver.EnsureWriteAccess();
      delete driver.LoadAddedFonts();
      if (driver.GetWriteHandle() != nullptr) {
        driver.SetUseWriteHandle(0);
        driver.CloseForWrite();
      }
      state.Notifier().BeginJob(&driver, driver.GetJobSettings(), Held<const DOCINFOW>(input));
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_STARTPAGE:
      state.SetPageCount(state.GetPageCount() + 1);
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_ENDPAGE: {
      const int32_t drawn = state.Watermark().PrintPageWatermark(dc, state.GetPageCount());
      state.Notifier().EndPage();
      return drawn != 0 ? DOCUMENTEVENT_SUCCESS : DOCUMENTEVENT_FAILURE;
    }
    case DOCUMENTEVENT_ABORTDOC:
      state.Notifier().AbortJob();
      return DOCUMENTEVENT_UNSUPPORTED;
    case DOCUMENTEVENT_ENDDOCPOST:
      state.Notifier().EndJob();
      return DOCUMENTEVENT_UNSUPPORTED;
    case DOCUMENTEVENT_STARTDOCPOST:
      state.Watermark().PrepareWatermark(driver.GetJobSettings());
      state.SetPageCount(0);
      return DOCUMENTEVENT_UNSUPPORTED;
    default:
      // ENDDOC, DELETEDC (the entry point releases the object), ESCAPE and
      // events this driver does not know.
      return DOCUMENTEVENT_UNSUPPORTED;
  }
}
