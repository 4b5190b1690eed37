# Every target of the project compiles with warnings as errors.
set(QUENLOR_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror)
function(quenlor_warnings target)
  target_compile_options(${target} PRIVATE ${QUENLOR_WARNINGS})
endfunction()
