// The table of kind answers behind GClassIsKindOf (foundation/GObjectBase.h).
#pragma once

// Forgets the kind answers learned so far, freeing what they hold; later
// questions learn them again. A library being taken down calls it, so that
// none of its memory outlives it.
void GForgetClassKinds();
