/*
 * Plays commands against a current state, keeps a default state to reset to, and tells listeners
 * when its configuration changes. ProcessCommand merges the state attached to a command, applies
 * the attributes that changed and then plays the command; for a composite, PlayComposite calls it
 * again for the children. States and configuration are held by counted pointers, but the sub-state
 * pointers are bare shortcuts into the current state and must be cleared when it is replaced.
 * Listener links are bare too, so a listener must be removed before it is deleted. The Play and
 * Apply defaults at the end draw nothing and leave output to overrides.
 */
#include "device/GPeripheralBase.h"

#include <memory>

#include "device/GAttributeIds.h"
#include "device/GConfiguration.h"
#include "device/GDeviceModelPriv.h"
#include "device/GState.h"
#include "foundation/GJobChannel.h"
#include "foundation/GStatusCodes.h"
#include "graphics/GCommandBase.h"
#include "graphics/GControlCommands.h"

namespace {

// The on-disk command composite hands its children out by counted reference
// and replaces them through its own replace operation.
constexpr RWClassID kOnDiskCompositeClassId = ClassId::GCommandCompositeOnDisk;
constexpr RWClassID kTransformClassId = ClassId::GTransformAttribute;

// Marker of a listener block that holds the list itself. ('@', a reference
// to a list stored earlier in the stream, is never written: each peripheral
// owns its list.)
constexpr char kListenersFollow = ':';

// Makes a new object on each call, so the current and default states of a new peripheral are
// separate and changing one leaves the other alone.
GState* NewPeripheralState() { return new GState(AttributeId::kPeripheralState); }
GConfiguration* NewConfiguration() { return new GConfiguration(AttributeId::kConfiguration); }

GState* AsState(const GCountedPtr& held) { return static_cast<GState*>(held.Get()); }

// 1 when both are absent, or both present and the same.
int SameOrBothAbsent(const GObjectBase* a, const GObjectBase* b) {
  // At least one pointer is null here, so the comparison is true only when both are.
  if (a == nullptr || b == nullptr) return a == b;
  return a->IsSame(*b);
}

// A deep clone held by a counted pointer (empty for an empty one).
GCountedPtr CloneHeld(const GCountedPtr& held) {
  return GCountedPtr(held.IsEmpty() ? nullptr : held->Clone());
}

// Applies the direct children of `state` to `device`: all of them, or only
// those whose changed flag is set. Each is held while it is applied, so an
// attribute's own ApplyTo cannot pull it from under the loop. Returns the
// last nonzero status, or 0.
int16_t ApplyChildren(GState& state, GPeripheralBase* device, bool changedOnly) {
  int16_t result = 0;
  const uint32_t count = state.Children().Count();
  // The count taken at the start keeps children added by an ApplyTo from being visited, and the
  // live count ends the loop early when some were removed. With 5 children and one removed on the
  // way, index 3 is the last one visited.
  for (uint32_t i = 0; i < count && i < state.Children().Count(); ++i) {
    GAttributeBase* attribute = AsAttribute(state.Children().At(i).Get());
    if (attribute == nullptr) continue;
    if (changedOnly && !attribute->IsChanged()) continue;
    const GScopedHold held(attribute);
    const int16_t status = attribute->ApplyTo(device);
    // A failing attribute does not stop the rest from being applied: statuses 0, 5, 0 and 3 give
    // 3.
    if (status != 0) result = status;
  }
  return result;
}

// Restores an object in the shared form and checks its kind. A nil gives an
// empty pointer; an object of another kind fails the stream.
bool RestoreHeld(RWvistream& stream, RWClassID kind, GCountedPtr* out) {
  GObjectBase* object = GRestoreShared(stream);
  if (stream.fail()) return false;
  // Accepts derived kinds as well. The check is what makes the unchecked casts in AsState and
  // GetConfiguration valid for restored objects.
  if (object != nullptr && !object->IsKindOf(kind)) {
    stream.markFailed();
    DisposeRefused(object);
    return false;
  }
  *out = object;
  return true;
}

}  // namespace

GPeripheralBase::GPeripheralBase()
    : state_(NewPeripheralState()),
      defaultState_(NewPeripheralState()),
      configuration_(NewConfiguration()) {
  AddKind(kKindBit);
}

