// GDriverServer: the process-wide registry of per-printer driver objects (the
// UI driver objects) and graphics devices.
//
// Callers hold a 32-bit handle instead of a pointer and look the object up
// again by handle. Handles are small nonzero numbers the server hands out in
// turn (never an address); a handle that is not registered is absent: finds
// answer null and releases an error status. Each acquisition gets a new
// handle.
//
// Objects come from the installed services object (CreateUIDriver,
// CreateGraphicsDevice) and are filled from the printer model file
// (LoadPrinterModel). A released object is not deleted at once: the server
// keeps the most recently released object of each table and hands it out
// again, without reading the model file, to the next acquisition whose
// printer identifier is equal to the object's own (CreateIdentifier; handle,
// printer, model and port names all equal). Releasing another object of the
// same table deletes the kept one.
//
// Locks: one per table (driver objects, devices), made by the services
// object; no operation holds both. A lock that cannot be acquired or released
// is a fatal error (kErrorLockAcquire, kErrorLockRelease, source "drvrsrvr").
// The server calls out to the objects (construction, model loading,
// ReleaseJobResources, ReleaseMemory, deletion) with no lock held. An object
// that ReleaseMemory is asking when it is released or when the tables are
// emptied is dealt with as soon as the answer is in.
//
// Model file: one persisted MPersistentComposite read from the file the
// services object names (GetModelFileName) through a binary stream. Its
// direct children with attribute IDs 353 (the device tree, a peripheral), 191
// (resource mappings), 84 (tray mappings) and 194 (form mappings; an empty
// list with ID 194 when missing) become the context's; a child of another
// kind fails the load and leaves the context as it was. A root of another
// class, or a command anywhere in the file, fails the load before it is
// restored.
//
// Cells: CreateDriverServer builds the current server (GetDriverServer builds
// it on first use) and registers its Shutdown as the fatal-error shutdown.
// That server is deleted when the library unloads. A server constructed
// anywhere else belongs to its maker: constructing a server never touches
// another one.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class GCommandRecorder;
class GDriverContextBase;
class GLockBase;
class GPrinterQueueBase;
class GUIDriverContext;

class GDriverServer {
 public:
  // Status of a release of a handle that is not registered.
  static constexpr int32_t kUnknownHandle = 501;

  // Empty tables; the two locks from the services object (made on first use
  // when none is installed yet).
  GDriverServer();
  GDriverServer(const GDriverServer&) = delete;
  GDriverServer& operator=(const GDriverServer&) = delete;
  // ReleaseAllDriverObjects and ReleaseCachedObjects, then deletes the locks.
  virtual ~GDriverServer();

  // The UI driver object (GetUIDriverContext) of the printer under a new
  // handle stored in `*handle`; null on failure (no services object,
  // creation or model loading failed, memory ran out), `*handle` unchanged.
  // The server takes `identifier` and deletes it in every case.
  GUIDriverContext* AcquireDriverObject(GPrinterQueueBase* identifier, uint32_t* handle);
  // The UI driver object registered under `handle`, or null.
  GUIDriverContext* FindDriverObject(uint32_t handle);
  // Unregisters the handle; the object goes to the cache after
  // ReleaseJobResources (deleted at once while shutting down), and the object
  // cached before is deleted. 0, or kUnknownHandle (nothing changes).
  int32_t ReleaseDriverObject(uint32_t handle);

  // The same for graphics devices (GetDevice).
  GCommandRecorder* AcquireDevice(GPrinterQueueBase* identifier, uint32_t* handle);
  GCommandRecorder* FindDevice(uint32_t handle);
  // As ReleaseDriverObject; when the device table is then empty, also clears
  // the TrueType font pool and the shutting-down flag.
  int32_t ReleaseDevice(uint32_t handle);

  // 1 and the handle under which the object is registered, else 0.
  int FindDriverObjectHandle(uint32_t* handle, const GUIDriverContext* object);
  int FindDeviceHandle(uint32_t* handle, const GCommandRecorder* device);

  // Reads the context's printer model file into it (see above); 1, or 0.
  int LoadPrinterModel(GDriverContextBase* context);
  // Empties both tables, deleting every registered object (devices after
  // their ReleaseJobResources). The caches stay.
  void ReleaseAllDriverObjects();
  // Deletes both cached objects; 1 when there was one.
  int ReleaseCachedObjects();
  // From now on released objects are deleted at once; deletes the cached
  // ones. The fatal-error reporter calls it before the process ends.
  void Shutdown();
  int32_t IsShuttingDown() const { return shuttingDown_.load(); }
  // Frees memory when it runs out: the cached objects if there are any, else
  // the first driver object, in handle order, whose ReleaseMemory answers
  // nonzero, else the same over the devices. Nonzero when memory was freed.
  int ReleaseMemory();

 private:
  struct GEntry;
  struct GTable;
  class GTableLock;

  GLockBase* LockOf(GTable& table);
  GDriverContextBase* AcquireObject(GTable& table, GPrinterQueueBase* identifier, uint32_t* handle,
                                    GCommandRecorder** device, GUIDriverContext** ui);
  GDriverContextBase* TakeCachedFor(GTable& table, const GPrinterQueueBase& identifier);
  uint32_t Register(GTable& table, GDriverContextBase* object, GCommandRecorder* device,
                    GUIDriverContext* ui);
  int32_t ReleaseObject(GTable& table, uint32_t handle);
  void Retire(GTable& table, GDriverContextBase* object);
  static void Dispose(const GTable& table, GDriverContextBase* object);
  void EmptyTable(GTable& table);
  int32_t AskToFree(GTable& table);

  std::unique_ptr<GTable> drivers_;
  std::unique_ptr<GTable> devices_;
  std::atomic<int32_t> shuttingDown_{0};
  std::atomic<uint32_t> nextHandle_{1};
  bool mayCreateLocks_ = true;
};

// Builds the current server unless there is one (it stays null when memory
// runs out) and registers its shutdown with SetFatalErrorShutdown.
void CreateDriverServer();
// The current server; built on first use, so null only when memory ran out.
GDriverServer* GetDriverServer();
// The current server without building one: null when there is none (the
// reserve new handler, which may run while the server is being built).
GDriverServer* CurrentDriverServer();
