#!/usr/bin/env python3
"""The PSS each of the given processes would have if they were the only ones running.

PSS divides each resident page among every process that maps it, on the whole machine, so on a
shared machine it moves with whatever else runs (the same program measured five times in a row
varied by 25%). Here a page is divided only among the given processes (one program's processes),
which is what PSS reads when that program runs alone, but for pages it shares with the X server
or the system, which count whole. Pages are told apart by their physical frame, from
/proc/PID/pagemap (root only: others read frame numbers as zero).

usage: own_pss.py PID...   prints "PID kB" for each process.
"""
import collections
import ctypes
import fcntl
import os
import struct
import sys

PAGE = 4096
PRESENT = 1 << 63
FRAME = (1 << 55) - 1


class ScanArgument(ctypes.Structure):
    _fields_ = [(name, ctypes.c_uint64) for name in (
        "size", "flags", "start", "end", "walk_end", "vec", "vec_len", "max_pages",
        "category_inverted", "category_mask", "category_anyof_mask", "return_mask")]


class PageRegion(ctypes.Structure):
    _fields_ = [("start", ctypes.c_uint64), ("end", ctypes.c_uint64),
                ("categories", ctypes.c_uint64)]


PAGE_IS_PRESENT = 1 << 3
# _IOWR('f', 16, struct pm_scan_arg)
PAGEMAP_SCAN = (3 << 30) | (ctypes.sizeof(ScanArgument) << 16) | (ord("f") << 8) | 16
USER_SPACE_END = (1 << 47) - 4096


def present_regions(pagemap):
    """The address ranges of resident pages, from the kernel's scan (Linux 6.7 and later):
    reading every entry of a web process's address space (some 70 GB of reservations) takes
    longer than the run lasts."""
    regions = (PageRegion * 4096)()
    start = 0
    while start < USER_SPACE_END:
        argument = ScanArgument(size=ctypes.sizeof(ScanArgument), start=start,
                                end=USER_SPACE_END, vec=ctypes.addressof(regions),
                                vec_len=len(regions), category_mask=PAGE_IS_PRESENT,
                                return_mask=PAGE_IS_PRESENT)
        found = fcntl.ioctl(pagemap, PAGEMAP_SCAN, argument)
        for region in regions[:found]:
            yield region.start, region.end
        if argument.walk_end <= start:
            break
        start = argument.walk_end


def frames(pid):
    """The physical frames of the process's resident pages."""
    found = []
    with open(f"/proc/{pid}/pagemap", "rb", buffering=0) as pagemap:
        for start, end in present_regions(pagemap.fileno()):
            data = os.pread(pagemap.fileno(), (end - start) // PAGE * 8, start // PAGE * 8)
            for (entry,) in struct.iter_unpack("<Q", data):
                if entry & PRESENT:
                    found.append(entry & FRAME)
    return found


def main(pids):
    pages = {pid: frames(pid) for pid in pids}
    sharers = collections.Counter()
    for pid in pids:
        sharers.update(set(pages[pid]))
    for pid in pids:
        if pages[pid] and not any(pages[pid]):
            sys.exit("own_pss.py: frame numbers are hidden (run as root)")
        kb = sum(PAGE / sharers[frame] for frame in set(pages[pid])) / 1024
        print(pid, round(kb))


if __name__ == "__main__":
    main(sys.argv[1:])
