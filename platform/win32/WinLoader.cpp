#include "win32/WinLoader.h"

#include <dlfcn.h>
#include <errno.h>
#include <link.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "rw/RWWString.h"
#include "win32/WinOutOfMemory.h"
#include "win32/WinResourceFile.h"

namespace {

// A libFuzzer program keeps the coverage counters of every instrumented
// library it has seen and reads them after each input: a library it saw must
// stay mapped, so there the last release runs the detach but leaves the code
// in place (a later load finds it, statics and all).
#if ZR_LIBFUZZER
constexpr int kLibraryLoadMode = RTLD_NODELETE;
#else
constexpr int kLibraryLoadMode = 0;
#endif

// Held across a library's load or release together with its DllMain, so
// that a DllMain may load and release libraries itself on its own thread.
std::recursive_mutex gModulesMutex;
// Load count of every handle handed out and not yet fully released.
std::map<void*, uint32_t> gModules;

// A module without code: a resource data file, read whole at its first load.
struct WinDataModule {
  std::string path;
  WinResourceTable resources;
};
// The data modules among gModules' handles.
std::map<void*, std::unique_ptr<WinDataModule>> gDataModules;
// Resource files are small; a larger file is not taken for one.
constexpr std::streamsize kMaxResourceFileSize = 16 << 20;

// The data module of a resource file at `path`; null when the file is not
// one (it may be a library) or is damaged.
std::unique_ptr<WinDataModule> ReadDataModule(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char head[4] = {};
  if (!file.read(head, sizeof head) ||
      !WinIsResourceFile(reinterpret_cast<const uint8_t*>(head), sizeof head))
    return nullptr;
  file.seekg(0, std::ios::end);
  const std::streamsize size = file.tellg();
  if (size < 0 || size > kMaxResourceFileSize) return nullptr;
  file.seekg(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) return nullptr;
  auto module = std::make_unique<WinDataModule>();
  module->path = path;
  if (!WinReadResourceFile(bytes.data(), bytes.size(), &module->resources)) return nullptr;
  return module;
}

// A data module already loaded from `path`, or null.
void* FindDataModule(const std::string& path) {
  for (const auto& [handle, module] : gDataModules)
    if (module->path == path) return handle;
  return nullptr;
}

constexpr DWORD kProcessDetach = 0;
constexpr DWORD kProcessAttach = 1;

// Calls the library's exported DllMain, when it has one; TRUE without one.
BOOL CallDllMain(void* handle, DWORD reason) {
  using DllMainEntry = BOOL (*)(HMODULE, DWORD, void*);
  void* entry = dlsym(handle, "DllMain");
  if (entry == nullptr) return TRUE;
  return reinterpret_cast<DllMainEntry>(entry)(reinterpret_cast<HMODULE>(handle), reason, nullptr);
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

// Writes `path` as GetModuleFileNameW answers it.
DWORD CopyPath(const std::string& path, LPWSTR buffer, DWORD size) {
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

}  // namespace

bool WinIsBareFileName(std::u16string_view name) {
  if (name.empty()) return false;
  if (name.find_first_of(u"/\\:") != std::u16string_view::npos) return false;
  if (name.find(u"..") != std::u16string_view::npos) return false;
  return name.find(u'\0') == std::u16string_view::npos;
}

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
  if (!WinIsBareFileName(name)) return nullptr;
  const std::string directory = WinDriverDirectory();
  if (directory.empty()) return nullptr;
  const std::string path = (std::filesystem::path(directory) / RWUtf16ToUtf8(name)).string();
  std::lock_guard<std::recursive_mutex> guard(gModulesMutex);
  if (void* loaded = FindDataModule(path)) {
    ++gModules[loaded];
    return reinterpret_cast<HMODULE>(loaded);
  }
  if (std::unique_ptr<WinDataModule> data = ReadDataModule(path)) {
    void* handle = data.get();
    gDataModules.emplace(handle, std::move(data));
    gModules[handle] = 1;
    return reinterpret_cast<HMODULE>(handle);
  }
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | kLibraryLoadMode);
  if (handle == nullptr) {
    // A library that could not be loaded for lack of memory is no missing
    // library: the process ran out of memory.
    if (WinLoaderRanOutOfMemory()) WinMarkOutOfMemory();
    return nullptr;
  }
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
    if (!IsKnownModule(handle) || gDataModules.count(handle) != 0) return nullptr;
  }
  return reinterpret_cast<FARPROC>(dlsym(handle, name));
}

BOOL FreeLibrary(HMODULE module) {
  if (module == nullptr) return FALSE;
  void* handle = reinterpret_cast<void*>(module);
  std::lock_guard<std::recursive_mutex> guard(gModulesMutex);
  auto found = gModules.find(handle);
  if (found == gModules.end()) return FALSE;
  if (gDataModules.count(handle) != 0) {
    if (--found->second == 0) {
      gModules.erase(found);
      gDataModules.erase(handle);
    }
    return TRUE;
  }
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
    auto data = gDataModules.find(handle);
    if (data != gDataModules.end()) return CopyPath(data->second->path, buffer, size);
    struct link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr)
      return 0;
    path = map->l_name;
  }
  return CopyPath(path, buffer, size);
}

int32_t LoadStringW(HMODULE module, uint32_t id, LPWSTR buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = u'\0';
  std::lock_guard<std::recursive_mutex> guard(gModulesMutex);
  auto data = gDataModules.find(reinterpret_cast<void*>(module));
  if (data == gDataModules.end()) return 0;
  const WinResourceTable& table = data->second->resources;
  auto found = table.find({kWinResourceString, static_cast<uint16_t>(id)});
  if (found == table.end()) return 0;
  const std::vector<uint8_t>& bytes = found->second;
  const size_t units = std::min(bytes.size() / 2, static_cast<size_t>(size - 1));
  for (size_t i = 0; i < units; ++i)
    buffer[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  buffer[units] = u'\0';
  return static_cast<int32_t>(units);
}

bool WinFindResource(HMODULE module, uint16_t type, uint16_t id, std::vector<uint8_t>* bytes) {
  std::lock_guard<std::recursive_mutex> guard(gModulesMutex);
  auto data = gDataModules.find(reinterpret_cast<void*>(module));
  if (data == gDataModules.end()) return false;
  auto found = data->second->resources.find({type, id});
  if (found == data->second->resources.end()) return false;
  *bytes = found->second;
  return true;
}

bool WinLoaderRanOutOfMemory() {
  const char* message = dlerror();
  if (message == nullptr) return false;
  const std::string_view text(message);
  for (const char* words : std::initializer_list<const char*>{
           strerror(ENOMEM), "out of memory", "cannot allocate",
           "cannot create shared object descriptor", "cannot create searchlist",
           "cannot create cache for search path", "cannot create RUNPATH/RPATH copy"}) {
    if (text.find(words) != std::string_view::npos) return true;
  }
  return false;
}
