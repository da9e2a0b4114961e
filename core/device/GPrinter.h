// GPrinter: the printer object of a device tree (attribute ID 76).
//
// The root composite of a device tree passes each command through its page
// filters and then to the printer. The printer is a peripheral composite
// whose configured children include two chains, found by attribute ID: the
// job-control chain (106, the PJL job-control layer) and the printer-language
// chain (101, the back end). It handles the job's output channel itself and
// drives both chains:
// - GDocumentStart: both chains begin the document (add-on proxies); the
//   printer takes the channel the command carries or opens one through the
//   port registry for the command's output name (then it owns it, stores it
//   in the command for the stages after it, and begins the job without the
//   channel's PJL bracket); then the job-control chain and the
//   printer-language chain each apply the state and process the command,
//   even when the printer failed (they receive the error command then).
// - GDocumentEnd, GPageEnd: with an attached state, the printer-language
//   chain and then the job-control chain apply it and process the command;
//   then the printer's own operation (a document end ends and deletes an
//   owned job channel; a page end fails with 1 unless the channel is inside
//   a job). A document end then ends the document on both chains (the
//   add-on proxies go).
// - GJobAbort: both chains process it (printer-language chain first); the
//   printer closes and deletes an owned channel; both chains end the
//   document.
// - Every other command (drawing, page start, pass-through, downloads) is
//   played straight on the printer-language chain's device operation, after
//   the chain applied the command's attached state; the job-control chain
//   sees none of them.
// A nonzero status from the printer's own operation or from playing wraps
// the command in a GErrorCommand carrying the status. The printer processes
// commands as the peripheral base does (merging the attached state into its
// own state, splitting composites); applying state is left to the chains.
// A chain that is missing is skipped.
//
// Shared states: on every configuration change the printer rebuilds its
// reported configuration (its own, then each configured child's), finds the
// chains again and makes one new current state and one new default state
// that merge its own and every child's; the printer and all its configured
// children then share these two, so what the printer merges from a command
// is what the chains apply.
//
// Children: only peripherals are taken (anything else is destroyed unless
// still shared). A printer-language back end (kind 765) gets its name as a
// GStringAttribute with ID 373 in its current state when added, and loses it
// when removed. A back end or job-control layer applied to the printer as an
// attribute replaces the chain with a copy of itself.
//
// Persisted form after the peripheral composite: version word 1, int32
// printer mode. The chain pointers are found again after restoring.
#pragma once

#include <cstdint>

#include "device/GAttributeIds.h"
#include "device/GPeripheralComposite.h"

class GPrinter : public GPeripheralComposite {
  G_DECLARE_COLLECTABLE(GPrinter)

 public:
  static constexpr RWClassID kClassId = ClassId::GPrinter;
  static constexpr int32_t kDefaultPrinterMode = 2;
  // Status of a document start without an output channel, and of a page end
  // outside a job.
  static constexpr int16_t kNotInJob = 1;

  // The composite's defaults, printer mode 2; then ConfigurationChanged.
  GPrinter();
  explicit GPrinter(const int32_t& attributeId);
  // Passes add-on list ID 0, kind 6 and mode 2 (no add-ons) to the
  // composite, printer mode 2; then ConfigurationChanged.
  GPrinter(const RWCString& name, GState* state, GConfiguration* configuration,
           const int32_t& attributeId);
  // The composite's copy and the printer mode; the chain pointers are the
  // source's until the next configuration change.
  GPrinter(const GPrinter& other);
  GPrinter& operator=(const GPrinter& other);
  ~GPrinter() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GPeripheralComposite::restoreGuts;
  using GPeripheralComposite::saveGuts;

  // True for 761, 770, 760, 753 and 751.
  int IsKindOf(RWClassID classId) const override;
  // Same class, the peripheral-base equality (children are not compared) and
  // equal printer modes.
  int IsSame(const GObjectBase& other) const override;

  // Peripherals only: a back end gets its name (ID 373) in its current
  // state, then the composite's AddChild (configured list, listener,
  // ConfigurationChanged).
  void AddChild(GObjectBase* child) override;
  // Peripherals only (else null); null when not configured. A back end loses
  // its name attribute (from its current state) first; then the composite's
  // removal. The caller owns the result.
  GObjectBase* RemoveChild(GObjectBase* child) override;
  GObjectBase* RemoveChildById(const int32_t& id) override;
  GObjectBase* RemoveChildByClassId(const RWClassID& classId) override;

  // The peripheral base's: merge the attached state, then PlayCommand.
  GCommandBase* ProcessCommand(GCommandBase* command) override;
  // Dispatch by command class; see the top of the file.
  GCommandBase* PlayCommand(GCommandBase* command) override;
  // Nothing: the chains apply the state the printer shares with them.
  void ApplyStateFor(const int32_t& attributeId) override;
  // Rebuilds the configuration, finds the chains, makes and shares the new
  // pair of states, then tells the listeners.
  void ConfigurationChanged(GPeripheralBase* source) override;

  // Deletes a channel owned from an earlier document; takes the command's
  // channel or opens one (601 when none can be had or it is not usable);
  // begins an owned job (its failing status is returned); enters the
  // document.
  int16_t PlayDocumentStart(GDocumentStart* command) override;
  // An owned channel ends its job and is deleted; a borrowed one is let go.
  // Idle afterwards. The end-job status, 0 when the channel was not owned.
  int16_t PlayDocumentEnd(GDocumentEnd* command) override;
  // 0 while the channel is inside a job; 1 when it is not or there is none.
  int16_t PlayPageEnd(GPageEnd* command) override;
  // Idle; an owned channel is closed and deleted (the close status), a
  // borrowed one let go (0).
  int16_t PlayJobAbort(GJobAbort* command) override;

  // Replace the printer-language chain (ID 101) or the job-control chain (ID
  // 106) with a copy of the given object. Return 0. Built with the back ends
  // (assembly/GPrinterBackEnds.cpp).
  int16_t ApplyOcelinBackEnd(GOcelin* backEnd) override;
  int16_t ApplyPcl5eBackEnd(GPcl5e* backEnd) override;
  int16_t ApplyPostScriptBackEnd(GPostScript* backEnd) override;
  int16_t ApplyJobControlLayer(GPJL* jobControl) override;

  // Printer mode == 1.
  virtual int IsPrinterModeOne();

  int32_t GetPrinterMode() const { return printerMode_; }
  void SetPrinterMode(int32_t mode) { printerMode_ = mode; }
  // Looks up the configured children with IDs 106 and 101 again.
  void FindChains();
  // The chains (not owned; null when missing).
  GPeripheralBase* GetJobControlChain() const { return jobControlChain_; }
  GPeripheralBase* GetPrinterLanguageChain() const { return printerLanguageChain_; }

 private:
  // The chain replacement: `replacement` is a new copy the printer adds.
  void ReplaceChain(int32_t chainId, GPeripheralBase* replacement);
  // Removes the name attribute from a back end's current state.
  static void ForgetBackEndName(GObjectBase* child);
  // Rebuilds the reported configuration: own, then each configured child's.
  void RebuildConfiguration();
  void ShareStates();

  int32_t printerMode_ = kDefaultPrinterMode;
  GPeripheralBase* jobControlChain_ = nullptr;
  GPeripheralBase* printerLanguageChain_ = nullptr;
};
