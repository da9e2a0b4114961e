// The spooler's forms: the built-in paper sizes and the forms added to them.
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "win32/WinErrors.h"
#include "win32/WinLastError.h"
#include "win32/WinRegistry.h"
#include "win32/WinSpooler.h"
#include "win32/WinSpoolerPriv.h"

namespace {

// Answers the spooler's paper-form calls by joining a fixed table of built-in sizes with records
// kept in the registry. Each public call checks the handle first and then rebuilds the list
// through ReadAllForms; nothing is cached between calls, so the registry key is the only state
// that changes. The reading calls hand their matches to PackForms twice, once without a buffer to
// measure and once to write. The changing calls refuse built-in forms, then write or delete one
// registry value named after the form.
constexpr char16_t kFormsKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Forms";
// Seven 32-bit fields of 4 bytes each. ReadAddedForms skips a value of another size, so changing
// the layout would hide forms already stored.
constexpr DWORD kStoredFormSize = 28;
// Longest form name the spooler keeps, in units.
constexpr DWORD kMaxFormName = 255;

// A form's place in the table carries its paper code: A4 stands at index 8 and is code 9.
// Inserting or reordering entries would shift the codes of those behind.
struct GBuiltInForm {
  const char16_t* name;
  // Inch sizes are converted at 25400 units to the inch, so the 8.5 inch width of Letter gives
  // 215900.
  LONG cx;
  LONG cy;
};

// The standard paper sizes, in the order of their public paper codes (the
// first is code 1), in thousandths of a millimetre.
constexpr std::array<GBuiltInForm, 41> kBuiltInForms = {{
    {u"Letter", 215900, 279400},
    {u"Letter Small", 215900, 279400},
    {u"Tabloid", 279400, 431800},
    {u"Ledger", 431800, 279400},
    {u"Legal", 215900, 355600},
    {u"Statement", 139700, 215900},
    {u"Executive", 184150, 266700},
    {u"A3", 297000, 420000},
    {u"A4", 210000, 297000},
    {u"A4 Small", 210000, 297000},
    {u"A5", 148000, 210000},
    {u"B4 (JIS)", 257000, 364000},
    {u"B5 (JIS)", 182000, 257000},
    {u"Folio", 215900, 330200},
    {u"Quarto", 215000, 275000},
    {u"10x14", 254000, 355600},
    {u"11x17", 279400, 431800},
    {u"Note", 215900, 279400},
    {u"Envelope #9", 98425, 225425},
    {u"Envelope #10", 104775, 241300},
    {u"Envelope #11", 114300, 263525},
    {u"Envelope #12", 120650, 279400},
    {u"Envelope #14", 127000, 292100},
    {u"C size sheet", 431800, 558800},
    {u"D size sheet", 558800, 863600},
    {u"E size sheet", 863600, 1117600},
    {u"Envelope DL", 110000, 220000},
    {u"Envelope C5", 162000, 229000},
    {u"Envelope C3", 324000, 458000},
    {u"Envelope C4", 229000, 324000},
    {u"Envelope C6", 114000, 162000},
    {u"Envelope C65", 114000, 229000},
    {u"Envelope B4", 250000, 353000},
    {u"Envelope B5", 176000, 250000},
    {u"Envelope B6", 176000, 125000},
    {u"Envelope", 110000, 230000},
    {u"Envelope Monarch", 98425, 190500},
    {u"6 3/4 Envelope", 92075, 165100},
    {u"US Std Fanfold", 377825, 279400},
    {u"German Std Fanfold", 215900, 304800},
    {u"German Legal Fanfold", 215900, 330200},
}};

// Owns its name, unlike FORM_INFO_1W, so it can outlive the registry buffer or caller's record it
// was filled from.
struct GForm {
  DWORD flags = FORM_USER;
  std::u16string name;
  SIZEL size{};
  RECTL area{};
};

// Returns FALSE so that a caller can set the error and leave in one statement.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Each byte is widened to DWORD before the shift; as a promoted int, a top byte of 0x80 or more
// would be shifted into the sign bit.
DWORD ReadU32(const BYTE* at) {
  return static_cast<DWORD>(at[0]) | static_cast<DWORD>(at[1]) << 8 |
         static_cast<DWORD>(at[2]) << 16 | static_cast<DWORD>(at[3]) << 24;
}

// Lowest byte first whatever the machine's own order: 210000 (0x00033450) is stored as 50 34 03
// 00.
void WriteU32(BYTE* at, DWORD value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}

std::vector<BYTE> Encode(const GForm& form) {
  std::vector<BYTE> bytes(kStoredFormSize);
  // The order must match the offsets in ReadAddedForms: flags at 0, size at 4 and 8, area from 12
  // to 24. Negative area values survive the cast to DWORD and back.
  const DWORD fields[] = {form.flags,
                          static_cast<DWORD>(form.size.cx),
                          static_cast<DWORD>(form.size.cy),
                          static_cast<DWORD>(form.area.left),
                          static_cast<DWORD>(form.area.top),
                          static_cast<DWORD>(form.area.right),
                          static_cast<DWORD>(form.area.bottom)};
  for (size_t i = 0; i < 7; ++i) WriteU32(bytes.data() + 4 * i, fields[i]);
  return bytes;
}

// The added forms in the order they were added; a value that is not a
// well-formed form record is skipped.
std::vector<GForm> ReadAddedForms() {
  std::vector<GForm> forms;
  // A key that cannot be opened counts as an empty list, so the built-in forms still work before a
  // first form is added.
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFormsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return forms;
  for (DWORD index = 0;; ++index) {
    char16_t name[kMaxFormName + 1];
    // Both sizes are set anew on each round because the call overwrites them: going in they are
    // capacities, coming out the lengths of this value. The name's length excludes the terminator.
    DWORD nameSize = kMaxFormName + 1;
    BYTE data[kStoredFormSize];
    DWORD dataSize = sizeof(data);
    DWORD type = 0;
    const LSTATUS status =
        RegEnumValueW(key, index, name, &nameSize, nullptr, &type, data, &dataSize);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS || type != REG_BINARY || dataSize != kStoredFormSize) continue;
    GForm form;
    form.flags = ReadU32(data);
    form.name.assign(name, nameSize);
    form.size = {static_cast<LONG>(ReadU32(data + 4)), static_cast<LONG>(ReadU32(data + 8))};
    form.area = {static_cast<LONG>(ReadU32(data + 12)), static_cast<LONG>(ReadU32(data + 16)),
                 static_cast<LONG>(ReadU32(data + 20)), static_cast<LONG>(ReadU32(data + 24))};
    // A stored record must not pass for a built-in form, or FindAddedForm would refuse to change
    // or delete it.
    if (form.flags == FORM_BUILTIN) form.flags = FORM_USER;
    forms.push_back(std::move(form));
  }
  RegCloseKey(key);
  return forms;
}

