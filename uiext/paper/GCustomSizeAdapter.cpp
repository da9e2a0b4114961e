/*
 * Connects the paper size controls to the settings document. The custom size being worked on is
 * not held by an adapter: it lives in the document's UI state, so adapters on the same document
 * see the same edit copy, while each adapter keeps its own smallest and largest size.
 * SelectForEdit creates the edit copy, the setters change it through ChangeEditCopy, and
 * AddCustomSize and DeleteCustomSize carry it to or from the stored list through the document's
 * form calls. Changes to the edit copy and the list are recorded with the document, which is how
 * IsChanged can report them. GPaperSizeAdapter needs no edit copy and formats its text straight
 * from the settings and the printer's media.
 */
#include "uiext/paper/GCustomSizeAdapter.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GMedia.h"
#include "foundation/GStringConversion.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GSettingsPriv.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/framework/GUiStateIds.h"
#include "win32/WinProfile.h"

using uiext_detail::As;
using uiext_detail::ChildrenOf;

namespace {

// The paper-size text's pieces: the separator between the numbers and the
// two unit names.
constexpr uint16_t kSeparatorString = 11020;
constexpr uint16_t kMillimetreString = 11021;
constexpr uint16_t kInchString = 11022;
// The resolution the media are looked up at when the job names none.
constexpr int16_t kCustomSizeResolution = 600;

constexpr int16_t kMeasureInches = 1;
constexpr int16_t kMeasureMillimetres = 2;

// Setting 285 with a 0 (or missing, or unknown) value resolved from the locale.
int16_t MeasureOf(GSettingsDocument* document) {
  int value = 0;
  document->GetSettings().GetValue(GCustomSizeAdapter::kMeasureId, value);
  if (value == kMeasureInches || value == kMeasureMillimetres) return static_cast<int16_t>(value);
  return LocaleMeasuresInInches() ? kMeasureInches : kMeasureMillimetres;
}

// A missing setting and a zero or negative one are treated alike, so media lookups get a usable
// resolution even for a job that has none.
int16_t JobResolution(GSettingsDocument* document, int32_t id) {
  int value = 0;
  if (document->GetSettings().GetValue(id, value) == 0 || value <= 0) return kCustomSizeResolution;
  return static_cast<int16_t>(value);
}

// The four-iterator std::equal also compares lengths, so "Card" does not match "Cards". Only A to
// Z are folded: "CARD" equals "card", while accented letters must match byte for byte.
bool SameNameIgnoringCase(const RWCString& a, const RWCString& b) {
  return std::equal(a.str().begin(), a.str().end(), b.str().begin(), b.str().end(),
                    [](char x, char y) {
                      const auto lower = [](char c) {
                        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                      };
                      return lower(x) == lower(y);
                    });
}

// `value` with `decimals` digits after the point, in the C locale's form.
std::string FixedText(double value, int decimals) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  // std::to_chars reports an error when the digits do not fit the buffer, and the text is then "0"
  // instead of a cut-off number.
  return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0");
}

// A number printed in the C locale with its decimal point replaced by the
// user's separator.
RWWString LocalNumber(const std::string& number, const RWCString& separator) {
  // "8.50" with a "," separator gives "8" + "," + "50". Without a point, find returns npos and
  // substr copies the whole text, so "216" passes through unchanged.
  const size_t point = number.find('.');
  std::string local = number.substr(0, point);
  if (point != std::string::npos && point + 1 < number.size()) {
    local += separator.str();
    local += number.substr(point + 1);
  }
  RWWString wide;
  NarrowToWide(RWCString(local), wide);
  return wide;
}

RWWString DisplayString(uint16_t id) {
  RWWString text;
  LoadDisplayString(id, text);
  return text;
}

}  // namespace

bool LocaleMeasuresInInches() { return GetProfileIntA("intl", "iMeasure", 1) == 1; }

