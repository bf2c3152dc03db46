#!/usr/bin/env bash
# Plays a VST instrument in a real Ardour 7 session, headless. session_test.lua, run by
# ardour7-lua on the Dummy backend, in three processes:
#   create         adds a MIDI track with the plug-in, records and edits a MIDI region while the
#                  engine runs the plug-in, sets a parameter, saves;
#   reopen before  reopens the session, checks that the plug-in, the parameter and the notes came
#                  back, renders the track, saves again;
#   reopen after   the same with what the second step saved.
# Then the plug-in state of the three saves is compared (parameter values, and the chunk bytes),
# every rendered channel is checked for finite samples, and the main pair for sound where the
# notes play, silence before them, and the second render against the first.
#
# Usage: session.sh <plugin folder or .so> <plugin name> <out dir> [param index] [param value]
#   <plugin folder>  the only folder Ardour searches for Linux VSTs (recursively), e.g. a bundle;
#                    a single .so is given a folder of its own
#   <plugin name>    the name Ardour lists, i.e. the plug-in's effect name ("amsynth", "QUORX2")
#   <out dir>        receives before-N.wav and after-N.wav (N = output channel), session_test.log
#                    and the session file as each step saved it (create.ardour, reopen-*.ardour)
#   param index/value  a parameter to set before saving and read back after each reopening
#                      (normalised 0..1, away from its default; default index 0, value 0.25)
# Environment: QUORX_ARDOUR_TIMEOUT (s per Ardour process, default 180), QUORX_ARDOUR_MIN_RMS
#   (dBFS a note window must exceed, default -50), QUORX_ARDOUR_MAX_LEAD_RMS (dBFS the lead-in
#   must stay under, default -70), QUORX_ARDOUR_CHUNKS (all: every save holds the same chunk,
#   the default; reload: every save after the first reload; off), QUORX_ARDOUR_DATA_SEED (a
#   folder copied into the plug-in's otherwise empty QUORX_DATA_ROOT), QUORX_ARDOUR_KEEP=1 keeps
#   the temporary folder.
# Exit 0 on success, 77 when Ardour is not installed, 1 on failure, 2 on bad usage.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [ $# -lt 3 ] || [ $# -gt 5 ]; then
  sed -n '/^# Usage:/,/^# Exit/p' "$0"
  exit 2
fi
plugin_arg=$1
plugin_name=$2
out_dir=$3
param_index=${4:-0}
param_value=${5:-0.25}
timeout_s=${QUORX_ARDOUR_TIMEOUT:-180}

ardour_require "$ARDOUR_LUA" "$ARDOUR_VST_SCANNER" python3 timeout sha1sum
if [ ! -e "$plugin_arg" ]; then
  echo "FAIL: $plugin_arg does not exist"
  exit 1
