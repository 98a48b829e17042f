# HUECOAT.COM: the same core sources, built for real-mode DOS with the
# system g++ (-m16: 32-bit instructions in 16-bit real mode, for a 386 or
# better), linked to an ELF with a map for size checks, then cut to a flat
# .COM image. huecoat_dos_program() builds the test helpers the same way.

# The DOS toolchain: a g++ that compiles -m16 freestanding code (the host
# compiler only when it is a native g++: a cross compiler's assembler does
# not take start.S), and the binutils that link and cut the image.
if(NOT HUECOAT_DOS_CXX)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_CROSSCOMPILING)
    set(HUECOAT_DOS_CXX ${CMAKE_CXX_COMPILER} CACHE FILEPATH "g++ for the DOS program")
  else()
    find_program(HUECOAT_DOS_CXX NAMES g++)
  endif()
endif()
find_program(HUECOAT_DOS_LD NAMES ld.bfd ld)
find_program(HUECOAT_DOS_OBJCOPY NAMES objcopy)
find_program(HUECOAT_DOS_NM NAMES nm)

set(huecoat_dos_usable OFF)
if(HUECOAT_DOS_CXX AND HUECOAT_DOS_LD AND HUECOAT_DOS_OBJCOPY AND HUECOAT_DOS_NM)
  set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/dos_probe)
  file(WRITE ${probe}.cpp "int probe(int x) { return x + 1; }\n")
  execute_process(COMMAND ${HUECOAT_DOS_CXX} -m16 -march=i386 -ffreestanding -c ${probe}.cpp
      -o ${probe}.o
    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
  if(probe_result EQUAL 0)
    set(huecoat_dos_usable ON)
  endif()
endif()
option(HUECOAT_DOS "Build HUECOAT.COM and its DOSBox tests" ${huecoat_dos_usable})
if(huecoat_dos_usable)
  message(STATUS "HUECOAT DOS toolchain: ${HUECOAT_DOS_CXX} -m16, ${HUECOAT_DOS_LD}")
else()
  message(STATUS "HUECOAT DOS toolchain: none found (no g++ that takes -m16, or no ld/objcopy/nm)")
endif()
if(NOT HUECOAT_DOS)
  message(STATUS "HUECOAT.COM: not built")
  return()
endif()
if(NOT huecoat_dos_usable)
  message(FATAL_ERROR "HUECOAT_DOS is ON but no usable DOS toolchain was found")
endif()
message(STATUS "HUECOAT.COM: built")

# Without -march, -m16 on this g++ emits SSE; gcc 12 warns on accesses to
# low constant addresses (the PSP fields) unless min-pagesize is 0.
set(HUECOAT_DOS_FLAGS -m16 -march=i386 -mno-sse -mno-mmx -ffreestanding -fno-exceptions -fno-rtti
  -fno-pic -fno-pie -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector
  -fcf-protection=none -fno-threadsafe-statics -Os -fomit-frame-pointer -mpreferred-stack-boundary=2
  -ffunction-sections -fdata-sections
  --param=min-pagesize=0 ${HUECOAT_WARNINGS} -std=c++17 -I${CMAKE_SOURCE_DIR}/src
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
set(HUECOAT_DOS_LINK_FLAGS -m elf_i386 --gc-sections -z noexecstack)
execute_process(COMMAND ${HUECOAT_DOS_LD} --help OUTPUT_VARIABLE ld_help ERROR_QUIET)
if(ld_help MATCHES "no-warn-rwx-segments")
  # Code, data and stack share one segment by design.
  list(APPEND HUECOAT_DOS_LINK_FLAGS --no-warn-rwx-segments)
endif()

set(HUECOAT_DOS_DIR ${CMAKE_SOURCE_DIR}/src/platform/dos)
set(HUECOAT_DOS_RUNTIME ${HUECOAT_DOS_DIR}/start.S ${HUECOAT_DOS_DIR}/interrupts.S
  ${HUECOAT_DOS_DIR}/freestanding.cpp)

# huecoat_dos_program(<target> OUTPUT <file.COM> SOURCES <sources...> [DEFINES <defs...>]
#   [EXCLUDE_FROM_ALL])
function(huecoat_dos_program target)
  cmake_parse_arguments(ARG "EXCLUDE_FROM_ALL" "OUTPUT" "SOURCES;DEFINES" ${ARGN})
  set(dir ${CMAKE_BINARY_DIR}/dos/${target})
  huecoat_cross_objects(objects LABEL DOS DIR ${dir} COMPILER ${HUECOAT_DOS_CXX}
    FLAGS ${HUECOAT_DOS_FLAGS} SOURCES ${ARG_SOURCES} DEFINES ${ARG_DEFINES})
  set(script ${HUECOAT_DOS_DIR}/com.ld)
  set(elf ${dir}/${target}.elf)
  add_custom_command(OUTPUT ${ARG_OUTPUT}
    COMMAND ${HUECOAT_DOS_LD} ${HUECOAT_DOS_LINK_FLAGS} -T ${script} -Map ${elf}.map -o ${elf}
      ${objects}
    COMMAND ${HUECOAT_DOS_OBJCOPY} -O binary ${elf} ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DNM=${HUECOAT_DOS_NM} -DELF=${elf} -DCOM=${ARG_OUTPUT}
      -P ${CMAKE_SOURCE_DIR}/cmake/dos_size.cmake
    DEPENDS ${objects} ${script} ${CMAKE_SOURCE_DIR}/cmake/dos_size.cmake
    COMMENT "Linking ${ARG_OUTPUT}" VERBATIM)
  if(ARG_EXCLUDE_FROM_ALL)
    add_custom_target(${target} DEPENDS ${ARG_OUTPUT})
  else()
    add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUT})
  endif()
  # The linked ELF keeps the symbols, for tests that read the machine code.
  set(${target}_ELF ${elf} PARENT_SCOPE)
endfunction()

set(HUECOAT_DOS_PLATFORM_SOURCES ${HUECOAT_DOS_DIR}/bios_calls.cpp ${HUECOAT_DOS_DIR}/dos_display.cpp ${HUECOAT_DOS_DIR}/dos_files.cpp
  ${HUECOAT_DOS_DIR}/dos_process.cpp ${HUECOAT_DOS_DIR}/main.cpp)
set(HUECOAT_COM ${CMAKE_BINARY_DIR}/dos/HUECOAT.COM)
# The classic sizes, runtime/config.h's defaults.
huecoat_dos_program(huecoat_com OUTPUT ${HUECOAT_COM}
  SOURCES ${HUECOAT_DOS_RUNTIME} ${HUECOAT_DOS_PLATFORM_SOURCES} ${HUECOAT_CORE_SOURCES})

# The benchmark's reference loop for DOS (bench/dos_reference_loop.cpp), by
# the same toolchain; bench/bench.py runs it beside HUECOAT.COM in DOSBox,
# and builds this target when it finds no REFLOOP.COM: no other build needs it.
huecoat_dos_program(dos_reference_loop OUTPUT ${CMAKE_BINARY_DIR}/dos/REFLOOP.COM
  SOURCES ${HUECOAT_DOS_RUNTIME} ${CMAKE_SOURCE_DIR}/bench/dos_reference_loop.cpp
  EXCLUDE_FROM_ALL)
