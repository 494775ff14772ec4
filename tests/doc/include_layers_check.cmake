# Checks that the folders of src/ include one another as the design guide's picture has it: no
# loop anywhere (ui/ counted engine by engine), the screen layer, the base layer and the platform
# below everything else, the record model and the command-line reports without a screen, and the
# ui/ engines and the viewer without the records.
# cmake -DSRC=.../src -P include_layers_check.cmake
cmake_minimum_required(VERSION 3.16)

# The folder a path below src/ belongs to: its first part, and for ui/ its engine.
function(layer_of path out)
  string(REGEX MATCH "^(ui/[^/]+|[^/]+)/" m "${path}")
  if(m)
    string(REGEX REPLACE "/$" "" m "${m}")
  else()
    set(m "main")
  endif()
  set(${out} "${m}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp")
set(layers "")
set(edges "")
foreach(source IN LISTS sources)
  layer_of("${source}" from)
  list(APPEND layers "${from}")
  file(STRINGS "${SRC}/${source}" includes REGEX "^#include \"[^\"]+/[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" target "${line}")
    layer_of("${target}" to)
    if(NOT to STREQUAL from)
      list(APPEND edges "${from}>${to}")
      set(where_${from}_${to} "${source}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES layers)
list(REMOVE_DUPLICATES edges)

# Layers no file of a folder may include.
set(rules
    "platform:app base batch browser pattern records reports select viewer ui/screen ui/help ui/menu ui/entry ui/pick"
    "base:app batch browser pattern records reports select viewer ui/screen ui/help ui/menu ui/entry ui/pick"
    "pattern:app batch browser platform records reports select viewer ui/screen ui/help ui/menu ui/entry ui/pick"
    "ui/screen:app batch browser pattern records reports select viewer ui/help ui/menu ui/entry ui/pick"
    "ui/help:app batch browser pattern records reports select viewer"
    "ui/menu:app batch browser pattern records reports select viewer"
    "ui/entry:app batch browser pattern records reports select viewer"
    "ui/pick:app batch browser pattern records reports select viewer"
    "viewer:app batch browser pattern records reports select"
    "records:app batch browser reports select viewer ui/screen ui/help ui/menu ui/entry ui/pick"
    "batch:app browser reports select viewer ui/screen ui/help ui/menu ui/entry ui/pick")
set(faults "")
foreach(rule IN LISTS rules)
  string(REGEX REPLACE ":.*" "" from "${rule}")
  string(REGEX REPLACE "^[^:]*:" "" banned "${rule}")
  separate_arguments(banned)
  foreach(to IN LISTS banned)
    if("${from}>${to}" IN_LIST edges)
      string(APPEND faults "\n  ${from} includes ${to} (${where_${from}_${to}})")
    endif()
  endforeach()
endforeach()

# No loop: take away, again and again, the layers that include none of the layers left, and those
# that none of them includes; what cannot be taken away lies on a loop.
set(left ${layers})
set(progress TRUE)
while(progress)
  set(progress FALSE)
  foreach(layer IN LISTS left)
    set(includes_one FALSE)
    set(included FALSE)
    foreach(edge IN LISTS edges)
      string(REGEX REPLACE ">.*" "" from "${edge}")
      string(REGEX REPLACE ".*>" "" to "${edge}")
      if(from STREQUAL layer AND to IN_LIST left)
        set(includes_one TRUE)
      endif()
      if(to STREQUAL layer AND from IN_LIST left)
        set(included TRUE)
      endif()
    endforeach()
    if(NOT includes_one OR NOT included)
      list(REMOVE_ITEM left "${layer}")
      set(progress TRUE)
    endif()
  endforeach()
endwhile()
if(left)
  string(APPEND faults "\n  a loop through: ${left}")
  foreach(edge IN LISTS edges)
    string(REGEX REPLACE ">.*" "" from "${edge}")
    string(REGEX REPLACE ".*>" "" to "${edge}")
    if(from IN_LIST left AND to IN_LIST left)
      string(APPEND faults "\n    ${from} includes ${to} (${where_${from}_${to}})")
    endif()
  endforeach()
endif()

if(faults)
  message(FATAL_ERROR "the folders of src/ include one another against the design:${faults}")
endif()
list(LENGTH layers n)
list(LENGTH edges e)
message(STATUS "${n} folders, ${e} links between them, no loop")
