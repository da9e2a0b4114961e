// The spooler's forms: public paper codes, device paper values, custom forms
// and the media that match them.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GConfiguration.h"
#include "device/GCustomMediaSize.h"
#include "device/GCustomSizeMedia.h"
#include "device/GFormToTrayDatabase.h"
#include "device/GMedia.h"
#include "device/GMediaPool.h"
#include "device/GResourceMapping.h"
#include "driver/GNTDriverBase.h"
#include "driver/GNTDriverBasePriv.h"
#include "foundation/GCountedPtr.h"
#include "foundation/GStringConversion.h"
#include "win32/WinErrors.h"
#include "win32/WinSpooler.h"

using GNTDriverBasePriv::As;
using GNTDriverBasePriv::DotsToMicrons;

namespace {

// The angle is not normalised: 90 and 270 count, 450 or -90 do not.
bool IsQuarterTurn(int32_t angle) { return angle == 90 || angle == 270; }

// Copies the values out of the spooler's buffer, which the callers release on return, so a GNTForm
// must not depend on it. A null name becomes an empty one.
GNTForm FormFrom(const FORM_INFO_1W& info) {
  GNTForm form;
  form.flags = info.Flags;
  form.name = RWWString(info.pName != nullptr ? info.pName : u"");
  form.width = info.Size.cx;
  form.height = info.Size.cy;
  form.left = info.ImageableArea.left;
  form.top = info.ImageableArea.top;
  form.right = info.ImageableArea.right;
  form.bottom = info.ImageableArea.bottom;
  return form;
}

// A first call that succeeds or reports a short buffer, with a size.
bool SizeQueryAnswered(BOOL result, DWORD needed) {
  // The last error is read only when the call did not succeed, so this must follow the size query
  // directly. A needed size of 0 counts as no answer, which makes EnumForms answer false for a
  // printer without forms.
  return (result == TRUE ||
          GNTDriverBasePriv::SpoolerLastError() == static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER)) &&
         needed > 0;
}

// The direct children of `list`, in order.
std::vector<GObjectBase*> ChildrenOf(GObjectBase* list) {
  // The result is a snapshot, so a caller may remove entries from `list` while walking it, as
  // AddCustomForm does.
  std::vector<GObjectBase*> children;
  if (list == nullptr) return children;
  std::unique_ptr<GIteratorBase> iterator(list->CreateIterator());
  while (iterator != nullptr && iterator->Advance()) {
    if (GObjectBase* child = iterator->Current()) children.push_back(child);
  }
  return children;
}

// A custom size for the form at `position`: index 0x4000 + position, the
// form's name narrowed, thousandths of a millimetre, the shorter side first.
GCustomMediaSize* CustomSizeForForm(const GNTForm& form, int32_t index) {
  RWCString name;
  WideToNarrow(form.name, name);
  // A form of 297000 by 210000 becomes a custom size of 210000 by 297000, whichever way round the
  // spooler holds it.
  const auto shorter = static_cast<uint32_t>(std::min(form.width, form.height));
  const auto longer = static_cast<uint32_t>(std::max(form.width, form.height));
  return new (std::nothrow) GCustomMediaSize(static_cast<int16_t>(index), name,
                                             GCustomMediaSize::kUnitMicrometre, shorter, longer, 0);
}

#if !ZR_KERNEL_BUILD
// The spooler's record for a form of that name, size and flags; the
// imageable area is the whole form.
FORM_INFO_1W FormRecord(const RWWString& name, uint32_t flags, int32_t width, int32_t height) {
  // The record borrows the name's characters, so `name` must outlive the spooler call. The cast is
  // needed because the structure declares a writable pointer.
  FORM_INFO_1W record{};
  record.Flags = flags;
  record.pName = const_cast<LPWSTR>(name.data());
  record.Size = {width, height};
  record.ImageableArea = {0, 0, width, height};
  return record;
}
#endif

// Carries the form in and the match out through the enumeration's user pointer, since a callback
// passed as a plain function pointer cannot capture anything.
struct GMatchSearch {
  const GNTForm* form;
  GMedia* found;
};

}  // namespace

// --- Spooler access -----------------------------------------------------------