std::vector<GForm> ReadAllForms() {
  std::vector<GForm> forms;
  for (const GBuiltInForm& builtIn : kBuiltInForms) {
    // A built-in form's imageable area is the whole sheet: Letter gets 0, 0, 215900, 279400.
    forms.push_back(GForm{
        FORM_BUILTIN, builtIn.name, {builtIn.cx, builtIn.cy}, {0, 0, builtIn.cx, builtIn.cy}});
  }
  for (GForm& added : ReadAddedForms()) forms.push_back(std::move(added));
  return forms;
}

// The first match wins, so a built-in form hides a stored one of the same name. The result points
// into `forms` and is valid only while that vector lives unchanged.
const GForm* FindForm(const std::vector<GForm>& forms, std::u16string_view name) {
  for (const GForm& form : forms) {
    if (WinSameName(form.name, name)) return &form;
  }
  return nullptr;
}

// Serves both adding and changing: setting a value that already exists replaces its data.
LSTATUS StoreForm(const GForm& form) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kFormsKey, 0, nullptr,
                                   REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  const std::vector<BYTE> bytes = Encode(form);
  status = RegSetValueExW(key, form.name.c_str(), 0, REG_BINARY, bytes.data(),
                          static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
  return status;
}

// Packs `forms` as FORM_INFO_1W records followed by their names.
size_t PackForms(const std::vector<const GForm*>& forms, BYTE* buffer) {
  // Names start behind the whole record array, so the packer is told its size up front. With a
  // null buffer the same steps only count bytes, which keeps the measured and written sizes equal.
  WinAnswerPacker packer(buffer, forms.size() * sizeof(FORM_INFO_1W));
  for (size_t i = 0; i < forms.size(); ++i) {
    FORM_INFO_1W record{};
    record.Flags = forms[i]->flags;
    record.pName = packer.Place(&forms[i]->name);
    record.Size = forms[i]->size;
    record.ImageableArea = forms[i]->area;
    // Copying from a local record means the caller's byte buffer need not be aligned for
    // FORM_INFO_1W.
    if (buffer != nullptr) std::memcpy(buffer + i * sizeof(FORM_INFO_1W), &record, sizeof(record));
  }
  return packer.Used();
}

// Only the success of the lookup matters; the key is dropped because the forms do not belong to a
// single printer.
bool CheckHandle(HANDLE printer) {
  std::u16string key;
  return WinPrinterKeyOf(printer, &key);
}

// The new form's record from the caller, checked.
BOOL ReadCallerForm(DWORD level, const BYTE* input, const FORM_INFO_1W** form) {
  if (level != 1) return Fail(ERROR_INVALID_LEVEL);
  *form = reinterpret_cast<const FORM_INFO_1W*>(input);
  // The length limit matches the name buffer in ReadAddedForms; a longer name could be stored but
  // would not be listed again. On success `*form` points into the caller's memory, not to a copy.
  if (*form == nullptr || (*form)->pName == nullptr || *(*form)->pName == u'\0' ||
      std::char_traits<char16_t>::length((*form)->pName) > kMaxFormName)
    return Fail(ERROR_INVALID_FORM_NAME);
  if ((*form)->Size.cx <= 0 || (*form)->Size.cy <= 0) return Fail(ERROR_INVALID_FORM_SIZE);
  return TRUE;
}

