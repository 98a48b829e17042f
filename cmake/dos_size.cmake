# Prints how a .COM program uses its 64 KiB segment (the link has already
# asserted that it fits).
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
foreach(name __image_end __bss_end __memory_needed)
  string(REGEX MATCH "([0-9a-f]+) [A-Za-z] ${name}\n" found "${symbols}")
  math(EXPR ${name} "0x${CMAKE_MATCH_1}" OUTPUT_FORMAT DECIMAL)
endforeach()
file(SIZE ${COM} image)
math(EXPR bss "${__bss_end} - ${__image_end}")
math(EXPR stack "65536 - 4 - ${__bss_end}")
get_filename_component(com_name ${COM} NAME)
message(STATUS "${com_name}: image ${image} bytes, bss ${bss} bytes, "
  "stack room in a full segment ${stack} bytes")
