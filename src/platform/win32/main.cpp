// SPDX-License-Identifier: MIT
#include <windows.h>

#include "platform/core_entry.h"
#include "platform/win32/win32_dos.h"

namespace {

const char kUsage[] =
    "Usage: huecoat FILE ATTRIBUTES\r\n"
    "Colour every line of the text file FILE for ANSI terminals, in place.\r\n"
    "\r\n"
    "Each line of FILE becomes ESC \"[1;\" ATTRIBUTES \"m\", the line, ESC \"[0m\".\r\n"
    "The coloured lines go to the scratch file \"temp\" in the current directory\r\n"
    "and to the screen; when all of FILE is copied, temp takes FILE's place.\r\n"
    "A temp that exists already is never overwritten: the run stops instead.\r\n"
    "When a run stops with an error, FILE is left as it was and temp is\r\n"
    "removed again.\r\n"
    "\r\n"
    "ATTRIBUTES are SGR parameters separated by ';'; bold (1) is always put first.\r\n"
    "  30-37  foreground   last digit: 0 black  1 red      2 green  3 yellow\r\n"
    "  40-47  background               4 blue   5 magenta  6 cyan   7 white\r\n"
    "cmd takes ';' as it is:         huecoat NEWS.TXT 33;44\r\n"
    "PowerShell ends a command at ';': huecoat NEWS.TXT '33;44'\r\n"
    "\r\n"
    "When ATTRIBUTES has 3 or more characters, every line is padded with blanks\r\n"
    "to 80 columns, so that a background colour fills the whole row; a line\r\n"
    "longer than 80 characters then stops the run.\r\n"
    "\r\n"
    "FILE is a DOS name: 8.3 parts, no case distinction. Exit status: 0 after\r\n"
    "a normal run, else the error number.\r\n";

const char kVersion[] = "huecoat " HUECOAT_VERSION "\r\n";

// Answers an option and ends before anything of the run is set up.
[[noreturn]] void answer(const char* text) {
  DWORD n;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, DWORD(lstrlenA(text)), &n, nullptr);
  ExitProcess(0);
}

}  // namespace

int wmain() {
  static huecoat::Win32Dos services;
  // Only a tail of exactly one of these options is answered here; every
  // other tail is the run's, whatever it looks like.
  size_t length;
  const uint8_t* tail = services.command_tail(&length);
  const char* text = reinterpret_cast<const char*>(tail);
  if (length == 8 && memcmp(text, " --help\r", 8) == 0) answer(kUsage);
  if (length == 11 && memcmp(text, " --version\r", 11) == 0) answer(kVersion);
  huecoat::use_dos_services(&services);
  huecoat::start_program();
}
