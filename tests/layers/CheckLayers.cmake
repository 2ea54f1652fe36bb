# Fails when a source of a library includes a header of a layer above it (or beside it), or when
# a file in a library's folder is in no library's list (it would be compiled nowhere).
#
# Run by CTest as: cmake -DLAYERS=<file> -DROOT=<source dir> [-DBUILD=<build dir> -DNINJA=<ninja>]
#                        -P CheckLayers.cmake
# LAYERS sets TALLY_LAYER_NAMES and, per layer, TALLY_LAYER_<layer>_SOURCES (absolute paths) and
# TALLY_LAYER_<layer>_SEES (the layers it may include from, itself among them).
#
# Two readings, so that no include form slips through:
# - what the compiler really included for every object of the build (Ninja's record of the
#   dependency files), whatever the form: <codes/X.h>, "../../app/X.h", an include inside an
#   included header. Every source of a layer must have been compiled, or the check fails.
# - the include lines of every file, quoted or angled, resolved from the file's own folder and
#   from the top of the tree: a header no source of its own layer includes is read too.
include(${LAYERS})

# Which layer owns each project file.
foreach(layer ${TALLY_LAYER_NAMES})
  foreach(file ${TALLY_LAYER_${layer}_SOURCES})
    set("owner_${file}" ${layer})
  endforeach()
endforeach()

set(violations "")

# Records a violation when `layer` may not see the project file `header` (a normalised path).
macro(check_seen layer source header)
  if(DEFINED "owner_${header}")
    set(owner "${owner_${header}}")
    list(FIND "TALLY_LAYER_${layer}_SEES" "${owner}" seen)
    if(seen EQUAL -1)
      file(RELATIVE_PATH shown_source ${ROOT} ${source})
      file(RELATIVE_PATH shown_header ${ROOT} ${header})
      list(APPEND violations "${shown_source} (${layer}) includes ${shown_header} (${owner})")
    endif()
  endif()
endmacro()

# 1. What the compiler included.
set(compiled 0)
if(BUILD AND NINJA)
  set(deps_file ${CMAKE_CURRENT_BINARY_DIR}/include_layers_deps.txt)
  execute_process(COMMAND ${NINJA} -C ${BUILD} -t deps OUTPUT_FILE ${deps_file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "ninja -t deps failed in ${BUILD}")
  endif()
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" root_pattern "${ROOT}")
  # Object lines and the project's own files only; the build tree's generated files are no layer's.
  file(STRINGS ${deps_file} lines REGEX "^[^ ]|^    ${root_pattern}/")
  list(APPEND lines "end:") # closes the last object
  set(object_deps "")
  set(object_name "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[^ ]")
      # The object just read: its source is the dependency named like the object.
      if(object_name)
        set(source "")
        foreach(dep ${object_deps})
          if(dep MATCHES "/${object_name}$")
            set(source ${dep})
          endif()
        endforeach()
        if(source AND DEFINED "owner_${source}")
          set(layer "${owner_${source}}")
          set("compiled_${source}" TRUE)
          math(EXPR compiled "${compiled} + 1")
          foreach(dep ${object_deps})
            check_seen(${layer} ${source} ${dep})
          endforeach()
        endif()
      endif()
      set(object_deps "")
      set(object_name "")
      if(line MATCHES "^([^:]+)\\.o: ")
        get_filename_component(object_name "${CMAKE_MATCH_1}" NAME)
        string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" object_name "${object_name}")
      endif()
    else()
      string(STRIP "${line}" dep)
      cmake_path(SET dep NORMALIZE "${dep}")
      list(APPEND object_deps "${dep}")
    endif()
  endforeach()
  foreach(layer ${TALLY_LAYER_NAMES})
    foreach(file ${TALLY_LAYER_${layer}_SOURCES})
      if(file MATCHES "\\.cpp$" AND NOT DEFINED "compiled_${file}")
        file(RELATIVE_PATH shown ${ROOT} ${file})
        list(APPEND violations "${shown} (${layer}) has no record of its includes: build before the check")
      endif()
    endforeach()
  endforeach()
endif()

# 2. The include lines of every file, in both forms.
set(checked 0)
foreach(layer ${TALLY_LAYER_NAMES})
  foreach(file ${TALLY_LAYER_${layer}_SOURCES})
    get_filename_component(folder ${file} DIRECTORY)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" header "${line}")
      math(EXPR checked "${checked} + 1")
      foreach(base ${folder} ${ROOT})
        cmake_path(SET path NORMALIZE "${base}/${header}")
        if(EXISTS ${path})
          check_seen(${layer} ${file} ${path})
          break()
        endif()
      endforeach()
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
  if(NOT DEFINED "owner_${file}" AND NOT file MATCHES "/(app|service)/main\\.cpp$|/platform/media/player/")
    file(RELATIVE_PATH shown ${ROOT} ${file})
    list(APPEND violations "${shown} is in no library's source list")
  endif()
endforeach()

if(violations)
  list(REMOVE_DUPLICATES violations)
  list(LENGTH violations count)
  string(REPLACE ";" "\n  " listed "${violations}")
  message(FATAL_ERROR "${count} breaks of the layers:\n  ${listed}")
endif()
message(STATUS "layers: ${compiled} compiled sources and ${checked} include lines checked, none reaches above its layer")
