/*
 * Keeps printers and printer drivers behind the Win32 spooler calls, in two stores: installed
 * printers live in registry keys below HKEY_LOCAL_MACHINE, while printers a process adds for
 * itself live in a map in memory. Opening a printer records which store its name belongs to, and
 * each later call first turns the handle into a copied GHandle, then branches on its `own` flag.
 * One mutex guards the set of open handles and the map. A hive printer counts as installed only
 * once its key holds a driver name, so adding one writes that value last. Drivers are kept in the
 * registry for both kinds.
 */
#include "win32/WinSpooler.h"

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rw/RWWString.h"
#include "win32/WinErrors.h"
#include "win32/WinLastError.h"
#include "win32/WinLoader.h"
#include "win32/WinRegistry.h"
#include "win32/WinSpoolerPriv.h"

// What a printer handle points at. It belongs to gOpenPrinters from OpenPrinterW until
// ClosePrinter deletes it; apart from `machine`, its fields stay as they were set at opening.
struct WinPrinter {
  std::u16string printerKey;  // the printer's key below HKEY_LOCAL_MACHINE
  DWORD access;               // the rights the handle was opened with
  bool own;                   // the process's own printer (WinAddProcessPrinterW)
  // The machine hive's root key, opened by the first call that reads or
  // writes the printer's key and closed with the handle: it holds the hives'
  // folder as its check accepted it (see RegOpenKeyExW), so the calls made
  // through one handle open and check that folder once.
  HKEY machine = nullptr;
};

namespace {

// The trailing backslash lets a printer's name be appended directly; kDataKey begins with one
// because it is appended to a finished printer key.
constexpr char16_t kPrintersKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\";
constexpr char16_t kDataKey[] = u"\\PrinterDriverData";
constexpr char16_t kDriversKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\"
    u"Version-3\\";
constexpr char16_t kEnvironment[] = u"Windows NT x86";
constexpr DWORD kDriverVersion = 3;

constexpr char16_t kNameValue[] = u"Name";
constexpr char16_t kDriverValue[] = u"Printer Driver";
constexpr char16_t kPortValue[] = u"Port";
constexpr char16_t kDevModeValue[] = u"Default DevMode";
constexpr char16_t kDriverPathValue[] = u"Driver";
constexpr char16_t kDataFileValue[] = u"Data File";
constexpr char16_t kConfigFileValue[] = u"Configuration File";
// REG_DWORD 1 in a printer's key: printer data is written only through a
// handle opened with administering rights.
constexpr char16_t kRestrictedDataValue[] = u"Restricted Printer Data";

// DEVMODE fields the spooler reads to know the record's size.
constexpr size_t kDmSizeOffset = 68;
constexpr size_t kDmDriverExtraOffset = 70;

// A printer this process added for itself (WinAddProcessPrinterW): what an
// installed printer keeps in its key, kept in memory instead.
struct GProcessPrinter {
  // One item of printer data, held as raw bytes with the type its writer gave; nothing here checks
  // that the two agree.
  struct Value {
    std::u16string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
  };
  std::u16string name;
  std::u16string port;
  std::u16string driver;
  // Empty when the printer was added without a DEVMODE and none has been set since.
  std::optional<std::vector<BYTE>> devMode;
  std::vector<Value> data;  // the printer data, in the order first set

