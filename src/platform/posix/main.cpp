#include <string.h>
#include <unistd.h>

#include "platform/core_entry.h"
#include "platform/posix/posix_dos.h"
#include "platform/posix/several_files.h"
#include "platform/posix/write_all.h"

namespace {

const char kUsage[] =
    "Usage: huecoat FILE ATTRIBUTES\n"
    "  or:  huecoat FILE... ATTRIBUTES\n"
    "Colour every line of the text file FILE for ANSI terminals, in place.\n"
    "\n"
    "Each line of FILE becomes ESC \"[1;\" ATTRIBUTES \"m\", the line, ESC \"[0m\".\n"
    "The coloured lines go to the scratch file \"temp\" in the current directory\n"
    "and to the screen; when all of FILE is copied, temp takes FILE's place.\n"
    "A temp that exists already is never overwritten: the run stops instead.\n"
    "When a run stops with an error, FILE is left as it was and temp is\n"
    "removed again.\n"
    "\n"
    "ATTRIBUTES are SGR parameters separated by ';'; bold (1) is always put first.\n"
    "  30-37  foreground   last digit: 0 black  1 red      2 green  3 yellow\n"
    "  40-47  background               4 blue   5 magenta  6 cyan   7 white\n"
    "  5      blink\n"
    "  7      reverse\n"
    "A POSIX shell ends a command at ';': quote it, as in  huecoat NEWS.TXT '33;44'\n"
    "\n"
    "When ATTRIBUTES has 3 or more characters, every line is padded with blanks\n"
    "to 80 columns, so that a background colour fills the whole row; a line\n"
    "longer than 80 characters then stops the run.\n"
    "\n"
    "With three or more words, every word but the last is a FILE: each one is\n"
    "coloured by a run of its own, just as alone, one after the other, and a\n"
    "failure stops only its own file. The failed files are named at the end.\n"
    "\n"
    "FILE is a DOS name: 8.3 parts, no case distinction, '\\' or '/' between\n"
    "directories. A DOS line ends with CR LF: convert a Unix file (unix2dos).\n"
    "Exit status: 0 after a normal run, else the error number (of the first\n"
    "failed file). A failed run names the file and line on standard error.\n"
    "\n"
    "  huecoat --help      show this text\n"
    "  huecoat --version   show the version\n"
    "See huecoat(1) for the messages and the names it can reach.\n";

const char kVersion[] = "huecoat " HUECOAT_VERSION "\n";

// Answers an option and ends before anything of the run is set up.
[[noreturn]] void answer(const char* text) {
  _exit(huecoat::write_all(STDOUT_FILENO, text, strlen(text)) ? 0 : 1);
}

// The program's run on one command tail, the words of argv after the name.
void whole_run(int argc, char** argv) {
  static huecoat::PosixDos services(argc, argv);
  huecoat::use_dos_services(&services);
  huecoat::start_program();
}

}  // namespace

int main(int argc, char** argv) {
  // Only a command line of exactly one of these options is answered here;
  // every other tail is the run's, whatever it looks like.
  if (argc == 2 && strcmp(argv[1], "--help") == 0) answer(kUsage);
  if (argc == 2 && strcmp(argv[1], "--version") == 0) answer(kVersion);
  // One or two words are the command tail, as DOS would take it. Three or
  // more can never be one attribute text (an SGR parameter list holds no
  // blank): every word but the last is then a file.
  if (argc <= 3) whole_run(argc, argv);
  return huecoat::colour_each_file(argc, argv, whole_run);
}