bool GNTDriverBase::EnumForms(GNTFormList* forms) {
  // Cleared before anything can fail, so that no caller sees forms of an earlier call after a
  // false answer.
  forms->clear();
  HANDLE printer = GetPrinterHandle();
  DWORD needed = 0;
  DWORD returned = 0;
  // The first call only asks for the size, the second fills the buffer. If the list grows in
  // between, the second call fails and the answer is false.
  const BOOL sized = GNTDriverBasePriv::SpoolerEnumForms(printer, nullptr, 0, &needed, &returned);
  if (!SizeQueryAnswered(sized, needed)) return false;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
  if (buffer == nullptr || GNTDriverBasePriv::SpoolerEnumForms(printer, buffer.get(), needed,
                                                               &needed, &returned) != TRUE)
    return false;
  // The record count must fit the byte count before the array is walked: with records of 40 bytes,
  // 400 bytes allow at most 10.
  if (static_cast<size_t>(returned) > needed / sizeof(FORM_INFO_1W)) return false;
  const auto* records = reinterpret_cast<const FORM_INFO_1W*>(buffer.get());
  for (DWORD i = 0; i < returned; ++i) forms->push_back(FormFrom(records[i]));
  return true;
}

bool GNTDriverBase::GetForm(const RWWString& name, GNTForm* form) {
  HANDLE printer = GetPrinterHandle();
  DWORD needed = 0;
  const BOOL sized = GNTDriverBasePriv::SpoolerGetForm(printer, name, nullptr, 0, &needed);
  // An unknown name ends here, since its error is not the short-buffer one. AddOrUpdateForm takes
  // this false answer to mean that the name is free.
  if (!SizeQueryAnswered(sized, needed)) return false;
  // The buffer is read as one whole record below, so a smaller size is refused; `form` stays
  // untouched on each failure.
  if (needed < sizeof(FORM_INFO_1W)) return false;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
  if (buffer == nullptr ||
      GNTDriverBasePriv::SpoolerGetForm(printer, name, buffer.get(), needed, &needed) != TRUE)
    return false;
  *form = FormFrom(*reinterpret_cast<const FORM_INFO_1W*>(buffer.get()));
  return true;
}

int32_t GNTDriverBase::AddOrUpdateForm(const GCustomMediaSize& size, uint32_t flags,
                                       int32_t update) {
#if ZR_KERNEL_BUILD
  // The engine offers a driver no way to change the spooler's forms.
  static_cast<void>(size);
  static_cast<void>(flags);
  static_cast<void>(update);
  return 0;
#else
  RWWString name;
  NarrowToWide(size.GetName(), name);
  GCustomSizePair microns;
  // Micrometres are the spooler's own unit, thousandths of a millimetre, so the numbers go into
  // the record unchanged.
  size.GetSizeInUnit(&microns, GCustomMediaSize::kUnitMicrometre);
  const auto width = static_cast<int32_t>(microns.width);
  const auto height = static_cast<int32_t>(microns.height);
  GNTForm existing;
  if (GetForm(name, &existing)) {
    // An existing form is changed only with `update` 1 and never when it is built in; otherwise
    // the answer is 0 and the spooler keeps what it has.
    if (update != 1 || existing.IsBuiltIn()) return 0;
    // A resized form keeps its own flags; the `flags` argument counts only for a new form.
    FORM_INFO_1W record = FormRecord(name, existing.flags, width, height);
    return SetFormW(GetPrinterHandle(), name.data(), 1, reinterpret_cast<BYTE*>(&record));
  }
  FORM_INFO_1W record = FormRecord(name, flags, width, height);
  return AddFormW(GetPrinterHandle(), 1, reinterpret_cast<BYTE*>(&record));
#endif
}

