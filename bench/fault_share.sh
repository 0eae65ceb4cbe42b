#!/bin/bash
# Share of a whole conversion's CPU samples spent bringing memory in: under
# page faults, under madvise (blocks populated in one call) and in memset,
# each with its callees, per run; clear_page (the kernel clearing fresh
# pages, inside either of the first two) is printed apart, since on a virtual
# machine its cost depends on whether the host still backs the pages. Then
# the page faults and task clock of the conversion (perf stat).
#
# Usage: bench/fault_share.sh [morwick binary] [side] [dxt1|dxt5] [runs]
#   default build/img/viewer/morwick 512 dxt1 5. The source is a generated
#   photo-like picture (ImageMagick's plasma, with a radial alpha for DXT5).
# Needs perf with call graphs and ImageMagick's convert.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
morwick=${1:-$here/build/img/viewer/morwick}
side=${2:-512} fmt=${3:-dxt1} runs=${4:-5}
[ -x "$morwick" ] || { echo "no morwick binary at $morwick" >&2; exit 1; }
work=$(mktemp -d /tmp/morwick-fault-share.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/xdg/morwick"
printf '[HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel]\nconfigPath=%s/convert.cfg\n' "$work" \
  > "$work/xdg/morwick/registry.ini"
printf 'convertVersion = 8;\nclass textureHints\n{\n  class Dxt1 { name = "*_dxt1.paa"; format = "DXT1"; };\n  class Dxt5 { name = "*_dxt5.paa"; format = "DXT5"; };\n};\n' \
  > "$work/convert.cfg"
export XDG_CONFIG_DIRS=$work/xdg XDG_CONFIG_HOME=$work/home
im=convert
for c in /usr/bin/convert-im6.q16 /usr/bin/convert; do [ -x "$c" ] && { im=$c; break; }; done
size="${side}x${side}"
"$im" -seed 29 -size "$size" plasma:fractal -blur 0x1 -depth 8 -alpha off "PNG24:$work/src.png"
[ "$fmt" = dxt5 ] && "$im" "$work/src.png" \( -size "$size" radial-gradient:white-black \) \
  -alpha off -compose CopyOpacity -composite -depth 8 "PNG32:$work/src.png"
conversion=("$morwick" --convert "$work/src.png" "$work/out_$fmt.paa")

uptime
for ((i = 0; i < runs; ++i)); do
  perf record -q -g -F 10000 -o "$work/perf.data" -- "${conversion[@]}" >/dev/null 2>&1
  perf report -i "$work/perf.data" --children --stdio --no-demangle -g none --percent-limit 0 --sort sym \
    2>/dev/null | awk '
      $NF == "exc_page_fault" { pf = $1 + 0 }
      $NF == "__x64_sys_madvise" { ma = $1 + 0 }
      $NF ~ /^__memset/ || $NF == "memset" { ms += $1 }
      $NF == "clear_page_erms" || $NF == "clear_page_rep" { cp += $2 }
      END { printf "faults %5.1f%%  madvise %5.1f%%  memset %4.1f%%  sum %5.1f%%  (clear_page %5.1f%%)\n",
                   pf, ma, ms, pf + ma + ms, cp }'
done
perf stat -r 20 -e page-faults,task-clock "${conversion[@]}" 2>&1 >/dev/null | grep -E "page-faults|task-clock"
uptime
