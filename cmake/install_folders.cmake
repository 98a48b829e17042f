# SPDX-License-Identifier: MIT
# Run by `cmake --install` before it puts any file in place: writes down
# every folder on the way to the install's destinations that is not there
# yet, so that the uninstall takes away again, once empty, the folders that
# an install made, and none that were there before. A folder that an
# earlier install wrote down and that is still there stays written down.
#   DESTINATIONS: the destinations, relative to the prefix; RECORD: the list
cmake_path(SET root NORMALIZE "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(made)
if(EXISTS "${RECORD}")
  file(STRINGS "${RECORD}" earlier)
  foreach(folder IN LISTS earlier)
    if(IS_DIRECTORY "${folder}")
      list(APPEND made "${folder}")
    endif()
  endforeach()
endif()
foreach(destination IN LISTS DESTINATIONS)
  cmake_path(APPEND root "${destination}" OUTPUT_VARIABLE folder)
  cmake_path(NORMAL_PATH folder)
  string(REGEX REPLACE "(.)/+$" "\\1" folder "${folder}")
  while(folder AND NOT EXISTS "${folder}")
    list(APPEND made "${folder}")
    cmake_path(GET folder PARENT_PATH folder)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
list(JOIN made "\n" text)
file(WRITE "${RECORD}" "${text}")
