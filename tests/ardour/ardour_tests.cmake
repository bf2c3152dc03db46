# Real third-party host checks with Debian's Ardour 7, headless (see scan.sh and session.sh).
# Included from tests/CMakeLists.txt. Every test loads a plug-in into Ardour's own processes,
# which lack a sanitizer runtime: all carry the label no_sanitize (and ardour), none is defined in
# a sanitizer build, and each reports "skipped" (77) when Ardour is not installed.

if(QUORX_SANITIZE OR QUORX_TSAN)
  message(STATUS "Ardour host tests left out: a sanitized plug-in cannot load into Ardour")
  return()
endif()

set(QUORX_ARDOUR_TESTS_DIR ${CMAKE_CURRENT_LIST_DIR})
if(DEFINED QUORX_BUNDLE_DIR)
  set(_quorx_ardour_bundles ${QUORX_BUNDLE_DIR})
else()
  set(_quorx_ardour_bundles ${CMAKE_BINARY_DIR}/bundles)
endif()
set(QUORX_ARDOUR_PLUGIN_DIR ${_quorx_ardour_bundles} CACHE PATH
  "Folder holding the VST bundles that the Ardour tests load")
if(DEFINED QUORX_VST_BUNDLE)
  set(_quorx_ardour_stem ${QUORX_VST_BUNDLE})
else()
  set(_quorx_ardour_stem QUORX2)
endif()
if(DEFINED QUORX_VST_MULTI_BUNDLE)
  set(_quorx_ardour_multi_stem ${QUORX_VST_MULTI_BUNDLE})
else()
  set(_quorx_ardour_multi_stem QUORX2-10)
endif()
# Ardour lists a VST under its effect name, else its product string, else the file's stem.
set(QUORX_ARDOUR_NAME "QUORX2" CACHE STRING
  "Name under which Ardour lists the stereo plug-in")
set(QUORX_ARDOUR_MULTI_NAME "QUORX2 (10 Voices)" CACHE STRING
  "Name under which Ardour lists the ten-output plug-in")
# A host-visible parameter set before saving and read back after reopening: normalised, away
# from its default, exactly representable in float.
set(QUORX_ARDOUR_PARAM_INDEX 496 CACHE STRING "Parameter index the Ardour session test sets")
set(QUORX_ARDOUR_PARAM_VALUE 0.3125 CACHE STRING "Value (0..1) the Ardour session test sets")
option(QUORX_ARDOUR_SESSIONS "Play, save and restore our plug-ins in Ardour sessions" ON)
option(QUORX_ARDOUR_SELFTEST "Also prove the Ardour harness on Debian's amsynth when installed" ON)
set(QUORX_ARDOUR_AMSYNTH /usr/lib/vst/amsynth_vst.so CACHE FILEPATH
  "Third-party VST 2.4 synth the Ardour harness proves itself on")

# ardour.scan.<id>: Ardour's scanner loads every .so in <plugin> and its record matches ARGN
# (KEY=VALUE of the scanner's VST2Info). ardour.session.<id>: a session plays, saves and
# restores <name> from <plugin>; its renders and saved sessions land in ardour/<id>/.
function(quorx_add_ardour_tests id plugin name param_index param_value)
  set(expect)
  foreach(e IN LISTS ARGN)
    list(APPEND expect --expect ${e})
  endforeach()
  add_test(NAME ardour.scan.${id}
    COMMAND ${QUORX_ARDOUR_TESTS_DIR}/scan.sh ${expect} ${plugin})
  set_tests_properties(ardour.scan.${id} PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 180 LABELS "no_sanitize;ardour")
  if(NOT QUORX_ARDOUR_SESSIONS AND NOT id MATCHES "^selftest")
    return()
  endif()
  add_test(NAME ardour.session.${id}
    COMMAND ${QUORX_ARDOUR_TESTS_DIR}/session.sh ${plugin} ${name}
            ${CMAKE_CURRENT_BINARY_DIR}/ardour/${id} ${param_index} ${param_value})
  # Three Ardour processes of at most 180 s each, a few seconds in practice.
  set_tests_properties(ardour.session.${id} PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 660 LABELS "no_sanitize;ardour")
endfunction()

set(_quorx_ardour_common n_inputs=0 n_midi_inputs=1 is_instrument=1 can_process_replace=1)
quorx_add_ardour_tests(${_quorx_ardour_stem} ${QUORX_ARDOUR_PLUGIN_DIR}/${_quorx_ardour_stem}.vst
  ${QUORX_ARDOUR_NAME} ${QUORX_ARDOUR_PARAM_INDEX} ${QUORX_ARDOUR_PARAM_VALUE}
  name=${QUORX_ARDOUR_NAME} uid=QRV2 n_outputs=2 ${_quorx_ardour_common})
quorx_add_ardour_tests(${_quorx_ardour_multi_stem}
  ${QUORX_ARDOUR_PLUGIN_DIR}/${_quorx_ardour_multi_stem}.vst
  ${QUORX_ARDOUR_MULTI_NAME} ${QUORX_ARDOUR_PARAM_INDEX} ${QUORX_ARDOUR_PARAM_VALUE}
  name=${QUORX_ARDOUR_MULTI_NAME} uid=QRM2 n_outputs=10 ${_quorx_ardour_common})

# The harness itself, on a synth we did not write. amsynth rewrites its chunk once when first
# restored (an empty preset name swallows the next line), so only later saves must match.
if(QUORX_ARDOUR_SELFTEST AND EXISTS ${QUORX_ARDOUR_AMSYNTH})
  quorx_add_ardour_tests(selftest.amsynth ${QUORX_ARDOUR_AMSYNTH} amsynth 9 0.25
    name=amsynth uid=amsy n_outputs=2 ${_quorx_ardour_common})
  set_tests_properties(ardour.session.selftest.amsynth PROPERTIES
    ENVIRONMENT "QUORX_ARDOUR_CHUNKS=reload")
endif()
