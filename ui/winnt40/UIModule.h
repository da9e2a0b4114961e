// What zrui keeps for the whole process between its attach and detach: its
// own module handle and the driver server the entry points use.
#pragma once

#include "win32/WinLoader.h"

class GDriverServer;

// zrui's module handle from process attach to detach, else null.
HMODULE GetUIModuleInstance();
// The driver server fetched at process attach, else null.
GDriverServer* GetUIModuleDriverServer();