RWCString LocaleDecimalSeparator() {
  // Room for one character and the terminator: the buffer size is what cuts a longer separator
  // down to its first character.
  char buffer[2] = {};
  GetProfileStringA("intl", "sDecimal", ".", buffer, sizeof buffer);
  return buffer[0] != '\0' ? RWCString(buffer) : RWCString(".");
}

// --- GCustomSizeAdapter --------------------------------------------------------

GCustomSizeAdapter::GCustomSizeAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kPaperSize),
      minSize_(AttributeId::kSmallestCustomPaperId, "MinSize", GCustomMediaSize::kUnitHundredthInch,
               0, 0, 0),
      maxSize_(AttributeId::kLargestCustomPaperId, "MaxSize", GCustomMediaSize::kUnitHundredthInch,
               0, 0, 0) {
  // The limits are looked up once, here, and afterwards only converted by SetUnit. If the printer
  // has no medium for one of these IDs, that limit stays 0 by 0.
  FillFromPaper(minSize_, AttributeId::kSmallestCustomPaperId);
  FillFromPaper(maxSize_, AttributeId::kLargestCustomPaperId);
}

GCustomSizeAdapter::~GCustomSizeAdapter() = default;

bool GCustomSizeAdapter::IsCustomPaper(int16_t paperId) {
  return paperId >= AttributeId::kFirstCustomPaperId && paperId <= AttributeId::kLastCustomPaperId;
}

int16_t GCustomSizeAdapter::GetLockState() {
  int otherPages = 0;
  document_->GetStatusSettings().GetValue(UiStateId::kEditingOtherPages, otherPages);
  return otherPages != 0 ? kLockGreyed : kLockShown;
}

// The unit setting is not among the IDs asked here. A unit switch still shows when there is an
// edit copy, because SetUnit converts that copy and the conversion is recorded.
int32_t GCustomSizeAdapter::IsChanged() {
  GSettingsAccess settings = document_->GetSettings();
  return GNamedSettingAdapter::IsChanged() != 0 ||
                 settings.IsChanged(AttributeId::kCustomMediaSizes) != 0 ||
                 settings.IsChanged(AttributeId::kOtherPagesOwnPaper) != 0 ||
                 settings.IsChanged(UiStateId::kCustomSizeEditCopy) != 0
             ? 1
             : 0;
}

void GCustomSizeAdapter::FillFromPaper(GCustomMediaSize& size, int16_t paperId) {
  const int16_t resolution = JobResolution(document_, AttributeId::kHorizontalResolution);
  const GMedia* medium = document_->GetConfiguration().FindMedia(paperId, 0, resolution);
  if (medium == nullptr || medium->GetXResolution() == 0 || medium->GetYResolution() == 0) return;
  // Hundredths of an inch, rounded half up.
  const auto hundredths = [](int32_t dots, uint32_t dpi) {
    // Adding half the divisor before dividing rounds: 4961 dots at 600 dpi give (992200 + 600) /
    // 1200 = 827, that is 8.27 inches. Negative dots count as 0, and the 64-bit product cannot
    // overflow.
    return static_cast<uint32_t>((static_cast<int64_t>(std::max(dots, 0)) * 200 + dpi) /
                                 (2 * static_cast<int64_t>(dpi)));
  };
  // The dimensions arrive in hundredths of an inch, so the size is set in that unit first and then
  // converted back to the one the caller had chosen.
  const int32_t unit = size.GetUnit();
  size.SetSizeAndUnit(GCustomMediaSize::kUnitHundredthInch,
                      hundredths(medium->GetSize().GetX(), medium->GetXResolution()),
                      hundredths(medium->GetSize().GetY(), medium->GetYResolution()));
  size.SetUnit(unit);
}

// Null when the job has no list of custom sizes. AddCustomSize, DeleteCustomSize and SelectForEdit
// each test for that before they touch the list.
GObjectBase* GCustomSizeAdapter::CustomSizeList() {
  return document_->GetSettings().FindComposite(AttributeId::kCustomMediaSizes);
}

