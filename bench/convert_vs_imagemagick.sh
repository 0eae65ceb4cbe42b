#!/bin/bash
# Whole-process conversion benchmark: generated textures converted to DXT1
# and DXT5 PAA by morwick and to DXT1 and DXT5 DDS by ImageMagick, both with
# the same number of mipmap levels. Two sources per side: photo-like (plasma
# clouds) and game-art-like (a few flat colours with sharp edges), opaque for
# DXT1 and with alpha for DXT5. Each output is decoded back (PAA by morwick,
# DDS by ImageMagick) and compared with the source. Prints, per case, the CPU
# time (user + system) and wall time of both sides, their peak memory and
# PSNR, and the ratios morwick / ImageMagick of CPU and wall time.
#
# Usage: bench/convert_vs_imagemagick.sh [morwick binary] [sides...]
#   default binary build-bench/img/viewer/morwick, default sides 4 256 512
#   1024 (add 2048, or 8192 for the large-picture memory figure; it takes a
#   while). BENCH_RUNS=n runs each conversion n times, taking turns with
#   ImageMagick's, and prints the medians (default 15 up to 512, 9 at 1024,
#   3 above).
# Needs ImageMagick (convert, compare), GNU time and python3.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
morwick=${1:-$here/build-bench/img/viewer/morwick}
shift || true
sides=("$@")
((${#sides[@]})) || sides=(4 256 512 1024)
runstat=(python3 "$here/bench/runstat.py")
# The plain ImageMagick program, not a wrapper that may stand before it.
im=convert
for c in /usr/bin/convert-im6.q16 /usr/bin/convert; do [ -x "$c" ] && { im=$c; break; }; done
[ -x "$morwick" ] || { echo "no morwick binary at $morwick" >&2; exit 1; }
command -v compare >/dev/null || { echo "ImageMagick's compare is needed" >&2; exit 1; }

work=$(mktemp -d /tmp/morwick-convert-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
# A sandboxed machine registry pointing the converter at hints by file name.
mkdir -p "$work/xdg/morwick"
printf '[HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel]\nconfigPath=%s/convert.cfg\n' "$work" \
  > "$work/xdg/morwick/registry.ini"
cat > "$work/convert.cfg" <<'EOF'
convertVersion = 8;
class textureHints
{
  class Dxt1 { name = "*_dxt1.paa"; format = "DXT1"; limitSize = 16384; };
  class Dxt5 { name = "*_dxt5.paa"; format = "DXT5"; limitSize = 16384; };
};
EOF
export XDG_CONFIG_DIRS=$work/xdg XDG_CONFIG_HOME=$work/home

# Peak resident memory of one run of a command, in KB.
peak_kb() { /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1; cat "$work/peak"; }
psnr() { compare -metric PSNR "$1" "$2" null: 2>&1 | awk '{print $1}'; }
# Sources of one side, PNG in true colour even where a small side has few
# enough colours for a palette, which the converter does not read (and PNG,
# whose rows have one order only: ImageMagick keeps a TGA's bottom-up rows
# as they are stored and only records the orientation).
make_sources() {
  local side=$1 size="${1}x${1}"
  # Photo: plasma clouds, with a soft radial alpha for DXT5.
  "$im" -seed 29 -size "$size" plasma:fractal -blur 0x1 -depth 8 -alpha off "PNG24:$work/photo.png"
  "$im" "$work/photo.png" \( -size "$size" radial-gradient:white-black \) \
    -alpha off -compose CopyOpacity -composite -depth 8 "PNG32:$work/photo_alpha.png"
  # Game art: a coarse grid of six flat colours, a disc and a dark outline,
  # with an on/off cut-out alpha for DXT5.
  "$im" -seed 29 -size 8x8 xc: +noise Random -colors 6 -filter point -resize "$size!" \
    -fill '#d8b040' -stroke '#201810' -strokewidth "$(((side + 63) / 64))" \
    -draw "circle $((side / 2)),$((side / 2)) $((side / 2)),$((side / 5))" \
    -depth 8 -alpha off "PNG24:$work/art.png"
  "$im" "$work/art.png" \( -size "$size" radial-gradient:white-black -threshold 40% \) \
    -alpha off -compose CopyOpacity -composite -depth 8 "PNG32:$work/art_alpha.png"
}

# Both lines are read, so that the helper never writes into a closed pipe
# (with unbuffered output it writes them one at a time).
{ read -r floor_cpu _; read -r _; } < <("${runstat[@]}" time 15 /bin/true ::: /bin/true)
printf '%-5s %-4s %-5s %3s | %8s %8s %6s %7s | %8s %8s %6s %7s | %5s %5s\n' side fmt src lvl \
  "ours CPU" "ours wall" "MB" "PSNR" "IM CPU" "IM wall" "MB" "PSNR" "CPU/IM" "wall/IM"
for side in "${sides[@]}"; do
  runs=${BENCH_RUNS:-3}
  if [ -z "${BENCH_RUNS:-}" ]; then ((side > 1024)) || runs=9; ((side > 512)) || runs=15; fi
  make_sources "$side"
  for fmt in dxt1 dxt5; do
    for texture in photo art; do
      source=$work/$texture.png
      [ $fmt = dxt5 ] && source=$work/${texture}_alpha.png
      ours=("$morwick" --convert "$source" "$work/out_$fmt.paa")
      ours_kb=$(peak_kb "${ours[@]}")
      read -r format levels < <("${runstat[@]}" paa "$work/out_$fmt.paa")
      [ "$format" = "${fmt^^}" ] || { echo "morwick wrote $format, not ${fmt^^}, for $source" >&2; exit 1; }
      # ImageMagick counts the mipmaps below the top level.
      theirs=("$im" "$source" -define "dds:compression=$fmt" -define "dds:mipmaps=$((levels - 1))" "$work/out_$fmt.dds")
      im_kb=$(peak_kb "${theirs[@]}")
      [ "$("${runstat[@]}" dds "$work/out_$fmt.dds")" = "$format $levels" ] ||
        { echo "ImageMagick's $fmt DDS does not have $levels levels of $format" >&2; exit 1; }
      { read -r ours_cpu ours_wall; read -r im_cpu im_wall; } \
        < <("${runstat[@]}" time "$runs" "${ours[@]}" ::: "${theirs[@]}")
      "$morwick" --convert "$work/out_$fmt.paa" "$work/back_paa.png" >/dev/null 2>&1
      "$im" "$work/out_$fmt.dds" -depth 8 "$work/back_dds.png"
      awk -v side="$side" -v fmt="$fmt" -v src="$texture" -v lvl="$levels" \
          -v oc="$ours_cpu" -v ow="$ours_wall" -v ok="$ours_kb" -v op="$(psnr "$source" "$work/back_paa.png")" \
          -v ic="$im_cpu" -v iw="$im_wall" -v ik="$im_kb" -v ip="$(psnr "$source" "$work/back_dds.png")" 'BEGIN {
        printf "%-5s %-4s %-5s %3d | %8.1f %8.1f %6.1f %7.3f | %8.1f %8.1f %6.1f %7.3f | %5.2f %5.2f\n",
               side, fmt, src, lvl, oc * 1000, ow * 1000, ok / 1024, op, ic * 1000, iw * 1000, ik / 1024, ip,
               (ic > 0 ? oc / ic : 0), (iw > 0 ? ow / iw : 0) }'
    done
  done
done
awk -v f="$floor_cpu" 'BEGIN { printf "(times in ms, medians of runs taken in turns with ImageMagick; /bin/true costs %.1f ms of CPU here;\n", f * 1000 }'
echo " MB: peak resident memory; PSNR in dB over all channels; lvl: mipmap levels of both outputs; machine load affects times)"
