if(OLM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Optimised builds on Linux, the ones that are packaged, get the usual
# hardening: checked string and memory calls, a stack protector, and
# relocations made read-only at start.
if(NOT OLM_SANITIZE AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>" -fstack-protector-strong)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