GPeripheralBase::GPeripheralBase(const int32_t& attributeId)
    : GAttributeBase(attributeId),
      state_(NewPeripheralState()),
      defaultState_(NewPeripheralState()),
      configuration_(NewConfiguration()) {
  AddKind(kKindBit);
}

GPeripheralBase::GPeripheralBase(const RWCString& name, GState* state,
                                 GConfiguration* configuration, const int32_t& attributeId,
                                 int32_t addOnListId, int32_t addOnKind, int32_t addOnMode)
    : GAttributeBase(attributeId),
      name_(name),
      addOnListId_(addOnListId),
      addOnKind_(addOnKind),
      addOnMode_(addOnMode) {
  AddKind(kKindBit);
  // The class name is spelled out because the derived part of the object does not exist yet, so
  // only this class's own version can run. A missing configuration or default state is replaced by
  // a new one, so neither starts out null.
  GPeripheralBase::SetConfiguration(configuration != nullptr ? configuration : NewConfiguration());
  GPeripheralBase::SetDefaultState(state != nullptr ? state : new GState);
  state_ = new GState;
  // Makes the current state a deep clone of the default state, so that merging command attributes
  // into it later does not alter the defaults.
  GPeripheralBase::Reset();
}

GPeripheralBase::GPeripheralBase(const GPeripheralBase& other) : GAttributeBase(other) {
  AddKind(kKindBit);
  CopyFrom(other);
}

GPeripheralBase& GPeripheralBase::operator=(const GPeripheralBase& other) {
  // Self-assignment has to stop here: ReleaseListeners would otherwise empty the very list that
  // CopyFrom is about to read.
  if (this == &other) return *this;
  GAttributeBase::operator=(other);
  DropChannel();
  ReleaseListeners();
  CopyFrom(other);
  return *this;
}

// An owned channel is the one thing to delete by hand. The counted pointers let go of the states
// and the configuration themselves, and listeners are not owned.
GPeripheralBase::~GPeripheralBase() {
  DropChannel();
  ReleaseListeners();
}

// Shares both states and the configuration with `other`; separate copies are the work of Clone.
// The channel is not taken over, because a channel owned by two peripherals would be deleted
// twice. The mode goes to idle, since the copy has not started a document of its own.
void GPeripheralBase::CopyFrom(const GPeripheralBase& other) {
  name_ = other.name_;
  state_ = other.state_;
  defaultState_ = other.defaultState_;
  configuration_ = other.configuration_;
  listeners_ = other.listeners_;
  addOnListId_ = other.addOnListId_;
  addOnKind_ = other.addOnKind_;
  addOnMode_ = other.addOnMode_;
  enabled_ = other.enabled_;
  mode_ = kModeIdle;
  ClearSubStates();
}

void GPeripheralBase::ReleaseListeners() { listeners_.clear(); }

// These pointers hold no reference; they point at children of state_. Code that replaces state_
// must call this, or GetStateFor would go on returning a child of the old state, which may be
// gone.
void GPeripheralBase::ClearSubStates() {
  graphicsState_ = nullptr;
  pageState_ = nullptr;
  documentState_ = nullptr;
}

RWspace GPeripheralBase::binaryStoreSize() const {
  RWspace size = GAttributeBase::binaryStoreSize() + rwStoreSizeOf(defaultState_.Get()) +
                 rwStoreSizeOf(state_.Get()) + rwStoreSizeOf(configuration_.Get());
  // One byte for the marker and four for the count, both written even when there are no listeners.
  size += 1 + 4;
  for (const ListenerLink& link : listeners_) size += rwStoreSizeOf(link.peripheral);
  // Version word, the name's length word and the three add-on values.
  return size + name_.length() + 20;
}

// The order must match restoreGuts. The two states are of the same kind, so swapping them on one
// side only would pass the kind checks and restore them the wrong way round. The mode, the enabled
// flag and the channel are not stored.
void GPeripheralBase::saveGuts(RWvostream& stream) const {
  GAttributeBase::saveGuts(stream);
  stream << kVersion << defaultState_.Get() << state_.Get() << configuration_.Get();
  stream << kListenersFollow << static_cast<uint32_t>(listeners_.size());
  for (const ListenerLink& link : listeners_) stream << link.peripheral;
  stream << name_ << addOnListId_ << addOnKind_ << addOnMode_;
}

