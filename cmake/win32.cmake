# SPDX-License-Identifier: MIT
# huecoat.exe: the same core sources with the Win32 platform, cross-built
# with mingw-w64 as a static program (it imports KERNEL32, ntdll and the
# C run time msvcrt only; ADVAPI32 is loaded when an access list is set).
# Found or not, configuring says so; without the compiler nothing of it is
# built. huecoat_win32_program() builds the test helpers the same way.

find_program(HUECOAT_WIN32_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
set(huecoat_win32_usable OFF)
if(HUECOAT_WIN32_CXX)
  # The compiler must really make a Windows program, not merely be there.
  set(probe_dir ${CMAKE_BINARY_DIR}/win32/probe)
  file(MAKE_DIRECTORY ${probe_dir})
  file(WRITE ${probe_dir}/probe.cpp
    "#include <windows.h>\nint main() { return int(GetCurrentProcessId() == 0); }\n")
  execute_process(COMMAND ${HUECOAT_WIN32_CXX} -static ${probe_dir}/probe.cpp -o ${probe_dir}/probe.exe
    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
  if(probe_result EQUAL 0)
    set(huecoat_win32_usable ON)
  endif()
endif()
option(HUECOAT_WIN32 "Build huecoat.exe and its wine tests" ${huecoat_win32_usable})
if(huecoat_win32_usable)
  message(STATUS "HUECOAT Windows toolchain: ${HUECOAT_WIN32_CXX}")
else()
  message(STATUS "HUECOAT Windows toolchain: none found (no working x86_64-w64-mingw32-g++)")
endif()
if(NOT HUECOAT_WIN32 OR NOT huecoat_win32_usable)
  set(HUECOAT_WIN32 OFF)
  message(STATUS "huecoat.exe: not built")
  return()
endif()
message(STATUS "huecoat.exe: ${CMAKE_BINARY_DIR}/win32/huecoat.exe")

set(HUECOAT_WIN32_FLAGS -O2 -std=c++17 ${HUECOAT_WARNINGS} -I${CMAKE_SOURCE_DIR}/src
  -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -D_WIN32_WINNT=0x0601
  -DHUECOAT_HOST=1)
# The core keeps to its freestanding subset here too.
set(HUECOAT_WIN32_CORE_FLAGS -fno-exceptions -fno-rtti)
# The same bytes from every build of the same sources: no build path, and no
# link time in the PE header.
list(APPEND HUECOAT_WIN32_FLAGS -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
set(HUECOAT_WIN32_LINK_FLAGS -static -s -municode -Wl,--no-insert-timestamp)

# huecoat_win32_program(<target> OUTPUT <file.exe> SOURCES <sources...>
#                       [CORE_SOURCES <sources...>] [DEFINES <defs...>])
function(huecoat_win32_program target)
  cmake_parse_arguments(ARG "" "OUTPUT" "SOURCES;CORE_SOURCES;DEFINES" ${ARGN})
  set(dir ${CMAKE_BINARY_DIR}/win32/${target})
  huecoat_cross_objects(objects LABEL Windows DIR ${dir} COMPILER ${HUECOAT_WIN32_CXX}
    FLAGS ${HUECOAT_WIN32_FLAGS} SOURCES ${ARG_SOURCES} DEFINES ${ARG_DEFINES}
    CORE_SOURCES ${ARG_CORE_SOURCES} CORE_FLAGS ${HUECOAT_WIN32_CORE_FLAGS})
  add_custom_command(OUTPUT ${ARG_OUTPUT}
    COMMAND ${HUECOAT_WIN32_CXX} ${HUECOAT_WIN32_LINK_FLAGS} -o ${ARG_OUTPUT} ${objects} -lntdll
    DEPENDS ${objects}
    COMMENT "Linking ${ARG_OUTPUT}" VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUT})
endfunction()

set(win32 ${CMAKE_SOURCE_DIR}/src/platform/win32)
set(HUECOAT_WIN32_PLATFORM_SOURCES
  ${HUECOAT_HOST_SOURCES}
  ${win32}/main.cpp
  ${win32}/pause_point.cpp
  ${win32}/win32_access_list.cpp
  ${win32}/win32_byte_search.cpp
  ${win32}/win32_console.cpp
  ${win32}/win32_command_line.cpp
  ${win32}/win32_console_screen.cpp
  ${win32}/win32_file_identity.cpp
  ${win32}/win32_files.cpp
  ${win32}/win32_names.cpp
  ${win32}/win32_process.cpp
  ${win32}/win32_refusal.cpp
  ${win32}/win32_replace.cpp
  ${win32}/win32_run.cpp
  ${win32}/win32_host.cpp
  ${win32}/win32_text.cpp
  ${win32}/win32_wildcards.cpp)
set(HUECOAT_EXE ${CMAKE_BINARY_DIR}/win32/huecoat.exe)
huecoat_win32_program(huecoat_exe OUTPUT ${HUECOAT_EXE}
  SOURCES ${HUECOAT_WIN32_PLATFORM_SOURCES}
  CORE_SOURCES ${HUECOAT_CORE_SOURCES}
  DEFINES HUECOAT_VERSION="${PROJECT_VERSION}")
