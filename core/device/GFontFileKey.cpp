#include "GFontFileKey.h"

GFontFileKey::~GFontFileKey() = default;
