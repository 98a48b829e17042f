# SPDX-License-Identifier: MIT
# Where `cmake --install` puts the program, its manual page and its
# documents; the Debian package (debian/) installs the same files. Manual
# page and changelog go in gzipped (without a time stamp, so that two builds
# give the same bytes), as Debian's policy wants them.
include(GNUInstallDirs)
# Directories that an install or the package makes are 0755 whatever the
# umask of whoever builds it.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(HUECOAT_GZIPPED ${CMAKE_BINARY_DIR}/gzipped)
function(huecoat_gzip source name)
  add_custom_command(OUTPUT ${HUECOAT_GZIPPED}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${HUECOAT_GZIPPED}
    COMMAND gzip -9 -n -c ${source} > ${HUECOAT_GZIPPED}/${name}
    DEPENDS ${source} VERBATIM)
endfunction()
huecoat_gzip(${CMAKE_SOURCE_DIR}/docs/huecoat.1 huecoat.1.gz)
huecoat_gzip(${CMAKE_SOURCE_DIR}/debian/changelog changelog.gz)
add_custom_target(gzipped_documents ALL
  DEPENDS ${HUECOAT_GZIPPED}/huecoat.1.gz ${HUECOAT_GZIPPED}/changelog.gz)

# The folders that the files go in, named once: the installs below and the
# record of the folders an install makes, which the uninstall reads.
set(HUECOAT_BIN_FOLDER ${CMAKE_INSTALL_BINDIR})
set(HUECOAT_MAN_FOLDER ${CMAKE_INSTALL_MANDIR}/man1)
set(HUECOAT_PICTURE_FOLDER ${CMAKE_INSTALL_DOCDIR}/docs)
set(HUECOAT_EXAMPLE_FOLDER ${CMAKE_INSTALL_DOCDIR}/examples)

# First of all, the folders that this install makes, for the uninstall.
set(HUECOAT_INSTALL_FOLDERS ${CMAKE_BINARY_DIR}/install_folders.txt)
install(CODE "set(DESTINATIONS \"${HUECOAT_BIN_FOLDER};${HUECOAT_MAN_FOLDER};\
${HUECOAT_PICTURE_FOLDER};${HUECOAT_EXAMPLE_FOLDER}\")
  set(RECORD \"${HUECOAT_INSTALL_FOLDERS}\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/install_folders.cmake)

install(TARGETS huecoat RUNTIME DESTINATION ${HUECOAT_BIN_FOLDER})
install(FILES ${HUECOAT_GZIPPED}/huecoat.1.gz DESTINATION ${HUECOAT_MAN_FOLDER})
# The README shows the picture by its path beside it.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/debian/copyright
  ${HUECOAT_GZIPPED}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/sample.png ${CMAKE_SOURCE_DIR}/docs/time-by-size.png
  DESTINATION ${HUECOAT_PICTURE_FOLDER})
# The plain sample bulletins that the README's examples colour copies of.
install(FILES ${CMAKE_SOURCE_DIR}/samples/NEWS.TXT ${CMAKE_SOURCE_DIR}/samples/BULLETIN.TXT
  DESTINATION ${HUECOAT_EXAMPLE_FOLDER})

# The way back: removes what the last `cmake --install` of this build put in
# place.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
    -DFOLDERS=${HUECOAT_INSTALL_FOLDERS}
    -DDOCDIR=${CMAKE_INSTALL_DOCDIR} -P ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
  COMMENT "Removing the installed files" VERBATIM)
