#include "ui/winnt40/UIPrintQuery.h"

BOOL QueryPrintExOf(GPrinterUIDriverNT40&, DEVQUERYPRINT_INFO*) { return FALSE; }
