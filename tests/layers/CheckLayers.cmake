# Fails when a source of a library includes a header of a library above it (or beside it), or when
# a file in a library's folder is in no library's list (it would be compiled nowhere).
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

# Every source in the libraries' folders belongs to a library, but for the programs' own entry points
# and the sound player, a module of its own.
file(GLOB_RECURSE folder_files
  ${ROOT}/app/*.cpp ${ROOT}/app/*.h ${ROOT}/codes/*.cpp ${ROOT}/codes/*.h ${ROOT}/config/*.cpp ${ROOT}/config/*.h
  ${ROOT}/kit/*.cpp ${ROOT}/kit/*.h ${ROOT}/platform/*.cpp ${ROOT}/platform/*.h
  ${ROOT}/service/*.cpp ${ROOT}/service/*.h)
foreach(file ${folder_files})
  if(NOT DEFINED owner_${file} AND NOT file MATCHES "/(app|service)/main\\.cpp$|/platform/media/player/")
    file(RELATIVE_PATH shown ${ROOT} ${file})
    list(APPEND violations "${shown} is in no library's source list")
  endif()
endforeach()

if(violations)
  list(LENGTH violations count)
  string(REPLACE ";" "\n  " listed "${violations}")
  message(FATAL_ERROR "${count} files break the layers:\n  ${listed}")
endif()
message(STATUS "layers: ${checked} includes checked, none reaches above its layer")
