/*
 * Keeps named sets of print settings in a pool of the settings document and offers them in a combo
 * box with an action button. The adapter takes snapshots of the current settings, compares them
 * with pool entries and puts entries back through the document's change records. The list control
 * is a small state machine over modes 0 to 4, which decides what the action button does and what
 * text the box shows. Both sides keep reference-counted state per document, so boxes on several
 * pages agree. OnAttach must run before Show, because it loads the names and picks the first mode.
 */
#include "uiext/controls/GQuickSet.h"

#include <string_view>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GCustomMediaSize.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GStringConversion.h"
#include "uiext/controls/GNameEntryDialog.h"
#include "uiext/effects/GWatermarkSelectionAdapter.h"
#include "uiext/framework/GLiveObjects.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GSettingsPriv.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/framework/GUiStateIds.h"
#include "uiext/paper/GCustomSizeAdapter.h"

using uiext_detail::As;
using uiext_detail::ChildrenOf;
using uiext_detail::FindIn;

// What the boxes of one settings document share, so that the mode, the
// button and the typed name survive page switches.
struct GQuickSetListState {
  // 0: the factory defaults are selected; 1: a stored quick set is selected; 2: the settings match
  // no selected entry; 3: a new name is being typed for the selected set; 4: a name is being typed
  // for a set to be stored.
  int16_t mode = 0;
  uint16_t buttonTextId = GQuickSetListControl::kDeleteText;
  // Cleared by the first OnAttach, so later pages take over the mode instead of working it out
  // again.
  int32_t firstAttach = 1;
  RWCString typedName;
  RWCString factoryName;
  RWCString untitledName;
  uint16_t referenceCount = 0;
};

// What the adapters of one settings document share.
struct GQuickSetState {
  uint16_t referenceCount = 0;
  // The name the factory-defaults entry was stored under (empty until then).
  RWCString factoryName;
  bool factoryStored = false;
  int16_t maximum = GQuickSetAdapter::kMaximum;
  std::unique_ptr<GCustomSizeAdapter> customSizes;
  // Set and deleted by the list controls, not by this state: the last control frees it and resets
  // the pointer to null.
  GQuickSetListState* listState = nullptr;
  // The GLiveObjects id under which later adapters of the same document find this state.
  uint32_t id = 0;
};

namespace {

// Values of the UI state (from UiStateId::kFirst up) are the extension's own
// bookkeeping, never a setting a quick set may put back.
bool IsUIStateId(int32_t id) {
  // The comparison is unsigned, so a negative id counts as UI state too: -1 becomes 0xFFFFFFFF,
  // which is not below any first id.
  return static_cast<uint32_t>(id) >= static_cast<uint32_t>(UiStateId::kFirst);
}

// A stored setting a quick set never puts back: the UI state's values, and
// the UI-state composite itself, which the document keeps a pointer to.
bool IsNeverApplied(int32_t id) { return IsUIStateId(id) || id == AttributeId::kUIState; }

// The quick set's own bookkeeping, never part of a snapshot or a comparison.
bool IsBookkeeping(int32_t id) {
  return id == GQuickSetAdapter::kNameId || id == GQuickSetAdapter::kModifiedId;
}

RWCString NameOf(GObjectBase* entry) {
  auto* name = As<GStringAttribute>(FindIn(entry, GQuickSetAdapter::kNameId));
  return name != nullptr ? name->GetValue() : RWCString();
}

// Gives the composite's 376 the name, adding it last when it has none.
void SetEntryName(GAttributeComposite& entry, const RWCString& name) {
  // A result of 0 from ReplaceById means that there was no 376 to replace, and only then is a new
  // one added.
  GStringAttribute text(name, GQuickSetAdapter::kNameId);
  if (entry.ReplaceById(GQuickSetAdapter::kNameId, &text) == 0)
    entry.AddChild(new GStringAttribute(name, GQuickSetAdapter::kNameId));
}

// Gives the composite's 260 the paper, when it has a 260.
void SetEntryPaper(GAttributeComposite& entry, int16_t paper) {
  GValueAttribute value(paper, AttributeId::kPaperSize);
  entry.ReplaceById(AttributeId::kPaperSize, &value);
}

// A copy of the entry without its bookkeeping, for comparisons.
std::unique_ptr<GAttributeComposite> WithoutBookkeeping(GAttributeComposite& entry) {
  // The copy keeps the entry's id and leaves the pool's entry untouched; the caller owns it.
  auto copy = std::make_unique<GAttributeComposite>(entry.GetId());
  for (GObjectBase* child : ChildrenOf(&entry))
    if (!IsBookkeeping(child->GetId())) copy->AddChild(child->Clone());
  return copy;
}

// Writes a word of the UI state without logging it: the id of a live object
// is no user's change, and a revert must not put an older one back.
void WriteStatusWord(GSettingsDocument& document, int32_t id, uint16_t word) {
  delete document.RemoveStatusChild(id);
  document.AddStatusChild(new GValueAttribute(static_cast<int16_t>(word), id));
}

// Undoes the signed storage of WriteStatusWord: the word 0xFFFE is held as -2 and comes back as
// 0xFFFE, so an id joined from two words is not spoiled by sign extension.
uint16_t ReadStatusWord(GSettingsDocument& document, int32_t id) {
  return static_cast<uint16_t>(ReadSettingValue(document.GetStatusSettings(), id));
}

// Empty, or spaces and tabs only.
bool IsBlankName(const RWCString& name) {
  for (char c : std::string_view(name.data(), name.length()))
    if (c != ' ' && c != '\t') return false;
  return true;
}

}  // namespace

