#include "zrprint/GModelCatalog.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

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
  const auto names = Names();
  if (IsPlainName(name) && std::find(names.begin(), names.end(), name) != names.end()) {
    *path = (std::filesystem::path(directory_) / (name + kModelExtension)).string();
    return true;
  }
  std::string known;
  for (const auto& each : names) known += (known.empty() ? "" : ", ") + each;
  *error = "unknown printer model '" + name + "' (" +
           (known.empty() ? "no models found in '" + directory_ + "'" : "known: " + known) + ")";
  return false;
}
