#!/bin/bash
# Whole-process conversion benchmark: generated textures converted to DXT1
# and DXT5 PAA by morwick and to DXT1 and DXT5 DDS by ImageMagick, both with
# their full mipmap chains. Each output is decoded back (PAA by morwick, DDS
# by ImageMagick) and compared with the source. Prints, per side, format and
# texture, wall time, peak memory (and its ratio to the source's 32-bit pixel
# size) and PSNR of both, and the time ratio morwick / ImageMagick.
#
# Usage: bench/convert_vs_imagemagick.sh [morwick binary] [sides...]
#   default binary build-bench/img/viewer/morwick, default sides 1024 2048
#   (add 8192 for the large-picture memory figure; it takes a while).
#   BENCH_RUNS=n runs each conversion n times and keeps the shortest time
#   and the largest peak (default 1), for figures on a busy machine.
# Needs ImageMagick (convert, compare) and GNU time.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
morwick=${1:-$here/build-bench/img/viewer/morwick}
shift || true
sides=("$@")
((${#sides[@]})) || sides=(1024 2048)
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

runs=${BENCH_RUNS:-1}
# "seconds peakKB" of a command: the shortest time and the largest peak of
# $runs runs.
measure() {
  local best_s="" peak_kb=0 s kb
  for ((run = 0; run < runs; ++run)); do
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 || return 1
    read -r s kb < "$work/time"
    if [ -z "$best_s" ] || awk -v a="$s" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then best_s=$s; fi
    ((kb > peak_kb)) && peak_kb=$kb
  done
  echo "$best_s $peak_kb"
}
psnr() { compare -metric PSNR "$1" "$2" null: 2>&1 | awk '{print $1}'; }

printf '%-5s %-4s %-6s | %7s %7s %5s %7s | %7s %7s %5s %7s | %5s\n' side fmt source \
  "ours s" "ours MB" "x src" "PSNR" "IM s" "IM MB" "x src" "PSNR" "t/IM"
for side in "${sides[@]}"; do
  src_mb=$(awk -v s="$side" 'BEGIN { printf "%.9f", s * s * 4 / 1048576 }')
  # Two textures: plasma clouds and a gradient with grain, each opaque (for
  # DXT1) and with a soft radial alpha (for DXT5). PNG, whose rows have one
  # order only (ImageMagick keeps a TGA's bottom-up rows as they are stored
  # and only records the orientation); true colour even where a small side
  # has few enough colours for a palette, which the converter does not read.
  "$im" -seed 29 -size "${side}x${side}" plasma:fractal -blur 0x1 -depth 8 -alpha off "PNG24:$work/clouds.png"
  "$im" -seed 29 -size "${side}x${side}" gradient:'#2050c0'-'#e0a040' -attenuate 0.4 +noise Gaussian \
    -depth 8 -alpha off "PNG24:$work/grain.png"
  for texture in clouds grain; do
    "$im" "$work/$texture.png" \( -size "${side}x${side}" radial-gradient:white-black \) \
      -alpha off -compose CopyOpacity -composite -depth 8 "PNG32:$work/${texture}_alpha.png"
  done
  for fmt in dxt1 dxt5; do
    for texture in clouds grain; do
      source=$([ $fmt = dxt1 ] && echo "$texture" || echo "${texture}_alpha")
      read -r ours_s ours_kb < <(measure "$morwick" --convert "$work/$source.png" "$work/out_$fmt.paa")
      "$morwick" --convert "$work/out_$fmt.paa" "$work/back_paa.png" >/dev/null 2>&1
      read -r im_s im_kb < <(measure "$im" "$work/$source.png" -define dds:compression=$fmt "$work/out_$fmt.dds")
      "$im" "$work/out_$fmt.dds" -depth 8 "$work/back_dds.png"
      awk -v side="$side" -v fmt="$fmt" -v src="$texture" -v os="$ours_s" -v ok="$ours_kb" -v is="$im_s" \
          -v ik="$im_kb" -v op="$(psnr "$work/$source.png" "$work/back_paa.png")" \
          -v ip="$(psnr "$work/$source.png" "$work/back_dds.png")" -v smb="$src_mb" 'BEGIN {
        printf "%-5s %-4s %-6s | %7.2f %7.1f %5.2f %7.3f | %7.2f %7.1f %5.2f %7.3f | %5.2f\n", side, fmt, src,
               os, ok / 1024, ok / 1024 / smb, op, is, ik / 1024, ik / 1024 / smb, ip, (is > 0 ? os / is : 0) }'
    done
  done
done
echo "(x src: peak memory / the source's 32-bit pixel size; PSNR in dB over all channels; t/IM: our time / ImageMagick's;"
echo " best of $runs run(s); machine load affects times)"