// Must be called before each walk with NextCustomSize, since the position is kept in the adapter
// between calls and stays at the end after a full walk.
void GCustomSizeAdapter::RefreshList() { next_ = 0; }

// The children are fetched again on each call and only the position is remembered, so adding or
// deleting sizes in the middle of a walk can skip or repeat entries.
bool GCustomSizeAdapter::NextCustomSize(RWCString& name, int16_t& index) {
  const std::vector<GObjectBase*> entries = ChildrenOf(CustomSizeList());
  while (next_ < entries.size()) {
    // The position moves on before the type is tested; a child that is not a custom size is
    // therefore passed over and not met again.
    const auto* size = As<GCustomMediaSize>(entries[next_++]);
    if (size == nullptr) continue;
    name = size->GetName();
    index = size->GetIndex();
    return true;
  }
  return false;
}

GCustomMediaSize* GCustomSizeAdapter::FindByName(const RWCString& name) {
  for (GObjectBase* entry : ChildrenOf(CustomSizeList())) {
    auto* size = As<GCustomMediaSize>(entry);
    if (size != nullptr && SameNameIgnoringCase(size->GetName(), name)) return size;
  }
  return nullptr;
}

GCustomMediaSize* GCustomSizeAdapter::FindByIndex(int16_t index) {
  for (GObjectBase* entry : ChildrenOf(CustomSizeList())) {
    auto* size = As<GCustomMediaSize>(entry);
    if (size != nullptr && size->GetIndex() == index) return size;
  }
  return nullptr;
}

// This getter writes. The unit setting is shared through the document but the limits belong to
// this adapter, so applying the unit here brings them in line after another adapter has switched
// it. It also replaces a setting of 0 by the explicit 1 or 2 that the locale resolved to.
int32_t GCustomSizeAdapter::GetUnit() {
  const int32_t unit = MeasureOf(document_) == kMeasureInches ? GCustomMediaSize::kUnitHundredthInch
                                                              : GCustomMediaSize::kUnitMicrometre;
  SetUnit(unit);
  return unit;
}

void GCustomSizeAdapter::SetUnit(int32_t unit) {
  GCustomMediaSize* edit = EditCopy();
  // Converting only when the unit differs matters because ChangeEditCopy records a change every
  // time, and GetUnit comes through here on each call.
  if (edit != nullptr && edit->GetUnit() != unit)
    ChangeEditCopy([unit](GCustomMediaSize& size) { size.SetUnit(unit); });
  minSize_.SetUnit(unit);
  maxSize_.SetUnit(unit);
  // The test relies on kUnitHundredthInch being 0; a nonzero unit is taken as micrometres.
  document_->GetSettings().SetValue(kMeasureId, unit != 0 ? kMeasureMillimetres : kMeasureInches);
}

// Searched for anew on each call. The pointer must not be kept across ReplaceEditCopy, which
// deletes the old copy.
GCustomMediaSize* GCustomSizeAdapter::EditCopy() {
  return As<GCustomMediaSize>(document_->FindStatusChild(UiStateId::kCustomSizeEditCopy));
}

// The setters and SetUnit modify the edit copy through here. Without an edit copy nothing happens
// and nothing is recorded.
template <typename Change>
void GCustomSizeAdapter::ChangeEditCopy(Change change) {
  GObjectBase* held = document_->RemoveStatusChild(UiStateId::kCustomSizeEditCopy);
  if (held == nullptr) return;
  auto* size = As<GCustomMediaSize>(held);
  if (size != nullptr) {
    // Recorded before the change runs, so that the document is shown the old values.
    document_->RecordChange(*size, nullptr);
    change(*size);
  }
  // Removing the child handed it to this method, so it is either given back to the document or
  // deleted; otherwise it would leak.
  if (auto* attribute = As<GAttributeBase>(held))
    document_->AddStatusChild(attribute);
  else
    delete held;
}

