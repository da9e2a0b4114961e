/*
 * Gives the dialogs their common helpers: module handles, string loading, message boxes,
 * flicker-free text updates and maps from setting values to string ids. The resource module is
 * shared state: LoadDisplayString reads from it, so LoadResourceModule has to run first, and each
 * such call is paired with one FreeResourceModule.
 */
#include "uiext/GUIUtilities.h"

#include <array>
#include <string>
#include <vector>

namespace {

HMODULE gOwnModule = nullptr;
HMODULE gResourceModule = nullptr;
uint16_t gResourceUseCount = 0;

// LoadStringW's buffer: longer strings are cut to 255 characters.
constexpr int32_t kStringBufferSize = 256;

struct GValueString {
  int16_t value;
  int16_t stringId;
};

template <size_t N>
int16_t Lookup(const std::array<GValueString, N>& map, int16_t value) {
  // The first match wins, and -1 marks a value without a string, so callers must test for it
  // before using the result as an id.
  for (const GValueString& entry : map)
    if (entry.value == value) return entry.stringId;
  return -1;
}

// The window's whole text: read again with a larger buffer while it fills
// the buffer.
std::u16string ReadWindowText(HWND window) {
  std::vector<char16_t> buffer(kStringBufferSize);
  while (true) {
    const int read = GetWindowTextW(window, buffer.data(), static_cast<int>(buffer.size()));
    if (read < 0) return {};
    // The count excludes the terminator, so 254 characters fit the first buffer, while 255 may
    // have been cut and are read again with 512.
    if (static_cast<size_t>(read) + 1 < buffer.size())
      return std::u16string(buffer.data(), static_cast<size_t>(read));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

HMODULE GetOwnModule() { return gOwnModule; }
void SetOwnModule(HMODULE module) { gOwnModule = module; }
HMODULE GetResourceModule() { return gResourceModule; }

int32_t LoadResourceModule(const RWWString& path) {
  // Only the first call loads and uses its path; later ones just raise the count. Three loads need
  // three frees before the library goes.
  if (gResourceUseCount++ != 0) return 1;
  gResourceModule = LoadLibraryW(path.data());
  return gResourceModule != nullptr ? 1 : 0;
}

void FreeResourceModule() {
  if (gResourceUseCount == 0) return;
  if (--gResourceUseCount != 0 || gResourceModule == nullptr) return;
  FreeLibrary(gResourceModule);
  // Cleared so that GetResourceModule does not hand out a freed handle.
  gResourceModule = nullptr;
}

int32_t LoadDisplayString(uint16_t id, RWWString& out) {
  std::array<char16_t, kStringBufferSize> buffer{};
  const int32_t count = LoadStringW(gResourceModule, id, buffer.data(), kStringBufferSize);
  // On failure out becomes empty instead of keeping its old text, and the result is 0.
  out = RWWString(buffer.data(), static_cast<size_t>(count > 0 ? count : 0));
  return count > 0 ? count : 0;
}

int ShowMessage(HWND owner, const char16_t* text, const char16_t* caption, UINT style) {
  return MessageBoxW(owner, text, caption, style);
}

void SetItemTextIfChanged(HWND dialog, int itemId, const RWWString& text) {
  HWND item = GetDlgItem(dialog, itemId);
  if (item == nullptr) return;
  // Rewriting equal text would repaint the item and could trigger change notifications, so it is
  // skipped.
  if (ReadWindowText(item) != text.str()) SetWindowTextW(item, text.data());
}

// Both ends are included: 8 and 16 give 1, 7 and 17 give 0.
int32_t IsPaperId8To16(int16_t paperId) { return paperId >= 8 && paperId <= 16 ? 1 : 0; }

int16_t MapTwoValueA(int16_t value) {
  static constexpr std::array<GValueString, 2> kMap{{{0, 11301}, {1, 11302}}};
  return Lookup(kMap, value);
}

int16_t MapSixValue(int16_t value) {
  // The values start at 7, so 7 gives 13000, 12 gives 13005 and 6 gives -1.
  static constexpr std::array<GValueString, 6> kMap{
      {{7, 13000}, {8, 13001}, {9, 13002}, {10, 13003}, {11, 13004}, {12, 13005}}};
  return Lookup(kMap, value);
}

int16_t MapSparse(int16_t value) {
  // Value 1 has no entry and gives -1, and the ids do not rise with the values: 3 gives 11159 but
  // 5 gives 11157.
  static constexpr std::array<GValueString, 5> kMap{
      {{0, 11150}, {2, 11155}, {3, 11159}, {4, 11158}, {5, 11157}}};
  return Lookup(kMap, value);
}

int16_t MapFourValueA(int16_t value) {
  static constexpr std::array<GValueString, 4> kMap{
      {{0, 12120}, {1, 12121}, {2, 12122}, {3, 12123}}};
  return Lookup(kMap, value);
}

int16_t MapElevenValue(int16_t value) {
  // The ids jump after 8, from 11040 to 13524, so they cannot be computed from an offset.
  static constexpr std::array<GValueString, 11> kMap{{{0, 11032},
                                                      {1, 11033},
                                                      {2, 11034},
                                                      {3, 11035},
                                                      {4, 11036},
                                                      {5, 11037},
                                                      {6, 11038},
                                                      {7, 11039},
                                                      {8, 11040},
                                                      {9, 13524},
                                                      {10, 13525}}};
  return Lookup(kMap, value);
}

int16_t MapFourValueB(int16_t value) {
  static constexpr std::array<GValueString, 4> kMap{
      {{0, 11047}, {1, 11048}, {2, 11049}, {3, 11050}}};
  return Lookup(kMap, value);
}

int16_t MapTwoValueB(int16_t value) {
  // Takes the same values as MapTwoValueA but names other strings: 1 gives 11352 here and 11302
  // there.
  static constexpr std::array<GValueString, 2> kMap{{{0, 11351}, {1, 11352}}};
  return Lookup(kMap, value);
}
