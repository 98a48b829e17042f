// SPDX-License-Identifier: MIT
// Wildcards on Windows, where cmd leaves them to the program:
// `huecoat *.TXT 31`.
#pragma once
#include "platform/host/command_line.h"

namespace huecoat {

// The file words of a kEachFile request (and of a one-file request whose
// word holds a wildcard) with each wildcard pattern replaced by the files
// it matches, in name order, each a word of its own (windows_word gives it
// back as Windows spells it). A pattern that matches no file stays as
// typed, as a shell leaves it: a word of several that names no file, or
// the one file word of a run, which stops at it as at any bad name.
void expand_wildcards(RunRequest* request);

}  // namespace huecoat
