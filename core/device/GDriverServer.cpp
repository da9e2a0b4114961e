/*
 * Keeps UI driver objects and graphics devices in two handle-keyed tables and runs both through
 * the same private code, with the table passed in. An acquisition takes the table's cached object
 * when it fits, otherwise builds one and loads its model, then registers it; a release takes the
 * entry out and moves the object to the cache slot. Pointers leave a table or slot under its lock
 * and are used after the lock is dropped. An entry's pin count delays retirement while a memory
 * sweep is calling the object. One process-wide server is built on demand, and its shutdown is
 * hooked to fatal errors.
 */
#include "device/GDriverServer.h"

#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GDriverContextBase.h"
#include "device/GFatalError.h"
#include "device/GLockBase.h"
#include "device/GMassStorageFonts.h"
#include "device/GOSFactory.h"
#include "device/GPeripheralBase.h"
#include "device/GResourceMapping.h"
#include "foundation/GCountedPtr.h"
#include "foundation/GPrinterQueueBase.h"
#include "foundation/GStreamWrappers.h"
#include "foundation/MPersistentComposite.h"

namespace {

constexpr const char* kSourceFile = "drvrsrvr";

// Source lines the lock failures of each operation report.
struct GLockLines {
  int32_t acquire;
  int32_t release;
};
// The register, release and search pairs serve both tables; a pair named for drivers or devices is
// used with that table alone.
constexpr GLockLines kRegisterLines{307, 325};
constexpr GLockLines kReleaseLines{369, 410};
constexpr GLockLines kSearchLines{484, 500};
constexpr GLockLines kReleaseAllDriversLines{533, 544};
constexpr GLockLines kReleaseAllDevicesLines{547, 567};
constexpr GLockLines kCachedDriversLines{594, 601};
constexpr GLockLines kCachedDevicesLines{603, 610};
constexpr GLockLines kAcquireDriverLines{687, 704};
constexpr GLockLines kFindDriverLines{789, 791};
constexpr GLockLines kAcquireDeviceLines{909, 926};
constexpr GLockLines kFindDeviceLines{1011, 1013};
constexpr GLockLines kEmptyDevicesLines{1079, 1090};
constexpr GLockLines kMemoryDriversLines{1523, 1535};
constexpr GLockLines kMemoryDevicesLines{1550, 1562};

// The model file's children the server takes over.

// What happens to an object released while ReleaseMemory was asking it.
enum class GPending { kNone, kCache, kDelete };

// The process cells.
struct GServerCells {
  // Read without createMutex, so it has to be atomic; the mutex only keeps two threads from
  // building a server at once.
  std::atomic<GDriverServer*> current{nullptr};
  std::mutex createMutex;

  // Only the server CreateDriverServer made: every other server belongs to
  // whoever constructed it.
  ~GServerCells() { delete current.exchange(nullptr); }
};

GServerCells gCells;

// Loads the cell directly instead of calling GetDriverServer, so a fatal error does not build a
// server just to shut it down.
void ShutdownCurrentServer() {
  if (GDriverServer* server = gCells.current.load()) server->Shutdown();
}

// Index of the first direct child with that id, or -1.
int32_t IndexOfChild(const GCountedPtrVector& children, int32_t id) {
  for (uint32_t i = 0; i < children.Count(); ++i) {
    if (children.At(i)->GetId() == id) return static_cast<int32_t>(i);
  }
  return -1;
}

// A direct child that is absent or of the expected kind.
bool ChildFits(const GCountedPtrVector& children, int32_t id, RWClassID kind) {
  const int32_t index = IndexOfChild(children, id);
  // A missing child passes: the load goes on without it, and only a child of the wrong kind counts
  // against the model.
  return index < 0 || children.At(static_cast<uint32_t>(index))->IsKindOf(kind);
}

// The direct child with that id taken out (the caller owns it), or null.
GObjectBase* DetachChild(GCountedPtrVector& children, int32_t id) {
  const int32_t index = IndexOfChild(children, id);
  // Release gives up the counted reference without dropping it, so the object survives leaving the
  // list and the raw pointer carries ownership.
  return index < 0 ? nullptr : children.RemoveAt(static_cast<uint32_t>(index)).Release();
}

}  // namespace

