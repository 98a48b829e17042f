// SPDX-License-Identifier: MIT
// The line on standard error that a failed run ends with on a host, in the
// form other tools use: "huecoat: FILE: line N: what happened".
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "platform/host/cp437.h"
#include "platform/run_outcome.h"

namespace huecoat {

// The diagnostic for `outcome` of the run whose command tail, as the
// platform gave it (without its CR), is `command_line`: the outcome's
// target place counts in it. After a normal end, the notes of what the run
// did beyond the DOS rules, if any. `directory` is the current directory,
// where "temp" lies. Names in it are shown for a terminal of `encoding`.
std::string diagnostic(const RunOutcome& outcome, const std::string& command_line,
                       const std::string& directory, GlyphEncoding encoding);

// `name` as it may go to a terminal of `encoding`: a name is anyone's
// choice (a file in an upload directory), so every byte that a terminal
// could take for a control (C0, DEL, and C1 also as UTF-8) or that is no
// text in the user's character set (malformed UTF-8) shows as '?' rather
// than act.
std::string shown_name(const std::string& name, GlyphEncoding encoding);

}  // namespace huecoat
