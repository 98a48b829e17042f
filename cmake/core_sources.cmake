# The portable core (command, console, runtime) and the seam's own
# definitions, for every program and the fuzz targets alike.
get_filename_component(HUECOAT_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(HUECOAT_CORE_SOURCES
  ${HUECOAT_SOURCE_ROOT}/src/command/command_flow.cpp
  ${HUECOAT_SOURCE_ROOT}/src/command/command_tail.cpp
  ${HUECOAT_SOURCE_ROOT}/src/command/decoration.cpp
  ${HUECOAT_SOURCE_ROOT}/src/command/start_up.cpp
  ${HUECOAT_SOURCE_ROOT}/src/console/echo.cpp
  ${HUECOAT_SOURCE_ROOT}/src/console/screen.cpp
  ${HUECOAT_SOURCE_ROOT}/src/runtime/byte_string.cpp
  ${HUECOAT_SOURCE_ROOT}/src/runtime/channel_table.cpp
  ${HUECOAT_SOURCE_ROOT}/src/runtime/dos_error_mapping.cpp
  ${HUECOAT_SOURCE_ROOT}/src/runtime/error_messages.cpp
  ${HUECOAT_SOURCE_ROOT}/src/runtime/error_stop.cpp
  ${HUECOAT_SOURCE_ROOT}/src/runtime/file_names.cpp
  ${HUECOAT_SOURCE_ROOT}/src/runtime/platform_faults.cpp
  ${HUECOAT_SOURCE_ROOT}/src/runtime/text_files.cpp
  ${HUECOAT_SOURCE_ROOT}/src/platform/dos_services.cpp)
