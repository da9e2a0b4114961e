#!/usr/bin/env python3
"""Fails when a source file includes a header from a higher layer.

The layers, lowest first: platform, foundation, device, graphics and driver,
fonts, pdl, assembly (the top of core), gfx, tools. Every quoted include names
its layer by its first folder ("device/GState.h", "rw/RWFile.h",
"winnt/GNTPrinterDevice.h"); tests and benchmarks sit above everything and are
not checked. An include that resolves to no header, or to a header in a
higher layer than the including file, is reported as

    core/device/GFoo.cpp:12: includes "pdl/GBar.h" (pdl is above device)

unless the pair stands in ALLOWED below, which holds the upward edges the
design needs and says why.

Usage: check-layers.py [ROOT]   (ROOT defaults to the project root)
"""
import os
import re
import sys

# Include roots: the first folder of an include is looked up under each.
ROOTS = ["platform", "core", "gfx", "tools"]
# Layers whose files are included from the project root ("ui/...").
TOP_LAYERS = ["ui"]

# Rank of each layer; equal ranks may include each other.
RANK = {
    "platform": 0,
    "foundation": 1,
    "device": 2,
    "graphics": 3,
    "driver": 3,
    "fonts": 4,
    "pdl": 5,
    "assembly": 6,
    "gfx": 7,
    "ui": 7,
    "tools": 8,
}

