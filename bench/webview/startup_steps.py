#!/usr/bin/env python3
"""Splits the start-ups traced by profile_startup.sh into steps.

Each run is a pair of files: NAME.RUN.out (the line "start <realtime ns>" written just before the
program started, then the program's own "BENCH ..." lines) and NAME.RUN.strace (strace -f -ttt of
execve, connect, listen and accept4 in every process and thread the program started). Prints, for
each step, the median time from the start in ms for each program, and Marlet's (modern engine)
difference from the raw program.

usage: startup_steps.py WORK_DIR NAME...
"""
import glob
import re
import statistics
import sys

LINE = re.compile(r"^(\d+) (\d+\.\d+) (.*)$")

# (step, test on a system call line given the process the line's thread belongs to); the first
# line that passes marks the step.
STEPS = [
    ("display connected", lambda call, who: who == "ui" and is_display_connect(call)),
    ("local server listening", lambda call, who: who == "ui" and call.startswith("listen(")),
    ("network process started",
     lambda call, who: call.startswith("execve(") and "WebKitNetworkProcess" in call),
    ("web process started",
     lambda call, who: call.startswith("execve(") and "WebKitWebProcess" in call),
    ("web process display connected",
     lambda call, who: who == "web" and is_display_connect(call)),
    ("page's first request accepted",
     lambda call, who: call.startswith("accept4(") and re.search(r"\) = \d+$", call)),
]


def is_display_connect(call):
    return call.startswith("connect(") and "X11-unix" in call and call.endswith("= 0")


def steps_of(out_file, strace_file):
    start = None
    marks = {}
    for line in open(out_file):
        words = line.split()
        if words[:1] == ["start"]:
            start = int(words[1])
        elif len(words) == 3 and words[0] == "BENCH" and words[1] in ("first-frame", "loaded"):
            marks["window's first frame" if words[1] == "first-frame" else "page loaded"] = int(
                words[2])
    who = {}
    first_pid = None
    pending = {}
    for line in open(strace_file):
        match = LINE.match(line.rstrip("\n"))
        if not match:
            continue
        pid, time, call = match.group(1), float(match.group(2)), match.group(3)
        first_pid = first_pid or pid
        # A call another thread interrupted is written in two lines: joined, at its start.
        if call.endswith("<unfinished ...>"):
            pending[pid] = (time, call[: -len("<unfinished ...>")].rstrip())
            continue
        resumed = re.match(r"<\.\.\. \w+ resumed>(.*)$", call)
        if resumed:
            if pid not in pending:
                continue
            time, begun = pending.pop(pid)
            call = begun + resumed.group(1)
        if call.startswith("execve(") and "WebKitWebProcess" in call:
            who[pid] = "web"
        elif call.startswith("execve(") and "WebKitNetworkProcess" in call:
            who[pid] = "network"
        role = who.get(pid, "ui" if pid == first_pid else "other")
        for name, test in STEPS:
            if name not in marks and test(call, role):
                marks[name] = int(time * 1e9)
    return {name: (at - start) / 1e6 for name, at in marks.items()}


def main():
    work, names = sys.argv[1], sys.argv[2:]
    runs = {}
    for name in names:
        runs[name] = [steps_of(out, out[: -len(".out")] + ".strace")
                      for out in sorted(glob.glob(f"{work}/{name}.*.out"))]
    order = [name for name, _ in STEPS] + ["window's first frame", "page loaded"]

    def median(name, step):
        values = [run[step] for run in runs[name] if step in run]
        return statistics.median(values) if values else None

    rows = [(step, [median(name, step) for name in names]) for step in order]
    # In the order of the first program that has the step.
    rows = sorted((row for row in rows if any(v is not None for v in row[1])),
                  key=lambda row: next(v for v in row[1] if v is not None))
    header = f"{'step (median ms from start, traced)':38}" + "".join(f"{n:>10}" for n in names)
    print(header + ("  marlet-raw" if "raw" in names and "marlet" in names else ""))
    for step, values in rows:
        cells = "".join(f"{v:10.1f}" if v is not None else f"{'-':>10}" for v in values)
        difference = ""
        if "raw" in names and "marlet" in names:
            raw, marlet = values[names.index("raw")], values[names.index("marlet")]
            if raw is not None and marlet is not None:
                difference = f"{marlet - raw:+12.1f}"
        print(f"{step:38}{cells}{difference}")


if __name__ == "__main__":
    main()
