/*
 * Lets a group of peripherals act as a single one. AddChild puts a peripheral on the configured
 * list and makes the composite its listener; changes then come back through ConfigurationChanged,
 * which rebuilds the reported configuration and informs the base. Commands go another way: a
 * document start passes through the enabled configured children and fills the active list, and
 * later commands run along that list until a document end or job abort empties it. The own state,
 * default state and configuration are kept beside the reported ones, so a merge can begin again
 * from the own values and add those of the children.
 */
#include "device/GPeripheralComposite.h"

#include <memory>
#include <new>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GConfiguration.h"
#include "device/GDeviceModelPriv.h"
#include "device/GPeripheralProxy.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "foundation/GStringConversion.h"
#include "graphics/GCommandBase.h"

G_DEFINE_COLLECTABLE(GPeripheralComposite)

namespace {

GState* NewPeripheralState() { return new GState(AttributeId::kPeripheralState); }
GConfiguration* NewConfiguration() { return new GConfiguration(AttributeId::kConfiguration); }

GPeripheralBase* AsPeripheral(GObjectBase* object) { return GAsKind<GPeripheralBase>(object); }

// 1 when both are absent, or both present and the same.
int SameOrBothAbsent(const GObjectBase* a, const GObjectBase* b) {
  // With either side null, comparing the pointers gives 1 only when both are null.
  if (a == nullptr || b == nullptr) return a == b;
  return a->IsSame(*b);
}

// An empty holder gives an empty holder, so a missing state or configuration stays missing in the
// copy.
GCountedPtr CloneHeld(const GCountedPtr& held) {
  return GCountedPtr(held.IsEmpty() ? nullptr : held->Clone());
}

// The children held for the length of a walk: a child may change the list
// it came from while it handles a command.
std::vector<GCountedPtr> Snapshot(const MPersistentComposite& list) {
  std::vector<GCountedPtr> children;
  children.reserve(list.Children().Count());
  for (uint32_t i = 0; i < list.Children().Count(); ++i) children.push_back(list.Children().At(i));
  return children;
}

// Snapshot for the walk of every command: up to eight children are held
// without taking memory, each by its count alone.
class GHeldChildren {
 public:
  // The count is fixed here and later decides which array is used: 8 children fit in inline_, 9 go
  // to more_. Children that join the list during the walk are not visited, and those that leave it
  // stay alive.
  explicit GHeldChildren(const MPersistentComposite& list) : count_(list.Children().Count()) {
    if (count_ > kInline) more_.resize(count_);
    GObjectBase** held = Held();
    for (uint32_t i = 0; i < count_; ++i) {
      held[i] = list.Children().At(i).Get();
      // An empty entry keeps its slot as null, so the loop over the held children must expect null
      // pointers.
      if (held[i] != nullptr) held[i]->AddReference();
    }
  }
  ~GHeldChildren() {
    GObjectBase** held = Held();
    for (uint32_t i = count_; i > 0; --i) {
      GObjectBase* child = held[i - 1];
      // When RemoveReference returns 0 this was the last holder, as happens when a child was taken
      // off the list during the walk, and the object must be deleted here.
      if (child != nullptr && child->RemoveReference() == 0) delete child;
    }
  }
  // A copy would hold the same raw pointers without having counted them, and its destructor would
  // drop references it never took.
  GHeldChildren(const GHeldChildren&) = delete;
  GHeldChildren& operator=(const GHeldChildren&) = delete;
  GObjectBase* const* begin() const {
    return count_ > kInline ? more_.data() : static_cast<GObjectBase* const*>(inline_);
  }
  GObjectBase* const* end() const { return begin() + count_; }

