// SPDX-License-Identifier: MIT
// Several files in one command on Windows, where cmd leaves wildcards to
// the program: `huecoat *.TXT 31`.
#pragma once
#include <string>

#include "platform/host/command_line.h"

namespace huecoat {

// The file words of a kEachFile request (and of a one-file request whose
// word holds a wildcard) with each wildcard pattern replaced by the files
// it matches, in name order; a pattern that matches no file refuses the
// request, naming it.
void expand_wildcards(RunRequest* request);

// Whether a file word names a regular file.
bool names_regular_file(const std::string& word);

// Colours each of `each.files` by a run of its own, this program started
// again for the one file, one after the other. Gives the exit status of the
// first failed file (0 when all went well) and names the failed files on
// standard error.
int colour_each_file(const RunRequest& each);

// Text for standard error, its lines ended by CR LF as the console's are.
void write_error(const std::string& text);

}  // namespace huecoat
