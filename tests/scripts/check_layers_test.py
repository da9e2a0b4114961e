#!/usr/bin/env python3
"""Runs scripts/check-layers.py on small planted trees: a downward include
passes, an upward one and one that resolves to no header fail with the place
named, and the project's own tree passes."""
import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "check-layers.py")


def run(root):
    result = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
    return result.returncode, result.stdout


def plant(files):
    root = tempfile.mkdtemp()
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as out:
            out.write(text)
    return root


def expect(condition, message):
    if not condition:
        print("FAILED: " + message)
        sys.exit(1)


base = {
    "platform/rw/RWFile.h": "#pragma once\n",
    "core/foundation/GBase.h": '#pragma once\n#include "rw/RWFile.h"\n',
    "core/device/GState.h": '#pragma once\n#include "foundation/GBase.h"\n',
}

code, out = run(plant(base))
expect(code == 0 and out == "", f"downward includes pass (got {code}: {out!r})")

upward = dict(base)
upward["core/foundation/GBase.cpp"] = '#include "foundation/GBase.h"\n\n#include "device/GState.h"\n'
code, out = run(plant(upward))
expect(code == 1, "an upward include fails")
expect('core/foundation/GBase.cpp:3: includes "device/GState.h" (device is above foundation)' in out,
       f"the upward include is named with its line: {out!r}")

unrooted = dict(base)
unrooted["core/device/GState.cpp"] = '#include "GState.h"\n'
code, out = run(plant(unrooted))
expect(code == 1 and 'core/device/GState.cpp:1: includes "GState.h"' in out,
       f"an include without its layer fails: {out!r}")

# The user interface includes its own files from the project root ("ui/...")
# and sits above core: core reaching into it fails.
ui = dict(base)
ui["ui/winnt40/GDriver.h"] = '#pragma once\n#include "device/GState.h"\n'
ui["ui/GLoader.cpp"] = '#include "ui/winnt40/GDriver.h"\n'
code, out = run(plant(ui))
expect(code == 0 and out == "", f"the user interface includes core and itself (got {code}: {out!r})")
ui["core/device/GState.cpp"] = '#include "device/GState.h"\n#include "ui/winnt40/GDriver.h"\n'
code, out = run(plant(ui))
expect(code == 1 and 'core/device/GState.cpp:2: includes "ui/winnt40/GDriver.h" (ui is above device)'
       in out, f"core including the user interface fails: {out!r}")

# The page filters sit above the graphics model: a filter includes it, and
# the graphics model including a filter fails.
filters = dict(base)
filters["core/graphics/GCommand.h"] = '#pragma once\n#include "device/GState.h"\n'
filters["core/filters/GNup.cpp"] = '#include "graphics/GCommand.h"\n'
code, out = run(plant(filters))
expect(code == 0 and out == "", f"a filter includes the graphics model (got {code}: {out!r})")
filters["core/graphics/GCommand.cpp"] = '#include "graphics/GCommand.h"\n#include "filters/GNup.h"\n'
filters["core/filters/GNup.h"] = "#pragma once\n"
code, out = run(plant(filters))
expect(code == 1 and 'core/graphics/GCommand.cpp:2: includes "filters/GNup.h" (filters is above graphics)'
       in out, f"the graphics model including a filter fails: {out!r}")

# Inside platform the stand-ins keep their order: the engine sees the
# user-mode services, not the other way round.
platform = dict(base)
platform["platform/win32/WinTypes.h"] = '#pragma once\n#include "rw/RWFile.h"\n'
platform["platform/ddi/DdiTypes.h"] = '#pragma once\n#include "win32/WinTypes.h"\n'
code, out = run(plant(platform))
expect(code == 0 and out == "", f"the engine includes the services (got {code}: {out!r})")
platform["platform/win32/WinGdi.h"] = '#pragma once\n#include "ddi/DdiTypes.h"\n'
code, out = run(plant(platform))
expect(code == 1 and 'platform/win32/WinGdi.h:2: includes "ddi/DdiTypes.h" (ddi is above win32)'
       in out, f"the services including the engine fails: {out!r}")
platform["platform/rw/RWFile.cpp"] = '#include "winui/WinWindows.h"\n'
platform["platform/winui/WinWindows.h"] = '#pragma once\n'
code, out = run(plant(platform))
expect('platform/rw/RWFile.cpp:1: includes "winui/WinWindows.h" (winui is above rw)' in out,
       f"the object library including the windows fails: {out!r}")

code, out = run(os.path.join(os.path.dirname(SCRIPT), ".."))
expect(code == 0, f"the project's tree keeps its layers:\n{out}")
print("check-layers: all cases passed")
