# Control maps through the built plug-in and the test host; included from tests/CMakeLists.txt.
# The concurrency case is also selected by a ThreadSanitizer pass through its label.
add_executable(quorx_controlmap_plugin_tests ${CMAKE_SOURCE_DIR}/tests/ControlMapPluginTest.cpp)
target_include_directories(quorx_controlmap_plugin_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(quorx_controlmap_plugin_tests PRIVATE
  quorx_vsthost quorx_plugin_common GTest::gtest GTest::gtest_main)
target_compile_options(quorx_controlmap_plugin_tests PRIVATE ${QUORX_WARNINGS})
target_compile_definitions(quorx_controlmap_plugin_tests PRIVATE QUORX_VST_PATH="$<TARGET_FILE:quorx-vst>")
add_dependencies(quorx_controlmap_plugin_tests quorx-vst)
gtest_discover_tests(quorx_controlmap_plugin_tests TEST_PREFIX "plugin." TEST_FILTER "-*Concurrent*"
  DISCOVERY_TIMEOUT 60)
gtest_discover_tests(quorx_controlmap_plugin_tests TEST_PREFIX "plugin." TEST_FILTER "*Concurrent*"
  DISCOVERY_TIMEOUT 60 PROPERTIES LABELS tsan TIMEOUT 900)
