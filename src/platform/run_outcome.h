// SPDX-License-Identifier: MIT
// How a run ended, as the core knows it, handed to the platform with the
// end of the process: a host can add a diagnostic of its own after the
// ending (the report on standard output stays the core's alone).
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace huecoat {

// What a failure was about, beyond its error number.
enum class FailureCause : uint8_t {
  kNone,
  kLineTooWide,      // longer than 80 columns while the attribute text pads
  kLineTooLong,      // the line, alone or with its sequences, past 32767 bytes
  kNoFileName,       // the command tail names no file
  kScratchExists,    // "temp" is in the current directory already
  kTargetIsScratch,  // the target is the scratch file itself
  kOtherFileSystem,  // the scratch file cannot take the target's place there
  kTargetInUse,      // another program wrote or holds the target during the run
  kTargetLocked,     // another run of this program is colouring the target
  kNameTooLong,      // the full name, current directory and all, past 129 characters
};

struct RunOutcome {
  uint8_t error = 0;                 // 0: the normal end
  const uint8_t* message = nullptr;  // the error's text
  size_t message_length = 0;
  FailureCause cause = FailureCause::kNone;
  // The target's line that the failure is about, counted from 1; 0: none.
  uint32_t line = 0;
  // That line holds LF bytes: the file has Unix line ends.
  bool line_has_lf = false;
  // What a host's run did beyond the DOS rules, worth a note after a normal
  // end: a file with Unix line ends was coloured line by line; every line
  // already carried this program's colour sequences.
  bool converted_line_ends = false;
  bool already_coloured = false;
  // A run that took the colour out, and the lines it left as they were.
  bool stripped = false;
  uint32_t lines_left_alone = 0;
};

}  // namespace huecoat
