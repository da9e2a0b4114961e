/*
 * Keeps the engine's record of each device: the driver's PDEV, its function table, its style step
 * and two names, reached through an HDEV handle. DdiCreateDevice enters a handle in a live set and
 * DdiDeleteDevice takes it out; the accessors look the handle up there first, so an unknown one
 * gets a null, default or FALSE answer, or is ignored. Field access then runs under one mutex
 * shared by all devices. The drawing-call counters are process-wide atomics outside that mutex,
 * and DdiPrepareForJob readies per-thread and reserve memory ahead of a job.
 */
#include <array>
#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "ddi/DdiHost.h"
#include "ddi/DdiMemory.h"
#include "ddi/DdiPrinter.h"
#include "ddi/DdiPriv.h"
#include "ddi/DdiTrueType.h"
#include "win32/WinOutOfMemory.h"

struct DdiDeviceHandle {
  DHPDEV pdev = nullptr;
  // Tells a name that was never set, or set to null, from an empty one: only the former is
  // answered with null.
  bool hasDataFile = false;
  std::u16string dataFile;
  bool hasDriverName = false;
  std::u16string driverName;
  std::vector<PFN> functions;  // by function index; null where none
  DdiStyleStep styleStep;
};

namespace {

// A function-local static, so the set is built on first use, whichever caller comes first.
DdiLiveSet<DdiDeviceHandle>& Devices() {
  static DdiLiveSet<DdiDeviceHandle> devices;
  return devices;
}

// Function indices of driver tables go up to about a hundred.
constexpr ULONG kMaxFunctionIndex = 1024;

// Guards the devices' fields; the set guards only membership.
std::mutex deviceFieldsMutex;

std::array<std::atomic<ULONG>, static_cast<size_t>(DdiDrawingCall::kCount)> drawingCalls{};

// The member pointers choose which flag and string pair to write, so both names share this body.
void SetString(HDEV device, const WCHAR* text, bool DdiDeviceHandle::*has,
               std::u16string DdiDeviceHandle::*value) {
  if (!Devices().Contains(device)) return;
  std::lock_guard<std::mutex> guard(deviceFieldsMutex);
  try {
    // The string is assigned before the flag, so the flag turns true only once the copy has
    // succeeded.
    device->*value = text != nullptr ? std::u16string(text) : std::u16string();
    device->*has = text != nullptr;
  } catch (const std::bad_alloc&) {
    device->*has = false;  // out of memory: the device answers null
  }
}

// The pointer leads into the device's own string: it holds until that name is set again or the
// device is deleted, and the caller must not free it.
LPWSTR GetString(HDEV device, bool DdiDeviceHandle::*has, std::u16string DdiDeviceHandle::*value) {
  if (!Devices().Contains(device)) return nullptr;
  std::lock_guard<std::mutex> guard(deviceFieldsMutex);
  return device->*has ? (device->*value).data() : nullptr;
}

}  // namespace

HDEV DdiCreateDevice() {
  auto* device = new (std::nothrow) DdiDeviceHandle;
  if (device != nullptr && !Devices().Add(device)) {
    delete device;
    return nullptr;
  }
  return device;
}

void DdiDeleteDevice(HDEV device) {
  // Only a successful Remove leads to the delete, so a handle already taken out is not freed
  // twice.
  if (device != nullptr && Devices().Remove(device)) delete device;
}

void DdiSetDevicePdev(HDEV device, DHPDEV pdev) {
  if (!Devices().Contains(device)) return;
  std::lock_guard<std::mutex> guard(deviceFieldsMutex);
  device->pdev = pdev;
}

void DdiSetDeviceStyleStep(HDEV device, LONG x, LONG y, LONG den) {
  if (!Devices().Contains(device)) return;
  std::lock_guard<std::mutex> guard(deviceFieldsMutex);
  // All three values must be positive; x=1, y=1, den=0 restores the default step rather than
  // storing a zero divisor.
  device->styleStep = x > 0 && y > 0 && den > 0 ? DdiStyleStep{x, y, den} : DdiStyleStep{};
}

DdiStyleStep DdiDeviceStyleStep(HDEV device) {
  if (device == nullptr || !Devices().Contains(device)) return DdiStyleStep{};
  std::lock_guard<std::mutex> guard(deviceFieldsMutex);
  return device->styleStep;
}

