// Transform rewriting shared by the page filters that place pages (N-up,
// fit to size, scale page, emulate margins).
//
// A filter that moves, scales or turns a page does so by rewriting the
// GTransformAttribute (class 103) of the states that commands carry, and by
// handing the back end the page's own transform right after the page start.
//
// The composition of X and Y is the transform with rotation X.rotation +
// Y.rotation, offset X.offset + Y.offset × X.scale (per axis, the product
// truncated toward zero and kept in 16 bits) and scale X.scale × Y.scale:
// GTransformAttribute::Compose with X as the outer transform. Each filter
// decides which of its own transform and the command's is X.
//
// States are commonly shared by several commands (the recorder reuses one
// bundle while commands hold it). A rewrite never changes a state that some
// other holder still counts: it works on a deep copy and attaches that copy
// to the command in place of the shared one.
#pragma once

#include "device/GTransformAttribute.h"

class GCommandBase;
class GState;

// Which of the two transforms of a composition is X.
enum class GTransformOrder {
  kOwnFirst,      // X = the filter's own transform, Y = the command's
  kCommandFirst,  // X = the command's transform, Y = the filter's own
};

// The command's attached state taken out for a change: the object itself
// when the command held the last reference, else a deep copy (the shared
// original stays with its other holders). The caller attaches the result
// again (GCommandBase::Attach) or deletes it. Null when the command carries
// no state (or an object that is not one: it stays attached).
GState* TakeStateForChange(GCommandBase& command);

// The state's transform (class 103), or null; the state keeps it.
GTransformAttribute* FindTransform(GState& state);

// Replaces the transform of `state` by its composition with `own` in the
// given order; the new transform keeps the old one's attribute ID. Returns
// false (and changes nothing) when the state holds no transform.
bool ComposeStateTransform(GState& state, const GTransformAttribute& own, GTransformOrder order);

// The common rewrite of a command: when its state holds a transform, that
// transform is replaced by its composition with `own`. A command without a
// state or without a transform goes on as it was.
void ComposeCommandTransform(GCommandBase& command, const GTransformAttribute& own,
                             GTransformOrder order);

// Carries a page's transform to the back end: a new GCommandComposite
// holding `pageStart` (retained) followed by a new GNullCommand whose
// attached object is a new graphic bundle (ID 244) holding a copy of
// `transform`. The composite takes `pageStart`.
GCommandBase* CarryPageTransform(GCommandBase* pageStart, const GTransformAttribute& transform);
