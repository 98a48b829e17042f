// The core's entry, which a platform's main calls once its services are in
// use (use_dos_services): the start-up checks, then the command flow.
#pragma once

namespace huecoat {

[[noreturn]] void start_program();

}  // namespace huecoat
