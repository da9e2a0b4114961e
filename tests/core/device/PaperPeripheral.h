// A recording peripheral that also takes media and trays, for the paper-
// handling tests.
#pragma once

#include "device/GMedia.h"
#include "device/GTray.h"
#include "tests/core/device/RecordingPeripheral.h"

class PaperPeripheral : public RecordingPeripheral {
 public:
  int16_t ApplyMedia(GMedia* a) override { return Note("Media", a); }
  int16_t ApplyTray(GTray* a) override { return Note("Tray", a); }

 private:
  int16_t Note(const char* operation, GAttributeBase* attribute) {
    calls.push_back({operation, attribute->GetId()});
    const auto found = statusById.find(attribute->GetId());
    return found == statusById.end() ? int16_t{0} : found->second;
  }
};
