#!/usr/bin/env python3
"""Whole-process benchmark of the expression language beside Lua 5.4.

Each row is one piece of work written twice, for tools/morwick-eval and for
lua5.4 (globals where ours uses globals, loop counters and arguments local).
The sides run in turns, pinned to one core, and the CPU time (user + system)
of each is the median of several runs. A side whose one pass of the work
takes less than 0.3 s of CPU repeats it in a loop (the figure in brackets
says how often, found by timed runs with more and more passes), and the
figures are per pass, so that a run measures the work and not the start-up
or the clock's tick (start-up stays within a few per cent of a run). A
first pass may cost more than the later ones (fresh heap pages). Rows marked
with a third figure give the peak memory (RSS in MiB, from GNU time) of one
pass.

Usage: bench/eval_vs_lua.py BUILD [BEFORE_BUILD]
  BUILD and BEFORE_BUILD are build folders holding tools/morwick-eval; with
  BEFORE_BUILD a "before" column and the ratio of ours to before are added.
Environment: RUNS=N runs per side (default 5); CORE=N the core to pin to
  (default the last one); ROWS=a,b runs only those rows; COUNT=1 counts the
  instructions of each side's run with callgrind instead of timing it (per
  pass, with the passes found as above; steady on a busy machine, but some
  50 times slower).
Needs lua5.4 and taskset; COUNT=1 needs valgrind; memory needs /usr/bin/time.
"""
import math
import os
import re
import statistics
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from runstat import run_once  # noqa: E402

MIN_CPU_SECONDS = 0.3
MAX_PASSES = 1000000


def repeat(body, passes):
    """Ours: body run passes times by a counted loop."""
    return f'for "_pass" from 1 to {passes} do {{ {body} }}'


FIB = 'f = {if (_this < 2) then {_this} else {((_this - 1) call f) + ((_this - 2) call f)}}; '
FRESH = 'f = { if (_this == 0) then { 0 } else { _l = (_this - 1) call f; _m = _l + 1; _m } }; '
NAMES = 1000
DEEP_BODY = '_s = 0; ' + ''.join(f'_s = _s + _a{i}; ' for i in range(NAMES)) + '_s'
DEEP = 'g = { if (_this > 0) then { (_this - 1) call g } else { ' + DEEP_BODY + ' } }; '
DEEP_LOCALS = ''.join(f'_a{i} = {i}; ' for i in range(NAMES))
LUA_DEEP = (''.join(f'a{i} = {i}\n' for i in range(NAMES)) +
            'function g(n)\n if n > 0 then local r = g(n - 1) return r end\n local s = 0\n' +
            ''.join(f' s = s + a{i}\n' for i in range(NAMES)) + ' return s\nend\n')
COMPILED = 'x=1;' * 200000

