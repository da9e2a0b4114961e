/*
 * Gives the key's virtual destructor its single out-of-line definition.
 */
#include "device/GFontFileKey.h"

GFontFileKey::~GFontFileKey() = default;