// Fills only the caller's list, so a failure halfway leaves listeners_ as it was. The links take
// no references, which avoids a cycle between a composite and the peripheral it owns.
bool GPeripheralBase::RestoreListeners(RWvistream& stream, std::vector<ListenerLink>* links) {
  char marker = 0;
  uint32_t count = 0;
  stream >> marker;
  if (stream.fail()) return false;
  if (marker != kListenersFollow) {
    stream.markFailed();
    return false;
  }
  stream >> count;
  // Each listener takes at least the 6 bytes of a pointer form.
  if (stream.fail() || !stream.canHold(count, 6)) {
    stream.markFailed();
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    // Listeners are the composites that hold this peripheral: its ancestors in
    // the stored graph, restored as plain links (they own this peripheral, not
    // the other way round).
    GObjectBase* object = GRestoreLink(stream);
    if (stream.fail()) return false;
    auto* listener = dynamic_cast<GPeripheralBase*>(object);
    if (listener == nullptr) {
      // A nil or an object that is not a peripheral.
      stream.markFailed();
      return false;
    }
    links->push_back({listener});
  }
  return true;
}

void GPeripheralBase::restoreGuts(RWvistream& stream) {
  GAttributeBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  GCountedPtr defaultState;
  GCountedPtr state;
  GCountedPtr configuration;
  // A stored nil passes for each of the three, so GetState, GetDefaultState and GetConfiguration
  // can answer null after a restore, and their users have to test for it.
  if (!RestoreHeld(stream, ClassId::GState, &defaultState)) return;
  if (!RestoreHeld(stream, ClassId::GState, &state)) return;
  if (!RestoreHeld(stream, ClassId::GConfiguration, &configuration)) return;
  std::vector<ListenerLink> links;
  RWCString name;
  int32_t addOnListId = 0;
  int32_t addOnKind = 0;
  int32_t addOnMode = 0;
  const bool listenersRead = RestoreListeners(stream, &links);
  if (listenersRead) stream >> name >> addOnListId >> addOnKind >> addOnMode;
  if (!listenersRead || stream.fail()) {
    stream.markFailed();
    return;
  }
  // The reads are over, so the fields change together; failed input has returned above with the
  // old values in place. The sub-state shortcuts still point into the former state and are cleared
  // below.
  defaultState_ = defaultState;
  state_ = state;
  configuration_ = configuration;
  ReleaseListeners();
  listeners_ = std::move(links);
  name_ = name;
  addOnListId_ = addOnListId;
  addOnKind_ = addOnKind;
  addOnMode_ = addOnMode;
  ClearSubStates();
  mode_ = kModeIdle;
}

int GPeripheralBase::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GAttributeBase::IsKindOf(classId);
}

int GPeripheralBase::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  const auto* peripheral = dynamic_cast<const GPeripheralBase*>(&other);
  if (peripheral == nullptr || !GAttributeBase::IsSame(other)) return 0;
  // Mode and enabled flag count here although they are not stored, so a peripheral in the middle
  // of a page is not the same as one restored from its stored form, which is idle.
  if (!(name_ == peripheral->name_) || mode_ != peripheral->mode_ ||
      addOnListId_ != peripheral->addOnListId_ || addOnKind_ != peripheral->addOnKind_ ||
      addOnMode_ != peripheral->addOnMode_ || enabled_ != peripheral->enabled_) {
    return 0;
  }
  if (listeners_.size() != peripheral->listeners_.size()) return 0;
  for (size_t i = 0; i < listeners_.size(); ++i) {
    // Listeners are compared by address and position, so the same listeners in another order do
    // not match. The states and the configuration below are compared by content.
    if (listeners_[i].peripheral != peripheral->listeners_[i].peripheral) return 0;
  }
  return SameOrBothAbsent(defaultState_.Get(), peripheral->defaultState_.Get()) &&
         SameOrBothAbsent(state_.Get(), peripheral->state_.Get()) &&
         SameOrBothAbsent(configuration_.Get(), peripheral->configuration_.Get());
}

GObjectBase* GPeripheralBase::Clone() const {
  auto* clone = dynamic_cast<GPeripheralBase*>(static_cast<RWCollectable*>(copy()));
  if (clone == nullptr) return nullptr;
  // Replaces whatever state and configuration objects came with the copy by deep clones, so later
  // changes to the clone's states do not reach the original. The listener links stay as copied.
  clone->state_ = CloneHeld(state_);
  clone->defaultState_ = CloneHeld(defaultState_);
  clone->configuration_ = CloneHeld(configuration_);
  clone->ClearSubStates();
  return clone;
}