# name, what it does, ours(passes), Lua(passes), whether memory is measured.
ROWS = [
    ('fib', 'fib 28 by call, f global',
     lambda n: FIB + repeat('r = 28 call f', n) + '; r',
     lambda n: 'function f(n) if n < 2 then return n end return f(n - 1) + f(n - 2) end\n'
               f'for k = 1, {n} do r = f(28) end\nprint(r)\n', False),
    ('nested', '3,000 x 1,000 for with if (_j % 3 == 0), n global',
     lambda n: repeat('n = 0; for "_i" from 1 to 3000 do { for "_j" from 1 to 1000 do '
                      '{ if (_j % 3 == 0) then { n = n + 1 } } }', n) + '; n',
     lambda n: f'for k = 1, {n} do n = 0 for i = 1, 3000 do for j = 1, 1000 do '
               'if j % 3 == 0 then n = n + 1 end end end end\nprint(n)\n', False),
    ('global', '3,000,000 passes adding to a global',
     lambda n: repeat('s = 0; for "_i" from 1 to 3000000 do {s = s + _i}', n) + '; s',
     lambda n: f'for k = 1, {n} do s = 0 for i = 1, 3000000 do s = s + i end end\nprint(s)\n', False),
    ('script', '10^6 statements x = x + 1 compiled and run',
     lambda n: 'x = 0; ' + 'x = x + 1; ' * (1000000 * n) + 'x',
     lambda n: 'x = 0\n' + 'x = x + 1\n' * (1000000 * n) + 'print(x)\n', True),
    ('compile', 'compile of x=1; x 200,000 (not run)',
     lambda n: f's = "{COMPILED}"; ' + repeat('c = compile s', n) + '; 0',
     lambda n: f'local s = "{COMPILED}"\nfor k = 1, {n} do c = load(s) end\nprint(0)\n', False),
    ('fresh', 'depth 3,000: _l = (_this - 1) call f; _m = _l + 1',
     lambda n: FRESH + repeat('r = 3000 call f', n) + '; r',
     lambda n: 'function f(n) if n == 0 then return 0 end local l = f(n - 1) local m = l + 1 return m end\n'
               f'for k = 1, {n} do r = f(3000) end\nprint(r)\n', False),
    # Lua has no dynamic scope: its 1,000 names are globals.
    ('deep', '1,000 names of an outer scope read 1,000 calls deep',
     lambda n: DEEP + repeat('r = call { ' + DEEP_LOCALS + '1000 call g }', n) + '; r',
     lambda n: LUA_DEEP + f'for k = 1, {n} do r = g(1000) end\nprint(r)\n', True),
    ('strings', '20,000 appends to a global string',
     lambda n: repeat('s = ""; for "_i" from 1 to 20000 do { s = s + "ab" }', n) + '; count toArray s',
     lambda n: f'for k = 1, {n} do s = "" for i = 1, 20000 do s = s .. "ab" end end\nprint(#s)\n', False),
    ('maths', '1,000,000 passes of sin, abs and floor into a global',
     lambda n: repeat('s = 0; for "_i" from 1 to 1000000 do {s = s + (sin (_i * 3.6)) * (abs -_i) + floor (_i / 7)}',
                      n) + '; s',
     lambda n: f'for k = 1, {n} do s = 0 for i = 1, 1000000 do '
               's = s + math.sin(math.rad(i * 3.6)) * math.abs(-i) + math.floor(i / 7) end end\nprint(s)\n', False),
    ('array', '100,000 array items set and summed',
     lambda n: repeat('a = []; for "_i" from 0 to 99999 do { a set [_i, _i] }; t = 0; '
                      'for "_i" from 0 to 99999 do { t = t + (a select _i) }', n) + '; t',
     lambda n: f'for k = 1, {n} do a = {{}} for i = 0, 99999 do a[i + 1] = i end t = 0 '
               'for i = 0, 99999 do t = t + a[i + 1] end end\nprint(t)\n', False),
    ('forEach', '1,000 x forEach over 1,000 items adding to a global',
     lambda n: 'a = []; for "_i" from 0 to 999 do { a set [_i, _i % 2] }; ' +
               repeat('s = 0; for "_k" from 1 to 1000 do { {s = s + _x} forEach a }', n) + '; s',
     lambda n: 'a = {} for i = 0, 999 do a[i + 1] = i % 2 end\n'
               f'for k = 1, {n} do s = 0 for kk = 1, 1000 do for _, x in ipairs(a) do s = s + x end end end\n'
               'print(s)\n', False),
]


class Side:
    def __init__(self, name, argv, suffix):
        self.name, self.argv, self.suffix = name, argv, suffix


def pinned(argv):
    return ['taskset', '-c', os.environ.get('CORE', str(os.cpu_count() - 1))] + argv


def write(work, side, row, passes, text):
    path = os.path.join(work, f'{row}.{side.name}.{passes}{side.suffix}')
    if not os.path.exists(path):
        with open(path, 'w') as f:
            f.write(text)
    return side.argv + [path]