// One registration. The object pointer is not owning: destroying an entry leaves the object alive,
// so whoever takes an entry out must pass the object to Retire or Dispose. The device and ui
// pointers are fetched once at acquisition, which lets lookups answer without calling the object
// under the lock.
struct GDriverServer::GEntry {
  GDriverContextBase* object = nullptr;
  GCommandRecorder* device = nullptr;
  GUIDriverContext* ui = nullptr;
  // Calls of ReleaseMemory running on the object.
  uint32_t pins = 0;
  // Set under the table lock, and only when the entry leaves the table while pinned. It tells the
  // sweep that drops the last pin how to finish the object.
  GPending pending = GPending::kNone;
};

// State of one kind of object. An unpinned object is owned through entries or through cached, not
// both; one being acquired or retired belongs to the running call.
struct GDriverServer::GTable {
  // Chooses the factory call in AcquireObject and the extra ReleaseJobResources step in Dispose.
  bool holdsDevices = false;
  GLockLines acquireLines{};
  GLockLines findLines{};
  GLockLines releaseAllLines{};
  GLockLines cachedLines{};
  GLockLines memoryLines{};
  GLockBase* lock = nullptr;
  // Ordered by handle: "table order".
  std::map<uint32_t, std::shared_ptr<GEntry>> entries;
  // The single cache slot, owned by the server. It is emptied by swapping in null under the lock,
  // so two threads cannot take the same object.
  GDriverContextBase* cached = nullptr;
};

// Holds a table lock for one scope; a failure to acquire or release it is
// fatal. Without a lock (no services object was ever installed) it guards
// nothing.
class GDriverServer::GTableLock {
 public:
  // The lock pointer is kept in the guard, so the destructor releases exactly what was acquired
  // even if the table gains a lock in between.
  GTableLock(GLockBase* lock, GLockLines lines) : lock_(lock), lines_(lines) {
    if (lock_ != nullptr && lock_->Acquire() != 0)
      ReportFatalError(kFatalShutdown, kErrorLockAcquire, "", lines_.acquire, kSourceFile);
  }
  ~GTableLock() {
    if (lock_ != nullptr && lock_->Release() == GLockBase::kReleaseFailed)
      ReportFatalError(kFatalShutdown, kErrorLockRelease, "", lines_.release, kSourceFile);
  }
  GTableLock(const GTableLock&) = delete;
  GTableLock& operator=(const GTableLock&) = delete;

 private:
  GLockBase* lock_;
  GLockLines lines_;
};

GDriverServer::GDriverServer() : drivers_(new GTable), devices_(new GTable) {
  devices_->holdsDevices = true;
  drivers_->acquireLines = kAcquireDriverLines;
  devices_->acquireLines = kAcquireDeviceLines;
  drivers_->findLines = kFindDriverLines;
  devices_->findLines = kFindDeviceLines;
  drivers_->releaseAllLines = kReleaseAllDriversLines;
  devices_->releaseAllLines = kReleaseAllDevicesLines;
  drivers_->cachedLines = kCachedDriversLines;
  devices_->cachedLines = kCachedDevicesLines;
  drivers_->memoryLines = kMemoryDriversLines;
  devices_->memoryLines = kMemoryDevicesLines;
  // The results are not needed here; the calls create the locks early. When no factory is
  // installed yet, the cells stay null and a later LockOf tries again.
  LockOf(*drivers_);
  LockOf(*devices_);
}

// The order matters. Lock creation is switched off first so that emptying the tables cannot make a
// new lock, and the locks go last because both release steps still use them.
GDriverServer::~GDriverServer() {
  mayCreateLocks_ = false;
  ReleaseAllDriverObjects();
  ReleaseCachedObjects();
  delete drivers_->lock;
  delete devices_->lock;
  GDriverServer* self = this;
  // Clears the process cell only if it still points at this server, so destroying a separately
  // constructed one leaves the current server in place.
  gCells.current.compare_exchange_strong(self, nullptr);
}

