#!/usr/bin/env python3
"""Fails one allocation at a time over whole runs of zrprint, for runs by hand.

Runs the test program zrprint_failing (zrprint whose operator new and engine
heap fail the allocation numbered ZR_FAIL_ALLOCATION) once cleanly, then once
for every allocation of the run from --from to --to (every --step-th), each in
folders of its own, and judges each run by its bytes: it either printed the
very bytes of the clean run (exit 0), or ended with exit code 4 saying "out of
memory" on standard error and left nothing behind (no job file, no partial
file, no private folder in the temporary directory). Anything else (a wrong
job, another exit code, other words, a crash, a file left) is listed with the
allocation's number, so that it can be run again alone:

    ZR_FAIL_ALLOCATION=N build/test/bin/zrprint_failing -o job.pjl ARGS...

Usage:
    sweep-out-of-memory.py [--tool PATH] [--from N] [--to N] [--step N]
                           [--workers N] [--pages] -- ZRPRINT_ARGUMENTS...

--pages starts at the allocation the engine had counted when it made ready
for the job's pages (what the clean run reports) instead of --from. The
default tool is build/test/bin/zrprint_failing; exit status 0 when every run
passed, 1 otherwise.
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(tool, arguments, fail):
    """One run with allocation `fail` failing (0: none): (exit code, job
    bytes or None, standard error, what was left, total count, count before
    the pages)."""
    with tempfile.TemporaryDirectory() as top:
        out = os.path.join(top, "out")
        temporary = os.path.join(top, "tmp")
        settings = os.path.join(top, "settings")
        for folder in (out, temporary, settings):
            os.mkdir(folder)
        job = os.path.join(out, "job.out")
        count = os.path.join(top, "count")
        environment = dict(os.environ)
        environment.update({"TMPDIR": temporary, "ZR_SETTINGS_ROOT": settings,
                            "ZR_ALLOCATION_COUNT_FILE": count})
        environment["ASAN_OPTIONS"] = (environment.get("ASAN_OPTIONS", "") +
                                       ":detect_leaks=0").lstrip(":")
        if fail:
            environment["ZR_FAIL_ALLOCATION"] = str(fail)
        else:
            environment.pop("ZR_FAIL_ALLOCATION", None)
        process = subprocess.run([tool, "-q", "-o", job] + arguments, env=environment,
                                 capture_output=True, cwd=ROOT)
        data = None
        if os.path.exists(job):
            with open(job, "rb") as f:
                data = f.read()
            os.remove(job)
        left = sorted(os.listdir(out)) + sorted(os.listdir(temporary))
        total, before = 0, 0
        if os.path.exists(count):
            with open(count) as f:
                numbers = f.read().split()
            total = int(numbers[0])
            before = int(numbers[1]) if len(numbers) > 1 else 0
        return (process.returncode, data, process.stderr.decode(errors="replace"), left, total,
                before)


def judge(clean, result):
    """None when the run is one of the two ways out, else what is wrong."""
    code, data, errors, left, _, _ = result
    if left:
        return "left behind: " + " ".join(left)
    if code == 0:
        return None if data == clean else "exit 0 with a job other than the clean run's"
    if code != 4:
        return "exit %d: %s" % (code, errors.strip()[-300:])
    if data is not None:
        return "a job file beside the failure"
    if not errors.startswith("zrprint: ") or "out of memory" not in errors:
        return "other words: " + errors.strip()[-300:]
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tool", default=os.path.join(ROOT, "build/test/bin/zrprint_failing"))
    parser.add_argument("--from", dest="first", type=int, default=1)
    parser.add_argument("--to", dest="last", type=int, default=0)
    parser.add_argument("--step", type=int, default=1)
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--pages", action="store_true")
    parser.add_argument("arguments", nargs="+")
    options = parser.parse_args()
    clean = run(options.tool, options.arguments, 0)
    if clean[0] != 0 or clean[1] is None:
        print("the clean run failed (exit %d): %s" % (clean[0], clean[2]))
        return 1
    total, before = clean[4], clean[5]
    first = before + 1 if options.pages else options.first
    last = options.last if options.last else total
    points = list(range(first, last + 1, options.step))
    print("clean run: %d bytes, %d allocations (%d before the pages); failing %d of them" %
          (len(clean[1]), total, before, len(points)), flush=True)
    printed = ended = 0
    wrong = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=options.workers) as pool:
        futures = {pool.submit(run, options.tool, options.arguments, point): point
                   for point in points}
        for future in concurrent.futures.as_completed(futures):
            point = futures[future]
            result = future.result()
            problem = judge(clean[1], result)
            if problem is not None:
                wrong.append((point, problem))
                print("allocation %d: %s" % (point, problem), flush=True)
            elif result[0] == 0:
                printed += 1
            else:
                ended += 1
    print("%d runs: %d printed the clean job, %d ended saying out of memory, %d wrong" %
          (len(points), printed, ended, len(wrong)))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