// Applies the whole current state of this peripheral to `device`, whether changed or not, in
// contrast to ApplyStateFor, which sends only what changed.
int16_t GPeripheralBase::ApplyTo(GPeripheralBase* device) {
  GState* state = GetState();
  if (state == nullptr || device == nullptr) return Status::kSuccess;
  // Keeps the state alive through the loop even if applying an attribute makes this peripheral
  // replace its state.
  const GCountedPtr hold(state);
  const int16_t result = ApplyChildren(*state, device, false);
  ClearChanged();
  return result;
}

// Status 0 gives back the same pointer, which callers read as nothing replaced; any other status
// gives a new error command, which PlayComposite recognises by its class ID.
GCommandBase* GPeripheralBase::CommandForStatus(int16_t status, GCommandBase* command) {
  if (status == 0) return command;
  return new GErrorCommand(status, command, 0);
}

// A disabled peripheral returns the command without merging or playing it. Otherwise the result is
// either the pointer that was passed in or a replacement, and in the second case the caller must
// not use the old pointer again unless it holds a reference of its own.
GCommandBase* GPeripheralBase::ProcessCommand(GCommandBase* command) {
  if (command == nullptr || !IsEnabled()) return command;
  // A reference of its own keeps the command alive while it is played, even if a stage drops what
  // would otherwise be the last one.
  command->AddReference();
  GCommandBase* result = command;
  if (command->IsComposite()) {
    result = PlayComposite(command);
  } else if (const RWClassID classId = command->isA();
             classId != ClassId::GNoCommand && classId != ClassId::GErrorCommand) {
    // Empty and error commands skip this branch and come back unplayed. For the others the order
    // matters: the attached state is merged, then applied, and only then is the command played, so
    // that it is drawn with its own attributes.
    if (GAttributeBase* attached = AsAttribute(command->GetAttachedObject())) {
      // Held: merging shares the attached state's children, and a stage may
      // let the command (and so its state) go while applying.
      const GScopedHold hold(attached);
      MergeState(attached);
      ApplyStateFor(attached->GetId());
    }
    result = PlayCommand(command);
  }
  if (result == command) {
    // The caller receives the command it gave, with the count it had.
    command->RemoveReference();
  } else if (command->RemoveReference() == 0) {
    // Replaced, and nothing kept it.
    delete command;
  }
  return result;
}

// Keeps the object it is given and changes that object's ID. The current state is not touched: new
// defaults take effect at the next Reset.
void GPeripheralBase::SetDefaultState(GState* state) {
  if (state != nullptr) state->SetId(AttributeId::kPeripheralState);
  defaultState_ = state;
}

int GPeripheralBase::SetState(GState* state) {
  if (state != nullptr) state->SetId(AttributeId::kPeripheralState);
  state_ = state;
  ClearSubStates();
  return 0;
}

void GPeripheralBase::SetConfiguration(GConfiguration* configuration) {
  configuration_ = configuration;
  // Told only after the new configuration is in place, so a listener that asks for it gets the new
  // one.
  ConfigurationChanged(this);
}

// A new state goes in as the old one comes out, so the peripheral is not left without a default
// state.
GState* GPeripheralBase::TakeDefaultState() {
  return static_cast<GState*>(defaultState_.Exchange(NewPeripheralState()));
}

GState* GPeripheralBase::TakeState() {
  // The shortcuts point into the state being handed out, so they are cleared before it leaves.
  ClearSubStates();
  return static_cast<GState*>(state_.Exchange(NewPeripheralState()));
}

GConfiguration* GPeripheralBase::TakeConfiguration() {
  auto* taken = static_cast<GConfiguration*>(configuration_.Exchange(NewConfiguration()));
  // The replacement is already in place here, so listeners see the new configuration and not the
  // one being taken.
  ConfigurationChanged(this);
  return taken;
}

// Brings the peripheral back to its defaults and enables it. The channel is dropped as well, and
// deleted if owned, so SetChannel has to supply one again afterwards.
void GPeripheralBase::Reset() {
  Enable();
  state_ = nullptr;
  state_ = CloneHeld(defaultState_);
  ClearSubStates();
  ConfigurationChanged(this);
  DropChannel();
}

void GPeripheralBase::SetName(const RWCString& name) { name_ = name; }

