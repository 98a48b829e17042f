# SPDX-License-Identifier: MIT
# The host program is built with the hardening that Debian's dpkg-buildflags
# gives a package (fortify, stack protector, PIE, and on Linux RELRO with
# immediate binding). Fortify needs the optimizer, so a Debug build goes without it.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set_property(TARGET huecoat_core huecoat_platform huecoat PROPERTY POSITION_INDEPENDENT_CODE ON)
foreach(target huecoat_core huecoat_platform huecoat)
  target_compile_options(${target} PRIVATE -fstack-protector-strong)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_definitions(${target} PRIVATE _FORTIFY_SOURCE=2)
  endif()
endforeach()
target_link_options(huecoat PRIVATE ${HUECOAT_SYSTEM_HARDENING})
# The compilers' version notes (also those of the C library's start files)
# are of no use in the program.
add_custom_command(TARGET huecoat POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:huecoat> VERBATIM)
