/*
 * Manages the document's list of watermarks and edits one of them in a working copy apart from the
 * list. Adapters on the same document share that copy, the edit state and the list position in one
 * reference-counted object, found by an id kept in the status settings. LoadSelected clones the
 * selected entry; setters such as SetFaceName change the clone and move the edit state from
 * kShowing to kChanged; CommitWorkingCopy puts the result into the list and selects it. SetName
 * has to run before the commit, which refuses a copy without a name. If no shared object could be
 * registered, there is no working copy and edits have no effect.
 */
#include "uiext/effects/GWatermarkAdapter.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GStringConversion.h"
#include "uiext/framework/GFileVersionInfo.h"
#include "uiext/framework/GLiveObjects.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GSettingsPriv.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/framework/GUiStateIds.h"

using uiext_detail::As;
using uiext_detail::ChildrenOf;
using uiext_detail::FindIn;

namespace {

using Kind = GLiveObjects::Kind;

// Where working-copy changes are logged. Never created: the first step of the
// path is a UI-state ID, so that a revert finds nothing to write.
const GSettingsPath kWorkingCopyPath{UiStateId::kWatermarkWorkingCopyTag};

// The operating-system family whose column of the default-font table applies
// on every system this driver runs on.
constexpr int32_t kFamilyWindowsNT = 4;

// Pairs the string shown for a choice with the value stored for it; the tables are searched in
// both directions.
struct ChoiceRow {
  int16_t stringId;
  int16_t value;
};
// The first row doubles as the answer of GetStyleChoice for a stored style that has no row, so its
// place matters.
constexpr ChoiceRow kStyles[] = {{11061, 0}, {11062, 1}, {11063, 2}, {11064, 3}};
constexpr ChoiceRow kShades[] = {{11089, 255}, {11090, 224}, {11091, 192},
                                 {11092, 160}, {11093, 128}, {11094, 96},
                                 {11095, 64},  {11096, 32},  {11097, 0}};
// This value and the string below must stay the pair of one row in kShades, or the default would
// be stored as one shade and shown as another.
constexpr int16_t kDefaultShade = 224;
constexpr int16_t kDefaultShadeString = 11090;

struct ColourRow {
  int16_t stringId;
  int16_t red, green, blue;
};
// Exact triples: a stored colour that differs from a row in one component counts as the "other"
// colour.
constexpr ColourRow kColours[] = {{11083, 255, 0, 0},   {11084, 255, 255, 0}, {11085, 0, 255, 0},
                                  {11086, 0, 255, 255}, {11087, 0, 0, 255},   {11088, 255, 0, 255}};

// The defaults' texts and sizes: {name is the text, text string, style, size string}.
struct DefaultEntry {
  // False leaves the entry's name empty. That entry is the one LoadSelected finds when no
  // watermark is selected, so the list needs one.
  bool named;
  uint16_t textString;
  int16_t style;
  uint16_t sizeString;
};
// EnsureDefaults adds the rows in this order.
constexpr DefaultEntry kDefaultEntries[] = {
    {false, GWatermarkAdapter::kNoWatermarkString, 0, 11077},
    {true, 11074, 1, 11078},
    {true, 11076, 1, 11079},
    {true, 11075, 1, 11080},
};

// The C library's decimal conversion of a resource string: 0 when it is
// missing or not a number; values beyond 16 bits are held at the limits.
int16_t NumberOfString(uint16_t id) {
  const RWCString text = NarrowOf(LoadDisplayString(id));
  errno = 0;
  const long value = std::strtol(text.data(), nullptr, 10);
  if (value < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  if (value > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(value);
}

bool SameBytes(const RWCString& a, const RWCString& b) {
  return a.length() == b.length() && a == b;
}

// An entry without a name attribute reads the same as one with an empty name, so both answer a
// search for the empty name.
RWCString NameOf(GObjectBase* entry) {
  auto* name = As<GStringAttribute>(FindIn(entry, AttributeId::kWatermarkName));
  return name != nullptr ? name->GetValue() : RWCString();
}

RWCString TextOf(GObjectBase* entry) {
  auto* text = As<GStringAttribute>(FindIn(entry, AttributeId::kWatermarkText));
  return text != nullptr ? text->GetValue() : RWCString();
}

// The entry of `list` with that name, or null.
GObjectBase* EntryNamed(GObjectBase* list, const RWCString& name) {
  // The first match wins; a second entry of the same name could not be reached by name, which is
  // why MakeUniqueName avoids duplicates.
  for (GObjectBase* entry : ChildrenOf(list))
    if (SameBytes(NameOf(entry), name)) return entry;
  return nullptr;
}

// Builds a complete entry, as later edits can only replace attributes that exist: WriteValue and
// WriteText do nothing for an absent one. The row {true, 11074, 1, 11078} gives string 11074 as
// both name and text, style 1 and the number in string 11078 as the size. The caller takes over
// the new object.
GAttributeComposite* MakeDefaultEntry(const DefaultEntry& row, const GWatermarkDefaultFont& font) {
  const RWCString text = NarrowOf(LoadDisplayString(row.textString));
  auto* entry = new GAttributeComposite(GWatermarkAdapter::kEntryId);
  entry->AddChild(
      new GStringAttribute(row.named ? text : RWCString(), AttributeId::kWatermarkName));
  entry->AddChild(new GStringAttribute(text, AttributeId::kWatermarkText));
  entry->AddChild(new GStringAttribute(font.face, AttributeId::kWatermarkFace));
  const struct {
    int32_t id;
    int16_t value;
  } values[] = {
      {AttributeId::kWatermarkCharSet, font.charset},
      {AttributeId::kWatermarkStyle, row.style},
      {GWatermarkAdapter::kEntrySpareId, 0},
      {AttributeId::kWatermarkPoints, NumberOfString(row.sizeString)},
      {AttributeId::kWatermarkCharWidth, 0},
      {AttributeId::kWatermarkAngleMode, 1},
      {AttributeId::kWatermarkAngle, 0},
      {AttributeId::kWatermarkSpareFirst, 0},
      {AttributeId::kWatermarkSpareSecond, 0},
      {AttributeId::kWatermarkLevel, kDefaultShade},
      {AttributeId::kWatermarkRed, kDefaultShade},
      {AttributeId::kWatermarkGreen, kDefaultShade},
      {AttributeId::kWatermarkBlue, kDefaultShade},
  };
  // Level, red, green and blue all start at 224. GetShadeChoice therefore reports string 11090,
  // while GetColourChoice finds no matching row and reports the "other" colour.
  for (const auto& value : values) entry->AddChild(new GValueAttribute(value.value, value.id));
  return entry;
}

}  // namespace

// Picks the character set and face name for a code page. The non-ASCII faces are written as
// escaped bytes so that the encoding of the source file cannot alter them; they are passed on as
// narrow strings and must stay byte for byte. Family 2 selects the alternative face where there is
// one, any other family the standard face.
GWatermarkDefaultFont WatermarkDefaultFont(uint16_t codePage, int32_t family) {
  const bool oldFamily = family == 2;
  switch (codePage) {
    case 874:
      return {222, "Arial"};
    case 932:
      return {128, oldFamily ? "\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9"
                             : "\x82\x6c\x82\x72\x20\x82\x6f\x96\xbe\x92\xa9"};
    case 936:
      return {134, "\xcb\xce\xcc\xe5"};
    case 949:
      return {129, oldFamily ? "\xb9\xd9\xc5\xc1\xc3\xbc" : "\xb9\xd9\xc5\xc1"};
    case 950:
      return {136, oldFamily ? "\xb2\xd3\xa9\xfa\xc5\xe9" : "\xb7\x73\xb2\xd3\xa9\xfa\xc5\xe9"};
    case 1250:
      return {238, oldFamily ? "Arial CE" : "Arial"};
    case 1251:
      return {204, oldFamily ? "Arial Cyr" : "Arial"};
    case 1252:
      return {0, "Arial"};
    case 1253:
      return {161, "Arial"};
    case 1254:
      return {162, "Arial"};
    case 1255:
      return {177, "Arial"};
    case 1256:
      return {178, "Arial"};
    case 1257:
      return {186, "Arial"};
    case 1361:
      return {130, "Arial"};
    default:
      // Also reached with 0, which ResourceModuleCodePage returns when it cannot tell the code
      // page.
      return {255, "Arial"};
  }
}

// Takes the first translation in the resource module's version information, so the default font
// follows the language of the resources and not that of the system.
uint16_t ResourceModuleCodePage() {
  HMODULE module = GetResourceModule();
  if (module == nullptr) return 0;
  const GFileVersionInfo version(module);
  GVersionTranslation first;
  if (version.GetTranslation(first, 0) == 0) return 0;
  return first.GetCodePage();
}

// Counts this adapter in only after Attach has found or made the shared state; the destructor
// takes the same count back.
GWatermarkAdapter::GWatermarkAdapter(GSettingsDocument* document) : GSettingAdapterBase(document) {
  Attach();
  if (state_ != nullptr) ++state_->references;
}

GWatermarkAdapter::~GWatermarkAdapter() {
  if (state_ == nullptr) return;
  // Other adapters still use the state, so the last one to go removes it.
  if (--state_->references > 0) return;
  // Unregistered before it is deleted, so that a lookup by id cannot return a freed object.
  GLiveObjects::Unregister(state_->id);
  delete state_;
  state_ = nullptr;
  if (document_ == nullptr) return;
  // RemoveStatusChild hands the removed attribute over, and it is deleted here. With both halves
  // gone, the next adapter on this document starts with a new state.
  delete document_->RemoveStatusChild(UiStateId::kWatermarkStateHigh);
  delete document_->RemoveStatusChild(UiStateId::kWatermarkStateLow);
}

void GWatermarkAdapter::Attach() {
  if (document_ == nullptr) return;
  GSettingsAccess status = document_->GetStatusSettings();
  // The halves are written without logging: a revert must not put back an
  // id while the state it names lives on in the adapters.
  status.AddValue(0, UiStateId::kWatermarkStateHigh);
  status.AddValue(0, UiStateId::kWatermarkStateLow);
  // The halves are stored as signed 16-bit values. Casting to uint16_t drops the sign extension: a
  // low half of 0x9000 reads as -28672 and becomes 0x9000 again, where it would otherwise spoil
  // the joined id.
  const uint16_t high =
      static_cast<uint16_t>(ReadSettingValue(status, UiStateId::kWatermarkStateHigh));
  const uint16_t low =
      static_cast<uint16_t>(ReadSettingValue(status, UiStateId::kWatermarkStateLow));
  const uint32_t id = GLiveObjects::Join(high, low);
  // An id of 0 means that no state was made yet. An id that no longer names a live state finds
  // nothing, and a new state is made below.
  if (id != 0) state_ = GLiveObjects::Find<GWatermarkEditState>(Kind::kWatermarkState, id);
  if (state_ != nullptr) return;
  // Held by the unique_ptr until it is registered, so the early return on a failed registration
  // frees it and leaves state_ null, which the other methods test for.
  auto state = std::make_unique<GWatermarkEditState>();
  state->id = GLiveObjects::Register(Kind::kWatermarkState, state.get());
  if (state->id == 0) return;
  state_ = state.release();
  status.ReplaceById(UiStateId::kWatermarkStateHigh,
                     GValueAttribute(static_cast<int16_t>(GLiveObjects::HighWord(state_->id)),
                                     UiStateId::kWatermarkStateHigh));
  status.ReplaceById(UiStateId::kWatermarkStateLow,
                     GValueAttribute(static_cast<int16_t>(GLiveObjects::LowWord(state_->id)),
                                     UiStateId::kWatermarkStateLow));
}

GObjectBase* GWatermarkAdapter::GetList() {
  return document_ != nullptr ? document_->GetWatermarkList() : nullptr;
}

GObjectBase* GWatermarkAdapter::GetWorkingCopy() {
  return state_ != nullptr ? state_->workingCopy.get() : nullptr;
}

// Fills in the defaults only when the list has no entries at all, so existing watermarks are not
// mixed with them. Nothing is recorded with the document, unlike the changes made by
// CommitWorkingCopy.
void GWatermarkAdapter::EnsureDefaults() {
  GObjectBase* list = GetList();
  if (list == nullptr || !list->IsComposite() || list->Entries() != 0) return;
  const GWatermarkDefaultFont font =
      WatermarkDefaultFont(ResourceModuleCodePage(), kFamilyWindowsNT);
  for (const DefaultEntry& row : kDefaultEntries) list->AddChild(MakeDefaultEntry(row, font));
}

// The entry without a name is counted too, so a list holding just the defaults gives 4.
int32_t GWatermarkAdapter::GetEntryCount() {
  GObjectBase* list = GetList();
  return list != nullptr && list->IsComposite() ? static_cast<int32_t>(list->Entries()) : 0;
}

// Besides answering, it sets the status that shows or hides the message about the full list, so it
// has to be called again after the list or the edit state changes.
int32_t GWatermarkAdapter::IsListFull() {
  if (state_ == nullptr || document_ == nullptr) return 0;
  int32_t count = GetEntryCount();
  // A new watermark is not in the list until it is committed, but needs a place there. With a
  // maximum of 10 and 9 entries, starting a new one makes the count 10 and the list full.
  if (state_->editState == kNew || state_->editState == kNewEdited) ++count;
  GSettingsAccess status = document_->GetStatusSettings();
  // Hidden is the state of the message, not of the list: with room left there is nothing to tell.
  if (count < state_->maximum) {
    status.SetValue(UiStateId::kWatermarkListFull, kLockHidden);
    return 0;
  }
  status.SetValue(UiStateId::kWatermarkListFullMessage, static_cast<int16_t>(kListFullString));
  status.SetValue(UiStateId::kWatermarkListFull, kLockGreyed);
  return 1;
}

// The position lives in the shared state, so adapters on the same document move one common
// iterator.
void GWatermarkAdapter::ResetIterator() {
  if (state_ != nullptr) state_->position = 0;
}

// Returns 1 with an empty name for the unnamed entry, so a loop must end on the return value and
// not on an empty name.
int32_t GWatermarkAdapter::NextEntryName(RWWString& name) {
  name = RWWString();
  if (state_ == nullptr) return 0;
  // The children are gathered anew at each call and the position is a plain index. Removing an
  // earlier entry during a walk would make the walk skip one.
  const std::vector<GObjectBase*> entries = ChildrenOf(GetList());
  if (state_->position >= entries.size()) return 0;
  name = WideOf(NameOf(entries[state_->position++]));
  return 1;
}

GObjectBase* GWatermarkAdapter::FindByName(const RWWString& name) {
  // A search also rewinds the shared iterator; calling this inside a NextEntryName loop would
  // start the loop over.
  ResetIterator();
  return EntryNamed(GetList(), NarrowOf(name));
}

void GWatermarkAdapter::GetSelectedName(RWWString& name) {
  name = RWWString();
  if (document_ != nullptr)
    document_->GetSettings().GetString(AttributeId::kWatermarkChoiceName, name);
}

void GWatermarkAdapter::SelectByName(const RWWString& name) {
  if (document_ == nullptr) return;
  GSettingsAccess settings = document_->GetSettings();
  // Both the empty name and the displayed "no watermark" text mean none, so a name taken straight
  // from the list box can be passed in.
  const bool none = name.length() == 0 || name == LoadDisplayString(kNoWatermarkString);
  if (none) {
    // The first-page setting doubles as the off switch: 2 stands for no watermark, and it is
    // written together with the empty name.
    settings.SetValue(AttributeId::kWatermarkFirstPageOnly, 2);
    settings.SetString(AttributeId::kWatermarkChoiceName, RWWString());
    return;
  }
  // Only the off value is replaced. A setting of 1 stays as it is when another watermark is
  // selected, while 2 becomes 0.
  if (ReadSettingValue(settings, AttributeId::kWatermarkFirstPageOnly) == 2)
    settings.SetValue(AttributeId::kWatermarkFirstPageOnly, 0);
  settings.SetString(AttributeId::kWatermarkChoiceName, name);
}

// Starts a fresh edit of the selected watermark. Uncommitted changes are dropped with the old
// copy, so a caller that wants them must call CommitWorkingCopy first.
void GWatermarkAdapter::LoadSelected() {
  if (state_ == nullptr) return;
  state_->workingCopy.reset();
  EnsureDefaults();
  RWWString selected;
  GetSelectedName(selected);
  GObjectBase* entry = FindByName(selected);
  // The selected name may no longer be in the list. The selection then falls back to none, and the
  // search is repeated for the entry with the empty name.
  if (entry == nullptr) {
    SelectByName(RWWString());
    GetSelectedName(selected);
    entry = FindByName(selected);
  }
  // A clone, so that edits leave the list untouched until they are committed.
  if (entry != nullptr) state_->workingCopy.reset(entry->Clone());
  state_->editState = selected.length() != 0 ? kShowing : kShowingNone;
}

// Adds the copy to the list, replacing the old entry when an existing watermark was edited. It
// does nothing while the state says there is nothing to store. A replaced entry is deleted and
// appended again, so it moves to the end of the list.
void GWatermarkAdapter::CommitWorkingCopy() {
  if (state_ == nullptr || state_->workingCopy == nullptr) return;
  const int16_t edit = state_->editState;
  if (edit != kNew && edit != kNewEdited && edit != kChanged) return;
  RWWString name;
  GetName(name);
  // An unnamed copy could not be selected afterwards, since the empty name means none.
  if (name.length() == 0) return;
  // Checked before anything is deleted: without a list to add to, the old entry must not be lost.
  if (As<GAttributeComposite>(GetList()) == nullptr) return;
  // The list takes over the working copy itself below, so a clone is made first to go on editing.
  std::unique_ptr<GObjectBase> kept(state_->workingCopy->Clone());
  // Has to happen while the old name is still selected, because DeleteSelected finds the entry by
  // it; the new name is selected only after the copy is in the list.
  if (edit == kChanged) DeleteSelected();
  auto* list = As<GAttributeComposite>(GetList());
  if (list == nullptr) return;
  // Recorded before the list is altered, so that the record is of the earlier contents.
  document_->RecordChange(*list, nullptr);
  list->AddChild(state_->workingCopy.release());
  state_->workingCopy = std::move(kept);
  SelectByName(name);
  state_->editState = kShowing;
}

// Removes the selected entry, or just the selection when the watermark is new and not in the list
// yet. The edit state and the working copy stay as they are; the caller has to renew them, as
// CommitWorkingCopy does.
void GWatermarkAdapter::DeleteSelected() {
  if (state_ == nullptr || document_ == nullptr) return;
  const int16_t edit = state_->editState;
  if (edit == kShowing || edit == kChanged) {
    RWWString selected;
    GetSelectedName(selected);
    // With no name selected, the search would find the unnamed entry and delete it, which
    // LoadSelected needs for the choice of no watermark.
    if (selected.length() == 0) return;
    if (auto* list = As<GAttributeComposite>(GetList())) {
      document_->RecordChange(*list, nullptr);
      if (GObjectBase* entry = EntryNamed(list, NarrowOf(selected)))
        delete list->RemoveChild(entry);
    }
  }
  SelectByName(RWWString());
}

// Derives the name from the text of the working copy. An empty text gives an empty name, with
// which CommitWorkingCopy refuses to store.
void GWatermarkAdapter::MakeUniqueName(RWWString& name) {
  name = RWWString();
  RWWString text;
  GetText(text);
  if (text.length() == 0) return;
  GObjectBase* list = GetList();
  if (state_ != nullptr && state_->editState == kChanged) {
    RWWString selected;
    GetSelectedName(selected);
    GObjectBase* edited = EntryNamed(list, NarrowOf(selected));
    // The text of the edited entry is unchanged, so it keeps its name. Otherwise its own entry
    // would block that name, and a mere change of colour would rename it.
    if (edited != nullptr && SameBytes(TextOf(edited), NarrowOf(text))) {
      name = selected;
      return;
    }
  }
  if (EntryNamed(list, NarrowOf(text)) == nullptr) {
    name = text;
    return;
  }
  const RWWString suffix = LoadDisplayString(kCopySuffixString);
  // Every entry can block one number at most, so one of the first
  // count + 1 numbers is free.
  const size_t entries = ChildrenOf(list).size();
  // If "Draft" and "Draft" with the suffix and 2 are taken, the result ends in 3. With three
  // entries the numbers 2 to 5 are tried: four candidates, of which three can be taken at most, so
  // the loop finds a free one.
  for (size_t number = 2; number <= entries + 2; ++number) {
    RWWString candidate = text;
    candidate += suffix;
    candidate += WideOf(RWCString(std::to_string(number).c_str()));
    if (EntryNamed(list, NarrowOf(candidate)) == nullptr) {
      name = candidate;
      return;
    }
  }
}

// Call it after the text is set and before CommitWorkingCopy. It leaves the edit state alone, so
// naming a copy does not by itself make it count as changed.
void GWatermarkAdapter::SetName() {
  RWWString name;
  MakeUniqueName(name);
  WriteText(AttributeId::kWatermarkName, name);
}

// Unlike SetFaceName, this neither records the change nor moves the edit state. A caller must use
// SetEditState as well, since CommitWorkingCopy ignores a copy in state kShowing.
void GWatermarkAdapter::SetText(const RWWString& text) {
  GObjectBase* copy = GetWorkingCopy();
  if (copy == nullptr || FindIn(copy, AttributeId::kWatermarkText) == nullptr) return;
  GStringAttribute replacement(NarrowOf(text), AttributeId::kWatermarkText);
  copy->ReplaceById(AttributeId::kWatermarkText, &replacement);
}

void GWatermarkAdapter::GetName(RWWString& out) { ReadText(AttributeId::kWatermarkName, out); }
void GWatermarkAdapter::GetText(RWWString& out) { ReadText(AttributeId::kWatermarkText, out); }
void GWatermarkAdapter::GetFaceName(RWWString& out) { ReadText(AttributeId::kWatermarkFace, out); }

void GWatermarkAdapter::SetFaceName(const RWWString& face) {
  if (WriteText(AttributeId::kWatermarkFace, face) == 2) MarkChanged();
}

// Replaces the value without recording it or moving the edit state, as SetText does.
void GWatermarkAdapter::SetCharset(int16_t charset) {
  GObjectBase* copy = GetWorkingCopy();
  if (copy == nullptr ||
      As<GValueAttribute>(FindIn(copy, AttributeId::kWatermarkCharSet)) == nullptr)
    return;
  GValueAttribute replacement(charset, AttributeId::kWatermarkCharSet);
  copy->ReplaceById(AttributeId::kWatermarkCharSet, &replacement);
}

int16_t GWatermarkAdapter::GetCharset() { return ReadValue(AttributeId::kWatermarkCharSet, 1); }

// A string that is not in the table gives style 0.
void GWatermarkAdapter::SetStyleChoice(int16_t stringId) {
  int16_t style = 0;
  for (const ChoiceRow& row : kStyles)
    if (row.stringId == stringId) style = row.value;
  if (WriteValue(AttributeId::kWatermarkStyle, style) == 2) MarkChanged();
}

void GWatermarkAdapter::SetShadeChoice(int16_t stringId) {
  int16_t shade = kDefaultShade;
  for (const ChoiceRow& row : kShades)
    if (row.stringId == stringId) shade = row.value;
  if (WriteValue(AttributeId::kWatermarkLevel, shade) == 2) MarkChanged();
}

void GWatermarkAdapter::SetColourChoice(int16_t stringId) {
  // An unknown string gives white, which has no row in kColours, so GetColourChoice reports it as
  // the "other" colour again.
  ColourRow colour{kOtherColourString, 255, 255, 255};
  for (const ColourRow& row : kColours)
    if (row.stringId == stringId) colour = row;
  // The three writes are made before their results are tested; joined in one condition, the first
  // change would skip the remaining components.
  const int32_t red = WriteValue(AttributeId::kWatermarkRed, colour.red);
  const int32_t green = WriteValue(AttributeId::kWatermarkGreen, colour.green);
  const int32_t blue = WriteValue(AttributeId::kWatermarkBlue, colour.blue);
  if (red == 2 || green == 2 || blue == 2) MarkChanged();
}

int16_t GWatermarkAdapter::GetStyleChoice() {
  const int16_t style = ReadValue(AttributeId::kWatermarkStyle, 0);
  for (const ChoiceRow& row : kStyles)
    if (row.value == style) return row.stringId;
  return kStyles[0].stringId;
}

int16_t GWatermarkAdapter::GetShadeChoice() {
  const int16_t shade = ReadValue(AttributeId::kWatermarkLevel, kDefaultShade);
  for (const ChoiceRow& row : kShades)
    if (row.value == shade) return row.stringId;
  return kDefaultShadeString;
}

int16_t GWatermarkAdapter::GetColourChoice() {
  const int16_t red = ReadValue(AttributeId::kWatermarkRed, 0);
  const int16_t green = ReadValue(AttributeId::kWatermarkGreen, 0);
  const int16_t blue = ReadValue(AttributeId::kWatermarkBlue, 0);
  for (const ColourRow& row : kColours)
    if (row.red == red && row.green == green && row.blue == blue) return row.stringId;
  return kOtherColourString;
}

// Returns 1 when the copy has a size attribute, even if the size was the same already, and 0 when
// there is nothing to write to. The range is not checked here; GetMinimumSize and GetMaximumSize
// are there for the caller.
int32_t GWatermarkAdapter::SetSize(int16_t points) {
  const int32_t written = WriteValue(AttributeId::kWatermarkPoints, points);
  if (written == 0) return 0;
  if (written == 2) MarkChanged();
  return 1;
}

int16_t GWatermarkAdapter::GetSize() { return ReadValue(AttributeId::kWatermarkPoints, 0); }

int16_t GWatermarkAdapter::GetMinimumSize() {
  // Stays 0 when there is no document to ask.
  int16_t minimum = 0;
  if (document_ != nullptr) document_->GetConfiguration().GetMinimum(kSizeRangeId, minimum);
  return minimum;
}

int16_t GWatermarkAdapter::GetMaximumSize() {
  int16_t maximum = 0;
  if (document_ != nullptr) document_->GetConfiguration().GetMaximum(kSizeRangeId, maximum);
  return maximum;
}

void GWatermarkAdapter::SetAngleMode(int16_t mode) {
  if (WriteValue(AttributeId::kWatermarkAngleMode, mode) == 2) MarkChanged();
}

void GWatermarkAdapter::SetAngle(int16_t degrees) {
  if (WriteValue(AttributeId::kWatermarkAngle, degrees) == 2) MarkChanged();
}

int16_t GWatermarkAdapter::GetAngleMode() { return ReadValue(AttributeId::kWatermarkAngleMode, 0); }
int16_t GWatermarkAdapter::GetAngle() { return ReadValue(AttributeId::kWatermarkAngle, 0); }

int16_t GWatermarkAdapter::GetEditState() { return state_ != nullptr ? state_->editState : 0; }

void GWatermarkAdapter::SetEditState(int16_t state) {
  // The test relies on kShowingNone and kChanged being the lowest and highest of the edit states;
  // a new state has to be numbered between them. Values outside are ignored.
  if (state_ != nullptr && state >= kShowingNone && state <= kChanged) state_->editState = state;
}

int32_t GWatermarkAdapter::IsSelectionChanged() {
  return IsLogged(AttributeId::kWatermarkChoiceName);
}

int32_t GWatermarkAdapter::IsNameChanged() { return IsLogged(AttributeId::kWatermarkName); }

int32_t GWatermarkAdapter::IsListChanged() { return IsLogged(AttributeId::kWatermarkList); }

int32_t GWatermarkAdapter::IsAnyChanged() {
  // The text and the character set are not listed, because SetText and SetCharset record nothing
  // that could be found here.
  const int32_t watched[] = {AttributeId::kWatermarkChoiceName, AttributeId::kWatermarkFace,
                             AttributeId::kWatermarkStyle,      kEntrySpareId,
                             AttributeId::kWatermarkPoints,     AttributeId::kWatermarkAngleMode,
                             AttributeId::kWatermarkAngle,      AttributeId::kWatermarkLevel,
                             AttributeId::kWatermarkRed,        AttributeId::kWatermarkGreen,
                             AttributeId::kWatermarkBlue};
  for (int32_t id : watched)
    if (IsLogged(id) != 0) return 1;
  return 0;
}

int32_t GWatermarkAdapter::IsColourPrinter() {
  if (document_ == nullptr) return 0;
  return ReadSettingValue(document_->GetConfiguration(), AttributeId::kColorClass) == 1 ? 1 : 0;
}

int32_t GWatermarkAdapter::IsEditable() {
  if (document_ == nullptr) return 0;
  return ReadSettingValue(document_->GetStatusSettings(), UiStateId::kReadOnlyLock) == 0 ? 1 : 0;
}

int16_t GWatermarkAdapter::GetControlLockState() { return kLockShown; }

void GWatermarkAdapter::MarkChanged() {
  // Only kShowing moves on. A new watermark keeps its state, so that CommitWorkingCopy adds it
  // without deleting the selected entry.
  if (state_ != nullptr && state_->editState == kShowing) state_->editState = kChanged;
}

// Returns 0 when the copy lacks the attribute, 1 when it holds the value already and 2 when it was
// changed. The setters call MarkChanged on 2 alone, so choosing the same value again does not
// start an edit.
int32_t GWatermarkAdapter::WriteValue(int32_t id, int16_t value) {
  GObjectBase* copy = GetWorkingCopy();
  auto* current = As<GValueAttribute>(FindIn(copy, id));
  if (current == nullptr) return 0;
  if (current->GetValue() == value) return 1;
  // Must precede the replacement, as the record is made from the attribute with its old value.
  // `current` is not to be used once ReplaceById has run.
  if (document_ != nullptr) document_->RecordChange(*current, &kWorkingCopyPath);
  GValueAttribute replacement(*current);
  replacement.SetValue(value);
  copy->ReplaceById(id, &replacement);
  return 2;
}

int32_t GWatermarkAdapter::WriteText(int32_t id, const RWWString& text) {
  GObjectBase* copy = GetWorkingCopy();
  auto* current = As<GStringAttribute>(FindIn(copy, id));
  if (current == nullptr) return 0;
  // Compared in the narrow form in which the attribute stores it, with the same results 0, 1 and 2
  // as WriteValue.
  const RWCString narrow = NarrowOf(text);
  if (SameBytes(current->GetValue(), narrow)) return 1;
  if (document_ != nullptr) document_->RecordChange(*current, &kWorkingCopyPath);
  GStringAttribute replacement(narrow, id);
  copy->ReplaceById(id, &replacement);
  return 2;
}

// `absent` is returned both when there is no working copy and when the copy lacks the attribute,
// so each getter chooses its own fallback.
int16_t GWatermarkAdapter::ReadValue(int32_t id, int16_t absent) {
  auto* value = As<GValueAttribute>(FindIn(GetWorkingCopy(), id));
  return value != nullptr ? value->GetValue() : absent;
}

void GWatermarkAdapter::ReadText(int32_t id, RWWString& out) {
  auto* text = As<GStringAttribute>(FindIn(GetWorkingCopy(), id));
  out = text != nullptr ? WideOf(text->GetValue()) : RWWString();
}

// A change can be logged in two places: without a path for the document's settings and list, and
// under kWorkingCopyPath for edits of the working copy. Looking in one alone would miss the other
// kind.
int32_t GWatermarkAdapter::IsLogged(int32_t id) {
  if (document_ == nullptr) return 0;
  return document_->IsChangedWithPath(id, nullptr) != 0 ||
                 document_->IsChangedWithPath(id, &kWorkingCopyPath) != 0
             ? 1
             : 0;
}
