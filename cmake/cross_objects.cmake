# SPDX-License-Identifier: MIT
# The compile loop of the programs that CMake's own toolchain does not
# build (HUECOAT.COM, huecoat.exe): one object per source, with its
# dependencies tracked, under the program's own directory.
#
# huecoat_cross_objects(<objects var> LABEL <what> DIR <dir> COMPILER <cxx>
#                       FLAGS <flags...> SOURCES <sources...>
#                       [DEFINES <defs...>] [CORE_SOURCES <sources...> CORE_FLAGS <flags...>])
# CORE_SOURCES are compiled with CORE_FLAGS added.
function(huecoat_cross_objects out)
  cmake_parse_arguments(ARG "" "LABEL;DIR;COMPILER" "FLAGS;SOURCES;DEFINES;CORE_SOURCES;CORE_FLAGS"
    ${ARGN})
  set(defines)
  foreach(d ${ARG_DEFINES})
    list(APPEND defines -D${d})
  endforeach()
  set(objects)
  foreach(source ${ARG_SOURCES} ${ARG_CORE_SOURCES})
    set(extra)
    if(source IN_LIST ARG_CORE_SOURCES)
      set(extra ${ARG_CORE_FLAGS})
    endif()
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${source})
    string(REPLACE "/" "_" name ${rel})
    set(object ${ARG_DIR}/${name}.o)
    add_custom_command(OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_DIR}
      COMMAND ${ARG_COMPILER} ${ARG_FLAGS} ${extra} ${defines} -MD -MF ${object}.d
        -c ${source} -o ${object}
      DEPENDS ${source} DEPFILE ${object}.d
      COMMENT "${ARG_LABEL} compile of ${rel}" VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  set(${out} ${objects} PARENT_SCOPE)
endfunction()