int32_t GNTDriverBase::AddOrUpdateFormFromMedium(const GMedia& medium, const RWWString& name,
                                                 int32_t update) {
#if ZR_KERNEL_BUILD
  static_cast<void>(medium);
  static_cast<void>(name);
  static_cast<void>(update);
  return 0;
#else
  int32_t width = 0;
  int32_t height = 0;
  // The dots are converted at the medium's own resolution, so no resolution argument is needed;
  // from here on the rules are those of AddOrUpdateForm.
  GNTDriverBasePriv::MediumSizeInMicrons(medium, &width, &height);
  GNTForm existing;
  if (GetForm(name, &existing)) {
    if (update != 1 || existing.IsBuiltIn()) return 0;
    FORM_INFO_1W record = FormRecord(name, existing.flags, width, height);
    return SetFormW(GetPrinterHandle(), name.data(), 1, reinterpret_cast<BYTE*>(&record));
  }
  FORM_INFO_1W record = FormRecord(name, GNTForm::kPrinterForm, width, height);
  return AddFormW(GetPrinterHandle(), 1, reinterpret_cast<BYTE*>(&record));
#endif
}

// --- Queries --------------------------------------------------------------------

int32_t GNTDriverBase::IsFormPrintable(const GNTForm& form, int16_t xResolution,
                                       int16_t yResolution, int32_t angle) {
  GMediaPool* pool = GetMediaPool();
  if (pool == nullptr) return 0;
  const auto x = static_cast<uint16_t>(xResolution);
  const auto y = static_cast<uint16_t>(yResolution);
  const int32_t listed = pool->ListedOrientation(angle, GetDeviceConfiguration());
  // Two special media in the pool hold the limits for custom sizes. They are looked up at the
  // wanted resolution and orientation, and without either one no form counts as printable.
  const GMedia* smallest = pool->FindMedia(AttributeId::kSmallestCustomPaperId, listed, x, y);
  const GMedia* largest = pool->FindMedia(AttributeId::kLargestCustomPaperId, listed, x, y);
  if (smallest == nullptr || largest == nullptr) return 0;
  // The limits are in dots and the forms in thousandths of a millimetre. For example, 2550 dots at
  // 300 dpi are 8.5 inches, or 215900.
  int32_t minWidth = DotsToMicrons(smallest->GetSize().GetX(), xResolution);
  int32_t minHeight = DotsToMicrons(smallest->GetSize().GetY(), yResolution);
  int32_t maxWidth = DotsToMicrons(largest->GetSize().GetX(), xResolution);
  int32_t maxHeight = DotsToMicrons(largest->GetSize().GetY(), yResolution);
  // Forms are described upright, while the limits were looked up for a turned page. Limits of
  // 355600 by 215900 at 90 degrees are therefore compared as 215900 by 355600.
  if (IsQuarterTurn(angle)) {
    std::swap(minWidth, minHeight);
    std::swap(maxWidth, maxHeight);
  }
  // Both limits are inclusive, and kFormTolerance plays no part here: a form one unit too wide is
  // refused.
  return minWidth <= form.width && form.width <= maxWidth && minHeight <= form.height &&
                 form.height <= maxHeight
             ? 1
             : 0;
}

int32_t GNTDriverBase::IsFormUsable(const GNTFormList& forms, size_t position, int16_t xResolution,
                                    int16_t yResolution, int32_t angle) {
  if (position >= forms.size()) return 0;
  // Read from printer data on each call. `database` points into this object, so `options` must
  // live until the last line of the method.
  std::unique_ptr<GAttributeComposite> options(LoadSettingsObject(AttributeId::kInstalledOptions));
  const GFormToTrayDatabase* database =
      options != nullptr ? As<GFormToTrayDatabase>(options->FindById(AttributeId::kFormToTray))
                         : nullptr;
  const bool assignments = database != nullptr && database->HasAssignments() != 0;

  const GNTForm& form = forms[position];
  int16_t deviceValue = 0;
  // A built-in form needs a resource mapping and is not measured against the custom-size limits.
  // The mapping is found by public code, which is the position plus one.
  if (form.IsBuiltIn()) {
    GResourceMappingList* mappings = GetResourceMappings();
    const GResourceMapping* mapping =
        mappings != nullptr ? mappings->FindByPublicId(static_cast<uint16_t>(position + 1))
                            : nullptr;
    if (mapping == nullptr) return 0;
    deviceValue = mapping->GetDeviceId();
  } else {
    if (IsFormPrintable(form, xResolution, yResolution, angle) == 0) return 0;
    // The form at position 5 gets the device value 0x4005, the same value that AddCustomForms and
    // EnumeratePapersFiltered give it.
    deviceValue = static_cast<int16_t>(kFirstFormValue + static_cast<int32_t>(position));
  }
  // `assignments` is true only with a database, so the short-circuit also keeps a null database
  // from being used.
  return !assignments || database->IsFormAssigned(deviceValue) != 0 ? 1 : 0;
}

