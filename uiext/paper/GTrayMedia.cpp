/*
 * Edits which form and media type each input tray holds, and keeps the job's source, paper and
 * media type in line with those assignments. The control shows one tray at a time, remembered in
 * currentTray_, and stores the three selections as one association. The adapter does not edit the
 * database in place: it changes a copy and swaps that in. The rule works on the same database
 * apart from the control; Evaluate acts on a flag that Reset sets, so Reset has to run first.
 * Media types travel as codes, whose numbering must agree between lists and name lookup.
 */
#include "uiext/paper/GTrayMedia.h"

#include <algorithm>
#include <memory>

#include "device/GAttributeIds.h"
#include "device/GFormToTrayDatabase.h"
#include "device/GResourceMapping.h"
#include "device/GStringAttribute.h"
#include "foundation/GStringConversion.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GSettingsPriv.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/framework/GUiStateIds.h"
#include "uiext/paper/GPaperSource.h"

using uiext_detail::As;
using uiext_detail::ChildrenOf;

namespace {

// The trays the list leaves out: manual feed and "any tray".
constexpr int16_t kManualFeedTray = 18;

// Pairs a code with the exact name kept in the settings. The code doubles as the display string's
// ID, and FillLists walks the table in order, so moving a row moves its entry in the media list.
struct GMediaName {
  int16_t code;
  const char* name;
};
// The built-in media types and their stored names.
constexpr GMediaName kMediaNames[] = {
    {11101, ""},
    {11102, "Plain"},
    {11103, "Preprinted"},
    {11104, "Letterhead"},
    {11105, "Transparency"},
    {11106, "Prepunched"},
    {11107, "Labels"},
    {11108, "Bond"},
    {11109, "Recycled"},
    {11110, "Color"},
    {11111, "Card Stock"},
    {11112, "Rough"},
    {11119, "Heavy"},
    {11120, "Glossy"},
    {11121, "28 lb Type1"},
    {11122, "28 lb Type2"},
    {11123, "Envelope"},
};

// The media types the tray lists offer, in order ("Rough" is not one).
bool IsOfferedMediaType(int16_t code) {
  return (code >= 11101 && code <= 11111) || (code >= 11119 && code <= 11123);
}

// The order matters, because a type's position here becomes its code. Children that are not string
// attributes are skipped and use up no number.
std::vector<RWCString> UserMediaTypes(GSettingsDocument* document) {
  std::vector<RWCString> names;
  for (GObjectBase* child : ChildrenOf(document->GetSetting701()))
    if (auto* name = As<GStringAttribute>(child)) names.push_back(name->GetValue());
  return names;
}

GFormToTrayDatabase* DatabaseIn(GSettingsDocument* document) {
  return static_cast<GFormToTrayDatabase*>(document->GetSettings().FindOfClass(
      AttributeId::kFormToTray, static_cast<uint16_t>(GFormToTrayDatabase::kClassId)));
}

// The form enumeration's callback: each form into the control's list.
int32_t AddForm(GResourceMapping* mapping, uint32_t, void* user, int32_t*, const char* formName) {
  auto* control = static_cast<GTrayMediaControl*>(user);
  if (mapping == nullptr) return 1;
  RWWString name;
  // The form's own name comes first, else the string ID if it fits 16 bits: 0x10000 would be cut
  // to 0 by the cast, hence the upper bound. A form with neither is not listed.
  if (formName != nullptr && formName[0] != '\0') {
    NarrowToWide(RWCString(formName), name);
  } else if (mapping->GetStringId() > 0 && mapping->GetStringId() <= 0xFFFF) {
    LoadDisplayString(static_cast<uint16_t>(mapping->GetStringId()), name);
  }
  if (!name.isNull()) control->AddFormEntry(name, mapping->GetDeviceId());
  return 1;
}

}  // namespace

// Built-in names are tried first, so a user type that bears a built-in name gets the built-in
// code.
int16_t MediaTypeCode(GSettingsDocument* document, const RWCString& name) {
  for (const GMediaName& known : kMediaNames)
    if (name == RWCString(known.name)) return known.code;
  // User-defined types are numbered by their place in the printer's list,
  // as the media lists number them.
  const std::vector<RWCString> user = UserMediaTypes(document);
  const auto found = std::find(user.begin(), user.end(), name);
  if (found == user.end()) return kFirstUserMediaType;
  // The third user name gives kFirstUserMediaType + 2, the code FillLists puts on the third user
  // entry.
  return static_cast<int16_t>(kFirstUserMediaType + (found - user.begin()));
}

