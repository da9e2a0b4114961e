// The output bin of the output page (template 4000): a list of the bins of
// the installed output devices and, with a stacker accessory, the stacker
// mode, which travels to the printer as an extra PJL line (setting 240).
// Two rules of the same area: GOutputBinRule keeps the bin within what the
// output accessory takes for the media type and paper size, and
// GExclusiveOptionRule tells why the PostScript printer features (579) are
// held on, and forces them on where the device requires it (611).
#pragma once

#include <cstdint>
#include <vector>

#include "rw/RWCString.h"
#include "rw/RWWString.h"
#include "uiext/framework/GConstraintRuleBase.h"
#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GDialogItems.h"
#include "uiext/framework/GSettingAdapterBase.h"

class GPaperHandlingDevice;

// The output bin code of a bin ID of a device member; -1 for an ID the list
// leaves out. Bin ID 4 is the mailbox bin (4) with MBX-12, else code 7.
int16_t OutputBinCode(int16_t binId, bool mailbox);

// A named adapter on the output bin 248, changed also with the output
// accessory (316) or its mode (213).
class GOutputBinAdapter : public GNamedSettingAdapter {
 public:
  explicit GOutputBinAdapter(GSettingsDocument* document);

  int32_t IsChanged() override;
  // The bins of every installed output-side device, as codes with their
  // names: each device's own bins in device order, then the mailbox bins
  // (IDs 4 to 19) of devices in mailbox mode, named after the printer's
  // mailbox names (314) where it reported them. Outside the mailbox mode an
  // accessory's bins with codes above 6 print to its bin 4 (the output-bin
  // picture stores 4 for them): they and its bin 4 are one entry, code 4,
  // named by that code's text.
  void ListBins(std::vector<int16_t>& codes, std::vector<RWWString>& names);
  RWCString GetModel();
  int16_t GetMode();
  // The output accessory's device holds a bin of that ID in its mode.
  int32_t HasBin(int16_t binId);
  // The configuration's paper-handling device of that name, or null.
  GPaperHandlingDevice* FindDevice(const RWCString& model);
  // The output accessory is a stacker (PILEMAX 20 or 30, the bulk module).
  int32_t IsStackerAccessory();
  RWCString GetStackerLine();
  void SetStackerLine(const RWCString& text);
  // The printer features (579) are absent or on: any bin may be chosen.
  int32_t IsBinSelectable();

 private:
  // The text of a bin without a display text of its own, by its code.
  RWWString BinText(int16_t code);
  // `device` holds bins with codes above 6 (the bins of a mailbox).
  bool HasJoinedBins(GPaperHandlingDevice& device);
};

// Items: 0 the group, 1 the bin list's label, 2 the bin list, 3 the stacker
// mode's label, 4 the stacker mode list.
class GOutputBinControl : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GOutputBinControl(GOutputBinAdapter* adapter, const GItemHelp* items);
  ~GOutputBinControl() override;

  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  // A bin the list does not hold becomes the standard bin (1).
  void Show(int32_t force) override;
  void Store() override;
  // Without the printer features the bin is the standard one and the whole
  // control is greyed; the stacker mode is free only with a stacker and a
  // bin other than the standard one.
  void RefreshState() override;

  void FillBins();
  // "None", and the stacker mode where a stacker takes the job.
  void FillStackerModes();
  void StoreStackerMode();

 private:
  GOutputBinAdapter* adapter_;
  GComboBoxItem bins_;
  GComboBoxItem stackerModes_;
};

// With an output accessory that has bins of its own, a bin other than the
// standard ones (1, 2) is given up for heavy media (5143) and for papers the
// accessory does not take (5142), after the user was asked (5141, 5140; Cancel
// undoes the action). Without such an accessory a bin beyond 2 becomes 1.
// Also clears the job's retention where the printer keeps no jobs (520).
// It asks at most once in a rule run: later passes of the run repair
// without asking again.
class GOutputBinRule : public GConstraintRuleBase {
 public:
  using GConstraintRuleBase::GConstraintRuleBase;
  void Reset() override;
  void Evaluate(const std::vector<int32_t>& changed, int32_t full) override;

 private:
  bool asked_ = false;
  // The question, unless one was asked in this run; Cancel undoes the
  // user's action.
  void Ask(uint16_t messageId);
  bool MediaCheckFails(bool ask);
  bool PaperCheckFails(bool ask, const RWCString& model);
  bool MailboxCheckFails(const RWCString& model);
};

// The output-processing line (240) by the output accessory, by the rule a
// stored record is corrected by when it is printed (ProcessingLineFor): the
// mailbox's while stapled, a stacker's "Stack without offset" while the job
// goes to a bin other than the standard one, no other accessory's. So a
// record or quick set that holds the line of an accessory since replaced
// shows and prints what the accessory now installed makes of it.
class GProcessingLineRule : public GConstraintRuleBase {
 public:
  using GConstraintRuleBase::GConstraintRuleBase;
  void Evaluate(const std::vector<int32_t>& changed, int32_t full) override;
};

// The options that need the PostScript printer features (579): EconoMode
// (5158), resolution enhancement (5155), job retention (5157) and a bin other
// than 1 (5156). Where the device ties them together (configuration 611)
// the features are switched on and locked; otherwise 579 off is only noted
// (5305).
class GExclusiveOptionRule : public GConstraintRuleBase {
 public:
  // Reads the configuration value 611 once (0 when absent).
  explicit GExclusiveOptionRule(GSettingsDocument* document);
  void Reset() override;
  void Evaluate(const std::vector<int32_t>& changed, int32_t full) override;

 private:
  int16_t check611_ = 0;
};

// Whether the accessory `model` takes the paper into its bins: fixed lists by
// model, then, for papers the configuration's value list leaves out, the
// accessory's size window. Custom sizes named like papers 42, 43 and 44
// (strings 10121, 10093, 10122) count as those papers.
bool OutputBinTakesPaper(GSettingsDocument* document, const RWCString& model, int16_t paperId);
