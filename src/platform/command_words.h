// The rules of the words the run is given, which the run applies and a
// host must apply just as the run will: where the file word of a command
// tail ends, the run time's own device names, the characters of an
// attribute text, the scratch file's name. Each is written here once; the
// templates take the run's bytes, a host's char and Windows' UTF-16 alike.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace huecoat {

// The blanks a command tail begins with, which the run drops.
template <typename Char>
constexpr size_t leading_blanks(const Char* tail, size_t length) {
  size_t i = 0;
  while (i < length && tail[i] == Char(' ')) ++i;
  return i;
}

// Where the file word that begins at `from` ends: at the first blank from
// there, whose place this is, or at `length` when there is none. The
// attribute text is all after that blank; a tail without one names no
// file, and all of it is the attribute text.
template <typename Char>
constexpr size_t file_word_end(const Char* tail, size_t length, size_t from = 0) {
  size_t i = from;
  while (i < length && tail[i] != Char(' ')) ++i;
  return i;
}

// The run time's own devices, in the order of their numbers 1 to 9. A name
// is one of them by its first four characters, in any case, and a colon.
inline constexpr const char* kRunTimeDevices[] = {"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                                  "LPT1", "LPT2", "LPT3", "PIPE"};
inline constexpr unsigned kRunTimeDeviceCount = sizeof kRunTimeDevices / sizeof kRunTimeDevices[0];

// The number (1 to kRunTimeDeviceCount) of the device a name designates,
// 0 for none. Compared in the name's own characters, so that no wide
// character is ever cut to a letter.
template <typename Char>
constexpr unsigned run_time_device(const Char* name, size_t length) {
  if (length < 5 || name[4] != Char(':')) return 0;
  for (unsigned d = 0; d < kRunTimeDeviceCount; ++d) {
    bool same = true;
    for (unsigned i = 0; i < 4; ++i) {
      char capital = kRunTimeDevices[d][i];
      bool letter = capital >= 'A' && capital <= 'Z';
      if (name[i] != Char(capital) && !(letter && name[i] == Char(capital + ('a' - 'A'))))
        same = false;
    }
    if (same) return d + 1;
  }
  return 0;
}

// The characters of an attribute text that makes a well-formed SGR
// sequence: digits and the separators ';' and ':' (sub-parameters, as in
// 38:2:255:0:0). Only ASCII's own: no other script's digits.
template <typename Char>
constexpr bool is_attribute_character(Char c) {
  return (c >= Char('0') && c <= Char('9')) || c == Char(';') || c == Char(':');
}

// The scratch file the run copies into, in its current directory; a host
// puts it beside the target under a name of its own.
inline constexpr char kScratchName[] = "temp";

}  // namespace huecoat
