/*
 * Translates between the stored media type name, its numeric code and the text shown to the user,
 * and presents the result in a combo box. A user's choice runs from OnMessage through Store to
 * SetMediaType, which writes the name and then brings an automatic colour mode up to date. In the
 * other direction Show refills the list and selects the entry whose text equals GetCurrentName, so
 * the list and that method must take their texts from the same sources. User-defined types are
 * read through a cursor that RestartUserTypes has to reset before NextUserType is called.
 */
#include "uiext/paper/GMediaType.h"

#include "device/GAttributeIds.h"
#include "device/GFormToTrayDatabase.h"
#include "device/GStringAttribute.h"
#include "foundation/GStringConversion.h"
#include "uiext/framework/GDisplayTextPriv.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GSettingsPriv.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/framework/GUiStateIds.h"
#include "uiext/paper/GTrayMedia.h"
#include "uiext/quality/GColorMode.h"

using uiext_detail::As;
using uiext_detail::ChildrenOf;
using uiext_detail::LoadLimitedString;

namespace {

constexpr int16_t kRough = 11112;

// Built-in types with a text of their own ("Rough" among them, though it is
// never offered).
bool HasBuiltInText(int16_t code) {
  // FillList stops at 11111, one short of kRough, so a stored Rough still gets its display text
  // here although the list has no entry for it.
  return (code >= kNoMediaType && code <= kRough) || (code >= 11119 && code <= 11123);
}

constexpr size_t kMaxNoteLength = 128;

}  // namespace

GMediaTypeAdapter::GMediaTypeAdapter(GSettingsDocument* document) : GSettingAdapterBase(document) {}

bool GMediaTypeAdapter::EditsOtherPages() {
  int otherPages = 0;
  document_->GetStatusSettings().GetValue(UiStateId::kEditingOtherPages, otherPages);
  return otherPages != 0;
}

int16_t GMediaTypeAdapter::CodeOf(int32_t id) {
  // SetMediaType uses this for the pages it does not write, to learn which type they currently
  // hold.
  RWCString name;
  document_->GetSettings().GetNarrowString(id, name);
  return MediaTypeCode(document_, name);
}

bool GMediaTypeAdapter::HasTrayAssignments() {
  // The lookup asks for this class id, which is what the static_cast relies on. Without a database
  // there are no assignments, and FillList then offers the types unfiltered.
  auto* database = static_cast<GFormToTrayDatabase*>(document_->GetSettings().FindOfClass(
      AttributeId::kFormToTray, static_cast<uint16_t>(GFormToTrayDatabase::kClassId)));
  return database != nullptr && database->HasAssignments() != 0;
}

bool GMediaTypeAdapter::IsAssignedToTray(int16_t code) {
  GSettingsAccess settings = document_->GetSettings();
  auto* database = static_cast<GFormToTrayDatabase*>(settings.FindOfClass(
      AttributeId::kFormToTray, static_cast<uint16_t>(GFormToTrayDatabase::kClassId)));
  if (database == nullptr) return false;
  int outputPaperOn = 0;
  int paper = 0;
  settings.GetValue(AttributeId::kFitToSize, outputPaperOn);
  settings.GetValue(outputPaperOn != 0 ? AttributeId::kFitPaperSize : AttributeId::kPaperSize,
                    paper);
  return database->IsFormAssignedWithMedia(static_cast<int16_t>(paper), code) != 0;
}

void GMediaTypeAdapter::RestartUserTypes() {
  // The names are copied and the cursor goes back to the start. Children that are not string
  // attributes are skipped and take no position, which matters because FillList derives a type's
  // code from its position: the third string child gets kFirstUserMediaType + 2.
  userTypes_.clear();
  nextUserType_ = 0;
  for (GObjectBase* child : ChildrenOf(document_->GetSetting701())) {
    auto* name = As<GStringAttribute>(child);
    if (name == nullptr) continue;
    RWWString wide;
    NarrowToWide(name->GetValue(), wide);
    userTypes_.push_back(wide);
  }
}

bool GMediaTypeAdapter::NextUserType(RWWString& name) {
  // At the end of the names the caller's string is left as it was.
  if (nextUserType_ >= userTypes_.size()) return false;
  name = userTypes_[nextUserType_++];
  return true;
}

RWWString GMediaTypeAdapter::GetCurrentName() {
  RWCString stored;
  document_->GetSettings().GetNarrowString(
      EditsOtherPages() ? AttributeId::kOtherPagesMediaTypeName : AttributeId::kMediaTypeName,
      stored);
  const int16_t code = MediaTypeCode(document_, stored);
  RWWString name;
  // A built-in code is also the id of its display string. Other names are widened unchanged, just
  // as RestartUserTypes does it, so that the result equals the text of the list entry.
  if (HasBuiltInText(code)) {
    LoadDisplayString(static_cast<uint16_t>(code), name);
  } else {
    NarrowToWide(stored, name);
  }
  return name;
}

