#!/usr/bin/env python3
"""Fails when a source file includes a header from a higher layer.

The layers, lowest first: inside platform, rw, win32, ddi, kernel and winui;
then foundation, device, graphics and driver, filters, fonts, pdl, assembly
(the top of core), gfx and ui, the UI extension uiext (which includes
the interface of zrui), tools. Every quoted include names its layer by
its first folder ("device/GState.h", "rw/RWFile.h", "winnt/GNTPrinterDevice.h");
tests, benchmarks and fuzz targets sit above everything and are not checked.
An include that resolves to no header, or to a header in a higher layer than
the including file, is reported as

    core/device/GFoo.cpp:12: includes "pdl/GBar.h" (pdl is above device)

unless the pair stands in ALLOWED below, which holds the upward edges the
design needs and says why. The operating system's own headers
(PLATFORM_ONLY below) are the platform stand-ins' alone; above them one is
reported as

    tools/zrfoo/GFoo.cpp:3: includes <unistd.h> (only platform may)

Usage: check-layers.py [ROOT]   (ROOT defaults to the project root)
"""
import os
import re
import sys

from checktree import run_check

# Include roots: the first folder of an include is looked up under each.
ROOTS = ["platform", "core", "gfx", "tools"]
# Layers whose files are included from the project root ("ui/...").
TOP_LAYERS = ["ui", "uiext"]

# Rank of each layer; equal ranks may include each other. The platform
# stand-ins are layers of their own, in the order they are built on each
# other: the object library, the user-mode services, the graphics engine, the
# kernel runtime over it, and the windows and dialogs.
RANK = {
    "rw": 0,
    "win32": 1,
    "ddi": 2,
    "kernel": 3,
    "winui": 4,
    "foundation": 10,
    "device": 11,
    "graphics": 12,
    "driver": 12,
    "filters": 13,
    "fonts": 14,
    "pdl": 15,
    "assembly": 16,
    "gfx": 17,
    "ui": 17,
    "uiext": 18,
    "tools": 19,
}

# (including file, included header): the upward edges the design needs.
ALLOWED = {
    # Peripherals process commands: a command plays itself on a peripheral by
    # calling the device operation of its class, and the peripheral chain
    # hands each command on, wrapping the one that failed. Nothing else of
    # device reaches up: the printer-language base, which plays attributes
    # and raster graphics too, is pdl's (pdl/GPdlDeviceBase.h), and device
    # holds only the interface the device model calls (device/GPdlDevice.h).
    ("core/device/GPeripheralBase.cpp", "graphics/GCommandBase.h"),
    ("core/device/GPeripheralBase.cpp", "graphics/GControlCommands.h"),
    ("core/device/GPeripheralComposite.cpp", "graphics/GCommandBase.h"),
    ("core/device/GPeripheralProxy.cpp", "graphics/GCommandBase.h"),
    ("core/device/GPrinter.cpp", "graphics/GCommandBase.h"),
    ("core/device/GPrinter.cpp", "graphics/GControlCommands.h"),
    ("core/device/GPrinter.cpp", "graphics/GDocumentCommandBase.h"),
    ("core/device/GPrinter.cpp", "graphics/GPageCommandBase.h"),
}

# The operating system's headers: everything above the platform stand-ins
# reaches the system through their services.
PLATFORM_ONLY = {
    "arpa/inet.h", "dirent.h", "dlfcn.h", "fcntl.h", "malloc.h", "poll.h", "pthread.h",
    "signal.h", "spawn.h", "sys/file.h", "sys/mman.h", "sys/random.h", "sys/socket.h",
    "sys/stat.h", "sys/wait.h", "unistd.h",
}


def layer_of(path):
    """The layer of a file given relative to the project root, or None."""
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return parts[1]
    if parts[0] == "core" and len(parts) > 2:
        return parts[1]
    if parts[0] in ("gfx", "tools", "ui", "uiext"):
        return parts[0]
    return None


INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]+"([^"]+)"', re.M)
SYSTEM_INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]+<([^>]+)>', re.M)


def check(root):
    problems = []
    for top in ROOTS + TOP_LAYERS:
        for folder, subfolders, files in os.walk(os.path.join(root, top)):
            subfolders.sort()
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                full = os.path.join(folder, name)
                path = os.path.relpath(full, root).replace(os.sep, "/")
                own = layer_of(path)
                if own not in RANK:
                    problems.append(f"{path}: in no layer")
                    continue
                text = open(full, encoding="utf-8").read()
                if not path.startswith("platform/"):
                    for match in SYSTEM_INCLUDE.finditer(text):
                        if match.group(1) in PLATFORM_ONLY:
                            line = text.count("\n", 0, match.start()) + 1
                            problems.append(f"{path}:{line}: includes <{match.group(1)}> "
                                            "(only platform may)")
                for match in INCLUDE.finditer(text):
                    included = match.group(1)
                    line = text.count("\n", 0, match.start()) + 1
                    target = next((f"{r}/{included}" for r in ROOTS
                                   if os.path.isfile(os.path.join(root, r, included))), None)
                    if (target is None and included.split("/")[0] in TOP_LAYERS
                            and os.path.isfile(os.path.join(root, included))):
                        target = included
                    if target is None:
                        problems.append(f'{path}:{line}: includes "{included}", '
                                        f"which is under no include root")
                        continue
                    theirs = layer_of(target)
                    if RANK.get(theirs, -1) > RANK[own] and (path, included) not in ALLOWED:
                        problems.append(f'{path}:{line}: includes "{included}" '
                                        f"({theirs} is above {own})")
    return problems


def main():
    return run_check("check-layers", check,
                     "include(s) break the layering; see the layers in README.md")


if __name__ == "__main__":
    sys.exit(main())