// --- GQuickSetAdapter --------------------------------------------------------------

GQuickSetAdapter::GQuickSetAdapter(GSettingsDocument* document)
    : GSettingAdapterBase(document),
      watermarks_(std::make_unique<GWatermarkSelectionAdapter>(document)) {
  // Without a document state_ stays null; the destructor checks for that, but the methods that
  // read state_ do not.
  if (document_ == nullptr) return;
  // The id of the shared state lies in the status settings as two 16-bit words: 0x00012345 is kept
  // as 0x0001 and 0x2345. An id that is no longer live finds nothing, and a new state is then made
  // and its id written over the old one.
  const uint32_t id = GLiveObjects::Join(ReadStatusWord(*document_, UiStateId::kQuickSetStateHigh),
                                         ReadStatusWord(*document_, UiStateId::kQuickSetStateLow));
  state_ = GLiveObjects::Find<GQuickSetState>(GLiveObjects::Kind::kQuickSetState, id);
  if (state_ == nullptr) {
    state_ = new GQuickSetState;
    state_->customSizes = std::make_unique<GCustomSizeAdapter>(document_);
    state_->id = GLiveObjects::Register(GLiveObjects::Kind::kQuickSetState, state_);
    WriteStatusWord(*document_, UiStateId::kQuickSetStateHigh, GLiveObjects::HighWord(state_->id));
    WriteStatusWord(*document_, UiStateId::kQuickSetStateLow, GLiveObjects::LowWord(state_->id));
  }
  ++state_->referenceCount;
}

// The last adapter takes the factory defaults entry out of the pool, then frees the shared state.
// Delete must run first, since the name it gets by reference lives in that state. The id is
// unregistered and both status words are removed, so that a later adapter of this document starts
// with a new state.
GQuickSetAdapter::~GQuickSetAdapter() {
  if (state_ == nullptr) return;
  if (state_->referenceCount-- == 1) {
    // Only a sheet that stored the factory defaults touches the pool here.
    if (state_->factoryStored) Delete(state_->factoryName);
    GLiveObjects::Unregister(state_->id);
    delete state_;
    state_ = nullptr;
    delete document_->RemoveStatusChild(UiStateId::kQuickSetStateLow);
    delete document_->RemoveStatusChild(UiStateId::kQuickSetStateHigh);
  }
}

// The read-only lock is not reported here; RefreshState applies it to the single buttons through
// IsEditable.
int16_t GQuickSetAdapter::GetLockState() { return kLockShown; }

// Every access to the pool goes through here, so the presets are added as soon as the document
// reports, by loaded being 0, that the pool did not come with its entries.
GAttributeComposite* GQuickSetAdapter::GetPool() {
  if (document_ == nullptr) return nullptr;
  int32_t loaded = 1;
  GAttributeComposite* pool = document_->GetQuickSetPool(loaded);
  if (pool != nullptr && loaded == 0) AddPresets(*pool);
  return pool;
}

