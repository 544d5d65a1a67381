"""The judge loop: rows (scenarios) run again and again, several at a time,
beside busy loops, each run judged, the outcomes counted per row and kind.

A row is a function of one argument, a random.Random seeded with the row's
name and the run's number (so a failing run can be repeated). It returns how
the run ended as it must: None ("as expected"), a kind (a str, for rows with
more than one right end), seconds (a float: how long the end took), or a
(kind, seconds) pair. It raises Failed when the run ended any other way.
Adding a row:

    def sigterm_at_prompt(rng):
        ...
        if code != 0:
            raise Failed(f"{describe(code)}, expected exit code 0")
        return took
    sys.exit(judge.main("stress", {"sigterm_at_prompt": sigterm_at_prompt}))

main() reads ORNAVEL_STRESS_RUNS (runs a row), ORNAVEL_STRESS_JOBS (runs at
once) and ORNAVEL_STRESS_CASES (the rows to run, comma-separated); the
script's own defaults are the arguments. Any exception other than Failed is a
failure of the run too, named by its type."""
import collections
import os
import random
import subprocess
import sys
import threading
from concurrent.futures import ThreadPoolExecutor


class Failed(Exception):
    """A run that did not end as it must; the message says how."""


def busy_loops(count):
    """`count` processes that keep a processor busy each; kill them when done."""
    return [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(count)]


def stop(processes):
    for p in processes:
        p.kill()
        p.wait()


class Tally:
    """Per row: the right ends by kind, the failures by message, the slowest end."""

    def __init__(self):
        self.lock = threading.Lock()
        self.rows = collections.defaultdict(lambda: {"kinds": collections.Counter(), "failed": collections.Counter(),
                                                     "slowest": None})

    def good(self, row, outcome):
        kind, took = "as expected", None
        if isinstance(outcome, tuple):
            kind, took = outcome
        elif isinstance(outcome, str):
            kind = outcome
        elif outcome is not None:
            took = float(outcome)
        with self.lock:
            r = self.rows[row]
            r["kinds"][kind] += 1
            if took is not None:
                r["slowest"] = max(r["slowest"] or 0.0, took)

    def bad(self, row, number, message, title):
        with self.lock:
            first = self.rows[row]["failed"][message] == 0
            self.rows[row]["failed"][message] += 1
        if first:
            print(f"FAIL: {title}: {row} #{number}: {message}", file=sys.stderr, flush=True)

    def failures(self):
        return sum(sum(r["failed"].values()) for r in self.rows.values())

    def report(self, title, names):
        for name in names:
            r = self.rows[name]
            good, bad = sum(r["kinds"].values()), sum(r["failed"].values())
            kinds = ", ".join(f"{kind}: {n}" for kind, n in sorted(r["kinds"].items()))
            kinds = f" ({kinds})" if set(r["kinds"]) - {"as expected"} else ""
            slowest = "" if r["slowest"] is None else f", slowest end {r['slowest']:.3f} s"
            print(f"{title}: {name}: {good}/{good + bad} as expected{kinds}{slowest}")
            for message, count in r["failed"].most_common(5):
                print(f"    {count} x {message}")


def run(title, rows, runs, jobs=4, busy=0, order="interleaved"):
    """Runs every row `runs` times, `jobs` at once, beside `busy` busy loops;
    prints the counts and returns the number of failed runs. `order`:
    "interleaved" (run k of every row, then run k+1) or "shuffled"."""
    tally = Tally()
    todo = [(name, k) for k in range(runs) for name in rows]
    if order == "shuffled":
        random.shuffle(todo)

    def one(name, number):
        try:
            tally.good(name, rows[name](random.Random(f"{name}:{number}")))
        except Failed as failure:
            tally.bad(name, number, str(failure), title)
        except Exception as failure:  # the harness's own trouble fails the run too
            tally.bad(name, number, f"{type(failure).__name__}: {failure}", title)

    load = busy_loops(busy)
    try:
        with ThreadPoolExecutor(max_workers=jobs) as pool:
            for future in [pool.submit(one, name, k) for name, k in todo]:
                future.result()
    finally:
        stop(load)
    tally.report(title, list(rows))
    return tally.failures()


def main(title, rows, runs=3, jobs=4, busy=0, order="interleaved"):
    """run() with the ORNAVEL_STRESS_* settings; the process's exit status."""
    runs = int(os.environ.get("ORNAVEL_STRESS_RUNS", runs))
    jobs = int(os.environ.get("ORNAVEL_STRESS_JOBS", jobs))
    chosen = os.environ.get("ORNAVEL_STRESS_CASES")
    if chosen:
        unknown = [name for name in chosen.split(",") if name not in rows]
        if unknown:
            print(f"{title}: no such case: {', '.join(unknown)} (cases: {', '.join(rows)})", file=sys.stderr)
            return 2
        rows = {name: rows[name] for name in chosen.split(",")}
    failed = run(title, rows, runs, jobs, busy, order)
    if failed:
        return 1
    print(f"{title}: all checks passed")
    return 0
