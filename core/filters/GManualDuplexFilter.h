// GManualDuplexFilter: prints a two-sided job on a printer that cannot turn
// the paper itself, or when the job asks for it. It switches the job's duplex
// setting off, spools every page (GSpoolingFilter) and at the document end
// sends two jobs in one: the odd pages in ascending order, then, after a
// second document start, the even pages in descending order, so that the
// user can put the printed stack back into a tray. The printer shows the
// user what to do (kOperatorMessage) when the second job starts.
//
// Enabled at document start when the job asks for duplex (kDuplex nonzero)
// and either the device cannot duplex (device configuration AttributeId::kDuplexUnit 0)
// or the job asks for manual duplex (AttributeId::kManualDuplex nonzero). The pages of one
// parity are fed from the turn tray (the configured tray, else the first
// page's paper source) and, for short-edge binding, turned by 180 degrees.
//
// Persisted form after the peripheral level: version word 1, the configured
// tray (int16). A restored or copied filter starts without a job.
#pragma once

#include <cstdint>

#include "filters/GSpoolingFilter.h"

class GManualDuplexFilter : public GSpoolingFilter {
  G_DECLARE_COLLECTABLE(GManualDuplexFilter)

 public:
  static constexpr RWClassID kClassId = ClassId::GManualDuplexFilter;
  static constexpr const char* kOperatorMessage = "TURN STACK, PRESS GO";

  GManualDuplexFilter() : GManualDuplexFilter(0, 0) {}
  GManualDuplexFilter(const int16_t& tray, const int32_t& attributeId);
  GManualDuplexFilter(const GManualDuplexFilter& other);
  GManualDuplexFilter& operator=(const GManualDuplexFilter& other);
  ~GManualDuplexFilter() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GSpoolingFilter::restoreGuts;
  using GSpoolingFilter::saveGuts;
  // True for 1110, 760, 753 and 751.
  int IsKindOf(RWClassID classId) const override;
  // The peripheral rule and the same configured tray.
  int IsSame(const GObjectBase& other) const override;

  int16_t PlayDocumentStart(GDocumentStart* command) override;
  int16_t PlayPageStart(GPageStart* command) override;
  int16_t PlayPageEnd(GPageEnd* command) override;
  int16_t PlayDocumentEnd(GDocumentEnd* command) override;

  int16_t GetConfiguredTray() const { return configuredTray_; }
  int16_t GetTurnTray() const { return turnTray_; }
  int16_t GetDuplexMode() const { return duplexMode_; }
  int32_t GetParitySelector() const { return paritySelector_; }

 protected:
  void Discard() override;

 private:
  // The parity selector for the job's output bin and manual request.
  void ChooseParity();

  int16_t configuredTray_ = 0;
  GCountedPtr secondStart_;
  int16_t outputBin_ = 0;
  int16_t turnTray_ = 0;
  int16_t duplexMode_ = 0;
  int32_t manualRequest_ = 0;
  int32_t paritySelector_ = 0;
};
