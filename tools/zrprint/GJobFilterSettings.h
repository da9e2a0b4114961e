// The page-filter settings of a job, put into the driver's settings object
// the way the driver's user interface puts them: the document template (362)
// carries the settings the filters read from the document state.
#pragma once

#include <string>

#include "zrprint/GPrintOptions.h"

class GAttributeBase;
class GDriverContextBase;

// Writes the options' filter settings into `settings` (the settings object of
// the DEVMODE's private part), replacing what the printer's defaults had;
// `driver` maps a public paper code to the printer's paper value. False and
// a one-line message when the settings have no document template or the
// printer has no paper for the fit-to paper.
bool ApplyJobFilterSettings(const GPrintOptions& options, GDriverContextBase& driver,
                            GAttributeBase* settings, std::string* error);