const char* BuiltInMediaTypeName(int16_t code) {
  for (const GMediaName& known : kMediaNames)
    if (known.code == code) return known.name;
  return nullptr;
}

// --- GTrayMediaAdapter ---------------------------------------------------------

GTrayMediaAdapter::GTrayMediaAdapter(GSettingsDocument* document) : GSettingAdapterBase(document) {}

GTrayMediaAdapter::~GTrayMediaAdapter() = default;

bool GTrayMediaAdapter::EnumerateTrays(std::vector<int16_t>& ids, std::vector<RWWString>* names) {
  return EnumerateInstalledTrays(document_, ids, names);
}

GFormToTrayDatabase* GTrayMediaAdapter::FindDatabase() { return DatabaseIn(document_); }

void GTrayMediaAdapter::GetTrayAssignment(int16_t tray, int16_t& form, int16_t& media) {
  const GFormToTrayDatabase* database = FindDatabase();
  form = database != nullptr ? database->GetFormForTray(tray) : GFormToTrayDatabase::kDefaultForm;
  media = database != nullptr ? database->GetMediaForTray(tray)
                              : GFormToTrayDatabase::kDefaultMediaType;
}

// `old` is the object held by the settings, so it is recorded before ReplaceById puts the copy in
// its place and not used afterwards. The comparison comes ahead of the read-only test, so an edit
// without effect succeeds and records no change.
int32_t GTrayMediaAdapter::Replace(const GFormToTrayDatabase& old,
                                   const GFormToTrayDatabase& changed) {
  if (changed.IsSame(old)) return 1;
  GSettingsAccess settings = document_->GetSettings();
  if (settings.IsReadOnly() != 0) return 0;
  settings.RecordChange(old, nullptr);
  return settings.ReplaceById(AttributeId::kFormToTray, changed);
}

int32_t GTrayMediaAdapter::SetTrayAssignment(int16_t tray, int16_t form, int16_t media) {
  GFormToTrayDatabase* database = FindDatabase();
  if (database == nullptr) return 0;
  GFormToTrayDatabase changed(*database);
  changed.SetAssociation(tray, form, media);
  return Replace(*database, changed);
}

int32_t GTrayMediaAdapter::RemoveAllAssignments() {
  GFormToTrayDatabase* database = FindDatabase();
  if (database == nullptr) return 0;
  GFormToTrayDatabase changed(*database);
  changed.RemoveAll();
  return Replace(*database, changed);
}

int32_t GTrayMediaAdapter::EnumerateTrayForms(GDriverContextBase::GFormCallback callback,
                                              void* context) {
  return document_->EnumerateAllForms(callback, context);
}

// The result is used as a form ID: the control selects it in the form list when a media type is
// chosen for a tray without a form.
int16_t GTrayMediaAdapter::DefaultForm() { return document_->GetDefaultMediaForCountry(); }

// Takes a snapshot of the names for NextUserMediaType to hand out one by one. Without a restart
// the walk goes on from where it stopped.
void GTrayMediaAdapter::RestartUserMediaTypes() {
  userTypes_.clear();
  nextUserType_ = 0;
  for (const RWCString& name : UserMediaTypes(document_)) {
    RWWString wide;
    NarrowToWide(name, wide);
    userTypes_.push_back(wide);
  }
}

bool GTrayMediaAdapter::NextUserMediaType(RWWString& name) {
  if (nextUserType_ >= userTypes_.size()) return false;
  name = userTypes_[nextUserType_++];
  return true;
}

// --- GTrayMediaControl ---------------------------------------------------------

