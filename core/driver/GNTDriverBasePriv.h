// Helpers shared by the sources of GNTDriverBase: spooler and module look-ups
// and the small conversions of the forms code.
#pragma once

#include <cstdint>

#include "driver/GNTDriverBase.h"
#include "foundation/GObjectBase.h"
#include "rw/RWWString.h"
#include "win32/WinTypes.h"

class GMedia;

namespace GNTDriverBasePriv {

// Printer-data string naming the configuration's preset, and its "none".
inline constexpr char16_t kBaseValue[] = u"Base";
inline constexpr char16_t kNoBase[] = u"<none>";

template <typename T>
T* As(GObjectBase* object) {
  return object != nullptr && object->IsKindOf(T::kClassId) ? static_cast<T*>(object) : nullptr;
}

// The decimal text of `id` read as unsigned: the printer-data name of a
// settings sub-object.
RWWString DecimalName(int32_t id);

// Resolution (249: 323, 324) and angle (265) of a settings object; zeros for
// what it lacks.
void SettingsResolution(GObjectBase* settings, int16_t* xResolution, int16_t* yResolution,
                        int32_t* angle);

// The spooler calls of the driver object. The user interface asks the
// spooler (GetFormW, EnumFormsW, GetPrinterW, GetLastError); the graphics
// driver (ZR_KERNEL_BUILD) asks the engine on the same printer handle
// (EngGetForm, EngEnumForms, EngGetPrinter, EngGetLastError).
BOOL SpoolerGetForm(void* printer, const RWWString& name, BYTE* buffer, DWORD size, DWORD* needed);
BOOL SpoolerEnumForms(void* printer, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned);
// Level 2.
BOOL SpoolerGetPrinter(void* printer, BYTE* buffer, DWORD size, DWORD* needed);
DWORD SpoolerLastError();

// value * numerator / denominator rounded half away from zero; -1 for a zero
// denominator (the Win32 rule; the graphics driver asks the engine).
int32_t MulDiv(int32_t value, int32_t numerator, int32_t denominator);
// A length in dots at `dpi` in thousandths of a millimetre.
inline int32_t DotsToMicrons(int32_t dots, int32_t dpi) { return MulDiv(dots, 25400, dpi); }
// The medium's size in thousandths of a millimetre at its own resolution.
void MediumSizeInMicrons(const GMedia& medium, int32_t* width, int32_t* height);

// True when the spooler's level-2 information of the printer names a server.
bool PrinterHasServer(void* printer);
// The directory (through its last backslash) of the module the services
// object names; empty when the path is unknown or has no backslash, and
// always in the graphics driver, which never loads files beside it.
RWWString ModuleDirectory();
// The module's path with its file name replaced by `fileName`, or `fileName`
// alone when the path is unknown or has no backslash.
RWWString BesideModule(const RWWString& fileName);

}  // namespace GNTDriverBasePriv