// Copies each composite under the presets into the pool as an ordinary entry, with the country's
// default paper. The template is left out, because StoreFactoryDefaults adds it under its own
// name.
void GQuickSetAdapter::AddPresets(GAttributeComposite& pool) {
  GObjectBase* presets = document_->GetConfiguration().FindComposite(kPresetsId);
  const int16_t paper = document_->GetDefaultMediaForCountry();
  for (GObjectBase* child : ChildrenOf(presets)) {
    if (child->GetId() == kTemplateId) continue;
    auto* preset = As<GAttributeComposite>(child);
    if (preset == nullptr) continue;
    auto* copy = static_cast<GAttributeComposite*>(preset->Clone());
    copy->SetId(kEntryId);
    SetEntryPaper(*copy, paper);
    // A preset carries its name as the id of a display string. It is turned into a 376 text, the
    // form FindByName looks for, and the id is then removed: WithoutBookkeeping would keep it, and
    // a snapshot has no such child to compare with.
    if (auto* nameId = As<GValueAttribute>(FindIn(copy, kPresetNameId))) {
      RWWString text;
      LoadDisplayString(static_cast<uint16_t>(nameId->GetValue()), text);
      SetEntryName(*copy, NarrowOf(text));
      delete copy->RemoveChildById(kPresetNameId);
    }
    pool.AddChild(copy);
  }
}

// An entry of the same name, such as one left from an earlier sheet, is removed first so that the
// name stays unique. factoryStored is set only when a template was found, and the destructor
// relies on it to decide whether there is an entry to remove.
void GQuickSetAdapter::StoreFactoryDefaults(const RWCString& name) {
  GAttributeComposite* pool = GetPool();
  if (pool == nullptr) return;
  if (GAttributeComposite* old = FindByName(name, pool)) delete pool->RemoveChild(old);
  auto* factory = As<GAttributeComposite>(document_->GetConfiguration().FindComposite(kTemplateId));
  if (factory == nullptr) return;
  auto* copy = static_cast<GAttributeComposite*>(factory->Clone());
  copy->SetId(kEntryId);
  SetEntryPaper(*copy, document_->GetDefaultMediaForCountry());
  SetEntryName(*copy, name);
  state_->factoryName = name;
  state_->factoryStored = true;
  pool->AddChild(copy);
}

// The template decides which settings belong to a quick set: only ids among its children are
// taken, each with its current value, and those without a current value are left out. The caller
// owns the result, which has no name yet.
GAttributeComposite* GQuickSetAdapter::Snapshot() {
  auto* snapshot = new GAttributeComposite(kEntryId);
  GSettingsAccess settings = document_->GetSettings();
  GObjectBase* held = document_->GetConfiguration().FindComposite(kTemplateId);
  for (GObjectBase* child : ChildrenOf(held)) {
    const int32_t id = child->GetId();
    if (IsBookkeeping(id)) continue;
    if (GObjectBase* value = settings.CloneById(id)) snapshot->AddChild(value);
  }
  // For a custom paper the settings hold only an index, which may later stand for another size.
  // The size's name is stored beside it so that ReconcileCustomSize can check the pair when the
  // set is applied.
  GCustomSizeAdapter& sizes = *state_->customSizes;
  const int16_t paper = sizes.GetValue();
  if (GCustomSizeAdapter::IsCustomPaper(paper)) {
    if (const GCustomMediaSize* size = sizes.FindByIndex(paper))
      snapshot->AddChild(new GStringAttribute(size->GetName(), UiStateId::kQuickSetCustomSizeName));
  }
  return snapshot;
}

GAttributeComposite* GQuickSetAdapter::MakeEntry(const RWCString& name) {
  GAttributeComposite* entry = Snapshot();
  entry->AddChild(new GStringAttribute(name, kNameId));
  return entry;
}

// Returns 0, with the pool unchanged, when there is no pool or it is full. An entry of the same
// name is replaced by a snapshot of the current settings.
int32_t GQuickSetAdapter::Store(const RWCString& name) {
  GAttributeComposite* pool = GetPool();
  if (pool == nullptr) return 0;
  // The count covers the factory defaults entry as well. With a maximum of 10, a pool of 10 still
  // takes one more, and a pool of 11 refuses.
  if (pool->Entries() > static_cast<uint32_t>(state_->maximum)) {
    RWWString text, caption;
    LoadDisplayString(kPoolFullMessage, text);
    LoadDisplayString(kQuickSetCaption, caption);
    ShowMessage(document_->GetOwnerWindow(), text.data(), caption.data(), MB_ICONINFORMATION);
    return 0;
  }
  // The pool is recorded before it is altered; StoreAgain, Rename and Delete keep the same order.
  document_->RecordChange(*pool, nullptr);
  if (GAttributeComposite* old = FindByName(name, pool)) delete pool->RemoveChild(old);
  pool->AddChild(MakeEntry(name));
  return 1;
}