 private:
  static constexpr uint32_t kInline = 8;
  GObjectBase** Held() { return count_ > kInline ? more_.data() : inline_; }
  uint32_t count_;
  // Not initialised: only the first count_ slots are written, and none at all when more_ is in
  // use.
  GObjectBase* inline_[kInline];
  std::vector<GObjectBase*> more_;
};

bool IsOrContains(GCommandBase* command, RWClassID classId) {
  return command != nullptr && command->FindByClassId(classId) != nullptr;
}

// A result after which nothing is passed on.
bool StopsTheWalk(const GCommandBase* command) {
  // A null result does not stop the walk, so the next child is called with null and has to accept
  // it, as ProcessCommand below does by returning null at once.
  if (command == nullptr) return false;
  const RWClassID classId = command->isA();
  return classId == ClassId::GNoCommand || classId == ClassId::GErrorCommand;
}

uint32_t LinksTo(const GPeripheralBase& child, const GPeripheralBase* listener) {
  uint32_t count = 0;
  for (uint32_t i = 0; i < child.ListenerCount(); ++i) {
    if (child.ListenerAt(i) == listener) ++count;
  }
  return count;
}

// Takes every link to `listener` off the listeners of `child` (null:
// nothing).
void DropLinks(GPeripheralBase* child, const GPeripheralBase* listener) {
  if (child == nullptr) return;
  // RemoveListener only compares the pointer.
  auto* key = const_cast<GPeripheralBase*>(listener);
  // The links are counted once before the first removal, so the loop makes exactly that many calls
  // and relies on each call taking off one link.
  for (uint32_t count = LinksTo(*child, listener); count != 0; --count) child->RemoveListener(key);
}

// The elements of an add-on list that name a library, in order.
std::vector<RWWString> AddOnFileNames(GObjectBase& list) {
  std::vector<RWWString> names;
  // The iterator belongs to this function and is deleted on every way out. Elements that are not
  // string attributes are passed over, so the result can be shorter than the list.
  const std::unique_ptr<GIteratorBase> iterator(list.CreateIterator());
  if (iterator == nullptr) return names;
  while (iterator->Advance()) {
    const auto* name = dynamic_cast<const GStringAttribute*>(iterator->Current());
    if (name == nullptr) continue;
    RWWString wide;
    NarrowToWide(name->GetValue(), wide);
    names.push_back(wide);
  }
  return names;
}

}  // namespace

// Every constructor creates configured_, and restoreGuts puts an empty list in place of a nil one,
// so the other methods use it without testing for null.
GPeripheralComposite::GPeripheralComposite()
    : ownState_(NewPeripheralState()),
      ownDefaultState_(NewPeripheralState()),
      ownConfiguration_(NewConfiguration()),
      configured_(std::make_unique<MPersistentComposite>()) {
  AddKind(kKindPeripheralComposite);
}

GPeripheralComposite::GPeripheralComposite(const int32_t& attributeId)
    : GPeripheralBase(attributeId),
      ownState_(NewPeripheralState()),
      ownDefaultState_(NewPeripheralState()),
      ownConfiguration_(NewConfiguration()),
      configured_(std::make_unique<MPersistentComposite>()) {
  AddKind(kKindPeripheralComposite);
}

// The state and configuration passed in go to the base alone. The own ones start out new and take
// nothing from them.
GPeripheralComposite::GPeripheralComposite(const RWCString& name, GState* state,
                                           GConfiguration* configuration,
                                           const int32_t& attributeId, int32_t addOnListId,
                                           int32_t addOnKind, int32_t addOnMode)
    : GPeripheralBase(name, state, configuration, attributeId, addOnListId, addOnKind, addOnMode),
      ownState_(NewPeripheralState()),
      ownDefaultState_(NewPeripheralState()),
      ownConfiguration_(NewConfiguration()),
      configured_(std::make_unique<MPersistentComposite>()) {
  AddKind(kKindPeripheralComposite);
}

// Shares the own state, default state and configuration with `other` instead of cloning them, and
// does not register the copy as a listener of the children. Clone sets all of these members again
// for the object it returns.
GPeripheralComposite::GPeripheralComposite(const GPeripheralComposite& other)
    : GPeripheralBase(other),
      ownState_(other.ownState_),
      ownDefaultState_(other.ownDefaultState_),
      ownConfiguration_(other.ownConfiguration_),
      configured_(std::make_unique<MPersistentComposite>(*other.configured_)),
      active_(other.active_) {
  AddKind(kKindPeripheralComposite);
}

GPeripheralComposite& GPeripheralComposite::operator=(const GPeripheralComposite& other) {
  // Without this test a self-assignment would unlink the composite from its own children and leave
  // it deaf to their changes.
  if (this == &other) return *this;
  // The old children must be unlinked now, because once the list is replaced they can no longer be
  // reached from here.
  for (const GCountedPtr& child : Snapshot(*configured_)) StopListeningTo(child.Get());
  GPeripheralBase::operator=(other);
  ownState_ = other.ownState_;
  ownDefaultState_ = other.ownDefaultState_;
  ownConfiguration_ = other.ownConfiguration_;
  configured_->Children() = other.configured_->Children();
  active_.Children() = other.active_.Children();
  return *this;
}

