#include "zrprint/GModelCatalog.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <system_error>

#include "rw/RWWString.h"
#include "win32/WinLoader.h"

namespace {

constexpr char kModelExtension[] = ".zrm";

std::string DefaultDirectory() {
  const char* configured = std::getenv("ZR_MODEL_DIR");
  if (configured != nullptr && configured[0] != '\0') return configured;
  WCHAR buffer[4096] = {};
  const DWORD length = GetModuleFileNameW(nullptr, buffer, 4096);
  if (length == 0 || length >= 4095) return "models";
  const std::filesystem::path program(RWUtf16ToUtf8(std::u16string(buffer, length)));
  return (program.parent_path().parent_path() / "models").string();
}

// A model name is a plain file name: no separators, not "." or "..".
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string::npos;
}

}  // namespace

GModelCatalog::GModelCatalog(std::string directory)
    : directory_(directory.empty() ? DefaultDirectory() : std::move(directory)) {}

std::vector<std::string> GModelCatalog::Names() const {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory_, error)) {
    if (entry.path().extension() == kModelExtension && entry.is_regular_file(error))
      names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool GModelCatalog::Find(const std::string& name, std::string* path, std::string* error) const {
  // The model's own file is asked about, without listing the folder: the
  // library's walk of a folder ends the process when memory runs out inside
  // it. A file system that cannot answer for lack of memory is told so.
  if (IsPlainName(name)) {
    const std::filesystem::path file = std::filesystem::path(directory_) / (name + kModelExtension);
    std::error_code code;
    if (std::filesystem::is_regular_file(file, code)) {
      *path = file.string();
      return true;
    }
    if (code == std::errc::not_enough_memory) throw std::bad_alloc();
  }
  const auto names = Names();
  std::string known;
  for (const auto& each : names) known += (known.empty() ? "" : ", ") + each;
  *error = "unknown printer model '" + name + "' (" +
           (known.empty() ? "no models found in '" + directory_ + "'" : "known: " + known) + ")";
  return false;
}