// Brings an existing entry in line with the settings after Apply had to correct them. Without this
// the set just applied would differ from its own entry, and IsModified would report it as changed.
// It does nothing when the entry is missing or still matches.
void GQuickSetAdapter::StoreAgain(const RWCString& name) {
  GAttributeComposite* pool = GetPool();
  GAttributeComposite* old = pool != nullptr ? FindByName(name, pool) : nullptr;
  if (old == nullptr || Matches(name) != 0) return;
  document_->RecordChange(*pool, nullptr);
  const std::unique_ptr<GAttributeComposite> entry(MakeEntry(name));
  pool->ReplaceChild(old, entry.get());
}

// The first entry with exactly this name wins, so the methods that add or rename entries first
// remove another one of that name. An entry without a 376 is passed over, even when the name asked
// for is empty.
GAttributeComposite* GQuickSetAdapter::FindByName(const RWCString& name,
                                                  GAttributeComposite* pool) {
  for (GObjectBase* child : ChildrenOf(pool)) {
    auto* entry = As<GAttributeComposite>(child);
    if (entry == nullptr) continue;
    auto* text = As<GStringAttribute>(FindIn(entry, kNameId));
    if (text != nullptr && text->GetValue() == name) return entry;
  }
  return nullptr;
}

int32_t GQuickSetAdapter::Exists(const RWCString& name) {
  return FindByName(name, GetPool()) != nullptr ? 1 : 0;
}

// Returns 0 both for a missing entry and for a different one. The entry's bookkeeping is stripped
// because a snapshot has none; the custom size name stays in and takes part in the comparison.
int32_t GQuickSetAdapter::Matches(const RWCString& name) {
  GAttributeComposite* entry = FindByName(name, GetPool());
  if (entry == nullptr) return 0;
  const std::unique_ptr<GAttributeComposite> snapshot(Snapshot());
  return WithoutBookkeeping(*entry)->IsSame(*snapshot) != 0 ? 1 : 0;
}

// Compares the settings afresh with the selected entry, whereas GetModified reads the stored flag.
// No selected name, or a name no longer in the pool, counts as modified.
int32_t GQuickSetAdapter::IsModified() {
  if (HasSelectedName() == 0) return 1;
  return Matches(GetSelectedName()) != 0 ? 0 : 1;
}

int32_t GQuickSetAdapter::ApplyFactoryDefaults() {
  // The old pointer is only compared, never followed. If RestoreDefaults left the same job
  // settings in place, the stored factory entry is applied instead. If it put new ones there, only
  // the flag and the name remain to be set, and they must be set afterwards to land in the new
  // settings.
  const GAttributeComposite* before = document_->GetJobSettings();
  document_->RestoreDefaults();
  if (document_->GetJobSettings() == before) return Apply(state_->factoryName);
  SetModified(0);
  SetSelectedName(state_->factoryName);
  return 1;
}

// Works in two passes: the entry's values are first cloned into records, then handed to the
// document together. The corrections for paper and watermark come last, because they look at the
// settings as restored.
int32_t GQuickSetAdapter::Apply(const RWCString& name) {
  GAttributeComposite* entry = FindByName(name, GetPool());
  if (entry == nullptr) return 0;
  SetModified(0);
  SetSelectedName(name);
  std::unique_ptr<GAttributeBase> sizeName;
  GChangeRecordList records;
  for (GObjectBase* child : ChildrenOf(entry)) {
    const int32_t id = child->GetId();
    // The size name is no setting to put back, so it is set aside for ReconcileCustomSize. This
    // test has to come before IsNeverApplied, which would drop it among the UI state ids.
    if (id == UiStateId::kQuickSetCustomSizeName) {
      sizeName.reset(As<GAttributeBase>(child->Clone()));
      continue;
    }
    if (IsNeverApplied(id) || IsBookkeeping(id)) continue;
    auto* copy = As<GAttributeBase>(child->Clone());
    if (copy == nullptr) continue;
    GChangeRecord record;
    record.attribute.reset(copy);
    records.push_back(std::move(record));
  }
  // The pool may be replaced from here on: `entry` is not used again.
  document_->RestoreRecords(records);
  records.clear();
  ReconcileCustomSize(As<GStringAttribute>(sizeName.get()), name);
  // CheckWatermark returns 0 when it had to change the watermark settings, and the entry is then
  // stored again with them.
  if (CheckWatermark() == 0) StoreAgain(name);
  return 1;
}

