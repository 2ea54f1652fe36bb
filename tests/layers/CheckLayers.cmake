# Fails when a source of a library includes a header of a library above it (or beside it).
#
# Run by CTest as: cmake -DLAYERS=<file> -DROOT=<source dir> -P CheckLayers.cmake
# LAYERS sets TALLY_LAYER_TARGETS and, per target, TALLY_LAYER_<target>_SOURCES (absolute paths)
# and TALLY_LAYER_<target>_SEES (the targets it may include from, itself among them).
include(${LAYERS})

# Which library owns each project file.
foreach(target ${TALLY_LAYER_TARGETS})
  foreach(file ${TALLY_LAYER_${target}_SOURCES})
    set(owner_${file} ${target})
  endforeach()
endforeach()

set(violations "")
set(checked 0)
foreach(target ${TALLY_LAYER_TARGETS})
  foreach(file ${TALLY_LAYER_${target}_SOURCES})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" header "${line}")
      set(path ${ROOT}/${header})
      math(EXPR checked "${checked} + 1")
      if(NOT DEFINED owner_${path})
        continue() # not a project header of a library (a generated or third-party one)
      endif()
      set(owner ${owner_${path}})
      list(FIND TALLY_LAYER_${target}_SEES ${owner} seen)
      if(seen EQUAL -1)
        file(RELATIVE_PATH shown ${ROOT} ${file})
        list(APPEND violations "${shown} (${target}) includes ${header} (${owner})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(LENGTH violations count)
  string(REPLACE ";" "\n  " listed "${violations}")
  message(FATAL_ERROR "${count} includes of a higher or separate layer:\n  ${listed}")
endif()
message(STATUS "layers: ${checked} includes checked, none reaches above its layer")
