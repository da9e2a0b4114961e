// GSpoolerChannelNT: the job channel of the graphics driver. The job's bytes
// leave the driver here, handed to the spooler with EngWritePrinter on the
// printer's spooler handle. The kernel services object makes one for each
// document that is printed to a printer (GOSFactoryNT::CreateSpoolerChannel).
//
// Call order and states as for every GJobChannel; the job brackets are the
// base's. Write answers:
// - 0 when the spooler took every byte;
// - 1 (nothing written) when the channel has no printer handle, or for a
//   negative length or null data with a nonzero length;
// - Status::kShortWrite when the spooler refused the bytes or took fewer than asked
//   (the printer object and the device report it as a cancelled job).
// The channel keeps no count of its own: the count word stays 0.
#pragma once

#include <cstdint>

#include "foundation/GJobChannel.h"

class GSpoolerChannelNT : public GJobChannel {
 public:
  // `printer` is the spooler's handle (may be null); it is not closed here.
  GSpoolerChannelNT(void* printer, const RWWString& portName);
  ~GSpoolerChannelNT() override;

  int16_t Write(const char* data, int32_t length, int32_t& written) override;
  // 1 while the channel is idle or in a job, 0 once it is closed.
  int32_t IsUsable() override;

  void* GetPrinterHandle() const { return printer_; }

 private:
  void* printer_;
};
