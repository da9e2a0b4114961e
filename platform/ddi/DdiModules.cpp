/*
 * Keeps two unrelated kinds of handle. A module handle is the address of a heap record holding a
 * descriptor and a mapping, made by LoadModule and destroyed by EngFreeModule. An image handle is
 * the address of one static object, and functions are found through it in a fixed name table. File
 * paths live apart from the modules, in a map keyed by handle under pathLock, so the host can name
 * handles that were never loaded here. The hidden procedure name has its own lock.
 */
#include "ddi/DdiModules.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "ddi/DdiNative.h"
#include "ddi/DdiSandbox.h"

namespace {

struct DdiModule {
  int fd = -1;
  void* view = nullptr;  // null for an empty file
  ULONG size = 0;
};

// The view handed out for a module of 0 bytes.
char emptyView[1];

HANDLE LoadModule(const WCHAR* path, bool writable, ULONG size) {
  if (path == nullptr) return nullptr;
  std::string hostPath;
  if (!DdiMapNtPath(path, std::char_traits<char16_t>::length(path), &hostPath)) return nullptr;
  // O_NOFOLLOW makes the open fail when the last path component is a symbolic link. Only a
  // writable load creates a missing file.
  int flags = O_CLOEXEC | O_NOFOLLOW | (writable ? O_RDWR | O_CREAT : O_RDONLY);
  int fd = open(hostPath.c_str(), flags, 0644);
  if (fd < 0) return nullptr;
  struct stat status;
  // The second fstat is needed because ftruncate has just changed the size: a 10-byte file loaded
  // with size 4096 must be mapped as 4096 bytes. Sizes above 32 bits are refused since
  // module->size is a ULONG.
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      (writable && size != 0 && ftruncate(fd, size) != 0) ||
      (writable && size != 0 && fstat(fd, &status) != 0) || status.st_size > 0xFFFFFFFFLL) {
    close(fd);
    return nullptr;
  }
  auto* module = new (std::nothrow) DdiModule;
  if (module == nullptr) {
    close(fd);
    return nullptr;
  }
  module->fd = fd;
  module->size = static_cast<ULONG>(status.st_size);
  // mmap rejects a length of 0, so an empty file keeps a null view and EngMapModule substitutes
  // emptyView.
  if (module->size != 0) {
    int protection = writable ? PROT_READ | PROT_WRITE : PROT_READ;
    int sharing = writable ? MAP_SHARED : MAP_PRIVATE;
    void* view = mmap(nullptr, module->size, protection, sharing, fd, 0);
    if (view == MAP_FAILED) {
      close(fd);
      delete module;
      return nullptr;
    }
    module->view = view;
  }
  return module;
}

struct ImageProcedure {
  const char* name;
  PVOID address;
};

template <typename Function>
PVOID AddressOf(Function* function) {
  return reinterpret_cast<PVOID>(function);
}

const ImageProcedure kNtdllProcedures[] = {
    {"ZwCreateFile", AddressOf(&ZwCreateFile)},
    {"ZwClose", AddressOf(&ZwClose)},
    {"ZwReadFile", AddressOf(&ZwReadFile)},
    {"ZwWriteFile", AddressOf(&ZwWriteFile)},
    {"ZwQueryInformationFile", AddressOf(&ZwQueryInformationFile)},
    {"ZwSetInformationFile", AddressOf(&ZwSetInformationFile)},
    {"RtlAnsiStringToUnicodeString", AddressOf(&RtlAnsiStringToUnicodeString)},
    {"RtlFreeUnicodeString", AddressOf(&RtlFreeUnicodeString)},
    {"RtlInitAnsiString", AddressOf(&RtlInitAnsiString)},
    {"RtlInitUnicodeString", AddressOf(&RtlInitUnicodeString)},
    {"RtlConvertLongToLargeInteger", AddressOf(&RtlConvertLongToLargeInteger)},
    {"RtlLargeIntegerAdd", AddressOf(&RtlLargeIntegerAdd)},
    {"RtlLargeIntegerSubtract", AddressOf(&RtlLargeIntegerSubtract)},
};

// The one image; its handle is the address of this object.
int ntdllImage;

// Guards hiddenName, which holds one name at a time; hiding another replaces it, and empty means
// nothing is hidden.
std::mutex hiddenLock;
std::string hiddenName;