GCommandBase* GPeripheralBase::PlayCommand(GCommandBase* command) {
  if (command == nullptr) return nullptr;
  return CommandForStatus(command->Play(this), command);
}

// Plays the children in order and returns the composite itself whatever they answer. A child that
// comes back as an error command ends the loop, and the children after it are not played.
GCommandBase* GPeripheralBase::PlayComposite(GCommandBase* composite) {
  if (composite == nullptr) return nullptr;
  const std::unique_ptr<GIteratorBase> iterator(composite->CreateIterator());
  if (iterator == nullptr || !iterator->Advance()) return composite;
  const bool onDisk = composite->isA() == kOnDiskCompositeClassId;
  // The first Advance has already succeeded, so the body runs before the next one. A `continue`
  // jumps to the Advance in the loop condition and so moves on to the next child.
  do {
    // Asked again for each child, because playing the one before may have disabled the peripheral.
    if (!IsEnabled()) break;
    GCountedPtr child;
    // Tries for a counted reference first, which keeps an on-disk child alive while it is played.
    // An iterator that offers none, or leaves `child` empty, falls back to Current.
    if (auto* counted = dynamic_cast<GNullIterator*>(iterator.get()))
      counted->CurrentCounted(child);
    if (child.IsEmpty()) child = iterator->Current();
    auto* command = GAsKind<GCommandBase>(child.Get());
    if (command == nullptr) continue;
    // Holding the result releases a replacement at the end of the pass if nothing else has kept
    // it.
    const GCountedPtr result(ProcessCommand(command));
    if (result.IsEmpty() || result.Get() == command) continue;
    if (result->isA() == ClassId::GErrorCommand) break;
    if (onDisk) {
      composite->ReplaceChild(command, result.Get());
      // Starts over after the replacement and walks forward until a child is the same as the
      // result; the outer Advance then goes on from there. The test uses IsSame and not the
      // address, as an on-disk child need not be the same object each time it is read.
      iterator->Reset();
      while (iterator->Advance()) {
        GCountedPtr current;
        if (auto* counted = dynamic_cast<GNullIterator*>(iterator.get())) {
          counted->CurrentCounted(current);
        }
        if (current.IsEmpty()) current = iterator->Current();
        if (!current.IsEmpty() && current->IsSame(*result)) break;
      }
    } else {
      iterator->Insert(result.Get());
    }
  } while (iterator->Advance());
  return composite;
}

// The attribute's ID picks the target: the graphics, page and document IDs lead to their
// sub-state, and any other ID to the whole current state.
void GPeripheralBase::MergeState(GAttributeBase* attribute) {
  if (attribute == nullptr) return;
  if (GState* state = GetStateFor(attribute->GetId())) state->Assign(attribute);
}

// Finds its state through GetStateFor, as MergeState does, so ProcessCommand applies the state it
// has just merged into.
void GPeripheralBase::ApplyStateFor(const int32_t& attributeId) {
  GState* state = GetStateFor(attributeId);
  if (state == nullptr) return;
  const GScopedHold hold(state);
  if (attributeId == AttributeId::kGraphicsState) {
    GObjectBase* transform = state->FindByClassId(kTransformClassId);
    const GScopedHold holdTransform(transform);
    GAttributeBase* attribute = AsAttribute(transform);
    // If only the transform of ten attributes has changed, it goes first and the other nine
    // follow; if only one of the others has changed, that one alone is sent.
    if (attribute != nullptr && attribute->IsChanged()) {
      // A new transform changes how everything else is drawn: send it first,
      // then every attribute again, but not the transform twice.
      attribute->ApplyTo(this);
      state->MarkAllChanged();
      attribute->ClearChanged();
    }
  }
  ApplyChildren(*state, this, true);
}

// Duplicates are not filtered out: a listener added twice is told twice and takes two
// RemoveListener calls to remove.
void GPeripheralBase::AddListener(GPeripheralBase* listener) {
  if (listener != nullptr) listeners_.push_back({listener});
}

// Removes the first matching link only. It returns straight after the erase, which has made the
// loop's iterator invalid.
void GPeripheralBase::RemoveListener(GPeripheralBase* listener) {
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    if (it->peripheral != listener) continue;
    listeners_.erase(it);
    return;
  }
}

