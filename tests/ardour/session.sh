#!/usr/bin/env bash
# Plays a VST instrument in a real Ardour 7 session, headless: session_test.lua (run by
# ardour7-lua on the Dummy backend) adds a MIDI track with the plug-in, writes notes, sets a
# parameter, exports, saves, reopens and checks the plug-in and its parameter came back; then
# both exported WAVs are checked for audible, finite sound where the notes play.
#
# Usage: session.sh <plugin folder> <plugin name> <out dir> [param index] [param value]
#   <plugin folder>  the only folder Ardour searches for Linux VSTs (recursively), e.g. a bundle
#   <plugin name>    the name Ardour lists, i.e. the plug-in's effect name ("amsynth", "QUORX2")
#   <out dir>        receives before.wav, after.wav, session_test.log and the saved .ardour file
#   param index/value  a parameter to set before saving and read back after reopening
#                      (normalised 0..1; default index 0, value 0.25)
# Environment: QUORX_ARDOUR_TIMEOUT (s per Ardour run, default 180), QUORX_ARDOUR_MIN_RMS
#   (dBFS a note window must exceed, default -50), QUORX_ARDOUR_MAX_LEAD_RMS (dBFS the silent
#   lead-in must stay under, default -70), QUORX_ARDOUR_KEEP=1 keeps the temporary folder.
# Exit 0 on success, 77 when Ardour is not installed, 1 on failure, 2 on bad usage.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [ $# -lt 3 ] || [ $# -gt 5 ]; then
  sed -n '7,12p' "$0"
  exit 2
fi
plugin_dir_arg=$1
plugin_name=$2
out_dir=$3
param_index=${4:-0}
param_value=${5:-0.25}
timeout_s=${QUORX_ARDOUR_TIMEOUT:-180}
preset_uuid=64be001f-9ff4-43e5-a538-119f7fba9680   # export/test-float-wav.preset

ardour_require "$ARDOUR_LUA" "$ARDOUR_VST_SCANNER" python3 timeout sha1sum
if [ ! -d "$plugin_dir_arg" ]; then
  echo "FAIL: plug-in folder $plugin_dir_arg does not exist"
  exit 1
fi
# Canonical, so that the paths Ardour composes while searching match the scanned ones.
plugin_dir=$(realpath "$plugin_dir_arg")
mkdir -p "$out_dir" || exit 1
out_dir=$(realpath "$out_dir")
rm -f "$out_dir/before.wav" "$out_dir/after.wav" "$out_dir/session_test.log" "$out_dir"/*.ardour
ardour_private_home

# Ardour reads LXVST_PATH only while its rc option plugin-path-lxvst is unset (a fresh HOME);
# session_test.lua sets that option as well. Keep other plug-in kinds off the system folders.
export LXVST_PATH="$plugin_dir" VST_PATH="$ARDOUR_TMP/none" VST3_PATH="$ARDOUR_TMP/none"
mkdir -p "$XDG_CONFIG_HOME/ardour7/export" "$ARDOUR_TMP/none"
cp "$ARDOUR_TESTS_DIR"/export/test-float-wav.format "$ARDOUR_TESTS_DIR"/export/test-float-wav.preset \
  "$XDG_CONFIG_HOME/ardour7/export/"

# Discovery at session creation reads the scanner's cache only; fill it the way Ardour's own
# plug-in scan does, one scanner process per shared object.
found=0
while IFS= read -r so; do
  found=1
  if ! ardour_scan "$so" "$ARDOUR_TMP/scan.log"; then
    cat "$ARDOUR_TMP/scan.log"
    echo "FAIL: Ardour's scanner failed on $so"
    exit 1
  fi
  grep -E '^\[(ERROR|WARNING)\]' "$ARDOUR_TMP/scan.log" | sed "s|^|scanner: |"
done < <(ardour_shared_objects "$plugin_dir")
if [ $found -eq 0 ]; then
  echo "FAIL: no .so file below $plugin_dir"
  exit 1
fi

log="$out_dir/session_test.log"
: >"$log"
status=0
# One ardour7-lua process per phase; the second loads what the first saved.
for mode in create reopen; do
  echo "== ardour7-lua session_test.lua $mode" | tee -a "$log"
  start=$EPOCHREALTIME
  timeout -k 10 "$timeout_s" "$ARDOUR_LUA" "$ARDOUR_TESTS_DIR/session_test.lua" "$mode" \
    "$ARDOUR_TMP/session" "$plugin_name" "$out_dir" "$param_index" "$param_value" "$plugin_dir" \
    "$preset_uuid" </dev/null >"$ARDOUR_TMP/$mode.log" 2>&1
  rc=$?
  took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
  cat "$ARDOUR_TMP/$mode.log" >>"$log"
  # Ardour lists every export format it cannot encode, and each saved parameter value the
  # plug-in does not mark automatable: nothing to do with the test.
  grep -v -e "^\[ERROR\]: Ignored format '.*': encoder is not available" \
          -e "Ignored automation data for non-automatable parameter" "$ARDOUR_TMP/$mode.log"
  echo "INFO: $mode took $took s (exit $rc)"
  if [ $rc -ne 0 ]; then
    case $rc in
      124|137) echo "FAIL: ardour7-lua ($mode) did not finish within $timeout_s s" ;;
      *) echo "FAIL: ardour7-lua ($mode) exited with $rc" ;;
    esac
    status=1
  fi
  if ! grep -q '^RESULT: PASS$' "$ARDOUR_TMP/$mode.log"; then
    echo "FAIL: the $mode phase did not pass"
    status=1
  fi
  [ $status -eq 0 ] || break
done
cp "$ARDOUR_TMP"/session/*.ardour "$out_dir/" 2>/dev/null

# Windows follow the notes in session_test.lua: A4 0.5-1.5 s, chord 1.75-2.75 s; a margin of
# 0.1 s on each side keeps attack and release out. Nothing sounds before 0.5 s.
min_rms=${QUORX_ARDOUR_MIN_RMS:--50}
max_lead=${QUORX_ARDOUR_MAX_LEAD_RMS:--70}
windows=(--audible 0.6:1.4 --audible 1.85:2.65 --quiet 0:0.45 --min-rms "$min_rms" --max-quiet-rms "$max_lead")
# The reopened session must render like the one it was saved from.
for wav in before after; do
  extra=()
  [ $wav = after ] && extra=(--compare "$out_dir/before.wav" --max-diff-db 3)
  if [ -f "$out_dir/$wav.wav" ]; then
    python3 "$ARDOUR_TESTS_DIR/wav_check.py" "$out_dir/$wav.wav" "${windows[@]}" "${extra[@]}" || status=1
  else
    echo "FAIL: no $wav.wav"
    status=1
  fi
done

[ $status -eq 0 ] && echo "PASS: '$plugin_name' played, saved and restored in Ardour" || echo "FAIL: see above"
exit $status
