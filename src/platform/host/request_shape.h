// SPDX-License-Identifier: MIT
// The command line's second job: the request that the sorted words make,
// by what the operands are (one DOS command tail, a file for each word, or
// the files of -a and --check), or its refusal.
#pragma once
#include <string>

#include "platform/host/command_line.h"
#include "platform/host/option_words.h"

namespace huecoat {

// `typed` is the text after the program name as the user typed it, on a
// host whose command line is one text (read_command_line).
RunRequest shape_request(const SortedWords& sorted, const std::string* typed, GlyphsShown shown);

}  // namespace huecoat
