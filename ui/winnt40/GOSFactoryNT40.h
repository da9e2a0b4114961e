// GOSFactoryNT40: the services object of the driver's user interface. It is
// the user-mode services object (GOSFactoryUser: private temporary files,
// recursive per-thread locks, printer data through the spooler) that also
// makes the printers' UI driver objects.
#pragma once

#include "assembly/GOSFactoryUser.h"

class GOSFactoryNT40 : public GOSFactoryUser {
 public:
  GOSFactoryNT40();
  ~GOSFactoryNT40() override;

  // A new GPrinterUIDriverNT40 from the identifier's handle and three names;
  // null for an identifier of another kind or when memory runs out.
  GDriverContextBase* CreateUIDriver(const GPrinterQueueBase& identifier) override;
};

// Installs a GOSFactoryNT40 with its services lock when no services object
// is installed; the installed object either way.
GOSFactory* InstallOSFactoryNT40();
