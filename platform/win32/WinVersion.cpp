#include "win32/WinVersion.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "rw/RWWString.h"
#include "win32/WinBytesPriv.h"
#include "win32/WinErrors.h"
#include "win32/WinFileRead.h"
#include "win32/WinLastError.h"
#include "win32/WinRegistry.h"
#include "win32/WinResourceFile.h"

namespace {

struct GReportedVersion {
  DWORD platformId = VER_PLATFORM_WIN32_NT;
  DWORD major = 5;
  DWORD minor = 0;
  DWORD build = 2195;
  DWORD versionExFails = 0;
};

void ReadOverride(HKEY key, LPCWSTR name, DWORD* value) {
  DWORD type = 0;
  DWORD stored = 0;
  DWORD size = sizeof(stored);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size) ==
          ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof(stored))
    *value = stored;
}

GReportedVersion ReportedVersion() {
  GReportedVersion version;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZrStandIn\\Version", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return version;
  ReadOverride(key, u"PlatformId", &version.platformId);
  ReadOverride(key, u"MajorVersion", &version.major);
  ReadOverride(key, u"MinorVersion", &version.minor);
  ReadOverride(key, u"BuildNumber", &version.build);
  ReadOverride(key, u"VersionExFails", &version.versionExFails);
  RegCloseKey(key);
  return version;
}

}  // namespace

BOOL GetVersionExW(OSVERSIONINFOW* info) {
  if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) return FALSE;
  const GReportedVersion version = ReportedVersion();
  if (version.versionExFails != 0) return FALSE;
  info->dwMajorVersion = version.major;
  info->dwMinorVersion = version.minor;
  info->dwBuildNumber = version.build;
  info->dwPlatformId = version.platformId;
  std::fill(std::begin(info->szCSDVersion), std::end(info->szCSDVersion), u'\0');
  return TRUE;
}

DWORD GetVersion() {
  const GReportedVersion version = ReportedVersion();
  const DWORD low = (version.major & 0xFF) | ((version.minor & 0xFF) << 8);
  if (version.platformId == VER_PLATFORM_WIN32_NT) return low | ((version.build & 0x7FFF) << 16);
  return low | 0x80000000u;
}

// ---------------------------------------------------------------------------
// Version information of files.

