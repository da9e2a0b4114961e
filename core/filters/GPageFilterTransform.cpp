/*
 * Rewrites the transforms that commands carry without changing a state another holder still
 * counts. ComposeCommandTransform looks before it detaches, so a command without a transform keeps
 * its state uncopied; otherwise it takes the state, composes into it and attaches it again.
 * CarryPageTransform lets the page's transform follow the page start as a command of its own.
 */
#include "filters/GPageFilterTransform.h"

#include "device/GState.h"
#include "graphics/GCommandBase.h"
#include "graphics/GCommandComposite.h"
#include "graphics/GControlCommands.h"
#include "graphics/GGraphicBundle.h"

GState* TakeStateForChange(GCommandBase& command) {
  GState* attached = AsState(command.GetAttachedObject());
  if (attached == nullptr) return nullptr;
  // The count is read after the command has let go, so 0 means the state can be changed in place;
  // a state held by two commands still counts 1 here and is cloned.
  GObjectBase* released = command.ReleaseAttached();
  if (released->References() == 0) return attached;
  // Someone else still holds it: change a copy of our own.
  auto* copy = static_cast<GState*>(released->Clone());
  return copy;
}

GTransformAttribute* FindTransform(GState& state) {
  return dynamic_cast<GTransformAttribute*>(state.FindByClassId(GTransformAttribute::kClassId));
}

bool ComposeStateTransform(GState& state, const GTransformAttribute& own, GTransformOrder order) {
  GTransformAttribute* current = FindTransform(state);
  if (current == nullptr) return false;
  const int32_t id = current->GetId();
  // Built before the old transform is deleted, because it is computed from it. With a command
  // scale of 2 and an own offset of 10, kCommandFirst adds 20 to the command's offset; kOwnFirst
  // adds 10 to that offset times the own scale.
  auto* composed = new GTransformAttribute(order == GTransformOrder::kOwnFirst
                                               ? GTransformAttribute::Compose(own, *current)
                                               : GTransformAttribute::Compose(*current, own));
  composed->SetId(id);
  // The removed transform is ours to delete (or a copy of a shared one).
  delete state.RemoveChildByClassId(GTransformAttribute::kClassId);
  state.SetAttribute(composed);
  return true;
}

void ComposeCommandTransform(GCommandBase& command, const GTransformAttribute& own,
                             GTransformOrder order) {
  GState* attached = AsState(command.GetAttachedObject());
  if (attached == nullptr || FindTransform(*attached) == nullptr) return;
  GState* state = TakeStateForChange(command);
  ComposeStateTransform(*state, own, order);
  command.Attach(state);
}

GCommandBase* CarryPageTransform(GCommandBase* pageStart, const GTransformAttribute& transform) {
  auto* composite = new GCommandComposite;
  if (pageStart != nullptr) {
    pageStart->Retain();
    composite->AddChild(pageStart);
  }
  auto* bundle = new GGraphicBundle;
  bundle->SetAttribute(static_cast<GTransformAttribute*>(transform.Clone()));
  auto* carrier = new GNullCommand;
  carrier->Attach(bundle);
  composite->AddChild(carrier);
  return composite;
}