int32_t GNTDriverBase::GetFormSupport(const GNTForm& form, int16_t xResolution, int16_t yResolution,
                                      int32_t angle) {
  // The match is tried first, so a form that both matches a medium and lies within the custom
  // limits answers 1, not 2.
  if (FindMatchingMedium(form, xResolution, yResolution, angle) != nullptr) return 1;
  return IsFormPrintable(form, xResolution, yResolution, angle) != 0 ? 2 : 0;
}

int32_t GNTDriverBase::GetFormSupportNow(const GNTForm& form) {
  int16_t x = 0;
  int16_t y = 0;
  int32_t angle = 0;
  GetCurrentResolution(&x, &y, &angle);
  return GetFormSupport(form, x, y, angle);
}

int32_t GNTDriverBase::IsFormPrintableNow(const GNTForm& form) {
  int16_t x = 0;
  int16_t y = 0;
  int32_t angle = 0;
  GetCurrentResolution(&x, &y, &angle);
  return IsFormPrintable(form, x, y, angle);
}

int32_t GNTDriverBase::GetFormSupportByName(const RWWString& name) {
  GNTForm form;
  // A form that cannot be read gives the same 0 as one that is known but not supported.
  return GetForm(name, &form) ? GetFormSupportNow(form) : 0;
}

int32_t GNTDriverBase::IsFormPrintableByName(const RWWString& name) {
  GNTForm form;
  return GetForm(name, &form) ? IsFormPrintableNow(form) : 0;
}

int32_t GNTDriverBase::MediumMatchesForm(const GNTForm& form, const GMedia& medium,
                                         int32_t tolerance) {
  int32_t width = 0;
  int32_t height = 0;
  GNTDriverBasePriv::MediumSizeInMicrons(medium, &width, &height);
  // A turned medium is measured as it lies, so its sides are exchanged before the comparison:
  // 297000 by 210000 at 90 degrees is compared as 210000 by 297000.
  if (IsQuarterTurn(medium.GetOrientation())) std::swap(width, height);
  // Each side is tested on its own. With a tolerance of 100, a width of 210080 matches a form of
  // 210000, and 210101 does not.
  return std::abs(width - form.width) <= tolerance && std::abs(height - form.height) <= tolerance
             ? 1
             : 0;
}

int32_t GNTDriverBase::CustomSizeMatchesForm(const GNTForm& form, const GCustomMediaSize& size,
                                             int32_t tolerance) {
  GCustomSizePair microns;
  size.GetSizeInUnit(&microns, GCustomMediaSize::kUnitMicrometre);
  // Widened to 64 bits so that the differences below can be negative and cannot overflow. The
  // sides are compared as given, without a turn.
  const int64_t width = microns.width;
  const int64_t height = microns.height;
  return std::llabs(width - form.width) <= tolerance &&
                 std::llabs(height - form.height) <= tolerance
             ? 1
             : 0;
}

GMedia* GNTDriverBase::FindMatchingMedium(const GNTForm& form, int16_t xResolution,
                                          int16_t yResolution, int32_t angle) {
  const GMediaCallback matches = [](GMedia* medium, GResourceMapping*, uint32_t, void* user,
                                    int32_t* selected) -> int32_t {
    auto* search = static_cast<GMatchSearch*>(user);
    // Returning 1 asks for the next medium and 0 ends the search, so the first match wins; a null
    // medium is passed over.
    if (medium == nullptr || MediumMatchesForm(*search->form, *medium, kFormTolerance) == 0)
      return 1;
    search->found = medium;
    *selected = 1;
    return 0;
  };
  GMatchSearch search{&form, nullptr};
  EnumerateMatchingMedia(matches, &search, angle, static_cast<uint16_t>(xResolution),
                         static_cast<uint16_t>(yResolution), 0, nullptr);
  return search.found;
}

