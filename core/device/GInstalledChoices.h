// The job choices that depend on the printer's installed accessories: the
// output bin a device's bin stands for, and the correction of a job's
// settings to what the installed accessories allow. A record saved while an
// accessory was installed may be printed after it was removed; the printer
// must not be asked for what it no longer has.
#pragma once

#include <cstdint>
#include <vector>

#include "rw/RWCString.h"

class GAttributeBase;
class GConfiguration;
class GFormToTrayDatabase;
class GObjectBase;

// The output bin (the job's AttributeId::kOutputBin) that a bin of an output
// device's member stands for, by the bin's ID; -1 for an ID no bin code has.
// Bin ID 4 is the mailbox bin (4) of a mailbox accessory, else 7.
int16_t OutputBinCodeOf(int16_t binId, bool mailbox);

// The PJL line that sets an output accessory's output processing (the
// stacker's stacking without offset, the mailbox's stapling); the job header
// carries it unchanged from setting 240.
inline constexpr const char* kOutputProcessingLine = "@PJL SET OUTBINPROCESS =0 \r\n";

// What a finishing accessory (AX201, AX205, MBX-12) makes of the stapling
// choices. The sheets' finishing rule applies it as the user chooses, and
// the correction below applies it to a stored record, so that a record
// printed after the accessory changed asks for what the sheet opened on it
// shows.
struct GFinishingAccessory {
  // The bin a stapled job goes to: the mailbox's own bin (4), else the
  // stapler's bin (3).
  int16_t stapledBin;
  // The staple position is the user's (AX205); the others staple where
  // they do, position 7 (none).
  bool keepsPosition;
};
GFinishingAccessory FinishingAccessoryOf(const RWCString& model);

// The output-processing line (setting 240) a job printed with the output
// accessory `model` carries, from the `line` it holds and its stapling and
// output bin as the installed accessories leave them. The line means what
// the accessory makes of it, and the sheets show it as that: the mailbox's
// (MBX-12) stapling, so it is there exactly while the job is stapled; a
// stacker's (PILEMAX 20 or 30, the bulk module) "Stack without offset",
// offered with any bin but the standard one, so it stays while the job goes
// to such a bin and is never made; no other accessory, nor none, has it.
// Any other text is not this line and stays as it is.
RWCString ProcessingLineFor(const RWCString& model, const RWCString& line, bool stapled,
                            int16_t bin);

// The output accessory's mode as the job header writes the output bin for
// it: the selected member of the first optional, installed output device
// of `devices` (the configuration's paper-handling devices). False, and the
// mailbox mode (2), without one.
bool OutputAccessoryMode(GObjectBase* devices, uint16_t* mode);

// The output accessories with bins of their own (AX201, AX202, AX203, MBX-12,
// AX205, AX206, AX207).
bool HasAccessoryBins(const RWCString& model);
// A media type no accessory bin and no stapler takes (transparencies,
// labels, heavy paper, envelopes, card stock).
bool IsHeavyMediaType(const RWCString& mediaType);
// Whether the bins of the accessory `model` take `paper` by the accessory's
// paper lists: kMeasure for a paper the lists leave to the accessory's size
// window, which takes only papers the device does not list (custom sizes)
// of the right size.
enum class GBinsTakePaper { kYes, kNo, kMeasure };
GBinsTakePaper AccessoryBinsTakePaper(const RWCString& model, int16_t paper);
// The mailbox (MBX-12) keeps a job on `paper` out of its own bins: Letter
// (1) unless a booklet on other paper than Letter, any other paper while
// the booklet paper is A4 (23).
bool MailboxRefusesPaper(int16_t paper, int16_t bookletMode, int16_t bookletPaper);
// Whether the finishing accessory `model` staples `paper`: the mailbox
// (MBX-12) and AX205 by their lists, AX205 leaving the papers its lists do
// not name to its size window (kMeasure, as above), AX201 every paper.
GBinsTakePaper StaplerTakesPaper(const RWCString& model, int16_t paper);

// The output bin a stored `bin` stands for in the output accessory's mode
// `mode`: outside the mailbox mode (2) the bins above 6, one of the
// accessory's bins by itself, are its own bin 4 (the printer fills them
// itself); any other bin is itself.
int16_t BinInMode(int16_t bin, uint16_t mode);

// The tray that holds `paper` by the form-to-tray assignments: the tray of
// the first assignment of that paper whose tray is one of `trays` (the
// installed ones); 0 when no such tray has it.
int16_t AssignedTrayFor(const GFormToTrayDatabase& database, int16_t paper,
                        const std::vector<int16_t>& trays);

// Corrects the job choices of `settings` that the installed accessories (the
// installed flags of the paper-handling devices under the device
// configuration's installed options) no longer allow, the way the sheets'
// rules correct them: stapling and the other finishing of an output
// accessory that is not installed are off (with no stapling position), an
// output bin no installed output device has becomes the standard bin (the
// finishing accessories deliver into the accessory bin 3), outside the
// mailbox mode of the output accessory (the selected member of the first
// optional, installed output device, as the job header reads it) a bin
// above 6 (one of the accessory's bins by itself) becomes the accessory's
// own bin 4, where the sheets put it (BinInMode). A job the output
// accessory's bins do not take (a heavy media type, a paper its lists
// refuse, Letter in the mailbox) goes to the standard bin and, stapled in
// them, unstapled; so does a stapled job whose media type or (with the
// mailbox) paper the stapler refuses. With a finishing
// accessory installed its flag is on and the stapling choices follow it
// (FinishingAccessoryOf): a stapled job goes to its stapled bin, an
// unstapled one out of the stapler's bin 3 to the standard bin, the staple
// position is the default one (1) or none (7). The output-processing line
// is then what ProcessingLineFor makes of it for the output accessory. A paper
// source no installed tray feeds becomes automatic selection (a source named
// by media type stays). Two-sided printing is off without the duplex unit:
// the sheets offer none then, so the job must not turn the pages by hand.
// While the settings' form-to-tray database assigns papers, the paper
// decides the tray: both sources become the installed tray holding the
// paper the job prints on (its output paper when it fits the pages to one),
// or automatic selection when no installed tray holds it, whatever source a
// record asked for. Absent settings, or a configuration without
// paper-handling devices, are left alone. 1 when a setting changed.
int32_t CorrectUninstalledChoices(GConfiguration* deviceConfiguration, GAttributeBase* settings);
