/*
 * Sets up a reader over caller memory or a mapped engine module, or a writer over a buffer or
 * named file; stream and position calls then go through it.
 */
#include "runtime/GNTModuleFile.h"

#include "ddi/DdiModules.h"

GNTModuleFile::GNTModuleFile(const void* bytes, size_t length, int32_t kind)
    : reader_(std::make_unique<GStreamReader>(bytes, length, kind)) {}

GNTModuleFile::GNTModuleFile(const WCHAR* fileName, int32_t kind)
    : module_(EngLoadModule(fileName)) {
  // On either early return reader_ stays null, while a module that loaded but did not map is still
  // freed by the destructor.
  if (module_ == nullptr) return;
  ULONG size = 0;
  void* view = EngMapModule(module_, &size);
  if (view == nullptr) return;
  reader_ = std::make_unique<GStreamReader>(view, size, kind);
}

GNTModuleFile::~GNTModuleFile() {
  reader_.reset();  // before the view it reads goes away
  EngFreeModule(module_);
}

GNTFileStream::GNTFileStream(void* buffer, size_t capacity, int32_t kind)
    : writer_(std::make_unique<GStreamWriter>(buffer, capacity, kind)) {}

// The file comes through the library's file system, the engine's.
GNTFileStream::GNTFileStream(const RWWString& fileName, int32_t kind) {
  auto writer = std::make_unique<GStreamWriter>(fileName, kind);
  // A writer that failed to open is dropped here, so GetStream answers null.
  if (writer->IsOpen()) writer_ = std::move(writer);
}

GNTFileStream::~GNTFileStream() = default;