GMedia* GNTDriverBase::MediumForFormIndex(uint16_t code, int16_t xResolution, int16_t yResolution,
                                          int32_t angle) {
  GNTFormList forms;
  // Code 0 is refused before the spooler is asked, and a code past the end before the list is
  // indexed. Code 6 is forms[5].
  if (code == 0 || !EnumForms(&forms) || code > forms.size()) return nullptr;
  const GNTForm& form = forms[code - 1];
  // The pool keeps its medium, so the caller gets a copy that it can delete.
  if (const GMedia* medium = FindMatchingMedium(form, xResolution, yResolution, angle))
    return new (std::nothrow) GMedia(*medium);
  // When no medium matches, one is made from the form's dimensions. The custom size is only a
  // means to that end and is freed on return.
  std::unique_ptr<GCustomMediaSize> size(CustomSizeForForm(form, kFirstFormValue));
  if (size == nullptr) return nullptr;
  return MakeMediaForCustomSize(*size, GetDeviceConfiguration(), static_cast<uint16_t>(xResolution),
                                static_cast<uint16_t>(yResolution), angle);
}

GMedia* GNTDriverBase::MediumForPaper(int32_t deviceValue, int16_t xResolution, int16_t yResolution,
                                      int32_t angle) {
  if (deviceValue >= kFirstFormValue) {
    // Turns the device value back into a 1-based code: 0x4000 gives 1 and 0x4005 gives 6.
    const int32_t code = deviceValue - (kFirstFormValue - 1);
    // The code is narrowed to 16 bits next; without this test 0x13FFF would give 0x10000 and wrap
    // to 0.
    if (code > 0xFFFF) return nullptr;
    return MediumForFormIndex(static_cast<uint16_t>(code), xResolution, yResolution, angle);
  }
  GMediaPool* pool = GetMediaPool();
  const GMedia* medium =
      pool != nullptr
          ? pool->FindMedia(static_cast<int16_t>(deviceValue),
                            pool->ListedOrientation(angle, GetDeviceConfiguration()),
                            static_cast<uint16_t>(xResolution), static_cast<uint16_t>(yResolution))
          : nullptr;
  return medium != nullptr ? new (std::nothrow) GMedia(*medium) : nullptr;
}

// --- Custom forms -----------------------------------------------------------------

int32_t GNTDriverBase::AddCustomForm(GCustomMediaSize* size, GObjectBase* list) {
  if (size == nullptr) return 0;
  // Update is 1, so a form of the same name that is not built in is resized rather than refused.
  // Flags 0 apply when the form is new.
  const int32_t added = AddOrUpdateForm(*size, 0, 1);
  if (added != 1) return added;

  RWWString name;
  NarrowToWide(size->GetName(), name);
  GNTFormList forms;
  // The list is read again after the change, because the position of the new form, and with it the
  // index of `size`, is known only from the spooler's order.
  EnumForms(&forms);
  // The last form of that name is the one just added or updated.
  size_t position = forms.size();
  while (position > 0 && !(forms[position - 1].name == name)) --position;
  if (position == 0) return 1;
  // Here `position` is one past the match: a form found as the sixth entry has index 5 and gives
  // `size` the index 0x4005.
  const size_t index = position - 1;
  size->SetIndex(static_cast<int16_t>(kFirstFormValue + static_cast<int32_t>(index)));
  if (index == 0 || list == nullptr) return 1;
  for (GObjectBase* entry : ChildrenOf(list)) {
    const auto* held = As<GCustomMediaSize>(entry);
    if (held == nullptr || !(held->GetName() == size->GetName())) continue;
    // `size` is in the list already; going on would delete it and then add it again.
    if (entry == size) return 1;
    // The older entry of that name is removed and freed before the new one is added, so the list
    // does not hold both.
    delete list->RemoveChild(entry);
    break;
  }
  list->AddChild(size);
  return 1;
}

