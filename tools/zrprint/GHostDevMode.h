// The driver's own DEVMODE record for a job, built on the user's side the
// way the driver's user interface builds it: a driver object of the printer
// (its model file read through a driver server) takes the printer's
// defaults, stores the device-wide settings in the printer's data, and
// merges the options' public fields; the record (public part, private part
// and the packed settings) is what the host stores as the printer's default
// DEVMODE and hands to DrvEnablePDEV.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zrprint/GPrintOptions.h"

// `printer` is an open spooler handle of the printer `printerName` (driver
// name = model, port `portName`); `modelFile` the model's built file. With a
// watermark in the options, its definition (in the font family
// `watermarkFace`) goes into the printer's data and its choice into the
// record. The record, or empty and a one-line message when the model cannot
// be loaded or the record not made.
std::vector<uint8_t> BuildDriverDevMode(const GPrintOptions& options, void* printer,
                                        const std::u16string& printerName,
                                        const std::u16string& portName,
                                        const std::string& modelFile,
                                        const std::string& watermarkFace, std::string* error);

// Whether the packed settings of the driver's own `record` (its used length
// of them, none counting as whole) restore as the driver restores them.
bool DevModeSettingsRestore(const std::vector<uint8_t>& record);
