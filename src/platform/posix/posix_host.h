// SPDX-License-Identifier: MIT
// The host program's table of system calls on POSIX (host_system.h).
#pragma once
#include "platform/host/host_system.h"

namespace huecoat {

const HostSystem& posix_host();

}  // namespace huecoat
