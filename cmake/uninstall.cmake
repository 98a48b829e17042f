# SPDX-License-Identifier: MIT
# `cmake --build DIR --target uninstall`: removes what the last
# `cmake --install DIR` put in place, as its install_manifest.txt lists it,
# and the program's own documentation folder once empty. Shared folders
# (bin, share/man/man1) stay.
#   cmake -DMANIFEST=... -DDOCDIR=share/doc/huecoat -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to remove: no ${MANIFEST} (run cmake --install first)")
endif()
file(STRINGS "${MANIFEST}" files)
set(folders)
foreach(file IN LISTS files)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  list(APPEND folders "${folder}")
endforeach()
# The deepest first: share/doc/huecoat/docs before share/doc/huecoat.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  string(FIND "${folder}/" "/${DOCDIR}/" at)
  if(at GREATER_EQUAL 0 AND IS_DIRECTORY "${folder}")
    file(GLOB left "${folder}/*")
    if(NOT left)
      file(REMOVE_RECURSE "${folder}")
    endif()
  endif()
endforeach()
file(REMOVE "${MANIFEST}")
