#!/bin/bash
# Makes examples/texconvert.cfg this machine's texture-conversion config when
# the machine has none, so that morwick converts and opens the viewer in any
# later shell: the config is copied beside the machine registry, and the
# registry (the first folder of $XDG_CONFIG_DIRS, default /etc/xdg, +
# /morwick/registry.ini) gets a configPath that names it. An entry that
# morwick reads is never replaced, nor any file that is there already; the
# paths written are absolute. Status 1 when the files cannot be written (not
# root, for example).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dirs="${XDG_CONFIG_DIRS:-/etc/xdg}"
first="${dirs%%:*}"
first="${first:-/etc/xdg}"
# A relative folder is taken from here, so that the config path written
# works from any folder.
if [[ "$first" != /* ]]; then first="$PWD/$first"; fi
folder="$first/morwick"
registry="$folder/registry.ini"
config="$folder/texconvert.cfg"
key='HKEY_LOCAL_MACHINE\Software\Kelvarn\Quarnel'
section="[$key]"

# The configPath that morwick reads from the registry, as it reads it: lines
# cut of blanks (spaces, tabs, CR), a byte-order mark before the first, ";"
# and "#" lines skipped; sections and names compared ignoring case; the last
# value of the name in the section wins. Empty when there is none.
configured_path() {
  want="$key" LC_ALL=C awk '
    function trim(s) { gsub(/^[ \t\r]+|[ \t\r]+$/, "", s); return s }
    BEGIN { want = tolower(ENVIRON["want"]) }
    NR == 1 && substr($0, 1, 3) == "\357\273\277" { $0 = substr($0, 4) }
    { line = trim($0) }
    line == "" || line ~ /^[;#]/ { next }
    line ~ /^\[.*\]$/ { section = tolower(trim(substr(line, 2, length(line) - 2))); next }
    section == want && (eq = index(line, "=")) > 0 && tolower(trim(substr(line, 1, eq - 1))) == "configpath" {
      value = trim(substr(line, eq + 1))
    }
    END { printf "%s", value }' "$registry" 2>/dev/null || true
}

# morwick takes an entry that is not empty and, with its NUL, fits 1024 bytes.
bytes="$(configured_path | wc -c)"
if (( bytes > 0 && bytes < 1024 )); then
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
# registry's other sections (a source-control provider) stay as they were;
# an empty configPath before it is overridden, as the last value wins.
if [[ -s "$registry" && -n "$(tail -c 1 "$registry")" ]]; then echo >> "$registry"; fi
printf '%s\nconfigPath=%s\n' "$section" "$config" >> "$registry"
chmod a+r "$registry"
wrote+=("$registry (configPath=$config)")
echo "morwick: installed the example texture-conversion config as this machine's config:"
printf '  %s\n' "${wrote[@]}"
echo "  To use another config, change configPath in $registry (an absolute path);"
echo "  README.md, \"The texture-conversion config\", tells more."