# (including file, included header): the upward edges the design needs.
ALLOWED = {
    # Peripherals process commands: a command plays itself on a peripheral by
    # calling the device operation of its class, and the peripheral chain
    # hands each command on, wrapping the one that failed.
    ("core/device/GPeripheralBase.cpp", "graphics/GCommandBase.h"),
    ("core/device/GPeripheralBase.cpp", "graphics/GControlCommands.h"),
    ("core/device/GPeripheralComposite.cpp", "graphics/GCommandBase.h"),
    ("core/device/GPeripheralProxy.cpp", "graphics/GCommandBase.h"),
    ("core/device/GPrinter.cpp", "graphics/GCommandBase.h"),
    ("core/device/GPrinter.cpp", "graphics/GControlCommands.h"),
    ("core/device/GPrinter.cpp", "graphics/GDocumentCommandBase.h"),
    ("core/device/GPrinter.cpp", "graphics/GPageCommandBase.h"),
    ("core/device/GPdlDeviceBase.cpp", "graphics/GCommandBase.h"),
    ("core/device/GPdlDeviceBase.cpp", "graphics/GDocumentCommandBase.h"),
    # The page filters that place pages rewrite the commands they pass on
    # and ask the job's recorder to match media.
    ("core/device/GPageFilterTransform.cpp", "graphics/GCommandBase.h"),
    ("core/device/GPageFilterTransform.cpp", "graphics/GCommandComposite.h"),
    ("core/device/GPageFilterTransform.cpp", "graphics/GControlCommands.h"),
    ("core/device/GPageFilterTransform.cpp", "graphics/GGraphicBundle.h"),
    ("core/device/GNupFilter.cpp", "graphics/GBrush.h"),
    ("core/device/GNupFilter.cpp", "graphics/GClipBase.h"),
    ("core/device/GNupFilter.cpp", "graphics/GColorPaint.h"),
    ("core/device/GNupFilter.cpp", "graphics/GCommandComposite.h"),
    ("core/device/GNupFilter.cpp", "graphics/GCommandRecorder.h"),
    ("core/device/GNupFilter.cpp", "graphics/GControlCommands.h"),
    ("core/device/GNupFilter.cpp", "graphics/GDocumentCommandBase.h"),
    ("core/device/GNupFilter.cpp", "graphics/GFillMode.h"),
    ("core/device/GNupFilter.cpp", "graphics/GGraphicBundle.h"),
    ("core/device/GNupFilter.cpp", "graphics/GPageCommandBase.h"),
    ("core/device/GNupFilter.cpp", "graphics/GPen.h"),
    ("core/device/GNupFilter.cpp", "graphics/GPointListGraphicBase.h"),
    ("core/device/GNupFilter.cpp", "graphics/GRasterOperation.h"),
    ("core/device/GScalePageFilter.cpp", "graphics/GCommandBase.h"),
    ("core/device/GFitToSizeFilter.cpp", "graphics/GCommandBase.h"),
    ("core/device/GEmulateMarginsFilter.cpp", "graphics/GCommandBase.h"),
    ("core/device/GEmulateMarginsFilter.cpp", "graphics/GCommandRecorder.h"),
    ("core/device/GEmulateMarginsFilter.cpp", "graphics/GDocumentCommandBase.h"),
    ("core/device/GChromaWiseFilter.cpp", "graphics/GColorMap.h"),
    ("core/device/GChromaWiseFilter.cpp", "graphics/GCommandBase.h"),
    ("core/device/GChromaWiseFilter.cpp", "graphics/GCommandRecorder.h"),
    ("core/device/GChromaWiseFilter.cpp", "graphics/GDocumentCommandBase.h"),
    ("core/device/GChromaWiseFilter.cpp", "graphics/GHalftone.h"),
    # Pass-through data is recorded as commands by the recorder.
    ("core/device/GPassThroughBuffer.cpp", "graphics/GCommandRecorder.h"),
    # The spooling page filters keep a job's pages as command composites on
    # disk, save the recorder's fonts beside them and hand the pages on.
    ("core/device/GSpoolingFilter.cpp", "graphics/GCommandComposite.h"),
    ("core/device/GSpoolingFilter.cpp", "graphics/GCommandCompositeOnDisk.h"),
    ("core/device/GSpoolingFilter.cpp", "graphics/GCommandRecorder.h"),
    ("core/device/GSpoolingFilter.cpp", "graphics/GControlCommands.h"),
    ("core/device/GSpoolingFilter.cpp", "graphics/GDocumentCommandBase.h"),
    ("core/device/GSpoolingFilter.cpp", "graphics/GGraphicBundle.h"),
    ("core/device/GSpoolingFilter.cpp", "graphics/GPageCommandBase.h"),
    ("core/device/GReverseFilter.cpp", "graphics/GDocumentCommandBase.h"),
    ("core/device/GBookletFilter.cpp", "graphics/GCommandComposite.h"),
    ("core/device/GBookletFilter.cpp", "graphics/GControlCommands.h"),
    ("core/device/GBookletFilter.cpp", "graphics/GDocumentCommandBase.h"),
    ("core/device/GBookletFilter.cpp", "graphics/GPageCommandBase.h"),
    # The watermark is made by the recorder's hooks.
    ("core/device/GWatermarkFilter.cpp", "graphics/GCommandComposite.h"),
    ("core/device/GWatermarkFilter.cpp", "graphics/GCommandRecorder.h"),
    ("core/device/GWatermarkFilter.cpp", "graphics/GDocumentCommandBase.h"),
    ("core/device/GManualDuplexFilter.cpp", "graphics/GCommandRecorder.h"),
    ("core/device/GManualDuplexFilter.cpp", "graphics/GDocumentCommandBase.h"),
    ("core/device/GManualDuplexFilter.cpp", "graphics/GPageCommandBase.h"),
    # The font-object registry keeps the drawing objects a font refers to.
    ("core/device/GFontObjectRegistry.cpp", "graphics/GBrush.h"),
    ("core/device/GFontObjectRegistry.cpp", "graphics/GFontBase.h"),
    ("core/device/GFontObjectRegistry.cpp", "graphics/GPen.h"),
}


def layer_of(path):
    """The layer of a file given relative to the project root, or None."""
    parts = path.split("/")
    if parts[0] == "platform":
        return "platform"
    if parts[0] == "core" and len(parts) > 2:
        return parts[1]
    if parts[0] in ("gfx", "tools", "ui"):
        return parts[0]
    return None


INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]+"([^"]+)"', re.M)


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
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = check(os.path.abspath(root))
    for problem in problems:
        print(problem)
    if problems:
        print(f"check-layers: {len(problems)} include(s) break the layering; "
              "see the layers in README.md", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
