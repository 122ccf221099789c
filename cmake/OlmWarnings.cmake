# Warnings are errors on our own targets only. GCC 12 reports false overflow
# and aliasing warnings inside the standard library's vector and string code
# when optimising; those stay warnings.
function(olm_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-error=stringop-overflow -Wno-error=restrict
                                             -Wno-error=array-bounds)
  endif()
endfunction()