// Each listener runs its own version, which by default tells its listeners in turn, so the news
// travels up through the holders. It passes `this`, so a listener learns which direct neighbour
// called. The links must not form a ring, or the calls would not end.
void GPeripheralBase::ConfigurationChanged(GPeripheralBase*) {
  // By index: a listener may change this list while it is told.
  for (size_t i = 0; i < listeners_.size(); ++i)
    listeners_[i].peripheral->ConfigurationChanged(this);
}

GPeripheralBase* GPeripheralBase::ListenerAt(uint32_t index) const {
  return index < listeners_.size() ? listeners_[index].peripheral : nullptr;
}

// Returns the address of the shortcut so that GetStateFor can both read and fill it; null means
// that the ID has no sub-state of its own.
GState** GPeripheralBase::SubStateSlot(int32_t attributeId) {
  switch (attributeId) {
    case AttributeId::kGraphicsState:
      return &graphicsState_;
    case AttributeId::kPageState:
      return &pageState_;
    case AttributeId::kDocumentState:
      return &documentState_;
    default:
      return nullptr;
  }
}

// Looks in the shortcut first, then among the children of the current state, and creates the
// sub-state only when both fail. The answer is null only when there is no current state.
GState* GPeripheralBase::GetStateFor(const int32_t& attributeId) {
  GState** slot = SubStateSlot(attributeId);
  if (slot == nullptr) return GetState();
  if (*slot != nullptr) return *slot;
  GState* current = GetState();
  if (current == nullptr) return nullptr;
  auto* found = dynamic_cast<GState*>(current->FindById(attributeId));
  if (found == nullptr) {
    found = new GState(attributeId);
    // The current state keeps the new sub-state alive; the shortcut set below takes no reference.
    current->AddChild(found);
  }
  *slot = found;
  return found;
}

void GPeripheralBase::SetChannel(GJobChannel* channel, int32_t owns) {
  // Setting the same channel again must not drop it, since an owned one would be deleted and then
  // stored. In that case only the ownership flag changes.
  if (channel != channel_) DropChannel();
  channel_ = channel;
  ownsChannel_ = owns != 0 ? 1 : 0;
}

// Clears both fields, so a second call, such as the destructor's after a Reset, deletes nothing.
void GPeripheralBase::DropChannel() {
  if (ownsChannel_ != 0) delete channel_;
  channel_ = nullptr;
  ownsChannel_ = 0;
}

void GPeripheralBase::EnterDocument() { mode_ = kModeInDocument; }
void GPeripheralBase::EnterPage() { mode_ = kModeInPage; }
void GPeripheralBase::EnterIdle() { mode_ = kModeIdle; }
GState* GPeripheralBase::GetState() const { return AsState(state_); }
GState* GPeripheralBase::GetDefaultState() const { return AsState(defaultState_); }
GConfiguration* GPeripheralBase::GetConfiguration() const {
  return static_cast<GConfiguration*>(configuration_.Get());
}
RWCString GPeripheralBase::GetName() const { return name_; }
// The modes exclude each other: while a page is open this answers 0, although the document has not
// ended.
int GPeripheralBase::IsInDocument() const { return mode_ == kModeInDocument; }
int GPeripheralBase::IsInPage() const { return mode_ == kModeInPage; }
int GPeripheralBase::QueryPageHandling() { return 0; }

GScalePair GPeripheralBase::GetPageScale(GState*, GState*, int32_t, int32_t*) {
  return GScalePair(0.0f, 0.0f);
}

