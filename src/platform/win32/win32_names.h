// SPDX-License-Identifier: MIT
// How the file word the user typed reaches a Windows file: by Windows's
// own rules first (long names, any character Windows allows, deep paths),
// then by DOS's.
#pragma once
#include <string>

#include "platform/host/dos_view.h"

namespace huecoat {

struct WindowsName {
  NameVerdict verdict = NameVerdict::kAsTyped;
  std::wstring path;   // kFound: the whole path, in the \\?\ form that any length takes
  std::string reason;  // a refusal: why, in UTF-8, for standard error
};

// The word as Windows takes it (relative, absolute, drive-relative, UNC,
// \\?\); a name longer than DOS's is never cut to 8.3 to reach another
// file: the refusal of a missing one names the file DOS would have taken
// (LONGFILENAME for LONGFILE.NAM). Names of the run's devices ("KYBD:") and of drives that
// are not there are the run's own. Refused: a component that names a
// Windows device (CON, NUL, AUX, PRN, COM1-9, LPT1-9, CONIN$, CONOUT$,
// with any extension), or that holds a character Windows allows in no
// name; such a component, and a missing one, before the last is a path
// that is not there.
WindowsName resolve_windows_word(const std::wstring& word);

// Whether a component names one of Windows's devices.
bool is_windows_device_name(const std::string& component);

// The current directory; empty (with the error for GetLastError) when
// Windows cannot tell.
std::wstring current_directory();
// The directory that holds `path`, and the path without a \\?\ prefix.
std::wstring directory_of(const std::wstring& path);
std::wstring without_long_prefix(const std::wstring& path);
// `path` in the \\?\ form.
std::wstring long_form(const std::wstring& path);
// The whole path Windows makes of `word` against the current directory;
// empty (with the error for GetLastError) when it makes none.
std::wstring full_path_of(const std::wstring& word);

// UTF-16 and UTF-8.
std::string to_utf8(const std::wstring& text);

}  // namespace huecoat
