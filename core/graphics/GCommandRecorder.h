// GCommandRecorder: turns the graphics engine's job, page and drawing calls
// into commands and plays them into the device tree of its printer.
//
// Only the operations that commands, command stages and page filters call are
// declared so far, as an abstract interface; the device that derives from the
// recorder supplies them. The rest of the recorder (job settings, document and
// page starts, paths and clipping, the command routine that turns a failure
// into a job abort) is built on this class later.
#pragma once

#include <cstdint>

class GFontDatabase;

class GCommandRecorder {
 public:
  GCommandRecorder() = default;
  GCommandRecorder(const GCommandRecorder&) = delete;
  GCommandRecorder& operator=(const GCommandRecorder&) = delete;
  virtual ~GCommandRecorder();

  // Plays `length` bytes of raw printer data for the back end of class ID
  // `kind` as a GPassThroughCommand over the caller's bytes (borrowed for the
  // call). `withBundle` nonzero attaches a graphic bundle marking the data;
  // `hold` nonzero tells the command stage not to flush for this command;
  // `direct` 0 on a PostScript back end plays the command without starting a
  // pending page. Returns the status of playing it (0 = success).
  virtual int16_t SendPassThrough(const uint8_t* data, uint16_t length, uint16_t kind,
                                  int32_t withBundle, int32_t hold, int32_t direct) = 0;
  // The nonzero 32-bit handle under which the driver server lists this
  // device, or 0 when it has none. Document starts persist it; the spooling
  // filters build their file names from it.
  virtual uint32_t GetDeviceHandle() = 0;
  // The recorder's per-job font database (it keeps it; null while it has
  // none).
  virtual GFontDatabase* GetFontDatabase() = 0;
};
