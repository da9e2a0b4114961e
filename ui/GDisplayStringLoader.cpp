/*
 * Resolves a display string in two steps: GetText first stores the literal text, then lets a
 * string resource overwrite it if one loads. Both sources of a resource end in LoadFromModule,
 * with LoadFromModuleFile adding only the loading and freeing of a named module around it. The
 * display string is held by pointer and read anew on each call.
 */
#include "ui/GDisplayStringLoader.h"

#include "device/GDisplayString.h"
#include "foundation/GStringConversion.h"

namespace {

// The longest string resource read, in characters with the terminator.
constexpr int32_t kStringBufferSize = 256;

}  // namespace

GDisplayStringLoader::GDisplayStringLoader(HMODULE module, const GDisplayString* displayString)
    : module_(module), displayString_(displayString) {}

GDisplayStringLoader::~GDisplayStringLoader() = default;

int32_t GDisplayStringLoader::LoadFromModuleFile(const char* moduleName, uint16_t id,
                                                 RWWString* text) {
  if (moduleName == nullptr) return 0;
  RWWString wideName;
  NarrowToWide(moduleName, wideName);
  HMODULE module = LoadLibraryW(wideName.data());
  if (module == nullptr) return 0;
  // The characters are copied into text before the module is freed, so the result does not depend
  // on the module staying loaded.
  const int32_t count = LoadFromModule(module, id, text);
  FreeLibrary(module);
  return count;
}

int32_t GDisplayStringLoader::LoadFromModule(HMODULE module, uint16_t id, RWWString* text) {
  if (module == nullptr) return 0;
  char16_t buffer[kStringBufferSize] = {};
  const int32_t count = LoadStringW(module, id, buffer, kStringBufferSize);
  // LoadStringW cuts a longer resource to fit the buffer, so at most 255 characters arrive here.
  if (count != 0 && text != nullptr) *text = RWWString(buffer, static_cast<size_t>(count));
  return count;
}

RWWString* GDisplayStringLoader::GetText(RWWString* text) {
  if (text == nullptr) return text;
  *text = RWWString();
  if (displayString_ == nullptr) return text;
  NarrowToWide(displayString_->GetText(), *text);
  const uint16_t id = displayString_->GetResourceId();
  if (id == 0) return text;
  RWWString loaded;
  const RWCString& moduleName = displayString_->GetModuleName();
  const int32_t count = moduleName.length() != 0
                            ? LoadFromModuleFile(moduleName.data(), id, &loaded)
                            : LoadFromModule(module_, id, &loaded);
  if (count != 0) *text = loaded;
  return text;
}

RWWString* GDisplayStringLoader::GetTextOf(RWWString* text, const GDisplayString* other) {
  // The change is lasting: a later GetText also answers for this string.
  displayString_ = other;
  return GetText(text);
}
