/*
 * Keeps the attributes of one drawing command in a GState and finds each kind by a fixed attribute
 * ID. The typed setters, takes and getters are thin wrappers over SetKind, TakeKind and GetKind,
 * which differ only in the ID they pass. SetDrawingAttributes fills a bundle in one call, with a
 * shorter path for an empty one. Since children are applied in insertion order, the order in which
 * attributes are added matters.
 */
#include "graphics/GGraphicBundle.h"

#include <utility>

#include "device/GAttributeIds.h"
#include "graphics/GPooledBlocks.h"

G_DEFINE_COLLECTABLE(GGraphicBundle)

void* GGraphicBundle::operator new(size_t size) { return GPooledNew(size); }

void GGraphicBundle::operator delete(void* block) noexcept { GPooledDelete(block); }

GGraphicBundle::GGraphicBundle() : GState(AttributeId::kGraphicsState) {}

GGraphicBundle::GGraphicBundle(const int32_t& /*attributeId*/)
    : GState(AttributeId::kGraphicsState) {}

GGraphicBundle::GGraphicBundle(const GGraphicBundle& other) = default;

GGraphicBundle& GGraphicBundle::operator=(const GGraphicBundle& other) = default;

GGraphicBundle::~GGraphicBundle() = default;

RWspace GGraphicBundle::binaryStoreSize() const { return GState::binaryStoreSize() + 4; }

void GGraphicBundle::saveGuts(RWvostream& stream) const {
  GState::saveGuts(stream);
  stream << kVersion;
}

void GGraphicBundle::restoreGuts(RWvistream& stream) {
  GState::restoreGuts(stream);
  GReadVersion(stream, kVersion);
}

int GGraphicBundle::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GState::IsKindOf(classId);
}

void GGraphicBundle::SetKind(const int32_t& attributeId, GGraphicAttributeBase* attribute) {
  if (attribute == nullptr) return;
  // The ID is written first, so the attribute already stands under its kind's ID when SetAttribute
  // looks for one to replace.
  attribute->SetId(attributeId);
  SetAttribute(attribute);
}

void GGraphicBundle::SetDrawingAttributes(const GDrawingAttributes& attributes) {
  // The short path below only appends, so it is right only when there is nothing to replace. With
  // a pen already held under 160, appending a second would leave two, and GetPen would still find
  // the old one; this branch goes through SetPen instead. A subclass also comes this way even when
  // empty, because the setters are virtual and it may have its own.
  if (Children().Count() != 0 || isA() != kClassId) {
    SetClip(attributes.clip);
    SetBrush(attributes.brush);
    SetPen(attributes.pen);
    SetJoint(attributes.joint);
    SetCap(attributes.cap);
    SetRasterOperation(attributes.rasterOperation);
    return;
  }
  // The entries stand in the same order as the setter calls above, so both paths give the same
  // order of application. A change to one list has to be made in the other.
  const std::pair<int32_t, GGraphicAttributeBase*> kinds[] = {
      {kClipId, attributes.clip}, {kBrushId, attributes.brush},
      {kPenId, attributes.pen},   {kJointId, attributes.joint},
      {kCapId, attributes.cap},   {kRasterOperationId, attributes.rasterOperation}};
  for (const auto& [id, attribute] : kinds) {
    if (attribute == nullptr) continue;
    attribute->SetId(id);
    // The qualified call bypasses virtual dispatch and appends directly, without the search for an
    // attribute to replace.
    GAttributeComposite::AddChild(attribute);
  }
}

GGraphicAttributeBase* GGraphicBundle::GetKind(const int32_t& attributeId) {
  // A restored bundle appends its children without a kind test, so what holds
  // the ID need not be a graphic attribute.
  return dynamic_cast<GGraphicAttributeBase*>(FindById(attributeId));
}

GGraphicAttributeBase* GGraphicBundle::TakeKind(const int32_t& attributeId) {
  // Looking first and removing second leaves an object in place when it holds the ID but is not a
  // graphic attribute.
  GGraphicAttributeBase* found = GetKind(attributeId);
  if (found == nullptr) return nullptr;
  // The result may be a copy of what was found, when others still hold the original, so from here
  // on only the removed object is used and not the found pointer.
  GObjectBase* removed = RemoveChild(found);
  // The copy of a graphic attribute is one too, unless a subclass forgot its
  // own copy(); such an object cannot be handed out as one.
  auto* taken = dynamic_cast<GGraphicAttributeBase*>(removed);
  // Removal made the object ours, so one that cannot be handed out is deleted here; if nothing
  // came back, deleting null does nothing.
  if (taken == nullptr) delete removed;
  return taken;
}

void GGraphicBundle::SetBrush(GGraphicAttributeBase* attribute) { SetKind(kBrushId, attribute); }
void GGraphicBundle::SetCap(GGraphicAttributeBase* attribute) { SetKind(kCapId, attribute); }
void GGraphicBundle::SetClip(GGraphicAttributeBase* attribute) { SetKind(kClipId, attribute); }
// GDrawingAttributes has no fill mode, so SetDrawingAttributes never sets one and a caller that
// needs it sets it separately.
void GGraphicBundle::SetFillMode(GGraphicAttributeBase* attribute) {
  SetKind(kFillModeId, attribute);
}
void GGraphicBundle::SetJoint(GGraphicAttributeBase* attribute) { SetKind(kJointId, attribute); }
void GGraphicBundle::SetPen(GGraphicAttributeBase* attribute) { SetKind(kPenId, attribute); }
void GGraphicBundle::SetRasterOperation(GGraphicAttributeBase* attribute) {
  SetKind(kRasterOperationId, attribute);
}

GGraphicAttributeBase* GGraphicBundle::TakeBrush() { return TakeKind(kBrushId); }
GGraphicAttributeBase* GGraphicBundle::TakeCap() { return TakeKind(kCapId); }
GGraphicAttributeBase* GGraphicBundle::TakeClip() { return TakeKind(kClipId); }
GGraphicAttributeBase* GGraphicBundle::TakeFillMode() { return TakeKind(kFillModeId); }
GGraphicAttributeBase* GGraphicBundle::TakeJoint() { return TakeKind(kJointId); }
GGraphicAttributeBase* GGraphicBundle::TakePen() { return TakeKind(kPenId); }
GGraphicAttributeBase* GGraphicBundle::TakeRasterOperation() {
  return TakeKind(kRasterOperationId);
}

// A getter hands out the held object itself, so changing it also changes what other bundles
// sharing that child will apply.
GGraphicAttributeBase* GGraphicBundle::GetBrush() { return GetKind(kBrushId); }
GGraphicAttributeBase* GGraphicBundle::GetCap() { return GetKind(kCapId); }
GGraphicAttributeBase* GGraphicBundle::GetClip() { return GetKind(kClipId); }
GGraphicAttributeBase* GGraphicBundle::GetFillMode() { return GetKind(kFillModeId); }
GGraphicAttributeBase* GGraphicBundle::GetJoint() { return GetKind(kJointId); }
GGraphicAttributeBase* GGraphicBundle::GetPen() { return GetKind(kPenId); }
GGraphicAttributeBase* GGraphicBundle::GetRasterOperation() { return GetKind(kRasterOperationId); }
