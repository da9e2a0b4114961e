// The strings of the resource module, for the operations of the driver
// object that answer the spooler with text or add forms by name.
#pragma once

#include <cstdint>
#include <string>

class GPrinterUIDriverNT40;

// The resource module's bare file name, from the configuration string that
// names it; empty when the configuration names none.
std::string ResourceModuleName(GPrinterUIDriverNT40& driver);

// String `id` of the resource module; false (text unchanged) when the module
// or the string cannot be loaded.
bool LoadResourceString(GPrinterUIDriverNT40& driver, uint32_t id, std::u16string* text);
