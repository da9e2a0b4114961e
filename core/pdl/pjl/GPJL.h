// GPJL: the job-control stage of a printer's device chain.
//
// The stage sits ahead of the printer-language back end and reacts to three
// commands only. At document start it opens the job's output channel (or
// takes the one the command carries), builds the whole PJL job header as one
// text from the job settings and writes it in one piece: the universal exit
// language, the JOB line, one SET line per job feature the settings ask for
// and the ENTER LANGUAGE line that hands the printer to the back end's
// language. At document end it writes the EOJ line and a closing universal
// exit language; a job abort returns it to idle. Every other command passes
// it untouched. No other part of the system writes PJL SET lines.
//
// Settings come from the job sub-state (246) by attribute ID; the printer
// language name (373) comes from the stage's state. The job name is the
// document name as MakePjlJobName makes it (quotes and control bytes replaced,
// 80 characters kept), the same rule as a job channel's own JOB line. Other
// quoted values that could end their quotes or their line (a double quote or
// a control byte other than TAB) are never written: see PjlStringPasses.
//
// Persisted form after the composite: version word 1, the collected-media
// state (pointer form) and the job name.
#pragma once

#include <cstdint>
#include <span>

#include "device/GPeripheralComposite.h"
#include "foundation/GCountedPtr.h"
#include "rw/RWCString.h"

class GCommandBase;
class GState;

class GPJL : public GPeripheralComposite {
  G_DECLARE_COLLECTABLE(GPJL)

 public:
  static constexpr RWClassID kClassId = ClassId::GPJL;
  static constexpr int32_t kVersion = 1;
  // The status of a document start that finds no usable output channel.

  // Empty collected media and job name; an empty 244, 256 and 246 sub-state
  // in both the default state and the state.
  GPJL();
  GPJL(const RWCString& name, GState* state, GConfiguration* configuration,
       const int32_t& attributeId, int32_t addOnListId, int32_t addOnKind, int32_t addOnMode);
  GPJL(const GPJL& other);
  GPJL& operator=(const GPJL& other);
  ~GPJL() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GPeripheralComposite::restoreGuts;
  using GPeripheralComposite::saveGuts;
  // True for 769 and the composite's IDs.
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;

  // Document start, document end and job abort are played on the stage
  // (unless attribute 579 is 0, which switches the stage off); a nonzero
  // status comes back as a GErrorCommand in the command's place. Every other
  // command is returned unchanged.
  GCommandBase* ProcessCommand(GCommandBase* command) override;
  // Rebuilds the combined configuration, then the state and default state
  // merged from the stage's own and each child's, hands them to the
  // children and tells the listeners.
  void ConfigurationChanged(GPeripheralBase* source) override;

  int16_t PlayDocumentStart(GDocumentStart* command) override;
  int16_t PlayDocumentEnd(GDocumentEnd* command) override;
  int16_t PlayJobAbort(GJobAbort* command) override;

  // Settings reach the stage through its state; applied ones change nothing.
  int16_t ApplyValue(GValueAttribute* attribute) override;
  int16_t ApplyString(GStringAttribute* attribute) override;
  int16_t ApplyEnum(GEnumAttribute* attribute) override;
  int16_t ApplyRange(GRangeAttribute* attribute) override;
  int16_t ApplyOcelinBackEnd(GOcelin* backEnd) override;
  int16_t ApplyPcl5eBackEnd(GPcl5e* backEnd) override;
  int16_t ApplyPostScriptBackEnd(GPostScript* backEnd) override;
  // Keeps a copy of the media attribute in the collected media.
  int16_t ApplyMedia(GMedia* attribute) override;

  const RWCString& GetJobName() const { return jobName_; }
  GState* GetCollectedMedia() const;

  // True when `text` may stand between the double quotes of a PJL value:
  // every byte is TAB or at least 0x20 (bytes from 0x80 pass), none is a
  // double quote. The empty string passes.
  static bool PjlStringPasses(const RWCString& text);

  // One row of the header's settings: the job setting it reads, the PJL
  // variable it is there for (null for a setting that holds PJL text of its
  // own) and the writer of its SET lines, which writes nothing when the job
  // does not hold the setting or for values the variable has no word for.
  // The header carries the rows' lines in this order.
  struct SettingRow {
    int32_t settingId;
    const char* variable;
    void (*append)(GPJL& stage, RWCString& header, GState* job);
  };
  static std::span<const SettingRow> SettingRows();

 private:
  friend struct GPjlSettingWriters;

  // Builds the header text after the JOB line: every row of SettingRows.
  void AppendSettings(RWCString& header, GState* job);
  void AppendOutputBin(RWCString& header, int16_t bin, GConfiguration* configuration);
  void AppendPaper(RWCString& header, GAttributeBase* paper);
  void AppendRetention(RWCString& header, GState* job, int16_t mode);
  void AppendResolution(RWCString& header, GState* job, GConfiguration* configuration);
  // Opens or takes the document's channel (step 1 and 2 of the header).
  int16_t AttachChannel(GDocumentStart* command);
  // Writes UEL, the EOJ line with the job name and UEL to the channel.
  int16_t WriteEndOfJob();

  GCountedPtr collectedMedia_;
  RWCString jobName_;
};
