// The watermark a job asks for on the command line, put into the printer's
// settings as the driver's user interface reads them: a definition in the
// printer's watermark definitions (stored in printer data) and the choice of
// it in the job options (carried in the DEVMODE).
#pragma once

#include <string>

class GAttributeBase;
struct GPrintOptions;

// The name the host gives its watermark definition.
inline constexpr char kHostWatermarkName[] = "zrprint";
// How the host's watermark looks: its size, its angle mode (up the page's
// diagonal) and a mid grey.
inline constexpr int16_t kHostWatermarkPoints = 72;
inline constexpr int16_t kHostWatermarkAngleMode = 1;
inline constexpr int16_t kHostWatermarkLevel = 160;

// Adds to `settings` (the printer's current settings) a definition of the
// options' watermark text in the font `face`, replacing an earlier one of the
// host's name, and chooses it for every page or, with
// options.watermarkFirstPage, the first page only. False when the settings
// lack the job options.
bool AddHostWatermark(GAttributeBase* settings, const GPrintOptions& options,
                      const std::string& face);