fi
mkdir -p "$out_dir" || exit 1
out_dir=$(realpath "$out_dir")
rm -f "$out_dir"/before-*.wav "$out_dir"/after-*.wav "$out_dir/session_test.log" "$out_dir"/*.ardour
ardour_private_home

if [ -d "$plugin_arg" ]; then
  # Canonical, so that the paths Ardour composes while searching match the scanned ones.
  plugin_dir=$(realpath "$plugin_arg")
else
  plugin_dir="$ARDOUR_TMP/plugin"
  mkdir -p "$plugin_dir"
  ln -s "$(realpath "$plugin_arg")" "$plugin_dir/"
fi

# Ardour reads LXVST_PATH only while its rc option plugin-path-lxvst is unset (a fresh HOME);
# session_test.lua sets that option as well. Keep other plug-in kinds off the system folders.
export LXVST_PATH="$plugin_dir" VST_PATH="$ARDOUR_TMP/none" VST3_PATH="$ARDOUR_TMP/none"
mkdir -p "$ARDOUR_TMP/none"

# Discovery at session creation reads the scanner's cache only; fill it the way Ardour's own
# plug-in scan does, one scanner process per shared object.
found=0
while IFS= read -r so; do
  found=1
  ardour_wait_until_older "$so"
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
for step in "create" "reopen before" "reopen after"; do
  read -r mode name <<<"$step"
  step_log="$ARDOUR_TMP/$mode${name:+-$name}.log"
  echo "== ardour7-lua session_test.lua $step" | tee -a "$log"
  for attempt in 1 2; do
    start=$EPOCHREALTIME
    timeout -k 10 "$timeout_s" "$ARDOUR_LUA" "$ARDOUR_TESTS_DIR/session_test.lua" "$mode" \
      "$ARDOUR_TMP/session" "$plugin_name" "$out_dir" "$param_index" "$param_value" "$plugin_dir" \
      ${name:+"$name"} </dev/null >"$step_log" 2>&1
    rc=$?
    took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
    cat "$step_log" >>"$log"
    # Ardour 7 now and then aborts on an uncaught exception of its own (boost's bad optional
    # access) while it builds a new session, whatever plug-in it holds; that step alone, from
    # nothing, is run once more. Any other failure, and any failure after it, stands.
    if [ "$mode" = create ] && [ $attempt -eq 1 ] && [ $rc -eq 134 ] &&
      grep -q "^terminate called after throwing an instance of 'boost::" "$step_log"; then
      grep -v -e "Ignored automation data for non-automatable parameter" "$step_log"
      echo "NOTE: ardour7-lua aborted on its own exception after $took s; the create step runs again on a fresh session" |
        tee -a "$log"
      rm -rf "$ARDOUR_TMP/session"
      continue
    fi
    break
  done
  # Ardour names each saved parameter value the plug-in does not mark automatable: noise here.
  grep -v -e "Ignored automation data for non-automatable parameter" "$step_log"
  echo "INFO: $step took $took s (exit $rc)"
  if [ $rc -ne 0 ]; then
    case $rc in
      124|137) echo "FAIL: ardour7-lua ($step) did not finish within $timeout_s s" ;;
      *) echo "FAIL: ardour7-lua ($step) exited with $rc" ;;
    esac
    status=1
  fi
  if ! grep -q '^RESULT: PASS$' "$step_log"; then
    echo "FAIL: the $step step did not pass"
    status=1
  fi
  [ $status -eq 0 ] || break
  cp "$ARDOUR_TMP/session/quorx_ardour_test.ardour" "$out_dir/$mode${name:+-$name}.ardour"
done

# Windows follow the notes in session_test.lua: A4 0.5-1.5 s, chord 1.75-2.75 s; 0.1 s margins
# keep attack and release out. Channels 1 and 2 are the main pair; further ones (a multi-output
# build's separate outputs) may rightly stay silent, so they are only checked for finite samples.
min_rms=${QUORX_ARDOUR_MIN_RMS:--50}
max_lead=${QUORX_ARDOUR_MAX_LEAD_RMS:--70}
windows=(--audible 0.6:1.4 --audible 1.85:2.65 --quiet 0:0.45 --min-rms "$min_rms" --max-quiet-rms "$max_lead")
# Restored from the first save, the plug-in must save the same state again, twice.
if [ $status -eq 0 ]; then
  python3 "$ARDOUR_TESTS_DIR/state_check.py" --chunks "${QUORX_ARDOUR_CHUNKS:-all}" "$out_dir/create.ardour" \
    "$out_dir/reopen-before.ardour" "$out_dir/reopen-after.ardour" || status=1
fi

if [ $status -eq 0 ]; then
  for render in before after; do
    if [ ! -f "$out_dir/$render-1.wav" ]; then
      echo "FAIL: no $render-1.wav in $out_dir"
      status=1
    fi
  done
  for render in before after; do
    channel=1
    while [ -f "$out_dir/$render-$channel.wav" ]; do
      checks=()
      if [ $channel -le 2 ]; then
        checks=("${windows[@]}")
        [ $render = after ] && checks+=(--compare "$out_dir/before-$channel.wav" --max-diff-db 3)
      fi
      python3 "$ARDOUR_TESTS_DIR/wav_check.py" "$out_dir/$render-$channel.wav" "${checks[@]}" || status=1
      channel=$((channel + 1))
    done
  done
fi

if [ $status -eq 0 ]; then
  echo "PASS: '$plugin_name' played, saved and restored in Ardour"
else
  echo "FAIL: see above"
fi
exit $status
