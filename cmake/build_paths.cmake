# SPDX-License-Identifier: MIT
# No path of the machine that builds it goes into the program: file names
# in its debug information (and so its build ID) and in __FILE__ are taken
# relative to the source tree and the build directory, whatever their
# paths hold (blanks, letters outside ASCII, any length), so that a build
# in any directory gives the same bytes. Debian's own map of the build path
# is left out where that path has such characters; this one always holds.
# The build directory's map comes last and so wins where it lies inside the
# source tree. Linked in too, for the code that the link-time optimizer
# compiles.
set(HUECOAT_PATH_MAPS -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
foreach(target huecoat_core huecoat_platform huecoat)
  target_compile_options(${target} PRIVATE ${HUECOAT_PATH_MAPS})
endforeach()
target_link_options(huecoat PRIVATE ${HUECOAT_PATH_MAPS})