// Takes ownership of the new size and passes it to the document. The unique_ptr keeps the previous
// copy alive until it has been recorded and deletes it on return.
void GCustomSizeAdapter::ReplaceEditCopy(GCustomMediaSize* size) {
  std::unique_ptr<GObjectBase> old(document_->RemoveStatusChild(UiStateId::kCustomSizeEditCopy));
  // The log needs an attribute of that ID: the old copy, or the new one when
  // there was none (the change is then only seen, never undone).
  if (auto* previous = As<GAttributeBase>(old.get()))
    document_->RecordChange(*previous, nullptr);
  else if (size != nullptr)
    document_->RecordChange(*size, nullptr);
  if (size == nullptr) return;
  // A copy of a stored size brings that size's ID along. EditCopy searches by the UI state ID, so
  // without this line the new copy would not be found.
  size->SetId(UiStateId::kCustomSizeEditCopy);
  document_->AddStatusChild(size);
}

void GCustomSizeAdapter::SelectForEdit(int16_t paperId) {
  // Settles the unit first, so that the new edit copy, the limits and the setting agree from the
  // start.
  const int32_t unit = GetUnit();
  auto fresh = std::make_unique<GCustomMediaSize>(0, RWCString(), unit, 0, 0,
                                                  UiStateId::kCustomSizeEditCopy);
  if (!IsCustomPaper(paperId)) {
    // Only the dimensions are filled in; the index stays 0 and the name empty. If the paper has no
    // medium, the edit copy is 0 by 0.
    FillFromPaper(*fresh, paperId);
  } else if (CustomSizeList() == nullptr) {
    ReplaceEditCopy(nullptr);
    return;
  } else if (const GCustomMediaSize* stored = FindByIndex(paperId)) {
    // Works on a duplicate, so converting the unit and later edits leave the stored size alone
    // until AddCustomSize.
    fresh = std::make_unique<GCustomMediaSize>(*stored);
    fresh->SetUnit(unit);
  } else {
    FillFromPaper(*fresh, 1);
  }
  ReplaceEditCopy(fresh.release());
}

uint32_t GCustomSizeAdapter::GetWidth() {
  GCustomSizePair size;
  if (const GCustomMediaSize* edit = EditCopy()) edit->GetSize(&size);
  return size.width;
}

uint32_t GCustomSizeAdapter::GetHeight() {
  GCustomSizePair size;
  if (const GCustomMediaSize* edit = EditCopy()) edit->GetSize(&size);
  return size.height;
}

RWCString GCustomSizeAdapter::GetName() {
  const GCustomMediaSize* edit = EditCopy();
  return edit != nullptr ? edit->GetName() : RWCString();
}

int16_t GCustomSizeAdapter::GetIndex() {
  const GCustomMediaSize* edit = EditCopy();
  return edit != nullptr ? edit->GetIndex() : 0;
}

void GCustomSizeAdapter::SetWidth(uint32_t width) {
  // An equal width is not recorded as a change. Without an edit copy GetWidth returns 0 and
  // ChangeEditCopy does nothing, so any width is ignored.
  if (GetWidth() == width) return;
  ChangeEditCopy([width](GCustomMediaSize& size) {
    // SetSize takes both sides, so the current height is read back and passed on unchanged.
    GCustomSizePair pair;
    size.GetSize(&pair);
    size.SetSize(width, pair.height);
  });
}

void GCustomSizeAdapter::SetHeight(uint32_t height) {
  if (GetHeight() == height) return;
  ChangeEditCopy([height](GCustomMediaSize& size) {
    GCustomSizePair pair;
    size.GetSize(&pair);
    size.SetSize(pair.width, height);
  });
}

void GCustomSizeAdapter::SetName(const RWCString& name) {
  if (EditCopy() == nullptr || GetName() == name) return;
  ChangeEditCopy([&name](GCustomMediaSize& size) { size.SetName(name); });
}

void GCustomSizeAdapter::SetIndex(int16_t index) {
  if (EditCopy() == nullptr || GetIndex() == index) return;
  ChangeEditCopy([index](GCustomMediaSize& size) { size.SetIndex(index); });
}

