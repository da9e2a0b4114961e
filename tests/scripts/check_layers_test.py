#!/usr/bin/env python3
"""Runs scripts/check-layers.py on small planted trees: a downward include
passes, an upward one, one that resolves to no header and an operating-system
header above the stand-ins fail with the place named, and the project's own
tree passes."""
import os

import planted
from planted import expect, plant, run

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "check-layers.py")


def check(files, reported, message):
    """Plants `files` and runs the check: it passes silently when `reported`
    is empty, else fails naming each line of `reported`."""
    planted.check(SCRIPT, files, reported, message)


base = {
    "platform/rw/RWFile.h": "#pragma once\n",
    "core/foundation/GBase.h": '#pragma once\n#include "rw/RWFile.h"\n',
    "core/device/GState.h": '#pragma once\n#include "foundation/GBase.h"\n',
}

check(base, [], "downward includes pass")
check({**base, "core/foundation/GBase.cpp":
       '#include "foundation/GBase.h"\n\n#include "device/GState.h"\n'},
      ['core/foundation/GBase.cpp:3: includes "device/GState.h" (device is above foundation)'],
      "an upward include fails with its line")
check({**base, "core/device/GState.cpp": '#include "GState.h"\n'},
      ['core/device/GState.cpp:1: includes "GState.h"'], "an include without its layer fails")

# The user interface includes its own files from the project root ("ui/...")
# and sits above core: core reaching into it fails.
ui = {**base, "ui/winnt40/GDriver.h": '#pragma once\n#include "device/GState.h"\n',
      "ui/GLoader.cpp": '#include "ui/winnt40/GDriver.h"\n'}
check(ui, [], "the user interface includes core and itself")
check({**ui,
       "core/device/GState.cpp": '#include "device/GState.h"\n#include "ui/winnt40/GDriver.h"\n'},
      ['core/device/GState.cpp:2: includes "ui/winnt40/GDriver.h" (ui is above device)'],
      "core including the user interface fails")

# The page filters sit above the graphics model: a filter includes it, and
# the graphics model including a filter fails.
filters = {**base, "core/graphics/GCommand.h": '#pragma once\n#include "device/GState.h"\n',
           "core/filters/GNup.cpp": '#include "graphics/GCommand.h"\n'}
check(filters, [], "a filter includes the graphics model")
check({**filters,
       "core/graphics/GCommand.cpp": '#include "graphics/GCommand.h"\n#include "filters/GNup.h"\n',
       "core/filters/GNup.h": "#pragma once\n"},
      ['core/graphics/GCommand.cpp:2: includes "filters/GNup.h" (filters is above graphics)'],
      "the graphics model including a filter fails")

# Inside platform the stand-ins keep their order: the engine sees the
# user-mode services, not the other way round.
platform = {**base, "platform/win32/WinTypes.h": '#pragma once\n#include "rw/RWFile.h"\n',
            "platform/ddi/DdiTypes.h": '#pragma once\n#include "win32/WinTypes.h"\n'}
check(platform, [], "the engine includes the services")
platform["platform/win32/WinGdi.h"] = '#pragma once\n#include "ddi/DdiTypes.h"\n'
check(platform, ['platform/win32/WinGdi.h:2: includes "ddi/DdiTypes.h" (ddi is above win32)'],
      "the services including the engine fails")
platform["platform/rw/RWFile.cpp"] = '#include "winui/WinWindows.h"\n'
platform["platform/winui/WinWindows.h"] = '#pragma once\n'
check(platform, ['platform/rw/RWFile.cpp:1: includes "winui/WinWindows.h" (winui is above rw)'],
      "the object library including the windows fails")

# The operating system's headers are the stand-ins' alone: a tool that
# includes one fails, the C++ library's headers and the stand-ins' own
# system includes pass.
system = {**base, "platform/win32/WinFileLock.cpp": "#include <sys/file.h>\n#include <unistd.h>\n",
          "tools/zrx/GTool.cpp": "#include <cstdio>\n#include <string>\n"}
check(system, [], "the stand-ins include system headers")
check({**system, "tools/zrx/GTool.cpp": "#include <cstdio>\n#include <sys/socket.h>\n",
       "core/device/GState.cpp": '#include "device/GState.h"\n\n#include  <malloc.h>\n'},
      ["tools/zrx/GTool.cpp:2: includes <sys/socket.h> (only platform may)",
       "core/device/GState.cpp:3: includes <malloc.h> (only platform may)"],
      "a system header above the stand-ins fails")

code, out = run(SCRIPT, os.path.join(os.path.dirname(SCRIPT), ".."))
expect(code == 0, f"the project's tree keeps its layers:\n{out}")
print("check-layers: all cases passed")
