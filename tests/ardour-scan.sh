#!/usr/bin/env bash
# Has Ardour 7's VST2 scanner (a real third-party host, run out of process) load each plug-in
# shared object given and checks what it found. Exit 77 (skipped) when the scanner is absent.
# Usage: ardour-scan.sh <bundle>/<stem>.so ...
set -uo pipefail
SCANNER=${ARDOUR_VST_SCANNER:-/usr/lib/ardour7/ardour-vst-scanner}
if [ ! -x "$SCANNER" ]; then
  echo "skipped: $SCANNER is not installed"
  exit 77
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Ardour's scanner and the plug-in write only below the temporary folder.
export HOME="$tmp/home" XDG_CACHE_HOME="$tmp/cache" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/share"
export QUORX_DATA_ROOT="$tmp/data" QUORX_VST_DIR="$tmp/vst"
export LD_LIBRARY_PATH="$(dirname "$SCANNER")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
mkdir -p "$HOME" "$QUORX_VST_DIR"

status=0
for so in "$@"; do
  bundle=$(dirname "$so")
  stem=$(basename "$so" .so)
  # The scanner touches the file it scans: scan a copy of the bundle.
  cp -R "$bundle" "$QUORX_VST_DIR/"
  target="$QUORX_VST_DIR/$(basename "$bundle")/$stem.so"
  case "$stem" in
    *-10) id=$(( (0x51 << 24) | (0x52 << 16) | (0x4D << 8) | 0x32 )); outputs=10 ;; # 'QRM2'
    *)    id=$(( (0x51 << 24) | (0x52 << 16) | (0x56 << 8) | 0x32 )); outputs=2 ;;  # 'QRV2'
  esac
  log="$tmp/$stem.log"
  # A hang at unload shows as the timeout's exit status 124.
  timeout 120 "$SCANNER" -f -v "$target" >"$log" 2>&1
  rc=$?
  cat "$log"
  if [ $rc -ne 0 ]; then
    echo "FAIL: scanner exited with $rc for $target"
    status=1
    continue
  fi
  for expected in "id=\"$id\"" "n_inputs=\"0\"" "n_outputs=\"$outputs\"" "is_instrument=\"1\"" \
                  "can_process_replace=\"1\"" "has_editor=\"1\"" "n_midi_inputs=\"1\""; do
    if ! grep -q "$expected" "$log"; then
      echo "FAIL: $target: the scanner's record lacks $expected"
      status=1
    fi
  done
done
exit $status
