#!/usr/bin/env python3
"""Checks that the class library's test sources compiled once for both test
programs (zrcore_test_objects) read the same text in the kernel build.

For each such source the compile command of zrcore_test_objects and the
command zrcore_kernel_tests uses for its own sources (with this source put in)
are run as preprocessors; a source whose two outputs differ would give the
kernel program an object compiled for the other build. It is named, with the
list to add it to.

Usage: kernel_shared_tests_check.py BUILD_DIR
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

SHARED = "/zrcore_test_objects.dir/"
KERNEL = "/zrcore_kernel_tests.dir/"


def preprocessor(command, source):
    """The compile command as a preprocessor of `source` to standard output."""
    args = shlex.split(command)
    out = []
    skip = 0
    for index, arg in enumerate(args):
        if skip:
            skip -= 1
            continue
        # Each program's precompiled headers (the same framework and standard
        # headers, which the kernel build does not change) are left out: a
        # preprocessor names the program's own file for them. gcc is given
        # them with -include, clang with -Xclang pairs.
        if arg in ("-o", "-MF", "-MT", "-MQ", "-include"):
            skip = 1
            continue
        following = args[index + 1] if index + 1 < len(args) else ""
        if arg == "-Xclang" and following in ("-include", "-include-pch"):
            skip = 3  # the option and "-Xclang FILE"
            continue
        if arg in ("-c", "-MD", "-MMD", "-Winvalid-pch") or arg.endswith((".cpp", ".cc", ".cxx")):
            continue
        out.append(arg)
    return out + ["-E", "-P", source]


def text_of(args, directory):
    result = subprocess.run(args, cwd=directory, capture_output=True)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(args)} failed:\n{result.stderr.decode(errors='replace')}")
    return result.stdout


def main():
    build = sys.argv[1]
    with open(os.path.join(build, "compile_commands.json")) as file:
        entries = json.load(file)
    # The commands that precompile the headers are not sources of the program.
    entries = [e for e in entries if not e["file"].endswith("cmake_pch.hxx.cxx")]
    shared = [e for e in entries if SHARED in e.get("output", e["command"])]
    kernel = next((e for e in entries if KERNEL in e.get("output", e["command"])), None)
    if not shared or kernel is None:
        print("kernel-shared-tests: no commands for zrcore_test_objects or zrcore_kernel_tests")
        return 1

    def check(entry):
        source = entry["file"]
        user = text_of(preprocessor(entry["command"], source), entry["directory"])
        kern = text_of(preprocessor(kernel["command"], source), kernel["directory"])
        return source, user == kern

    differing = []
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        for source, same in pool.map(check, shared):
            if not same:
                differing.append(source)
    for source in sorted(differing):
        # A unity build's batch names the sources it holds: one of them is
        # the one to list.
        held = ""
        if source.endswith(".cxx"):
            with open(source) as batch:
                held = " (one of " + ", ".join(re.findall(r'#include "([^"]+)"', batch.read())) + ")"
        print(f"{source}{held}: reads different text in the kernel build; "
              "add it to ZR_KERNEL_DEPENDENT_TEST_SOURCES in tests/CMakeLists.txt")
    print(f"kernel-shared-tests: {len(shared) - len(differing)} of {len(shared)} shared sources "
          "read the same text in both builds")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
