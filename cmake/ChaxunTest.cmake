# chaxun_add_gtest(NAME LABEL <label> [THREADS] [TIMEOUT <s>] SOURCES <files...> LIBS <targets...>)
# Builds one GoogleTest executable and registers each of its tests with CTest,
# labelled after the subsystem, with a per-test timeout. THREADS adds the
# label "threads" (tests whose threads share state: the ThreadSanitizer run,
# scripts/test --sanitize=thread, runs those).
# In a sanitizer build the tests, and the discovery that runs the executable
# at build time, get the sanitizer's options (CHAXUN_SANITIZER_ENV).
include(GoogleTest)
find_package(GTest REQUIRED)

function(chaxun_add_gtest name)
  cmake_parse_arguments(ARG "THREADS" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main chaxun_warnings)
  if(CHAXUN_SANITIZER_ENV)
    # gtest_discover_tests runs the executable (listing and each test) through
    # this command.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${CHAXUN_SANITIZER_ENV}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    TEST_LIST ${name}_TESTS
    PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT})
  if(ARG_THREADS)
    # A list cannot pass through gtest_discover_tests' PROPERTIES: the second
    # label is set by a file CTest includes after the discovered tests.
    set(labels_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
    file(WRITE "${labels_file}"
      "if(${name}_TESTS)\n"
      "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABEL};threads\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_file}")
  endif()
endfunction()

# The environment of a test added with add_test: `extra` entries (VAR=value)
# and the sanitizer's options.
function(chaxun_test_environment test)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${ARGN} ${CHAXUN_SANITIZER_ENV})
endfunction()
