// The page-filter settings of a job, put into the driver's settings object
// the way the driver's user interface puts them: the document template (362)
// carries the settings the filters read from the document state.
#pragma once

#include "zrprint/GPrintOptions.h"

class GAttributeBase;

// Writes the options' filter settings into `settings` (the settings object of
// the DEVMODE's private part), replacing what the printer's defaults had.
// False when the settings have no document template.
bool ApplyJobFilterSettings(const GPrintOptions& options, GAttributeBase* settings);
