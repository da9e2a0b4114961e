/*
 * Routes print commands through two child chains, job control and printer language, and looks
 * after the channel that a document is written to. PlayCommand chooses the route by command class:
 * a document start reaches the printer first, then job control, then printer language, while
 * document end and abort run the other way, so the channel is still there when the chains finish.
 * The chains are children found by ID. A configuration change finds them again, rebuilds the
 * reported configuration and gives the printer and its children one shared current state and one
 * shared default state.
 */
#include "device/GPrinter.h"

#include <vector>

#include "device/GAttributeIds.h"
#include "device/GConfiguration.h"
#include "device/GDeviceModelPriv.h"
#include "device/GPdlDevice.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "foundation/GJobChannel.h"
#include "foundation/GPortRegistry.h"
#include "foundation/GStatusCodes.h"
#include "graphics/GCommandBase.h"
#include "graphics/GControlCommands.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GPageCommandBase.h"

G_DEFINE_COLLECTABLE(GPrinter)

namespace {

GPeripheralBase* AsPeripheral(GObjectBase* object) { return GAsKind<GPeripheralBase>(object); }

bool IsBackEnd(const GObjectBase& object) { return object.IsKindOf(GPdlDevice::kClassId); }

// The configured children, held for the length of a walk.
std::vector<GCountedPtr> Snapshot(const MPersistentComposite& list) {
  std::vector<GCountedPtr> children;
  children.reserve(list.Children().Count());
  for (uint32_t i = 0; i < list.Children().Count(); ++i) children.push_back(list.Children().At(i));
  return children;
}

// The add-on proxies of a chain come at document start and go at its end;
// only a composite has them.
void BeginDocumentOn(GPeripheralBase* chain) {
  if (auto* composite = dynamic_cast<GPeripheralComposite*>(chain)) composite->BeginDocument();
}

void EndDocumentOn(GPeripheralBase* chain) {
  if (auto* composite = dynamic_cast<GPeripheralComposite*>(chain)) composite->EndDocument();
}

// The chain applies the state for `attributeId` and processes the command;
// a missing chain hands it back untouched.
GCommandBase* ApplyAndProcess(GPeripheralBase* chain, int32_t attributeId, GCommandBase* command) {
  if (chain == nullptr) return command;
  chain->ApplyStateFor(attributeId);
  return chain->ProcessCommand(command);
}

GCommandBase* Process(GPeripheralBase* chain, GCommandBase* command) {
  return chain == nullptr ? command : chain->ProcessCommand(command);
}

}  // namespace

// Called here because a virtual call made in a base constructor would not reach this class's
// ConfigurationChanged.
GPrinter::GPrinter() { ConfigurationChanged(this); }

GPrinter::GPrinter(const int32_t& attributeId) : GPeripheralComposite(attributeId) {
  ConfigurationChanged(this);
}

GPrinter::GPrinter(const RWCString& name, GState* state, GConfiguration* configuration,
                   const int32_t& attributeId)
    : GPeripheralComposite(name, state, configuration, attributeId, 0, kDefaultAddOnKind,
                           kNoAddOns) {
  ConfigurationChanged(this);
}

// The composite copy shares its children with the source, so the copied chain pointers name
// children of the new printer as well.
GPrinter::GPrinter(const GPrinter& other)
    : GPeripheralComposite(other),
      printerMode_(other.printerMode_),
      jobControlChain_(other.jobControlChain_),
      printerLanguageChain_(other.printerLanguageChain_) {}

GPrinter& GPrinter::operator=(const GPrinter& other) {
  if (this == &other) return *this;
  GPeripheralComposite::operator=(other);
  printerMode_ = other.printerMode_;
  jobControlChain_ = other.jobControlChain_;
  printerLanguageChain_ = other.printerLanguageChain_;
  return *this;
}

GPrinter::~GPrinter() {
  jobControlChain_ = nullptr;
  printerLanguageChain_ = nullptr;
}

RWspace GPrinter::binaryStoreSize() const {
  // Version word and printer mode.
  return GPeripheralComposite::binaryStoreSize() + 4 + 4;
}

void GPrinter::saveGuts(RWvostream& stream) const {
  GPeripheralComposite::saveGuts(stream);
  stream << kVersion << printerMode_;
}