// A child may live on with another holder, so it must not keep a pointer to a listener that is
// gone.
GPeripheralComposite::~GPeripheralComposite() {
  for (uint32_t i = 0; i < configured_->Children().Count(); ++i) {
    StopListeningTo(configured_->Children().At(i).Get());
  }
}

void GPeripheralComposite::StopListeningTo(GObjectBase* object) {
  if (GPeripheralBase* child = AsPeripheral(object)) child->RemoveListener(this);
}

// The terms follow what saveGuts writes: the base part, 4 bytes for the version, the list and the
// three own objects. A field added there needs its term here.
RWspace GPeripheralComposite::binaryStoreSize() const {
  return GPeripheralBase::binaryStoreSize() + 4 + rwStoreSizeOf(configured_.get()) +
         rwStoreSizeOf(ownState_.Get()) + rwStoreSizeOf(ownDefaultState_.Get()) +
         rwStoreSizeOf(ownConfiguration_.Get());
}

// restoreGuts reads in this same order. The active list is not written, so a restored composite
// has no active children until the next document start.
void GPeripheralComposite::saveGuts(RWvostream& stream) const {
  GPeripheralBase::saveGuts(stream);
  stream << kVersion << configured_.get() << ownState_.Get() << ownDefaultState_.Get()
         << ownConfiguration_.Get();
}

namespace {

// Restores a shared object of kind `kind` (nil: empty); anything else fails
// the stream.
bool RestoreShared(RWvistream& stream, RWClassID kind, GCountedPtr* out) {
  GObjectBase* object = GRestoreShared(stream);
  if (stream.fail()) return false;
  // `*out` is written only on success, so a refused or unreadable object leaves the caller's
  // pointer as it was.
  if (object != nullptr && !object->IsKindOf(kind)) {
    stream.markFailed();
    DisposeRefused(object);
    return false;
  }
  *out = object;
  return true;
}

}  // namespace

// Everything after the base part is read into locals first. The list and the own objects are
// replaced only when the whole read has succeeded, so an early return leaves them and the listener
// links untouched.
void GPeripheralComposite::restoreGuts(RWvistream& stream) {
  GPeripheralBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  // The list read back is kept as it is (a later link in the stream may still
  // name it); only the plain list class is taken, since its AddChild keeps
  // every child it is given.
  MPersistentComposite* list = nullptr;
  GRestoreOwned(stream, list);
  std::unique_ptr<MPersistentComposite> restoredList(list);
  if (stream.fail()) return;
  // The class must match exactly, so a subclass of the list fails the stream too, while a nil list
  // is accepted.
  if (restoredList != nullptr && restoredList->isA() != MPersistentComposite::kClassId) {
    stream.markFailed();
    return;
  }
  GCountedPtr ownState;
  GCountedPtr ownDefaultState;
  GCountedPtr ownConfiguration;
  // The order of the operands is the order in the stream, and the first failure stops the reading.
  if (!RestoreShared(stream, ClassId::GState, &ownState) ||
      !RestoreShared(stream, ClassId::GState, &ownDefaultState) ||
      !RestoreShared(stream, ClassId::GConfiguration, &ownConfiguration)) {
    return;
  }
  for (const GCountedPtr& child : Snapshot(*configured_)) StopListeningTo(child.Get());
  configured_ =
      restoredList != nullptr ? std::move(restoredList) : std::make_unique<MPersistentComposite>();
  // The active children came from the list just replaced, so they must not receive further
  // commands.
  active_.Clear();
  ownState_ = ownState;
  ownDefaultState_ = ownDefaultState;
  ownConfiguration_ = ownConfiguration;
  // The children's stored listener blocks normally link them to this
  // composite again; one stored without that link is linked here.
  for (const GCountedPtr& held : Snapshot(*configured_)) {
    GPeripheralBase* child = AsPeripheral(held.Get());
    if (child != nullptr && LinksTo(*child, this) == 0) child->AddListener(this);
  }
}

int GPeripheralComposite::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPeripheralBase::IsKindOf(classId);
}