// The added (not built-in) form of that name, or a failure.
BOOL FindAddedForm(HANDLE printer, LPCWSTR formName, std::optional<GForm>* found) {
  if (!CheckHandle(printer)) return Fail(ERROR_INVALID_HANDLE);
  if (formName == nullptr) return Fail(ERROR_INVALID_FORM_NAME);
  // The list ends with this call, so the match is handed out as a copy.
  const std::vector<GForm> forms = ReadAllForms();
  const GForm* form = FindForm(forms, formName);
  if (form == nullptr) return Fail(ERROR_INVALID_FORM_NAME);
  if (form->flags == FORM_BUILTIN) return Fail(ERROR_INVALID_PARAMETER);
  *found = *form;
  return TRUE;
}

}  // namespace

BOOL EnumFormsW(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                DWORD* returned) {
  if (!CheckHandle(printer)) return Fail(ERROR_INVALID_HANDLE);
  if (needed == nullptr || returned == nullptr || (buffer == nullptr && size != 0))
    return Fail(ERROR_INVALID_PARAMETER);
  if (level != 1) return Fail(ERROR_INVALID_LEVEL);
  *returned = 0;
  const std::vector<GForm> forms = ReadAllForms();
  std::vector<const GForm*> all;
  // These pointers stay good because `forms` is not changed after this loop.
  for (const GForm& form : forms) all.push_back(&form);
  *needed = static_cast<DWORD>(PackForms(all, nullptr));
  // By now `*needed` is set and `*returned` is 0, so a caller may pass a null buffer with size 0
  // to learn the size, then call again.
  if (size < *needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  PackForms(all, buffer);
  *returned = static_cast<DWORD>(all.size());
  return TRUE;
}

BOOL GetFormW(HANDLE printer, LPCWSTR formName, DWORD level, BYTE* buffer, DWORD size,
              DWORD* needed) {
  if (!CheckHandle(printer)) return Fail(ERROR_INVALID_HANDLE);
  if (needed == nullptr || (buffer == nullptr && size != 0)) return Fail(ERROR_INVALID_PARAMETER);
  if (level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (formName == nullptr) return Fail(ERROR_INVALID_FORM_NAME);
  const std::vector<GForm> forms = ReadAllForms();
  const GForm* form = FindForm(forms, formName);
  // An unknown name leaves `*needed` untouched, unlike a buffer that is too small.
  if (form == nullptr) return Fail(ERROR_INVALID_FORM_NAME);
  *needed = static_cast<DWORD>(PackForms({form}, nullptr));
  if (size < *needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  PackForms({form}, buffer);
  return TRUE;
}

BOOL AddFormW(HANDLE printer, DWORD level, BYTE* form) {
  if (!CheckHandle(printer)) return Fail(ERROR_INVALID_HANDLE);
  const FORM_INFO_1W* input = nullptr;
  if (!ReadCallerForm(level, form, &input)) return FALSE;
  if (input->Flags == FORM_BUILTIN) return Fail(ERROR_INVALID_PARAMETER);
  // The list is a temporary that ends with this condition, so the found pointer may only be
  // compared with null, not kept. Built-in names count as taken too.
  if (FindForm(ReadAllForms(), input->pName) != nullptr) return Fail(ERROR_FILE_EXISTS);
  const LSTATUS status =
      StoreForm(GForm{input->Flags, input->pName, input->Size, input->ImageableArea});
  if (status != ERROR_SUCCESS) return Fail(static_cast<DWORD>(status));
  return TRUE;
}

BOOL SetFormW(HANDLE printer, LPCWSTR formName, DWORD level, BYTE* form) {
  std::optional<GForm> held;
  if (!FindAddedForm(printer, formName, &held)) return FALSE;
  const FORM_INFO_1W* input = nullptr;
  // The record must carry a valid name even though that name is not used; `formName` alone selects
  // the form.
  if (!ReadCallerForm(level, form, &input)) return FALSE;
  held->size = input->Size;
  held->area = input->ImageableArea;
  // Storing under the held name, in its stored spelling, overwrites the existing value and keeps
  // its flags.
  const LSTATUS status = StoreForm(*held);
  if (status != ERROR_SUCCESS) return Fail(static_cast<DWORD>(status));
  return TRUE;
}

BOOL DeleteFormW(HANDLE printer, LPCWSTR formName) {
  std::optional<GForm> held;
  if (!FindAddedForm(printer, formName, &held)) return FALSE;
  HKEY key = nullptr;
  // Opened rather than created, since deleting should not leave a new key behind. `status` carries
  // the failure of either the open or the delete to the single check below.
  LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFormsKey, 0, KEY_ALL_ACCESS, &key);
  if (status == ERROR_SUCCESS) {
    status = RegDeleteValueW(key, held->name.c_str());
    RegCloseKey(key);
  }
  if (status != ERROR_SUCCESS) return Fail(static_cast<DWORD>(status));
  return TRUE;
}
