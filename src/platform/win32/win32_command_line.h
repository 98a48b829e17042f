// SPDX-License-Identifier: MIT
// The Windows command line, split into words as the C run time's start-up
// splits it (quotes group and are removed), read as the request of the run.
#pragma once
#include <string>

#include "platform/host/command_line.h"

namespace huecoat {

// The request of this process's command line, its words in the console's
// code page (the OEM one): a character the code page does not hold is its
// default character, never a look-alike.
RunRequest windows_request();

// The command line is read once; the request is made of its words in the
// console's code page, and these give back what the user typed in UTF-16
// (every character, not only the code page's).

// The word at `index` of the command line's words, or of the names put
// after them.
const std::wstring& windows_word(size_t index);
// Puts a name after the command line's words, as a shell puts the names a
// wildcard matched among the words it gives a program; the index of its
// word.
size_t add_windows_word(const std::wstring& name);
// The file word of `request`; "" when the request names no file.
std::wstring windows_file_word(const RunRequest& request);

}  // namespace huecoat
