// Helpers of GOSFactoryNT: the time shift, and the makers of the objects
// whose classes live elsewhere in the driver (devices, the font object
// registry, the glyph renderer and the font metrics).
#pragma once

#include "device/GOSFactory.h"

class GBitmapGlyphCache;
class GCommandRecorder;
class GDriverContextBase;
class GFontMetricsBase;
class GFontObjectRegistry;
class GPrinterQueueBase;

namespace GOSFactoryNTPriv {

// `time` less `bias` minutes. Hours and minutes wrap within the day; when
// the shift crosses midnight the date (year, month, day) and the weekday
// move by the days crossed. A record whose month or day is out of range keeps
// its date and weekday.
GTimeRecord ShiftTime(const GTimeRecord& time, int16_t bias);

// Each answers a new object (null when memory runs out).
GDriverContextBase* NewSpooledDevice(const GPrinterQueueBase& identifier);
GDriverContextBase* NewErrorDevice(GDriverContextBase* device);
GFontObjectRegistry* NewFontObjectRegistry(GCommandRecorder* owner);
GBitmapGlyphCache* NewBitmapFontManager();
GFontMetricsBase* NewFontMetrics();
// The printer-data file name the engine gives the device; empty when
// `device` is not a printer device.
RWWString PrinterDataFileName(GCommandRecorder* device);

}  // namespace GOSFactoryNTPriv