// The exact class is compared first, then the base part, then the own objects and both lists. Two
// composites with equal children still differ when one is in the middle of a document and its
// active list is filled.
int GPeripheralComposite::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (other.isA() != isA()) return 0;
  const auto* composite = dynamic_cast<const GPeripheralComposite*>(&other);
  if (composite == nullptr || !GPeripheralBase::IsSame(other)) return 0;
  return SameOrBothAbsent(ownState_.Get(), composite->ownState_.Get()) &&
         SameOrBothAbsent(ownDefaultState_.Get(), composite->ownDefaultState_.Get()) &&
         SameOrBothAbsent(ownConfiguration_.Get(), composite->ownConfiguration_.Get()) &&
         configured_->IsSame(*composite->configured_) && active_.IsSame(composite->active_);
}

GObjectBase* GPeripheralComposite::Clone() const {
  auto* clone = dynamic_cast<GPeripheralComposite*>(GPeripheralBase::Clone());
  if (clone == nullptr) return nullptr;
  // If the own state is the very object the composite reports, the clone's own state must likewise
  // be the one the clone reports. Cloning it separately would split one object into two. The
  // default state below is treated the same way.
  clone->ownState_ = ownState_.Get() != nullptr && ownState_.Get() == GetState()
                         ? GCountedPtr(clone->GetState())
                         : CloneHeld(ownState_);
  clone->ownDefaultState_ =
      ownDefaultState_.Get() != nullptr && ownDefaultState_.Get() == GetDefaultState()
          ? GCountedPtr(clone->GetDefaultState())
          : CloneHeld(ownDefaultState_);
  clone->ownConfiguration_ = CloneHeld(ownConfiguration_);
  clone->active_.Clear();
  // The copy shares the children but is not their listener.
  clone->configured_->Clear();
  // The own configuration is already in place at this point, because each AddChild below rebuilds
  // the reported configuration from it.
  for (const GCountedPtr& held : Snapshot(*configured_)) {
    if (held.IsEmpty()) continue;
    GObjectBase* child = held->Clone();
    if (child == nullptr) continue;
    // The composite's AddChild refuses objects that are not peripherals, so such a clone goes
    // straight into the list.
    if (AsPeripheral(child) == nullptr) {
      clone->configured_->AddChild(child);
      continue;
    }
    // A copied peripheral keeps its listener links: the clone of a child
    // must not stay linked to this composite.
    DropLinks(AsPeripheral(child), this);
    clone->AddChild(child);
  }
  // AddChild has already rebuilt the configuration for each peripheral; this call also covers a
  // clone that has none.
  clone->RebuildConfiguration();
  return clone;
}

void GPeripheralComposite::AddChild(GObjectBase* child) {
  if (child == nullptr) return;
  GPeripheralBase* peripheral = AsPeripheral(child);
  if (peripheral == nullptr) {
    DisposeRefused(child);
    return;
  }
  // The child must be on the list before the change is announced, since the rebuild collects
  // configurations from that list.
  configured_->AddChild(child);
  peripheral->AddListener(this);
  ConfigurationChanged(this);
}

// Common end of the removal methods: takes `found` off the list, cuts the listener links and
// announces the change. A null, from a search without a match, is simply returned.
GObjectBase* GPeripheralComposite::RemoveFound(GObjectBase* found) {
  if (found == nullptr) return nullptr;
  GPeripheralBase* peripheral = AsPeripheral(found);
  // The list hands back the child itself when it held the last reference,
  // else a copy while `found` lives on with its other holders; either way
  // `found` is still there to be unlinked.
  GObjectBase* removed = configured_->RemoveChild(found);
  // An object that is not a peripheral has no link to cut and adds nothing to the reported
  // configuration, so no change is announced for it.
  if (removed == nullptr || peripheral == nullptr) return removed;
  StopListeningTo(peripheral);
  // A copy carries the listener links of its original, so it has to be unlinked separately.
  if (removed != found) DropLinks(AsPeripheral(removed), this);
  ConfigurationChanged(this);
  return removed;
}

GObjectBase* GPeripheralComposite::RemoveChild(GObjectBase* child) {
  if (AsPeripheral(child) == nullptr) return nullptr;
  return RemoveFound(child);
}

GObjectBase* GPeripheralComposite::RemoveChildById(const int32_t& id) {
  return RemoveFound(configured_->FindById(id));
}

GObjectBase* GPeripheralComposite::RemoveChildByClassId(const RWClassID& classId) {
  return RemoveFound(configured_->FindByClassId(classId));
}

void GPeripheralComposite::Clear() {
  // Unlinking comes first, since an emptied list no longer leads to the children.
  for (const GCountedPtr& child : Snapshot(*configured_)) StopListeningTo(child.Get());
  configured_->Clear();
}

