/*
 * Parses the arguments after the program's name and runs the host program on the POSIX host with
 * the result.
 */
#include <string>
#include <vector>

#include "platform/host/command_line.h"
#include "platform/host/host_program.h"
#include "platform/posix/posix_host.h"
#include "platform/posix/posix_process.h"
#include "platform/terminal/native_terminal.h"

int main(int argc, char** argv) {
  // Stands first because copying the words below already allocates.
  huecoat::report_memory_failures();
  std::vector<std::string> words(argv + 1, argv + argc);
  huecoat::host_program(huecoat::posix_host(),
                        huecoat::read_command_line(words, huecoat::terminal_glyph_encoding));
}