namespace {

// Resource data files are small (the loader takes none above 16 MB).
constexpr size_t kMaxVersionFileSize = 16u << 20;
constexpr size_t kNodeHeadSize = 6;
constexpr uint16_t kTextValue = 1;
constexpr uint16_t kBinaryValue = 0;

size_t Align4(size_t offset) { return (offset + 3) & ~static_cast<size_t>(3); }

std::string NativePath(LPCWSTR path) { return RWUtf16ToUtf8(std::u16string_view(path)); }

// The version record of the resource data file at `path`; false with the
// last error set when there is none or its root does not fit it.
bool FindVersionBlock(LPCWSTR path, std::vector<uint8_t>* block) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::vector<BYTE> file;
  if (!WinReadFileBytes(NativePath(path).c_str(), kMaxVersionFileSize, &file)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  WinResourceTable table;
  if (!WinReadResourceFile(file.data(), file.size(), &table)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  const auto found = table.find({kWinResourceVersion, kWinVersionResourceId});
  if (found == table.end()) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
  }
  // VerQueryValueW bounds every look-up by the root's length: it must lie
  // inside the bytes handed out.
  const std::vector<uint8_t>& bytes = found->second;
  if (bytes.size() < kNodeHeadSize || WinGet16(bytes.data()) < kNodeHeadSize ||
      WinGet16(bytes.data()) > bytes.size()) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  *block = bytes;
  return true;
}

// One node of a version block, as offsets from the block's start.
struct GVersionNode {
  size_t end = 0;            // the node's end (its length, trailing padding excluded)
  size_t keyStart = 0;       // the key's first unit
  size_t keyUnits = 0;       // without the terminator
  size_t valueStart = 0;     // the value, or the key's terminator for an empty value
  size_t valueBytes = 0;     // the value's size in bytes
  uint16_t valueLength = 0;  // as stored: units for text, bytes for binary
  uint16_t type = 0;
  size_t childrenStart = 0;
};

// Reads the node at `start`, which must lie inside [start, limit); false when
// it is malformed: a head or length past the limit, an odd length, an unknown
// type, a key without its terminator inside the node, a value past the node's
// end, or a text value without a terminating zero inside the node.
bool ReadNode(const uint8_t* block, size_t start, size_t limit, GVersionNode* node) {
  if (start > limit || limit - start < kNodeHeadSize) return false;
  const uint16_t length = WinGet16(block + start);
  node->valueLength = WinGet16(block + start + 2);
  node->type = WinGet16(block + start + 4);
  if (length < kNodeHeadSize + 2 || length % 2 != 0 || length > limit - start) return false;
  if (node->type != kTextValue && node->type != kBinaryValue) return false;
  node->end = start + length;
  node->keyStart = start + kNodeHeadSize;
  size_t at = node->keyStart;
  while (at + 2 <= node->end && WinGet16(block + at) != 0) at += 2;
  if (at + 2 > node->end) return false;
  node->keyUnits = (at - node->keyStart) / 2;
  const size_t keyTerminator = at;
  node->valueBytes =
      node->type == kTextValue ? size_t{node->valueLength} * 2 : size_t{node->valueLength};
  if (node->valueBytes == 0) {
    node->valueStart = keyTerminator;
    node->childrenStart = Align4(keyTerminator + 2);
    return true;
  }
  node->valueStart = Align4(keyTerminator + 2);
  if (node->valueStart > node->end || node->valueBytes > node->end - node->valueStart) return false;
  if (node->type == kTextValue) {
    // A caller reads the text up to its zero: one must lie inside the node.
    size_t zero = node->valueStart;
    while (zero + 2 <= node->end && WinGet16(block + zero) != 0) zero += 2;
    if (zero + 2 > node->end) return false;
  }
  node->childrenStart = Align4(node->valueStart + node->valueBytes);
  return true;
}

bool KeyEquals(const uint8_t* block, const GVersionNode& node, std::u16string_view key) {
  if (node.keyUnits != key.size()) return false;
  const auto fold = [](char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
  };
  for (size_t i = 0; i < key.size(); ++i) {
    if (fold(static_cast<char16_t>(WinGet16(block + node.keyStart + 2 * i))) != fold(key[i]))
      return false;
  }
  return true;
}

// The child of `parent` whose key is `key`; false when there is none or a
// child before it is malformed.
bool FindChild(const uint8_t* block, const GVersionNode& parent, std::u16string_view key,
               GVersionNode* child) {
  size_t at = parent.childrenStart;
  while (at < parent.end) {
    if (!ReadNode(block, at, parent.end, child)) return false;
    if (KeyEquals(block, *child, key)) return true;
    at = Align4(child->end);
  }
  return false;
}

bool HasFixedInfoSignature(const uint8_t* block, const GVersionNode& root) {
  return root.type == kBinaryValue && root.valueBytes == sizeof(VS_FIXEDFILEINFO) &&
         WinGet32(block + root.valueStart) == VS_FFI_SIGNATURE;
}

struct GLanguageName {
  uint16_t id;
  const char16_t* name;
};

// The names the system gives the languages of the translations seen in
// version blocks; every other ID is named as the neutral language.
constexpr char16_t kNeutralLanguage[] = u"Language Neutral";
constexpr GLanguageName kLanguageNames[] = {
    {0x0401, u"Arabic (Saudi Arabia)"},
    {0x0404, u"Chinese (Taiwan)"},
    {0x0405, u"Czech"},
    {0x0406, u"Danish"},
    {0x0407, u"German (Germany)"},
    {0x0408, u"Greek"},
    {0x0409, u"English (United States)"},
    {0x040A, u"Spanish (Traditional Sort)"},
    {0x040B, u"Finnish"},
    {0x040C, u"French (France)"},
    {0x040D, u"Hebrew"},
    {0x040E, u"Hungarian"},
    {0x0410, u"Italian (Italy)"},
    {0x0411, u"Japanese"},
    {0x0412, u"Korean"},
    {0x0413, u"Dutch (Netherlands)"},
    {0x0414, u"Norwegian (Bokmal)"},
    {0x0415, u"Polish"},
    {0x0416, u"Portuguese (Brazil)"},
    {0x0419, u"Russian"},
    {0x041D, u"Swedish"},
    {0x041F, u"Turkish"},
    {0x0804, u"Chinese (PRC)"},
    {0x0809, u"English (United Kingdom)"},
    {0x0816, u"Portuguese (Portugal)"},
    {0x0C0A, u"Spanish (International Sort)"},
};

// A node of the block being written; its bytes are laid out by AppendNode.
struct GVersionSourceNode {
  std::u16string key;
  uint16_t type = kTextValue;
  std::vector<uint8_t> value;  // bytes (a text value: its units and terminator)
  uint16_t valueLength = 0;    // as stored
  std::vector<GVersionSourceNode> children;
};

void PadTo4(std::vector<uint8_t>* out) {
  while (out->size() % 4 != 0) out->push_back(0);
}

// Appends the node at the current end of `out`, which is 32-bit aligned;
// false when its length does not fit 16 bits.
bool AppendNode(std::vector<uint8_t>* out, const GVersionSourceNode& node) {
  const size_t start = out->size();
  WinPut16(out, 0);  // the length, set below
  WinPut16(out, node.valueLength);
  WinPut16(out, node.type);
  for (const char16_t unit : node.key) WinPut16(out, static_cast<uint16_t>(unit));
  WinPut16(out, 0);
  if (!node.value.empty()) {
    PadTo4(out);
    out->insert(out->end(), node.value.begin(), node.value.end());
  }
  for (const GVersionSourceNode& child : node.children) {
    PadTo4(out);
    if (!AppendNode(out, child)) return false;
  }
  const size_t length = out->size() - start;
  if (length > 0xFFFF) return false;
  (*out)[start] = static_cast<uint8_t>(length);
  (*out)[start + 1] = static_cast<uint8_t>(length >> 8);
  return true;
}

// A text value that is empty is stored with a value length of 0.
GVersionSourceNode TextNode(const std::u16string& key, const std::u16string& text) {
  GVersionSourceNode node;
  node.key = key;
  if (text.empty()) return node;
  for (const char16_t unit : text) WinPut16(&node.value, static_cast<uint16_t>(unit));
  WinPut16(&node.value, 0);
  node.valueLength = static_cast<uint16_t>(std::min<size_t>(text.size() + 1, 0xFFFF));
  return node;
}

std::u16string Hex4(uint16_t value) {
  constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text;
  for (int shift = 12; shift >= 0; shift -= 4) text.push_back(kDigits[(value >> shift) & 0xF]);
  return text;
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR path, DWORD* handle) {
  if (handle != nullptr) *handle = 0;
  std::vector<uint8_t> block;
  if (!FindVersionBlock(path, &block)) return 0;
  return static_cast<DWORD>(block.size());
}

BOOL GetFileVersionInfoW(LPCWSTR path, DWORD /*handle*/, DWORD size, void* data) {
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<uint8_t> block;
  if (!FindVersionBlock(path, &block)) return FALSE;
  if (size < block.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(data, block.data(), block.size());
  return TRUE;
}

BOOL VerQueryValueW(const void* block, LPCWSTR subBlock, void** buffer, UINT* length) {
  if (block == nullptr || subBlock == nullptr || buffer == nullptr || length == nullptr)
    return FALSE;
  const auto* bytes = static_cast<const uint8_t*>(block);
  const size_t blockEnd = WinGet16(bytes);
  GVersionNode node;
  if (!ReadNode(bytes, 0, blockEnd, &node) || !KeyEquals(bytes, node, u"VS_VERSION_INFO"))
    return FALSE;
  const bool wantsFixedInfo = [&] {
    for (const char16_t* c = subBlock; *c != 0; ++c)
      if (*c != u'\\') return false;
    return true;
  }();
  if (wantsFixedInfo) {
    if (!HasFixedInfoSignature(bytes, node)) return FALSE;
  } else {
    std::u16string_view rest(subBlock);
    while (!rest.empty()) {
      const size_t separator = rest.find(u'\\');
      const std::u16string_view key = rest.substr(0, separator);
      rest = separator == std::u16string_view::npos ? std::u16string_view()
                                                    : rest.substr(separator + 1);
      if (key.empty()) continue;
      GVersionNode child;
      if (!FindChild(bytes, node, key, &child)) return FALSE;
      node = child;
    }
  }
  *buffer = const_cast<uint8_t*>(bytes + node.valueStart);
  *length = node.valueLength;
  return TRUE;
}

DWORD VerLanguageNameW(DWORD language, LPWSTR buffer, DWORD size) {
  std::u16string_view name = kNeutralLanguage;
  for (const GLanguageName& entry : kLanguageNames) {
    if (entry.id == language) name = entry.name;
  }
  const auto units = static_cast<DWORD>(name.size());
  if (buffer == nullptr || size == 0) return units + 1;
  const DWORD copied = std::min(units, size - 1);
  std::copy_n(name.data(), copied, buffer);
  buffer[copied] = 0;
  return copied == units ? units : units + 1;
}

BOOL GetBinaryTypeW(LPCWSTR path, DWORD* type) {
  if (path == nullptr || type == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The ELF head and the program headers that follow it.
  std::ifstream input(NativePath(path), std::ios::binary);
  if (!input) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::vector<BYTE> file(4096);
  input.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()));
  file.resize(static_cast<size_t>(input.gcount()));
  // An ELF program: an executable, or a position-independent one (a shared
  // object that names its interpreter); a library names none.
  constexpr uint8_t kElfMagic[4] = {0x7F, 'E', 'L', 'F'};
  constexpr uint8_t kClass32 = 1, kClass64 = 2, kLittleEndian = 1;
  constexpr uint16_t kExecutable = 2, kSharedObject = 3;
  constexpr uint32_t kInterpreter = 3;
  const auto refuse = [] {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return FALSE;
  };
  if (file.size() < 52 || std::memcmp(file.data(), kElfMagic, 4) != 0 || file[5] != kLittleEndian)
    return refuse();
  const uint8_t elfClass = file[4];
  if (elfClass != kClass32 && elfClass != kClass64) return refuse();
  const bool is64 = elfClass == kClass64;
  if (is64 && file.size() < 64) return refuse();
  const uint16_t elfType = WinGet16(file.data() + 16);
  bool program = elfType == kExecutable;
  if (elfType == kSharedObject) {
    const uint64_t tableOffset =
        is64 ? (uint64_t{WinGet32(file.data() + 36)} << 32) | WinGet32(file.data() + 32)
             : WinGet32(file.data() + 28);
    const uint16_t entrySize = WinGet16(file.data() + (is64 ? 54 : 42));
    const uint16_t count = WinGet16(file.data() + (is64 ? 56 : 44));
    for (uint16_t i = 0; i < count && entrySize >= 4; ++i) {
      const uint64_t at = tableOffset + uint64_t{i} * entrySize;
      if (at > file.size() || file.size() - at < 4) break;
      if (WinGet32(file.data() + at) == kInterpreter) program = true;
    }
  }
  if (!program) return refuse();
  *type = is64 ? SCS_64BIT_BINARY : SCS_32BIT_BINARY;
  return TRUE;
}

std::vector<uint8_t> WinEncodeVersionBlock(const WinVersionResource& resource) {
  const auto high = [](const uint16_t* parts) { return uint32_t{parts[0]} << 16 | parts[1]; };
  const auto low = [](const uint16_t* parts) { return uint32_t{parts[2]} << 16 | parts[3]; };
  GVersionSourceNode root;
  root.key = u"VS_VERSION_INFO";
  root.type = kBinaryValue;
  for (const uint32_t field :
       {VS_FFI_SIGNATURE, VS_FFI_STRUCVERSION, high(resource.fileVersion),
        low(resource.fileVersion), high(resource.productVersion), low(resource.productVersion),
        VS_FFI_FILEFLAGSMASK, DWORD{0}, VOS_NT_WINDOWS32, VFT_DLL, DWORD{0}, DWORD{0}, DWORD{0}})
    WinPut32(&root.value, field);
  root.valueLength = static_cast<uint16_t>(root.value.size());

  GVersionSourceNode table;
  table.key = Hex4(resource.language) + Hex4(resource.codePage);
  for (const auto& [key, text] : resource.strings) table.children.push_back(TextNode(key, text));
  GVersionSourceNode stringInfo;
  stringInfo.key = u"StringFileInfo";
  stringInfo.children.push_back(std::move(table));

  GVersionSourceNode translation;
  translation.key = u"Translation";
  translation.type = kBinaryValue;
  WinPut16(&translation.value, resource.language);
  WinPut16(&translation.value, resource.codePage);
  translation.valueLength = static_cast<uint16_t>(translation.value.size());
  GVersionSourceNode varInfo;
  varInfo.key = u"VarFileInfo";
  varInfo.children.push_back(std::move(translation));

  root.children.push_back(std::move(stringInfo));
  root.children.push_back(std::move(varInfo));
  std::vector<uint8_t> out;
  if (!AppendNode(&out, root)) out.clear();
  return out;
}
