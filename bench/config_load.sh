#!/bin/bash
# Whole-process benchmark of loading the texture-conversion config: one
# conversion of a 64 x 64 picture to PAA with a generated config of each
# shape, by a peer build (an older morwick) and by this one, pinned to one
# core and taking turns. Prints, per shape, the median CPU time (user +
# system) of both sides, their peak memory, and the ratios this / peer.
#
# Shapes: hints that each inherit from the one before (5 000, 20 000,
# 40 000), a plain chain of 40 000 classes that each derive from the one
# before, and 100 000 hints that inherit nothing, without and with "items"
# (with it each item is found by its name Item0, Item1, ...).
#
# Usage: bench/config_load.sh PEER_MORWICK [MORWICK]
#   default MORWICK build/img/viewer/morwick. BENCH_RUNS=n runs each side n
#   times (default 3); a side that takes longer than 20 s runs once.
# Needs GNU time, taskset and python3.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
peer=${1:?usage: $0 PEER_MORWICK [MORWICK]}
ours=${2:-$here/build/img/viewer/morwick}
runs=${BENCH_RUNS:-3}
runstat=(python3 "$here/bench/runstat.py")
for b in "$peer" "$ours"; do [ -x "$b" ] || { echo "no morwick binary at $b" >&2; exit 1; }; done

work=$(mktemp -d /tmp/morwick-config-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/xdg/morwick"
printf '[HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel]\nconfigPath=%s/convert.cfg\n' "$work" \
  > "$work/xdg/morwick/registry.ini"
export XDG_CONFIG_DIRS=$work/xdg XDG_CONFIG_HOME=$work/home MORWICK_NO_SHELL_REGISTRATION=1
cp "$here/examples/sample.tga" "$work/sample.tga"

inheriting_hints() {
  awk -v n="$1" 'BEGIN {
    print "convertVersion = 8;\nclass textureHints\n{"
    print "  class Item0 { name = \"*_k0.*\"; format = \"DXT5\"; limitSize = 1024; };"
    for (i = 1; i < n; i++) printf "  class Item%d : Item%d { name = \"*_k%d.*\"; };\n", i, i - 1, i
    print "};" }'
}
class_chain() {
  awk -v n="$1" 'BEGIN {
    print "convertVersion = 8;\nclass C0 { x = 1; };"
    for (i = 1; i < n; i++) printf "class C%d : C%d { y%d = %d; };\n", i, i - 1, i, i }'
}
flat_hints() {
  awk -v n="$1" -v items="${2:-}" 'BEGIN {
    print "convertVersion = 8;\nclass textureHints\n{"
    if (items) printf "  items = %d;\n", n
    for (i = 0; i < n; i++)
      printf "  class Item%d { name = \"*_k%d.*\"; format = \"DXT5\"; limitSize = 1024; mipmapFilter = \"FadeOut\"; };\n", i, i
    print "};" }'
}

peak_kb() { /usr/bin/time -f %M -o "$work/peak" taskset -c 0 "$@" >/dev/null 2>&1; cat "$work/peak"; }

printf '%-28s %10s %10s %7s %10s %10s %7s\n' shape "peer s" "this s" ratio "peer MiB" "this MiB" ratio
bench_shape() {
  local label=$1
  shift
  "$@" > "$work/convert.cfg"
  local theirs=(taskset -c 0 "$peer" --convert "$work/sample.tga" "$work/out.paa")
  local mine=(taskset -c 0 "$ours" --convert "$work/sample.tga" "$work/out.paa")
  local start n=$runs
  start=$(date +%s)
  "${mine[@]}" >/dev/null 2>&1 || { echo "$label: this build's conversion failed" >&2; exit 1; }
  "${theirs[@]}" >/dev/null 2>&1 || { echo "$label: the peer's conversion failed" >&2; exit 1; }
  (($(date +%s) - start > 20)) && n=1
  local peer_cpu our_cpu
  { read -r peer_cpu _; read -r our_cpu _; } < <("${runstat[@]}" time "$n" "${theirs[@]}" ::: "${mine[@]}")
  local peer_kb our_kb
  peer_kb=$(peak_kb "$peer" --convert "$work/sample.tga" "$work/out.paa")
  our_kb=$(peak_kb "$ours" --convert "$work/sample.tga" "$work/out.paa")
  awk -v l="$label" -v pc="$peer_cpu" -v oc="$our_cpu" -v pk="$peer_kb" -v ok="$our_kb" 'BEGIN {
    printf "%-28s %10.2f %10.2f %7.2f %10.1f %10.1f %7.2f\n", l, pc, oc, oc / pc, pk / 1024, ok / 1024, ok / pk }'
}

for n in 5000 20000 40000; do bench_shape "$n inheriting hints" inheriting_hints "$n"; done
bench_shape "chain of 40000 classes" class_chain 40000
bench_shape "100000 flat hints" flat_hints 100000
bench_shape "100000 flat hints with items" flat_hints 100000 items
