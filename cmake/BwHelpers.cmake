# Shared build settings and small helpers for every target of the project.

set(BW_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
                -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
                -Wnull-dereference -Wdouble-promotion -Wformat=2 -Werror=return-type)
set(BW_C_WARNINGS -Wall -Wextra -Wpedantic)
# GCC 12 reports -Wrestrict inside libstdc++'s own inlined string concatenation
# (a known false positive of that release), so it says nothing about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND BW_WARNINGS -Wno-restrict)
endif()

if(BW_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# In a fuzzing build every library is instrumented for coverage, so a fuzzer
# is guided by the parser it drives and not only by its own harness.
# BW_FUZZING takes the catch-all handlers out of the entry points: there an
# exception is a finding, and must end the run instead of becoming a code.
if(BW_BUILD_FUZZERS)
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_compile_definitions(BW_FUZZING=1)
endif()

# bw_warnings(target): the project's warning set on one target.
function(bw_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${BW_WARNINGS}>
    $<$<COMPILE_LANGUAGE:C>:${BW_C_WARNINGS}>)
endfunction()

# bw_add_test(name SOURCES a_test.cpp ... LIBS lib ...): one GoogleTest executable
# registered with CTest. Tests run from a scratch directory of their own.
function(bw_add_test name)
  if(NOT BW_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  bw_warnings(${name})
  if(CMAKE_CROSSCOMPILING)
    # Under an emulator (Wine) each start costs a second or more: the whole
    # suite is one CTest test, less the cases listed in
    # BW_CROSS_TEST_EXCLUDE_<name> (gtest filter patterns, each with the
    # reason it cannot run there beside it). BW_CROSS_TEST_SKIP_<name>, a
    # reason, keeps a whole suite built but out of CTest.
    if(BW_CROSS_TEST_SKIP_${name})
      message(STATUS "${name}: built, not run under the emulator: ${BW_CROSS_TEST_SKIP_${name}}")
      return()
    endif()
    set(filter "")
    if(BW_CROSS_TEST_EXCLUDE_${name})
      list(JOIN BW_CROSS_TEST_EXCLUDE_${name} ":" excluded)
      set(filter "--gtest_filter=-${excluded}")
    endif()
    add_test(NAME ${name} COMMAND ${name} ${filter})
    set_tests_properties(${name} PROPERTIES TIMEOUT 1200)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
  endif()
endfunction()

# bw_add_fuzzer(name SOURCE file LIBS ...): a libFuzzer target, built only with clang
# when BW_BUILD_FUZZERS is on.
function(bw_add_fuzzer name)
  if(NOT BW_BUILD_FUZZERS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SOURCE" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCE})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  add_dependencies(bw_fuzzers ${name})
endfunction()

# bw_add_export_check(dll names_header): on Windows, a CTest test that reads the
# DLL's export table with objdump on the build machine and holds it against
# the kExportNames list of `names_header`.
function(bw_add_export_check target names_header)
  if(NOT BW_BUILD_TESTS)
    return()
  endif()
  find_program(BW_OBJDUMP NAMES ${CMAKE_OBJDUMP} x86_64-w64-mingw32-objdump objdump)
  add_test(NAME ${target}_export_table
           COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${BW_OBJDUMP} -DLIBRARY=$<TARGET_FILE:${target}>
                   -DNAMES=${names_header} -P ${PROJECT_SOURCE_DIR}/cmake/CheckDllExports.cmake)
endfunction()