// The limits are in the unit last applied to this adapter: hundredths of an inch after
// construction, then whatever GetUnit or SetUnit chose. Callers that compare lengths should call
// GetUnit first.
uint32_t GCustomSizeAdapter::GetMinWidth() const {
  GCustomSizePair size;
  minSize_.GetSize(&size);
  return size.width;
}

uint32_t GCustomSizeAdapter::GetMinHeight() const {
  GCustomSizePair size;
  minSize_.GetSize(&size);
  return size.height;
}

uint32_t GCustomSizeAdapter::GetMaxWidth() const {
  GCustomSizePair size;
  maxSize_.GetSize(&size);
  return size.width;
}

uint32_t GCustomSizeAdapter::GetMaxHeight() const {
  GCustomSizePair size;
  maxSize_.GetSize(&size);
  return size.height;
}

int32_t GCustomSizeAdapter::AddCustomSize() {
  const GCustomMediaSize* edit = EditCopy();
  GObjectBase* list = CustomSizeList();
  if (edit == nullptr || list == nullptr) return 0;
  GCustomSizePair pair;
  edit->GetSize(&pair);
  // Stored sizes are always upright: an edit copy of 1100 by 850 is stored as 850 by 1100.
  if (pair.height < pair.width) std::swap(pair.width, pair.height);
  auto size = std::make_unique<GCustomMediaSize>(edit->GetIndex(), edit->GetName(), edit->GetUnit(),
                                                 pair.width, pair.height, 0);
  // Cloned before AddForm can modify the list, but recorded only after success, so a refused size
  // leaves no change behind.
  const std::unique_ptr<GObjectBase> oldList(list->Clone());

  const int32_t result = document_->AddForm(size.get(), list);
  // A refused size stays ours and the list as it was: nothing changed.
  if (result != 1) return result;
  // Success alone does not tell who owns the size. If the list now holds this very object,
  // ownership is released to it; if not, the unique_ptr deletes the object on return, after the
  // edit copy has been made from it.
  const std::vector<GObjectBase*> entries = ChildrenOf(list);
  const bool filed = std::find(entries.begin(), entries.end(), size.get()) != entries.end();
  auto* stored = filed ? size.release() : size.get();
  if (auto* old = As<GAttributeBase>(oldList.get())) document_->RecordChange(*old, nullptr);
  // The edit copy is rebuilt from the stored size, which gives it the final index and the sides in
  // stored order.
  ReplaceEditCopy(new GCustomMediaSize(*stored));
  return result;
}

void GCustomSizeAdapter::DeleteCustomSize() {
  GObjectBase* list = CustomSizeList();
  GCustomMediaSize* entry = list != nullptr ? FindByName(GetName()) : nullptr;
  if (entry == nullptr) return;
  GSettingsAccess settings = document_->GetSettings();
  // Read now because the entry must not be used after DeleteForm, yet the index is still needed to
  // see which settings named it.
  const int16_t index = entry->GetIndex();
  // Removing renumbers the list: the paper sizes that name other custom
  // sizes follow them by name.
  struct GPaperSetting {
    int32_t id;
    int value = 0;
    // Whether the job has this setting at all; an absent one is not created further down.
    bool present = false;
    // Name of the other custom size this setting points to; empty for a standard paper, for the
    // deleted size and for an index that no size has.
    RWCString follows;
  };
  GPaperSetting papers[] = {{AttributeId::kPaperSize, 0, false, RWCString()},
                            {AttributeId::kFitPaperSize, 0, false, RWCString()}};
  for (GPaperSetting& paper : papers) {
    paper.present = settings.GetValue(paper.id, paper.value) != 0;
    const GCustomMediaSize* other =
        paper.value != index && IsCustomPaper(static_cast<int16_t>(paper.value))
            ? FindByIndex(static_cast<int16_t>(paper.value))
            : nullptr;
    if (other != nullptr) paper.follows = other->GetName();
  }

  const std::unique_ptr<GObjectBase> oldList(list->Clone());
  // The driver object takes the entry (the list holds it) in every case.
  if (document_->DeleteForm(entry, list) == 0) return;
  if (auto* old = As<GAttributeBase>(oldList.get())) document_->RecordChange(*old, nullptr);

  int defaultPaper = 0;
  document_->GetDefaultSettings().GetValue(AttributeId::kPaperSize, defaultPaper);
  // Runs after the deletion, when the indices are final. With sizes A, B and C and a job printing
  // on C, deleting A can move C to another index: the name noted above finds it again and its new
  // index is written. Had the job used A, it would get the default paper.
  for (const GPaperSetting& paper : papers) {
    if (!paper.present) continue;
    if (paper.value == index) {
      settings.SetValue(paper.id, static_cast<int16_t>(defaultPaper));
    } else if (!paper.follows.isNull()) {
      if (const GCustomMediaSize* moved = FindByName(paper.follows))
        settings.SetValue(paper.id, moved->GetIndex());
    }
  }
}

