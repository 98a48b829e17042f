// SPDX-License-Identifier: MIT
// The line on standard error that a failed run ends with on a host, in the
// form other tools use: "huecoat: FILE: line N: what happened".
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/host/cp437.h"
#include "platform/host/surprise_watch.h"
#include "platform/run_outcome.h"

namespace huecoat {

// What the host knows of a run beyond its outcome.
struct RunFacts {
  std::string file;                  // the file word as the user typed it; "" when none
  bool no_words = false;             // nothing but blanks on the command line
  std::string directory;             // where the scratch file is made
  bool dry_run = false;              // -n: the file is left as it was, whatever the run did
  std::string name_reason;           // why the host refused the file word, when it did
  std::string files_note;            // what the file services found beyond the error, when they did
  std::vector<TextNote> text_notes;  // what the caller will see otherwise than meant
};

// The diagnostic for `outcome`. After a normal end, the notes of what the
// run did beyond the DOS rules and of what its caller will see, if any. Names in it are shown for a
// terminal of `encoding`.
std::string diagnostic(const RunOutcome& outcome, const RunFacts& facts, GlyphEncoding encoding);

// `name` as it may go to a terminal of `encoding`: a name is anyone's
// choice (a file in an upload directory), so every byte that a terminal
// could take for a control (C0, DEL, and C1 also as UTF-8) or that is no
// text in the user's character set (malformed UTF-8) shows as '?' rather
// than act.
std::string shown_name(const std::string& name, GlyphEncoding encoding);

}  // namespace huecoat
