#!/usr/bin/env python3
"""Splits the web view benchmark's round trips into their hops, from a syscall trace.

Reads `perf script -F comm,pid,tid,time,event,trace` of runs traced with the tracepoints
syscalls:sys_exit_{sendmsg,recvmsg,write,poll} and prints, for each hop, the median and mean
in microseconds over the middle 80% of each run's round trips, all runs pooled. WebKit's IPC has a thread of its own
in each process (ReceiveQueue) that sends and receives; the main threads hand it messages by an
eventfd write and are woken by one. A round trip is followed from the web process's send of
the page's message: the program's IPC thread receives it, its main thread wakes and works, the
first message it sends back (the raw program's evaluation, Marlet's answer) leaves, the web
process's IPC thread receives it, its main thread wakes and works until its next send.

usage: round_trip_hops.py PROGRAM_COMM TRACE.txt...
"""
import bisect
import collections
import re
import statistics
import sys

LINE = re.compile(r'^\s*(\S.*?)\s+(\d+)/(\d+)\s+([\d.]+):\s+syscalls:sys_(\w+):\s*(.*)$')
HOPS = [
    'web IPC send -> program IPC receive',
    'program IPC receive -> main thread wakes',
    'program main thread: message to answer',
    'program main thread -> its IPC send',
    'program IPC send -> web IPC receive',
    'web IPC receive -> web main thread wakes',
    'web main thread: answer to next message',
    'web main thread -> its IPC send',
]


def read(path):
    events = collections.defaultdict(list)  # (tid, event) -> sorted times in us
    comm, pid_of, counts = {}, {}, collections.Counter()
    for line in open(path, errors='replace'):
        match = LINE.match(line)
        if not match:
            continue
        name, pid, tid, time, event = match.group(1), int(match.group(2)), int(
            match.group(3)), float(match.group(4)) * 1e6, match.group(5)
        if event != 'exit_write' and event != 'exit_poll':
            value = int(match.group(6).strip(), 16)
            if value >= 2**63:
                continue  # EAGAIN and the like: nothing moved
        comm[tid], pid_of[tid] = name, pid
        counts[(tid, event)] += 1
        events[(tid, event)].append(time)
    for times in events.values():
        times.sort()
    return events, comm, pid_of, counts


def round_trips(path, program):
    """The hops of each round trip of one run, in time order, and the round trips."""
    events, comm, pid_of, counts = read(path)
    ui_main = min(t for t in comm if comm[t].startswith(program[:15]) and pid_of[t] == t)
    web_main = max((counts[(t, 'exit_poll')], t) for t in comm
                   if comm[t] == 'WebKitWebProces' and pid_of[t] == t)[1]

    def ipc_thread(pid):
        return max((counts[(t, 'exit_sendmsg')], t) for t in comm
                   if pid_of[t] == pid and comm[t] == 'ReceiveQueue')[1]

    ui_ipc, web_ipc = ipc_thread(ui_main), ipc_thread(web_main)

    def after(tid, event, time):
        times = events[(tid, event)]
        at = bisect.bisect_right(times, time)
        return times[at] if at < len(times) else None

    def last_before(tid, event, start, end):
        times = events[(tid, event)]
        at = bisect.bisect_left(times, end) - 1
        return times[at] if at >= 0 and times[at] >= start else None

    hops = [[] for _ in HOPS]
    trips = []
    send = events[(web_ipc, 'exit_sendmsg')][0] if events[(web_ipc, 'exit_sendmsg')] else None
    while send is not None:
        received = after(ui_ipc, 'exit_recvmsg', send)
        woke = received and after(ui_main, 'exit_poll', received)
        answer = woke and after(ui_ipc, 'exit_sendmsg', woke)
        handed = answer and last_before(ui_main, 'exit_write', woke, answer)
        arrived = answer and after(web_ipc, 'exit_recvmsg', answer)
        web_woke = arrived and after(web_main, 'exit_poll', arrived)
        following = web_woke and after(web_ipc, 'exit_sendmsg', web_woke)
        web_handed = following and last_before(web_main, 'exit_write', web_woke, following)
        if not (handed and web_handed):
            # Lost the thread (start-up, a message of another kind): take up the next send.
            send = after(web_ipc, 'exit_sendmsg', send)
            continue
        chain = [send, received, woke, handed, answer, arrived, web_woke, web_handed, following]
        for index in range(len(HOPS)):
            hops[index].append(chain[index + 1] - chain[index])
        trips.append(following - send)
        send = following
    return hops + [trips]


def main():
    program, paths = sys.argv[1], sys.argv[2:]
    pooled = [[] for _ in range(len(HOPS) + 1)]
    count = 0
    for path in paths:
        try:
            columns = round_trips(path, program)
        except ValueError:
            print(f'{path}: not a traced run of the page (no web process or IPC thread); left out',
                  file=sys.stderr)
            continue
        trips = len(columns[-1])
        count += trips
        for into, values in zip(pooled, columns):
            into.extend(values[trips // 10:trips - trips // 10])
    print(f'{count} round trips in {len(paths)} run(s); median and mean of the middle 80%, '
          'microseconds')
    for name, values in zip(HOPS + ['round trip'], pooled):
        print(f'  {name:44s} {statistics.median(values):8.1f} {statistics.mean(values):8.1f}')


if __name__ == '__main__':
    main()
