// SPDX-License-Identifier: MIT
// The command line's second job: the request that the sorted words make,
// by what the operands are (a file and its attributes, a file for each
// word, or the files of -a and --check), or its refusal.
#pragma once
#include <string>

#include "platform/host/command_line.h"
#include "platform/host/option_words.h"

namespace huecoat {

// Each word is one word, blanks and all: none is split again.
RunRequest shape_request(const SortedWords& sorted, GlyphsShown shown, Quoting quoting);

}  // namespace huecoat