int32_t GNTDriverBase::DeleteCustomForm(GCustomMediaSize* size, GObjectBase* list,
                                        GAttributeBase* settings) {
  if (size == nullptr) return 0;
#if ZR_KERNEL_BUILD
  static_cast<void>(list);
  static_cast<void>(settings);
  return 0;
#else
  RWWString name;
  NarrowToWide(size->GetName(), name);
  // When the spooler refuses, nothing has been touched: `list` and `size` are as before.
  if (DeleteFormW(GetPrinterHandle(), name.data()) != TRUE) return 0;
  if (list != nullptr) {
    // The list is rebuilt whole because the indexes depend on positions: when the form at position
    // 5 goes, the one that was 0x4006 becomes 0x4005. `size` may be one of the entries cleared
    // here, so it must not be used from this point on.
    list->Clear();
    int16_t x = 0;
    int16_t y = 0;
    int32_t angle = 0;
    GNTDriverBasePriv::SettingsResolution(settings, &x, &y, &angle);
    AddCustomForms(list, x, y, angle);
  }
  return 1;
#endif
}

int32_t GNTDriverBase::RebuildCustomForms(GAttributeBase* settings) {
  GObjectBase* list =
      settings != nullptr ? settings->FindById(AttributeId::kCustomMediaSizes) : nullptr;
  // The list is not created when the settings have none; the answer is then 0, as when no form
  // qualifies.
  if (list == nullptr) return 0;
  // Cleared before the spooler is asked, so an unreadable form list leaves it empty rather than
  // outdated.
  list->Clear();
  int16_t x = 0;
  int16_t y = 0;
  int32_t angle = 0;
  GNTDriverBasePriv::SettingsResolution(settings, &x, &y, &angle);
  return AddCustomForms(list, x, y, angle);
}

int32_t GNTDriverBase::AddCustomForms(GObjectBase* list, int16_t xResolution, int16_t yResolution,
                                      int32_t angle) {
  if (list == nullptr) return 0;
  GNTFormList forms;
  if (!EnumForms(&forms)) return 0;
  int32_t added = 0;
  for (size_t i = 0; i < forms.size(); ++i) {
    // Skipped forms still advance `i`, so the index follows the spooler's position and not the
    // count: if the first three forms are built in, the next one gets 0x4003.
    if (forms[i].IsBuiltIn() || IsFormPrintable(forms[i], xResolution, yResolution, angle) == 0)
      continue;
    GCustomMediaSize* size = CustomSizeForForm(forms[i], kFirstFormValue + static_cast<int32_t>(i));
    // Sizes added before a failed allocation stay in the list and are counted in the answer.
    if (size == nullptr) break;
    list->AddChild(size);
    ++added;
  }
  return added;
}

// --- Paper enumerations -----------------------------------------------------------

int32_t GNTDriverBase::EnumeratePapers(GPaperCallback callback, void* user,
                                       GAttributeBase* settings) {
  return EnumeratePapersFiltered(callback, user, settings, false);
}

int32_t GNTDriverBase::EnumerateAssignedPapers(GPaperCallback callback, void* user,
                                               GAttributeBase* settings) {
  return EnumeratePapersFiltered(callback, user, settings, true);
}

// Walks the forms once in spooler order, gives each its device value as IsFormUsable does, and
// reports those that pass. The form-to-tray database comes from the settings passed in, not from
// printer data.
int32_t GNTDriverBase::EnumeratePapersFiltered(GPaperCallback callback, void* user,
                                               GAttributeBase* settings, bool assignedOnly) {
  GNTFormList forms;
  if (callback == nullptr || !EnumForms(&forms)) return 0;
  int16_t x = 0;
  int16_t y = 0;
  int32_t angle = 0;
  GNTDriverBasePriv::SettingsResolution(settings, &x, &y, &angle);
  const GFormToTrayDatabase* database = nullptr;
  if (assignedOnly && settings != nullptr) {
    database = As<GFormToTrayDatabase>(settings->FindById(AttributeId::kFormToTray));
    // An empty database is treated as none, so the loop needs only the null test and reports the
    // forms unfiltered.
    if (database != nullptr && database->HasAssignments() == 0) database = nullptr;
  }
  GResourceMappingList* mappings = GetResourceMappings();

  uint32_t reported = 0;
  for (size_t i = 0; i < forms.size(); ++i) {
    int32_t deviceValue = 0;
    if (forms[i].IsBuiltIn()) {
      const GResourceMapping* mapping =
          mappings != nullptr ? mappings->FindByPublicId(static_cast<uint16_t>(i + 1)) : nullptr;
      // A mapping with public ID 0 is treated like a missing one, and the form is left out.
      if (mapping == nullptr || mapping->GetPublicId() == 0) continue;
      deviceValue = mapping->GetDeviceId();
    } else {
      if (IsFormPrintable(forms[i], x, y, angle) == 0) continue;
      deviceValue = kFirstFormValue + static_cast<int32_t>(i);
    }
    if (database != nullptr && database->IsFormAssigned(static_cast<int16_t>(deviceValue)) == 0)
      continue;
    // Counts reports, not positions: if only the forms at positions 0 and 2 pass, they are
    // numbered 1 and 2. The count rises before the call, so a paper at which the callback stops is
    // included in the answer.
    ++reported;
    if (callback(reported, deviceValue, forms[i].name, user) != 1) break;
  }
  return static_cast<int32_t>(reported);
}

