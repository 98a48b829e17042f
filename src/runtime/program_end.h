// What the start-up hands to the ending of the run.
#pragma once

namespace huecoat {

// Standard input's kind and the Ctrl-Break state found at start, to be
// consulted and put back when the run ends.
void record_start_state(bool input_is_console, bool break_checking);

// The start-up checks, then the command flow; never returns.
[[noreturn]] void start_program();

// The command flow: the whole run.
[[noreturn]] void run_command_flow();

}  // namespace huecoat