GTrayMediaControl::GTrayMediaControl(GTrayMediaAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GTrayMediaControl::~GTrayMediaControl() { delete adapter_; }

int32_t GTrayMediaControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const uint16_t item = LOWORD(wParam);
  const bool ours = OwnsItem(item) != 0;
  if (message != WM_COMMAND || !ours || (adapter_->IsReadOnly() & 1) != 0)
    return GDialogControlBase::OnMessage(message, wParam, lParam);
  const uint16_t code = HIWORD(wParam);
  if (item == GetItemId(3)) {
    if (code != BN_CLICKED) return 0;
    adapter_->RemoveAllAssignments();
    Update(1);
    return 1;
  }
  if (code != CBN_SELCHANGE) return 0;
  if (item == GetItemId(0)) {
    // Choosing a tray edits nothing. It is remembered before Update, since Show takes the tray to
    // display from currentTray_.
    if (trays_.GetCurSel() >= 0) currentTray_ = static_cast<int16_t>(trays_.GetSelectedData());
    Update(1);
    return 0;
  }
  if (item == GetItemId(1)) {
    // A tray without a form (data 0) has no media type either, so the media list goes back to its
    // none entry. This correction and the next come before Store, which reads the lists.
    if (forms_.GetCurSel() >= 0 && forms_.GetSelectedData() == 0) media_.SelectByData(kNoTrayMedia);
  } else if (item == GetItemId(2)) {
    // The reverse case: a media type needs a form. Choosing "Labels" while the form list stands at
    // 0 selects the default form, and the pair is stored together.
    if (media_.GetCurSel() >= 0 && media_.GetSelectedData() != kNoTrayMedia &&
        forms_.GetCurSel() >= 0 && forms_.GetSelectedData() == 0)
      forms_.SelectByData(adapter_->DefaultForm());
  }
  Store();
  return 1;
}

void GTrayMediaControl::OnAttach() {
  trays_.Bind(dialog_, GetItemId(0));
  forms_.Bind(dialog_, GetItemId(1));
  media_.Bind(dialog_, GetItemId(2));
  Update(1);
}

void GTrayMediaControl::AddFormEntry(const RWWString& name, int16_t formId) {
  forms_.AddStringWithData(name, formId);
}

void GTrayMediaControl::FillLists() {
  trays_.Clear();
  std::vector<int16_t> ids;
  std::vector<RWWString> names;
  adapter_->EnumerateTrays(ids, &names);
  bool currentListed = false;
  int16_t firstListed = 0;
  bool anyListed = false;
  for (size_t i = 0; i < ids.size() && i < names.size(); ++i) {
    if (ids[i] == kManualFeedTray || ids[i] == kAnySource) continue;
    trays_.AddStringWithData(names[i], ids[i]);
    if (!anyListed) firstListed = ids[i];
    anyListed = true;
    currentListed = currentListed || ids[i] == currentTray_;
  }
  // currentTray_ should name a listed tray. With trays 18, 2 and 3 and currentTray_ at 5, tray 18
  // is skipped, firstListed becomes 2, and tray 2 is shown. With no tray listed it keeps its
  // value.
  if (!currentListed && anyListed) currentTray_ = firstListed;

  forms_.Clear();
  RWWString text;
  LoadDisplayString(static_cast<uint16_t>(kNoTrayMedia), text);
  // Data 0 marks the entry for no form, which OnMessage tests for; the same text serves the media
  // list under kNoTrayMedia.
  forms_.AddStringWithData(text, 0);
  adapter_->EnumerateTrayForms(&AddForm, this);

  media_.Clear();
  media_.AddStringWithData(text, kNoTrayMedia);
  for (const GMediaName& known : kMediaNames) {
    if (!IsOfferedMediaType(known.code)) continue;
    RWWString name;
    if (LoadDisplayString(static_cast<uint16_t>(known.code), name) != 0)
      media_.AddStringWithData(name, known.code);
  }
  adapter_->RestartUserMediaTypes();
  RWWString user;
  for (int16_t code = kFirstUserMediaType; adapter_->NextUserMediaType(user); ++code)
    media_.AddStringWithData(user, code);
}

void GTrayMediaControl::Show(int32_t force) {
  if (force == 0) return;
  // The lists come first, since FillLists may move currentTray_ to another tray, whose assignment
  // is then the one to read.
  FillLists();
  int16_t form = 0;
  int16_t media = kNoTrayMedia;
  adapter_->GetTrayAssignment(currentTray_, form, media);
  trays_.SelectByData(currentTray_);
  forms_.SelectByData(form);
  media_.SelectByData(media);
}

