/*
 * Supplies the collectable definitions for the signed and unsigned number classes.
 */
#include "foundation/GPersistableNumbers.h"

G_DEFINE_COLLECTABLE(GPersistableLong)
G_DEFINE_COLLECTABLE(GPersistableULong)
