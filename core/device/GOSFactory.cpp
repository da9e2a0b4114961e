/*
 * Keeps the installed services object, the last-constructed one and the services lock in
 * process-wide atomic cells, and supplies the services whose logic does not depend on the
 * platform. The constructor and destructor update the cells in an order that decides who deletes
 * what. PersistObject writes an object into a memory stream and StorePrinterDataObject passes the
 * bytes to SetPrinterDataBinary; LoadPrinterDataObject goes the other way, asking for a size
 * first. MakeTemporaryName draws names until one can be created.
 */
#include "device/GOSFactory.h"

#include <atomic>
#include <memory>
#include <new>
#include <string>

#include "device/GFatalError.h"
#include "device/GLockBase.h"
#include "foundation/GObjectBase.h"
#include "foundation/GStreamWrappers.h"
#include "rw/RWCollectable.h"

namespace {

// Source-file name and lines that lock failures in EnsureLock report.
constexpr const char* kSourceFile = "osfactry";
constexpr int32_t kEnsureLockAcquireLine = 578;
constexpr int32_t kEnsureLockReleaseLine = 587;

// The process-wide cells. The last-constructed object is deleted when the
// library unloads, and so is an installed object that is not the same one.
struct GFactoryCells {
  std::atomic<GOSFactory*> installed{nullptr};
  std::atomic<GOSFactory*> lastConstructed{nullptr};
  std::atomic<GLockBase*> servicesLock{nullptr};

  // Clearing the cell before the delete keeps the destructor from finding itself there. When the
  // same object is also installed, its destructor resets `installed`, so the second delete gets
  // null and not a freed pointer.
  ~GFactoryCells() {
    delete lastConstructed.exchange(nullptr);
    delete installed.load();
  }
};

GFactoryCells gCells;

// The buffer sizes StorePrinterDataObject tries, 1.5 times the stored size
// first; 0 when a size does not fit in 32 bits.
uint32_t StoreBufferSize(RWspace stored, int32_t attempt) {
  // Worked in 64 bits so that a result beyond 32 bits is still seen by the range check: 100 stored
  // bytes give 150, 300 and 600.
  uint64_t size = static_cast<uint64_t>(stored) + stored / 2;
  size <<= attempt;
  return size > UINT32_MAX ? 0 : static_cast<uint32_t>(size);
}

}  // namespace

GOSFactory::GOSFactory() {
  // The new object enters the cell before the old one is deleted, so the old destructor's compare
  // fails and leaves this entry in place.
  GOSFactory* previous = gCells.lastConstructed.exchange(this);
  if (previous != nullptr && previous != gCells.installed.load()) delete previous;
}

GOSFactory::~GOSFactory() {
  GOSFactory* self = this;
  if (gCells.installed.compare_exchange_strong(self, nullptr)) delete SetOSFactoryLock(nullptr);
  // A failed compare-exchange overwrites `self` with the cell's value, so it is set again;
  // otherwise the next compare could clear another object's entry.
  self = this;
  gCells.lastConstructed.compare_exchange_strong(self, nullptr);
}

GDriverContextBase* GOSFactory::CreateErrorDevice(GDriverContextBase* device) { return device; }

void GOSFactory::SetTimeZoneBias(int32_t) {}

GOSVersion GOSFactory::GetVersionRecord() {
  GOSVersion version;
  version.QuerySystem();
  return version;
}

void GOSFactory::EnsureLock(GLockBase** cell) {
  if (cell == nullptr) return;
  // Gives atomic access to the caller's plain pointer. The acquire load pairs with the release
  // store below, so a thread that sees the pointer also sees the finished lock, and a filled cell
  // costs no services lock.
  std::atomic_ref<GLockBase*> slot(*cell);
  if (slot.load(std::memory_order_acquire) != nullptr) return;
  GLockBase* servicesLock = GetOSFactoryLock();
  if (servicesLock != nullptr && servicesLock->Acquire() != 0)
    ReportFatalError(kFatalShutdown, kErrorLockAcquire, "", kEnsureLockAcquireLine, kSourceFile);
  // Checked again because another thread may have filled the cell while this one waited. If
  // CreateLock answers null, the cell stays empty and the next call tries again.
  if (slot.load(std::memory_order_acquire) == nullptr)
    slot.store(CreateLock(), std::memory_order_release);
  if (servicesLock != nullptr && servicesLock->Release() != 0)
    ReportFatalError(kFatalShutdown, kErrorLockRelease, "", kEnsureLockReleaseLine, kSourceFile);
}

void* GOSFactory::SetModuleHandle(void* handle) { return moduleHandle_ = handle; }

void* GOSFactory::GetModuleHandle() { return moduleHandle_; }

