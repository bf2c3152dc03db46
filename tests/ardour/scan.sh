#!/usr/bin/env bash
# Has Ardour 7's out-of-process VST2 scanner load each plug-in given (a .so, or a folder searched
# recursively for .so files as Ardour does) and checks the cache record it writes.
#
# Usage: scan.sh [--expect KEY=VALUE]... <plugin .so or folder>...
#   KEY is an attribute of the scanner's VST2Info record (name, id, uid, creator, n_inputs,
#   n_outputs, n_midi_inputs, is_instrument, can_process_replace, has_editor, ...).
# Exit 0 when every plug-in scanned and matched, 77 when Ardour is not installed, 1 otherwise.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

expect=()
paths=()
while [ $# -gt 0 ]; do
  case "$1" in
    --expect) [ $# -ge 2 ] || { echo "usage: $0 [--expect KEY=VALUE]... <plugin .so or folder>..."; exit 2; }
              expect+=("$2"); shift 2 ;;
    -h|--help) sed -n '2,/^# Exit/p' "$0"; exit 0 ;;
    *) paths+=("$1"); shift ;;
  esac
done
if [ ${#paths[@]} -eq 0 ]; then
  echo "usage: $0 [--expect KEY=VALUE]... <plugin .so or folder>..."
  exit 2
fi
ardour_require "$ARDOUR_VST_SCANNER" python3 timeout sha1sum
ardour_private_home

status=0
count=0
for path in "${paths[@]}"; do
  if [ ! -e "$path" ]; then
    echo "FAIL: $path does not exist"
    status=1
    continue
  fi
  path=$(realpath -s "$path")
  while IFS= read -r so; do
    count=$((count + 1))
    log="$ARDOUR_TMP/scan-$count.log"
    start=$EPOCHREALTIME
    ardour_scan "$so" "$log"
    rc=$?
    took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
    echo "== $so (scanner exit $rc, ${took} s)"
    sed 's/^/  | /' "$log"
    if [ $rc -ne 0 ]; then
      case $rc in
        124|137) echo "FAIL: $so: the scanner hung (killed after ${QUORX_ARDOUR_SCAN_TIMEOUT} s)" ;;
        *) echo "FAIL: $so: the scanner exited with $rc" ;;
      esac
      status=1
      continue
    fi
    cache=$(ardour_cache_file "$so")
    echo "  cache file $cache"
    python3 "$ARDOUR_TESTS_DIR/v2i_check.py" "$cache" "$so" "${expect[@]}" || status=1
  done < <(ardour_shared_objects "$path")
done

if [ $count -eq 0 ]; then
  echo "FAIL: no .so file found in ${paths[*]}"
  status=1
fi
[ $status -eq 0 ] && echo "PASS: $count plug-in file(s) scanned" || echo "FAIL: see above"
exit $status