int32_t GCustomSizeAdapter::IsUnchanged() { return IsUnchanged(GetName()); }

// The name can differ from the edit copy's own, which lets a rename compare with the size under
// its old name. It returns 0 without an edit copy and when no stored size has the name.
int32_t GCustomSizeAdapter::IsUnchanged(const RWCString& name) {
  const GCustomMediaSize* edit = EditCopy();
  const GCustomMediaSize* stored = edit != nullptr ? FindByName(name) : nullptr;
  if (stored == nullptr) return 0;
  // Compared in the unit shown: a size stored in micrometres and shown in
  // hundredths of an inch is unchanged when it shows the same.
  GCustomSizePair shown, kept;
  edit->GetSize(&shown);
  stored->GetSizeInUnit(&kept, edit->GetUnit());
  return shown == kept ? 1 : 0;
}

int32_t GCustomSizeAdapter::IsListChanged() {
  return document_->GetSettings().IsChanged(AttributeId::kCustomMediaSizes);
}

int32_t GCustomSizeAdapter::IsCustomSizeAllowed() {
  int lock = 0;
  document_->GetStatusSettings().GetValue(UiStateId::kReadOnlyLock, lock);
  return lock == 0 ? 1 : 0;
}

// --- GPaperSizeAdapter --------------------------------------------------------------

GPaperSizeAdapter::GPaperSizeAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kPaperSize) {}

GPaperSizeAdapter::~GPaperSizeAdapter() = default;

int16_t GPaperSizeAdapter::GetLockState() {
  int otherPages = 0;
  document_->GetStatusSettings().GetValue(UiStateId::kEditingOtherPages, otherPages);
  return otherPages != 0 ? kLockGreyed : kLockShown;
}

int32_t GPaperSizeAdapter::SetValue(int16_t value) {
  // The comparison has to come before the base class stores the new value. Choosing the same paper
  // again leaves booklet printing on.
  if (value != GetValue()) document_->GetSettings().SetValue(AttributeId::kBookletMode, 0);
  return GNamedSettingAdapter::SetValue(value);
}

int32_t GPaperSizeAdapter::IsChanged() {
  GSettingsAccess settings = document_->GetSettings();
  for (int32_t id : {AttributeId::kPaperSize, AttributeId::kOrientation,
                     GCustomSizeAdapter::kMeasureId, AttributeId::kOtherPagesOwnPaper})
    if (settings.IsChanged(id) != 0) return 1;
  return 0;
}

// Writes only the setting. The edit copy and limits of a GCustomSizeAdapter are converted when its
// GetUnit next runs.
void GPaperSizeAdapter::ToggleUnit() {
  document_->GetSettings().SetValue(
      GCustomSizeAdapter::kMeasureId,
      MeasureOf(document_) == kMeasureInches ? kMeasureMillimetres : kMeasureInches);
}

