if(QUENLOR_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(QUENLOR_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(QUENLOR_SANITIZE STREQUAL "fuzz")
  # clang's libFuzzer: every library instrumented for it, the fuzz target (fuzz/) linking it.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(NOT QUENLOR_SANITIZE STREQUAL "")
  message(FATAL_ERROR "QUENLOR_SANITIZE must be empty, address, thread or fuzz")
endif()