void GPrinter::restoreGuts(RWvistream& stream) {
  GPeripheralComposite::restoreGuts(stream);
  if (!stream.fail() && GReadVersion(stream, kVersion)) {
    int32_t mode = 0;
    // Read into a local, so a failed read leaves the current mode alone.
    stream >> mode;
    if (!stream.fail()) printerMode_ = mode;
  }
  // The stored children are the chains now, whatever else was read.
  FindChains();
}

int GPrinter::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPeripheralComposite::IsKindOf(classId);
}

// Compares the peripheral part and the printer mode. The child lists and own members, which the
// composite's IsSame compares, take no part.
int GPrinter::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (other.isA() != isA()) return 0;
  const auto* printer = dynamic_cast<const GPrinter*>(&other);
  return printer != nullptr && GPeripheralBase::IsSame(other) &&
         printerMode_ == printer->printerMode_;
}

void GPrinter::AddChild(GObjectBase* child) {
  if (child == nullptr) return;
  GPeripheralBase* peripheral = AsPeripheral(child);
  if (peripheral == nullptr) {
    DisposeRefused(child);
    return;
  }
  // The name must be in the back end's state before the composite's AddChild runs: that call ends
  // in ConfigurationChanged, where ShareStates merges the child's state into the one the printer
  // and all children then share.
  if (IsBackEnd(*child)) {
    if (GState* state = peripheral->GetState())
      state->SetAttribute(
          new GStringAttribute(peripheral->GetName(), AttributeId::kPrinterLanguageName));
  }
  GPeripheralComposite::AddChild(child);
}

void GPrinter::ForgetBackEndName(GObjectBase* child) {
  GPeripheralBase* peripheral = AsPeripheral(child);
  if (peripheral == nullptr || !IsBackEnd(*child)) return;
  // The back end's state is the one it shares with the printer: the name
  // leaves the printer's state with it.
  if (GState* state = peripheral->GetState())
    delete state->RemoveChildById(AttributeId::kPrinterLanguageName);
}

GObjectBase* GPrinter::RemoveChild(GObjectBase* child) {
  if (AsPeripheral(child) == nullptr) return nullptr;
  // The name is dropped only if the object is a direct child, compared by address, so passing some
  // other back end does not touch its state.
  const GCountedPtrVector& configured = ConfiguredChildren().Children();
  for (uint32_t i = 0; i < configured.Count(); ++i) {
    if (configured.At(i).Get() == child) {
      ForgetBackEndName(child);
      break;
    }
  }
  return GPeripheralComposite::RemoveChild(child);
}

GObjectBase* GPrinter::RemoveChildById(const int32_t& id) {
  // Comes before the removal, which triggers ConfigurationChanged: ShareStates starts from the
  // printer's current state and would carry a name still in it into the new one.
  ForgetBackEndName(FindById(id));
  return GPeripheralComposite::RemoveChildById(id);
}

GObjectBase* GPrinter::RemoveChildByClassId(const RWClassID& classId) {
  ForgetBackEndName(FindByClassId(classId));
  return GPeripheralComposite::RemoveChildByClassId(classId);
}

// Goes past the composite's walk over its active children; PlayCommand drives the two chains by
// itself.
GCommandBase* GPrinter::ProcessCommand(GCommandBase* command) {
  return GPeripheralBase::ProcessCommand(command);
}

