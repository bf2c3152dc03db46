# JUCE 7 from Debian's juce-modules-source, compiled once into one static,
# position-independent library that every deliverable links.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)

set(QUORX_JUCE_MODULES
  juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
  juce_gui_extra juce_audio_basics juce_audio_devices juce_audio_formats
  juce_audio_processors juce_audio_utils)

add_library(quorx_juce STATIC)
set_target_properties(quorx_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
foreach(m IN LISTS QUORX_JUCE_MODULES)
  target_link_libraries(quorx_juce PRIVATE juce::${m})
  target_include_directories(quorx_juce SYSTEM PUBLIC
    $<TARGET_PROPERTY:juce::${m},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(quorx_juce PUBLIC JUCE_MODULE_AVAILABLE_${m}=1)
endforeach()
# JUCE's VST hosting compiles against our own protocol headers.
target_include_directories(quorx_juce SYSTEM PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../platform/vst)
target_compile_definitions(quorx_juce PUBLIC
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=0
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_USE_XSHM=0
  JUCE_PLUGINHOST_VST=1
  JUCE_PLUGINHOST_VST3=0
  JUCE_PLUGINHOST_LADSPA=0
  JUCE_PLUGINHOST_LV2=0
  JUCE_PLUGINHOST_AU=0
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_CHECK_MEMORY_LEAKS=0
  JUCE_INCLUDE_ZLIB_CODE=0
  JUCE_INCLUDE_PNGLIB_CODE=0
  JUCE_INCLUDE_JPEGLIB_CODE=0
  JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0 JUCE_USE_MP3AUDIOFORMAT=0 JUCE_USE_LAME_AUDIO_FORMAT=0
  JUCE_JACK=0
  JUCE_ALSA=1
  $<IF:$<CONFIG:Debug>,DEBUG=1,NDEBUG=1>)
pkg_check_modules(QUORX_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
target_link_libraries(quorx_juce PUBLIC PNG::PNG JPEG::JPEG ZLIB::ZLIB
  PkgConfig::QUORX_FREETYPE Threads::Threads ${CMAKE_DL_LIBS} asound rt)
target_compile_options(quorx_juce PRIVATE -w)
