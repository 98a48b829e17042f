// SPDX-License-Identifier: MIT
// Several files in one command: `huecoat FILE... ATTRIBUTES`.
#pragma once
#include <sys/types.h>

#include "platform/host/command_line.h"

namespace huecoat {

// One whole run of the program on `request`; it never returns.
using WholeRun = void (*)(const RunRequest& request);

// Colours each of `each.files` with `each.attributes`, each file by a whole
// run of its own in a child process, one after the other. Gives the exit
// status of the first failed file (0 when all went well) and names the
// failed files on standard error.
int colour_each_file(const RunRequest& each, WholeRun run);

// Inside one file's run of several (nothing otherwise): the files the run
// has bound, its target and its scratch file, which takes the target's
// place. A target that an earlier file's run bound already (the same file
// named twice, by another spelling, a link, ...) is not coloured again:
// the run ends at once without a change and is named on standard error.
bool bound_by_earlier_file(dev_t device, ino_t inode);
void tell_bound_files(dev_t target_device, ino_t target_inode, dev_t scratch_device,
                      ino_t scratch_inode);
void tell_repeat(dev_t device, ino_t inode);

// Whether a file word names a regular file, found as a run would find it:
// by its host spelling, or else by the DOS name rules (any case, 8.3).
bool names_regular_file(const std::string& word);

}  // namespace huecoat
