# A fuzz target run as a test. With clang and QUORX_LIBFUZZER=ON it is a libFuzzer binary that adds
# what it finds to a work folder (never the committed seeds); otherwise the shared plain driver runs
# the seeds and a fixed series of random and mutated inputs.
#
# quorx_add_fuzz_test(<target> SOURCE <file> LINK <library> TEST <name> CORPUS <seed folder>
#                     FUZZ_RUNS <n> PLAIN_RUNS <n> MAX_LEN <bytes> [PLAIN_MAX_LEN <bytes>]
#                     [DATA_ROOT <folder name>] [ENVIRONMENT <more variables>...] [TIMEOUT <s>])
function(quorx_add_fuzz_test target)
  cmake_parse_arguments(F "" "SOURCE;LINK;TEST;CORPUS;FUZZ_RUNS;PLAIN_RUNS;MAX_LEN;PLAIN_MAX_LEN;DATA_ROOT;TIMEOUT"
                        "ENVIRONMENT" ${ARGN})
  if(NOT F_DATA_ROOT)
    set(F_DATA_ROOT data-root)
  endif()
  if(NOT F_TIMEOUT)
    set(F_TIMEOUT 600)
  endif()
  add_executable(${target} ${F_SOURCE})
  target_link_libraries(${target} PRIVATE ${F_LINK})
  target_compile_options(${target} PRIVATE ${QUORX_WARNINGS})
  if(QUORX_LIBFUZZER AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${target}-corpus-work)
    file(MAKE_DIRECTORY ${work})
    add_test(NAME ${F_TEST} COMMAND ${target} -runs=${F_FUZZ_RUNS} -seed=1 -max_len=${F_MAX_LEN} ${work} ${F_CORPUS})
  else()
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/presets/io/fuzz/FuzzDriver.cpp)
    set(length)
    if(F_PLAIN_MAX_LEN)
      set(length -max_len=${F_PLAIN_MAX_LEN})
    endif()
    add_test(NAME ${F_TEST} COMMAND ${target} -runs=${F_PLAIN_RUNS} -seed=1 ${length} ${F_CORPUS})
  endif()
  set(environment "QUORX_DATA_ROOT=${CMAKE_CURRENT_BINARY_DIR}/${F_DATA_ROOT}" ${F_ENVIRONMENT})
  set_tests_properties(${F_TEST} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT ${F_TIMEOUT})
endfunction()
