#!/usr/bin/env python3
"""Checks the README's fuzz section against the build: the long-run command
it gives, configured as written into a folder of its own, must give its
build target every fuzz target the section names (each program and its seed
writer), and the section must name every fuzz program that tree has.

The command is configured, not built. Without clang on the path the
compiler settings in front of it are left out (the targets do not depend on
the compiler).

Usage: readme_fuzz_check.py [CMAKE]
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def fuzz_section(readme):
    start = readme.index("\n## Fuzz targets\n")
    end = readme.find("\n## ", start + 1)
    return readme[start:end if end >= 0 else len(readme)]


def listed_targets(section):
    """The target names the section gives, in backquotes, from the sentence
    that lists them to the one about their seeds."""
    start = section.index("one each for:")
    end = section.index("Each target makes", start)
    return set(re.findall(r"`([a-z]+)`", section[start:end]))


def long_run_commands(section):
    """The indented command block after "Long runs go in": each command as
    its words, continued lines joined."""
    block = section[section.index("Long runs go in"):]
    lines = []
    started = False
    for line in block.split("\n")[1:]:
        if line.startswith("    "):
            started = True
            lines.append(line.strip())
        elif started and line.strip():
            break
    commands = []
    text = "\n".join(lines).replace("\\\n", " ")
    for line in text.split("\n"):
        if line.strip():
            commands.append(shlex.split(line))
    return commands


def run(args, **kwargs):
    result = subprocess.run(args, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(args)} failed:\n{result.stdout}\n{result.stderr}")
    return result.stdout


def main():
    cmake = sys.argv[1] if len(sys.argv) > 1 else "cmake"
    ninja = shutil.which("ninja") or "ninja"
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as stream:
        section = fuzz_section(stream.read())
    names = listed_targets(section)
    commands = long_run_commands(section)
    failures = []

    configure = next(c for c in commands if "-S" in c and "-B" in c)
    build = next(c for c in commands if "--build" in c)
    target = build[build.index("--target") + 1]
    environment = dict(os.environ)
    while configure and re.match(r"^[A-Z_]+=", configure[0]):
        name, value = configure.pop(0).split("=", 1)
        if name in ("CC", "CXX") and shutil.which(value) is None:
            print(f"note: {value} is not installed; configuring with the default compiler")
            continue
        environment[name] = value
    if configure[0] == "cmake":
        configure[0] = cmake

    with tempfile.TemporaryDirectory(prefix="readme-fuzz-") as tree:
        configure[configure.index("-B") + 1] = tree
        run(configure, cwd=ROOT, env=environment)
        # What the build target stands for, through its phony aliases.
        inputs = set()
        pending = [target]
        seen = set()
        while pending:
            node = pending.pop()
            if node in seen:
                continue
            seen.add(node)
            answer = run([ninja, "-C", tree, "-t", "query", node])
            part = answer.split("  input:", 1)[1].split("  outputs:", 1)[0]
            for line in part.split("\n")[1:]:
                line = line.strip()
                if not line:
                    continue
                inputs.add(os.path.basename(line))
                if "/" in line and not line.startswith("bin/"):
                    pending.append(line)
        every = set()
        for line in run([ninja, "-C", tree, "-t", "targets", "all"]).split("\n"):
            found = re.match(r"^bin/zrfuzz_([a-z0-9]+):", line)
            if found:
                every.add(found.group(1))

    checks = 0
    for name in sorted(names):
        checks += 1
        missing = [p for p in (f"zrfuzz_{name}", f"zrfuzz-seeds-{name}") if p not in inputs]
        if missing:
            failures.append(f"the README names {name}, but its command's target {target} "
                            f"does not build {' or '.join(missing)}")
    for name in sorted(every):
        checks += 1
        if name not in names:
            failures.append(f"the tree has zrfuzz_{name}, which the README's list omits")
    for command in commands:
        if "run-fuzz.sh" in " ".join(command):
            checks += 1
            if command[-2] not in names:
                failures.append(f"the README runs {command[-2]}, which its list omits")

    for failure in failures:
        print(failure)
    print(f"{checks - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
