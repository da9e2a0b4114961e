#include "win32/WinLoader.h"

#include <dlfcn.h>
#include <link.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>

#include "rw/RWWString.h"

namespace {

// Held across a library's load or release together with its DllMain, so
// that a DllMain may load and release libraries itself on its own thread.
std::recursive_mutex gModulesMutex;
// Load count of every handle handed out and not yet fully released.
std::map<void*, uint32_t> gModules;

constexpr DWORD kProcessDetach = 0;
constexpr DWORD kProcessAttach = 1;

// Calls the library's exported DllMain, when it has one; TRUE without one.
BOOL CallDllMain(void* handle, DWORD reason) {
  using DllMainEntry = BOOL (*)(HMODULE, DWORD, void*);
  void* entry = dlsym(handle, "DllMain");
  if (entry == nullptr) return TRUE;
  return reinterpret_cast<DllMainEntry>(entry)(reinterpret_cast<HMODULE>(handle), reason, nullptr);
}

// True when `name` names a file directly inside the driver directory.
bool IsBareFileName(std::u16string_view name) {
  if (name.empty()) return false;
  if (name.find_first_of(u"/\\:") != std::u16string_view::npos) return false;
  if (name.find(u"..") != std::u16string_view::npos) return false;
  return name.find(u'\0') == std::u16string_view::npos;
}

int FindZrCore(struct dl_phdr_info* info, size_t, void* data) {
  const std::string_view path(info->dlpi_name ? info->dlpi_name : "");
  constexpr std::string_view kCoreName = "/libzrcore.so";
  if (path.size() < kCoreName.size() || path.substr(path.size() - kCoreName.size()) != kCoreName)
    return 0;
  *static_cast<std::string*>(data) = std::string(path);
  return 1;
}

std::string OwnDirectory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&WinDriverDirectory), &info) == 0 || info.dli_fname == nullptr)
    return std::string();
  return std::filesystem::path(info.dli_fname).parent_path().string();
}

bool IsKnownModule(void* handle) { return gModules.find(handle) != gModules.end(); }

}  // namespace

std::string WinDriverDirectory() {
  const char* configured = getenv("ZR_DRIVER_DIR");
  if (configured != nullptr && *configured != '\0') return configured;
  std::string corePath;
  if (dl_iterate_phdr(&FindZrCore, &corePath) != 0 && !corePath.empty())
    return std::filesystem::path(corePath).parent_path().string();
  return OwnDirectory();
}

HMODULE LoadLibraryW(LPCWSTR fileName) {
  if (fileName == nullptr) return nullptr;
  const std::u16string_view name(fileName);
  if (!IsBareFileName(name)) return nullptr;
  const std::string directory = WinDriverDirectory();
  if (directory.empty()) return nullptr;
  const std::string path = (std::filesystem::path(directory) / RWUtf16ToUtf8(name)).string();
  std::lock_guard<std::recursive_mutex> guard(gModulesMutex);
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  if (++gModules[handle] == 1 && CallDllMain(handle, kProcessAttach) != TRUE) {
    gModules.erase(handle);
    dlclose(handle);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  void* handle = reinterpret_cast<void*>(module);
  {
    std::lock_guard<std::recursive_mutex> guard(gModulesMutex);
    if (!IsKnownModule(handle)) return nullptr;
  }
  return reinterpret_cast<FARPROC>(dlsym(handle, name));
}

BOOL FreeLibrary(HMODULE module) {
  if (module == nullptr) return FALSE;
  void* handle = reinterpret_cast<void*>(module);
  std::lock_guard<std::recursive_mutex> guard(gModulesMutex);
  auto found = gModules.find(handle);
  if (found == gModules.end()) return FALSE;
  if (found->second == 1) CallDllMain(handle, kProcessDetach);
  // DllMain may have loaded or released libraries: look the entry up again.
  found = gModules.find(handle);
  if (found != gModules.end() && --found->second == 0) gModules.erase(found);
  return dlclose(handle) == 0 ? TRUE : FALSE;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  std::string path;
  if (module == nullptr) {
    std::error_code error;
    path = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error) return 0;
  } else {
    void* handle = reinterpret_cast<void*>(module);
    std::lock_guard<std::recursive_mutex> guard(gModulesMutex);
    if (!IsKnownModule(handle)) return 0;
    struct link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr)
      return 0;
    path = map->l_name;
  }
  const std::u16string wide = RWUtf8ToUtf16(path);
  if (wide.size() >= size) {
    std::copy_n(wide.begin(), size - 1, buffer);
    buffer[size - 1] = u'\0';
    return size;
  }
  std::copy(wide.begin(), wide.end(), buffer);
  buffer[wide.size()] = u'\0';
  return static_cast<DWORD>(wide.size());
}