namespace {

// Holds the caller's callback and value for ReportAsForm. It lives on the stack of
// EnumerateAsForms and is valid only during the enumeration.
struct GFormAdapter {
  GDriverContextBase::GFormCallback callback;
  void* user;
};

int32_t ReportAsForm(uint32_t number, int32_t deviceValue, const RWWString& name, void* user) {
  auto* adapter = static_cast<GFormAdapter*>(user);
  // The mapping and the narrowed name exist only for this call, so the callback must copy what it
  // wants to keep.
  GResourceMapping mapping(0, static_cast<uint16_t>(number), static_cast<int16_t>(deviceValue));
  RWCString narrow;
  WideToNarrow(name, narrow);
  // What the callback stores here is dropped; its return value alone decides whether the
  // enumeration goes on.
  int32_t selected = 0;
  return adapter->callback(&mapping, number - 1, adapter->user, &selected, narrow.data());
}

}  // namespace

int32_t GNTDriverBase::EnumerateAsForms(GFormCallback callback, void* user,
                                        GAttributeBase* settings, bool assignedOnly) {
  // Tested here because EnumeratePapersFiltered gets the address of ReportAsForm, which is never
  // null, and so cannot notice a missing callback.
  if (callback == nullptr) return 0;
  GFormAdapter adapter{callback, user};
  return EnumeratePapersFiltered(&ReportAsForm, &adapter, settings, assignedOnly);
}

int32_t GNTDriverBase::EnumerateTrayForms(GFormCallback callback, void* user,
                                          GAttributeBase* settings) {
  return EnumerateAsForms(callback, user, settings, true);
}

int32_t GNTDriverBase::EnumeratePaperForms(GFormCallback callback, void* user,
                                           GAttributeBase* settings) {
  return EnumerateAsForms(callback, user, settings, false);
}

// --- Driver-context answers ---------------------------------------------------------

int32_t GNTDriverBase::IsMediaAvailable(int32_t orientation, uint16_t xResolution,
                                        uint16_t yResolution, uint16_t paperCode) {
  GNTFormList forms;
  if (paperCode == 0 || !EnumForms(&forms) || paperCode > forms.size()) return 0;
  // The size limits decide for built-in forms too, unlike in IsFormUsable, where a mapping is
  // enough for them.
  return IsFormPrintable(forms[paperCode - 1], static_cast<int16_t>(xResolution),
                         static_cast<int16_t>(yResolution), orientation);
}

int32_t GNTDriverBase::PublicToDeviceCode(uint16_t publicCode, int16_t* deviceValue) {
  if (deviceValue == nullptr) return 0;
  GNTFormList forms;
  if (publicCode == 0 || !EnumForms(&forms) || publicCode > forms.size()) return 0;
  // Built-in forms have their device values in the resource mappings, which the base class looks
  // up; the arithmetic below holds only for other forms.
  if (forms[publicCode - 1].IsBuiltIn())
    return GDriverContextBase::PublicToDeviceCode(publicCode, deviceValue);
  // A form that cannot be printed at the record's resolution and angle has no device value, and
  // the output is left alone. Otherwise code 6 gives 0x4005.
  if (IsFormPrintableNow(forms[publicCode - 1]) == 0) return 0;
  *deviceValue = static_cast<int16_t>(publicCode + (kFirstFormValue - 1));
  return 1;
}

