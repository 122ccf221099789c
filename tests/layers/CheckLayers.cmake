# Reads the #include lines of every source under src/ and fails when a file
# includes a folder of a higher layer, or when code outside a ui/ folder
# includes Qt or a ui/ folder.
#
# The layers, lowest first. A folder may include its own layer and the ones
# below it. The folders of one entry form one layer: the state list and the
# measurements stand side by side, and so do the document layer, the
# acquisition and the code that speaks to libsigrok and libsigrokdecode. A bus trace reaches its decoder through the interface the model
# declares, so the decoders stand above the model. The ui/ folders stand above all
# of the core, in their own order: the shared widgets, the features' dialogs
# and views, the waveform view with the trace dialogs, and the page and main
# window on top.
set(LAYERS
  "base"
  "model"
  "protocols"
  "view"
  "statelist measure"
  "app capture sigrok"
  "file"
  "cli"
  "widgets/ui"
  "protocols/ui statelist/ui measure/ui capture/ui"
  "view/ui"
  "app/ui")

set(rank 0)
foreach(layer IN LISTS LAYERS)
  string(REPLACE " " ";" folders "${layer}")
  foreach(folder IN LISTS folders)
    set(RANK_${folder} ${rank})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

# The layer of a path below src/: its folder for a file of a ui/ folder
# ("view/ui"), else its first folder.
function(layer_of path out)
  if(path MATCHES "^([^/]+/ui)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    string(REGEX REPLACE "/.*" "" top "${path}")
    set(${out} "${top}" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp")
set(faults "")
foreach(source IN LISTS sources)
  layer_of("${source}" from)
  if(NOT DEFINED RANK_${from})
    string(APPEND faults "  ${source}: folder '${from}' has no layer\n")
    continue()
  endif()
  file(STRINGS "${SRC}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" target "${line}")
    if(NOT from MATCHES "/ui$" AND target MATCHES "^Q[A-Za-z]+(/|$)")
      string(APPEND faults "  ${source}: includes Qt <${target}> outside a ui/ folder\n")
      continue()
    endif()
    if(NOT EXISTS "${SRC}/${target}")
      continue()  # a system or generated header
    endif()
    layer_of("${target}" to)
    if(NOT DEFINED RANK_${to})
      string(APPEND faults "  ${source}: includes ${target} of folder '${to}', which has no layer\n")
    elseif(RANK_${to} GREATER RANK_${from})
      string(APPEND faults "  ${source}: includes ${target}, a higher layer ('${to}' above '${from}')\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes against the layer order:\n${faults}")
endif()
list(LENGTH sources count)
message(STATUS "layers: ${count} files follow the layer order")
