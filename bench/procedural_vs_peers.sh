#!/bin/bash
# Whole-process benchmark of the procedural generator and filter on 512 x 512
# (SIDE=N for another size):
# each script run by morwick-generate / morwick-filter beside the same image
# made by ImageMagick -fx and by G'MIC -fill (when installed), the outputs
# compared for equality within 1 level, and the time ratios printed.
#
# Usage: bench/procedural_vs_peers.sh [build folder]   (default build)
# Needs ImageMagick (convert, compare); G'MIC (gmic) is optional.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
gen=$build/tools/morwick-generate
filter=$build/tools/morwick-filter
[ -x "$gen" ] && [ -x "$filter" ] || { echo "no drivers in $build/tools" >&2; exit 1; }
im=convert
for c in /usr/bin/convert-im6.q16 /usr/bin/convert; do [ -x "$c" ] && { im=$c; break; }; done
command -v compare >/dev/null || { echo "ImageMagick's compare is needed" >&2; exit 1; }
have_gmic=0
command -v gmic >/dev/null && have_gmic=1

work=$(mktemp -d /tmp/morwick-procedural-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
side=${SIDE:-512}
last=$((side - 1))

# Wall seconds of one run; a command that fails prints its error and ends
# the script.
seconds() {
  local t0 t1
  t0=$(date +%s.%N)
  if ! "$@" >/dev/null 2>"$work/stderr"; then
    { echo "failed: $*"; cat "$work/stderr"; } >&2
    return 1
  fi
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc
}
# Pixels that differ by more than one level in any channel.
differ() { compare -metric AE -fuzz 0.5% "$1" "$2" null: 2>&1 | awk '{print $1}'; }
ratio() { echo "scale=3; $1 / $2" | bc; }

# The scripts. Angles of the script language are degrees; u and v run from
# -1 to 1 across the picture.
printf 'r=1;\r\ng=1;\r\nb=1;\r\na=1;' > "$work/white.txt"
printf 'r=u*0.5+0.5; g=v*0.5+0.5; b=0.5; a=1' > "$work/gradient.txt"
printf 'r=(sin (ux*7))*0.5+0.5; g=(cos (vy*5))*0.5+0.5; b=u*v; a=1' > "$work/waves.txt"
printf 'if (u < 2) then { s = 0; for "_i" from 1 to 16 do { s = s + _i * u }; r = s / 136 * 0.5 + 0.5; g = 0.5; b = 0.5; a = 1 }' > "$work/loop.txt"
printf 'c = (src pixel [u,v])*0.5 + avg*0.5' > "$work/blend.txt"
u="(i/$last*2-1)"
v="(j/$last*2-1)"
declare -A imfx=(
  [white]="-channel RGBA -fx 1"
  [gradient]="-channel R -fx i/$last -channel G -fx j/$last -channel B -fx 0.5 -channel A -fx 1"
  [waves]="-channel R -fx sin(i*7*pi/180)*0.5+0.5 -channel G -fx cos(j*5*pi/180)*0.5+0.5 -channel B -fx max(0,$u*$v) -channel A -fx 1"
  [loop]="-channel R -fx $u*0.5+0.5 -channel G -fx 0.5 -channel B -fx 0.5 -channel A -fx 1"
)
declare -A gmicfill=(
  [white]="255"
  [gradient]="c==0?x/$last*255:c==1?y/$last*255:c==2?127.5:255"
  [waves]="c==0?(sin(x*7*pi/180)*0.5+0.5)*255:c==1?(cos(y*5*pi/180)*0.5+0.5)*255:c==2?max(0,(x/$last*2-1)*(y/$last*2-1))*255:255"
  [loop]="c==0?((x/$last*2-1)*0.5+0.5)*255:c<3?127.5:255"
)

printf '%-7s | %8s | %8s %6s %7s | %8s %6s %7s\n' script "ours s" "IM s" "diff" "ours/IM" "gmic s" "diff" "ours/gm"
for name in white gradient waves loop; do
  ours=$(seconds "$gen" $side $side "$work/$name.txt" "$work/$name.png")
  # shellcheck disable=SC2086
  imt=$(seconds "$im" -size ${side}x${side} xc:black -alpha on ${imfx[$name]} -depth 8 "PNG32:$work/${name}_im.png")
  imd=$(differ "$work/$name.png" "$work/${name}_im.png")
  if ((have_gmic)); then
    gmt=$(seconds gmic $side,$side,1,4 -fill "${gmicfill[$name]}" -cut 0,255 -round -o "$work/${name}_gm.png")
    gmd=$(differ "$work/$name.png" "$work/${name}_gm.png")
    printf '%-7s | %8.3f | %8.3f %6s %7s | %8.3f %6s %7s\n' $name "$ours" "$imt" "$imd" "$(ratio "$ours" "$imt")" \
      "$gmt" "$gmd" "$(ratio "$ours" "$gmt")"
  else
    printf '%-7s | %8.3f | %8.3f %6s %7s | %8s\n' $name "$ours" "$imt" "$imd" "$(ratio "$ours" "$imt")" "no gmic"
  fi
done

# The filter: half the source, half its average colour, on an opaque source.
"$im" -seed 7 -size ${side}x${side} plasma:fractal -alpha off -depth 8 "PNG32:$work/src.png"
ours=$(seconds "$filter" "$work/src.png" "$work/blend.txt" "$work/blend.png")
imt=$(seconds "$im" "$work/src.png" -channel RGB -fx "u*0.5+mean*0.5" -depth 8 "PNG32:$work/blend_im.png")
imd=$(differ "$work/blend.png" "$work/blend_im.png")
if ((have_gmic)); then
  # Each colour channel on its own, so that ia is that channel's average.
  gmt=$(seconds gmic "$work/src.png" -split c -fill[0-2] "i*0.5+ia*0.5" -append c -cut 0,255 -round \
    -o "$work/blend_gm.png")
  gmd=$(differ "$work/blend.png" "$work/blend_gm.png")
  printf '%-7s | %8.3f | %8.3f %6s %7s | %8.3f %6s %7s\n' blend "$ours" "$imt" "$imd" "$(ratio "$ours" "$imt")" \
    "$gmt" "$gmd" "$(ratio "$ours" "$gmt")"
else
  printf '%-7s | %8.3f | %8.3f %6s %7s | %8s\n' blend "$ours" "$imt" "$imd" "$(ratio "$ours" "$imt")" "no gmic"
fi
