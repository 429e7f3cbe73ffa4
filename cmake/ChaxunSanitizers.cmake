# CHAXUN_SANITIZE: build everything with a sanitizer.
#   address  AddressSanitizer + UndefinedBehaviorSanitizer, both fatal
#   thread   ThreadSanitizer, with the suppressions of tests/tsan.supp
#   (empty)  none
# CHAXUN_SANITIZER_ENV then holds the environment (VAR=value entries) the
# tests run with, build-time test discovery included (cmake/ChaxunTest.cmake).
set(CHAXUN_SANITIZE "" CACHE STRING "Sanitizer build: address, thread or empty")
set_property(CACHE CHAXUN_SANITIZE PROPERTY STRINGS "" address thread)

set(CHAXUN_SANITIZER_FLAGS "")
set(CHAXUN_SANITIZER_ENV "")
if(CHAXUN_SANITIZE STREQUAL "address")
  set(CHAXUN_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # Every report ends the process with a failure status. Leaks are checked at
  # a normal exit (a program that ends through quick_exit skips the check).
  set(CHAXUN_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:check_initialization_order=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
elseif(CHAXUN_SANITIZE STREQUAL "thread")
  set(CHAXUN_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  # The first report ends the process: a program that ends through
  # quick_exit would otherwise never give the sanitizer's failure status. The
  # longest access history: with fifty workers the earlier access of a report
  # is otherwise lost, and a suppression cannot match it. die_after_fork=0:
  # tests with threads running start child processes (QProcess forks, then
  # execs the probe or the service).
  set(CHAXUN_SANITIZER_ENV
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:history_size=7:die_after_fork=0:suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
elseif(NOT CHAXUN_SANITIZE STREQUAL "")
  message(FATAL_ERROR "CHAXUN_SANITIZE must be address, thread or empty, not '${CHAXUN_SANITIZE}'")
endif()

if(CHAXUN_SANITIZER_FLAGS)
  add_compile_options(${CHAXUN_SANITIZER_FLAGS})
  add_link_options(${CHAXUN_SANITIZER_FLAGS})
endif()
