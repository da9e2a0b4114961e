#include "win32/WinFreeType.h"

#include <dlfcn.h>

#include <mutex>

#include "win32/WinLoader.h"
#include "win32/WinOutOfMemory.h"

namespace {

// The library by its run-time name, the one a program linked with it would
// load.
constexpr const char* kFreeTypeLibrary = "libfreetype.so.6";

template <typename Function>
bool Find(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  return *function != nullptr;
}

bool Load(WinFreeTypeFunctions* f) {
  // Kept loaded for the life of the process: faces may outlive their user.
  void* library = dlopen(kFreeTypeLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) {
    // No memory to load it is no missing font engine.
    if (WinLoaderRanOutOfMemory()) WinMarkOutOfMemory();
    return false;
  }
  bool found = true;
#define WIN_FREETYPE_FIND(name) found = found && Find(library, "FT_" #name, &f->name);
  WIN_FREETYPE_FUNCTIONS(WIN_FREETYPE_FIND)
#undef WIN_FREETYPE_FIND
  return found;
}

}  // namespace

const WinFreeTypeFunctions* WinFreeType() {
  static WinFreeTypeFunctions functions{};
  static bool loaded = false;
  static std::once_flag once;
  std::call_once(once, [] { loaded = Load(&functions); });
  return loaded ? &functions : nullptr;
}

FT_Error WinInitFreeType(FT_Library* library) {
  const WinFreeTypeFunctions* freeType = WinFreeType();
  if (freeType == nullptr) {
    *library = nullptr;
    return FT_Err_Cannot_Open_Resource;
  }
  return freeType->Init_FreeType(library);
}
