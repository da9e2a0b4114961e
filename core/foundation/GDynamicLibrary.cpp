/*
 * Ties a library's file name to the module loaded from it. Load, Unload and CallProcWith share
 * loaded_ and module_, which change together: the module is non-null exactly while the flag is 1.
 * Changing the name goes along with an Unload, so a loaded module always belongs to the current
 * name.
 */
#include "foundation/GDynamicLibrary.h"

G_DEFINE_COLLECTABLE(GDynamicLibrary)

GDynamicLibrary::GDynamicLibrary(const RWWString& fileName) : fileName_(fileName) {}

GDynamicLibrary::GDynamicLibrary(const GDynamicLibrary& other)
    : GObjectBase(other), fileName_(other.fileName_) {}

GDynamicLibrary& GDynamicLibrary::operator=(const GDynamicLibrary& other) {
  if (this == &other) return *this;
  Unload();
  GObjectBase::operator=(other);
  fileName_ = other.fileName_;
  return *this;
}

GDynamicLibrary::~GDynamicLibrary() { Unload(); }

RWspace GDynamicLibrary::binaryStoreSize() const {
  // The 4 bytes are the version word that saveGuts writes before the name.
  return GObjectBase::binaryStoreSize() + 4 + fileName_.binaryStoreSize();
}

void GDynamicLibrary::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << fileName_;
}

void GDynamicLibrary::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  RWWString fileName;
  stream >> fileName;
  if (stream.fail()) return;
  // Outside bytes name no library outside the driver directory: such a
  // stream is refused and the object keeps what it held.
  if (!fileName.isNull() && !WinIsBareFileName(fileName.str())) {
    stream.markFailed();
    return;
  }
  fileName_ = fileName;
  // Reached only after the name was accepted, so a refused stream also leaves a loaded module in
  // place.
  Unload();
}

int GDynamicLibrary::IsSame(const GObjectBase& other) const {
  if (&other == this) return 1;
  if (other.isA() != isA() || !GObjectBase::IsSame(other)) return 0;
  const auto& library = static_cast<const GDynamicLibrary&>(other);
  // Two objects with the same name differ while only one of them is loaded.
  return fileName_ == library.fileName_ && loaded_ == library.loaded_ && module_ == library.module_;
}

int32_t GDynamicLibrary::Load() {
  if (loaded_) return loaded_;
  // Checked here as well as in restoreGuts, because the constructor takes a name unchecked.
  if (!WinIsBareFileName(fileName_.str())) return 0;
  module_ = LoadLibraryW(fileName_.data());
  loaded_ = module_ != nullptr ? 1 : 0;
  return loaded_;
}

int32_t GDynamicLibrary::Unload() {
  if (!loaded_) return 0;
  // Windows counts loads per module, so this gives back one load and the library stays mapped
  // while another object holds it. The fields are cleared even when the release fails, so it is
  // not tried twice.
  const BOOL released = FreeLibrary(module_);
  module_ = nullptr;
  loaded_ = 0;
  return released;
}

uintptr_t GDynamicLibrary::CallProcWith(const char* entryName, const uintptr_t* arguments,
                                        size_t count) {
  // The result is not needed, as loaded_ tells the same. The library stays loaded after the call,
  // which spares later calls the loading.
  Load();
  if (!loaded_ || entryName == nullptr) return 0;
  const FARPROC found = GetProcAddress(module_, entryName);
  if (found == nullptr) return 0;
  // Through the generic function type, which any function pointer converts to.
  const auto entry = reinterpret_cast<GLibraryEntry>(reinterpret_cast<void (*)()>(found));
  return entry(arguments, count);
}
