/*
 * Looks attributes up by ID in one composite and checks their class before handing them out typed,
 * so an attribute of the wrong class reads as missing. The logged writes keep a fixed order:
 * refuse when read-only or without a composite, find, compare with the stored value, give the old
 * attribute to the document, then replace it. Media lookups also draw on the document for the
 * job's orientation and resolution. The object holds plain pointers and owns neither composite nor
 * document, so both must outlive it.
 */
#include "uiext/framework/GSettingsAccess.h"

#include <memory>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GEnumAttribute.h"
#include "device/GMedia.h"
#include "device/GMediaPool.h"
#include "device/GRangeAttribute.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GStringConversion.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GSettingsPriv.h"

using uiext_detail::As;
using uiext_detail::ChildrenOf;
using uiext_detail::FindIn;

namespace {

// The print resolution when the job names none.
constexpr int16_t kDefaultResolution = 600;

// Accepts null, so a search result can be passed straight in.
bool IsCompositeClass(const GObjectBase* object) {
  if (object == nullptr) return false;
  const RWClassID classId = object->GetClassId();
  return classId == GSettingsAccess::kCompositeClass || classId == GSettingsAccess::kEnumClass;
}

// The orientation and print resolution of the job the document edits: job
// settings 265, and 323 and 324 inside 249 (600 by 600 when absent).
struct JobGeometry {
  int32_t orientation = 0;
  int16_t xResolution = kDefaultResolution;
  int16_t yResolution = kDefaultResolution;
};

// Without a document the defaults stand. FindIn and As are handed null when the job, the group or
// an attribute is missing, so both have to accept it.
JobGeometry GeometryOf(GSettingsDocument* document) {
  JobGeometry geometry;
  GObjectBase* job = document != nullptr ? document->GetJobSettings() : nullptr;
  if (auto* orientation = As<GValueAttribute>(FindIn(job, AttributeId::kOrientation)))
    geometry.orientation = orientation->GetValue();
  GObjectBase* group = FindIn(job, AttributeId::kResolutionGroup);
  auto* x = As<GValueAttribute>(FindIn(group, AttributeId::kHorizontalResolution));
  auto* y = As<GValueAttribute>(FindIn(group, AttributeId::kVerticalResolution));
  // The resolution is taken only as a pair: a job with 1200 across and no vertical value gives 600
  // by 600, not 1200 by 600.
  if (x != nullptr && y != nullptr) {
    geometry.xResolution = x->GetValue();
    geometry.yResolution = y->GetValue();
  }
  return geometry;
}

}  // namespace

GSettingsAccess::GSettingsAccess(GObjectBase* composite, GSettingsDocument* document)
    : GSettingsAccess(composite, document, 0) {}

GSettingsAccess::GSettingsAccess(GObjectBase* composite, GSettingsDocument* document,
                                 int32_t readOnly)
    : composite_(composite), document_(document), readOnly_(readOnly != 0 ? 1 : 0) {}

int32_t GSettingsAccess::Exists(const int32_t& id) const {
  return FindIn(composite_, id) != nullptr ? 1 : 0;
}

// The first attribute with the ID decides: if its class differs, the search does not go on to a
// later one. The exact match on the class ID is what the unchecked casts in the typed finders rely
// on.
GObjectBase* GSettingsAccess::FindOfClass(const int32_t& id, uint16_t classId) const {
  GObjectBase* found = FindIn(composite_, id);
  return found != nullptr && found->GetClassId() == classId ? found : nullptr;
}

GValueAttribute* GSettingsAccess::FindValue(const int32_t& id) const {
  return static_cast<GValueAttribute*>(FindOfClass(id, kValueClass));
}

GRangeAttribute* GSettingsAccess::FindRange(const int32_t& id) const {
  return static_cast<GRangeAttribute*>(FindOfClass(id, kRangeClass));
}

GStringAttribute* GSettingsAccess::FindString(const int32_t& id) const {
  return static_cast<GStringAttribute*>(FindOfClass(id, kStringClass));
}

GObjectBase* GSettingsAccess::FindComposite(const int32_t& id) const {
  GObjectBase* found = FindIn(composite_, id);
  return IsCompositeClass(found) ? found : nullptr;
}

GEnumAttribute* GSettingsAccess::FindEnum(const int32_t& id) const {
  return static_cast<GEnumAttribute*>(FindOfClass(id, kEnumClass));
}

// Later calls search only inside the new composite, and there is no way back up. Copy the object
// first if the outer level is still needed.
int32_t GSettingsAccess::Descend(const int32_t& id) {
  GObjectBase* found = FindComposite(id);
  if (found == nullptr) return 0;
  composite_ = found;
  return 1;
}

int32_t GSettingsAccess::GetValue(const int32_t& id, int& out) const {
  const GValueAttribute* value = FindValue(id);
  out = value != nullptr ? value->GetValue() : 0;
  return value != nullptr ? 1 : 0;
}

