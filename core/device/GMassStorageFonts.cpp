#include "GMassStorageFonts.h"

#include "GCountedPtr.h"
#include "GDeviceFontListComposite.h"

namespace {

// Index of the direct child with that id, or -1.
int32_t IndexOfList(const GDeviceFontListComposite& fonts, int32_t listId) {
  const GCountedPtrVector& lists = fonts.Children();
  for (uint32_t i = 0; i < lists.Count(); ++i) {
    if (lists.At(i)->GetId() == listId) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace

GFontDescriptionFile::GFontDescriptionFile(int32_t, GDriverContextBase*) {}

GFontDescriptionFile::~GFontDescriptionFile() = default;

int32_t GFontDescriptionFile::Open(int32_t*) { return 0; }

int32_t GFontDescriptionFile::ReadHeader(int32_t) { return 0; }

uint32_t GFontDescriptionFile::GetStamp() const { return 0; }

GObjectBase* GFontDescriptionFile::CreateFontList() { return nullptr; }

void UpdateMassStorageFontsFlag(GDriverContextBase*) {}

int32_t IsMassStorageFontsEnabled(GDriverContextBase*) { return 0; }

int32_t IsMassStorageDeviceDisabled(GDriverContextBase*, int32_t) { return 0; }

void SetMassStorageFontsEnabled(int32_t, GDriverContextBase*) {}

uint32_t GetFontListStamp(const GObjectBase&) { return 0; }

GObjectBase* FindFontList(GDeviceFontListComposite& fonts, int32_t listId) {
  const int32_t index = IndexOfList(fonts, listId);
  return index < 0 ? nullptr : fonts.Children().At(static_cast<uint32_t>(index)).Get();
}

GObjectBase* RemoveFontList(GDeviceFontListComposite& fonts, int32_t listId) {
  const int32_t index = IndexOfList(fonts, listId);
  if (index < 0) return nullptr;
  return fonts.Children().RemoveAt(static_cast<uint32_t>(index)).Release();
}

void AddFontList(GDeviceFontListComposite& fonts, GObjectBase* list) { fonts.AddChild(list); }

void MergeFontLists(GDeviceFontListComposite& fonts, GDeviceFontListComposite& other) {
  if (&fonts == &other) return;
  const GCountedPtrVector& lists = other.Children();
  for (uint32_t i = 0; i < lists.Count(); ++i) {
    const GCountedPtr& list = lists.At(i);
    if (IndexOfList(fonts, list->GetId()) < 0) fonts.Children().Append(list);
  }
}