  Value* Find(std::u16string_view valueName);
};

// Guards the two containers below and the `machine` field of open handles. It is not recursive, so
// a function that holds it must not call HandleOf, OpenPrinterW or ClosePrinter.
std::mutex gPrintersMutex;
// Membership is what makes a handle valid: a pointer is looked up here before it is followed, so a
// closed or foreign handle is refused without its memory being read.
std::set<WinPrinter*> gOpenPrinters;
// By their keys with ASCII letters folded, as the hive compares names.
std::map<std::u16string, GProcessPrinter> gProcessPrinters;

// A backslash would split the name into nested registry keys, so it becomes a comma: "\\srv\laser"
// gives the key name ",,srv,laser". The name as it was given is kept apart, in the Name value.
std::u16string PrinterKeyFor(std::u16string_view name) {
  std::u16string key(kPrintersKey);
  for (const char16_t unit : name) key += unit == u'\\' ? u',' : unit;
  return key;
}

// The pointer leads into `data`, so it holds only while gPrintersMutex is held and no value is
// added. A null answer means the name was never set.
GProcessPrinter::Value* GProcessPrinter::Find(std::u16string_view valueName) {
  for (Value& value : data) {
    if (WinSameName(value.name, valueName)) return &value;
  }
  return nullptr;
}

// What a call needs of an open handle; false for a handle the spooler did
// not hand out.
struct GHandle {
  std::u16string printerKey;
  DWORD access = 0;
  bool own = false;
  // The key the printer's keys are opened from: the handle's machine key,
  // or HKEY_LOCAL_MACHINE when the hive cannot be read (each call then
  // tells why).
  HKEY machine = HKEY_LOCAL_MACHINE;
};
// Takes the lock itself and copies what the caller needs, so registry work can go on without the
// lock. The caller must not already hold gPrintersMutex.
bool HandleOf(HANDLE printer, GHandle* handle) {
  std::lock_guard<std::mutex> guard(gPrintersMutex);
  auto* opened = static_cast<WinPrinter*>(printer);
  if (gOpenPrinters.find(opened) == gOpenPrinters.end()) return false;
  // A process's own printer has no hive key and skips this. When the open fails, `machine` stays
  // null, so the next call through the handle tries again.
  if (!opened->own && opened->machine == nullptr &&
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_ALL_ACCESS, &opened->machine) !=
          ERROR_SUCCESS)
    opened->machine = nullptr;
  *handle = GHandle{opened->printerKey, opened->access, opened->own,
                    opened->machine != nullptr ? opened->machine : HKEY_LOCAL_MACHINE};
  return true;
}

// The process's own printer behind `handle` (caller holds gPrintersMutex);
// null once it was deleted.
GProcessPrinter* OwnPrinterOf(const GHandle& handle) {
  // Each call looks the printer up afresh instead of keeping a pointer in the handle, so a second
  // handle to a deleted printer gets null here and not a dangling pointer.
  const auto found = gProcessPrinters.find(WinFoldedName(handle.printerKey));
  return found != gProcessPrinters.end() ? &found->second : nullptr;
}

// Sets the error and gives the value to return, so a failing call ends in one statement; in a
// function returning bool the FALSE converts to false.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The open key, closed with the object. Its path is below `base`: a handle's
// machine key (GHandle), or by default HKEY_LOCAL_MACHINE itself.
class GKey {
 public:
  // Open or Create is to be called once on each object, since a second call would overwrite `key_`
  // without closing the first key.
  explicit GKey(HKEY base = HKEY_LOCAL_MACHINE) : base_(base) {}
  ~GKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  // A copy would close the same key a second time.
  GKey(const GKey&) = delete;
  GKey& operator=(const GKey&) = delete;

  LSTATUS Open(const std::u16string& path, REGSAM access) {
    return RegOpenKeyExW(base_, path.c_str(), 0, access, &key_);
  }
  LSTATUS Create(const std::u16string& path) {
    return RegCreateKeyExW(base_, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, &key_, nullptr);
  }
  HKEY Get() const { return key_; }

