// The terminal's native calls on POSIX: the controlling terminal.
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/posix/posix_console.h"
#include "platform/posix/write_all.h"
#include "platform/terminal/native_terminal.h"

namespace huecoat {

intptr_t open_native_terminal() {
  return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

bool native_terminal_size(intptr_t terminal, unsigned* columns, unsigned* rows) {
  struct winsize size {};
  if (ioctl(int(terminal), TIOCGWINSZ, &size) != 0) return false;
  *columns = size.ws_col;
  *rows = size.ws_row;
  return true;
}

void write_native_terminal(intptr_t terminal, const char* bytes, size_t count) {
  write_all(int(terminal), bytes, count);
}

bool native_terminal_in_foreground(intptr_t terminal) {
  return tcgetpgrp(int(terminal)) == getpgrp();
}

namespace {

// What the standard handles were found to be: 0 not asked yet, 1 the
// controlling terminal, -1 not. They keep their files for the whole run
// (the files room has filled them before anyone asks), and the run never
// leaves its session.
int standard_answers[3] = {};

}  // namespace

// The display is the controlling terminal (/dev/tty, which names no device
// of its own); a descriptor is that terminal when it is the controlling
// terminal of this process's session: the only one whose session
// tcgetsid tells (any other terminal, and any file, is ENOTTY).
bool native_terminal_is(intptr_t, int handle) {
  bool standard = handle >= 0 && handle <= 2;
  if (standard && standard_answers[handle] != 0) return standard_answers[handle] > 0;
  bool is = tcgetsid(handle) != pid_t(-1);
  if (standard) standard_answers[handle] = is ? 1 : -1;
  return is;
}

bool native_handle_is_terminal(int handle) {
  return isatty(handle) != 0;
}

namespace {

// The locale that the user's variables name for the character type, in the
// order the C library takes them: the first one set and not empty.
const char* named_locale() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = getenv(variable);
    if (value != nullptr && *value != 0) return value;
  }
  return nullptr;
}

// A locale name's codeset ("en_US.UTF-8@euro" holds "UTF-8") is UTF-8.
bool names_utf8(const char* locale) {
  const char* dot = locale == nullptr ? nullptr : strchr(locale, '.');
  if (dot == nullptr) return false;
  std::string codeset(dot + 1, strcspn(dot + 1, "@"));
  return strcasecmp(codeset.c_str(), "UTF-8") == 0 || strcasecmp(codeset.c_str(), "UTF8") == 0;
}

// The terminal's character set is the user's locale's; the program's own
// locale stays "C". A locale that is not installed still says by its name
// what the terminal speaks (a LANG carried over ssh from another machine).
// A name that says its character set ("xx_XX.UTF-8") is taken at its word,
// installed or not, and "C" and "POSIX" have none but ASCII: only a name
// that says neither ("en_US", an alias) has its locale looked up.
GlyphEncoding glyphs_of_locale() {
  const char* name = named_locale();
  if (name == nullptr || strcmp(name, "C") == 0 || strcmp(name, "POSIX") == 0)
    return GlyphEncoding::kRaw;
  if (strchr(name, '.') != nullptr)
    return names_utf8(name) ? GlyphEncoding::kUtf8 : GlyphEncoding::kRaw;
  // A name without a codeset says it only through the locale itself.
  bool utf8 = false;
  if (setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
  }
  setlocale(LC_CTYPE, "C");
  return utf8 ? GlyphEncoding::kUtf8 : GlyphEncoding::kRaw;
}

}  // namespace

GlyphEncoding terminal_glyph_encoding() {
  static const GlyphEncoding kEncoding = glyphs_of_locale();
  return kEncoding;
}

// A terminal that TERM calls dumb, or none at all, has no cursor addressing.
bool terminal_addresses_cursor() {
  const char* term = getenv("TERM");
  return term != nullptr && *term != 0 && strcmp(term, "dumb") != 0;
}

}  // namespace huecoat