int32_t GSettingsAccess::GetString(const int32_t& id, RWWString& out) const {
  out = RWWString();
  const GStringAttribute* text = FindString(id);
  if (text == nullptr) return 0;
  NarrowToWide(text->GetValue(), out);
  return 1;
}

int32_t GSettingsAccess::GetNarrowString(const int32_t& id, RWCString& out) const {
  const GStringAttribute* text = FindString(id);
  out = text != nullptr ? text->GetValue() : RWCString();
  return text != nullptr ? 1 : 0;
}

namespace {

// Field is a pointer to one of the range's getters, so the four range readers share one rule for a
// missing range: 0 in the output and 0 as the answer.
template <typename Field>
int32_t ReadRangeField(const GRangeAttribute* range, int16_t& out, Field field) {
  out = range != nullptr ? (range->*field)() : 0;
  return range != nullptr ? 1 : 0;
}

}  // namespace

int32_t GSettingsAccess::GetMaximum(const int32_t& id, int16_t& out) const {
  return ReadRangeField(FindRange(id), out, &GRangeAttribute::GetMaximum);
}

int32_t GSettingsAccess::GetMinimum(const int32_t& id, int16_t& out) const {
  return ReadRangeField(FindRange(id), out, &GRangeAttribute::GetMinimum);
}

int32_t GSettingsAccess::GetStep(const int32_t& id, int16_t& out) const {
  return ReadRangeField(FindRange(id), out, &GRangeAttribute::GetStep);
}

int32_t GSettingsAccess::GetRangeValue(const int32_t& id, int16_t& out) const {
  return ReadRangeField(FindRange(id), out, &GRangeAttribute::GetValue);
}

int32_t GSettingsAccess::GetList(const int32_t& id, std::vector<int16_t>& out) const {
  // The media pool has a class of its own and holds media, not value attributes, so the walk below
  // would not accept it.
  if (id == AttributeId::kMediaPool) return GetMediaList(out);
  GObjectBase* list = FindComposite(id);
  if (list == nullptr) return 0;
  out.clear();
  for (GObjectBase* child : ChildrenOf(list)) {
    if (child == nullptr || child->GetClassId() != kValueClass) return 0;
    out.push_back(static_cast<GValueAttribute*>(child)->GetValue());
  }
  return 1;
}

// The output is emptied before the pool is looked up, so a missing pool leaves it empty, unlike a
// missing list in GetList. An entry that is not a medium turns the answer to 0, but the walk goes
// on and the media after it are still listed. Without an iterator the answer is 1 with an empty
// list.
int32_t GSettingsAccess::GetMediaList(std::vector<int16_t>& out) const {
  out.clear();
  auto* pool = static_cast<GMediaPool*>(FindOfClass(AttributeId::kMediaPool, kMediaPoolClass));
  if (pool == nullptr) return 0;
  const JobGeometry geometry = GeometryOf(document_);
  std::unique_ptr<GIteratorBase> media(pool->CreateFilteredIterator(
      pool->ListedOrientation(geometry.orientation, composite_),
      static_cast<uint16_t>(geometry.xResolution), static_cast<uint16_t>(geometry.yResolution)));
  int32_t result = 1;
  while (media != nullptr && media->Advance() != 0) {
    auto* medium = As<GMedia>(media->Current());
    if (medium == nullptr) {
      result = 0;
      continue;
    }
    out.push_back(medium->GetPaperId());
  }
  return result;
}

// Without a document no change is logged, so nothing counts as changed.
int32_t GSettingsAccess::IsChanged(const int32_t& id) const {
  return document_ != nullptr ? document_->IsChangedWithPath(id, nullptr) : 0;
}

int32_t GSettingsAccess::RecordChange(const GAttributeBase& old, const GSettingsPath* path) {
  if (document_ != nullptr) document_->RecordChange(old, path);
  return 1;
}

int32_t GSettingsAccess::SetValue(const int32_t& id, int16_t value) {
  if (readOnly_ != 0 || composite_ == nullptr) return 0;
  // UI values spring into being on their first write.
  if (composite_->GetId() == AttributeId::kUIState && FindIn(composite_, id) == nullptr)
    composite_->AddChild(new GValueAttribute(value, id));
  // A UI value created just above is found here already equal, so its first write answers 1
  // without being logged.
  GValueAttribute* current = FindValue(id);
  if (current == nullptr) return 0;
  if (current->GetValue() == value) return 1;
  // Logged before the replacement, while the old value can still be read; current must not be used
  // after ReplaceById.
  RecordChange(*current, nullptr);
  // A new object in place of the old one: children may be shared by counted
  // pointer with other composites, which must keep the old value.
  GValueAttribute replacement(*current);
  replacement.SetValue(value);
  // The replacement is a local object, so this relies on ReplaceById keeping a copy and not the
  // pointer.
  composite_->ReplaceById(id, &replacement);
  return 1;
}

