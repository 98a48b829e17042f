# Where `cmake --install` puts the program and its manual page, and the
# Debian package that `cpack -G DEB` makes of the same files.
include(GNUInstallDirs)

install(TARGETS huecoat RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/doc/huecoat.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME huecoat)
set(CPACK_PACKAGE_VENDOR "HUECOAT developers")
set(CPACK_PACKAGE_CONTACT "HUECOAT developers <huecoat@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "colour a BBS text file with ANSI SGR sequences, in place")
set(CPACK_PACKAGE_DESCRIPTION "huecoat wraps every line of a text file in ANSI (ECMA-48) colour sequences
and rewrites the file in place through a scratch file, for bulletins that
the callers of a bulletin-board system view on ANSI terminals.")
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
include(CPack)
