#!/usr/bin/env python3
"""Helpers for the whole-process benchmarks.

runstat.py time RUNS CMD_A... ::: CMD_B...
    Runs the two commands RUNS times each, taking turns so that both meet
    the same machine load, and prints one line per command:
    "cpu_s wall_s", the medians of CPU time (user + system, from wait4) and
    of wall time. Output of the commands is discarded; a failing run ends
    the helper with status 1. (No memory peak: a spawned child's peak
    counts this helper's own pages from before the exec.)

runstat.py paa FILE
    Prints the format and the number of mipmap levels of a PAA file:
    "DXT1 11".

runstat.py dds FILE
    The same for a DDS file: its compression code and its mipmap count.
"""
import os
import statistics
import struct
import sys
import time

FORMATS = {0x1555: "ARGB1555", 0x4444: "ARGB4444", 0x8080: "AI88", 0xFF01: "DXT1",
           0xFF02: "DXT2", 0xFF03: "DXT3", 0xFF04: "DXT4", 0xFF05: "DXT5"}


def run_once(argv):
    with open(os.devnull, "wb") as null:
        actions = [(os.POSIX_SPAWN_DUP2, null.fileno(), 1), (os.POSIX_SPAWN_DUP2, null.fileno(), 2)]
        start = time.perf_counter()
        pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=actions)
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(argv)}")
    return usage.ru_utime + usage.ru_stime, wall


def time_commands(runs, commands):
    samples = [[] for _ in commands]
    for _ in range(runs):
        for argv, sample in zip(commands, samples):
            sample.append(run_once(argv))
    for sample in samples:
        cpu, wall = zip(*sample)
        print(f"{statistics.median(cpu):.6f} {statistics.median(wall):.6f}")


def paa_info(path):
    with open(path, "rb") as f:
        data = f.read()
    (word,) = struct.unpack_from("<H", data, 0)
    pos = 2
    while data[pos:pos + 4] == b"GGAT":
        (length,) = struct.unpack_from("<I", data, pos + 8)
        pos += 12 + length
    (colours,) = struct.unpack_from("<H", data, pos)
    pos += 2 + 3 * colours
    levels = 0
    while pos + 4 <= len(data):
        width, height = struct.unpack_from("<HH", data, pos)
        if width == 0 and height == 0:
            break
        length = int.from_bytes(data[pos + 4:pos + 7], "little")
        pos += 7 + length
        levels += 1
    print(FORMATS.get(word, f"0x{word:04X}"), levels)


def dds_info(path):
    with open(path, "rb") as f:
        header = f.read(128)
    (levels,) = struct.unpack_from("<I", header, 28)
    print(header[84:88].decode("latin-1").rstrip("\0"), max(levels, 1))


def main(argv):
    if len(argv) >= 2 and argv[0] == "paa":
        paa_info(argv[1])
    elif len(argv) >= 2 and argv[0] == "dds":
        dds_info(argv[1])
    elif len(argv) >= 4 and argv[0] == "time" and ":::" in argv:
        split = argv.index(":::")
        time_commands(int(argv[1]), [argv[2:split], argv[split + 1:]])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
