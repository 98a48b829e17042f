# SPDX-License-Identifier: MIT
# Where `cmake --install` puts the program, its manual page and its
# documents, and the Debian package that `cpack -G DEB` makes of the same
# files. Manual page and changelog go in gzipped (without a time stamp, so
# that two builds give the same bytes), as Debian's policy wants them.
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
huecoat_gzip(${CMAKE_SOURCE_DIR}/doc/huecoat.1 huecoat.1.gz)
huecoat_gzip(${CMAKE_SOURCE_DIR}/packaging/changelog changelog.gz)
add_custom_target(gzipped_documents ALL
  DEPENDS ${HUECOAT_GZIPPED}/huecoat.1.gz ${HUECOAT_GZIPPED}/changelog.gz)

install(TARGETS huecoat RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${HUECOAT_GZIPPED}/huecoat.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The README shows the picture by its path beside it.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright
  ${HUECOAT_GZIPPED}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/sample.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

set(CPACK_PACKAGE_NAME huecoat)
set(CPACK_PACKAGE_VENDOR "the HUECOAT authors")
# No mailbox exists for the project: the address is one that is sure to
# reach nobody (RFC 2606). Whoever distributes the package puts theirs.
set(CPACK_PACKAGE_CONTACT "HUECOAT developers <dev@huecoat.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "colour a BBS text file with ANSI SGR sequences, in place")
set(CPACK_PACKAGE_DESCRIPTION "HUECOAT wraps every line of a text file in ANSI (ECMA-48) colour
sequences and rewrites the file in place through a scratch file, for
bulletins that the callers of a bulletin-board system view on ANSI
terminals.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links, as dpkg-shlibdeps finds them; without
# that tool, the two that it always needs.
find_program(HUECOAT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(HUECOAT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_directories.cmake)
include(CPack)