  // Asks for the type and size first, then for the bytes. A missing value, another type or a
  // failed read gives nothing, whereas a value of no bytes gives an empty vector, so callers can
  // tell the two apart.
  std::optional<std::vector<BYTE>> ReadBytes(LPCWSTR name, DWORD wantedType) const {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != wantedType)
      return std::nullopt;
    std::vector<BYTE> bytes(size);
    if (size > 0 &&
        RegQueryValueExW(key_, name, nullptr, &type, bytes.data(), &size) != ERROR_SUCCESS)
      return std::nullopt;
    // The second query reports its own size, which is smaller when the value shrank between the
    // two.
    bytes.resize(size);
    return bytes;
  }
  // A REG_SZ value without its terminating zero, or nothing.
  std::optional<std::u16string> ReadString(LPCWSTR name) const {
    const std::optional<std::vector<BYTE>> bytes = ReadBytes(name, REG_SZ);
    if (!bytes) return std::nullopt;
    std::u16string text;
    // Units are stored low byte first, and an odd last byte is dropped: 41 00 42 00 00 00 reads as
    // "AB" once the zero at the end is removed.
    for (size_t i = 0; i + 1 < bytes->size(); i += 2)
      text += static_cast<char16_t>((*bytes)[i] | (*bytes)[i + 1] << 8);
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return text;
  }
  // Stores the text low byte first whatever the host's byte order, with a two-byte terminator that
  // counts in the size: "AB" takes 6 bytes.
  LSTATUS WriteString(LPCWSTR name, std::u16string_view text) const {
    std::vector<BYTE> bytes;
    for (const char16_t unit : text) {
      bytes.push_back(static_cast<BYTE>(unit & 0xFF));
      bytes.push_back(static_cast<BYTE>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return RegSetValueExW(key_, name, 0, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
  }

 private:
  HKEY base_;
  HKEY key_ = nullptr;
};

// The DEVMODE's own size (dmSize + dmDriverExtra), read field by field.
DWORD DevModeSize(const DEVMODEW* devMode) {
  const auto* bytes = reinterpret_cast<const BYTE*>(devMode);
  const auto word = [&](size_t at) { return static_cast<DWORD>(bytes[at] | bytes[at + 1] << 8); };
  // A dmSize of 220 with a dmDriverExtra of 100 gives 320. Callers copy exactly this many bytes,
  // so the record passed in must really be that long.
  return word(kDmSizeOffset) + word(kDmDriverExtraOffset);
}

// Stores the driver's private bytes along with the public part, because the size covers both.
LSTATUS WriteDevMode(const GKey& key, const DEVMODEW* devMode) {
  return RegSetValueExW(key.Get(), kDevModeValue, 0, REG_BINARY,
                        reinterpret_cast<const BYTE*>(devMode), DevModeSize(devMode));
}

bool CheckAnswerArguments(DWORD level, DWORD expectedLevel, BYTE* buffer, DWORD size,
                          DWORD* needed) {
  // A null buffer is accepted only with size 0, which is how a caller asks for the size it needs.
  if (needed == nullptr || (buffer == nullptr && size != 0)) return Fail(ERROR_INVALID_PARAMETER);
  if (level != expectedLevel) return Fail(ERROR_INVALID_LEVEL);
  return true;
}

// Answers true only for a REG_DWORD of four bytes holding exactly 1. A missing key, a missing
// value or another type counts as unrestricted.
bool IsPrinterDataRestricted(HKEY machine, const std::u16string& printerKey) {
  GKey key(machine);
  if (key.Open(printerKey, KEY_READ) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof value;
  return RegQueryValueExW(key.Get(), kRestrictedDataValue, nullptr, &type,
                          reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
         type == REG_DWORD && size == sizeof value && value == 1;
}

}  // namespace

BOOL WinRestrictPrinterData(LPCWSTR printerName, BOOL restricted) {
  if (printerName == nullptr || *printerName == u'\0') return FALSE;
  GKey key;
  // The key is opened and not created, so a printer without a key in the hive gives FALSE. Lifting
  // the restriction writes 0 and leaves the value in place.
  if (key.Open(PrinterKeyFor(printerName), KEY_ALL_ACCESS) != ERROR_SUCCESS) return FALSE;
  const DWORD value = restricted != FALSE ? 1 : 0;
  return RegSetValueExW(key.Get(), kRestrictedDataValue, 0, REG_DWORD,
                        reinterpret_cast<const BYTE*>(&value), sizeof value) == ERROR_SUCCESS
             ? TRUE
             : FALSE;
}

// Works for a process's own printer too, though its key is then only a name made by PrinterKeyFor
// and nothing is stored under it in the hive by this file's calls.
bool WinPrinterKeyOf(HANDLE printer, std::u16string* key) {
  GHandle handle;
  if (!HandleOf(printer, &handle)) return false;
  *key = std::move(handle.printerKey);
  return true;
}

// Does not check that the printer exists: any name that is not empty gets a handle, and a missing
// printer shows only later, when GetPrinterW, say, fails with ERROR_INVALID_PRINTER_NAME.
BOOL OpenPrinterW(LPCWSTR printerName, HANDLE* printer, const void* defaults) {
  if (printer == nullptr) return FALSE;
  *printer = nullptr;
  if (printerName == nullptr || *printerName == u'\0') return FALSE;
  const auto* asked = static_cast<const PRINTER_DEFAULTSW*>(defaults);
  // Missing defaults, or a DesiredAccess of 0, ask for plain use, which is not enough to write
  // restricted printer data.
  const DWORD access =
      asked != nullptr && asked->DesiredAccess != 0 ? asked->DesiredAccess : PRINTER_ACCESS_USE;
  const std::u16string printerKey = PrinterKeyFor(printerName);
  std::lock_guard<std::mutex> guard(gPrintersMutex);
  // The store is chosen once, here. A process's own printer hides an installed one of the same
  // name, and a handle opened before WinAddProcessPrinterW added that name goes on using the hive.
  const bool own = gProcessPrinters.count(WinFoldedName(printerKey)) != 0;
  auto* opened = new WinPrinter{printerKey, access, own};
  gOpenPrinters.insert(opened);
  *printer = opened;
  return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
  std::lock_guard<std::mutex> guard(gPrintersMutex);
  auto* opened = static_cast<WinPrinter*>(printer);
  // Erasing comes first and doubles as the validity check, so closing a handle twice gives FALSE
  // and does not free it again.
  if (gOpenPrinters.erase(opened) == 0) return FALSE;
  if (opened->machine != nullptr) RegCloseKey(opened->machine);
  delete opened;
  return TRUE;
}

// Answers with the status itself. Setting a name that exists replaces its type and bytes; in
// memory the value also keeps its place in the order.
DWORD SetPrinterDataW(HANDLE printer, LPCWSTR valueName, DWORD type, const BYTE* data, DWORD size) {
  GHandle handle;
  if (!HandleOf(printer, &handle)) return ERROR_INVALID_HANDLE;
  const std::u16string& printerKey = handle.printerKey;
  if (handle.own) {
    std::lock_guard<std::mutex> guard(gPrintersMutex);
    GProcessPrinter* own = OwnPrinterOf(handle);
    if (own == nullptr) return ERROR_INVALID_PRINTER_NAME;
    // Null data with size 0 is allowed and leaves a value of no bytes.
    if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
    const std::u16string_view name = valueName != nullptr ? valueName : u"";
    GProcessPrinter::Value* value = own->Find(name);
    if (value == nullptr)
      value = &own->data.emplace_back(GProcessPrinter::Value{std::u16string(name), type, {}});
    value->type = type;
    value->bytes.assign(data, data + size);
    return ERROR_SUCCESS;
  }
  // The rights are tested first, so the registry is read for the restriction only when the handle
  // lacks administering rights.
  if ((handle.access & PRINTER_ACCESS_ADMINISTER) == 0 &&
      IsPrinterDataRestricted(handle.machine, printerKey))
    return ERROR_ACCESS_DENIED;
  // The status is also left as the thread's last error, so that a caller
  // that sees only success or failure can tell a full disk.
  GKey key(handle.machine);
  // Creating the data key here means the first value set for a printer needs no step before it.
  LSTATUS status = key.Create(printerKey + kDataKey);
  if (status == ERROR_SUCCESS) status = RegSetValueExW(key.Get(), valueName, 0, type, data, size);
  if (status != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(status));
  return static_cast<DWORD>(status);
}

// Reports the stored size through `*needed` whenever the value is found, so a caller can ask with
// size 0 and call again with a buffer. When the value is missing, `*needed` is left alone.
DWORD GetPrinterDataW(HANDLE printer, LPCWSTR valueName, DWORD* type, BYTE* data, DWORD size,
                      DWORD* needed) {
  GHandle handle;
  if (!HandleOf(printer, &handle)) return ERROR_INVALID_HANDLE;
  if (needed == nullptr) return ERROR_INVALID_PARAMETER;
  if (handle.own) {
    std::lock_guard<std::mutex> guard(gPrintersMutex);
    GProcessPrinter* own = OwnPrinterOf(handle);
    if (own == nullptr) return ERROR_INVALID_PRINTER_NAME;
    const GProcessPrinter::Value* value = own->Find(valueName != nullptr ? valueName : u"");
    if (value == nullptr) return ERROR_FILE_NOT_FOUND;
    if (type != nullptr) *type = value->type;
    *needed = static_cast<DWORD>(value->bytes.size());
    // The type and size are already filled in by now, so a buffer that is too small still tells
    // the caller both.
    if (size < *needed) return ERROR_MORE_DATA;
    // A value of no bytes succeeds even with a null buffer, so this test has to come before the
    // null check.
    if (*needed == 0) return ERROR_SUCCESS;
    if (data == nullptr) return ERROR_INVALID_PARAMETER;
    std::memcpy(data, value->bytes.data(), value->bytes.size());
    return ERROR_SUCCESS;
  }
  GKey key(handle.machine);
  LSTATUS status = key.Open(handle.printerKey + kDataKey, KEY_READ);
  if (status != ERROR_SUCCESS) return static_cast<DWORD>(status);
  DWORD stored = 0;
  // The first query passes no buffer and only learns the type and size; the data is fetched below
  // once the caller's buffer is known to be large enough.
  status = RegQueryValueExW(key.Get(), valueName, nullptr, type, nullptr, &stored);
  if (status == ERROR_SUCCESS) {
    *needed = stored;
    if (size < stored) {
      status = ERROR_MORE_DATA;
    } else if (stored > 0) {
      status = data != nullptr
                   ? RegQueryValueExW(key.Get(), valueName, nullptr, type, data, &stored)
                   : ERROR_INVALID_PARAMETER;
    }
  }
  return static_cast<DWORD>(status);
}

namespace {

// The level-2 information of a printer to add; null, with the last error
// set, when the level is another or a name it needs is missing.
const PRINTER_INFO_2W* PrinterToAdd(DWORD level, const BYTE* printer) {
  if (level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return nullptr;
  }
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(printer);
  // The driver and port names must be present but may be empty strings; only the printer name must
  // hold text. The DEVMODE is optional.
  if (info == nullptr || info->pPrinterName == nullptr || *info->pPrinterName == u'\0' ||
      info->pDriverName == nullptr || info->pPortName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return info;
}

}  // namespace

// Installs a printer in the hive and answers a handle with full rights. When a write fails, what
// was written before it stays in the key, but without a driver name a new printer does not count
// as installed.
HANDLE AddPrinterW(LPWSTR, DWORD level, BYTE* printer) {
  const PRINTER_INFO_2W* info = PrinterToAdd(level, printer);
  if (info == nullptr) return nullptr;
  const std::u16string printerKey = PrinterKeyFor(info->pPrinterName);
  // The calls below read and write through one machine key, so that they
  // check the hives' folder once.
  GKey machine;
  const HKEY base = machine.Open(std::u16string(), KEY_ALL_ACCESS) == ERROR_SUCCESS
                        ? machine.Get()
                        : HKEY_LOCAL_MACHINE;
  {
    GKey existing(base);
    // A key without a driver name does not block the add. Such a key is left by an add that failed
    // halfway, or made by SetPrinterDataW on a printer not yet installed, and it is taken over
    // with whatever it holds.
    if (existing.Open(printerKey, KEY_READ) == ERROR_SUCCESS &&
        existing.ReadString(kDriverValue).has_value()) {
      SetLastError(ERROR_PRINTER_ALREADY_EXISTS);
      return nullptr;
    }
  }
  GKey key(base);
  LSTATUS status = key.Create(printerKey);
  if (status == ERROR_SUCCESS) status = key.WriteString(kNameValue, info->pPrinterName);
  if (status == ERROR_SUCCESS) status = key.WriteString(kPortValue, info->pPortName);
  if (status == ERROR_SUCCESS && info->pDevMode != nullptr)
    status = WriteDevMode(key, info->pDevMode);
  // The driver name goes last: it is what makes the printer installed.
  if (status == ERROR_SUCCESS) status = key.WriteString(kDriverValue, info->pDriverName);
  // The one who installs the printer administers it.
  PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE handle = nullptr;
  // A failed write skips the open, and the status of that first failure is the error reported.
  if (status != ERROR_SUCCESS || !OpenPrinterW(info->pPrinterName, &handle, &administer)) {
    SetLastError(static_cast<DWORD>(status != ERROR_SUCCESS ? status : ERROR_INVALID_PARAMETER));
    return nullptr;
  }
  return handle;
}

// Unlike AddPrinterW, this replaces an earlier printer of the same name, its data included,
// instead of refusing. The texts and the DEVMODE are copied, so the caller may free its record
// afterwards.
HANDLE WinAddProcessPrinterW(DWORD level, BYTE* printer) {
  const PRINTER_INFO_2W* info = PrinterToAdd(level, printer);
  if (info == nullptr) return nullptr;
  GProcessPrinter own{info->pPrinterName, info->pPortName, info->pDriverName, std::nullopt, {}};
  if (info->pDevMode != nullptr) {
    const auto* bytes = reinterpret_cast<const BYTE*>(info->pDevMode);
    own.devMode.emplace(bytes, bytes + DevModeSize(info->pDevMode));
  }
  {
    // The lock is held for this block only, because OpenPrinterW below takes the same mutex and
    // would otherwise wait for ever.
    std::lock_guard<std::mutex> guard(gPrintersMutex);
    gProcessPrinters[WinFoldedName(PrinterKeyFor(info->pPrinterName))] = std::move(own);
  }
  PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE handle = nullptr;
  OpenPrinterW(info->pPrinterName, &handle, &administer);
  return handle;
}

// Gathers the printer's fields from either store into local copies, then packs them into the
// caller's buffer, so both kinds of printer share the checks and the layout below.
BOOL GetPrinterW(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed) {
  GHandle handle;
  if (!HandleOf(printer, &handle)) return Fail(ERROR_INVALID_HANDLE);
  if (!CheckAnswerArguments(level, 2, buffer, size, needed)) return FALSE;
  std::optional<std::u16string> driver;
  std::u16string name;
  std::u16string port;
  std::optional<std::vector<BYTE>> devMode;
  if (handle.own) {
    std::lock_guard<std::mutex> guard(gPrintersMutex);
    // Once the printer is deleted `driver` stays empty, which leads to the same error as a hive
    // key without a driver name.
    if (const GProcessPrinter* own = OwnPrinterOf(handle)) {
      driver = own->driver;
      name = own->name;
      port = own->port;
      devMode = own->devMode;
    }
  } else {
    GKey key(handle.machine);
    if (key.Open(handle.printerKey, KEY_READ) == ERROR_SUCCESS)
      driver = key.ReadString(kDriverValue);
    if (driver) {
      name = key.ReadString(kNameValue).value_or(u"");
      port = key.ReadString(kPortValue).value_or(u"");
      devMode = key.ReadBytes(kDevModeValue, REG_BINARY);
    }
  }
  if (!driver) return Fail(ERROR_INVALID_PRINTER_NAME);
  std::optional<std::u16string> server;
  // The server is the part before the third backslash: for "\\srv\laser" the search from index 2
  // stops at 5 and gives "\\srv". A name without that third backslash has no server.
  if (name.size() > 2 && name[0] == u'\\' && name[1] == u'\\') {
    const size_t end = name.find(u'\\', 2);
    if (end != std::u16string::npos) server = name.substr(0, end);
  }

  // Runs twice over the same fields in the same order: with null it only measures, with the buffer
  // it writes. A field added to the answer must be placed in here, or the measured size falls
  // short.
  const auto pack = [&](BYTE* into) {
    WinAnswerPacker packer(into, sizeof(PRINTER_INFO_2W));
    PRINTER_INFO_2W answer{};
    if (devMode && !devMode->empty())
      answer.pDevMode = static_cast<DEVMODEW*>(packer.PlaceBytes(devMode->data(), devMode->size()));
    answer.pServerName = packer.Place(server ? &*server : nullptr);
    answer.pPrinterName = packer.Place(&name);
    answer.pPortName = packer.Place(&port);
    answer.pDriverName = packer.Place(&*driver);
    // The record is built in a local and copied as bytes, so the caller's buffer needs no
    // particular alignment for it.
    if (into != nullptr) std::memcpy(into, &answer, sizeof(answer));
    return packer.Used();
  };
  *needed = static_cast<DWORD>(pack(nullptr));
  // The needed size is already set, and the buffer has not been touched.
  if (size < *needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  pack(buffer);
  return TRUE;
}

// Changes only the driver, port and DEVMODE, each only when its pointer is not null; other fields
// of the record, the printer name among them, are ignored. The only command accepted is 0.
BOOL SetPrinterW(HANDLE printer, DWORD level, BYTE* info, DWORD command) {
  GHandle handle;
  if (!HandleOf(printer, &handle)) return Fail(ERROR_INVALID_HANDLE);
  if (level != 2) return Fail(ERROR_INVALID_LEVEL);
  if (info == nullptr || command != 0) return Fail(ERROR_INVALID_PARAMETER);
  const auto* answer = reinterpret_cast<const PRINTER_INFO_2W*>(info);
  if (handle.own) {
    std::lock_guard<std::mutex> guard(gPrintersMutex);
    GProcessPrinter* own = OwnPrinterOf(handle);
    if (own == nullptr) return Fail(ERROR_INVALID_PRINTER_NAME);
    if (answer->pDriverName != nullptr) own->driver = answer->pDriverName;
    if (answer->pPortName != nullptr) own->port = answer->pPortName;
    if (answer->pDevMode != nullptr) {
      const auto* bytes = reinterpret_cast<const BYTE*>(answer->pDevMode);
      own->devMode.emplace(bytes, bytes + DevModeSize(answer->pDevMode));
    }
    return TRUE;
  }
  GKey key(handle.machine);
  // Opened and not created, and a driver name is required, so this call cannot bring a printer
  // into being.
  if (key.Open(handle.printerKey, KEY_ALL_ACCESS) != ERROR_SUCCESS ||
      !key.ReadString(kDriverValue).has_value())
    return Fail(ERROR_INVALID_PRINTER_NAME);
  // Each write depends on the one before. A failure stops the rest, but values already written
  // keep their new contents.
  LSTATUS status = ERROR_SUCCESS;
  if (answer->pDriverName != nullptr) status = key.WriteString(kDriverValue, answer->pDriverName);
  if (status == ERROR_SUCCESS && answer->pPortName != nullptr)
    status = key.WriteString(kPortValue, answer->pPortName);
  if (status == ERROR_SUCCESS && answer->pDevMode != nullptr)
    status = WriteDevMode(key, answer->pDevMode);
  if (status != ERROR_SUCCESS) return Fail(static_cast<DWORD>(status));
  return TRUE;
}

// Removes the printer but not the handle, which must still go to ClosePrinter. Other handles to it
// stay open too, and GetPrinterW through them fails with ERROR_INVALID_PRINTER_NAME unless the
// name is added again.
BOOL DeletePrinter(HANDLE printer) {
  GHandle handle;
  if (!HandleOf(printer, &handle)) return Fail(ERROR_INVALID_HANDLE);
  if (handle.own) {
    std::lock_guard<std::mutex> guard(gPrintersMutex);
    if (gProcessPrinters.erase(WinFoldedName(handle.printerKey)) == 0)
      return Fail(ERROR_INVALID_PRINTER_NAME);
    return TRUE;
  }
  // Deletes the whole tree, because the printer data sits in a subkey of the printer's key.
  const LSTATUS status = RegDeleteTreeW(handle.machine, handle.printerKey.c_str());
  if (status == ERROR_FILE_NOT_FOUND) return Fail(ERROR_INVALID_PRINTER_NAME);
  if (status != ERROR_SUCCESS) return Fail(static_cast<DWORD>(status));
  return TRUE;
}

// Records a driver under the one fixed environment and version of kDriversKey; the record's own
// version and environment are not consulted. Adding a name again overwrites its values.
BOOL AddPrinterDriverW(LPWSTR, DWORD level, BYTE* driverInfo) {
  if (level != 2) return Fail(ERROR_INVALID_LEVEL);
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(driverInfo);
  if (info == nullptr || info->pName == nullptr || *info->pName == u'\0' ||
      info->pDataFile == nullptr)
    return Fail(ERROR_INVALID_PARAMETER);
  GKey key;
  LSTATUS status = key.Create(kDriversKey + std::u16string(info->pName));
  // Does nothing after the first failure, so the calls below can follow one another and `status`
  // keeps the first error. A null text is stored as an empty string.
  const auto write = [&](LPCWSTR name, LPCWSTR text) {
    if (status == ERROR_SUCCESS) status = key.WriteString(name, text != nullptr ? text : u"");
  };
  write(kDriverPathValue, info->pDriverPath);
  write(kDataFileValue, info->pDataFile);
  write(kConfigFileValue, info->pConfigFile);
  // Written last because GetPrinterDriverW knows a driver by this value: a new driver whose
  // writing broke off earlier is reported as unknown.
  write(kNameValue, info->pName);
  if (status != ERROR_SUCCESS) return Fail(static_cast<DWORD>(status));
  return TRUE;
}

// Looks up in two steps: the printer gives its driver's name, and that name leads to the driver's
// key. A missing printer and a missing driver therefore fail with different errors.
BOOL GetPrinterDriverW(HANDLE printer, LPWSTR, DWORD level, BYTE* buffer, DWORD size,
                       DWORD* needed) {
  GHandle handle;
  if (!HandleOf(printer, &handle)) return Fail(ERROR_INVALID_HANDLE);
  if (!CheckAnswerArguments(level, 2, buffer, size, needed)) return FALSE;
  std::optional<std::u16string> driver;
  if (handle.own) {
    std::lock_guard<std::mutex> guard(gPrintersMutex);
    if (const GProcessPrinter* own = OwnPrinterOf(handle)) driver = own->driver;
  } else {
    GKey printerInfo(handle.machine);
    if (printerInfo.Open(handle.printerKey, KEY_READ) == ERROR_SUCCESS)
      driver = printerInfo.ReadString(kDriverValue);
  }
  if (!driver) return Fail(ERROR_INVALID_PRINTER_NAME);
  // Drivers are in the hive even for a process's own printer, whose GHandle carries
  // HKEY_LOCAL_MACHINE here because HandleOf opens no machine key for it.
  GKey key(handle.machine);
  std::optional<std::u16string> name;
  if (key.Open(kDriversKey + *driver, KEY_READ) == ERROR_SUCCESS) name = key.ReadString(kNameValue);
  if (!name) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  const std::u16string environment(kEnvironment);
  const std::u16string driverPath = key.ReadString(kDriverPathValue).value_or(u"");
  const std::u16string dataFile = key.ReadString(kDataFileValue).value_or(u"");
  const std::u16string configFile = key.ReadString(kConfigFileValue).value_or(u"");

  // Measures with null and then writes, as in GetPrinterW, so both passes must place the same
  // texts in the same order.
  const auto pack = [&](BYTE* into) {
    WinAnswerPacker packer(into, sizeof(DRIVER_INFO_2W));
    DRIVER_INFO_2W answer{};
    answer.cVersion = kDriverVersion;
    answer.pName = packer.Place(&*name);
    answer.pEnvironment = packer.Place(&environment);
    answer.pDriverPath = packer.Place(&driverPath);
    answer.pDataFile = packer.Place(&dataFile);
    answer.pConfigFile = packer.Place(&configFile);
    if (into != nullptr) std::memcpy(into, &answer, sizeof(answer));
    return packer.Used();
  };
  *needed = static_cast<DWORD>(pack(nullptr));
  if (size < *needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  pack(buffer);
  return TRUE;
}

// Answers one fixed directory whatever server or environment is asked for, as those parameters are
// not used.
BOOL GetPrinterDriverDirectoryW(LPWSTR, LPWSTR, DWORD level, BYTE* buffer, DWORD size,
                                DWORD* needed) {
  if (level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (needed == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  const std::u16string directory = RWUtf8ToUtf16(WinDriverDirectory());
  // The count is in bytes and includes the terminating zero: a path of 10 units needs 22.
  const size_t bytes = (directory.size() + 1) * sizeof(char16_t);
  *needed = static_cast<DWORD>(bytes);
  // `*needed` is set before this test, so a null buffer works as a size query whatever `size`
  // says.
  if (buffer == nullptr || size < bytes) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer, directory.c_str(), bytes);
  return TRUE;
}