// This and the searches below, like the iterator, work on the configured list, so a child that
// takes no part in the current document is still found.
GObjectBase* GPeripheralComposite::FindById(const int32_t& id) { return configured_->FindById(id); }
GObjectBase* GPeripheralComposite::FindByClassId(const RWClassID& classId) {
  return configured_->FindByClassId(classId);
}
GObjectBase* GPeripheralComposite::FindSame(GObjectBase* object) {
  return configured_->FindSame(object);
}
GObjectBase* GPeripheralComposite::FindByKind(const RWClassID& classId) {
  return configured_->FindByKind(classId);
}
GObjectBase* GPeripheralComposite::CollectByClassId(const RWClassID& classId, GObjectBase* list) {
  return configured_->CollectByClassId(classId, list);
}
GObjectBase* GPeripheralComposite::CollectById(const int32_t& id, GObjectBase* list) {
  return configured_->CollectById(id, list);
}
GObjectBase* GPeripheralComposite::NewListIfId(const int32_t& id) {
  return configured_->NewListIfId(id);
}
GObjectBase* GPeripheralComposite::NewListIfClassId(const RWClassID& classId) {
  return configured_->NewListIfClassId(classId);
}
GObjectBase* GPeripheralComposite::CollectByKind(const RWClassID& classId, GObjectBase* list) {
  return configured_->CollectByKind(classId, list);
}
GObjectBase* GPeripheralComposite::NewListIfKind(const RWClassID& classId) {
  return configured_->NewListIfKind(classId);
}
GIteratorBase* GPeripheralComposite::CreateIterator() { return configured_->CreateIterator(); }

GCommandBase* GPeripheralComposite::ProcessCommand(GCommandBase* command) {
  if (command == nullptr) return nullptr;
  // A document start does not use the active list, because StartDocument is what builds it.
  if (IsOrContains(command, ClassId::GDocumentStart)) return StartDocument(command);
  for (GObjectBase* held : GHeldChildren(active_)) {
    GPeripheralBase* child = AsPeripheral(held);
    // Enabling is tested for every command: a child disabled in mid-document is skipped but stays
    // on the active list, and takes part again once it is enabled.
    if (child == nullptr || !child->IsEnabled()) continue;
    // Each child receives what the previous one returned, so the order of the list decides the
    // result.
    command = child->ProcessCommand(command);
    if (StopsTheWalk(command)) return command;
  }
  // Tested after the walk, so that the active children, add-on proxies included, have handled the
  // end before the proxies are taken out.
  if (IsOrContains(command, ClassId::GDocumentEnd) || IsOrContains(command, ClassId::GJobAbort)) {
    EndDocument();
    active_.Clear();
  }
  return command;
}

GCommandBase* GPeripheralComposite::StartDocument(GCommandBase* command) {
  // This comes before the snapshot below, so that proxies created for this document also receive
  // its start.
  BeginDocument();
  active_.Clear();
  for (const GCountedPtr& held : Snapshot(*configured_)) {
    GPeripheralBase* child = AsPeripheral(held.Get());
    // A disabled child takes no part in this document; one that disables
    // itself while handling the start leaves it.
    if (child == nullptr || !child->IsEnabled()) continue;
    // The walk is not cut short here as it is in ProcessCommand, so every enabled child gets the
    // start and can join the active list.
    command = child->ProcessCommand(command);
    if (child->IsEnabled()) active_.AddChild(child);
  }
  return command;
}