// Keeps the paper when the stored size name still leads to the current index, or when the paper is
// not a custom one. If the name is missing, is unknown or now has another index, the paper may
// mean a different size, so the fallback paper is set and the entry is stored again.
void GQuickSetAdapter::ReconcileCustomSize(const GStringAttribute* sizeName,
                                           const RWCString& name) {
  GCustomSizeAdapter& sizes = *state_->customSizes;
  const int16_t paper = sizes.GetValue();
  if (sizeName != nullptr) {
    const GCustomMediaSize* size = sizes.FindByName(sizeName->GetValue());
    if (size != nullptr && size->GetIndex() == paper) return;
  }
  if (!GCustomSizeAdapter::IsCustomPaper(paper)) return;
  document_->GetSettings().SetValue(AttributeId::kPaperSize, kFallbackPaper);
  StoreAgain(name);
}

int32_t GQuickSetAdapter::Rename(const RWCString& newName) {
  // Without a 376 nothing is selected, not the entry named "".
  if (HasSelectedName() == 0) return 0;
  GAttributeComposite* pool = GetPool();
  const RWCString oldName = GetSelectedName();
  GAttributeComposite* entry = FindByName(oldName, pool);
  if (entry == nullptr) return 0;
  document_->RecordChange(*pool, nullptr);
  // Another entry that already has the new name is removed, or FindByName could reach only one of
  // the two. The confirmation for this is asked earlier, in the control's Rename.
  GAttributeComposite* other = FindByName(newName, pool);
  if (other != nullptr && other != entry && newName != oldName) delete pool->RemoveChild(other);
  SetEntryName(*entry, newName);
  SetSelectedName(newName);
  return 1;
}

int32_t GQuickSetAdapter::Delete(const RWCString& name) {
  GAttributeComposite* pool = GetPool();
  GAttributeComposite* entry = FindByName(name, pool);
  if (entry == nullptr) return 0;
  document_->RecordChange(*pool, nullptr);
  delete pool->RemoveChild(entry);
  return 1;
}

RWCString GQuickSetAdapter::GetSelectedName() {
  return ReadSettingText(document_->GetSettings(), kNameId);
}

// Tests whether the 376 exists, not whether it has text: an empty name still counts as selected.
int32_t GQuickSetAdapter::HasSelectedName() {
  return document_->GetSettings().FindString(kNameId) != nullptr ? 1 : 0;
}

void GQuickSetAdapter::SetSelectedName(const RWCString& name) {
  GSettingsAccess settings = document_->GetSettings();
  // An empty 376 is added to the job settings first when none is found, so that there is a string
  // for SetNarrowString to write.
  if (settings.FindString(kNameId) == nullptr && document_->GetJobSettings() != nullptr)
    document_->GetJobSettings()->AddChild(new GStringAttribute("", kNameId));
  settings.SetNarrowString(kNameId, name);
}

int16_t GQuickSetAdapter::GetModified() {
  return static_cast<int16_t>(ReadSettingValue(document_->GetSettings(), kModifiedId));
}

void GQuickSetAdapter::SetModified(int16_t modified) {
  GSettingsAccess settings = document_->GetSettings();
  settings.AddValue(1, kModifiedId);
  settings.SetValue(kModifiedId, modified);
}

void GQuickSetAdapter::ResetIterator() { next_ = 0; }

// The child list is fetched again on each call while next_ keeps the position, so the pool must
// not change between ResetIterator and the last call. An entry without a 376 gives an empty name
// rather than ending the walk.
bool GQuickSetAdapter::NextName(RWCString& name) {
  const std::vector<GObjectBase*> entries = ChildrenOf(GetPool());
  while (next_ < entries.size()) {
    GObjectBase* entry = entries[next_++];
    if (As<GAttributeComposite>(entry) == nullptr) continue;
    name = NameOf(entry);
    return true;
  }
  return false;
}

int32_t GQuickSetAdapter::HasChanges() {
  GSettingsAccess settings = document_->GetSettings();
  return settings.IsChanged(kNameId) != 0 || settings.IsChanged(kModifiedId) != 0 ||
                 PoolChanged() != 0
             ? 1
             : 0;
}

int32_t GQuickSetAdapter::PoolChanged() {
  return document_->IsChangedWithPath(UiStateId::kQuickSetPool, nullptr);
}

