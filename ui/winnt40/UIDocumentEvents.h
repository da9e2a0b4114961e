// The document events a device context sends through DrvDocumentEvent, and
// the table of open device contexts that keeps their driver objects.
#pragma once

#include "win32/WinDriverUI.h"

class GPrinterUIDriverNT40;

// What a driver object keeps for the document events of its device context.
class GDocumentEventState {
 public:
  GDocumentEventState();
  ~GDocumentEventState();
};

// Builds the table of device contexts at process attach; FALSE when it
// cannot be made.
BOOL StartDocumentEvents();
// Takes the table down at process detach (its entries' objects are dropped
// without being released).
void EndDocumentEvents();

// The body of DrvDocumentEvent: finds or acquires the driver object of the
// printer handle and hands it the event. DOCUMENTEVENT_FAILURE when there is
// no object.
int RunDocumentEvent(HANDLE printer, HDC dc, int escape, ULONG inSize, void* input, ULONG outSize,
                     void* output);

// The driver object's DocumentEvent.
int DocumentEventOf(GPrinterUIDriverNT40& driver, HANDLE printer, HDC dc, int escape, ULONG inSize,
                    void* input, ULONG outSize, void* output);
