// SPDX-License-Identifier: MIT
// The command line's refusals in words: each line of what is wrong, and
// the texts they share. Every refusal goes to standard error, ends with
// the hint at --help, and leaves everything untouched (kRefusedStatus).
#pragma once
#include <stddef.h>

#include <string>

#include "platform/host/command_line.h"

namespace huecoat {

// Refuses `request`, adding the line "huecoat: `why`".
void refuse(RunRequest* request, const std::string& why);
// The hint that ends a refusal, and the line before it when nothing of
// several files was coloured.
void end_refusal(RunRequest* request);
void end_refusal_of_files(RunRequest* request);

// Why `text` is no attribute text, with the form meant.
std::string attributes_fault(const std::string& text, GlyphEncoding shown, Quoting quoting);
// A word of a command line that a refusal shows (the command probably
// meant), quoted as `quoting` says where a shell would part or change it:
// '33;44', 'MY NEWS.TXT' (or "33;44" on Windows). Shown for a terminal of
// `shown`.
std::string command_word(const std::string& word, GlyphEncoding shown, Quoting quoting);
// A count as the refusals say it ("two" to "eight", then digits).
std::string in_words(size_t count);

}  // namespace huecoat