// Builds the new table aside and swaps it in under the lock, so running out of memory leaves the
// old table in force. A null table or a count of 0 installs an empty one and still answers TRUE.
BOOL DdiSetDeviceFunctions(HDEV device, const DRVFN* table, ULONG count) {
  if (!Devices().Contains(device)) return FALSE;
  std::vector<PFN> functions;
  try {
    for (ULONG i = 0; table != nullptr && i < count; ++i) {
      const ULONG index = table[i].iFunc;
      // Far past any entry point the engine calls: not a table entry.
      if (index >= kMaxFunctionIndex || table[i].pfn == nullptr) continue;
      // Grows to the highest index seen: entries 3 and 18 give 19 slots, the unfilled ones null.
      if (functions.size() <= index) functions.resize(index + 1, nullptr);
      // The first entry for an index wins; later duplicates are ignored.
      if (functions[index] == nullptr) functions[index] = table[i].pfn;
    }
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(deviceFieldsMutex);
  device->functions.swap(functions);
  return TRUE;
}

PFN DdiDeviceFunction(HDEV device, ULONG index) {
  if (device == nullptr || !Devices().Contains(device)) return nullptr;
  std::lock_guard<std::mutex> guard(deviceFieldsMutex);
  return index < device->functions.size() ? device->functions[index] : nullptr;
}

// Answers the driver's function only for a non-bitmap surface whose hooks include HOOK_BITBLT and
// whose device table has that entry; otherwise null.
DdiBitBltHook DdiDeviceBitBlt(const SURFOBJ* surface) {
  if (surface == nullptr || surface->iType == STYPE_BITMAP) return nullptr;
  if ((DdiGetSurfaceHooks(surface->hsurf) & HOOK_BITBLT) == 0) return nullptr;
  const PFN function = DdiDeviceFunction(surface->hdev, INDEX_DrvBitBlt);
  // Through the generic function type, which any function pointer converts
  // to and from.
  return function != nullptr
             ? reinterpret_cast<DdiBitBltHook>(reinterpret_cast<void (*)()>(function))
             : nullptr;
}

bool DdiIsLiveDevice(HDEV device) { return device != nullptr && Devices().Contains(device); }

DHPDEV DdiDevicePdev(HDEV device) {
  if (!Devices().Contains(device)) return nullptr;
  std::lock_guard<std::mutex> guard(deviceFieldsMutex);
  return device->pdev;
}

void DdiSetPrinterDataFileName(HDEV device, const WCHAR* path) {
  SetString(device, path, &DdiDeviceHandle::hasDataFile, &DdiDeviceHandle::dataFile);
}

void DdiSetDriverName(HDEV device, const WCHAR* name) {
  SetString(device, name, &DdiDeviceHandle::hasDriverName, &DdiDeviceHandle::driverName);
}

LPWSTR EngGetPrinterDataFileName(HDEV device) {
  return GetString(device, &DdiDeviceHandle::hasDataFile, &DdiDeviceHandle::dataFile);
}

LPWSTR EngGetDriverName(HDEV device) {
  return GetString(device, &DdiDeviceHandle::hasDriverName, &DdiDeviceHandle::driverName);
}

void DdiCountDrawingCall(DdiDrawingCall call) {
  // kCount is the array's size, not a call, so the check keeps the index in range.
  if (call < DdiDrawingCall::kCount) drawingCalls[static_cast<size_t>(call)]++;
}

ULONG DdiDrawingCallCount(DdiDrawingCall call) {
  return call < DdiDrawingCall::kCount ? drawingCalls[static_cast<size_t>(call)].load() : 0;
}

void DdiResetDrawingCalls() {
  // Each counter is cleared on its own, so calls counted meanwhile on other threads may survive in
  // some of them.
  for (auto& count : drawingCalls) count = 0;
}

// The order matters: the allocation count is noted last, after the preparations have succeeded,
// and any failure returns before it.
BOOL DdiPrepareForJob() {
  try {
    DdiPreparePathThread();
    DdiPrepareClipThread();
  } catch (const std::bad_alloc&) {
    WinMarkOutOfMemory();
    return FALSE;
  }
  if (!DdiSetAsideFontReserve()) return FALSE;
  DdiNoteAllocationCountBeforePages();
  return TRUE;
}