int32_t GNTDriverBase::DeviceToPublicCode(int16_t deviceValue, uint16_t* publicCode) {
  if (publicCode == nullptr) return 0;
  // The reverse is arithmetic alone, 0x4005 giving 6, and does not check that such a form exists;
  // MediumForFormIndex compares the code with the list later.
  if (deviceValue >= kFirstFormValue) {
    *publicCode = static_cast<uint16_t>(deviceValue - (kFirstFormValue - 1));
    return 1;
  }
  uint16_t mapped = 0;
  // A mapped code of 0 counts as no mapping, and the search goes on by size.
  if (GDriverContextBase::DeviceToPublicCode(deviceValue, &mapped) != 0 && mapped != 0) {
    *publicCode = mapped;
    return 1;
  }
  int16_t x = 0;
  int16_t y = 0;
  int32_t angle = 0;
  GetCurrentResolution(&x, &y, &angle);
  GMediaPool* pool = GetMediaPool();
  // Last resort: take the pool's medium for this value and look for a form of its size. The
  // record's resolution and angle choose the medium.
  const GMedia* medium =
      pool != nullptr
          ? pool->FindMedia(deviceValue, pool->ListedOrientation(angle, GetDeviceConfiguration()),
                            static_cast<uint16_t>(x), static_cast<uint16_t>(y))
          : nullptr;
  GNTFormList forms;
  if (medium == nullptr || !EnumForms(&forms)) return 0;
  for (size_t i = 0; i < forms.size(); ++i) {
    // Built-in forms are passed over here, as their values go through the mappings above. The
    // first other form within the tolerance gives the code.
    if (!forms[i].IsBuiltIn() && MediumMatchesForm(forms[i], *medium, kFormTolerance) != 0) {
      *publicCode = static_cast<uint16_t>(i + 1);
      return 1;
    }
  }
  return 0;
}

int32_t GNTDriverBase::AddCustomMediaSize(GCustomMediaSize* size, GObjectBase* list) {
  return AddCustomForm(size, list);
}

int32_t GNTDriverBase::RemoveCustomMediaSize(GCustomMediaSize* size, GObjectBase* list) {
  if (size == nullptr) return 0;
  const std::vector<GObjectBase*> children = ChildrenOf(list);
  // Must be found out before the deletion, which may free `size`. Afterwards the pointer may be
  // followed only when the list did not hold it, hence the order of the tests below.
  const bool held = std::find(children.begin(), children.end(), size) != children.end();
  const int32_t result = DeleteCustomForm(size, list, GetJobSettings());
  // A size the list held went with the rebuild (or stays in the list).
  if (!held && size->References() == 0) delete size;
  return result;
}

int32_t GNTDriverBase::FindInValueList(GAttributeBase* settings, int32_t deviceValue, int32_t angle,
                                       int16_t xResolution, int16_t yResolution) {
  uint16_t code = 0;
  // A paper with a public code is checked through the medium of its form: 0x4005 gives code 6, and
  // the paper ID of the sixth form's medium is what is looked up.
  if (DeviceToPublicCode(static_cast<int16_t>(deviceValue), &code) != 0) {
    std::unique_ptr<GMedia> medium(MediumForFormIndex(code, xResolution, yResolution, angle));
    if (medium == nullptr) return 0;
    // The base class is named explicitly: IsPaperCodeSupported of this class calls
    // FindInValueList, so an unqualified call would recurse without end.
    return GDriverContextBase::IsPaperCodeSupported(
        settings, static_cast<uint16_t>(medium->GetPaperId()), angle, xResolution, yResolution);
  }
  // A value without a public code is checked as it stands.
  return GDriverContextBase::IsPaperCodeSupported(settings, static_cast<uint32_t>(deviceValue),
                                                  angle, xResolution, yResolution);
}

int32_t GNTDriverBase::IsPaperCodeSupported(GAttributeBase* settings, uint32_t paperCode,
                                            int32_t orientation, int16_t xResolution,
                                            int16_t yResolution) {
  return FindInValueList(settings, static_cast<int32_t>(paperCode), orientation, xResolution,
                         yResolution);
}
