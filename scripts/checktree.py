"""What the tree checks (check-layers.py, check-ids.py) share: how one runs
from the command line and reports."""
import os
import sys


def run_check(name, check, summary):
    """Runs `check` on the project root (the first argument, else the folder
    above scripts/), prints each problem it answers and, when there are any,
    "<name>: <count> <summary>" on standard error; answers the exit status."""
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = check(os.path.abspath(root))
    for problem in problems:
        print(problem)
    if problems:
        print(f"{name}: {len(problems)} {summary}", file=sys.stderr)
        return 1
    return 0
