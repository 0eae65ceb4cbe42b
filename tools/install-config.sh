#!/bin/bash
# Makes examples/texconvert.cfg this machine's texture-conversion config when
# the machine has none, so that morwick converts and opens the viewer in any
# later shell: the config is copied beside the machine registry, and the
# registry (the first folder of $XDG_CONFIG_DIRS, default /etc/xdg, +
# /morwick/registry.ini) gets a configPath that names it. An existing entry is
# never replaced, nor any file that is there already. Status 1 when the files
# cannot be written (not root, for example).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dirs="${XDG_CONFIG_DIRS:-/etc/xdg}"
first="${dirs%%:*}"
folder="${first:-/etc/xdg}/morwick"
registry="$folder/registry.ini"
config="$folder/texconvert.cfg"
section='[HKEY_LOCAL_MACHINE\Software\Kelvarn\Quarnel]'

if grep -qi '^[[:space:]]*configPath[[:space:]]*=' "$registry" 2>/dev/null; then
  echo "morwick: the machine registry $registry already names a config; it is kept."
  exit 0
fi
if ! mkdir -p "$folder" 2>/dev/null || ! touch "$registry" 2>/dev/null; then
  echo "morwick: cannot write the machine registry $registry (run as root, or see README.md," \
    "\"Running it as a normal user\")." >&2
  exit 1
fi
wrote=()
if [[ ! -e "$config" ]]; then
  install -m 644 "$root/examples/texconvert.cfg" "$config"
  wrote+=("$config (a copy of examples/texconvert.cfg)")
else
  echo "morwick: $config is there already and is kept."
fi
# The section goes at the end, after a line end of its own, so that the
# registry's other sections (a source-control provider) stay as they were.
if [[ -s "$registry" && -n "$(tail -c 1 "$registry")" ]]; then echo >> "$registry"; fi
printf '%s\nconfigPath=%s\n' "$section" "$config" >> "$registry"
chmod a+r "$registry"
wrote+=("$registry (configPath=$config)")
echo "morwick: installed the example texture-conversion config as this machine's config:"
printf '  %s\n' "${wrote[@]}"
echo "  To use another config, change configPath in $registry (an absolute path);"
echo "  README.md, \"The texture-conversion config\", tells more."
