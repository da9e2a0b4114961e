/*
 * Passes a job's bytes straight to the spooler and reduces the outcome to a status and a count of
 * bytes taken. Nothing is buffered or retried here, so a caller has to look at both results of
 * each write.
 */
#include "winnt/GSpoolerChannelNT.h"

#include "ddi/DdiPrinter.h"
#include "foundation/GStatusCodes.h"

GSpoolerChannelNT::GSpoolerChannelNT(void* printer, const RWWString& portName)
    : GJobChannel(portName), printer_(printer) {}

GSpoolerChannelNT::~GSpoolerChannelNT() = default;

int16_t GSpoolerChannelNT::Write(const char* data, int32_t length, int32_t& written) {
  written = 0;
  if (printer_ == nullptr || length < 0 || (data == nullptr && length != 0)) return Status::kFailed;
  DWORD count = 0;
  const BOOL result = EngWritePrinter(static_cast<HANDLE>(printer_), const_cast<char*>(data),
                                      static_cast<DWORD>(length), &count);
  // A spooler that claims more than it was given is not believed.
  written = count <= static_cast<DWORD>(length) ? static_cast<int32_t>(count) : length;
  // Success needs both TRUE and the exact count. If the spooler claims 12 bytes of 10, written is
  // 10 but the answer is still kShortWrite.
  return result == TRUE && count == static_cast<DWORD>(length) ? Status::kSuccess
                                                               : Status::kShortWrite;
}

int32_t GSpoolerChannelNT::IsUsable() {
  return GetState() == kIdle || GetState() == kInJob ? 1 : 0;
}
