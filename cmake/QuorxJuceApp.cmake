# The application's own JUCE: the same modules as quorx_juce, built as a JUCE application that
# hosts VST modules on JACK or ALSA. The plug-in's quorx_juce stays as it is.
include_guard(GLOBAL)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(QUORX_APP_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
# JUCE opens libjack at run time; it needs only the headers here.
find_path(QUORX_JACK_INCLUDE_DIR jack/jack.h REQUIRED)

add_library(quorx_juce_app STATIC)
set_target_properties(quorx_juce_app PROPERTIES POSITION_INDEPENDENT_CODE ON)
foreach(m IN LISTS QUORX_JUCE_MODULES)
  target_link_libraries(quorx_juce_app PRIVATE juce::${m})
  target_include_directories(quorx_juce_app SYSTEM PUBLIC
    $<TARGET_PROPERTY:juce::${m},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(quorx_juce_app PUBLIC JUCE_MODULE_AVAILABLE_${m}=1)
endforeach()
target_include_directories(quorx_juce_app SYSTEM PUBLIC
  ${CMAKE_CURRENT_LIST_DIR}/../platform/vst ${QUORX_JACK_INCLUDE_DIR})
target_compile_definitions(quorx_juce_app PUBLIC
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=1
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_USE_XSHM=0
  JUCE_PLUGINHOST_VST=1
  JUCE_PLUGINHOST_VST3=0
  JUCE_PLUGINHOST_LADSPA=0
  JUCE_PLUGINHOST_LV2=0
  JUCE_PLUGINHOST_AU=0
  JUCE_MODAL_LOOPS_PERMITTED=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_CHECK_MEMORY_LEAKS=0
  JUCE_INCLUDE_ZLIB_CODE=0
  JUCE_INCLUDE_PNGLIB_CODE=0
  JUCE_INCLUDE_JPEGLIB_CODE=0
  JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0 JUCE_USE_MP3AUDIOFORMAT=0 JUCE_USE_LAME_AUDIO_FORMAT=0
  JUCE_JACK=1
  JUCE_JACK_CLIENT_NAME="QUORX2"
  JUCE_ALSA=1
  $<IF:$<CONFIG:Debug>,DEBUG=1,NDEBUG=1>)
target_link_libraries(quorx_juce_app PUBLIC PNG::PNG JPEG::JPEG ZLIB::ZLIB
  PkgConfig::QUORX_APP_FREETYPE Threads::Threads ${CMAKE_DL_LIBS} asound rt)
target_compile_options(quorx_juce_app PRIVATE -w)