int32_t GQuickSetAdapter::IsEditable() {
  return ReadSettingValue(document_->GetStatusSettings(), UiStateId::kReadOnlyLock) == 0 ? 1 : 0;
}

const RWCString& GQuickSetAdapter::GetFactoryName() const { return state_->factoryName; }

int16_t GQuickSetAdapter::GetMaximumEntries() const { return state_->maximum; }

GQuickSetListState* GQuickSetAdapter::GetListState() const { return state_->listState; }

void GQuickSetAdapter::SetListState(GQuickSetListState* state) { state_->listState = state; }

// Returns 1 when the watermark selection holds and nothing was changed, and 0 after resetting it.
int32_t GQuickSetAdapter::CheckWatermark() {
  RWWString name;
  if (watermarks_->GetCheckedSelection(name) != 0) return 1;
  // The check empties the name; a quick set falls back to no watermark at all.
  GSettingsAccess settings = document_->GetSettings();
  settings.SetValue(AttributeId::kWatermarkFirstPageOnly, kNoWatermark);
  settings.SetNarrowString(AttributeId::kWatermarkChoiceName, RWCString());
  return 0;
}

// --- GQuickSetListControl -----------------------------------------------------------

GQuickSetListControl::GQuickSetListControl(GQuickSetAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {
  // The first control of a document makes the list state and leaves it with the adapter, where
  // later controls find it. The adapter must have been built with a document, because GetListState
  // reads its shared state.
  list_ = adapter_->GetListState();
  if (list_ == nullptr) {
    list_ = new GQuickSetListState;
    adapter_->SetListState(list_);
  }
  ++list_->referenceCount;
}

GQuickSetListControl::~GQuickSetListControl() {
  // The list state has to go before the adapter, since SetListState writes through the adapter's
  // shared state.
  if (--list_->referenceCount == 0) {
    adapter_->SetListState(nullptr);
    delete list_;
  }
  delete adapter_;
}

int16_t GQuickSetListControl::GetMode() const { return list_->mode; }

int32_t GQuickSetListControl::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND) return 0;
  const uint16_t item = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  if (item == GetItemId(1)) {
    int32_t result = 0;
    // The action button deletes in mode 1, stores in modes 2 and 4 and renames in mode 3. In mode
    // 0 it does nothing, and RefreshState also disables it there.
    switch (list_->mode) {
      case 1:
        if (Ask(kDeleteQuestion, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK) result = Delete();
        break;
      case 2:
      case 4:
        result = StoreQuickSet();
        break;
      case 3:
        result = Rename();
        break;
      default:
        break;
    }
    RestoreDefaultButton();
    return result;
  }
  if (HasRestoreButton() && item == GetItemId(2)) {
    if (code != BN_CLICKED) return 0;
    return RestoreDefaults();
  }
  if (item != GetItemId(0)) return 0;
  switch (code) {
    case CBN_SELCHANGE: {
      RWWString text;
      if (names_.GetSelectedText(text) == 0) return 1;
      const RWCString name = NarrowOf(text);
      // The factory defaults are applied before the mode is entered, because the restore may
      // exchange the job settings into which EnterMode0 writes the cleared flag.
      if (name == list_->factoryName) {
        adapter_->ApplyFactoryDefaults();
        EnterMode0();
        return 1;
      }
      EnterMode1();
      adapter_->Apply(name);
      return 1;
    }
    case CBN_KILLFOCUS: {
      if (list_->mode == 3) {
        RWWString text;
        names_.GetText(text);
        list_->typedName = NarrowOf(text);
      }
      RestoreDefaultButton();
      return 1;
    }
    case CBN_EDITCHANGE: {
      RWWString text;
      names_.GetText(text);
      list_->typedName = NarrowOf(text);
      // The first edit decides what the name is for: over a selected quick set it starts a rename
      // (1 to 3), over the factory defaults or an untitled state it starts a new set (0 or 2 to
      // 4). Further keystrokes leave modes 3 and 4 as they are.
      if (list_->mode == 0 || list_->mode == 2)
        EnterMode4();
      else if (list_->mode == 1)
        EnterMode3();
      // While a name is typed, Enter presses the action button instead of OK, unless the read-only
      // lock keeps that button disabled.
      if ((list_->mode == 3 || list_->mode == 4) && adapter_->IsEditable() != 0)
        SendMessageW(dialog_, DM_SETDEFID, GetItemId(1), 0);
      return 0;
    }
    default:
      return 0;
  }
}

