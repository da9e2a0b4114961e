/*
 * Keeps a bundle of attributes with one slot per class ID and attribute ID, and merges other
 * bundles into it. IndexOfSlot finds the slot; Place uses it for single attributes, and Assign
 * uses it for each child of a matching state. Both work directly on the inherited child vector,
 * replacing entries in place so that positions stay stable.
 */
#include "device/GState.h"

#include "device/GDeviceModelPriv.h"

G_DEFINE_COLLECTABLE(GState)

GState::GState() = default;

GState::GState(const int32_t& attributeId) : GAttributeComposite(attributeId) {}

GState::GState(const GState& other) = default;

GState& GState::operator=(const GState& other) = default;

GState::~GState() = default;

RWspace GState::binaryStoreSize() const { return GAttributeComposite::binaryStoreSize() + 4; }

void GState::saveGuts(RWvostream& stream) const {
  GAttributeComposite::saveGuts(stream);
  stream << kVersion;
}

void GState::restoreGuts(RWvistream& stream) {
  GAttributeComposite::restoreGuts(stream);
  // The result can be ignored because no fields follow the version word at this level.
  GReadVersion(stream, kVersion);
}

int GState::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GAttributeComposite::IsKindOf(classId);
}

// Both IDs must match. With children of IDs 5, 7 and 7, where only the last has the wanted class,
// a search for ID 7 skips the first, rejects the second by class and answers 2.
int32_t GState::IndexOfSlot(const GAttributeBase& attribute) const {
  const GCountedPtrVector& children = Children();
  const int32_t id = attribute.GetId();
  // The class ID is a virtual call: asked only once an ID matches, which in a
  // bundle of one attribute per ID is rarely before the slot itself.
  RWClassID classId = 0;
  bool classIdRead = false;
  const GCountedPtr* const first = children.begin();
  for (const GCountedPtr* entry = first; entry != children.end(); ++entry) {
    const GObjectBase& child = **entry;
    if (child.GetId() != id) continue;
    if (!classIdRead) {
      classId = attribute.GetClassId();
      classIdRead = true;
    }
    if (child.GetClassId() == classId) return static_cast<int32_t>(entry - first);
  }
  return -1;
}

int GState::Place(GAttributeBase* attribute, bool handedOver) {
  const int32_t index = IndexOfSlot(*attribute);
  if (index < 0) {
    GAttributeComposite::AddChild(attribute);
    return 1;
  }
  GCountedPtr& slot = ChildVector().At(static_cast<uint32_t>(index));
  // The same object put back into its own slot is no change; leaving here also keeps it away from
  // DisposeRefused.
  if (slot.Get() == attribute) return 0;
  if (slot->IsSame(*attribute)) {
    if (handedOver) DisposeRefused(attribute);
    return 0;
  }
  // The counted pointer drops its use of the old attribute and takes one on the new, so the old
  // one must not be used after this.
  slot = attribute;
  return 1;
}

void GState::SetAttribute(GAttributeBase* attribute) {
  if (attribute != nullptr) Place(attribute, true);
}

void GState::AppendAttribute(GAttributeBase* attribute) {
  if (attribute == nullptr) return;
  // Checked only in builds with assertions on; elsewhere a taken slot would get a duplicate that
  // IndexOfSlot never reaches, since it stops at the first match.
  assert(IndexOfSlot(*attribute) < 0 && "an appended attribute has a slot of its own");
  GAttributeComposite::AddChild(attribute);
}

void GState::AddChild(GObjectBase* child) {
  if (child == nullptr) return;
  GAttributeBase* attribute = AsAttribute(child);
  if (attribute == nullptr) {
    GAttributeComposite::AddChild(child);  // refuses it
    return;
  }
  SetAttribute(attribute);
}

int GState::Assign(GAttributeBase* other) {
  if (other == nullptr) return 0;
  auto* state = GAsKind<GAttributeComposite>(other);
  // Anything but a matching state becomes a single child: merging a state with ID 246 into one
  // with ID 243 nests it whole rather than spreading its children. Passing false keeps Place from
  // disposing of the caller's object.
  if (state == nullptr || !IsSameClassAndId(*this, *other)) {
    other->MarkChanged();
    return Place(other, false);
  }
  int changed = 0;
  const uint32_t count = state->Children().Count();
  for (uint32_t i = 0; i < count; ++i) {
    // Held: merging a state into itself or into a state that shares it must
    // not release the child being merged.
    GObjectBase* entry = state->Children().At(i).Get();
    const GScopedHold held(entry);
    GAttributeBase* child = AsAttribute(entry);
    if (child == nullptr) continue;
    const int32_t index = IndexOfSlot(*child);
    if (index < 0) {
      GAttributeComposite::AddChild(child);
      child->MarkChanged();
      changed = 1;
      continue;
    }
    GCountedPtr& slot = ChildVector().At(static_cast<uint32_t>(index));
    // The slot matched on class and ID, so the child is a state with the same identity and the
    // nested Assign merges its children instead of replacing the whole state. Settings present
    // only in the nested target therefore survive, and the |= keeps a change noted by an earlier
    // child.
    if (slot->GetClassId() == ClassId::GState) {
      if (GAttributeBase* own = AsAttribute(slot.Get())) changed |= own->Assign(child);
      continue;
    }
    // Skipped children are not marked changed, so merging equal settings again answers 0.
    if (slot.Get() == child || slot->IsSame(*child)) continue;
    slot = child;
    child->MarkChanged();
    changed = 1;
  }
  return changed;
}

RWvistream& operator>>(RWvistream& stream, GState*& state) { return GRestoreOwned(stream, state); }

RWFile& operator>>(RWFile& file, GState*& state) { return GRestoreOwnedFromFile(file, state); }