void GMediaTypeAdapter::SetMediaType(const RWWString& text, int16_t code) {
  RWCString name;
  // A built-in type is stored under its fixed name because the list text may be translated. For a
  // type without such a name the text is itself the name to store.
  if (code != kRough && BuiltInMediaTypeName(code) != nullptr)
    name = RWCString(BuiltInMediaTypeName(code));
  else
    WideToNarrow(text, name);

  GSettingsAccess settings = document_->GetSettings();
  // Both codes start as the new one, and the branch below reads back just the group it did not
  // write. If the other pages are edited and 11111 is chosen, otherCode stays 11111 and firstCode
  // comes from the stored first-page name.
  int16_t firstCode = code;
  int16_t otherCode = code;
  if (!EditsOtherPages()) {
    settings.SetNarrowString(AttributeId::kMediaTypeName, name);
    int separate = 0;
    settings.GetValue(AttributeId::kOtherPagesOwnPaper, separate);
    // The other pages follow the first until they have their own settings.
    if (separate == 0)
      settings.SetNarrowString(AttributeId::kOtherPagesMediaTypeName, name);
    else
      otherCode = CodeOf(AttributeId::kOtherPagesMediaTypeName);
  } else {
    settings.SetNarrowString(AttributeId::kOtherPagesMediaTypeName, name);
    firstCode = CodeOf(AttributeId::kMediaTypeName);
  }

  int mode = 0;
  settings.GetValue(AttributeId::kColorMatchingSource, mode);
  // The mode is computed from the types of both page groups after the write. A mode of 8 is
  // recomputed, while a mode of 3 is the user's own and stays.
  if (mode >= 7 && mode <= 10) StoreColorMode(document_, AutomaticColorMode(firstCode, otherCode));
}

int32_t GMediaTypeAdapter::IsChanged() {
  GSettingsAccess settings = document_->GetSettings();
  for (int32_t id : {UiStateId::kEditingOtherPages, AttributeId::kMediaTypeName,
                     AttributeId::kOtherPagesMediaTypeName, AttributeId::kOtherPagesOwnPaper,
                     AttributeId::kUserForms})
    if (settings.IsChanged(id) != 0) return 1;
  // The paper matters only while there are assignments, because only then does FillList filter the
  // types by what the trays hold.
  return HasTrayAssignments() && settings.IsChanged(AttributeId::kPaperSize) != 0;
}

// --- GMediaTypeListControl -----------------------------------------------------

GMediaTypeListControl::GMediaTypeListControl(GMediaTypeAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

// This body runs before the base destructor, although the base was given the same pointer; the
// adapter is already gone when the base part is destroyed.
GMediaTypeListControl::~GMediaTypeListControl() { delete adapter_; }

int32_t GMediaTypeListControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COMMAND || LOWORD(wParam) != GetItemId(0))
    return GDialogControlBase::OnMessage(message, wParam, lParam);
  if (HIWORD(wParam) != CBN_SELCHANGE) return 0;
  // Windows sends CBN_SELCHANGE for a choice by the user, not for a selection set by the program,
  // so the selection made in Show does not come back as a store.
  Store();
  return 1;
}

void GMediaTypeListControl::OnAttach() {
  // The list has to be bound to its dialog item before FillList works on it.
  list_.Bind(dialog_, GetItemId(0));
  FillList();
}

void GMediaTypeListControl::FillList() {
  list_.Clear();
  const bool assigned = adapter_->HasTrayAssignments();
  RWWString text;
  // The codes double as string ids, and a code without a text is left out. kNoMediaType passes the
  // tray filter, so the list can offer it even when no tray holds it.
  for (int16_t code = kNoMediaType; code <= 11111; ++code) {
    if (LoadDisplayString(static_cast<uint16_t>(code), text) == 0) continue;
    if (!assigned || code == kNoMediaType || adapter_->IsAssignedToTray(code))
      list_.AddStringWithData(text, code);
  }
  // These types are offered whatever the trays hold.
  for (int16_t code = 11119; code <= 11123; ++code)
    if (LoadDisplayString(static_cast<uint16_t>(code), text) != 0)
      list_.AddStringWithData(text, code);
  adapter_->RestartUserTypes();
  RWWString name;
  // The limit is tested before NextUserType, so a sixth name is not fetched. The code follows n
  // even when an earlier type was filtered out: if the first is dropped, the second still gets
  // kFirstUserMediaType + 1.
  for (int n = 0; n < GMediaTypeAdapter::kMaxUserTypes && adapter_->NextUserType(name); ++n) {
    const auto code = static_cast<int16_t>(kFirstUserMediaType + n);
    if (!assigned || adapter_->IsAssignedToTray(code)) list_.AddStringWithData(name, code);
  }
}

void GMediaTypeListControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  FillList();
  list_.SelectByText(adapter_->GetCurrentName());
}

void GMediaTypeListControl::Store() {
  RWWString text;
  if (list_.GetSelectedText(text) == 0) return;
  // Both parts are needed: the code identifies a built-in type, and the text is the name stored
  // for a user-defined one.
  adapter_->SetMediaType(text, static_cast<int16_t>(list_.GetSelectedData()));
}

void GMediaTypeListControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }

// --- GTransparencyNoteControl --------------------------------------------------

GTransparencyNoteControl::GTransparencyNoteControl(GColorModeAdapter* adapter,
                                                   const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GTransparencyNoteControl::~GTransparencyNoteControl() { delete adapter_; }

void GTransparencyNoteControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  const int16_t mode = adapter_->GetColorMode();
  RWWString note;
  // The same range, 7 to 10, is the one SetMediaType keeps in step with the media types; the two
  // tests must agree.
  LoadLimitedString(mode >= 7 && mode <= 10 ? 11360 : 11361, kMaxNoteLength, note);
  SetItemTextIfChanged(dialog_, GetItemId(0), note);
}

// A static text has no input to write back.
void GTransparencyNoteControl::Store() {}

void GTransparencyNoteControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }
