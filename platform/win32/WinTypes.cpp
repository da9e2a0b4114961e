// Keeps the library non-empty until its first service lands.
#include "win32/WinTypes.h"
