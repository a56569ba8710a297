# Warnings for our own targets; third-party headers come in as SYSTEM and stay quiet.
# KIVO_WERROR (on in the test command's builds) makes every warning an error.
function(kivo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers -Wshadow -Wpedantic
    -Wdouble-promotion -Wimplicit-fallthrough -Wnon-virtual-dtor)
  if(KIVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