// Plays the command on the printer and hands it to the chains in the order its class needs. Each
// step receives the result of the one before, so the command returned may be a different object
// from the one passed in.
GCommandBase* GPrinter::PlayCommand(GCommandBase* command) {
  if (command == nullptr) return nullptr;
  // Held for the call: a configuration change while a chain handles the
  // command may replace it.
  const GScopedHold holdJobControl(jobControlChain_);
  const GScopedHold holdPrinterLanguage(printerLanguageChain_);
  GPeripheralBase* jobControl = jobControlChain_;
  GPeripheralBase* printerLanguage = printerLanguageChain_;
  const GObjectBase* attached = command->GetAttachedObject();
  // The ID of the attached object selects the state the chains apply; without an attached object
  // it is 0.
  const int32_t id = attached != nullptr ? attached->GetId() : 0;

  // This reference keeps the command alive while the chains work, even if one replaces it by
  // another; it is given back at the end.
  command->AddReference();
  GCommandBase* result = command;
  switch (command->isA()) {
    case ClassId::GDocumentStart:
      // The add-on proxies must be in place before the chains see the command.
      BeginDocumentOn(jobControl);
      BeginDocumentOn(printerLanguage);
      // The printer plays first, so the channel is set up, and put on the command if newly opened,
      // before a chain can write to it.
      result = CommandForStatus(Play(static_cast<GDocumentStart*>(command)), command);
      result = ApplyAndProcess(jobControl, id, result);
      result = ApplyAndProcess(printerLanguage, id, result);
      break;
    case ClassId::GDocumentEnd:
      // Without an attached object the chains are skipped, and only the printer's own end and the
      // proxy removal take place.
      if (attached != nullptr) {
        result = ApplyAndProcess(printerLanguage, id, result);
        result = ApplyAndProcess(jobControl, id, result);
      }
      // Play gets the original command, while the status is combined with what the chains
      // returned. The proxies go last, after the chains have used them.
      result = CommandForStatus(Play(static_cast<GDocumentEnd*>(command)), result);
      EndDocumentOn(printerLanguage);
      EndDocumentOn(jobControl);
      break;
    case ClassId::GJobAbort:
      // Unlike document end, an abort reaches both chains even with nothing attached, and no state
      // is applied for it.
      result = Process(printerLanguage, result);
      result = Process(jobControl, result);
      result = CommandForStatus(Play(static_cast<GJobAbort*>(command)), result);
      EndDocumentOn(printerLanguage);
      EndDocumentOn(jobControl);
      break;
    case ClassId::GPageEnd:
      if (attached != nullptr) {
        result = ApplyAndProcess(printerLanguage, id, result);
        result = ApplyAndProcess(jobControl, id, result);
      }
      result = CommandForStatus(Play(static_cast<GPageEnd*>(command)), result);
      break;
    default:
      // Drawing, page start, pass-through, downloads: straight to the
      // printer-language chain's device operation.
      if (printerLanguage == nullptr) break;
      if (attached != nullptr) printerLanguage->ApplyStateFor(id);
      result = CommandForStatus(command->Play(printerLanguage), command);
      break;
  }
  // If the same command goes back, only the count is lowered and the caller keeps the object. If
  // another one does, the original is deleted here once no one else holds it.
  if (result == command) {
    command->RemoveReference();
  } else if (command->RemoveReference() == 0) {
    delete command;
  }
  return result;
}

// Does nothing: PlayCommand applies states to the chains, not to the printer.
void GPrinter::ApplyStateFor(const int32_t&) {}

// A chain that is not among the children, or is not a peripheral, becomes null, and PlayCommand
// then leaves it out.
void GPrinter::FindChains() {
  jobControlChain_ = AsPeripheral(FindById(AttributeId::kJobControlChain));
  printerLanguageChain_ = AsPeripheral(FindById(AttributeId::kPrinterLanguageChain));
}

void GPrinter::RebuildConfiguration() {
  GConfiguration* reported = GetConfiguration();
  if (reported == nullptr) return;
  reported->Clear();
  GConfiguration* own = GetOwnConfiguration();
  // The comparison keeps the reported configuration from being added to itself; the loop below
  // makes the same check for each child.
  if (own != nullptr && own != reported) reported->AddChild(own);
  FindChains();
  for (const GCountedPtr& held : Snapshot(ConfiguredChildren())) {
    GPeripheralBase* child = AsPeripheral(held.Get());
    if (child == nullptr) continue;
    GConfiguration* configuration = child->GetConfiguration();
    if (configuration != nullptr && configuration != reported) reported->AddChild(configuration);
  }
}

// Merges into two new objects, starting from the printer's states and going on with each child's
// in list order, then hands the same two objects to everyone. From then on a change made through
// one holder's state is seen by all.
void GPrinter::ShareStates() {
  const GCountedPtr state(new GState(AttributeId::kPeripheralState));
  const GCountedPtr defaultState(new GState(AttributeId::kPeripheralState));
  auto* merged = static_cast<GState*>(state.Get());
  auto* mergedDefault = static_cast<GState*>(defaultState.Get());
  if (GetState() != nullptr) merged->Assign(GetState());
  if (GetDefaultState() != nullptr) mergedDefault->Assign(GetDefaultState());
  const std::vector<GCountedPtr> children = Snapshot(ConfiguredChildren());
  for (const GCountedPtr& held : children) {
    GPeripheralBase* child = AsPeripheral(held.Get());
    if (child == nullptr) continue;
    if (child->GetDefaultState() != nullptr) mergedDefault->Assign(child->GetDefaultState());
    if (child->GetState() != nullptr) merged->Assign(child->GetState());
  }
  // Handed out only after all merging is done, because SetState clears the cached sub-states,
  // which have to be looked up again in the finished state.
  SetState(merged);
  SetDefaultState(mergedDefault);
  for (const GCountedPtr& held : children) {
    GPeripheralBase* child = AsPeripheral(held.Get());
    if (child == nullptr) continue;
    child->SetDefaultState(mergedDefault);
    child->SetState(merged);
  }
}

