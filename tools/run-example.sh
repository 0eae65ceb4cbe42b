#!/bin/bash
# Builds morwick and its tools (build/tools/) and runs morwick on the shipped
# example: without arguments it converts examples/sample.tga to
# /tmp/morwick-example.paa; with arguments they are handed to the program
# (e.g. --convert a.tga b.paa). A machine without a texture-conversion config
# gets the example's as its own (tools/install-config.sh), so that morwick
# works in later shells too; where that cannot be written (not root), the
# example is used for this run only.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
ninja -C "$root/build" morwick morwick-eval morwick-generate morwick-filter make_example_texture > /dev/null

if ! bash "$root/tools/install-config.sh"; then
  echo "morwick: examples/texconvert.cfg is used for this run only." >&2
  sandbox="$(mktemp -d /tmp/morwick-example-XXXXXX)"
  # The folder lives as long as the script; the exit status stays morwick's.
  trap 'rm -rf "$sandbox"' EXIT
  mkdir -p "$sandbox/morwick"
  printf '[HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel]\nconfigPath=%s\n' \
    "$root/examples/texconvert.cfg" > "$sandbox/morwick/registry.ini"
  export XDG_CONFIG_DIRS="$sandbox"
fi

if (($# == 0)); then
  set -- --convert "$root/examples/sample.tga" /tmp/morwick-example.paa
fi
"$root/build/img/viewer/morwick" "$@"
status=$?
if ((status == 0)) && [[ "$1" == "--convert" ]]; then
  echo "Converted $2 -> $3"
fi
exit $status
