/*
 * Hands out one converter for the whole process by double-checked locking. Instance first reads an
 * atomic pointer; when that is null it takes a lock obtained from the factory, looks again and
 * creates. The lock stays in the static cell until that is destroyed, while the converter can be
 * dropped earlier and made anew.
 */
#include "fonts/GUnicodeConverterBase.h"

#include <atomic>

#include "device/GFatalError.h"
#include "device/GLockBase.h"
#include "device/GOSFactory.h"

namespace {

constexpr const char* kSourceFile = "unicode";
constexpr int32_t kAcquireLine = 138;
constexpr int32_t kReleaseLine = 153;

// The process's converter and the lock that serialises its creation; both
// are deleted when the library unloads.
struct GConverterCells {
  std::atomic<GUnicodeConverterBase*> converter{nullptr};
  GLockBase* lock = nullptr;

  ~GConverterCells() {
    delete converter.exchange(nullptr);
    delete lock;
  }
};

GConverterCells gCells;

}  // namespace

GUnicodeConverterBase::~GUnicodeConverterBase() = default;

GUnicodeConverterBase* GUnicodeConverterBase::Instance() {
  if (GUnicodeConverterBase* known = gCells.converter.load(std::memory_order_acquire)) return known;
  GOSFactory* factory = GetOSFactory();
  if (factory == nullptr) return nullptr;
  factory->EnsureLock(&gCells.lock);
  GLockBase* lock = gCells.lock;
  if (lock != nullptr && lock->Acquire() != 0)
    ReportFatalError(kFatalShutdown, kErrorLockAcquire, "", kAcquireLine, kSourceFile);
  // Another thread may have stored a converter while this one waited for the lock; creating
  // without this second look would leak one of them.
  GUnicodeConverterBase* converter = gCells.converter.load(std::memory_order_acquire);
  if (converter == nullptr) {
    converter = factory->CreateCodePageConverter();
    // The release store pairs with the acquire load above, so a thread that skips the lock sees a
    // fully built object. A null converter is stored as null, and the next call tries again.
    gCells.converter.store(converter, std::memory_order_release);
  }
  if (lock != nullptr && lock->Release() == GLockBase::kReleaseFailed)
    ReportFatalError(kFatalShutdown, kErrorLockRelease, "", kReleaseLine, kSourceFile);
  return converter;
}

void GUnicodeConverterBase::ReleaseInstance() {
  // Pointers obtained from Instance must be out of use by now.
  delete gCells.converter.exchange(nullptr, std::memory_order_acq_rel);
}