// The order matters: listeners are told last, when configuration, chains and states are already up
// to date. They receive the printer as the source, whichever child reported the change.
void GPrinter::ConfigurationChanged(GPeripheralBase*) {
  RebuildConfiguration();
  ShareStates();
  GPeripheralBase::ConfigurationChanged(this);
}

int16_t GPrinter::PlayDocumentStart(GDocumentStart* command) {
  // Drops a channel still owned from an earlier document that was not ended.
  if (OwnsChannel() != 0) DropChannel();
  if (command == nullptr) return Status::kNoOutputChannel;
  // A channel that comes with the command is borrowed (flag 0): its job is neither begun nor ended
  // here. One opened here is owned (flag 1), and the printer runs its job.
  if (GJobChannel* carried = command->GetOwnedObject()) {
    SetChannel(carried, 0);
  } else {
    GJobChannel* opened = GetPortRegistry().OpenChannel(static_cast<void*>(command->GetDriver()),
                                                        command->GetOutputName(), 0);
    // An opened channel may still be unusable; GPortFileChannel, for instance, answers 0 for an
    // empty port name. It is then treated like no channel at all.
    if (opened != nullptr && opened->IsUsable() == 0) {
      delete opened;
      opened = nullptr;
    }
    if (opened == nullptr) {
      SetChannel(nullptr, 0);
      return Status::kNoOutputChannel;
    }
    SetChannel(opened, 1);
    // The stages after the printer write to the same channel.
    command->SetOwnedObject(opened);
  }
  if (OwnsChannel() != 0) {
    const int16_t status = GetChannel()->BeginJob(command->GetDocumentName(), 0);
    // On failure the printer does not enter the document; the owned channel stays set until a
    // later start, end or abort drops it.
    if (status != 0) return status;
  }
  EnterDocument();
  return Status::kSuccess;
}

int16_t GPrinter::PlayDocumentEnd(GDocumentEnd*) {
  int16_t status = 0;
  // The job must end before DropChannel deletes the channel. The status is kept, so a failed end
  // is still reported after the cleanup.
  if (OwnsChannel() != 0 && GetChannel() != nullptr) status = GetChannel()->EndJob();
  // Deletes an owned channel; a borrowed one belongs to the document that
  // brought it and is not used after its end.
  DropChannel();
  EnterIdle();
  return status;
}

// Writes nothing; it only checks that a channel, owned or borrowed, is inside a job.
int16_t GPrinter::PlayPageEnd(GPageEnd*) {
  GJobChannel* channel = GetChannel();
  return channel != nullptr && channel->IsInJob() ? 0 : kNotInJob;
}

int16_t GPrinter::PlayJobAbort(GJobAbort*) {
  EnterIdle();
  int16_t status = 0;
  // An abort closes an owned channel instead of ending its job; a borrowed one is only let go.
  if (OwnsChannel() != 0 && GetChannel() != nullptr) status = GetChannel()->Close();
  DropChannel();
  return status;
}

// Swaps one chain for another. The replacement must not be null and should carry chainId as its
// ID, since FindChains looks it up by that; AddChild takes ownership of it.
void GPrinter::ReplaceChain(int32_t chainId, GPeripheralBase* replacement) {
  // The sub-state stored under the chain's ID goes first, because removing the child merges the
  // states again and would carry it over.
  if (GState* state = GetState()) delete state->RemoveChildById(chainId);
  delete RemoveChildById(chainId);
  // Clears the cached sub-states.
  SetState(GetState());
  // A copy keeps the source's listener links; the copy listens to this
  // printer only.
  while (replacement->ListenerCount() != 0) replacement->RemoveListener(replacement->ListenerAt(0));
  // Must follow the loop above: AddChild makes the printer a listener, and that link would
  // otherwise be removed with the old ones. It also sets the chain pointer again through
  // ConfigurationChanged.
  AddChild(replacement);
  GPeripheralBase::ConfigurationChanged(this);
}

int GPrinter::IsPrinterModeOne() { return printerMode_ == 1; }
