#!/bin/bash
# Builds morwick and its tools (build/tools/) and runs morwick on the shipped
# example: without arguments it converts examples/sample.tga to
# /tmp/morwick-example.paa; with arguments they are handed to the program
# (e.g. --convert a.tga b.paa). The example texture-conversion config is used
# unless the machine has its own registry entry.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
ninja -C "$root/build" morwick morwick-eval morwick-generate morwick-filter make_example_texture > /dev/null

machine_registry="${XDG_CONFIG_DIRS:-/etc/xdg}"
machine_registry="${machine_registry%%:*}/morwick/registry.ini"
if ! grep -qi '^configPath' "$machine_registry" 2>/dev/null; then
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
