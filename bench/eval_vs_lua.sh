#!/bin/bash
# Whole-process benchmark of the expression language: five programs run by
# morwick-eval beside the same programs run by Lua 5.4 (lua5.4), one core
# each. Prints the CPU time (user + system, the best of several runs) of both
# and our time over Lua's. COUNT=1 counts instructions with callgrind
# instead, which stays steady on a busy machine.
#
# Usage: bench/eval_vs_lua.sh [build folder]   (default build)
# Needs lua5.4; COUNT=1 needs valgrind. RUNS=N sets the runs (default 5).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
eval=$build/tools/morwick-eval
[ -x "$eval" ] || { echo "no morwick-eval in $build/tools" >&2; exit 1; }
command -v lua5.4 >/dev/null || { echo "lua5.4 is needed" >&2; exit 1; }
runs=${RUNS:-5}
count=${COUNT:-0}

work=$(mktemp -d /tmp/morwick-eval-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The programs: global sums and arrays, loop counters and arguments local.
names=(loop nested strings array call)
printf 's = 0; for "_i" from 1 to 1000000 do { s = s + _i }; s' > "$work/loop.ours"
printf 's = 0\nfor i = 1, 1000000 do s = s + i end\nprint(s)\n' > "$work/loop.lua"
printf 's = 0; for "_i" from 1 to 990 do { for "_j" from 1 to 1000 do { s = s + 1 } }; s' > "$work/nested.ours"
printf 's = 0\nfor i = 1, 990 do for j = 1, 1000 do s = s + 1 end end\nprint(s)\n' > "$work/nested.lua"
printf 's = ""; for "_i" from 1 to 20000 do { s = s + "ab" }; count toArray s' > "$work/strings.ours"
printf 's = ""\nfor i = 1, 20000 do s = s .. "ab" end\nprint(#s)\n' > "$work/strings.lua"
printf 'a = []; for "_i" from 0 to 99999 do { a set [_i, _i] }; t = 0; for "_i" from 0 to 99999 do { t = t + (a select _i) }; t' > "$work/array.ours"
printf 'a = {}\nfor i = 0, 99999 do a[i + 1] = i end\nt = 0\nfor i = 0, 99999 do t = t + a[i + 1] end\nprint(t)\n' > "$work/array.lua"
printf 'fib = { if (_this < 2) then { _this } else { ((_this - 1) call fib) + ((_this - 2) call fib) } }; 22 call fib' > "$work/call.ours"
printf 'function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\nprint(fib(22))\n' > "$work/call.lua"

# CPU seconds of one run, the best of $runs; or the instructions of one run.
measure() {
  if ((count)); then
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | awk '/Collected/ {print $4}'
    return
  fi
  local best="" t
  for ((r = 0; r < runs; ++r)); do
    t=$( { TIMEFORMAT='%3U %3S'; time "$@" >/dev/null 2>&1; } 2>&1 | awk '{print $1 + $2}')
    if [ -z "$best" ] || (($(echo "$t < $best" | bc))); then best=$t; fi
  done
  echo "$best"
}

unit=$( ((count)) && echo "instr" || echo "cpu s")
printf '%-8s | %14s | %14s | %8s | %s\n' program "ours $unit" "Lua $unit" ours/Lua "results (ours, Lua)"
for name in "${names[@]}"; do
  ours=$(measure "$eval" "$work/$name.ours")
  lua=$(measure lua5.4 "$work/$name.lua")
  ratio=$(echo "scale=2; $ours / $lua" | bc)
  printf '%-8s | %14s | %14s | %8s | %s, %s\n' "$name" "$ours" "$lua" "$ratio" \
    "$("$eval" "$work/$name.ours")" "$(lua5.4 "$work/$name.lua")"
done
