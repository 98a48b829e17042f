# Without HUECOAT.COM nothing else compiles the core freestanding: this
# compiles it so with the host compiler, as objects only (never linked),
# with no C++ library headers, and for a 16-bit target where the compiler
# takes -m16. The build keeps their dependency files, so a changed header
# compiles them again.
include(CheckCXXCompilerFlag)
# Compiled, not linked: a 16-bit target has no library to link with here.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
check_cxx_compiler_flag("-m16 -march=i386" HUECOAT_HOST_COMPILES_M16)
unset(CMAKE_TRY_COMPILE_TARGET_TYPE)
set(HUECOAT_FREESTANDING_FLAGS -ffreestanding -nostdinc++ -fno-exceptions -fno-rtti)
if(HUECOAT_HOST_COMPILES_M16)
  list(APPEND HUECOAT_FREESTANDING_FLAGS -m16 -march=i386 -mno-sse -mno-mmx -fno-pic -fno-pie)
  set(huecoat_freestanding_target "16-bit")
else()
  set(huecoat_freestanding_target "the host's own width")
endif()
message(STATUS "HUECOAT freestanding check of the core: ${CMAKE_CXX_COMPILER}, ${huecoat_freestanding_target}")

add_library(huecoat_freestanding_core OBJECT ${HUECOAT_CORE_SOURCES})
target_include_directories(huecoat_freestanding_core PRIVATE ${CMAKE_SOURCE_DIR}/src)
# Only the warnings and these flags: no sanitizer run-time for code that has
# no library to run on.
set_property(TARGET huecoat_freestanding_core PROPERTY COMPILE_OPTIONS
  ${HUECOAT_WARNINGS} ${HUECOAT_FREESTANDING_FLAGS})