def calibrate(work, side, row, text, passes):
    """The command of side's row with enough passes for MIN_CPU_SECONDS,
    found by timed runs with more and more passes; passes[side] is set."""
    n = 1
    while True:
        argv = pinned(write(work, side, row, n, text(n)))
        seconds, _ = run_once(argv)
        if seconds >= MIN_CPU_SECONDS or n >= MAX_PASSES:
            passes[side.name] = n
            return argv
        n = min(MAX_PASSES, max(2 * n, math.ceil(n * MIN_CPU_SECONDS * 1.2 / max(seconds, 1e-3))))


def output(argv):
    done = subprocess.run(argv, capture_output=True, text=True)
    return (done.stdout.strip() or done.stderr.strip()).splitlines()[-1][:24]


def peak_mib(argv):
    done = subprocess.run(['/usr/bin/time', '-f', '%M'] + argv, capture_output=True, text=True)
    return int(done.stderr.strip().splitlines()[-1]) / 1024


def instructions(argv):
    """Instructions of a pinned command (taskset runs valgrind, which runs
    the rest: valgrind does not follow an exec)."""
    done = subprocess.run(argv[:3] + ['valgrind', '--tool=callgrind', '--callgrind-out-file=/dev/null'] + argv[3:],
                          capture_output=True, text=True)
    found = re.search(r'Collected : (\d+)', done.stderr)
    if not found:
        sys.exit(f'callgrind failed: {" ".join(argv)}')
    return int(found.group(1))


def ratio(a, b):
    return f'{a / b:.2f}' if b > 0 else '-'


def main(args):
    if not 1 <= len(args) <= 2:
        sys.exit(__doc__)
    sides = []
    for name, build in zip(['ours', 'before'], args):
        tool = os.path.join(build, 'tools', 'morwick-eval')
        if not os.access(tool, os.X_OK):
            sys.exit(f'no morwick-eval in {build}/tools')
        sides.append(Side(name, [tool], '.txt'))
    sides.append(Side('Lua', ['lua5.4'], '.lua'))
    runs = int(os.environ.get('RUNS', '5'))
    count = os.environ.get('COUNT') == '1'
    only = set(filter(None, os.environ.get('ROWS', '').split(',')))
    unit = 'instr/pass' if count else 'cpu s/pass'
    names = [s.name for s in sides]
    ratios = [f'{a}/{b}' for a, b in [('ours', 'Lua'), ('before', 'Lua'), ('ours', 'before')]
              if a in names and b in names]
    print(f'{unit}; passes per side in brackets; peak RSS of one pass in MiB')
    print(' | '.join(['row'.ljust(8)] + [f'{n:>22}' for n in names] + [f'{r:>12}' for r in ratios] +
                     ['results']))
    with tempfile.TemporaryDirectory(prefix='morwick-eval-bench.') as work:
        for row, what, ours, lua, memory in ROWS:
            if only and row not in only:
                continue
            texts = {s.name: (lua if s.name == 'Lua' else ours) for s in sides}
            one = {s.name: write(work, s, row, 1, texts[s.name](1)) for s in sides}
            results = [output(one[n]) for n in names]
            figures, passes = {}, {}
            argvs = {s.name: calibrate(work, s, row, texts[s.name], passes) for s in sides}
            if count:
                for n in names:
                    figures[n] = instructions(argvs[n]) / passes[n]
            else:
                samples = {n: [] for n in names}
                for _ in range(runs):
                    for n in names:
                        samples[n].append(run_once(argvs[n])[0])
                for n in names:
                    figures[n] = statistics.median(samples[n]) / passes[n]
            cells = []
            for n in names:
                figure = f'{figures[n]:.4f}' if not count and figures[n] >= 0.01 else f'{figures[n]:.3e}'
                cell = f'{figure} [{passes[n]}]'
                if memory:
                    cell += f' {peak_mib(one[n]):.0f}'
                cells.append(f'{cell:>22}')
            for r in ratios:
                a, b = r.split('/')
                cells.append(f'{ratio(figures[a], figures[b]):>12}')
            print(' | '.join([row.ljust(8)] + cells + [', '.join(results)]), flush=True)
            print(f'         ({what})', flush=True)


if __name__ == '__main__':
    main(sys.argv[1:])