void GTrayMediaControl::Store() {
  // With a list unselected there is no complete association to build, so nothing is stored.
  if (trays_.GetCurSel() < 0 || forms_.GetCurSel() < 0 || media_.GetCurSel() < 0) return;
  adapter_->SetTrayAssignment(static_cast<int16_t>(trays_.GetSelectedData()),
                              static_cast<int16_t>(forms_.GetSelectedData()),
                              static_cast<int16_t>(media_.GetSelectedData()));
}

void GTrayMediaControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }

// --- GTrayMediaRule --------------------------------------------------------------

GTrayMediaRule::GTrayMediaRule(GSettingsDocument* document) : GConstraintRuleBase(document) {}

// The flag is a snapshot: assignments added later take effect at the next Reset.
void GTrayMediaRule::Reset() {
  const GFormToTrayDatabase* database = DatabaseIn(document_);
  hasAssignments_ = database != nullptr && database->HasAssignments() != 0;
}

void GTrayMediaRule::Evaluate(const std::vector<int32_t>& changed, int32_t full) {
  if (!hasAssignments_) return;
  // Looked up anew, as an edit may have replaced the database since Reset.
  const GFormToTrayDatabase* database = DatabaseIn(document_);
  if (database == nullptr) return;
  // The source is set at each evaluation that gets here, but paper and media type are checked just
  // on a full pass or after a change that can affect them.
  ChooseAnySource();
  const auto concerns = [&](int32_t id) {
    return std::find(changed.begin(), changed.end(), id) != changed.end();
  };
  if (full != 0 || concerns(AttributeId::kMediaTypeName) ||
      concerns(AttributeId::kOtherPagesMediaTypeName) || concerns(AttributeId::kPaperSize) ||
      concerns(AttributeId::kFitToSize) || concerns(AttributeId::kFitPaperSize) ||
      concerns(AttributeId::kOtherPagesOwnPaper))
    KeepPaperAndMediaAssigned(*database);
}

void GTrayMediaRule::ChooseAnySource() {
  GSettingsAccess settings = document_->GetSettings();
  settings.SetValue(AttributeId::kPaperSource, kAnySource);
  int separate = 0;
  settings.GetValue(AttributeId::kOtherPagesOwnPaper, separate);
  if (separate != 0) settings.SetValue(AttributeId::kOtherPagesPaperSource, kAnySource);
  RaiseStatus(UiStateId::kFirstPagesSourceLock, 1);
}

void GTrayMediaRule::KeepPaperAndMediaAssigned(const GFormToTrayDatabase& database) {
  GSettingsAccess settings = document_->GetSettings();
  int outputPaperOn = 0;
  int value = 0;
  settings.GetValue(AttributeId::kFitToSize, outputPaperOn);
  settings.GetValue(outputPaperOn != 0 ? AttributeId::kFitPaperSize : AttributeId::kPaperSize,
                    value);
  // The media test below keeps using the paper read here.
  const auto paper = static_cast<int16_t>(value);
  if (database.IsFormAssigned(paper) == 0) {
    // Fit-to-size has to go off, or the unassigned fit paper would still decide over the paper
    // size set next.
    if (outputPaperOn != 0) settings.SetValue(AttributeId::kFitToSize, 0);
    settings.SetValue(AttributeId::kPaperSize, database.GetFirstAssignedForm());
  }
  int separate = 0;
  settings.GetValue(AttributeId::kOtherPagesOwnPaper, separate);
  for (int32_t id : {AttributeId::kMediaTypeName, AttributeId::kOtherPagesMediaTypeName}) {
    // The other pages' ID is last in the list, so the break skips just that one.
    if (id == AttributeId::kOtherPagesMediaTypeName && separate == 0) break;
    RWCString name;
    settings.GetNarrowString(id, name);
    const int16_t code = MediaTypeCode(document_, name);
    // kNoMediaType needs no assignment and is kept; another code stays if the database pairs it
    // with the paper.
    if (code != kNoMediaType && database.IsFormAssignedWithMedia(paper, code) == 0)
      settings.SetNarrowString(id, RWCString(""));
  }
}