GLockBase* GDriverServer::LockOf(GTable& table) {
  // The factory fills the cell through a plain pointer, while other threads may be reading it. The
  // acquire load makes a lock's contents visible along with its pointer.
  std::atomic_ref<GLockBase*> cell(table.lock);
  GLockBase* lock = cell.load(std::memory_order_acquire);
  if (lock != nullptr || !mayCreateLocks_) return lock;
  GOSFactory* factory = GetOSFactory();
  if (factory == nullptr) return nullptr;
  factory->EnsureLock(&table.lock);
  // Read back from the cell, which is where EnsureLock puts its result; still null if it made
  // none.
  return cell.load(std::memory_order_acquire);
}

// --- Acquisition --------------------------------------------------------------

GUIDriverContext* GDriverServer::AcquireDriverObject(GPrinterQueueBase* identifier,
                                                     uint32_t* handle) {
  GCommandRecorder* device = nullptr;
  GUIDriverContext* ui = nullptr;
  return AcquireObject(*drivers_, identifier, handle, &device, &ui) != nullptr ? ui : nullptr;
}

GCommandRecorder* GDriverServer::AcquireDevice(GPrinterQueueBase* identifier, uint32_t* handle) {
  GCommandRecorder* device = nullptr;
  GUIDriverContext* ui = nullptr;
  return AcquireObject(*devices_, identifier, handle, &device, &ui) != nullptr ? device : nullptr;
}

// Shared path of both acquisitions. Each failure returns null before the handle is written, and an
// object not yet registered is deleted on the way out.
GDriverContextBase* GDriverServer::AcquireObject(GTable& table, GPrinterQueueBase* identifier,
                                                 uint32_t* handle, GCommandRecorder** device,
                                                 GUIDriverContext** ui) {
  // Takes ownership before the argument checks, so the identifier is deleted even when the handle
  // pointer is null.
  std::unique_ptr<GPrinterQueueBase> owned(identifier);
  if (owned == nullptr || handle == nullptr) return nullptr;
  GDriverContextBase* object = TakeCachedFor(table, *owned);
  if (object != nullptr) {
    // A cached object already has its model, so it is only reset for the new identifier;
    // LoadPrinterModel is skipped.
    object->ResetCachedState(*owned);
  } else {
    GOSFactory* factory = GetOSFactory();
    if (factory == nullptr) return nullptr;
    object = table.holdsDevices ? factory->CreateGraphicsDevice(*owned)
                                : factory->CreateUIDriver(*owned);
    if (object == nullptr) return nullptr;
    if (LoadPrinterModel(object) == 0) {
      delete object;
      return nullptr;
    }
  }
  owned.reset();
  *device = object->GetDevice();
  *ui = object->GetUIDriverContext();
  const uint32_t registered = Register(table, object, *device, *ui);
  // Zero means memory ran out while registering. The object is in no table at this point, so it
  // has to be deleted here.
  if (registered == 0) {
    delete object;
    return nullptr;
  }
  *handle = registered;
  return object;
}

GDriverContextBase* GDriverServer::TakeCachedFor(GTable& table,
                                                 const GPrinterQueueBase& identifier) {
  GDriverContextBase* candidate = nullptr;
  {
    // Taking the candidate out first lets CreateIdentifier and the comparison run unlocked. A
    // second acquisition at that moment finds the slot empty and builds its own object.
    GTableLock lock(LockOf(table), table.acquireLines);
    candidate = table.cached;
    table.cached = nullptr;
  }
  if (candidate == nullptr) return nullptr;
  const std::unique_ptr<GPrinterQueueBase> own(candidate->CreateIdentifier());
  // An object that yields no identifier counts as a mismatch. For example, with printer A cached
  // and B requested, A goes back to the slot and the caller builds B; if C was cached meanwhile, A
  // is deleted instead.
  if (own != nullptr && identifier.IsEqual(*own)) return candidate;

  // Another printer's object goes back to the cache, unless a release has
  // cached a newer one meanwhile or the server is shutting down.
  GDriverContextBase* surplus = candidate;
  {
    GTableLock lock(LockOf(table), table.acquireLines);
    if (table.cached == nullptr && shuttingDown_.load() == 0) {
      table.cached = candidate;
      surplus = nullptr;
    }
  }
  delete surplus;
  return nullptr;
}