int32_t GSettingsAccess::SetString(const int32_t& id, const RWWString& text) {
  if (readOnly_ != 0) return 0;
  RWCString narrow;
  WideToNarrow(text, narrow);
  // The comparison with the stored text happens after the conversion, so two wide texts that
  // narrow to the same bytes count as equal.
  return SetNarrowString(id, narrow);
}

int32_t GSettingsAccess::SetNarrowString(const int32_t& id, const RWCString& text) {
  if (readOnly_ != 0 || composite_ == nullptr) return 0;
  GStringAttribute* current = FindString(id);
  if (current == nullptr) return 0;
  if (current->GetValue() == text) return 1;
  RecordChange(*current, nullptr);
  GStringAttribute replacement(text, id);
  composite_->ReplaceById(id, &replacement);
  return 1;
}

// An existing attribute is left as it is and still answers 1: adding 5 where 3 is stored keeps 3.
// Exists searches nested composites too, so a match deeper down also prevents the addition.
int32_t GSettingsAccess::AddValue(int16_t value, const int32_t& id) {
  if (readOnly_ != 0 || composite_ == nullptr) return 0;
  if (Exists(id)) return 1;
  composite_->AddChild(new GValueAttribute(value, id));
  return 1;
}

int32_t GSettingsAccess::AddList(const int32_t& id, const std::vector<int16_t>& values) {
  if (readOnly_ != 0 || composite_ == nullptr) return 0;
  auto* list = new GAttributeComposite(id);
  // One value attribute per entry, in order, as GetList reads them: 4 and 9 become two children
  // holding 4 and 9. The list is filled before it is attached.
  for (int16_t value : values) list->AddChild(new GValueAttribute(value, 0));
  composite_->AddChild(list);
  return 1;
}

int32_t GSettingsAccess::ReplaceById(const int32_t& id, const GObjectBase& attribute) {
  if (readOnly_ != 0 || composite_ == nullptr) return 0;
  // Nothing is logged here, so a caller that wants the change undone or seen by the rules has to
  // call RecordChange with the old attribute first.
  return composite_->ReplaceById(id, const_cast<GObjectBase*>(&attribute)) != 0 ? 1 : 0;
}

GObjectBase* GSettingsAccess::CloneById(const int32_t& id) const {
  GObjectBase* found = FindIn(composite_, id);
  return found != nullptr ? found->Clone() : nullptr;
}

// Orientation and resolution come from the document's job settings, even when this object looks at
// another composite.
GMedia* GSettingsAccess::FindMedia(int16_t paperId) const {
  const JobGeometry geometry = GeometryOf(document_);
  return FindMedia(paperId, geometry.orientation, geometry.xResolution, geometry.yResolution);
}

GMedia* GSettingsAccess::FindMedia(int16_t paperId, int32_t orientation, int16_t resolution) const {
  return FindMedia(paperId, orientation, resolution, resolution);
}

GMedia* GSettingsAccess::FindMedia(int16_t paperId, int32_t orientation, int16_t xResolution,
                                   int16_t yResolution) const {
  // Custom sizes are made by the document and not looked up in the pool, and the orientation plays
  // no part for them. With the range 16384 to 17383, paper 16384 goes to MakeCustomMedia and 17384
  // is searched for in the pool.
  if (paperId >= AttributeId::kFirstCustomPaperId && paperId <= AttributeId::kLastCustomPaperId)
    return document_ != nullptr ? document_->MakeCustomMedia(paperId, xResolution, yResolution)
                                : nullptr;
  auto* pool = static_cast<GMediaPool*>(FindOfClass(AttributeId::kMediaPool, kMediaPoolClass));
  if (pool == nullptr) return nullptr;
  // The orientation goes through ListedOrientation just as in GetMediaList, so a paper listed
  // there is looked up here on the same terms.
  return pool->FindMedia(paperId, pool->ListedOrientation(orientation, composite_),
                         static_cast<uint16_t>(xResolution), static_cast<uint16_t>(yResolution));
}

GEnumAttribute* GSettingsAccess::FindMediaTypes() const {
  return FindEnum(AttributeId::kCustomMediaSizes);
}

// The answer of GetValue is dropped, so a stored 0 and a missing setting look alike; call GetValue
// itself where the difference matters.
int ReadSettingValue(const GSettingsAccess& access, int32_t id) {
  int value = 0;
  access.GetValue(id, value);
  return value;
}

// An empty text and a missing one look alike here, too.
RWCString ReadSettingText(const GSettingsAccess& access, int32_t id) {
  RWCString text;
  access.GetNarrowString(id, text);
  return text;
}