// Like the defaults after it, reports success without drawing, so a device overrides only what it
// can handle. Status 0 makes PlayCommand hand the command back unchanged.
int16_t GPeripheralBase::PlayArc(GArcGraphic*) { return Status::kSuccess; }
int16_t GPeripheralBase::PlayChord(GChordGraphic*) { return Status::kSuccess; }
int16_t GPeripheralBase::PlayEllipse(GEllipseGraphic*) { return Status::kSuccess; }
int16_t GPeripheralBase::PlayEndScanLine(GEndScanLine*) { return Status::kSuccess; }
int16_t GPeripheralBase::PlayPath(GPathGraphic*) { return Status::kSuccess; }
int16_t GPeripheralBase::PlayPie(GPieGraphic*) { return Status::kSuccess; }
int16_t GPeripheralBase::PlayPolyBezier(GPolyBezierGraphic*) { return Status::kSuccess; }
int16_t GPeripheralBase::PlayPolyBezierTo(GPolyBezierToGraphic*) { return Status::kSuccess; }
int16_t GPeripheralBase::PlayPolyLine(GPolyLineGraphic*) { return Status::kSuccess; }
int16_t GPeripheralBase::PlayPolyLineTo(GPolyLineToGraphic*) { return Status::kSuccess; }
int16_t GPeripheralBase::PlayPolygon(GPolygonGraphic*) { return Status::kSuccess; }
int16_t GPeripheralBase::PlayRectangle(GRectangleGraphic*) { return Status::kSuccess; }
int16_t GPeripheralBase::PlayRaster(GRasterGraphic*) { return Status::kSuccess; }
int16_t GPeripheralBase::PlayRoundedRectangle(GRoundedRectangleGraphic*) {
  return Status::kSuccess;
}
int16_t GPeripheralBase::PlayScanLine(GScanLineGraphic*) { return Status::kSuccess; }
int16_t GPeripheralBase::PlayStartScanLine(GStartScanLine*) { return Status::kSuccess; }
int16_t GPeripheralBase::PlayTextString(GTextStringGraphic*) { return Status::kSuccess; }
int16_t GPeripheralBase::PlayDownloadFace(GDownloadFace*) { return Status::kSuccess; }

// The document and page defaults carry the mode from idle to in document, to in page, back to in
// document and to idle. An override that does not call them has to set the mode itself, or
// IsInDocument and IsInPage answer wrongly.
int16_t GPeripheralBase::PlayDocumentStart(GDocumentStart*) {
  EnterDocument();
  return Status::kSuccess;
}

int16_t GPeripheralBase::PlayDocumentEnd(GDocumentEnd*) {
  EnterIdle();
  return Status::kSuccess;
}

int16_t GPeripheralBase::PlayPageStart(GPageStart*) {
  EnterPage();
  return Status::kSuccess;
}

// Goes back to the document and not to idle, because more pages may follow.
int16_t GPeripheralBase::PlayPageEnd(GPageEnd*) {
  EnterDocument();
  return Status::kSuccess;
}

// The mode is idle afterwards whether or not there is a channel. Only an owned channel is closed,
// a borrowed one being left to its owner. Closing does not delete it; that is still done by
// DropChannel.
int16_t GPeripheralBase::PlayJobAbort(GJobAbort*) {
  EnterIdle();
  if (ownsChannel_ == 0 || channel_ == nullptr) return Status::kSuccess;
  return channel_->Close();
}

int16_t GPeripheralBase::PlayError(GErrorCommand*) { return Status::kSuccess; }
int16_t GPeripheralBase::PlayPassThrough(GPassThroughCommand*) { return Status::kSuccess; }
int16_t GPeripheralBase::PlayDownloadHeader(GDownloadHeaderCommand*) { return Status::kSuccess; }
int16_t GPeripheralBase::PlayText(GTextGraphic*) { return Status::kSuccess; }
int16_t GPeripheralBase::PlayReserved(GCommandBase*) { return Status::kSuccess; }

// Here and in the defaults below, an attribute the device has no use for counts as applied, so it
// adds no error to the result of ApplyChildren.
int16_t GPeripheralBase::ApplyBrush(GBrush*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyCap(GCap*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyClipToPage(GClipToPage*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyClipToPath(GClipToPath*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyClipToRectangle(GClipToRectangle*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyClipToSingleRectangle(GClipToSingleRectangle*) {
  return Status::kSuccess;
}
int16_t GPeripheralBase::ApplyColorMap(GColorMap*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyDashedPen(GDashedPen*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyFillMode(GFillMode*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyHalftone(GHalftone*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyJoint(GJoint*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyMiterJoint(GMiterJoint*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyNoBrush(GNoBrush*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyNoPen(GNoPen*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyPen(GPen*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyRasterOperation(GRasterOperation*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyValue(GValueAttribute*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyString(GStringAttribute*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyEnum(GEnumAttribute*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyRange(GRangeAttribute*) { return Status::kSuccess; }
// The back end is neither kept nor copied here; a device that holds one has to override this and
// the operations for the other back ends.
int16_t GPeripheralBase::ApplyOcelinBackEnd(GOcelin*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyPcl5eBackEnd(GPcl5e*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyPostScriptBackEnd(GPostScript*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyJobControlLayer(GPJL*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyMedia(GMedia*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyTray(GTray*) { return Status::kSuccess; }
int16_t GPeripheralBase::ApplyTransform(GTransformAttribute*) { return Status::kSuccess; }
