#!/usr/bin/env python3
"""The differential check of the expression language: runs every script of a
folder made by generate_scripts.py through two builds of morwick-eval, once
plainly and once with --resume-every N (its index says N), and compares
standard output, standard error (with the engine's log lines) and exit
status.

Usage: tools/evaldiff/compare_builds.py A B SCRIPTS_DIR [--jobs N]
       [--timeout SECONDS] [--show K]
  A and B are build folders (holding tools/morwick-eval) or the programs
  themselves. Prints the number of runs, the differences by kind of script
  and mode, the runs that timed out on either side (counted apart, not as
  differences), and the first K differences (default 5).

Example, comparing a build with itself to show that the scripts are
deterministic:
  tools/evaldiff/generate_scripts.py /tmp/scripts 3000 1
  tools/evaldiff/compare_builds.py build build /tmp/scripts
"""
import argparse
import collections
import concurrent.futures
import difflib
import os
import subprocess
import sys

ENV = dict(os.environ, MORWICK_LOG='stderr')


def program(path):
    tool = os.path.join(path, 'tools', 'morwick-eval')
    if os.path.isdir(path) and os.access(tool, os.X_OK):
        return tool
    if os.access(path, os.X_OK) and not os.path.isdir(path):
        return path
    sys.exit(f'no morwick-eval in {path}')


def run(argv, timeout):
    """(status, stdout, stderr), or None after the timeout."""
    try:
        done = subprocess.run(argv, capture_output=True, timeout=timeout, env=ENV)
    except subprocess.TimeoutExpired:
        return None
    return done.returncode, done.stdout.decode('utf-8', 'replace'), done.stderr.decode('utf-8', 'replace')


def describe(result):
    if result is None:
        return ['timed out']
    status, out, err = result
    return [f'exit {status}'] + ['out: ' + line for line in out.splitlines()] + \
           ['err: ' + line for line in err.splitlines()]


def check(job, programs, timeout):
    name, kind, mode, args = job
    results = [run([p] + args, timeout) for p in programs]
    return name, kind, mode, results


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('a')
    parser.add_argument('b')
    parser.add_argument('scripts')
    parser.add_argument('--jobs', type=int, default=4)
    parser.add_argument('--timeout', type=float, default=60)
    parser.add_argument('--show', type=int, default=5)
    args = parser.parse_args()
    programs = [program(args.a), program(args.b)]

    jobs = []
    with open(os.path.join(args.scripts, 'index.tsv')) as index:
        for line in index:
            name, kind, every = line.rstrip('\n').split('\t')
            path = os.path.join(args.scripts, name)
            jobs.append((name, kind, 'plain', [path]))
            jobs.append((name, kind, 'resume', ['--resume-every', every, path]))

    differences = collections.Counter()
    timeouts = collections.Counter()
    shown, slow = [], []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for name, kind, mode, results in pool.map(lambda j: check(j, programs, args.timeout), jobs):
            if results[0] is None or results[1] is None:
                side = 'A' if results[0] is None else 'B'
                timeouts[(kind, mode, side)] += 1
                if len(slow) < args.show:
                    slow.append(f'{name} ({kind}, {mode}) on {side}')
                continue
            if results[0] == results[1]:
                continue
            differences[(kind, mode)] += 1
            if len(shown) < args.show:
                diff = difflib.unified_diff(describe(results[0]), describe(results[1]), 'A', 'B', lineterm='', n=1)
                shown.append(f'--- {name} ({kind}, {mode})\n' + '\n'.join(line[:300] for line in list(diff)[:40]))

    print(f'{len(jobs)} runs of {len(jobs) // 2} scripts: {sum(differences.values())} differences, '
          f'{sum(timeouts.values())} timeouts')
    for (kind, mode), n in sorted(differences.items()):
        print(f'  differ: {kind} {mode}: {n}')
    for (kind, mode, side), n in sorted(timeouts.items()):
        print(f'  timed out on {side}: {kind} {mode}: {n}')
    if slow:
        print('  first timeouts: ' + ', '.join(slow))
    for text in shown:
        print(text)
    return 1 if differences else 0


if __name__ == '__main__':
    sys.exit(main())