// The mode is worked out once per document, but the combo box is bound and filled on every attach,
// as each page has its own window. The names are loaded before the factory entry is stored under
// one of them.
void GQuickSetListControl::OnAttach() {
  if (list_->firstAttach != 0) {
    list_->firstAttach = 0;
    RWWString text;
    if (LoadDisplayString(kUntitledName, text) > 0) list_->untitledName = NarrowOf(text);
    if (LoadDisplayString(kFactoryName, text) > 0) list_->factoryName = NarrowOf(text);
    adapter_->StoreFactoryDefaults(list_->factoryName);
    // The selected set is taken only when it is marked unmodified and still matches the settings;
    // otherwise the factory defaults are tried. If those do not match either, the box starts
    // untitled in mode 2.
    RWCString chosen = list_->factoryName;
    if (adapter_->GetModified() == 0 && adapter_->HasSelectedName() != 0) {
      const RWCString selected = adapter_->GetSelectedName();
      if (adapter_->Matches(selected) != 0) chosen = selected;
    }
    if (adapter_->Matches(chosen) != 0) {
      if (chosen == list_->factoryName)
        EnterMode0();
      else
        EnterMode1();
      adapter_->SetSelectedName(chosen);
    } else {
      EnterMode2();
    }
  }
  names_.Bind(dialog_, GetItemId(0));
  FillNames();
}

// Brings the box in line with the settings, which other controls may have changed. Once they
// differ from the selected set, a rename in progress turns into storing a new set (3 to 4), and
// modes 0 and 1 become untitled. Modes 2 and 4 already stand for modified settings.
void GQuickSetListControl::Show(int32_t force) {
  if (adapter_->PoolChanged() != 0 || force != 0) FillNames();
  const int16_t mode = list_->mode;
  if ((mode == 0 || mode == 1 || mode == 3) && adapter_->IsModified() != 0) {
    if (mode == 3)
      EnterMode4();
    else
      EnterMode2();
  }
  // While a name is being typed the action button stays the default.
  const bool typing = (list_->mode == 3 || list_->mode == 4) && force == 0 &&
                      GetFocus() == GetDlgItem(dialog_, GetItemId(0));
  if (!typing) RestoreDefaultButton();
  if (adapter_->HasChanges() != 0 || force != 0) SetButtonText(list_->buttonTextId);
  switch (list_->mode) {
    case 0:
      names_.SelectByText(WideOf(list_->factoryName));
      break;
    case 1:
      names_.SelectByText(WideOf(adapter_->GetSelectedName()));
      break;
    case 2:
      // The selection is cleared before the text is set, because clearing a combo box selection
      // also empties its edit field.
      if (names_.GetCurSel() >= 0) names_.SetCurSel(-1);
      names_.SetText(WideOf(list_->untitledName));
      break;
    default:
      names_.SetText(WideOf(list_->typedName));
      break;
  }
}

void GQuickSetListControl::Store() {}

void GQuickSetListControl::RefreshState() {
  ApplyLockState(adapter_->GetLockState());
  // The button is disabled in mode 0 because its action there would be to delete the factory
  // defaults entry.
  EnableItem(1, adapter_->IsEditable() != 0 && list_->mode != 0 ? 1 : 0);
  if (HasRestoreButton()) EnableItem(2, adapter_->IsEditable());
}