// Returns the new handle, or 0 when memory runs out; the object then still belongs to the caller.
uint32_t GDriverServer::Register(GTable& table, GDriverContextBase* object,
                                 GCommandRecorder* device, GUIDriverContext* ui) {
  try {
    // Allocated before the lock is taken, to keep the locked section short.
    auto entry = std::make_shared<GEntry>();
    entry->object = object;
    entry->device = device;
    entry->ui = ui;
    GTableLock lock(LockOf(table), kRegisterLines);
    // Starting from 0 forces at least one draw from the counter, which both tables share: a driver
    // may get 1 and the next device 2. After 4294967295 the counter wraps to 0, which is skipped,
    // as is a number still registered in this table.
    uint32_t handle = 0;
    while (handle == 0 || table.entries.count(handle) != 0) handle = nextHandle_.fetch_add(1);
    table.entries.emplace(handle, std::move(entry));
    return handle;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

// --- Lookup -------------------------------------------------------------------

GUIDriverContext* GDriverServer::FindDriverObject(uint32_t handle) {
  // The lock covers the lookup only. The returned pointer is not pinned, so the caller must keep
  // the handle registered while using it.
  GTableLock lock(LockOf(*drivers_), drivers_->findLines);
  const auto found = drivers_->entries.find(handle);
  return found != drivers_->entries.end() ? found->second->ui : nullptr;
}

GCommandRecorder* GDriverServer::FindDevice(uint32_t handle) {
  GTableLock lock(LockOf(*devices_), devices_->findLines);
  const auto found = devices_->entries.find(handle);
  return found != devices_->entries.end() ? found->second->device : nullptr;
}

int GDriverServer::FindDriverObjectHandle(uint32_t* handle, const GUIDriverContext* object) {
  if (handle == nullptr || object == nullptr) return 0;
  GTableLock lock(LockOf(*drivers_), kSearchLines);
  // A linear search, since the map is keyed by handle; the handle pointer is written only on a
  // match.
  for (const auto& [key, entry] : drivers_->entries) {
    if (entry->ui != object) continue;
    *handle = key;
    return 1;
  }
  return 0;
}

int GDriverServer::FindDeviceHandle(uint32_t* handle, const GCommandRecorder* device) {
  if (handle == nullptr || device == nullptr) return 0;
  GTableLock lock(LockOf(*devices_), kSearchLines);
  for (const auto& [key, entry] : devices_->entries) {
    if (entry->device != device) continue;
    *handle = key;
    return 1;
  }
  return 0;
}

// --- Release ------------------------------------------------------------------

int32_t GDriverServer::ReleaseDriverObject(uint32_t handle) {
  return ReleaseObject(*drivers_, handle);
}

int32_t GDriverServer::ReleaseDevice(uint32_t handle) {
  const int32_t status = ReleaseObject(*devices_, handle);
  // An unknown handle stops here, so it cannot clear the font pool or the shutdown flag.
  if (status != 0) return status;
  GTableLock lock(LockOf(*devices_), kEmptyDevicesLines);
  if (devices_->entries.empty()) {
    GTTFontPoolBase::Instance().Clear();
    shuttingDown_.store(0);
  }
  return 0;
}

int32_t GDriverServer::ReleaseObject(GTable& table, uint32_t handle) {
  std::shared_ptr<GEntry> entry;
  {
    GTableLock lock(LockOf(table), kReleaseLines);
    const auto found = table.entries.find(handle);
    if (found == table.entries.end()) return kUnknownHandle;
    entry = std::move(found->second);
    table.entries.erase(found);
    // The sweep in AskToFree is calling this object, so it cannot be retired yet. The handle is
    // already gone and the caller gets success; the sweep retires the object later.
    if (entry->pins > 0) {
      entry->pending = GPending::kCache;
      return 0;
    }
  }
  Retire(table, entry->object);
  return 0;
}

// A released object goes to the cache (deleted at once while shutting down);
// the object cached before is deleted.
void GDriverServer::Retire(GTable& table, GDriverContextBase* object) {
  if (shuttingDown_.load() != 0) {
    delete object;
    return;
  }
  object->ReleaseJobResources();
  // Starts as the object itself, so if shutdown began after the first check, the slot is left
  // alone and the final delete removes the object. Otherwise it becomes the former occupant,
  // possibly null.
  GDriverContextBase* previous = object;
  {
    GTableLock lock(LockOf(table), kReleaseLines);
    if (shuttingDown_.load() == 0) {
      previous = table.cached;
      table.cached = object;
    }
  }
  delete previous;
}

void GDriverServer::Dispose(const GTable& table, GDriverContextBase* object) {
  if (table.holdsDevices) object->ReleaseJobResources();
  delete object;
}

void GDriverServer::ReleaseAllDriverObjects() {
  EmptyTable(*drivers_);
  EmptyTable(*devices_);
}

void GDriverServer::EmptyTable(GTable& table) {
  std::vector<GDriverContextBase*> doomed;
  {
    GTableLock lock(LockOf(table), table.releaseAllLines);
    // Pinned objects are left to the sweep that holds them, marked for deletion rather than
    // caching. The others are gathered and deleted after the lock is released.
    for (auto& [handle, entry] : table.entries) {
      if (entry->pins > 0) {
        entry->pending = GPending::kDelete;
      } else {
        doomed.push_back(entry->object);
      }
    }
    table.entries.clear();
  }
  for (GDriverContextBase* object : doomed) Dispose(table, object);
}

int GDriverServer::ReleaseCachedObjects() {
  // A flag, not a count: the result is 1 whether one or both slots were occupied.
  int freed = 0;
  for (GTable* table : {drivers_.get(), devices_.get()}) {
    GDriverContextBase* cached = nullptr;
    {
      GTableLock lock(LockOf(*table), table->cachedLines);
      cached = table->cached;
      table->cached = nullptr;
    }
    if (cached == nullptr) continue;
    delete cached;
    freed = 1;
  }
  return freed;
}

void GDriverServer::Shutdown() {
  // The flag must be set before the slots are emptied. Retire checks it again under the lock, so a
  // concurrent release either caches before the slot is emptied here or sees the flag and deletes
  // its object.
  shuttingDown_.store(1);
  ReleaseCachedObjects();
}

// --- Memory -------------------------------------------------------------------

int GDriverServer::ReleaseMemory() {
  // Cached objects go first because no handle refers to them; registered objects are asked only
  // when both slots were empty.
  if (ReleaseCachedObjects() != 0) return 1;
  if (AskToFree(*drivers_) != 0) return 1;
  return AskToFree(*devices_);
}

// Asks the table's objects in table order until one frees memory. The
// objects are pinned, not locked, while they are asked: one released or
// cleared away meanwhile is retired or deleted once its answer is in.
int32_t GDriverServer::AskToFree(GTable& table) {
  // Shared ownership keeps an entry alive here after a release erases it from the table.
  std::vector<std::shared_ptr<GEntry>> asked;
  {
    GTableLock lock(LockOf(table), table.memoryLines);
    asked.reserve(table.entries.size());
    for (const auto& [handle, entry] : table.entries) {
      // Every entry is pinned, including those the loop may not reach. With handles 3, 5 and 8, if
      // 5 answers nonzero, 8 is not asked but is still unpinned below.
      ++entry->pins;
      asked.push_back(entry);
    }
  }
  int32_t answer = 0;
  for (const auto& entry : asked) {
    answer = entry->object->ReleaseMemory();
    if (answer != 0) break;
  }
  std::vector<std::shared_ptr<GEntry>> finished;
  {
    GTableLock lock(LockOf(table), table.memoryLines);
    for (const auto& entry : asked) {
      // Sweeps can overlap: with two running, pins goes from 2 to 1 and then 0, and only the one
      // reaching 0 finishes the object. An entry still in its table has no pending action and
      // stays.
      if (--entry->pins == 0 && entry->pending != GPending::kNone) finished.push_back(entry);
    }
  }
  for (const auto& entry : finished) {
    if (entry->pending == GPending::kCache) {
      Retire(table, entry->object);
    } else {
      Dispose(table, entry->object);
    }
  }
  return answer;
}

// --- Model file ---------------------------------------------------------------

int GDriverServer::LoadPrinterModel(GDriverContextBase* context) {
  GOSFactory* factory = GetOSFactory();
  if (context == nullptr || factory == nullptr) return 0;
  const RWWString fileName = factory->GetModelFileName(context);
  if (fileName.isNull()) return 0;

  std::unique_ptr<MPersistentComposite> root;
  {
    const std::unique_ptr<GStreamReaderBase> reader(
        factory->OpenModuleFile(fileName, kStreamBinary));
    RWvistream* stream = reader != nullptr ? reader->GetStream() : nullptr;
    if (stream == nullptr || !stream->good()) return 0;
    // The root must be a composite, and nothing in a model is a command.
    const GRefusedKindScope noCommands(ClassId::GCommandBase);
    MPersistentComposite* restored = nullptr;
    GRestoreOwned(*stream, restored);
    // Owned before the stream is checked, so whatever a failed restore produced is freed by the
    // early return.
    root.reset(restored);
    if (stream->fail()) return 0;
  }
  if (root == nullptr) return 0;
  GCountedPtrVector& children = root->Children();
  // All four kinds are checked before anything is detached. This keeps the context untouched on a
  // mismatch, and the static casts below depend on it.
  if (!ChildFits(children, AttributeId::kDeviceTree, GPeripheralBase::kClassId) ||
      !ChildFits(children, AttributeId::kResourceMappings, GResourceMappingList::kClassId) ||
      !ChildFits(children, AttributeId::kTrayMappings, GResourceMappingList::kClassId) ||
      !ChildFits(children, AttributeId::kFormMappings, GResourceMappingList::kClassId))
    return 0;

  context->SetPrinter(
      static_cast<GPeripheralBase*>(DetachChild(children, AttributeId::kDeviceTree)));
  context->SetResourceMappings(
      static_cast<GResourceMappingList*>(DetachChild(children, AttributeId::kResourceMappings)));
  context->SetTrayMappings(
      static_cast<GResourceMappingList*>(DetachChild(children, AttributeId::kTrayMappings)));
  auto* forms =
      static_cast<GResourceMappingList*>(DetachChild(children, AttributeId::kFormMappings));
  // Only the form mappings get a substitute when missing; failing to allocate that list is what
  // makes the final result 0.
  if (forms == nullptr) forms = new (std::nothrow) GResourceMappingList(AttributeId::kFormMappings);
  context->SetFormMappings(forms);
  return forms != nullptr ? 1 : 0;
}

// --- Process cells ------------------------------------------------------------

void CreateDriverServer() {
  // The mutex is not recursive, and the cell stays null until construction ends. Code that runs
  // while the server is being built must therefore use CurrentDriverServer.
  std::lock_guard<std::mutex> guard(gCells.createMutex);
  if (gCells.current.load() != nullptr) return;
  auto* server = new (std::nothrow) GDriverServer;
  if (server == nullptr) return;
  gCells.current.store(server);
  SetFatalErrorShutdown(&ShutdownCurrentServer);
}

GDriverServer* CurrentDriverServer() { return gCells.current.load(); }

GDriverServer* GetDriverServer() {
  if (GDriverServer* server = gCells.current.load()) return server;
  CreateDriverServer();
  // Loaded again because another thread may have built the server first; null if the allocation
  // failed.
  return gCells.current.load();
}
