// The copy of the printer's installed options, as the device configuration
// reports them, into the installable-options part of the job settings, so
// that the pages and the constraint rules see what is really installed.
#pragma once

#include <cstdint>

struct GUIExtensionInfo;

// Reads the installed options (228) of the device configuration under the
// block's printer and writes the installable options (365) of the block's
// job settings. Only a configuration in mode 2 (its 313) is copied beyond
// the mode itself. The values are written directly, not through the change
// log: nothing here is undoable and the rules are not told. An attribute
// that is missing on either side skips its step. Always 0.
int16_t ConfigToSettings(GUIExtensionInfo* info);