int32_t GQuickSetListControl::RestoreDefaults() {
  if (adapter_->IsEditable() == 0) return 0;
  if (Ask(kRestoreQuestion, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return 0;
  adapter_->ApplyFactoryDefaults();
  EnterMode0();
  return 1;
}

// In mode 2 the typed name equals the untitled name, so this asks for a real one. The factory name
// is refused before the replace question, so that entry cannot be overwritten. The new name is
// selected only after the store succeeded.
int32_t GQuickSetListControl::StoreQuickSet() {
  if (IsBlankName(list_->typedName) || list_->typedName == list_->untitledName) {
    RWCString name;
    if (!AskForName(name)) return 0;
    list_->typedName = name;
    names_.SetText(WideOf(name));
  }
  const RWCString name = list_->typedName;
  if (adapter_->Exists(name) != 0) {
    if (name == adapter_->GetFactoryName()) {
      Ask(kFactoryNameTaken, MB_ICONERROR);
      FocusNames();
      return 0;
    }
    if (Ask(kReplaceQuestion, MB_YESNO | MB_ICONQUESTION) == IDNO) {
      FocusNames();
      return 0;
    }
  }
  // A full pool refuses with its message; the box stays as it is.
  if (adapter_->Store(name) == 0) return 0;
  adapter_->SetSelectedName(name);
  EnterMode1();
  return 1;
}

// The settings themselves stay as they are; they merely lose their name, hence mode 2.
int32_t GQuickSetListControl::Delete() {
  if (adapter_->Delete(adapter_->GetSelectedName()) == 0) return 0;
  EnterMode2();
  return 1;
}

int32_t GQuickSetListControl::Rename() {
  RWWString text;
  if (names_.GetText(text) == 0) return 0;
  RWCString name = NarrowOf(text);
  if (IsBlankName(name) || name == list_->untitledName) {
    if (!AskForName(name)) return 0;
    names_.SetText(WideOf(name));
  }
  list_->typedName = name;
  // An unchanged name needs no work on the pool; going back to mode 1 also clears the modified
  // flag that mode 3 had set.
  if (name == adapter_->GetSelectedName()) {
    EnterMode1();
    return 1;
  }
  // Renaming onto the factory defaults would hand the user's quick set to
  // the entry that is deleted when the sheet closes.
  if (name == adapter_->GetFactoryName()) {
    Ask(kFactoryNameTaken, MB_ICONERROR);
    FocusNames();
    return 0;
  }
  if (adapter_->Exists(name) != 0 && Ask(kReplaceQuestion, MB_YESNO | MB_ICONQUESTION) == IDNO)
    return 0;
  if (adapter_->Rename(name) == 0) return 0;
  EnterMode1();
  return 1;
}

void GQuickSetListControl::FillNames() {
  names_.Clear();
  adapter_->ResetIterator();
  RWCString name;
  int16_t data = 0;
  while (adapter_->NextName(name)) names_.AddStringWithData(WideOf(name), data++);
}

// The id is kept in the shared state so that Show on another page can give its own button the same
// text.
void GQuickSetListControl::SetButtonText(uint16_t textId) {
  RWWString text;
  if (LoadDisplayString(textId, text) > 0) SetItemTextIfChanged(dialog_, GetItemId(1), text);
  list_->buttonTextId = textId;
}

// The mode must be set before RefreshState, which reads it to enable or disable the action button.
void GQuickSetListControl::SetMode(int16_t mode, int16_t modified, uint16_t textId) {
  adapter_->SetModified(modified);
  SetButtonText(textId);
  list_->mode = mode;
  RefreshState();
}

void GQuickSetListControl::EnterMode0() { SetMode(0, 0, kDeleteText); }

void GQuickSetListControl::EnterMode1() { SetMode(1, 0, kDeleteText); }

void GQuickSetListControl::EnterMode3() { SetMode(3, 1, kRenameText); }

void GQuickSetListControl::EnterMode4() { SetMode(4, 1, kStoreText); }

// Both the typed and the selected name become the untitled name. As StoreQuickSet treats that as
// no name, the next store prompts for one.
void GQuickSetListControl::EnterMode2() {
  list_->typedName = list_->untitledName;
  adapter_->SetModified(1);
  adapter_->SetSelectedName(list_->untitledName);
  SetButtonText(kStoreText);
  list_->mode = 2;
  RefreshState();
}

// Takes the default look off the action button and makes OK the default again, undoing the
// DM_SETDEFID sent while a name was typed.
void GQuickSetListControl::RestoreDefaultButton() {
  SendDlgItemMessageW(dialog_, GetItemId(1), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  SendMessageW(dialog_, DM_SETDEFID, IDOK, 0);
}

// On cancel it returns false and leaves name as it was.
bool GQuickSetListControl::AskForName(RWCString& name) {
  GNameEntryDialog prompt(dialog_, kNamePrompt);
  if (prompt.Run() != IDOK) return false;
  name = NarrowOf(prompt.GetName());
  return true;
}

int GQuickSetListControl::Ask(uint16_t textId, UINT style) {
  // Only the delete and restore questions have captions of their own; the other texts share the
  // general quick set caption.
  const uint16_t captionId = textId == kDeleteQuestion    ? kDeleteCaption
                             : textId == kRestoreQuestion ? kRestoreCaption
                                                          : GQuickSetAdapter::kQuickSetCaption;
  RWWString text, caption;
  LoadDisplayString(textId, text);
  LoadDisplayString(captionId, caption);
  return ShowMessage(text.data(), caption.data(), style);
}

void GQuickSetListControl::FocusNames() { SetFocus(GetDlgItem(dialog_, GetItemId(0))); }
