# shellcheck shell=bash
# Shared by scan.sh and session.sh (sourced): where Debian's Ardour 7 lives, a private HOME for
# it, and its out-of-process VST2 scanner.

ARDOUR_LIB_DIR=${ARDOUR_LIB_DIR:-/usr/lib/ardour7}
ARDOUR_VST_SCANNER=${ARDOUR_VST_SCANNER:-$ARDOUR_LIB_DIR/ardour-vst-scanner}
ARDOUR_LUA=${ARDOUR_LUA:-/usr/bin/ardour7-lua}
QUORX_ARDOUR_SCAN_TIMEOUT=${QUORX_ARDOUR_SCAN_TIMEOUT:-60}   # s, one scanner run
# shellcheck disable=SC2034 # used by the scripts that source this file
ARDOUR_TESTS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Exit 77 (CTest's skip) unless every tool given is there.
ardour_require() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed (Debian packages ardour and python3)"
      exit 77
    fi
  done
}

# A fresh temporary HOME with its own XDG folders, removed at exit unless QUORX_ARDOUR_KEEP=1.
# Ardour keeps its config, plug-in cache and scan log there; the plug-in its data. No display:
# neither the scanner nor the Lua session may need one.
ardour_private_home() {
  ARDOUR_TMP=$(mktemp -d "${TMPDIR:-/tmp}/quorx-ardour.XXXXXX") || exit 1
  if [ "${QUORX_ARDOUR_KEEP:-0}" = 1 ]; then
    echo "INFO: keeping $ARDOUR_TMP"
  else
    trap 'rm -rf "$ARDOUR_TMP"' EXIT
  fi
  export HOME="$ARDOUR_TMP/home"
  export XDG_CACHE_HOME="$HOME/.cache" XDG_CONFIG_HOME="$HOME/.config"
  export XDG_DATA_HOME="$HOME/.local/share" XDG_STATE_HOME="$HOME/.local/state"
  export QUORX_DATA_ROOT="$ARDOUR_TMP/quorx-data" QUORX_VST_DIR="$ARDOUR_TMP/quorx-vst"
  mkdir -p "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" \
    "$QUORX_DATA_ROOT" "$QUORX_VST_DIR"
  # The plug-in's data folder starts empty, or as a copy of QUORX_ARDOUR_DATA_SEED.
  if [ -n "${QUORX_ARDOUR_DATA_SEED:-}" ]; then
    cp -R "$QUORX_ARDOUR_DATA_SEED/." "$QUORX_DATA_ROOT/" || exit 1
  fi
  unset DISPLAY WAYLAND_DISPLAY
}

# The cache file Ardour 7 keeps for one VST2 shared object: SHA-1 of the path as given.
ardour_cache_file() {
  local hash
  hash=$(printf '%s' "$1" | sha1sum | cut -d' ' -f1)
  printf '%s/ardour7/vst/%s-x64.v2i' "$XDG_CACHE_HOME" "$hash"
}

# Ardour trusts a cache record only while the plug-in file is older than it, in whole seconds,
# and the scanner dates the record "now": a plug-in written this very second would be ignored.
# Waits (3 s at most) until the file's modification second has passed.
ardour_wait_until_older() {
  local tries=0
  while [ "$(stat -L -c %Y "$1")" -ge "$(date +%s)" ] && [ $tries -lt 15 ]; do
    sleep 0.2
    tries=$((tries + 1))
  done
}

# Runs the scanner on one shared object, output to $2. Returns the scanner's exit status
# (124 when it hung, 128+n when signal n killed it).
ardour_scan() {
  timeout -k 5 "$QUORX_ARDOUR_SCAN_TIMEOUT" \
    env LD_LIBRARY_PATH="$ARDOUR_LIB_DIR${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    "$ARDOUR_VST_SCANNER" -f -v "$1" >"$2" 2>&1
}

# Lists the .so files below a folder (or the file itself), one a line, as Ardour's recursive
# LXVST discovery finds them.
ardour_shared_objects() {
  if [ -d "$1" ]; then
    find -L "$1" -type f -name '*.so' | LC_ALL=C sort
  else
    printf '%s\n' "$1"
  fi
}
