// The document events a device context sends through DrvDocumentEvent, and
// the table of open device contexts that keeps their driver objects.
//
// A device context holds its printer's driver object from CREATEDCPRE to
// DELETEDC: the table maps the printer handle of each open device context to
// the driver server's handle of its object, and while any is open zrui holds
// an extra load of itself, so that it stays loaded for the device contexts
// even when the spooler lets go of it. The table is touched only under its
// lock, which is never held around a call into the driver object or the
// driver server.
#pragma once

#include <cstdint>

#include "ui/winnt40/GJobNotifier.h"
#include "ui/winnt40/GWatermarkPrinter.h"
#include "win32/WinDriverUI.h"

class GPrinterUIDriverNT40;

// What a driver object keeps for the document events of its device context:
// the plug-in of the running job, the pages started since STARTDOCPOST and
// the watermark.
class GDocumentEventState {
 public:
  GDocumentEventState();
  ~GDocumentEventState();

  GJobNotifier& Notifier() { return notifier_; }
  GWatermarkPrinter& Watermark() { return watermark_; }
  int32_t GetPageCount() const { return pageCount_; }
  void SetPageCount(int32_t count) { pageCount_ = count; }

 private:
  GJobNotifier notifier_;
  GWatermarkPrinter watermark_;
  int32_t pageCount_ = 0;
};

// Builds the table of device contexts and its lock at process attach; FALSE
// when the table cannot be made.
BOOL StartDocumentEvents();
// Takes the table down at process detach: its entries' objects are dropped
// without being released, and the extra load of zrui is forgotten.
void EndDocumentEvents();

// The body of DrvDocumentEvent. CREATEDCPRE acquires the printer's driver
// object and enters it in the table; every other event finds it there
// (DOCUMENTEVENT_FAILURE when the printer handle saw no CREATEDCPRE).
// DELETEDC, and a CREATEDCPRE the object does not support (0), remove the
// entry and release the object, whatever the object answered, also when
// it throws (the throw goes on to the caller).
int RunDocumentEvent(HANDLE printer, HDC dc, int escape, ULONG inSize, void* input, ULONG outSize,
                     void* output);

// The number of open device contexts and whether zrui holds its extra load,
// for the tests.
uint32_t OpenDeviceContextCount();
bool HoldsSelfReference();

// The driver object's DocumentEvent.
int DocumentEventOf(GPrinterUIDriverNT40& driver, HANDLE printer, HDC dc, int escape, ULONG inSize,
                    void* input, ULONG outSize, void* output);
