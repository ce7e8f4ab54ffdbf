# SPDX-License-Identifier: MIT
function(zelkaroo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wno-missing-field-initializers)
  if(ZELKAROO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
