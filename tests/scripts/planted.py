"""What the tests of the tree checks share: a small tree planted in a
temporary folder, a check run on it, and a failure that says which case."""
import os
import subprocess
import sys
import tempfile


def run(script, root):
    """Runs the check `script` on `root`: its exit status and output."""
    result = subprocess.run([sys.executable, script, root], capture_output=True, text=True)
    return result.returncode, result.stdout


def plant(files):
    """A new folder holding `files` (path under the folder: text)."""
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


def check(script, files, reported, message, only_reported=False):
    """Plants `files` and runs `script` on them: it passes silently when
    `reported` is empty, else fails naming each line of `reported` (and,
    with `only_reported`, nothing else)."""
    code, out = run(script, plant(files))
    if not reported:
        expect(code == 0 and out == "", f"{message} (got {code}: {out!r})")
        return
    expect(code == 1, f"{message}: the check fails (got {code})")
    for line in reported:
        expect(line in out, f"{message}: {line!r} is reported in {out!r}")
    if only_reported:
        expect(len(out.splitlines()) == len(reported), f"{message}: only those in {out!r}")