RWWString GOSFactory::MakeTemporaryName(const RWWString& directory, const RWWString& nameTemplate,
                                        int32_t) {
  std::u16string pattern =
      nameTemplate.isNull() ? GetTemporaryNameTemplate().str() : nameTemplate.str();
  if (pattern.size() > kMaxTemplateLength) pattern.resize(kMaxTemplateLength);
  std::u16string prefix = directory.str();
  const char16_t separator = GetPathSeparator();
  if (!prefix.empty() && prefix.back() != separator) prefix += separator;

  // Without a '&' every candidate is the same name: one try decides.
  const int32_t tries = pattern.find(u'&') == std::u16string::npos ? 1 : kMaxTemporaryNameTries;
  SeedRandom();
  for (int32_t attempt = 0; attempt < tries; ++attempt) {
    std::u16string candidate = prefix;
    for (const char16_t unit : pattern) {
      if (unit != u'&') {
        candidate += unit;
        continue;
      }
      const int32_t value = Random();
      // Tested before the modulo, since a negative remainder would give a character outside the
      // digits and letters. A draw of 45 leaves 9 and gives '9'; 46 leaves 10 and gives 'A'.
      if (value < 0) return RWWString();
      const int32_t digit = value % 36;
      candidate += static_cast<char16_t>(digit < 10 ? u'0' + digit : u'A' + (digit - 10));
    }
    const RWWString name(candidate);
    if (FileCreatable(name)) return name;
    // Not taken, yet not creatable: the directory takes no new file.
    if (!FileExists(name)) return RWWString();
  }
  return RWWString();
}

char16_t GOSFactory::GetPathSeparator() { return kBackslash; }

RWWString GOSFactory::GetTemporaryNameTemplate() { return RWWString(u"&&&&&&&&.&&&"); }

void* GOSFactory::Allocate(size_t size) { return ::operator new(size, std::nothrow); }

void GOSFactory::Free(void* pointer) { ::operator delete(pointer); }

int32_t GOSFactory::PersistObject(const GObjectBase* object, std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (object == nullptr) return 0;
  const RWspace stored = object->binaryStoreSize();
  for (int32_t attempt = 0; attempt < kStoreAttempts; ++attempt) {
    const uint32_t size = StoreBufferSize(stored, attempt);
    // Zero means overflow only when something was to be stored; a stored size of 0 goes on with an
    // empty buffer.
    if (size == 0 && stored != 0) return 0;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
    if (!buffer) return 0;
    std::unique_ptr<GStreamWriterBase> writer(
        CreateStreamFromData(buffer.get(), size, kStreamPortable));
    if (!writer) return 0;
    RWvostream* stream = writer->GetStream();
    if (stream == nullptr || !stream->good()) return 0;
    const uint64_t start = writer->GetPosition();
    *stream << static_cast<const RWCollectable*>(object);
    // Flushed before the position and state are read, so that bytes still held back are counted
    // and a full buffer shows as a failed stream.
    stream->flush();
    const uint64_t end = writer->GetPosition();
    if (stream->good() && end >= start) {
      bytes->assign(buffer.get(), buffer.get() + (end - start));
      return 1;
    }
  }
  return 0;
}

int32_t GOSFactory::StorePrinterDataObject(GDriverContextBase* context, const RWWString& name,
                                           const GObjectBase* object) {
  std::vector<uint8_t> bytes;
  if (PersistObject(object, &bytes) == 0) return 0;
  return SetPrinterDataBinary(context, name, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

GObjectBase* GOSFactory::LoadPrinterDataObject(GDriverContextBase* context, const RWWString& name) {
  uint32_t needed = 0;
  if (GetPrinterDataBinary(context, name, nullptr, 0, &needed) != 1 || needed == 0) return nullptr;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[needed]);
  if (!buffer) return nullptr;
  uint32_t received = 0;
  // The first call gave an upper bound, so fewer bytes may arrive: just `received` bytes go to the
  // reader, and a count larger than the buffer is refused.
  if (GetPrinterDataBinary(context, name, buffer.get(), needed, &received) != 1 ||
      received > needed)
    return nullptr;
  std::unique_ptr<GStreamReaderBase> reader(
      OpenInputFromData(buffer.get(), received, kStreamPortable));
  if (!reader) return nullptr;
  RWvistream* stream = reader->GetStream();
  if (stream == nullptr || !stream->good()) return nullptr;
  GObjectBase* object = nullptr;
  *stream >> object;
  return object;
}

RWWString GOSFactory::PrinterDataChunkName(const RWWString& name, uint32_t chunk) {
  std::u16string chunkName = name.str();
  chunkName += u':';
  for (const char digit : std::to_string(chunk)) chunkName += static_cast<char16_t>(digit);
  return RWWString(chunkName);
}

GOSFactory* GetOSFactory() { return gCells.installed.load(); }

void SetOSFactory(GOSFactory* factory) { gCells.installed.store(factory); }

GLockBase* GetOSFactoryLock() { return gCells.servicesLock.load(); }

GLockBase* SetOSFactoryLock(GLockBase* lock) { return gCells.servicesLock.exchange(lock); }