void GPaperSizeAdapter::FormatPaperSizeText(RWWString& text, int32_t effective) {
  // Cleared first, so the early return for a paper without a medium leaves an empty text and not
  // the previous one.
  text = RWWString();
  GSettingsAccess settings = document_->GetSettings();
  int paper = 0;
  int orientation = 0;
  settings.GetValue(AttributeId::kPaperSize, paper);
  settings.GetValue(AttributeId::kOrientation, orientation);
  bool rotatedLayout = false;
  if (effective != 0) {
    int value = 0;
    // Fitting to a paper takes precedence: booklet settings are looked at only when it is off.
    if (settings.GetValue(AttributeId::kFitToSize, value) != 0 && value == 1) {
      settings.GetValue(AttributeId::kFitPaperSize, paper);
    } else if (settings.GetValue(AttributeId::kBookletMode, value) != 0 && value != 0) {
      settings.GetValue(AttributeId::kBookletPaperSize, paper);
      // A booklet sheet is turned against its pages: 0 and 180 become 90, while 90 and 270 become
      // 0.
      orientation = orientation == 0 || orientation == 180 ? 90 : 0;
    }
    // Descend moves the access object into the nested settings, so a copy is used and the original
    // stays at the top level.
    GSettingsAccess layout = settings;
    int pagesPerSheet = 0;
    if (layout.Descend(AttributeId::kNupSettings) != 0 &&
        layout.GetValue(AttributeId::kNupPagesPerSheet, pagesPerSheet) != 0)
      rotatedLayout = pagesPerSheet == 2 || pagesPerSheet == 6;
  }

  const int16_t resolution = std::min(JobResolution(document_, AttributeId::kHorizontalResolution),
                                      JobResolution(document_, AttributeId::kVerticalResolution));
  // A printer that offers no paper turned by 180 degrees has the same
  // lengths unturned.
  GSettingsAccess configuration = document_->GetConfiguration();
  const GMedia* medium =
      configuration.FindMedia(static_cast<int16_t>(paper), orientation, resolution);
  // Subtracting 180 turns 180 into 0 and 270 into 90, which swaps no sides.
  if (medium == nullptr && (orientation == 180 || orientation == 270))
    medium = configuration.FindMedia(static_cast<int16_t>(paper), orientation - 180, resolution);
  if (medium == nullptr || medium->GetXResolution() == 0 || medium->GetYResolution() == 0) return;
  // Each side is divided by the resolution of its own axis, which may differ: 6600 dots at 600 dpi
  // are 11 inches.
  const double height = static_cast<double>(medium->GetSize().GetY()) / medium->GetYResolution();
  const double width = static_cast<double>(medium->GetSize().GetX()) / medium->GetXResolution();
  const bool portrait = orientation == 0 || orientation == 180;
  // Ordering by max and min makes the result independent of whether the medium itself is reported
  // upright or turned. Letter paper gives 11 then 8.5 in portrait, 8.5 then 11 in landscape.
  double first = portrait ? std::max(height, width) : std::min(height, width);
  double second = portrait ? std::min(height, width) : std::max(height, width);
  if (effective != 0 && rotatedLayout) std::swap(first, second);

  const bool inches = MeasureOf(document_) == kMeasureInches;
  const auto number = [inches](double length) {
    // Inches get two decimals and millimetres none: 8.5 inches become "8.50", or 215.9 millimetres
    // shown as "216".
    return inches ? FixedText(length, 2) : FixedText(length * 25.4, 0);
  };
  const RWCString separator = LocaleDecimalSeparator();
  text = LocalNumber(number(first), separator);
  text += DisplayString(kSeparatorString);
  text += LocalNumber(number(second), separator);
  text += DisplayString(inches ? kInchString : kMillimetreString);
}

int32_t GPaperSizeAdapter::EnumeratePaperSizes(GDriverContextBase::GFormCallback callback,
                                               void* context) {
  return document_->EnumerateForms(callback, context);
}
