# CHAXUN_SANITIZE: build everything with a sanitizer.
#   address  AddressSanitizer + UndefinedBehaviorSanitizer, both fatal
#   thread   ThreadSanitizer
#   (empty)  none
set(CHAXUN_SANITIZE "" CACHE STRING "Sanitizer build: address, thread or empty")
set_property(CACHE CHAXUN_SANITIZE PROPERTY STRINGS "" address thread)

if(CHAXUN_SANITIZE STREQUAL "address")
  set(CHAXUN_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
elseif(CHAXUN_SANITIZE STREQUAL "thread")
  set(CHAXUN_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT CHAXUN_SANITIZE STREQUAL "")
  message(FATAL_ERROR "CHAXUN_SANITIZE must be address, thread or empty, not '${CHAXUN_SANITIZE}'")
endif()

if(CHAXUN_SANITIZER_FLAGS)
  add_compile_options(${CHAXUN_SANITIZER_FLAGS})
  add_link_options(${CHAXUN_SANITIZER_FLAGS})
endif()
