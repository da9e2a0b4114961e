// GUIDriverContext: the driver context of the user interface, the part of
// the UI driver object that the driver server hands out.
//
// It has no graphics device (GetDevice answers null) and is its own UI driver
// context; ReleaseJobResources has nothing to free. The UI driver object
// derives from it and supplies the rest.
#pragma once

#include "device/GDriverContextBase.h"
#include "rw/RWCString.h"

class GUIDriverContext : public virtual GDriverContextBase {
 public:
  GUIDriverContext();
  ~GUIDriverContext() override;

  GCommandRecorder* GetDevice() override;
  GUIDriverContext* GetUIDriverContext() override;
  void ResetCachedState(const GPrinterQueueBase& identifier) override;
  void ReleaseJobResources() override;

  // 1 when `text` holds a character the printer's language reserves for its
  // own commands (asked of the printer-language back end); 0 without a back
  // end.
  int HasReservedCharacter(const RWCString& text);
};