// The file path of each module handle that has one: the modules loaded here
// and the handles the host names.
std::mutex pathLock;
// Callers hold pathLock for as long as they use the map or an iterator into it.
std::map<HANDLE, std::u16string>& ModulePaths() {
  static std::map<HANDLE, std::u16string> paths;
  return paths;
}

HANDLE Remember(HANDLE module, const WCHAR* path) {
  if (module == nullptr) return nullptr;
  try {
    std::lock_guard<std::mutex> guard(pathLock);
    ModulePaths()[module] = path;
  } catch (const std::bad_alloc&) {
    // The module works without its path; EngGetFilePath then fails.
  }
  return module;
}

}  // namespace

HANDLE EngLoadModule(const WCHAR* path) { return Remember(LoadModule(path, false, 0), path); }

HANDLE EngLoadModuleForWrite(const WCHAR* path, ULONG size) {
  return Remember(LoadModule(path, true, size), path);
}

BOOL EngGetFilePath(HANDLE module, WCHAR (*path)[260]) {
  if (module == nullptr || path == nullptr) return FALSE;
  std::lock_guard<std::mutex> guard(pathLock);
  auto entry = ModulePaths().find(module);
  // 259 units is the longest path that fits, leaving index 259 for the terminator.
  if (entry == ModulePaths().end() || entry->second.size() >= 260) return FALSE;
  std::copy(entry->second.begin(), entry->second.end(), *path);
  (*path)[entry->second.size()] = 0;
  return TRUE;
}

void DdiSetModulePath(HANDLE module, const WCHAR* path) {
  if (module == nullptr) return;
  if (path == nullptr) {
    std::lock_guard<std::mutex> guard(pathLock);
    ModulePaths().erase(module);
    return;
  }
  Remember(module, path);
}

// The handle is cast unchecked, so it must come from a load function and not yet be freed; a
// handle known only through DdiSetModulePath is no DdiModule.
PVOID EngMapModule(HANDLE module, ULONG* size) {
  if (module == nullptr) return nullptr;
  auto* loaded = static_cast<DdiModule*>(module);
  if (size != nullptr) *size = loaded->size;
  return loaded->view != nullptr ? loaded->view : emptyView;
}

void EngFreeModule(HANDLE module) {
  if (module == nullptr) return;
  {
    // The path goes before the record is deleted: once the memory is free, another thread's load
    // could get the same address and register its path, which a later erase would remove.
    std::lock_guard<std::mutex> guard(pathLock);
    ModulePaths().erase(module);
  }
  auto* loaded = static_cast<DdiModule*>(module);
  if (loaded->view != nullptr) munmap(loaded->view, loaded->size);
  close(loaded->fd);
  delete loaded;
}

HANDLE EngLoadImage(const WCHAR* name) {
  if (name == nullptr) return nullptr;
  std::u16string text(name);
  size_t slash = text.find_last_of(u"\\/");
  if (slash != std::u16string::npos) text.erase(0, slash + 1);
  static constexpr char16_t kNtdll[] = u"ntdll.dll";
  if (text.size() != std::char_traits<char16_t>::length(kNtdll)) return nullptr;
  for (size_t i = 0; i < text.size(); ++i) {
    // Folds ASCII capitals only: for "C:\x\NTDLL.DLL" the part after the last slash has 9 units as
    // required, and 'N' (78) becomes 'n' (110).
    char16_t unit = text[i] >= u'A' && text[i] <= u'Z' ? text[i] + 32 : text[i];
    if (unit != kNtdll[i]) return nullptr;
  }
  return &ntdllImage;
}

PVOID EngFindImageProcAddress(HANDLE image, const char* name) {
  if (image != &ntdllImage || name == nullptr) return nullptr;
  {
    std::lock_guard<std::mutex> guard(hiddenLock);
    if (!hiddenName.empty() && hiddenName == name) return nullptr;
  }
  for (const ImageProcedure& procedure : kNtdllProcedures) {
    if (std::strcmp(procedure.name, name) == 0) return procedure.address;
  }
  return nullptr;
}

// Nothing to release: the image is a static object and its handle stays usable.
void EngUnloadImage(HANDLE /*image*/) {}

void DdiHideImageProcedure(const char* name) {
  std::lock_guard<std::mutex> guard(hiddenLock);
  hiddenName = name != nullptr ? name : "";
}
