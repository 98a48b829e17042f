# SPDX-License-Identifier: MIT
# `cmake --build DIR --target uninstall`: removes what the last
# `cmake --install DIR` put in place, as its install_manifest.txt lists it,
# the program's own documentation folder, and every folder that an install
# made (as install_folders.txt lists them), each once empty. Folders that
# were there before (bin, share/man/man1 of a prefix in use) stay.
#   cmake -DMANIFEST=... -DFOLDERS=... -DDOCDIR=share/doc/huecoat -P uninstall.cmake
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
set(made)
if(FOLDERS AND EXISTS "${FOLDERS}")
  file(STRINGS "${FOLDERS}" made)
endif()
# The deepest first: share/doc/huecoat/docs before share/doc/huecoat, a
# folder always after those inside it.
list(APPEND folders ${made})
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  string(FIND "${folder}/" "/${DOCDIR}/" at)
  list(FIND made "${folder}" made_here)
  if((at GREATER_EQUAL 0 OR made_here GREATER_EQUAL 0) AND IS_DIRECTORY "${folder}")
    file(GLOB left "${folder}/*")
    if(NOT left)
      file(REMOVE_RECURSE "${folder}")
    endif()
  endif()
endforeach()
file(REMOVE "${MANIFEST}")
if(FOLDERS)
  file(REMOVE "${FOLDERS}")
endif()
