// SPDX-License-Identifier: MIT
// Several files in one command: `huecoat FILE... ATTRIBUTES`.
#pragma once

namespace huecoat {

// One whole run of the program on the command line `argv` (a name, FILE
// and ATTRIBUTES); it never returns.
using WholeRun = void (*)(int argc, char** argv);

// Colours argv[1] to argv[argc - 2] with the attributes argv[argc - 1],
// each file by a whole run of its own in a child process, one after the
// other. Gives the exit status of the first failed file (0 when all went
// well) and names the failed files on standard error.
int colour_each_file(int argc, char** argv, WholeRun run);

}  // namespace huecoat
