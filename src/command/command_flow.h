// The command flow: the whole run, after the start-up checks.
#pragma once

namespace huecoat {

[[noreturn]] void run_command_flow();

}  // namespace huecoat
