// The job choices that depend on the printer's installed accessories: the
// output bin a device's bin stands for, and the correction of a job's
// settings to what the installed accessories allow. A record saved while an
// accessory was installed may be printed after it was removed; the printer
// must not be asked for what it no longer has.
#pragma once

#include <cstdint>

class GAttributeBase;
class GConfiguration;

// The output bin (the job's AttributeId::kOutputBin) that a bin of an output
// device's member stands for, by the bin's ID; -1 for an ID no bin code has.
// Bin ID 4 is the mailbox bin (4) of a mailbox accessory, else 7.
int16_t OutputBinCodeOf(int16_t binId, bool mailbox);

// Corrects the job choices of `settings` that the installed accessories (the
// installed flags of the paper-handling devices under the device
// configuration's installed options) no longer allow, the way the sheets'
// rules correct them: stapling and the other finishing of an output
// accessory that is not installed are off (with no stapling position), an
// output bin no installed output device has becomes the standard bin (the
// finishing accessories deliver into the accessory bin 3), and a paper
// source no installed tray feeds becomes automatic selection (a source named
// by media type stays). Absent settings, or a configuration without
// paper-handling devices, are left alone. 1 when a setting changed.
int32_t CorrectUninstalledChoices(GConfiguration* deviceConfiguration, GAttributeBase* settings);