// Creates a proxy for each library named in the add-on list and places the proxies ahead of the
// other peripherals. Without an add-on mode, a reported configuration or a list, the children stay
// as they are.
void GPeripheralComposite::BeginDocument() {
  if (GetAddOnMode() == kNoAddOns) return;
  GConfiguration* reported = GetConfiguration();
  if (reported == nullptr) return;
  // Held by count, because the AddChild calls below empty and refill the configuration the list
  // was found in.
  const GCountedPtr list(reported->FindById(GetAddOnListId()));
  if (list.IsEmpty()) return;
  const std::vector<RWWString> names = AddOnFileNames(*list);

  std::vector<GCountedPtr> peripherals;
  // The index moves only past entries that are not peripherals, since RemoveAt closes the gap.
  // With a peripheral, another object and a second peripheral, removals happen at index 0 and then
  // at index 1, and the other object remains.
  for (uint32_t i = 0; i < configured_->Children().Count();) {
    if (AsPeripheral(configured_->Children().At(i).Get()) == nullptr) {
      ++i;
      continue;
    }
    GCountedPtr child = configured_->Children().RemoveAt(i);
    StopListeningTo(child.Get());
    peripherals.push_back(child);
  }
  for (const RWWString& name : names) {
    auto* proxy = new GPeripheralProxy(name, GetAddOnKind(), GetAddOnMode());
    // A proxy that has no add-on is deleted before it reaches the list, so no listener ever hears
    // of it.
    if (proxy->HasAddon()) {
      AddChild(proxy);
    } else {
      delete proxy;
    }
  }
  // Going through AddChild restores the listener link cut above and puts the peripherals behind
  // the proxies in their old order.
  for (const GCountedPtr& child : peripherals) AddChild(child.Get());
}

void GPeripheralComposite::EndDocument() {
  if (GetAddOnMode() == kNoAddOns) return;
  // Each round removes one proxy and then searches from the front again, so no index from before
  // ConfigurationChanged is used after it. Proxies are recognised by their exact class alone.
  for (;;) {
    const GCountedPtrVector& children = configured_->Children();
    uint32_t index = 0;
    while (index < children.Count() &&
           (children.At(index).IsEmpty() || children.At(index)->isA() != ClassId::GPeripheralProxy))
      ++index;
    if (index == children.Count()) return;
    // Released at the end of this round: destroyed unless someone else holds
    // the proxy.
    const GCountedPtr proxy = configured_->Children().RemoveAt(index);
    StopListeningTo(proxy.Get());
    ConfigurationChanged(this);
  }
}

void GPeripheralComposite::SetDefaultState(GState* state) {
  GPeripheralBase::SetDefaultState(state);
  // The base and the own default state receive the same pointer, which is the sharing that Clone
  // looks for.
  ownDefaultState_ = state;
}

int GPeripheralComposite::SetState(GState* state) {
  GPeripheralBase::SetState(state);
  ownState_ = state;
  return 0;
}

void GPeripheralComposite::SetConfiguration(GConfiguration* configuration) {
  // The base setter is not called: the reported configuration object stays the same and only its
  // contents are rebuilt around the new own one.
  ownConfiguration_ = configuration;
  ConfigurationChanged(this);
}

GConfiguration* GPeripheralComposite::TakeConfiguration() {
  // The reported configuration shares the own one: rebuild it first, so that
  // the caller receives the object itself when nothing else holds it.
  GCountedPtr taken = ownConfiguration_;
  ownConfiguration_ = NewConfiguration();
  ConfigurationChanged(this);
  return static_cast<GConfiguration*>(taken.Release());
}

// Children are reset first. Then the own default becomes the reported default again, replacing a
// merged one, before the base resets itself.
void GPeripheralComposite::Reset() {
  for (const GCountedPtr& held : Snapshot(*configured_)) {
    if (GPeripheralBase* child = AsPeripheral(held.Get())) child->Reset();
  }
  GPeripheralBase::SetDefaultState(GetOwnDefaultState());
  // A clone, so that later changes to the own state do not reach the default.
  ownState_ = CloneHeld(ownDefaultState_);
  GPeripheralBase::Reset();
}

// Empties the reported configuration and refills it in place, with the own one first and then
// those of the children in list order. Callers that keep the reported pointer therefore see the
// new contents.
void GPeripheralComposite::RebuildConfiguration() {
  GConfiguration* reported = GetConfiguration();
  if (reported == nullptr) return;
  reported->Clear();
  GObjectBase* own = ownConfiguration_.Get();
  if (own != nullptr && own != reported) reported->AddChild(own);
  for (const GCountedPtr& held : Snapshot(*configured_)) {
    GPeripheralBase* child = AsPeripheral(held.Get());
    if (child == nullptr) continue;
    GConfiguration* configuration = child->GetConfiguration();
    // The comparison keeps the reported configuration from being added to itself when a child uses
    // the same object.
    if (configuration != nullptr && configuration != reported) reported->AddChild(configuration);
  }
}

std::vector<GCountedPtr> GPeripheralComposite::ConfiguredSnapshot() const {
  return Snapshot(*configured_);
}

