#include "ui/winnt40/UIDocumentEvents.h"

GDocumentEventState::GDocumentEventState() = default;
GDocumentEventState::~GDocumentEventState() = default;

BOOL StartDocumentEvents() { return TRUE; }

void EndDocumentEvents() {}

int RunDocumentEvent(HANDLE, HDC, int, ULONG, void*, ULONG, void*) { return DOCUMENTEVENT_FAILURE; }

int DocumentEventOf(GPrinterUIDriverNT40&, HANDLE, HDC, int, ULONG, void*, ULONG, void*) {
  return DOCUMENTEVENT_FAILURE;
}
