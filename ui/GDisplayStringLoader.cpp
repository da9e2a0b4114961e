#include "ui/GDisplayStringLoader.h"

#include "device/GDisplayString.h"

GDisplayStringLoader::GDisplayStringLoader(HMODULE module, const GDisplayString* displayString)
    : module_(module), displayString_(displayString) {}

GDisplayStringLoader::~GDisplayStringLoader() = default;

int32_t GDisplayStringLoader::LoadFromModuleFile(const char*, uint16_t, RWWString*) { return 0; }

int32_t GDisplayStringLoader::LoadFromModule(HMODULE, uint16_t, RWWString*) { return 0; }

RWWString* GDisplayStringLoader::GetText(RWWString* text) {
  if (text == nullptr) return text;
  *text = displayString_ != nullptr ? RWWString(RWUtf8ToUtf16(displayString_->GetText().data()))
                                    : RWWString();
  return text;
}

RWWString* GDisplayStringLoader::GetTextOf(RWWString* text, const GDisplayString* other) {
  displayString_ = other;
  return GetText(text);
}