void GPeripheralComposite::RebuildMergedStates() {
  RebuildConfiguration();
  // Builds a new state from the own one, followed by that of each child in list order.
  // `childState` selects which of a child's two states is read, so one body serves both merges.
  auto merged = [this](GState* own, GState* (*childState)(GPeripheralBase*)) {
    auto* state = new GState(AttributeId::kPeripheralState);
    if (own != nullptr) state->Assign(own);
    for (const GCountedPtr& held : Snapshot(*configured_)) {
      GPeripheralBase* child = AsPeripheral(held.Get());
      if (child == nullptr) continue;
      if (GState* theirs = childState(child)) state->Assign(theirs);
    }
    return state;
  };
  // Both merges are finished before any child is given a state; otherwise the second could read
  // values the first had already handed out.
  GCountedPtr state(
      merged(GetOwnState(), [](GPeripheralBase* child) { return child->GetState(); }));
  GCountedPtr defaultState(merged(GetOwnDefaultState(),
                                  [](GPeripheralBase* child) { return child->GetDefaultState(); }));
  // The base setters are called directly, because those of this class would store the merged
  // result as the own state, and the children's values would count as own at the next merge.
  GPeripheralBase::SetState(static_cast<GState*>(state.Get()));
  GPeripheralBase::SetDefaultState(static_cast<GState*>(defaultState.Get()));
  for (const GCountedPtr& held : Snapshot(*configured_)) {
    GPeripheralBase* child = AsPeripheral(held.Get());
    if (child == nullptr) continue;
    // The children and the composite receive the same two merged objects, not separate copies.
    child->SetDefaultState(static_cast<GState*>(defaultState.Get()));
    child->SetState(static_cast<GState*>(state.Get()));
  }
  // The configuration was already rebuilt at the top, so the override, which would do it again, is
  // bypassed.
  GPeripheralBase::ConfigurationChanged(this);
}

// The child that reported the change is ignored and the composite passes itself on, so its own
// listeners see one peripheral and not its parts.
void GPeripheralComposite::ConfigurationChanged(GPeripheralBase*) {
  RebuildConfiguration();
  GPeripheralBase::ConfigurationChanged(this);
}

// Gives 1 only if every peripheral answers 1, and also when there are none. Disabled children are
// asked too, unlike in the two methods below.
int GPeripheralComposite::QueryPageHandling() {
  for (const GCountedPtr& held : Snapshot(*configured_)) {
    GPeripheralBase* child = AsPeripheral(held.Get());
    if (child != nullptr && child->QueryPageHandling() != 1) return 0;
  }
  return 1;
}

GScalePair GPeripheralComposite::GetPageScale(GState* jobState, GState* pageState,
                                              int32_t pageNumber, int32_t* kind) {
  GScalePair product(1.0f, 1.0f);
  for (const GCountedPtr& held : Snapshot(*configured_)) {
    GPeripheralBase* child = AsPeripheral(held.Get());
    if (child == nullptr || !child->IsEnabled()) continue;
    const GScalePair scale = child->GetPageScale(jobState, pageState, pageNumber, kind);
    // The axes multiply separately: scales of (0.5, 1) and (2, 3) give (1, 3). With no enabled
    // child the result stays (1, 1).
    product.Set(product.GetX() * scale.GetX(), product.GetY() * scale.GetY());
    // Once both axes are zero no later factor can change the product, so the remaining children
    // are not asked. A zero on one axis alone does not end the walk.
    if (product.GetX() == 0.0f && product.GetY() == 0.0f) break;
  }
  return product;
}

int GPeripheralComposite::GetPageHandlingFlags() {
  int flags = 0;
  for (const GCountedPtr& held : Snapshot(*configured_)) {
    GPeripheralBase* child = AsPeripheral(held.Get());
    // Flags are joined bit by bit, so 1 and 4 give 5, and a flag set by one enabled child is
    // enough.
    if (child != nullptr && child->IsEnabled()) flags |= child->GetPageHandlingFlags();
  }
  return flags;
}

// The own objects can be null, since the setters store whatever pointer they are given and
// restoreGuts accepts nil.
GState* GPeripheralComposite::GetOwnState() const { return static_cast<GState*>(ownState_.Get()); }
GState* GPeripheralComposite::GetOwnDefaultState() const {
  return static_cast<GState*>(ownDefaultState_.Get());
}
GConfiguration* GPeripheralComposite::GetOwnConfiguration() const {
  return static_cast<GConfiguration*>(ownConfiguration_.Get());
}
