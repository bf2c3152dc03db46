# JUCE 7 from Debian's juce-modules-source, compiled into static, position-independent libraries:
# quorx_juce, which every plug-in deliverable links, and (through the same function) the
# standalone application's own.
include_guard(GLOBAL)
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(QUORX_FREETYPE REQUIRED IMPORTED_TARGET freetype2)

set(QUORX_JUCE_MODULES
  juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
  juce_gui_extra juce_audio_basics juce_audio_devices juce_audio_formats
  juce_audio_processors juce_audio_utils)

# quorx_juce_library(<target> [APPLICATION] [DEFINITIONS <definition>...])
# APPLICATION builds JUCE as an application's (JUCE_STANDALONE_APPLICATION=1) with no modal loops
# and the JACK device type; without it, as a plug-in's, where the file-access layer still needs
# modal loops. DEFINITIONS are added to the public compile definitions.
function(quorx_juce_library target)
  cmake_parse_arguments(ARG "APPLICATION" "" "DEFINITIONS" ${ARGN})
  if(ARG_APPLICATION)
    set(standalone 1)
    set(modal_loops 0)
    set(jack 1)
  else()
    set(standalone 0)
    set(modal_loops 1)
    set(jack 0)
  endif()
  add_library(${target} STATIC)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  foreach(m IN LISTS QUORX_JUCE_MODULES)
    target_link_libraries(${target} PRIVATE juce::${m})
    target_include_directories(${target} SYSTEM PUBLIC
      $<TARGET_PROPERTY:juce::${m},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PUBLIC JUCE_MODULE_AVAILABLE_${m}=1)
  endforeach()
  # JUCE's VST hosting compiles against our own protocol headers.
  target_include_directories(${target} SYSTEM PUBLIC ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../platform/vst)
  target_compile_definitions(${target} PUBLIC
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=${standalone}
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_XSHM=0
    JUCE_PLUGINHOST_VST=1
    JUCE_PLUGINHOST_VST3=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_PLUGINHOST_AU=0
    JUCE_MODAL_LOOPS_PERMITTED=${modal_loops}
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_CHECK_MEMORY_LEAKS=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0 JUCE_USE_MP3AUDIOFORMAT=0 JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_JACK=${jack}
    JUCE_ALSA=1
    ${ARG_DEFINITIONS}
    $<IF:$<CONFIG:Debug>,DEBUG=1,NDEBUG=1>)
  target_link_libraries(${target} PUBLIC PNG::PNG JPEG::JPEG ZLIB::ZLIB
    PkgConfig::QUORX_FREETYPE Threads::Threads ${CMAKE_DL_LIBS} asound rt)
  target_compile_options(${target} PRIVATE -w)
endfunction()

quorx_juce_library(quorx_juce)
