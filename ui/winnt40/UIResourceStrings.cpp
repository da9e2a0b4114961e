/*
 * Loads strings by 16-bit id from the module named by the last component of the configured path.
 */
#include "ui/winnt40/UIResourceStrings.h"

#include "rw/RWWString.h"
#include "ui/GDisplayStringLoader.h"
#include "ui/winnt40/GPrinterUIDriverNT40.h"

std::string ResourceModuleName(GPrinterUIDriverNT40& driver) {
  const std::u16string path = driver.GetConfigurationString().str();
  const size_t separator = path.find_last_of(u"/\\");
  return RWUtf16ToUtf8(separator == std::u16string::npos ? path : path.substr(separator + 1));
}

bool LoadResourceString(GPrinterUIDriverNT40& driver, uint32_t id, std::u16string* text) {
  const std::string module = ResourceModuleName(driver);
  // The id is tested before the cast below, which would otherwise wrap: 0x10001 would load string
  // 1.
  if (module.empty() || id > 0xFFFF) return false;
  RWWString loaded;
  GDisplayStringLoader loader(nullptr, nullptr);
  if (loader.LoadFromModuleFile(module.c_str(), static_cast<uint16_t>(id), &loaded) == 0)
    return false;
  *text = loaded.str();
  return true;
}
